#pragma once
// The program's main window: the MDI frame that holds the design windows.
#include <QMainWindow>

class QMdiArea;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return mdiArea_; }

private:
    void FormCreate();
    QMdiArea* mdiArea_ = nullptr;
};

// The main window of the run, null before it exists and after it is gone.
extern TMainForm* MainForm;

// The application title of the frame window.
QString ApplicationTitle();

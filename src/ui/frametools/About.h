#pragma once
// The About box: the product line with the version, the module line, the
// program's icon and OK. One box at a time, alive while the command shows it.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    void UpdateFont();

    QLabel* lbSystem = nullptr;
    QLabel* lbType = nullptr;
    QLabel* ProgramIcon = nullptr;
    QPushButton* OKButton = nullptr;
};

// The box while the About command shows it, else none.
extern TAboutBox* AboutBox;

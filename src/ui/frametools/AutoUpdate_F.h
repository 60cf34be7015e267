#pragma once
// The update dialog: asks the update service whether a newer build exists
// and says so; Next starts the separate updater program, which does the
// download. At start it is shown only when an update is available.
#include "UpdateCheck.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TAutoUpdateForm : public QDialog {
public:
    explicit TAutoUpdateForm(QWidget* owner = nullptr);

    bool CheckForUpdate(bool userAsked);
    bool ShowUpdateMessage(bool atStart);
    void mNextBtnClick();
    void mCancelBtnClick();

    TUpdateCheck Check;
    // Starts a program without a shell (QProcess::startDetached when empty).
    std::function<bool(const QString& program, const QStringList& arguments)> StartDetached;

    QPlainTextEdit* InfoMemo = nullptr;
    QCheckBox* AgreeCkBox = nullptr;
    QLabel* URLLabel = nullptr;
    QPushButton* mNextBtn = nullptr;
    QPushButton* mCancelBtn = nullptr;

private:
    void Postpone();
};

// The updater the Next button starts: Bin/AutoUpdate beside the program.
QString UpdaterProgramPath();
// The check at start and the Program Update command.
bool RunUpdateCheckAtStart();
void RunProgramUpdate(QWidget* owner);

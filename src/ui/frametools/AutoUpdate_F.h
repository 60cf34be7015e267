#pragma once
// The update dialog: asks the update service whether a newer build exists
// and says so; Next starts the separate updater program, which does the
// download. At start it is shown only when an update is available. The
// exchange runs on a worker thread, so that a silent server never holds up
// the program.
#include "UpdateCheck.h"

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QThread;

class TAutoUpdateForm : public QDialog {
public:
    explicit TAutoUpdateForm(QWidget* owner = nullptr);
    // Ends a running exchange and waits for its thread (a second at most).
    ~TAutoUpdateForm() override;

    // Starts the check: the settings are read here, the exchange runs on a
    // worker thread and OnCheckDone gets the result on this thread. False,
    // with nothing started, when the settings hold the check back or one
    // is running.
    bool CheckForUpdate(bool userAsked);
    bool Checking() const { return worker_ != nullptr; }
    std::function<void(bool accepted)> OnCheckDone;
    // The text while the check runs; Next and the postponement box hidden.
    void ShowChecking();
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

    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_{false};
};

// The updater the Next button starts: Bin/AutoUpdate beside the program.
QString UpdaterProgramPath();
// The check at start, once the main window shows: the dialog comes only
// when an update is available.
void StartUpdateCheckAtStart(QWidget* owner);
// The Program Update command: the dialog shows at once and tells the
// result when it comes.
void RunProgramUpdate(QWidget* owner);
void RunProgramUpdate(TAutoUpdateForm& form);

#pragma once
// The error report offered at shut-down: the error logs (and the designs
// saved with them) of the report folder, listed for the user to see, sent
// by mail, deleted, or put aside; a box turns the offer off for good. The
// mail goes out on a worker thread, so that a slow or silent server never
// holds the window: the dialog shows that it is sending, and Cancel stops.
#include "ReportMail.h"
#include "StringTable.h"

#include <QDialog>
#include <atomic>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

class TExceptionReportForm : public QDialog {
public:
    explicit TExceptionReportForm(QWidget* owner = nullptr);
    // Ends a running exchange and waits for its thread (a second at most).
    ~TExceptionReportForm() override;

    // Starts the mail; its result comes back on this window's thread.
    void rzbitbtnSendMailClick();
    bool Sending() const { return worker_ != nullptr; }
    // Stops the mail being sent: nothing is deleted and the dialog stays
    // with everything typed.
    void rzbitbtnStopClick();
    void rzbitbtnDeleteClick();
    void rzbitbtnCancelClick();
    void reject() override; // Esc puts the logs aside, or stops the mail on its way

    // The report folder and the put-aside folder.
    static QString ReportFolder();
    static QString CancelFolder();

    // How the mail goes (on the worker thread) and whether a network is up;
    // the real ones when empty.
    std::function<TNetResult(const TNetEndpoint&, const TMailMessage&)> Send;
    std::function<bool()> NetworkAlive;
    // Shows the failure message and the address message (an information box
    // when empty).
    std::function<void(const QString&)> ShowInfo;

    QLineEdit* edPosition = nullptr;
    QLineEdit* edPart = nullptr;
    QLineEdit* edEmail = nullptr;
    QPlainTextEdit* memoWork = nullptr;
    QListWidget* lbFiles = nullptr; // what the mail would carry
    QLabel* lbWaiting = nullptr;    // how many files wait for a later report
    QPushButton* rzbitbtnSendMail = nullptr;
    QPushButton* rzbitbtnDelete = nullptr;
    QPushButton* rzbitbtnCancel = nullptr;
    QCheckBox* rzchkbxErrorReport = nullptr;
    // While the mail goes: what the dialog is doing, and the way to stop it.
    QLabel* lbSending = nullptr;
    QProgressBar* pbSending = nullptr;
    QPushButton* rzbitbtnStop = nullptr;

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override; // the close box touches nothing

private:
    void Inform(const QString& message);
    void Failed();
    void ShowSending(bool sending);
    void SendDone(const QStringList& attachments, bool sent);
    TStringTable texts_;
    QStringList sent_; // the files listed, which the mail carries
    bool closedByButton_ = false;
    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_{false};
};

// Registers the error report and the network test.
void RegisterErrorReport();

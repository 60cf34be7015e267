/*
 * Shows a dialog that mails, deletes or puts aside the collected error logs. The constructor fixes
 * in sent_ which files one mail can take, and rzbitbtnSendMailClick sends them from a worker
 * thread while ShowSending swaps the buttons for a progress row. The thread's finished signal
 * leads to SendDone on the window's thread, which removes the mailed files or keeps them. A
 * non-null worker_ means a mail is under way: closing then only raises cancel_, which the worker
 * sees through a pointer. The ways of closing the dialog meet in done, where the check box is
 * honoured.
 */
#include "ExceptionReport_F.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "NetClient.h"
#include "Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <memory>

QString TExceptionReportForm::ReportFolder() {
    return ConfigDir + QStringLiteral("/Exception");
}

// Lies inside the report folder and is created by rzbitbtnCancelClick when needed.
QString TExceptionReportForm::CancelFolder() {
    return ConfigDir + QStringLiteral("/Exception/Cancel");
}

TExceptionReportForm::TExceptionReportForm(QWidget* owner) : QDialog(owner) {
    KeepEnterInFields(this);
    texts_.LoadFromFile(BinDir, LanguageName, QStringLiteral("ExceptionReport"));
    ApplyFormFont(this);
    setWindowTitle(texts_.GetString(0));
    setFixedSize(505, 495);
    auto* banner = new QLabel(this);
    banner->setGeometry(0, 0, 505, 60);
    const QString bannerFile = InstallDir + QStringLiteral("/Bin/error_report.bmp");
    if (QFile::exists(bannerFile)) banner->setPixmap(QPixmap(bannerFile));
    auto* notice = new QLabel(texts_.GetString(1), this);
    notice->setWordWrap(true);
    notice->setGeometry(12, 66, 481, 40);
    // Makes one labelled line and stores the new edit in the member passed by reference.
    auto field = [this](int text, int y, QLineEdit*& edit) {
        auto* label = new QLabel(texts_.GetString(text), this);
        label->setGeometry(12, y, 150, 22);
        edit = new QLineEdit(this);
        edit->setMaxLength(200);
        edit->setGeometry(166, y, 327, 22);
    };
    field(2, 112, edPosition);
    field(3, 138, edPart);
    field(4, 164, edEmail);
    auto* workLabel = new QLabel(texts_.GetString(5), this);
    workLabel->setGeometry(12, 190, 150, 22);
    memoWork = new QPlainTextEdit(this);
    memoWork->setGeometry(166, 190, 327, 120);
    connect(memoWork, &QPlainTextEdit::textChanged, this, [this] {
        // At most 1000 characters.
        const QString text = memoWork->toPlainText();
        // setPlainText raises textChanged again; the second pass finds exactly 1000 characters and
        // ends the recursion.
        if (text.size() > 1000) memoWork->setPlainText(text.left(1000));
    });
    // What the mail would carry, shown before anything is sent.
    auto* filesLabel = new QLabel(texts_.GetString(11), this);
    filesLabel->setGeometry(12, 316, 150, 22);
    lbFiles = new QListWidget(this);
    lbFiles->setGeometry(166, 316, 327, 78);
    // One mail carries only so much; what is left waits for a later report,
    // and the dialog says so rather than list it as sent.
    const QStringList files = CollectReportFiles(ReportFolder());
    // The selection is made once, here, and the same list is shown and later mailed, so a log
    // written while the dialog is open does not slip in unseen.
    sent_ = ReportAttachments(files);
    for (const QString& path : sent_)
        lbFiles->addItem(QFileInfo(path).fileName());
    lbWaiting = new QLabel(this);
    lbWaiting->setGeometry(166, 398, 327, 22);
    // With five logs found and three that fit, two are waiting; at zero the label is hidden.
    const qsizetype waiting = files.size() - sent_.size();
    // A translation may lack the %1; arg would find no place for the number, so such a text is
    // shown as it is.
    const QString waitingText = texts_.GetString(13);
    if (waiting > 0)
        lbWaiting->setText(waitingText.contains(QLatin1String("%1")) ? waitingText.arg(waiting)
                                                                     : waitingText);
    lbWaiting->setVisible(waiting > 0);
    rzchkbxErrorReport = new QCheckBox(texts_.GetString(10), this);
    rzchkbxErrorReport->setGeometry(12, 424, 481, 22);
    rzbitbtnSendMail = new QPushButton(texts_.GetString(6), this);
    rzbitbtnSendMail->setGeometry(175, 455, 100, 28);
    rzbitbtnSendMail->setDefault(true);
    rzbitbtnDelete = new QPushButton(texts_.GetString(7), this);
    rzbitbtnDelete->setGeometry(284, 455, 100, 28);
    rzbitbtnCancel = new QPushButton(texts_.GetString(8), this);
    rzbitbtnCancel->setGeometry(393, 455, 100, 28);
    for (QWidget* w : {static_cast<QWidget*>(edPosition), static_cast<QWidget*>(edPart),
                       static_cast<QWidget*>(edEmail), static_cast<QWidget*>(memoWork)})
        ApplyFormFont(w);
    // In the place of the buttons while the mail goes.
    lbSending = new QLabel(texts_.GetString(14), this);
    lbSending->setGeometry(12, 455, 150, 28);
    pbSending = new QProgressBar(this);
    pbSending->setGeometry(166, 459, 218, 20);
    pbSending->setRange(0, 0); // busy: the exchange tells no share done
    pbSending->setTextVisible(false);
    rzbitbtnStop = new QPushButton(texts_.GetString(15), this);
    rzbitbtnStop->setGeometry(393, 455, 100, 28);
    // Touches both rows of controls, so it may run only after they have been made.
    ShowSending(false);
    connect(rzbitbtnStop, &QPushButton::clicked, this, [this] { rzbitbtnStopClick(); });
    connect(rzbitbtnSendMail, &QPushButton::clicked, this, [this] { rzbitbtnSendMailClick(); });
    connect(rzbitbtnDelete, &QPushButton::clicked, this, [this] { rzbitbtnDeleteClick(); });
    connect(rzbitbtnCancel, &QPushButton::clicked, this, [this] { rzbitbtnCancelClick(); });
}

// The worker holds a pointer to cancel_, and destroying a running QThread ends the program, so the
// thread has to finish before the members go. The wait lasts until the sending call returns.
TExceptionReportForm::~TExceptionReportForm() {
    if (!worker_) return;
    cancel_ = true;
    worker_->wait();
}

// The two sets of controls share one place at the bottom, so exactly one is visible. The input
// fields are locked while sending.
void TExceptionReportForm::ShowSending(bool sending) {
    for (QWidget* w :
         {static_cast<QWidget*>(rzbitbtnSendMail), static_cast<QWidget*>(rzbitbtnDelete),
          static_cast<QWidget*>(rzbitbtnCancel)})
        w->setVisible(!sending);
    for (QWidget* w : {static_cast<QWidget*>(lbSending), static_cast<QWidget*>(pbSending),
                       static_cast<QWidget*>(rzbitbtnStop)})
        w->setVisible(sending);
    for (QWidget* w : {static_cast<QWidget*>(edPosition), static_cast<QWidget*>(edPart),
                       static_cast<QWidget*>(edEmail), static_cast<QWidget*>(memoWork),
                       static_cast<QWidget*>(rzchkbxErrorReport)})
        w->setEnabled(!sending);
    // The button that was clicked is now hidden, so the focus is given to Stop.
    if (sending) rzbitbtnStop->setFocus(Qt::OtherFocusReason);
}

void TExceptionReportForm::Inform(const QString& message) {
    if (ShowInfo)
        ShowInfo(message);
    else
        QMessageBox::information(this, windowTitle(), message);
}

// The common end when there is no network, the mail cannot be composed or sending fails: it
// informs the user and closes. No log is removed, so they remain for a later report.
void TExceptionReportForm::Failed() {
    Inform(texts_.GetString(9));
    closedByButton_ = true;
    accept();
}

// Checks the address, the network and the mail on the window's thread, then hands the exchange to
// a worker and returns at once; SendDone completes the work.
void TExceptionReportForm::rzbitbtnSendMailClick() {
    if (worker_) return; // the mail is on its way
    // A mistyped address is the user's to mend: nothing is tried, the dialog
    // stays open with everything typed, and the address field is ready.
    QString address = edEmail->text();
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    // An empty address is accepted, as a report may be sent without one; only a filled field has
    // to look like an address.
    if (!address.trimmed().isEmpty() && !IsPlainMailAddress(address.trimmed())) {
        Inform(texts_.GetString(12));
        edEmail->setFocus(Qt::OtherFocusReason);
        edEmail->selectAll();
        return;
    }
    if (!(NetworkAlive ? NetworkAlive() : SystemNetworkAlive())) return Failed();
    const ConfigurationSettings::TReportMailSettings settings = ConfigurationSettings::ReportMail();
    TReportForm form{edPosition->text(), edPart->text(), edEmail->text(), memoWork->toPlainText()};
    TMailMessage message;
    QString error;
    if (!ComposeReportMail(form, settings, sent_, ProgramFileName(), VersionText, message, error))
        return Failed();
    TNetEndpoint endpoint;
    endpoint.Url = settings.Server;
    endpoint.CaFile = settings.CaFile;
    endpoint.User = settings.User;
    endpoint.Password = settings.Password;
    // A Stop in an earlier try leaves the flag raised, and without this the new try would count as
    // cancelled.
    cancel_ = false;
    endpoint.Cancel = &cancel_;
    // Shared by the worker and the finished handler, so it lives as long as either needs it. The
    // worker writes it before finished is raised, and it is read only afterwards.
    auto sent = std::make_shared<bool>(false);
    // The lambda has its own copies of the endpoint, the message and the Send function and touches
    // no widget; cancel_ is the one member it reaches, through the endpoint.
    worker_ = QThread::create([endpoint, message, sent, send = Send] {
        *sent = (send ? send(endpoint, message) : SendMail(endpoint, message)).Ok;
    });
    worker_->setParent(this);
    // finished comes from the worker; the handler runs here, on this
    // window's thread.
    connect(worker_, &QThread::finished, this,
            [this, sent, attachments = message.Attachments] { SendDone(attachments, *sent); });
    // Switched before the start, so the progress row is in place before SendDone can hide it.
    ShowSending(true);
    worker_->start();
}

// Clears worker_ before anything else, so that closing works normally again, then decides between
// stopped, failed and sent.
void TExceptionReportForm::SendDone(const QStringList& attachments, bool sent) {
    // This runs in answer to the thread's own signal, so the object is deleted later, from the
    // event loop.
    worker_->deleteLater();
    worker_ = nullptr;
    ShowSending(false);
    // Tested before the result: a stop that came too late to prevent a successful send still keeps
    // the logs and leaves the dialog open.
    if (cancel_) {
        // Stopped by the user: whatever the server got, the logs stay.
        rzbitbtnSendMail->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!sent) return Failed();
    // Only what went with the mail goes; the rest waits for the next report.
    for (const QString& path : attachments)
        QFile::remove(path);
    closedByButton_ = true;
    accept();
}

// Only raises the flag. The buttons come back when the worker has ended and SendDone runs.
void TExceptionReportForm::rzbitbtnStopClick() {
    if (worker_) cancel_ = true;
}

// Collects the folder anew, so the logs that were waiting and any written since the dialog opened
// are deleted too.
void TExceptionReportForm::rzbitbtnDeleteClick() {
    for (const QString& path : CollectReportFiles(ReportFolder()))
        QFile::remove(path);
    closedByButton_ = true;
    accept();
}

void TExceptionReportForm::rzbitbtnCancelClick() {
    QDir().mkpath(CancelFolder());
    for (const QString& path : CollectReportFiles(ReportFolder())) {
        const QString target = QDir(CancelFolder()).filePath(QFileInfo(path).fileName());
        // A log of the same name already put aside is not overwritten; the new one then stays in
        // the report folder.
        if (!QFile::exists(target)) QFile::rename(path, target);
    }
    closedByButton_ = true;
    QDialog::reject();
}

void TExceptionReportForm::reject() {
    // Esc while the mail goes stops it, and only that.
    if (worker_) return rzbitbtnStopClick();
    // Set by the buttons and by closeEvent, which have already settled what happens to the logs;
    // without it they would be put aside here.
    if (closedByButton_) return QDialog::reject();
    rzbitbtnCancelClick(); // Esc and the cancel button put the logs aside
}

// The window's close button leaves the logs where they are, unlike Esc. QDialog::closeEvent calls
// reject, and the flag set first keeps that from moving them.
void TExceptionReportForm::closeEvent(QCloseEvent* event) {
    if (worker_) {
        rzbitbtnStopClick();
        event->ignore();
        return;
    }
    closedByButton_ = true;
    QDialog::closeEvent(event);
}

// accept and reject both end here, so the check box counts whichever way the dialog closes.
// Unticked, it writes nothing and the stored setting stays.
void TExceptionReportForm::done(int result) {
    if (rzchkbxErrorReport->isChecked())
        ConfigurationSettings::WriteErrorReport(QStringLiteral("false"));
    QDialog::done(result);
}

// Fills two hooks, so the rest of the program can open the report and ask for the network without
// including this dialog. The form lives on the stack, and its destructor runs when the modal loop
// ends.
void RegisterErrorReport() {
    FramePlugIns().ErrorReport = [](QWidget* owner) {
        TExceptionReportForm form(owner);
        form.exec();
    };
    FramePlugIns().IsNetworkAlive = [] { return SystemNetworkAlive(); };
}

/*
 * Asks for a newer build on a worker thread and shows the answer in a dialog. CheckForUpdate
 * copies what the request needs, starts the thread and returns; when it finishes, the reply is
 * taken into Check on the window's thread and OnCheckDone is called. The two entry points differ
 * in what they do then: the check at start opens the dialog only for an available update, while
 * the command has it open already and replaces its text. OnCheckDone must be set before the check
 * starts.
 */
#include "AutoUpdate_F.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "Settings.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <memory>

QString UpdaterProgramPath() {
    return BinDir + QStringLiteral("/AutoUpdate");
}

TAutoUpdateForm::TAutoUpdateForm(QWidget* owner) : QDialog(owner) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("AutoUpdate"));
    setFixedSize(500, 353);
    // The panels' colours go by palette: a style sheet would reach the
    // memo's scroll bar too and draw it broken.
    auto panel = [this](const QRect& place, const QColor& colour) {
        auto* frame = new QFrame(this);
        frame->setGeometry(place);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, colour);
        frame->setPalette(palette);
        // A child widget does not paint its palette's window colour unless told to.
        frame->setAutoFillBackground(true);
        return frame;
    };
    panel(QRect(0, 0, 152, 313), QColor(0x2B, 0x4C, 0x7E));
    QFrame* right = panel(QRect(152, 0, 348, 313), Qt::white);
    InfoMemo = new QPlainTextEdit(right);
    InfoMemo->setGeometry(10, 10, 328, 260);
    InfoMemo->setReadOnly(true);
    InfoMemo->setFrameShape(QFrame::NoFrame);
    // The longest lines are wider than the memo: they wrap at words rather
    // than hide their ends behind a scroll bar.
    InfoMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    InfoMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    InfoMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AgreeCkBox = new QCheckBox(QStringLiteral("Agree"), right);
    AgreeCkBox->setGeometry(10, 280, 328, 22);
    URLLabel = new QLabel(this);
    URLLabel->setGeometry(8, 320, 250, 24);
    URLLabel->setText(QStringLiteral("<a href=\"https://www.drevanic.example\">www.drevanic.example</a>"));
    URLLabel->setOpenExternalLinks(true);
    mNextBtn = new QPushButton(QStringLiteral("Next"), this);
    mNextBtn->setGeometry(324, 320, 80, 26);
    mCancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    mCancelBtn->setGeometry(412, 320, 80, 26);
    connect(mNextBtn, &QPushButton::clicked, this, [this] { mNextBtnClick(); });
    connect(mCancelBtn, &QPushButton::clicked, this, [this] { mCancelBtnClick(); });
    Check.OwnVersion = ProgramFileVersion();
    Check.Endpoint = UpdateEndpointFromSettings();
}

// The worker holds a pointer to cancel_, so the form may not go before the thread has ended. The
// flag is set first to cut the wait short.
TAutoUpdateForm::~TAutoUpdateForm() {
    if (!worker_) return;
    cancel_ = true;
    worker_->wait();
}

bool TAutoUpdateForm::CheckForUpdate(bool userAsked) {
    if (worker_) return false;
    Check.ModuleName = QStringLiteral("Trelin");
    if (!Check.ReadUpdateSettings(userAsked)) return false;
    TNetEndpoint endpoint = Check.Endpoint;
    endpoint.Cancel = &cancel_;
    // Shared by the worker, which fills it, and the handler below, which reads it only after the
    // thread has finished; no lock is needed.
    auto reply = std::make_shared<TNetResult>();
    // The captures are copies, so the worker does not touch Check. Only the cancel flag is shared
    // with the form, and that is atomic.
    worker_ = QThread::create([endpoint, version = Check.OwnVersion, name = Check.ModuleName,
                               reply] { *reply = PostUpdateRequest(endpoint, version, name); });
    worker_->setParent(this);
    // finished comes from the worker; the handler runs here, on this
    // window's thread.
    connect(worker_, &QThread::finished, this, [this, reply] {
        worker_->deleteLater();
        // Cleared before OnCheckDone, so that Checking() is already false there and a new check
        // could start.
        worker_ = nullptr;
        const bool accepted = Check.TakeReply(*reply);
        if (OnCheckDone) OnCheckDone(accepted);
    });
    worker_->start();
    return true;
}

void TAutoUpdateForm::ShowChecking() {
    InfoMemo->setPlainText(UpdateCheckingText(Check, LanguageName == QLatin1String("Korean")));
    mNextBtn->setVisible(false);
    AgreeCkBox->setVisible(false);
}

// At start, false means that there is nothing to show and the dialog should stay closed. For the
// command the text is set whatever the flags say, and the postponement box is hidden.
bool TAutoUpdateForm::ShowUpdateMessage(bool atStart) {
    if (atStart && !(Check.Flags & kUpdateAvailable)) return false;
    const bool korean = LanguageName == QLatin1String("Korean");
    InfoMemo->setPlainText(UpdateMessageText(Check, korean));
    mNextBtn->setVisible(Check.Flags & kUpdateAvailable);
    if (atStart) {
        AgreeCkBox->setText(korean ? QStringLiteral("15일 동안 알림 보지 않기")
                                   : QStringLiteral("Do not check for 15 days."));
        AgreeCkBox->setVisible(true);
    } else {
        AgreeCkBox->setVisible(false);
    }
    return true;
}

void TAutoUpdateForm::Postpone() {
    // isHidden tells whether the box itself was hidden, whereas isVisible would also depend on its
    // window being shown. A tick therefore counts only where the box was offered.
    if (!AgreeCkBox->isHidden() && AgreeCkBox->isChecked())
        ConfigurationSettings::WriteAutoUpdateLimitedDate(PostponedDate(QDate::currentDate()));
}

void TAutoUpdateForm::mNextBtnClick() {
    Postpone();
    // The updater by its absolute path, its arguments as a list: no shell,
    // no elevation.
    const QStringList arguments{Check.ModuleName.toLower(), Check.OwnVersion};
    // A caller can set StartDetached to take the place of the real process start.
    if (StartDetached)
        StartDetached(UpdaterProgramPath(), arguments);
    else
        QProcess::startDetached(UpdaterProgramPath(), arguments);
    accept();
}

void TAutoUpdateForm::mCancelBtnClick() {
    Postpone();
    reject();
}

// The form lives on the heap because the check outlasts this call.
void StartUpdateCheckAtStart(QWidget* owner) {
    auto* form = new TAutoUpdateForm(owner);
    form->OnCheckDone = [form](bool accepted) {
        if (accepted && form->ShowUpdateMessage(true)) form->exec();
        // Deletion is deferred because this runs inside a handler of the form itself.
        form->deleteLater();
    };
    // Nothing was started, so OnCheckDone will not come and the form is deleted here.
    if (!form->CheckForUpdate(false)) delete form;
}

void RunProgramUpdate(QWidget* owner) {
    TAutoUpdateForm form(owner);
    RunProgramUpdate(form);
}

void RunProgramUpdate(TAutoUpdateForm& form) {
    form.ShowChecking();
    // The result is delivered through the event loop, so it arrives while exec below is running.
    // The reference stays valid because the form outlives that call.
    form.OnCheckDone = [&form](bool) { form.ShowUpdateMessage(false); };
    if (!form.CheckForUpdate(true)) {
        // Without the program's own version there is nothing to ask.
        form.Check.Flags |= kUpdateCheckFailed;
        form.ShowUpdateMessage(false);
    }
    form.exec();
}

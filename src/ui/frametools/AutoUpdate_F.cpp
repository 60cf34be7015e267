#include "AutoUpdate_F.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "Settings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

QString UpdaterProgramPath() {
    return BinDir + QStringLiteral("/AutoUpdate");
}

TAutoUpdateForm::TAutoUpdateForm(QWidget* owner) : QDialog(owner) {
    ApplyFormFont(this);
    setWindowTitle(QStringLiteral("AutoUpdate"));
    setFixedSize(500, 353);
    auto* left = new QFrame(this);
    left->setGeometry(0, 0, 152, 313);
    left->setStyleSheet(QStringLiteral("background: #2B4C7E;"));
    auto* right = new QFrame(this);
    right->setGeometry(152, 0, 348, 313);
    right->setStyleSheet(QStringLiteral("background: white;"));
    InfoMemo = new QPlainTextEdit(right);
    InfoMemo->setGeometry(10, 10, 328, 260);
    InfoMemo->setReadOnly(true);
    InfoMemo->setFrameShape(QFrame::NoFrame);
    InfoMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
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

bool TAutoUpdateForm::CheckForUpdate(bool userAsked) {
    return Check.CheckForUpdate(userAsked);
}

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
    if (!AgreeCkBox->isHidden() && AgreeCkBox->isChecked())
        ConfigurationSettings::WriteAutoUpdateLimitedDate(PostponedDate(QDate::currentDate()));
}

void TAutoUpdateForm::mNextBtnClick() {
    Postpone();
    // The updater by its absolute path, its arguments as a list: no shell,
    // no elevation.
    const QStringList arguments{Check.ModuleName.toLower(), Check.OwnVersion};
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

bool RunUpdateCheckAtStart() {
    TAutoUpdateForm form;
    if (!form.CheckForUpdate(false)) return false;
    if (!form.ShowUpdateMessage(true)) return false;
    return form.exec() == QDialog::Accepted;
}

void RunProgramUpdate(QWidget* owner) {
    TAutoUpdateForm form(owner);
    form.CheckForUpdate(true);
    if (form.ShowUpdateMessage(false)) form.exec();
}

#include "AutoUpdate_F.h"
#include "Configuration.h"
#include "ExceptionReport_F.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "IniFile.h"
#include "Main.h"
#include "NetTestSupport.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ReportFormTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox.LoadFolders();
        report = TExceptionReportForm::ReportFolder();
        for (const char* name : {"a.log", "B.LOG", "d.mvf", "note.txt"})
            WriteTestFile(report + "/" + name, "x");
    }
    QStringList Left() const { return QDir(report).entryList(QDir::Files, QDir::Name); }
    // The mail goes on a worker thread: its result comes back through the
    // event loop.
    static bool Sent(const TExceptionReportForm& form) {
        return QTest::qWaitFor([&form] { return !form.Sending(); }, 30000);
    }
    TestSandbox sandbox;
    QString report;
};

TEST_F(ReportFormTest, ShowsTheFilesAndSendsThemOnce) {
    TExceptionReportForm form;
    EXPECT_EQ(form.lbFiles->count(), 3); // shown before anything is sent
    TMailMessage sent;
    form.NetworkAlive = [] { return true; };
    form.Send = [&](const TNetEndpoint&, const TMailMessage& m) {
        sent = m;
        return TNetResult{true, {}, {}};
    };
    form.edEmail->setText("me@mill.test");
    form.rzbitbtnSendMail->click();
    ASSERT_TRUE(Sent(form));
    EXPECT_EQ(sent.Attachments.size(), 3);
    EXPECT_EQ(sent.FromAddress, "me@mill.test");
    EXPECT_EQ(Left(), QStringList({"note.txt"}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ReportFormTest, FailuresKeepTheLogs) {
    struct Case {
        const char* what;
        bool network;
        bool sendOk;
        const char* email;
    };
    const Case cases[] = {{"no network", false, true, ""},
                          {"mail refused", true, false, ""},
                          {"header injection", true, true, "me@mill.test\r\nBcc: x@y.test"}};
    for (const Case& c : cases) {
        TExceptionReportForm form;
        bool shown = false;
        int sends = 0;
        form.ShowInfo = [&](const QString&) { shown = true; };
        form.NetworkAlive = [&] { return c.network; };
        form.Send = [&](const TNetEndpoint&, const TMailMessage&) {
            ++sends;
            return TNetResult{c.sendOk, {}, {}};
        };
        form.edEmail->setText(c.email);
        form.rzbitbtnSendMail->click();
        ASSERT_TRUE(Sent(form)) << c.what;
        EXPECT_EQ(Left().size(), 4) << c.what;
        EXPECT_TRUE(shown) << c.what;
        if (QString(c.what) == "header injection") {
            EXPECT_EQ(sends, 0);
        }
    }
}

// A mistyped address is said at once and nothing is tried: the dialog stays
// with all that was typed, ready for the mended address. Enter in a field
// sends nothing.
TEST_F(ReportFormTest, AMistypedAddressKeepsTheDialogAndTheText) {
    TExceptionReportForm form;
    QStringList shown;
    int sends = 0, networkTests = 0;
    form.ShowInfo = [&](const QString& text) { shown << text; };
    form.NetworkAlive = [&] {
        ++networkTests;
        return true;
    };
    form.Send = [&](const TNetEndpoint&, const TMailMessage&) {
        ++sends;
        return TNetResult{true, {}, {}};
    };
    userinput::ShowActive(&form);
    userinput::ClickOn(form.edPosition);
    userinput::Type(QStringLiteral("Weave Mill"));
    userinput::Press(Qt::Key_Return);
    EXPECT_EQ(userinput::Focused(), form.edPart);
    userinput::ClickOn(form.edEmail);
    userinput::Type(QStringLiteral("designer at weave.test"));
    userinput::Press(Qt::Key_Return);
    userinput::ClickOn(form.memoWork);
    userinput::Type(QStringLiteral("Opened Gingham, then saved"));
    EXPECT_EQ(sends, 0);
    EXPECT_TRUE(form.isVisible());

    userinput::ClickOn(form.rzbitbtnSendMail);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(networkTests, 0);
    EXPECT_EQ(sends, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.memoWork->toPlainText(), "Opened Gingham, then saved");
    EXPECT_EQ(form.edPosition->text(), "Weave Mill");
    EXPECT_EQ(userinput::Focused(), form.edEmail);
    EXPECT_EQ(form.edEmail->selectedText(), "designer at weave.test");
    EXPECT_EQ(Left().size(), 4);

    userinput::Type(QStringLiteral("designer@weave.test"));
    userinput::ClickOn(form.rzbitbtnSendMail);
    ASSERT_TRUE(Sent(form));
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Left(), QStringList({"note.txt"}));
}

TEST_F(ReportFormTest, DeleteAndPutAside) {
    {
        TExceptionReportForm form;
        form.rzchkbxErrorReport->setChecked(true);
        form.rzbitbtnDelete->click();
    }
    EXPECT_EQ(Left(), QStringList({"note.txt"}));
    EXPECT_FALSE(ConfigurationSettings::ErrorReportOn());
    for (const char* name : {"a.log", "c.mvx"})
        WriteTestFile(report + "/" + name, "y");
    WriteTestFile(TExceptionReportForm::CancelFolder() + "/c.mvx", "old");
    {
        TExceptionReportForm form;
        form.reject(); // Esc
    }
    EXPECT_EQ(Left(), QStringList({"c.mvx", "note.txt"})); // the taken name stays
    EXPECT_TRUE(QFile::exists(TExceptionReportForm::CancelFolder() + "/a.log"));
    EXPECT_EQ(ReadTestFile(TExceptionReportForm::CancelFolder() + "/c.mvx"), "old");
    {
        TExceptionReportForm form;
        form.show();
        form.close(); // the close box touches nothing
    }
    EXPECT_EQ(Left(), QStringList({"c.mvx", "note.txt"}));
}

// More logs than one mail carries: the dialog lists the files the mail
// takes, says how many wait, and the mail that reaches the server carries
// exactly the listed files; the others stay for a later report.
TEST_F(ReportFormTest, ListsWhatTheMailCarriesAndSaysWhatWaits) {
    LoopbackServer server{"smtp"};
    sandbox.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
    sandbox.LoadFolders();
    TIniFile ini(ConfigurationIniPath());
    ini.WriteString("ErrorReport", "Server", server.Url("smtp"));
    ini.WriteString("ErrorReport", "CAFile", server.cert);
    ASSERT_TRUE(ini.UpdateFile());
    QDir(report).removeRecursively();
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 100; ++i) {
        const QString path = report + QStringLiteral("/design%1.log").arg(i, 3, 10, QChar('0'));
        WriteTestFile(path, "record");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime));
    }
    TExceptionReportForm form;
    form.NetworkAlive = [] { return true; };
    QStringList listed;
    for (int row = 0; row < form.lbFiles->count(); ++row)
        listed << form.lbFiles->item(row)->text();
    ASSERT_EQ(listed.size(), kMaxReportAttachments);
    EXPECT_EQ(listed.first(), "design068.log"); // the newest go first
    EXPECT_EQ(listed.last(), "design099.log");
    userinput::ShowActive(&form);
    EXPECT_TRUE(form.lbWaiting->isVisible());
    EXPECT_EQ(form.lbWaiting->text(), "68 more files wait for a later report.");

    userinput::ClickOn(form.rzbitbtnSendMail);
    ASSERT_TRUE(Sent(form));
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const QList<QByteArray> mails = ReadTestFile(server.out).trimmed().split('\n');
    ASSERT_EQ(mails.size(), 1);
    QStringList attached;
    for (const QJsonValue part : QJsonDocument::fromJson(mails[0]).object()["parts"].toArray())
        if (!part.toObject()["filename"].toString().isEmpty())
            attached << part.toObject()["filename"].toString();
    EXPECT_EQ(attached, listed);
    const QStringList left = Left();
    EXPECT_EQ(left.size(), 100 - kMaxReportAttachments);
    for (const QString& name : listed)
        EXPECT_FALSE(left.contains(name)) << name.toStdString();

    // The next report takes the rest, and has nothing waiting.
    TExceptionReportForm next;
    userinput::ShowActive(&next);
    EXPECT_EQ(next.lbFiles->count(), kMaxReportAttachments);
    EXPECT_EQ(next.lbFiles->item(0)->text(), "design036.log");
    EXPECT_TRUE(next.lbWaiting->isVisible());
    EXPECT_EQ(next.lbWaiting->text(), "36 more files wait for a later report.");
}

// The mail goes on a worker: while a server keeps silent the window goes on
// (a timer fires), the dialog shows that it is sending, and Cancel stops it
// at once. Nothing is said, the logs stay and so does everything typed,
// ready for another try.
TEST_F(ReportFormTest, ASilentMailServerNeverHoldsTheWindow) {
    QTcpServer silent; // takes connections and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TIniFile ini(ConfigurationIniPath());
    ini.WriteString("ErrorReport", "Server",
                    QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort()));
    ASSERT_TRUE(ini.UpdateFile());
    TExceptionReportForm form;
    form.NetworkAlive = [] { return true; };
    QStringList said;
    form.ShowInfo = [&said](const QString& text) { said << text; };
    userinput::ShowActive(&form);
    userinput::ClickOn(form.memoWork);
    userinput::Type(QStringLiteral("Saved twice"));
    int ticks = 0;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start();

    userinput::ClickOn(form.rzbitbtnSendMail);
    EXPECT_TRUE(form.Sending());
    EXPECT_TRUE(form.pbSending->isVisible());
    EXPECT_TRUE(form.rzbitbtnStop->isVisible());
    EXPECT_FALSE(form.rzbitbtnSendMail->isVisible());
    EXPECT_FALSE(form.memoWork->isEnabled());
    QTest::qWait(1500);
    EXPECT_GE(ticks, 10); // the loop ran all the while
    ASSERT_TRUE(form.Sending());

    QElapsedTimer clock;
    clock.start();
    userinput::ClickOn(form.rzbitbtnStop);
    ASSERT_TRUE(Sent(form));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(said.isEmpty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Left().size(), 4);
    EXPECT_TRUE(form.rzbitbtnSendMail->isVisible());
    EXPECT_FALSE(form.pbSending->isVisible());
    EXPECT_TRUE(form.memoWork->isEnabled());
    EXPECT_EQ(form.memoWork->toPlainText(), "Saved twice");
}

class UpdateFormTest : public testing::Test {
protected:
    void SetUp() override { sandbox.LoadFolders(); }
    TestSandbox sandbox;
};

TEST_F(UpdateFormTest, NextStartsTheUpdaterWithoutShell) {
    TAutoUpdateForm form;
    EXPECT_EQ(form.Check.OwnVersion, "11.0.0.0");
    form.Check.OwnVersion = "11.0.0.155";
    form.Check.LastVersion = "11.0.0.160";
    form.Check.Flags = kUpdateAvailable;
    ASSERT_TRUE(form.ShowUpdateMessage(true));
    EXPECT_TRUE(form.InfoMemo->toPlainText().contains("Trelin 11.0.0.160"));
    EXPECT_EQ(form.AgreeCkBox->text(), "Do not check for 15 days.");
    QString program;
    QStringList arguments;
    form.StartDetached = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    form.AgreeCkBox->setChecked(true);
    form.mNextBtn->click();
    EXPECT_EQ(program, BinDir + "/AutoUpdate");
    EXPECT_EQ(arguments, QStringList({"trelin", "11.0.0.155"}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(ConfigurationSettings::AutoUpdateLimitedDate(),
              QDate::currentDate().addDays(15).toString(Qt::ISODate));
}

TEST_F(UpdateFormTest, FromTheMenuAlwaysShownWithoutPostponing) {
    TAutoUpdateForm form;
    form.Check.Flags = kUpdateCheckFailed;
    EXPECT_FALSE(form.ShowUpdateMessage(true)); // at start: nothing to say
    ASSERT_TRUE(form.ShowUpdateMessage(false));
    EXPECT_TRUE(form.InfoMemo->toPlainText().startsWith("The update check failed."));
    form.Check.Flags = 0;
    ASSERT_TRUE(form.ShowUpdateMessage(false));
    EXPECT_TRUE(form.InfoMemo->toPlainText().startsWith("It is the last version."));
    EXPECT_TRUE(form.mNextBtn->isHidden());
    EXPECT_TRUE(form.AgreeCkBox->isHidden());
    form.mCancelBtn->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_TRUE(ConfigurationSettings::AutoUpdateLimitedDate().isEmpty());
}

// The longest line of the update text wraps inside the memo: nothing is cut
// and no horizontal scroll bar is needed.
TEST_F(UpdateFormTest, TheLongestLineWrapsInsideTheMemo) {
    TAutoUpdateForm form;
    form.Check.LastVersion = "11.0.0.160";
    form.Check.NewestVersion = "12.0.0.1";
    form.Check.Flags = kUpdateAvailable | kNewMainVersion;
    ASSERT_TRUE(form.ShowUpdateMessage(true));
    userinput::ShowActive(&form);
    QScrollBar* bar = form.InfoMemo->horizontalScrollBar();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(form.InfoMemo->toPlainText().startsWith(
        "You have to download files for Trelin 11.0.0.160 for updating."));
}

// The exchange runs on a worker: while a server keeps silent the event loop
// goes on (a timer fires), and when the time-out ends the wait the dialog
// says that the check failed.
class UpdateServerFormTest : public UpdateFormTest {
protected:
    // Runs the dialog as the Program Update command does and returns what it
    // said last; ticks counts the timer's shots meanwhile.
    QString RunFromTheMenu(TAutoUpdateForm& form, int& ticks) {
        QTimer tick;
        tick.setInterval(50);
        QString said;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            if (!form.Checking()) said = form.InfoMemo->toPlainText();
            // Done, or given up after 20 s: the dialog never holds the test.
            if (!form.Checking() || ticks > 400) form.mCancelBtn->click();
        });
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), &form);
            firstSaid = form.Checking() ? form.InfoMemo->toPlainText() : QString();
            tick.start();
        });
        RunProgramUpdate(form);
        return said;
    }
    QString firstSaid; // what the dialog said as it came up, while checking
    LoopbackServer server{"https"};
};

TEST_F(UpdateServerFormTest, ASilentServerNeverHoldsTheProgram) {
    TAutoUpdateForm form;
    form.Check.Endpoint.Url = server.Url("https", "/silent");
    form.Check.Endpoint.CaFile = server.cert;
    form.Check.Endpoint.TimeoutSeconds = 2;
    int ticks = 0;
    QElapsedTimer clock;
    clock.start();
    const QString said = RunFromTheMenu(form, ticks);
    EXPECT_TRUE(firstSaid.startsWith("Checking for a newer version of Trelin"));
    EXPECT_TRUE(said.startsWith("The update check failed.")) << said.toStdString();
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_GE(ticks, 20); // the loop ran all the while
    EXPECT_TRUE(form.mNextBtn->isHidden());
}

// Through the program's wiring: the menu command asks the server the
// settings name, and says what went wrong or what it found.
TEST_F(UpdateServerFormTest, TheMenuCommandTellsTheResult) {
    struct Case {
        const char* path;
        const char* said;
    };
    const Case cases[] = {
        {"/fail", "The update check failed."},
        {"/redirect", "The update check failed."},
        {"/ok", "You have to download files for Trelin 11.0.0.160 for updating."}};
    for (const Case& c : cases) {
        TIniFile ini(ConfigurationIniPath());
        ini.WriteString("AutoUpdate", "Server", server.Url("https", c.path));
        ini.WriteString("AutoUpdate", "CAFile", server.cert);
        ASSERT_TRUE(ini.UpdateFile());
        TAutoUpdateForm form;
        int ticks = 0;
        EXPECT_TRUE(RunFromTheMenu(form, ticks).startsWith(c.said)) << c.path;
    }
}

// At start the check waits for the main window and runs behind it: the
// dialog comes over the shown window, only when there is an update.
TEST_F(UpdateServerFormTest, AtStartTheDialogComesOverTheShownWindow) {
    TIniFile ini(ConfigurationIniPath());
    ini.WriteString("AutoUpdate", "Server", server.Url("https", "/ok"));
    ini.WriteString("AutoUpdate", "CAFile", server.cert);
    ASSERT_TRUE(ini.UpdateFile());
    // The shipped shortcut and language files, as the program finds them.
    sandbox.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
    sandbox.LoadFolders();
    FramePlugIns() = TFramePlugIns{};
    RegisterFrameTools();
    {
        TMainForm main;
        ASSERT_TRUE(main.Created());
        bool windowShown = false;
        QString said;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* form = dynamic_cast<TAutoUpdateForm*>(QApplication::activeModalWidget())) {
                windowShown = main.isVisible();
                said = form->InfoMemo->toPlainText();
                EXPECT_TRUE(form->AgreeCkBox->isVisible());
                form->mCancelBtn->click();
            }
        });
        watch.start();
        userinput::ShowActive(&main);
        QElapsedTimer clock;
        clock.start();
        while (said.isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(50);
        EXPECT_TRUE(windowShown);
        EXPECT_TRUE(said.contains("Trelin 11.0.0.160")) << said.toStdString();
        main.close();
    }
    FramePlugIns() = TFramePlugIns{};
}

TEST(TutorialTest, PlayerGetsTheMovieAsOneArgument) {
    TestSandbox sandbox;
    sandbox.SetRegistryValue("Directory", "screencam", sandbox.Root() + "/Screen Cam");
    sandbox.LoadFolders();
    TMainForm form;
    QString player, folder;
    QStringList arguments;
    form.StartTutorialPlayer = [&](const QString& p, const QStringList& a, const QString& f) {
        player = p;
        arguments = a;
        folder = f;
        return true;
    };
    EXPECT_TRUE(form.PlayTutorial("preview(trelin).scm"));
    EXPECT_EQ(player, sandbox.Root() + "/Screen Cam/scplayer");
    EXPECT_EQ(arguments, QStringList({sandbox.Root() + "/Screen Cam/trelin/preview(trelin).scm"}));
    EXPECT_EQ(folder, sandbox.Root() + "/Screen Cam");
    form.StartTutorialPlayer = [](const QString&, const QStringList&, const QString&) {
        return false;
    };
    TestPrompter().Answer(1);
    EXPECT_FALSE(form.PlayTutorial("sketch.scm"));

    // A relative folder in the registry starts nothing.
    sandbox.SetRegistryValue("Directory", "screencam", "Screen Cam");
    bool started = false;
    form.StartTutorialPlayer = [&](const QString&, const QStringList&, const QString&) {
        return started = true;
    };
    TestPrompter().Clear();
    EXPECT_FALSE(form.PlayTutorial("preview(trelin).scm"));
    EXPECT_FALSE(started);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TutorialPlayerPath().isEmpty());
}

} // namespace

/*
 * Checks how the program learns of a newer version and what it tells the user. ReadUpdateSettings
 * decides from the configuration whether to ask at all, CheckForUpdate posts the own version and
 * name to the service, ParseReply turns the XML answer into Flags, and UpdateMessageText makes the
 * text from the result. Settings, parsing and text are tested by calling these directly, while the
 * server tests run the exchange against a LoopbackServer. OwnVersion has to be set before parsing,
 * as the flags come from a comparison with it.
 */
#include "UpdateCheck.h"
#include "Configuration.h"
#include "IniFile.h"
#include "NetTestSupport.h"
#include "ProgramModulesMissing.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString Reply(const QString& children) {
    return QStringLiteral("<?xml version=\"1.0\"?><update>%1</update>").arg(children);
}
// Attribute a carries TRUE or FALSE and b the version, which needs four numbers to be accepted.
QString Element(const char* name, const char* first, const char* version) {
    return QStringLiteral("<%1 a=\"%2\" b=\"%3\"/>").arg(name, first, version);
}

// Result and flags are checked separately because a refused reply can still leave a flag: after a
// good newest-version, FALSE in last-version makes parsing return false, but kNewMainVersion stays
// set.
struct ReplyCase {
    const char* what;
    QString reply;
    bool accepted;
    int flags;
};

TEST(UpdateCheckTest, RepliesGiveTheirFlags) {
    const ReplyCase cases[] = {
        {"newer build of the installed version",
         Reply(Element("newest-version", "TRUE", "11.0.0.160") +
               Element("last-version", "TRUE", "11.0.0.160")),
         true, kUpdateAvailable},
        {"lower build of another minor version",
         Reply(Element("last-version", "TRUE", "11.1.0.150")), true, 0},
        {"new main version only",
         Reply(Element("newest-version", "TRUE", "12.0.0.1") +
               Element("last-version", "TRUE", "12.0.0.1")),
         true, kNewMainVersion},
        {"newest equal to own stops before last",
         Reply(Element("newest-version", "TRUE", "11.0.0.155") +
               Element("last-version", "TRUE", "11.0.0.160")),
         false, 0},
        {"FALSE in newest", Reply(Element("newest-version", "FALSE", "12.0.0.1")), false, 0},
        {"FALSE in last after newest",
         Reply(Element("newest-version", "TRUE", "12.0.0.1") +
               Element("last-version", "FALSE", "11.0.0.160")),
         false, kNewMainVersion},
        {"other elements passed over", Reply("<news>hello</news>"), true, 0},
        {"one attribute only", Reply("<last-version b=\"11.0.0.160\"/>"), false, 0},
        {"version of three numbers", Reply(Element("last-version", "TRUE", "11.0.160")), false, 0},
        {"root without children", QStringLiteral("<update/>"), false, 0},
        {"not well-formed", QStringLiteral("<update><last-version a=\"1\" b=\"11.0.0.160\">"),
         false, 0},
        {"not XML at all", QStringLiteral("Service unavailable"), false, 0},
    };
    for (const ReplyCase& c : cases) {
        // A new object for each case, so no flag or version carries over from the one before.
        TUpdateCheck check;
        check.OwnVersion = QStringLiteral("11.0.0.155");
        EXPECT_EQ(check.ParseReply(c.reply), c.accepted) << c.what;
        EXPECT_EQ(check.Flags, c.flags) << c.what;
    }
}

TEST(UpdateCheckTest, MessageFollowsTheFlags) {
    TUpdateCheck check;
    check.LastVersion = QStringLiteral("11.0.0.160");
    check.NewestVersion = QStringLiteral("12.0.0.1");
    check.Flags = kUpdateAvailable | kNewMainVersion;
    // The second argument selects the language: false gives English, true Korean. With both flags
    // set, the text has to name both versions.
    const QString text = UpdateMessageText(check, false);
    EXPECT_TRUE(
        text.startsWith("You have to download files for Trelin 11.0.0.160 for updating.\n\n"));
    EXPECT_TRUE(text.contains("New program(Trelin 12.0.0.1)version in coming."));
    check.Flags = 0;
    EXPECT_EQ(UpdateMessageText(check, false),
              "It is the last version.\n\nYou don't have to upate the program.");
    EXPECT_TRUE(UpdateMessageText(check, true).startsWith(QStringLiteral("현재 최신 버전입니다.")));
    // A failed check says so; a reply naming the own version stops the
    // reading too, yet tells that the program is up to date.
    check.Flags = kUpdateCheckFailed | kNewMainVersion;
    // The failure outranks the new main version, although both flags are set.
    EXPECT_EQ(UpdateMessageText(check, false),
              "The update check failed.\n\nThe update service could not be reached or sent no "
              "valid reply. Please try again later.");
    EXPECT_TRUE(
        UpdateMessageText(check, true).startsWith(QStringLiteral("업데이트 확인에 실패했습니다.")));
    TUpdateCheck same;
    same.OwnVersion = QStringLiteral("11.0.0.155");
    EXPECT_FALSE(same.ParseReply(Reply(Element("newest-version", "TRUE", "11.0.0.155"))));
    EXPECT_EQ(same.Flags, 0);
    // Added by hand, as a failed CheckForUpdate leaves it. With this flag alone the text in
    // FailuresEndInFlagOne reports a failure, so something else kept in the object by ParseReply
    // has to tell the two cases apart.
    same.Flags |= kUpdateCheckFailed;
    EXPECT_TRUE(UpdateMessageText(same, false).startsWith("It is the last version."));
}

class UpdateSettingsTest : public testing::Test {
protected:
    void SetUp() override { sandbox.LoadFolders(); }
    // Opens the file anew and writes it out at once, so that the next ReadUpdateSettings finds the
    // value there.
    void Write(const char* key, const QString& value) {
        TIniFile ini(ConfigurationIniPath());
        ini.WriteString("AutoUpdate", key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TestSandbox sandbox;
};

// The argument is true for a check asked for from the menu, which passes over CanDo and
// LimitedDate, and false for the check at program start.
TEST_F(UpdateSettingsTest, StartCheckHeldBackBySettingsMenuCheckNot) {
    TUpdateCheck check;
    check.OwnVersion = QStringLiteral("11.0.0.155");
    check.Today = QDate(2026, 12, 16);
    EXPECT_TRUE(check.ReadUpdateSettings(false));
    Write("CanDo", "0");
    EXPECT_FALSE(check.ReadUpdateSettings(false));
    EXPECT_TRUE(check.ReadUpdateSettings(true));
    // CanDo is switched on again first, so that the date alone can hold the check back.
    Write("CanDo", "1");
    // The stored day lies 15 days after Today.
    Write("LimitedDate", PostponedDate(check.Today));
    EXPECT_EQ(ConfigurationSettings::AutoUpdateLimitedDate(), "2026-12-31");
    EXPECT_FALSE(check.ReadUpdateSettings(false));
    EXPECT_TRUE(check.ReadUpdateSettings(true));
    check.Today = QDate(2026, 12, 31); // the stored day itself checks again
    EXPECT_TRUE(check.ReadUpdateSettings(false));
    Write("LimitedDate", "2026-13-45"); // no date: holds nothing back
    check.Today = QDate(2026, 12, 16);
    EXPECT_TRUE(check.ReadUpdateSettings(false));
    // Without an own version there is nothing to compare, so even the menu check is refused.
    check.OwnVersion.clear();
    EXPECT_FALSE(check.ReadUpdateSettings(true));
}

class UpdateServerTest : public testing::Test {
protected:
    void SetUp() override { sandbox.LoadFolders(); }
    // The path picks how the server behaves, for example /ok for a valid reply and /silent for
    // none. The two-second limit keeps the timeout cases short.
    TUpdateCheck Check(const char* path) {
        TUpdateCheck check;
        check.OwnVersion = QStringLiteral("11.0.0.155");
        check.Endpoint.Url = server.Url("https", QString::fromLatin1(path));
        check.Endpoint.CaFile = server.cert;
        check.Endpoint.TimeoutSeconds = 2;
        return check;
    }
    TestSandbox sandbox;
    LoopbackServer server{"https"};
};

TEST_F(UpdateServerTest, PostsVersionAndNameAndReadsTheReply) {
    TUpdateCheck check = Check("/ok");
    ASSERT_TRUE(check.CheckForUpdate(true));
    EXPECT_EQ(check.Flags, kUpdateAvailable | kNewMainVersion);
    EXPECT_EQ(check.LastVersion, "11.0.0.160");
    const QByteArray posted = ReadTestFile(server.out);
    EXPECT_TRUE(posted.startsWith("multipart/form-data"));
    // In multipart form data a blank line parts the headers of a field from its value, hence the
    // two line breaks. indexOf gives -1 for a missing field; as version has to be at least 0, the
    // last comparison fails for a missing name as well as for a wrong order.
    const qsizetype version = posted.indexOf("name=\"version\"\r\n\r\n11.0.0.155");
    const qsizetype name = posted.indexOf("name=\"name\"\r\n\r\ntrelin");
    EXPECT_GE(version, 0);
    EXPECT_GT(name, version);
}

TEST_F(UpdateServerTest, FailuresEndInFlagOne) {
    struct Case {
        const char* what;
        const char* path;
        bool trust;
        const char* scheme;
    };
    // Each case differs in one point from the exchange that succeeds: /ok over https with the
    // server's certificate.
    const Case cases[] = {
        {"slow server times out", "/slow", true, "https"},
        {"oversized reply refused", "/big", true, "https"},
        {"error status", "/fail", true, "https"},
        {"a redirect's body is no reply", "/redirect", true, "https"},
        {"silent server times out", "/silent", true, "https"},
        {"untrusted certificate", "/ok", false, "https"},
        {"plain http refused", "/ok", true, "http"},
    };
    for (const Case& c : cases) {
        TUpdateCheck check = Check(c.path);
        if (!c.trust) check.Endpoint.CaFile.clear(); // the system store
        // Replaces the address made by Check, which uses https, so that the last case can try
        // plain http.
        check.Endpoint.Url = server.Url(QString::fromLatin1(c.scheme), QString::fromLatin1(c.path));
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(check.CheckForUpdate(true)) << c.what;
        // Compared as a whole, because a failed exchange must leave no update flag beside this
        // one.
        EXPECT_EQ(check.Flags, kUpdateCheckFailed) << c.what;
        EXPECT_LT(timer.elapsed(), 4500) << c.what; // never waits for the slow reply
        EXPECT_TRUE(UpdateMessageText(check, false).startsWith("The update check failed."))
            << c.what;
    }
}

TEST_F(UpdateServerTest, WithoutItsModuleTheCheckFailsAndSaysWhy) {
    TUpdateCheck check = Check("/ok");
    const ProgramModulesMissing missing;
    // Called directly first because CheckForUpdate returns only success or failure, while the
    // TNetResult also holds the error text that names the module.
    const TNetResult reply = PostUpdateRequest(check.Endpoint, check.OwnVersion, "trelin");
    EXPECT_FALSE(reply.Ok);
    EXPECT_TRUE(reply.Error.contains("quilba-net.so")) << reply.Error.toStdString();
    EXPECT_FALSE(check.CheckForUpdate(true));
    EXPECT_EQ(check.Flags, kUpdateCheckFailed);
    EXPECT_FALSE(QFile::exists(server.out)); // nothing reached the server
}

TEST_F(UpdateServerTest, ACancelledExchangeEndsAtOnce) {
    TUpdateCheck check = Check("/silent");
    // 30 seconds is far above the 3000 ms allowed below, so the timeout cannot be what ends the
    // exchange in time.
    check.Endpoint.TimeoutSeconds = 30;
    // Atomic because the canceller thread sets it while the exchange runs in this one. It is
    // declared before the thread and has to outlive it.
    std::atomic<bool> cancel{false};
    check.Endpoint.Cancel = &cancel;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    QElapsedTimer timer;
    timer.start();
    // EXPECT and not ASSERT, because the test must go on to join(): destroying a std::thread that
    // is still joinable ends the program.
    EXPECT_FALSE(check.CheckForUpdate(true));
    canceller.join();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(check.Flags, kUpdateCheckFailed);
}

} // namespace

/*
 * Checks the path of a report mail from the log folder to the server: CollectReportFiles picks the
 * files, ComposeReportMail joins them with the settings and the typed form into a TMailMessage,
 * and SendMail delivers that over SMTP. The composing tests run without a server. The fixture
 * tests send to a LoopbackServer and look in server.out for what it received. For a refused mail
 * the proof is that server.out does not exist, so such a check has to come before a successful
 * send in the same test.
 */
#include "ReportMail.h"
#include "NetTestSupport.h"
#include "ProgramModulesMissing.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A null server leaves Server and CaFile empty, which is enough for composing; sending needs the
// live server's address and certificate.
TReportMailSettings Settings(const LoopbackServer* server) {
    TReportMailSettings s;
    s.Server = server ? server->Url("smtp") : QString();
    s.Recipient = QStringLiteral("report@example.test");
    s.Sender = QStringLiteral("trelin-user@example.test");
    s.CaFile = server ? server->cert : QString();
    return s;
}

// The endings .log, .mvx and .mvf count in upper and lower case, while .txt and files in
// subfolders are left out. B.LOG is expected before a.log, as in an order by character code, where
// capitals come first.
TEST(ReportMailTest, ReportFilesAreTheFolderOwnOnly) {
    QTemporaryDir dir;
    for (const char* name :
         {"a.log", "B.LOG", "c.mvx", "d.MvF", "e.txt", "Cancel/f.log", "sub/g.log"})
        WriteTestFile(dir.filePath(name), "x");
    QStringList names;
    for (const QString& path : CollectReportFiles(dir.path()))
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, QStringList({"B.LOG", "a.log", "c.mvx", "d.MvF"}));
}

// However many logs there are, one mail takes at most 32 files and 8 MiB,
// the newest first, in the folder's order; a file too large for what is
// left is passed over for a smaller one.
TEST(ReportMailTest, AttachmentsStayWithinTheirCaps) {
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const auto make = [&](const QString& name, qsizetype bytes, int minutesOld) {
        WriteTestFile(dir.filePath(name), QByteArray(bytes, 'x'));
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(now.addSecs(-60 * minutesOld), QFileDevice::FileModificationTime));
    };
    // small00 is 100 minutes old and small39 is 139, so name order is also newest first. The 40
    // files hold only 4000 bytes together, so just the count cap applies and small00 to small31
    // remain.
    for (int i = 0; i < 40; ++i)
        make(QStringLiteral("small%1.log").arg(i, 2, 10, QLatin1Char('0')), 100, 100 + i);
    TMailMessage m;
    QString error;
    ASSERT_TRUE(ComposeReportMail({}, Settings(nullptr), CollectReportFiles(dir.path()),
                                  "quilba-trelin", "11.0", m, error));
    ASSERT_EQ(m.Attachments.size(), kMaxReportAttachments);
    EXPECT_TRUE(m.Attachments.front().endsWith("small00.log"));
    EXPECT_TRUE(m.Attachments.back().endsWith("small31.log"));

    QTemporaryDir big;
    const auto makeBig = [&](const QString& name, qsizetype bytes, int minutesOld) {
        WriteTestFile(big.filePath(name), QByteArray(bytes, 'x'));
        QFile file(big.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(now.addSecs(-60 * minutesOld), QFileDevice::FileModificationTime));
    };
    // Newest first, a.log and b.mvf take 3 + 4 = 7 MiB. c.log would make it 10, but the 1000 bytes
    // of d.log still fit into the last MiB.
    makeBig("a.log", 3 << 20, 1);
    makeBig("b.mvf", 4 << 20, 2);
    makeBig("c.log", 3 << 20, 3); // would pass 8 MiB
    makeBig("d.log", 1000, 4);
    // m still holds the 32 attachments of the first half, so the three names expected below also
    // show that composing replaces the list instead of adding to it.
    ASSERT_TRUE(ComposeReportMail({}, Settings(nullptr), CollectReportFiles(big.path()),
                                  "quilba-trelin", "11.0", m, error));
    QStringList names;
    for (const QString& path : m.Attachments)
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, QStringList({"a.log", "b.mvf", "d.log"}));
}

TEST(ReportMailTest, MessageFromTheTypedFields) {
    TMailMessage m;
    QString error;
    // With an empty form the sender falls back to the one in the settings, and the body is just
    // the two fixed lines.
    ASSERT_TRUE(ComposeReportMail({}, Settings(nullptr), {}, "quilba-trelin", "11.0", m, error));
    EXPECT_EQ(m.Body, "[Exception]\r\nquilba-trelin 11.0 User\r\n");
    EXPECT_EQ(m.FromName, "quilba-trelin 11.0 User");
    EXPECT_EQ(m.FromAddress, "trelin-user@example.test");
    EXPECT_EQ(m.Subject, "[EXCEPTION] quilba-trelin 11.0");

    TReportForm form{"Mill", "Design", "me@mill.test", "Opened a design"};
    // A typed address takes the place of the configured sender. The filled fields follow after a
    // blank line.
    ASSERT_TRUE(ComposeReportMail(form, Settings(nullptr), {}, "quilba-trelin", "11.0", m, error));
    EXPECT_EQ(m.FromAddress, "me@mill.test");
    EXPECT_EQ(m.Body, "[Exception]\r\nquilba-trelin 11.0 User\r\n\r\nCompany(School) name : Mill"
                      "\r\nDivision(major) : Design\r\nWork : Opened a design");
    EXPECT_FALSE(m.Body.contains("me@mill.test"));

    for (const char* bad : {"me@mill.test\r\nBcc: all@example.test",
                            "me@mill.test>\nRCPT TO:<x@y.z", "not an address", "a@b@c"}) {
        form.Email = QString::fromLatin1(bad);
        EXPECT_FALSE(
            ComposeReportMail(form, Settings(nullptr), {}, "quilba-trelin", "11.0", m, error))
            << bad;
    }
    form.Email = "me@mill.test\r\n"; // line breaks are dropped, the rest is an address
    EXPECT_TRUE(ComposeReportMail(form, Settings(nullptr), {}, "quilba-trelin", "11.0", m, error));
    EXPECT_EQ(m.FromAddress, "me@mill.test");
}

class ReportMailServerTest : public testing::Test {
protected:
    QJsonObject LastMail() {
        // The server records one JSON object per line. Trimming removes the final line break,
        // since otherwise the last piece of the split would be empty.
        const QList<QByteArray> lines = ReadTestFile(server.out).trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }
    LoopbackServer server{"smtp"};
};

TEST_F(ReportMailServerTest, SendsMultipartMailOverTls) {
    QTemporaryDir logs;
    WriteTestFile(logs.filePath("crash.LOG"), "stack \xC3\xA9\n");
    // The explicit length 4 is needed because the data begins with a zero byte, at which a plain C
    // string would end.
    WriteTestFile(logs.filePath("design.mvf"), QByteArray("\x00\x01\x02\xFF", 4));
    // Division and Email stay empty: the body then has no Division line, and the sender comes from
    // the settings.
    TReportForm form{QStringLiteral("Tissage Écru"), "", "", QStringLiteral("Weaving 직물")};
    TMailMessage m;
    QString error;
    const TReportMailSettings settings = Settings(&server);
    ASSERT_TRUE(ComposeReportMail(form, settings, CollectReportFiles(logs.path()), "quilba-trelin",
                                  "11.0", m, error));
    TNetEndpoint endpoint;
    endpoint.Url = settings.Server;
    endpoint.CaFile = settings.CaFile;
    const TNetResult sent = SendMail(endpoint, m);
    ASSERT_TRUE(sent.Ok) << sent.Error.toStdString();
    const QJsonObject mail = LastMail();
    EXPECT_TRUE(mail["tls"].toBool());
    EXPECT_EQ(mail["subject"].toString(), "[EXCEPTION] quilba-trelin 11.0");
    EXPECT_EQ(mail["mail_from"].toString(), "trelin-user@example.test");
    EXPECT_EQ(mail["rcpt"].toArray().at(0).toString(), "report@example.test");
    EXPECT_TRUE(mail["from"].toString().contains("quilba-trelin 11.0 User"));
    EXPECT_EQ(mail["type"].toString(), "multipart/mixed");
    const QJsonArray parts = mail["parts"].toArray();
    // One part for the body and one for each of the two files, in the collected order.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject()["content"].toString(),
              QStringLiteral("[Exception]\r\nquilba-trelin 11.0 User\r\n\r\nCompany(School) name : "
                             "Tissage Écru\r\nWork : Weaving 직물"));
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), "crash.LOG");
    // The bytes C3 A9 written above are é in UTF-8, so the log text has to arrive with its
    // encoding intact.
    EXPECT_EQ(parts[1].toObject()["content"].toString(), QStringLiteral("stack é\n"));
    EXPECT_EQ(parts[2].toObject()["filename"].toString(), "design.mvf");
}

TEST_F(ReportMailServerTest, RefusesWhatCannotGoSafely) {
    TMailMessage m;
    m.FromAddress = "trelin-user@example.test";
    m.To = "report@example.test";
    m.Body = "x";
    TNetEndpoint endpoint;
    endpoint.Url = server.Url("smtp");
    endpoint.CaFile = server.cert;
    // A line break in the subject would let the rest of it become a header of its own, here a Bcc.
    m.Subject = "hello\r\nBcc: all@example.test";
    EXPECT_FALSE(SendMail(endpoint, m).Ok);
    m.Subject = "hello";
    // The > would close the address, and the text after the line break would stand as another RCPT
    // command. The subject is put right first so that only the address can cause the refusal.
    m.FromAddress = "a@b.test>\r\nRCPT TO:<c@d.test";
    EXPECT_FALSE(SendMail(endpoint, m).Ok);
    m.FromAddress = "trelin-user@example.test";
    // A copy, so that endpoint keeps the certificate for the last send.
    TNetEndpoint untrusted = endpoint;
    untrusted.CaFile.clear(); // the system store
    untrusted.TimeoutSeconds = 5;
    EXPECT_FALSE(SendMail(untrusted, m).Ok);
    EXPECT_FALSE(QFile::exists(server.out)); // nothing reached the server
    // With plain values and the original endpoint the mail goes through, so the refusals above
    // came from the altered values and not from the set-up.
    EXPECT_TRUE(SendMail(endpoint, m).Ok);
}

TEST_F(ReportMailServerTest, WithoutItsModuleTheMailFailsAndSaysWhy) {
    TMailMessage m;
    m.FromAddress = "trelin-user@example.test";
    m.To = "report@example.test";
    m.Subject = "hello";
    m.Body = "x";
    TNetEndpoint endpoint;
    endpoint.Url = server.Url("smtp");
    endpoint.CaFile = server.cert;
    // Has to exist before SendMail is called. Message and endpoint are like those accepted at the
    // end of the test above, so the module is the only difference.
    const ProgramModulesMissing missing;
    const TNetResult sent = SendMail(endpoint, m);
    EXPECT_FALSE(sent.Ok);
    EXPECT_TRUE(sent.Error.contains("quilba-net.so")) << sent.Error.toStdString();
    EXPECT_FALSE(QFile::exists(server.out)); // nothing reached the server
}

} // namespace

/*
 * Checks the error log from the choice of its file to the content of its records. WriteErrorLog
 * and WriteExceptionLog append UTF-16 records to the file that ErrorLogFilePath names after the
 * current design, inside the Exception folder, while caps bound the number of files and their
 * size. FakeDesigns supplies the design name and lines where a test needs them. It is installed
 * through a pointer that outlives the test body, so TearDown resets it.
 */
#include "ErrorLog.h"
#include "Configuration.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class FakeDesigns : public ErrorLogDesignSource {
public:
    QString CurrentDesignFileName() const override { return name; }
    // Fixed lines, so that a test can check where in the record they land rather than what they
    // say.
    QStringList CurrentDesignLines() const override { return {"MainImage:", "            Design"}; }
    QStringList OpenDesignLines() const override { return {"            Canvas 0"}; }
    QString name;
};

QString ReadUtf16(const QString& path) {
    const QByteArray bytes = ReadTestFile(path);
    // Every mark is kept: the text is taken unit by unit.
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox.LoadFolders(); }
    // Tests install objects from their own stack, which are gone by now; no later record may reach
    // them.
    void TearDown() override { SetErrorLogDesignSource(nullptr); }
    TestSandbox sandbox;
};

TEST_F(ErrorLogTest, TwoRecordsWithoutADesign) {
    // The folder must be absent at first, so that the writes below prove they create it.
    ASSERT_FALSE(QDir(ConfigDir + "/Exception").exists());
    // The macro takes file and line from this place; the record is expected to show the bare file
    // name without folders.
    EXPECT_TRUE(QB_LOG(0x40000104, "TPlan::LoadFromFile"));
    EXPECT_TRUE(WriteErrorLog(0x10000001, "Plan.cpp", "TPlan::SaveToFile", 12));
    const QString path = ConfigDir + "/Exception/NotMainForm.log";
    const QByteArray bytes = ReadTestFile(path);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = ReadUtf16(path);
    // Every record begins with its own byte order mark, so two records in one file give two marks.
    EXPECT_EQ(text.count(QChar(0xFEFF)), 2);
    // The search starts at 1 because the first record's mark sits at 0.
    const qsizetype second = text.indexOf(QChar(0xFEFF), 1);
    EXPECT_TRUE(text.startsWith(QChar(0xFEFF)));
    EXPECT_TRUE(text.mid(second + 1).startsWith("[ "));
    EXPECT_TRUE(text.contains("Type     : ERROR\r\n"));
    EXPECT_TRUE(text.contains("Type     : NONE\r\n"));
    EXPECT_TRUE(text.contains("File     : ErrorLogTest.cpp\r\n"));
    EXPECT_TRUE(text.contains("Function : TPlan::LoadFromFile\r\n"));
    EXPECT_TRUE(text.contains("Line     : 12\r\nMessage  : \r\nCanvas Information:\r\n"));
    // Month, day and time parts may have one digit or two, so the pattern does not rely on leading
    // zeros.
    EXPECT_TRUE(text.contains(
        QRegularExpression(R"(Time     : \d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2}\r\n)")));
    EXPECT_TRUE(text.contains("Memory   :\r\n            (Global) MemoryLoad                  : "));
    EXPECT_TRUE(text.contains("            (Process) QuotaPeakNonPagedPoolUsage : "));
    EXPECT_TRUE(
        text.contains("Process  :\r\n            PID       CPU       Memory\t\tProcess\r\n"));
    EXPECT_TRUE(text.endsWith(QString(75, '=') + "\r\n"));
}

TEST_F(ErrorLogTest, TypesBySeverity) {
    WriteErrorLog(0xC0000017, "File.cpp", "LoadFromMorvatFile", 1);
    WriteErrorLog(0x80000004, "File.cpp", "LoadFromMorvatFile", 1);
    // Both records went to this one file, since no design source is installed.
    const QString text = ReadUtf16(ErrorLogFilePath());
    EXPECT_TRUE(text.contains("Type     : INFORMATION"));
    EXPECT_TRUE(text.contains("Type     : WARNING"));
}

TEST_F(ErrorLogTest, TheCurrentDesignNamesTheFileAndIsDescribed) {
    FakeDesigns designs;
    designs.name = "Noname1.trl";
    SetErrorLogDesignSource(&designs);
    WriteErrorLog(0x40000104, "a.cpp", "f", 1);
    const QString text = ReadUtf16(ConfigDir + "/Exception/Noname1.trl.log");
    // The design lines stand between a rule of 75 equals signs and one of 75 dashes.
    EXPECT_TRUE(text.contains(QString(75, '=') + "\r\nMainImage:\r\n            Design\r\n" +
                              QString(75, '-')));
    EXPECT_TRUE(text.contains("Canvas Information:\r\n            Canvas 0\r\nOperating System:"));
}

TEST_F(ErrorLogTest, DesignNamesCannotLeaveTheLogFolder) {
    FakeDesigns designs;
    SetErrorLogDesignSource(&designs);
    // Parent steps, both kinds of separator and an empty name: each result must still lie directly
    // in the Exception folder.
    for (const char* hostile : {"../../evil.trl", "..", "a/b\\c.trl", ""}) {
        designs.name = hostile;
        const QString path = ErrorLogFilePath();
        EXPECT_EQ(QFileInfo(path).absolutePath(), ConfigDir + "/Exception") << hostile;
    }
    designs.name = "..";
    // A name made only of dots gives no usable file name and falls back to the log without a
    // design.
    EXPECT_TRUE(ErrorLogFilePath().endsWith("/NotMainForm.log"));
}

// A flood of failures in ever new designs leaves at most 32 logs and the
// log without a design, none of them growing past 512 KiB by more than the
// record that reached it.
TEST_F(ErrorLogTest, TheLogsStayWithinTheirCaps) {
    FakeDesigns designs;
    SetErrorLogDesignSource(&designs);
    const QString folder = ConfigDir + "/Exception";
    for (int i = 0; i < 40; ++i) {
        designs.name = QStringLiteral("design%1.trl").arg(i);
        WriteErrorLog(0x40000101, "Main.cpp", "TMainForm::OpenFile", 1);
    }
    QStringList logs = QDir(folder).entryList({"*.log"}, QDir::Files);
    // Designs 0 to 31 get a log each. Designs 32 to 39 find the count used up and share
    // NotMainForm.log, which makes 33 files.
    EXPECT_EQ(logs.size(), 33);
    EXPECT_TRUE(logs.contains("design31.trl.log"));
    EXPECT_FALSE(logs.contains("design32.trl.log"));
    EXPECT_TRUE(logs.contains("NotMainForm.log"));
    // A log that reached the size cap takes no more records.
    designs.name = "design0.trl";
    // The flood wrote exactly one record here, so this size serves as the measure of a single
    // record.
    const qint64 record = QFileInfo(folder + "/design0.trl.log").size();
    // The log already exists, so the file count does not stop these writes. A record begun below
    // 524288 bytes is written whole, which is why the end may lie past the cap by less than one
    // record.
    while (QFileInfo(folder + "/design0.trl.log").size() < 512 * 1024)
        ASSERT_TRUE(WriteErrorLog(0x40000101, "Main.cpp", "TMainForm::OpenFile", 1));
    const qint64 full = QFileInfo(folder + "/design0.trl.log").size();
    EXPECT_LT(full, 512 * 1024 + record);
    // Refusal is reported by the return value, and the file keeps its size.
    EXPECT_FALSE(WriteErrorLog(0x40000101, "Main.cpp", "TMainForm::OpenFile", 1));
    EXPECT_EQ(QFileInfo(folder + "/design0.trl.log").size(), full);
}

TEST_F(ErrorLogTest, ExceptionRecord) {
    EXPECT_TRUE(WriteExceptionLog("[Control]MainForm->Button1->", 0x1234, "boom"));
    const QString text = ReadUtf16(ErrorLogFilePath());
    EXPECT_TRUE(text.contains("Type     : EXCEPTION\r\n"));
    // The address is padded to eight hex digits: 0x1234 becomes 0x00001234.
    EXPECT_TRUE(text.contains(
        "\r\n[Control]MainForm->Button1->\r\nAddress : 0x00001234\r\nMessage  : boom\r\n"));
}

TEST_F(ErrorLogTest, AnUnwritableFolderFailsQuietly) {
    // A plain file takes the folder's name, so the folder cannot be created; the call must return
    // false rather than throw.
    WriteTestFile(ConfigDir + "/Exception", "a file in the way");
    EXPECT_FALSE(WriteErrorLog(0x40000104, "a.cpp", "f", 1));
}

} // namespace

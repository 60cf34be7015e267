/*
 * Writes small files byte by byte into a temporary folder, opens them through TIniFile and checks
 * the values read and the bytes left on disk. Changes stay in the object until UpdateFile or its
 * destructor writes them, so the tests that read a written file back first close the writer's
 * inner scope. The fixture gives each test a folder of its own, so no file passes from one test to
 * another.
 */
#include "IniFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsWithWindowsRules) {
    WriteTestFile(Path("a.ini"), "; comment\r\n[Common]\r\n  Language = Korean  \r\nQuoted=\"  x  \"\r\n"
                                 "Single='y'\r\nlanguage=Second\r\n[common]\r\nOther=1\r\n");
    const TIniFile ini(Path("a.ini"));
    EXPECT_TRUE(ini.FileExisted());
    EXPECT_EQ(ini.ReadString("COMMON", "LANGUAGE", "d"), "Korean"); // first key wins
    // Blanks inside the quotes belong to the value; the quotes themselves are dropped.
    EXPECT_EQ(ini.ReadString("common", "quoted", "d"), "  x  ");
    EXPECT_EQ(ini.ReadString("common", "single", "d"), "y");
    EXPECT_EQ(ini.ReadString("common", "Other", "d"), "d"); // second section of the name is not read
    EXPECT_EQ(ini.ReadString("Missing", "x", "fallback"), "fallback");
    // Keys come in file order with their own spelling, and the repeated language is listed
    // although ReadString does not reach it.
    EXPECT_EQ(ini.ReadSection("Common"), (QStringList{"Language", "Quoted", "Single", "language"}));
}

TEST_F(IniFileTest, NumbersAndBooleans) {
    WriteTestFile(Path("n.ini"), "[S]\nI=42\nH=$1F\nBad=4x\nF=2,5\nG=0.125\nB1=1\nB0=0\nBt=true\n");
    const TIniFile ini(Path("n.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "I", -1), 42);
    // The dollar sign marks hexadecimal: 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger("S", "H", -1), 31);
    // One stray character spoils the whole number, so the default comes back and not 4.
    EXPECT_EQ(ini.ReadInteger("S", "Bad", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "G", 0), 0.125);
    // Each default is the opposite of the stored value, so falling back to it would fail the
    // check.
    EXPECT_TRUE(ini.ReadBool("S", "B1", false));
    EXPECT_FALSE(ini.ReadBool("S", "B0", true));
    EXPECT_TRUE(ini.ReadBool("S", "Bt", false));
    EXPECT_TRUE(ini.ReadBool("S", "None", true));
}

TEST_F(IniFileTest, Utf16FileStaysUtf16AndKeepsOtherLines) {
    const QString text = QStringLiteral("[색]\r\n이름=빨강\r\n; note\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // size() counts 16-bit units, hence twice as many bytes.
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    WriteTestFile(Path("u.ini"), bytes);
    {
        TIniFile ini(Path("u.ini"));
        EXPECT_EQ(ini.ReadString(QStringLiteral("색"), QStringLiteral("이름"), ""), QStringLiteral("빨강"));
        ini.WriteString(QStringLiteral("색"), QStringLiteral("이름"), QStringLiteral("파랑"));
        ini.WriteInteger("New", "Count", 3);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QByteArray written = ReadTestFile(Path("u.ini"));
    ASSERT_TRUE(written.startsWith("\xFF\xFE"));
    const TIniFile again(Path("u.ini"));
    EXPECT_EQ(again.ReadString(QStringLiteral("색"), QStringLiteral("이름"), ""), QStringLiteral("파랑"));
    EXPECT_EQ(again.ReadInteger("new", "count", 0), 3);
    // Skips the two mark bytes and halves the rest to get the length in units.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(written.constData() + 2),
                                   (written.size() - 2) / 2)
                    .contains("; note"));
}

TEST_F(IniFileTest, Cp949FileIsRead) {
    // "한글" in CP949.
    WriteTestFile(Path("k.ini"), QByteArray("[S]\nK=\xC7\xD1\xB1\xDB\n"));
    const TIniFile ini(Path("k.ini"));
    EXPECT_EQ(ini.ReadString("S", "K", ""), QStringLiteral("한글"));
}

TEST_F(IniFileTest, WritesGoToTheFileWhenTheObjectGoes) {
    {
        TIniFile ini(Path("w.ini"));
        EXPECT_FALSE(ini.FileExisted());
        ini.WriteFloat("S", "F", 62.5);
        ini.WriteBool("S", "B", true);
        ini.WriteString("S", "Key", "v");
        // The lower-case name must remove the entry written as Key.
        ini.DeleteKey("S", "key");
    }
    const TIniFile ini(Path("w.ini"));
    EXPECT_EQ(ini.ReadString("S", "F", ""), "62.5");
    EXPECT_EQ(ini.ReadString("S", "B", ""), "1");
    EXPECT_FALSE(ini.ValueExists("S", "Key"));
}

TEST_F(IniFileTest, FailedWriteKeepsTheOldFile) {
    // A file-size limit smaller than the new text makes the write fail, for
    // root as for anyone.
    WriteTestFile(Path("o.ini"), "[S]\nA=1\n");
    TIniFile ini(Path("o.ini"));
    ini.WriteString("S", "LongerKey", "a value longer than the limit");
    bool written = true;
    {
        // The old text has 8 bytes and the new value alone 29 characters, so a limit of 16 lies
        // between them.
        const FileSizeLimit limit(16);
        written = ini.UpdateFile();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadTestFile(Path("o.ini")), QByteArray("[S]\nA=1\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"o.ini"}); // no temporary left
}

} // namespace

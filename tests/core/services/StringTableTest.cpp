/*
 * Writes small .lqa files into a temporary folder and checks how TStringTable loads a section of
 * numbered texts from them. The named language decides whether loading succeeds and how many texts
 * there are, while English fills texts that are missing or empty. The tests also cover file name
 * case, line break conversion, files changed between loads and unusable lengths.
 */
#include "StringTable.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class StringTableTest : public ::testing::Test {
protected:
    void Write(const char* name, const QByteArray& text) { WriteTestFile(dir.filePath(name), text); }
    QTemporaryDir dir;
    TStringTable table;
};

TEST_F(StringTableTest, EmptyTextsFallBackToEnglishKeyByKey) {
    // English offers nine texts but Korean declares three. Text 1 is missing from Korean and text
    // 2 is present but empty; both come from English.
    Write("English.lqa", "[Win]\nLength=9\n0=zero\n1=one\n2=two\n");
    Write("Korean.lqa", "[Win]\nLength=3\n0=영\n2=\n");
    ASSERT_TRUE(table.LoadFromFile(dir.path(), "Korean", "Win"));
    EXPECT_EQ(table.count(), 3); // the language file's Length counts
    EXPECT_EQ(table.GetString(0), QStringLiteral("영"));
    EXPECT_EQ(table.GetString(1), "one");
    EXPECT_EQ(table.GetString(2), "two");
    // Indexes outside 0 to count() - 1 answer with an empty string.
    EXPECT_EQ(table.GetString(3), "");
    EXPECT_EQ(table.GetString(-1), "");
}

TEST_F(StringTableTest, LanguageFilesAreFoundWhateverTheirCase) {
    Write("ENGLISH.LQA", "[Win]\nLength=2\n0=zero\n1=one\n");
    Write("korean.lqa", "[Win]\nLength=2\n0=영\n");
    ASSERT_TRUE(table.LoadFromFile(dir.path(), "Korean", "Win"));
    EXPECT_EQ(table.GetString(0), QStringLiteral("영"));
    EXPECT_EQ(table.GetString(1), "one");
}

TEST_F(StringTableTest, BackslashNPairsBecomeLineBreaks) {
    // In the file these are a backslash followed by n. The pair is replaced wherever it stands, so
    // the path-like third text also breaks, leaving "ew" on its second line.
    Write("English.lqa", "[Win]\nLength=3\n0=a\\nb\n1=x\\ny\\nz\n2=C:\\new\n");
    ASSERT_TRUE(table.LoadFromFile(dir.path(), "English", "Win"));
    EXPECT_EQ(table.GetString(0), "a\r\nb");
    EXPECT_EQ(table.GetString(1), "x\r\ny\r\nz");
    EXPECT_EQ(table.GetString(2), "C:\r\new");
}

TEST_F(StringTableTest, ARewrittenLanguageFileIsReadAfresh) {
    // Same size and written at once: only the texts differ.
    Write("English.lqa", "[Win]\nLength=1\n0=old\n");
    ASSERT_TRUE(table.LoadFromFile(dir.path(), "English", "Win"));
    EXPECT_EQ(table.GetString(0), "old");
    Write("English.lqa", "[Win]\nLength=1\n0=new\n");
    // A second table object shows that texts are not carried over from the earlier load of the
    // same path.
    TStringTable other;
    ASSERT_TRUE(other.LoadFromFile(dir.path(), "English", "Win"));
    EXPECT_EQ(other.GetString(0), "new");
    QFile::remove(dir.filePath("English.lqa"));
    EXPECT_FALSE(table.LoadFromFile(dir.path(), "English", "Win"));
}

TEST_F(StringTableTest, MissingOrBadLengthLeavesTheTableEmpty) {
    Write("English.lqa", "[Win]\nLength=2\n0=a\n1=b\n");
    // Language file absent: its Length is 0, whatever English holds.
    EXPECT_FALSE(table.LoadFromFile(dir.path(), "Korean", "Win"));
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.GetString(0), "");
    // Zero, negative, non-numeric and oversized lengths are all refused, although entry 0 exists
    // in the file.
    for (const char* length : {"0", "-4", "x", "99999999"}) {
        Write("Other.lqa", QByteArray("[Win]\nLength=") + length + "\n0=a\n");
        EXPECT_FALSE(table.LoadFromFile(dir.path(), "Other", "Win")) << length;
        EXPECT_EQ(table.count(), 0);
    }
}

} // namespace

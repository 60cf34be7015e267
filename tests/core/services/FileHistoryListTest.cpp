/*
 * Checks the list of recent files, both as INI sections and as a vector in memory. ReadFileHistory
 * takes Count from [History] and one numbered section per entry, up to the caller's limit, and
 * WriteFileHistory stores the vector again. AddFileHistory puts an entry on top and removes an
 * older one of the same file name, but leaves the length alone, so TrimFileHistory has to follow
 * it.
 */
#include "FileHistoryList.h"
#include "IniFile.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileHistoryListTest, ReadsWritesAndKeepsOlderSections) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Main.ini");
    WriteTestFile(
        path,
        "[History]\r\nCount=3\r\n"
        "[History0]\r\nDirectoryName=/d\r\nFileName=a.trl\r\nIndex=1\r\nBytesPerPixel=24\r\n"
        "[History1]\r\nFileName=b.trl\r\n"
        "[History2]\r\nDirectoryName=/e\r\nFileName=c.trl\r\nIndex=1\r\nBytesPerPixel=70000\r\n");
    std::vector<tagHistory> entries = ReadFileHistory(path, 8);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].DirectoryName, "/d");
    EXPECT_EQ(entries[0].BytesPerPixel, 24);
    EXPECT_EQ(entries[1].DirectoryName, ""); // missing keys: empty and zero
    EXPECT_EQ(entries[1].Index, 0);
    // 70000 - 65536 = 4464 is what remains.
    EXPECT_EQ(entries[2].BytesPerPixel, uint16_t(70000)); // kept in 16 bits

    // Keeps only the first entry, so the file on disk now has two sections too many.
    entries.erase(entries.begin() + 1, entries.end());
    ASSERT_TRUE(WriteFileHistory(path, entries));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("History", "Count", -1), 1);
    // The sections of the longer list stay; Count decides.
    EXPECT_EQ(ini.ReadString("History2", "FileName", ""), "c.trl");
    EXPECT_EQ(ReadFileHistory(path, 8).size(), 1u);
}

TEST(FileHistoryListTest, MissingFileAndDamagedCounts) {
    QTemporaryDir dir;
    EXPECT_TRUE(ReadFileHistory(dir.filePath("none.ini"), 8).empty());
    const QString path = dir.filePath("Main.ini");
    WriteTestFile(path, "[History]\r\nCount=2000000000\r\n");
    // Never more than the list shows.
    EXPECT_EQ(ReadFileHistory(path, 8).size(), 8u);
    WriteTestFile(path, "[History]\r\nCount=-4\r\n");
    EXPECT_TRUE(ReadFileHistory(path, 8).empty());
    WriteTestFile(path, "[History]\r\nCount=ten\r\n");
    EXPECT_TRUE(ReadFileHistory(path, 8).empty());

    // An empty list writes Count 0 and no entry sections.
    const QString empty = dir.filePath("sub/Empty.ini");
    // The folder "sub" does not exist yet; writing has to create it.
    ASSERT_TRUE(WriteFileHistory(empty, {}));
    const TIniFile ini(empty);
    // The default -1 tells a stored 0 from a missing key.
    EXPECT_EQ(ini.ReadInteger("History", "Count", -1), 0);
    EXPECT_EQ(ini.ReadSections(), QStringList{"History"});
}

TEST(FileHistoryListTest, AddPutsTheFileOnTopOnce) {
    std::vector<tagHistory> entries;
    for (int i = 0; i < 8; ++i)
        AddFileHistory(entries, tagHistory{"/d", QStringLiteral("f%1.trl").arg(i), 1, 24});
    // Only the file name is compared, not the folder: the old f3.trl leaves the middle and the
    // size stays 8.
    AddFileHistory(entries, tagHistory{"/other", "f3.trl", 1, 8});
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].DirectoryName, "/other");
    EXPECT_EQ(entries[0].FileName, "f3.trl");
    // The name is compared exactly.
    AddFileHistory(entries, tagHistory{"/d", "F3.trl", 1, 8});
    // F3.trl and f3.trl are two entries. The order is now F3, f3, f7, f6, f5, f4, f2, f1, f0, so
    // trimming to eight drops f0.
    EXPECT_EQ(entries.size(), 9u);
    TrimFileHistory(entries, 8);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].FileName, "F3.trl");
    EXPECT_EQ(entries[7].FileName, "f1.trl"); // f0 was the oldest
}

} // namespace

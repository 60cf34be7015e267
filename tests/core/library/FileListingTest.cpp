/*
 * Checks folder scanning, the texts of the list columns, their sorting, and the reading of one
 * listed design. The folder tests share a fixture that gives each of them its own temporary
 * folder; the text tests need no files. Sizes and dates become display texts, which are read back
 * as sort keys and compared, so a change of one text format touches the tests of all three steps.
 */
#include "FileListing.h"
#include "ContainerBuilder.h"
#include "ErrorLog.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The bytes of every error log of the run so far.
qint64 ErrorLogBytes() {
    qint64 bytes = 0;
    for (const QFileInfo& log : QDir(ErrorLogFolder()).entryInfoList({"*.log"}, QDir::Files))
        bytes += log.size();
    return bytes;
}

class FileListingTest : public testing::Test {
protected:
    // The one-byte default serves tests in which just the name counts.
    void Write(const QString& name, const QByteArray& bytes = "x") {
        WriteTestFile(dir_.filePath(name), bytes);
    }
    QTemporaryDir dir_;
};

TEST_F(FileListingTest, ScanKeepsVisibleFilesOfTheMasksExtensionInAnyCase) {
    for (const char* name : {"b.trl", "A.TRL", "c.Trl", ".hidden.trl", "x.trv", "trl", "d.trl.bak"})
        Write(name);
    // A folder and a pipe match the mask by name but are no regular files, so the scan has to drop
    // them.
    QDir(dir_.path()).mkdir("folder.trl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath("pipe.trl")).constData(), 0600), 0);
    EXPECT_EQ(ScanListFolder(dir_.path(), "*.trl"), QStringList({"A.TRL", "b.trl", "c.Trl"}));
    EXPECT_EQ(ScanListFolder(dir_.path(), "*.trv"), QStringList({"x.trv"}));
    EXPECT_TRUE(ScanListFolder(dir_.path(), "*.dy").isEmpty());
    // An empty path must give no files, although QDir by itself takes it for the current folder.
    EXPECT_TRUE(ScanListFolder(QString(), "*.trl").isEmpty());
    EXPECT_TRUE(ScanListFolder(dir_.filePath("missing"), "*.trl").isEmpty());
}

TEST_F(FileListingTest, ASearchTextCountsLetterCase) {
    Write("xabcx.trl");
    Write("XABCX.trl");
    Write("other.trl");
    // The mask ignores letter case but the search text does not, so XABCX.trl drops out.
    EXPECT_EQ(ScanListFolder(dir_.path(), "*.trl", "abc"), QStringList({"xabcx.trl"}));
}

TEST(FileListingTexts, SizeKindAndDateTexts) {
    // A KB is 1000 bytes here and trailing zeros go, so 500 bytes give 0.5KB.
    const struct {
        int64_t bytes;
        const char* text;
    } sizes[] = {{12345, "12.345KB"},
                 {500, "0.5KB"},
                 {0, "0KB"},
                 {1000, "1KB"},
                 {1, "0.001KB"},
                 // only the low 32 bits count
                 {(int64_t(1) << 32) + 2000, "2KB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(ListSizeText(s.bytes), s.text) << s.bytes;
    EXPECT_EQ(ListKindText("Gingham.trl"), ".TRL");
    EXPECT_EQ(ListKindText("a.b.Dy"), ".DY");
    // Month, day, hour and minute carry no leading zeros, and two spaces part the date from the
    // time.
    EXPECT_EQ(ListDateText(QDateTime(QDate(2009, 3, 7), QTime(9, 5))), "2009-3-7  9:5");
    EXPECT_EQ(ListDateText(QDateTime(QDate(2009, 12, 1), QTime(0, 0))), "2009-12-1  0:0");
}

TEST(FileListingTexts, SortKeysReadTheTextsBack) {
    EXPECT_DOUBLE_EQ(SizeTextToNumber("12.345KB"), 12.345);
    EXPECT_DOUBLE_EQ(SizeTextToNumber("0KB"), 0.0);
    // The key packs the fields as decimal digits: 2009, 03, 07, 09 and 05 become 200903070905,
    // which needs more than 32 bits.
    EXPECT_EQ(DateTextToNumber("2009-3-7  9:5"), 200903070905);
    EXPECT_EQ(DateTextToNumber("2009-12-1  0:0"), 200912010000);
    EXPECT_EQ(DateTextToNumber("1999-12-31  23:59"), 199912312359);
}

TEST(FileListingTexts, CompareFollowsTheColumnsAndDirection) {
    const auto item = [](const char* name, const char* size, const char* kind, const char* date) {
        return TListItemTexts{name, size, kind, date};
    };
    const TListItemTexts upperB = item("B.trl", "12.3KB", ".TRL", "2009-3-7  9:5");
    const TListItemTexts lowerA = item("a.trl", "12.9KB", ".TRL", "2009-12-1  0:0");
    const TListItemTexts big = item("c.trv", "13.4KB", ".TRV", "1979-1-1  0:0");
    // As plain text "2009-3-7" would follow "2009-12-1", so dates have to compare as numbers. The
    // keys of the 1979 and the March 2009 item differ by 3002060905, a difference that would
    // change its sign if narrowed to 32 bits.
    const struct {
        const TListItemTexts *a, *b;
        int column;
        bool ascending;
        int expected;
    } cases[] = {
        {&upperB, &lowerA, 0, true, -1}, // upper-case B before lower-case a
        {&upperB, &lowerA, 0, false, 1},
        {&upperB, &lowerA, 1, true, 0}, // less than one KB apart: equal
        {&upperB, &big, 1, true, -1},
        {&upperB, &big, 1, false, 1},
        {&upperB, &lowerA, 2, true, -1}, // equal kinds: by name
        {&upperB, &lowerA, 2, false, 1},
        {&big, &lowerA, 2, true, 1},
        {&upperB, &lowerA, 3, true, -1}, // March before December
        {&big, &upperB, 3, true, -1},    // decades apart
        {&big, &upperB, 3, false, 1},
        {&upperB, &lowerA, 4, true, 0}, // no such column
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareListItems(*c.a, *c.b, c.column, c.ascending), c.expected)
            << c.a->Caption.toStdString() << " " << c.column << " " << c.ascending;
}

TEST_F(FileListingTest, ADesignIsListedWithItsThumbnailAndStamp) {
    Write("good.trl", testcontainer::DesignBytes(270, 3));
    const TListedFile listed = ListFile(dir_.path(), "good.trl", 1, true);
    ASSERT_TRUE(listed.Listed);
    EXPECT_EQ(listed.ThumbnailStatus, 0u);
    EXPECT_EQ(listed.Version.Number, 270);
    ASSERT_EQ(listed.Thumbnail.size(), QSize(80, 100));
    // Blue starts at 3 and grows by one per row, so row 99 gives 102; a flipped thumbnail would
    // fail here.
    EXPECT_EQ(qBlue(listed.Thumbnail.pixel(5, 0)), 3);
    EXPECT_EQ(qBlue(listed.Thumbnail.pixel(5, 99)), 102);
    EXPECT_EQ(listed.Texts.Kind, ".TRL");
    EXPECT_EQ(listed.Texts.Caption, "good.trl");
    EXPECT_FALSE(listed.Texts.Date.isEmpty());
    // Without thumbnails only the texts are read.
    const TListedFile plain = ListFile(dir_.path(), "good.trl", 1, false);
    EXPECT_TRUE(plain.Listed);
    EXPECT_TRUE(plain.Thumbnail.isNull());
}

TEST_F(FileListingTest, NewerCutAndCorruptFilesAreToldApart) {
    const QByteArray good = testcontainer::DesignBytes();
    ASSERT_FALSE(good.isEmpty());
    Write("newer.trl", testcontainer::DesignBytes(280));
    const TListedFile newer = ListFile(dir_.path(), "newer.trl", 1, true);
    EXPECT_TRUE(newer.Listed);
    EXPECT_EQ(newer.ThumbnailStatus, 0xC0000017u);
    EXPECT_EQ(newer.Version.Number, 280);

    // Damaged files are listed as unreadable, and their reads log nothing:
    // the user's damaged file is no fault of the program.
    const qint64 logged = ErrorLogBytes();
    // The cuts 0, 10 and 31 end inside the 32-byte header. left() returns everything when the cut
    // exceeds the length, so the design must be longer than 20000 bytes for the last case to be a
    // cut.
    for (qsizetype cut : {0, 10, 31, 40, 3000, 20000}) {
        Write("cut.trl", good.left(cut));
        const TListedFile listed = ListFile(dir_.path(), "cut.trl", 1, true);
        EXPECT_TRUE(listed.Listed) << cut;
        EXPECT_TRUE(listed.Unreadable) << cut;
        EXPECT_TRUE(listed.Thumbnail.isNull()) << cut;
    }
    QByteArray corrupt = good;
    corrupt[0] = 'Z';
    corrupt[1] = 'Z';
    // The 200 bytes kept still hold the whole header, so the changed signature is there to be
    // read.
    Write("corrupt.trl", corrupt.left(200));
    EXPECT_TRUE(ListFile(dir_.path(), "corrupt.trl", 1, true).Unreadable);
    EXPECT_EQ(ErrorLogBytes(), logged);
    EXPECT_FALSE(newer.Unreadable);
    // A missing file is not listed at all, while a damaged one stays listed and is marked
    // unreadable.
    EXPECT_FALSE(ListFile(dir_.path(), "missing.trl", 1, true).Listed);
    // A DY file has no thumbnail: it is listed from its texts.
    Write("loom.dy", "not a container");
    // The content is 15 bytes long, hence 0.015KB.
    const TListedFile dy = ListFile(dir_.path(), "loom.dy", 4, true);
    EXPECT_TRUE(dy.Listed);
    EXPECT_EQ(dy.Texts.Size, "0.015KB");
}

} // namespace

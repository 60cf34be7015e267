/*
 * Checks reading, searching, rewriting and listing of colour book files against small books built
 * in memory. BookColor and Colours make the records, BookBytes turns them into file bytes, and the
 * fixture writes those into a temporary folder. TPantoneBookFile is then used in order: Open, then
 * Skip and Read, which move one shared position forward through the records. The search and
 * rewrite functions take a path instead. Results are record indexes from 0, while the made-up
 * codes count from 1, so index 1 is "TC-2".
 */
#include "PantoneBook.h"
#include "BinaryStream.h"
#include "TempFileTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A made-up book colour: code "TC-<n>", name "Tone <n>", order n.
TColorData BookColor(int n, uint8_t r, uint8_t g, uint8_t b, bool withTitle = false) {
    TColorData c;
    c.SetPantoneColor(0, 0, r, g, b);
    // Only the kind bits are replaced; the other flags set by SetPantoneColor stay.
    c.Flags = static_cast<uint16_t>((c.Flags & ~kColorKindMask) | ckPantoneLibrary);
    const int32_t order = n;
    c.Tags.AddTag(kTagBookOrder, 4, 1, &order);
    // The terminating zero is part of the tag data, so "TC-7" is stored as 5 elements.
    const QByteArray code = "TC-" + QByteArray::number(n) + '\0';
    c.Tags.AddTag(kTagPantoneCode, 2, code.size(), code.constData());
    const QByteArray name = "Tone " + QByteArray::number(n) + '\0';
    c.Tags.AddTag(kTagPantoneColorName, 2, name.size(), name.constData());
    const uint8_t readOnly = 0;
    c.Tags.AddTag(kTagReadOnly, 1, 1, &readOnly);
    if (withTitle) {
        // The conversion from a literal stops at the first zero, so size() is 19 here. The + 1
        // below takes in the terminator that QByteArray keeps behind its data.
        const QByteArray title = "Test Book Hand Made\0";
        c.Tags.AddTag(kTagBookTitle, 2, title.size() + 1, title.constData());
    }
    return c;
}

// A book of n colours whose colour i is (i, 2i, 3i) mod 256.
std::vector<TColorData> Colours(int n) {
    std::vector<TColorData> v;
    // Only record 0 gets the book title.
    for (int i = 0; i < n; ++i)
        v.push_back(BookColor(i + 1, uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), i == 0));
    return v;
}

// Writes records in a form behind a header: version < 0 writes none.
QByteArray BookBytes(int32_t version, const std::vector<TColorData>& records, int form) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter w(buffer);
    if (version >= 0) w.I32(version);
    w.I32(static_cast<int32_t>(records.size()));
    for (const TColorData& r : records)
        r.WriteTo(w, form);
    return bytes;
}

class PantoneBookTest : public TempFileTest {};

// The version rule: versionless files take the count as version; 500 and
// below read form 1, 501 form 2.
TEST_F(PantoneBookTest, VersionRuleDecidesTheRecordForm) {
    struct Case {
        int32_t header; // -1: no version field
        int form;
        int32_t version;
        int count;
    };
    // In the first case the file starts with the count 12, which is read as the version as well;
    // being below 501 it selects form 1.
    for (const Case& c : {Case{-1, 1, 12, 12}, Case{500, 1, 500, 12}, Case{501, 2, 501, 12}}) {
        const auto records = Colours(c.count);
        const QString path = Write("b.pcl", BookBytes(c.header, records, c.form));
        TPantoneBookFile book;
        ASSERT_TRUE(book.Open(path)) << c.header;
        EXPECT_EQ(book.Version, c.version);
        EXPECT_EQ(book.Count, c.count);
        EXPECT_EQ(book.RecordForm(), c.form);
        // Skips records 0 to 10, so the next Read gives record 11 with colour (11, 22, 33).
        ASSERT_TRUE(book.Skip(11));
        TColorData last;
        ASSERT_TRUE(book.Read(last));
        EXPECT_EQ(last.R(), 11);
        EXPECT_EQ(last.B(), 33);
        EXPECT_EQ(PantoneTagText(last, kTagPantoneCode), "TC-12");
    }
}

// Truncated files, negative and huge counts are refused before anything is read.
TEST_F(PantoneBookTest, BrokenHeadersAreRefused) {
    const QByteArray good = BookBytes(501, Colours(3), 2);
    QByteArray huge = good;
    // Bytes 0 to 3 hold the version and bytes 4 to 7 the count, low byte first. These four bytes
    // make the count 0x7FFFFFFF; setting byte 7 to 0x80 further down makes it negative.
    huge[4] = '\xFF';
    huge[5] = '\xFF';
    huge[6] = '\xFF';
    huge[7] = '\x7F';
    QByteArray negative = good;
    negative[7] = '\x80';
    // The cuts at 2 and 6 bytes end inside the version and inside the count. The last one has a
    // whole header, but 150 bytes are too few for the three records it announces.
    for (const QByteArray& bytes : {QByteArray(), good.left(2), good.left(6), huge, negative,
                                    good.left(8 + 150)}) {
        TPantoneBookFile book;
        EXPECT_FALSE(book.Open(Write("bad.pcl", bytes))) << bytes.size();
        EXPECT_EQ(book.Count, 0);
    }
    // A book cut inside its last record opens but that record does not read.
    TPantoneBookFile book;
    ASSERT_TRUE(book.Open(Write("cut.pcl", good.left(good.size() - 5))));
    EXPECT_TRUE(book.Skip(2));
    TColorData r;
    EXPECT_FALSE(book.Read(r));
    EXPECT_EQ(FindPantoneNearest(dir.filePath("missing.pcl"), 0, 0, 0, nullptr), -1);
}

TEST_F(PantoneBookTest, FirstRecordNamesTheTagChoices) {
    QString title;
    // The title and read-only tags are no choices: five tags give three entries, and the title
    // comes back separately.
    auto choices = PantoneTagChoices(BookColor(1, 1, 2, 3, true), &title);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].Caption, "PANTONE Book Order");
    EXPECT_EQ(choices[1].Caption, QString("PANTONE") + QChar(0xAE) + " Color");
    EXPECT_EQ(choices[1].Id, kTagPantoneCode);
    EXPECT_EQ(choices[2].Caption, "PANTONE Color Name");
    EXPECT_EQ(title, "Test Book Hand Made");

    // A colour without tags still offers one choice, its own ColorName.
    TColorData plain;
    plain.SetNormal(1, 2, 3);
    plain.SetColorName("Moss");
    choices = PantoneTagChoices(plain, nullptr);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].Caption, "Default Name");
    EXPECT_EQ(PantoneTagText(plain, kTagDefaultName), "Moss");

    // A tag of element type 6 has no text.
    TColorData odd;
    const double v = 1.5;
    odd.Tags.AddTag(kTagPantoneCode, 6, 1, &v);
    EXPECT_EQ(PantoneTagText(odd, kTagPantoneCode), "");
    EXPECT_EQ(PantoneTagText(BookColor(7, 0, 0, 0), kTagBookOrder), "7");
}

// A longer record grows the file by the difference and keeps the others; a
// shorter one keeps the file's size.
TEST_F(PantoneBookTest, RewriteGrowsAndKeepsTheOtherRecords) {
    const auto records = Colours(5);
    const QString path = Write("w.pcl", BookBytes(501, records, 2));
    const qint64 before = QFileInfo(path).size();
    TColorData longer = records[2];
    // This name has 37 UTF-16 units and the file name 7, so the record grows by 8 + 2 * 44 = 96
    // bytes.
    longer.SetColorName("A much longer colour name than before");
    longer.FileName = "made-up";
    ASSERT_TRUE(RewritePantoneRecord(path, 2, longer));
    // 2 x 4-byte counts, then the UTF-16 units of both texts.
    EXPECT_EQ(QFileInfo(path).size(), before + 8 + 2 * (longer.ColorName->size() + 7));
    TPantoneBookFile book;
    ASSERT_TRUE(book.Open(path));
    for (int i = 0; i < 5; ++i) {
        TColorData r;
        ASSERT_TRUE(book.Read(r));
        if (i == 2) {
            EXPECT_EQ(r.ColorName, longer.ColorName);
            EXPECT_TRUE(r.Flags & kColorHasFileName);
        } else {
            EXPECT_EQ(r, records[i]) << i;
        }
    }
    // The book is closed before the next rewrite changes the file, and opened again afterwards to
    // read the new contents.
    book.Close();

    const qint64 grown = QFileInfo(path).size();
    TColorData shorter = records[2];
    shorter.Tags.Clear();
    ASSERT_TRUE(RewritePantoneRecord(path, 2, shorter));
    EXPECT_EQ(QFileInfo(path).size(), grown);
    ASSERT_TRUE(book.Open(path));
    ASSERT_TRUE(book.Skip(2));
    TColorData r;
    ASSERT_TRUE(book.Read(r));
    EXPECT_TRUE(r.Tags.IsEmpty());
    // The space saved by the shorter record must not disturb reading in sequence: the next Read
    // has to give record 3 unchanged.
    ASSERT_TRUE(book.Read(r));
    EXPECT_EQ(r, records[3]);
    // Out of range: nothing written.
    const QByteArray kept = Bytes(path);
    // Five records have indexes 0 to 4, so 5 is the first one out of range.
    EXPECT_FALSE(RewritePantoneRecord(path, 5, shorter));
    EXPECT_EQ(Bytes(path), kept);
}

// A version-500 book stays form 1: the rewritten record keeps its code only.
TEST_F(PantoneBookTest, RewriteInAFormOneBookKeepsTheCodeOnly) {
    const auto records = Colours(3);
    const QString path = Write("f1.pcl", BookBytes(500, records, 1));
    TColorData changed = records[1];
    // Color[2] is the red byte, as the check of R() below shows.
    changed.Color[2] = 200;
    ASSERT_TRUE(RewritePantoneRecord(path, 1, changed));
    TPantoneBookFile book;
    ASSERT_TRUE(book.Open(path));
    EXPECT_EQ(book.RecordForm(), 1);
    TColorData r;
    ASSERT_TRUE(book.Skip(1));
    ASSERT_TRUE(book.Read(r));
    EXPECT_EQ(r.R(), 200);
    EXPECT_EQ(PantoneTagText(r, kTagPantoneCode), "TC-2");
    // The colour name was in the record passed in, but form 1 has no place for it. The record
    // behind must still be found at its right position.
    EXPECT_EQ(PantoneTagText(r, kTagPantoneColorName), "");
    ASSERT_TRUE(book.Read(r));
    EXPECT_EQ(PantoneTagText(r, kTagPantoneCode), "TC-3");
}

TEST_F(PantoneBookTest, TextSearchForwardBackwardAndTies) {
    std::vector<TColorData> records = Colours(30);
    const QString path = Write("s.pcl", BookBytes(501, records, 2));
    const std::vector<uint16_t> ids = {kTagBookOrder, kTagPantoneCode, kTagPantoneColorName};
    TColorData found;
    // Case is ignored, and the text equal to "TC-2" at index 1 is the hit.
    EXPECT_EQ(FindPantoneText(path, ids, "tc-2", 0, 29, false, &found), 1);
    EXPECT_FALSE(found.Tags.GetTag(kTagReadOnly)); // removed from the copy
    // Starting at index 2 leaves no equal text, so the first one containing "TC-2" is taken:
    // "TC-20" at index 19.
    EXPECT_EQ(FindPantoneText(path, ids, "TC-2", 2, 29, false, nullptr), 19);
    // Backward up to record 24: the last containing one is "TC-25"...
    EXPECT_EQ(FindPantoneText(path, ids, "c-2", 0, 24, true, nullptr), 24);
    // ...but an equal text before it ends the search at once.
    EXPECT_EQ(FindPantoneText(path, ids, "tone 2", 0, 24, true, nullptr), 1);
    // An empty search text finds nothing, although every text contains it.
    EXPECT_EQ(FindPantoneText(path, ids, "", 0, 29, false, nullptr), -1);
    EXPECT_EQ(FindPantoneText(path, ids, "nothing", 0, 29, false, nullptr), -1);
}

TEST_F(PantoneBookTest, NearestColourTakesTheFirstOfEqualDistances) {
    std::vector<TColorData> records = {BookColor(1, 10, 10, 10), BookColor(2, 50, 50, 50),
                                       BookColor(3, 50, 50, 50), BookColor(4, 90, 90, 90)};
    const QString path = Write("n.pcl", BookBytes(501, records, 2));
    TColorData found;
    EXPECT_EQ(FindPantoneNearest(path, 50, 50, 50, &found), 1);
    EXPECT_EQ(PantoneTagText(found, kTagPantoneCode), "TC-2");
    // (90, 90, 90) is 10 away in each channel and (50, 50, 50) is 30 away, so index 3 wins.
    EXPECT_EQ(FindPantoneNearest(path, 80, 80, 80, nullptr), 3);
    EXPECT_EQ(FindPantoneNearest(Write("e.pcl", BookBytes(501, {}, 2)), 1, 1, 1, nullptr), -1);
}

TEST_F(PantoneBookTest, BookListTakesLowerCaseExtensionsOnly) {
    // The files are empty, so the list must go by the name alone. It also leaves out the folder
    // Delta.pcl and returns names without the extension.
    Write("Alpha.pcl", {});
    Write("Beta.PCL", {});
    Write("Gamma.txt", {});
    QDir(dir.path()).mkdir("Delta.pcl");
    EXPECT_EQ(ListPantoneBooks(dir.path()), QStringList{"Alpha"});
}

TEST_F(PantoneBookTest, WrittenBookReadsBack) {
    const auto records = Colours(9);
    const QString path = dir.filePath("demo.pcl");
    ASSERT_TRUE(WritePantoneBook(path, records));
    TPantoneBookFile book;
    ASSERT_TRUE(book.Open(path));
    EXPECT_EQ(book.Version, 501);
    // The records are compared whole, tags included, which works because version 501 stores form
    // 2.
    for (const TColorData& expected : records) {
        TColorData r;
        ASSERT_TRUE(book.Read(r));
        EXPECT_EQ(r, expected);
    }
}

} // namespace

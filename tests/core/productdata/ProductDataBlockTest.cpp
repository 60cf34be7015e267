/*
 * Checks the stored block of a product data sheet by saving sheets into memory, reading them back,
 * and comparing the bytes, the end position and the fields. Save and Load wrap the sheet's own
 * SaveToFile and LoadFromFile, Bytes builds blocks by hand for layouts the writer would not
 * produce, and Fixture supplies blocks in older versions. Two rules run through the tests: a read
 * has to stop exactly at the block's end, because other data follows it in the file, and a refused
 * block has to leave the sheet as it was. Reading merges into the sheet it is given, so several
 * tests start from a sheet that already holds something.
 */
#include "Productdatactype.h"

#include "BinaryStream.h"
#include "LittleEndianBytes.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Expected for a block that is cut, malformed or of a refused version. A list that is readable but
// too long gives kProductDataListTooLong instead.
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

// The block's bytes by hand: texts are counted UTF-16.
struct Bytes : LittleEndianBytes<Bytes> {
    Bytes& text(const QString& t) { return utf16(t); }
    // Each blank is a counted text of one space and takes 6 bytes, a 4-byte count and one 2-byte
    // unit. The size and offset sums below rest on this.
    Bytes& blanks(int count) {
        for (int i = 0; i < count; ++i)
            text(QStringLiteral(" "));
        return *this;
    }
};

// A failed save is recorded but does not stop the caller, which then goes on with whatever bytes
// were written.
QByteArray Save(const TProductDataCtype& sheet) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter file(buffer);
    EXPECT_EQ(sheet.SaveToFile(file), 0u);
    return buffer.data();
}

// Reads a block; the position after it comes back through used.
ErrorCode Load(const QByteArray& bytes, TProductDataCtype& sheet, int64_t* used = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader file(buffer);
    const ErrorCode code = sheet.LoadFromFile(file);
    // Set after a failed read too, so the position means the block's end only when the code is 0.
    if (used) *used = buffer.pos();
    return code;
}

QByteArray Fixture(const char* name) {
    QFile file(QStringLiteral(QUILBA_FIXTURES "/productdata/") + QLatin1String(name));
    // EXPECT, because gtest's ASSERT returns without a value and cannot be used in a function that
    // returns one. A fixture that does not open gives an empty array, and the caller's checks fail
    // on that.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A sheet with every stored field in use, texts beyond ASCII included.
void Fill(TProductDataCtype& sheet) {
    for (int i = 0; i < 23; ++i)
        sheet.TopTexts[i] = QStringLiteral("값 %1").arg(i);
    sheet.SetPegText(QStringLiteral("(1)  \t1 2 \r\n"));
    sheet.SetNoteText(QStringLiteral("세탁 주의"));
    sheet.DraftText = QStringLiteral("2(1 2 3 4)");
    // Set although it is not stored, so that a round trip can show it does not come back.
    sheet.PegLines = {QStringLiteral("1 2 ")};
    for (int i = 0; i < 10; ++i)
        sheet.HeaderTexts[i] = QStringLiteral("머리 %1").arg(i);
    // Two lines for each side, numbered 9 and 3 for the warp and 9 and 4 for the weft. Sides that
    // differ would show a reader that swaps them.
    for (int side = 0; side < 2; ++side)
        for (int code : {9, 3 + side}) {
            SYarnColorAndUsages line;
            line.Number = QString::number(code);
            line.Name = QStringLiteral("실크 %1").arg(code);
            line.Color = 0x00102030 + code;
            // The empty text in the middle has to keep its place, or the texts after it would move
            // up by one.
            line.Texts = {QStringLiteral("빨강"), QStringLiteral("b"), QString(),
                          QStringLiteral("d"), QStringLiteral("é")};
            line.Threads = QString::number(code * 10);
            line.Text7 = QStringLiteral("7");
            line.Percent = QStringLiteral("1,234.50");
            line.Text9 = QStringLiteral("9");
            line.Text10 = QString();
            line.Text11 = QStringLiteral("열하나");
            sheet.Yarns(side).push_back(line);
        }
    sheet.WarpTotal = 130;
    // Negative, so that a total read as unsigned or cut short would show.
    sheet.WeftTotal = -5;
    sheet.WarpArrange = std::make_unique<YarnArrangeProductData>();
    // The number 9 appears twice with different labels, so columns must not be merged by number,
    // and one value is negative.
    sheet.WarpArrange->Items = {{9, 30, 24, QStringLiteral("실크")},
                                {3, -2, 8, QStringLiteral("3")},
                                {9, 30, 12, QStringLiteral("9")},
                                {4, 20, 6, QStringLiteral("4")}};
    // A span is its first column, its number of columns and its repeat count. With four columns,
    // {3, 1, 7} covers just the last one and {0, 4, 3} below covers them all, so both end exactly
    // at the table's edge, 3 + 1 = 4 and 0 + 4 = 4.
    sheet.WarpArrange->Repeats = {{1, 2, 2}, {3, 1, 7}};
    sheet.WarpArrange->NestedRepeats = {{0, 4, 3}};
    sheet.WeftArrange = std::make_unique<YarnArrangeProductData>();
    sheet.WeftArrange->Items = {{64, 1, 1, QString()}};
}

// Compares the stored fields only; PegLines is left out. Pass the sheet that was read as b,
// because the row count is checked on that side alone.
void ExpectSameStored(const TProductDataCtype& a, const TProductDataCtype& b) {
    EXPECT_EQ(a.TopTexts, b.TopTexts);
    EXPECT_EQ(a.PegNoteTexts, b.PegNoteTexts);
    EXPECT_EQ(a.DraftText, b.DraftText);
    EXPECT_EQ(a.HeaderTexts, b.HeaderTexts);
    EXPECT_EQ(a.WarpYarns, b.WarpYarns);
    EXPECT_EQ(a.WeftYarns, b.WeftYarns);
    EXPECT_EQ(a.WarpTotal, b.WarpTotal);
    EXPECT_EQ(a.WeftTotal, b.WeftTotal);
    for (auto [x, y] : {std::pair{a.WarpArrange.get(), b.WarpArrange.get()},
                        std::pair{a.WeftArrange.get(), b.WeftArrange.get()}}) {
        // Both sides must have the table or both lack it. The ASSERT leaves only this helper, so
        // the calling test still runs on after a mismatch.
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (!x) continue;
        EXPECT_EQ(x->Items, y->Items);
        EXPECT_EQ(x->Repeats, y->Repeats);
        EXPECT_EQ(x->NestedRepeats, y->NestedRepeats);
        EXPECT_EQ(y->RowCount, 3);
    }
}

class ProductDataBlockTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    TestSandbox sandbox_;
};

TEST_F(ProductDataBlockTest, NewSheetWritesTheBlockOf236Bytes) {
    TProductDataCtype sheet;
    const QByteArray block = Save(sheet);
    Bytes expected;
    // The version, 23 blank top texts, no Peg/Note texts, an empty Draft, then 10 blank header
    // texts. The next line holds the warp and weft line counts, the two totals and one flag byte
    // for each stripe table.
    expected.i32(110).i32(23).blanks(23).i32(0).i32(0).i32(10).blanks(10);
    expected.i32(0).i32(0).i32(0).i32(0).u8(0).u8(0);
    // The sum is 4 + 4 + 23 x 6 = 146, then 8 for Peg/Note and Draft, 4 + 10 x 6 = 64 for the
    // header, 16 for the counts and totals, and 2 flags: 236. The flags therefore lie at offsets
    // 234 and 235, which later tests use.
    ASSERT_EQ(block.size(), 236);
    EXPECT_EQ(block, expected.b);

    TProductDataCtype read;
    int64_t used = 0;
    ASSERT_EQ(Load(block, read, &used), 0u);
    EXPECT_EQ(used, 236);
    ExpectSameStored(sheet, read);
}

TEST_F(ProductDataBlockTest, EverythingStoredReadsBack) {
    TProductDataCtype sheet;
    Fill(sheet);
    // Four foreign bytes behind the block; the end position must stop short of them.
    const QByteArray block = Save(sheet) + QByteArray("PAL!");
    TProductDataCtype read;
    int64_t used = 0;
    ASSERT_EQ(Load(block, read, &used), 0u);
    EXPECT_EQ(used, block.size() - 4);
    ExpectSameStored(sheet, read);
    EXPECT_TRUE(read.PegLines.isEmpty()); // rebuilt from the design, never stored
}

// The version table: 100 to 109 carry most texts in the system code page,
// 110 all in UTF-16; 99 and 111 are refused. The fixtures are made by
// make_blocks.py with Python's own CP949 codec.
TEST_F(ProductDataBlockTest, VersionTable) {
    const struct {
        const char* file;
        bool read;
    } versions[] = {{"product_v099.bin", false},
                    {"product_v100.bin", true},
                    {"product_v109.bin", true},
                    {"product_v110.bin", true},
                    {"product_v111.bin", false}};
    for (const auto& v : versions) {
        SCOPED_TRACE(v.file);
        const QByteArray bytes = Fixture(v.file);
        TProductDataCtype sheet;
        int64_t used = 0;
        if (!v.read) {
            TProductDataCtype fresh;
            // The refused versions must also leave a new sheet unchanged, which the comparison
            // with a second new sheet shows.
            EXPECT_EQ(Load(bytes, sheet, &used), kReadFailed);
            ExpectSameStored(fresh, sheet);
            continue;
        }
        ASSERT_EQ(Load(bytes, sheet, &used), 0u);
        // The fixtures carry four bytes after the block, so this catches a reader that takes too
        // much or too little for any of the versions.
        EXPECT_EQ(used, bytes.size() - 4);
        ASSERT_EQ(sheet.TopTexts.size(), 23);
        EXPECT_EQ(sheet.TopTexts[0], QStringLiteral("면사"));
        EXPECT_EQ(sheet.TopTexts[1], QStringLiteral("A"));
        // A stored empty text replaces the blank a new sheet has here, and the next check shows
        // that a stored blank stays a blank. The two must not be treated as the same.
        EXPECT_EQ(sheet.TopTexts[2], QString());
        EXPECT_EQ(sheet.TopTexts[3], QStringLiteral(" "));
        EXPECT_EQ(sheet.PegNoteTexts,
                  (QStringList{QStringLiteral("peg 1 2"), QStringLiteral(" ")}));
        EXPECT_EQ(sheet.DraftText, QStringLiteral("1 2 3 4"));
        EXPECT_EQ(sheet.HeaderTexts[0], QStringLiteral("제목"));
        EXPECT_EQ(sheet.HeaderTexts[1], QStringLiteral("No.7"));
        EXPECT_EQ(sheet.HeaderTexts[2], QStringLiteral(" "));
        ASSERT_EQ(sheet.WarpYarns.size(), 1u);
        const SYarnColorAndUsages& line = sheet.WarpYarns[0];
        EXPECT_EQ(line.Number, QStringLiteral("9"));
        EXPECT_EQ(line.Name, QStringLiteral("실크"));
        EXPECT_EQ(line.Color, 0x00123456);
        EXPECT_EQ(line.Texts[0], QStringLiteral("빨강"));
        EXPECT_EQ(line.Texts[1], QStringLiteral("t2"));
        EXPECT_EQ(line.Threads, QStringLiteral("24"));
        EXPECT_EQ(line.Text7, QStringLiteral("x7"));
        EXPECT_EQ(line.Percent, QStringLiteral("100.00"));
        EXPECT_EQ(line.Text10, QStringLiteral("ten"));
        EXPECT_EQ(line.Text11, QStringLiteral("열하나"));
        EXPECT_TRUE(sheet.WeftYarns.empty());
        EXPECT_EQ(sheet.WarpTotal, 24);
        EXPECT_EQ(sheet.WeftTotal, 7);
        ASSERT_TRUE(sheet.WarpArrange);
        EXPECT_FALSE(sheet.WeftArrange);
        EXPECT_EQ(sheet.WarpArrange->GetCellText(1, 0), QStringLiteral("실크"));
        EXPECT_EQ(sheet.WarpArrange->GetCellText(0, 1), QStringLiteral("-2"));
        // One span from column 0 over 2 columns, repeated 4 times.
        EXPECT_EQ(sheet.WarpArrange->Repeats, (std::vector<RepeatSpan>{{0, 2, 4}}));
        EXPECT_TRUE(sheet.WarpArrange->NestedRepeats.empty());
    }
}

TEST_F(ProductDataBlockTest, PlanBlocksFrom260CarryTheBlock) {
    EXPECT_FALSE(PlanBlockHasProductData(250));
    EXPECT_FALSE(PlanBlockHasProductData(259));
    EXPECT_TRUE(PlanBlockHasProductData(260));
    EXPECT_TRUE(PlanBlockHasProductData(270));
}

TEST_F(ProductDataBlockTest, StoredTextsFillTheSheetAtTheirPositions) {
    TProductDataCtype sheet;
    sheet.DraftText = QStringLiteral("kept");
    SYarnColorAndUsages present;
    present.Number = QStringLiteral("1");
    // Yarn lines are added behind those the sheet already has, unlike the texts, which are
    // replaced by position. Loading twice into one sheet would therefore double its lines.
    sheet.WeftYarns = {present};
    Bytes b;
    b.i32(110).i32(2).text(QStringLiteral("t0")).text(QStringLiteral("t1"));
    b.i32(1).text(QStringLiteral("peg")); // one stored text on no texts
    b.i32(0);                             // an empty Draft keeps the sheet's
    b.i32(1).text(QStringLiteral("title"));
    b.i32(0);
    // One weft line: number, name, colour, then eleven texts. These are the five in Texts followed
    // by Threads, Text7, Percent, Text9, Text10 and Text11, so the text "10" written last must
    // arrive in Text11.
    b.i32(1).text(QStringLiteral("5")).text(QStringLiteral("n")).i32(0xFF);
    for (int i = 0; i < 11; ++i)
        b.text(QString::number(i));
    b.i32(10).i32(20).u8(0).u8(0);
    ASSERT_EQ(Load(b.b, sheet), 0u);
    EXPECT_EQ(sheet.TopTexts[0], QStringLiteral("t0"));
    EXPECT_EQ(sheet.TopTexts[1], QStringLiteral("t1"));
    // Only two top texts were stored, so positions 2 to 22 keep the sheet's blanks and the list
    // keeps its length of 23.
    EXPECT_EQ(sheet.TopTexts[2], QStringLiteral(" "));
    EXPECT_EQ(sheet.TopTexts.size(), 23);
    // The sheet had no memo texts and the block stored one, yet the list comes out with both
    // places, the second blank.
    EXPECT_EQ(sheet.PegNoteTexts, (QStringList{QStringLiteral("peg"), QStringLiteral(" ")}));
    EXPECT_EQ(sheet.DraftText, QStringLiteral("kept"));
    EXPECT_EQ(sheet.HeaderTexts[0], QStringLiteral("title"));
    EXPECT_EQ(sheet.HeaderTexts.size(), 10);
    ASSERT_EQ(sheet.WeftYarns.size(), 2u);
    EXPECT_EQ(sheet.WeftYarns[0].Number, QStringLiteral("1"));
    EXPECT_EQ(sheet.WeftYarns[1].Number, QStringLiteral("5"));
    EXPECT_EQ(sheet.WeftYarns[1].Text11, QStringLiteral("10"));
    EXPECT_EQ(sheet.WeftYarns[1].Color, 0xFF);
    EXPECT_EQ(sheet.WarpTotal, 10);
    EXPECT_EQ(sheet.WeftTotal, 20);
}

TEST_F(ProductDataBlockTest, BothMemoTextsReadIntoASheetHoldingOne) {
    TProductDataCtype sheet;
    sheet.SetPegText(QStringLiteral("old"));
    Bytes b;
    // No top texts and two memo texts. The second has to land in the note's place even though only
    // the peg text was set before.
    b.i32(110).i32(0).i32(2).text(QStringLiteral("peg")).text(QStringLiteral("note"));
    b.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).u8(0).u8(0);
    ASSERT_EQ(Load(b.b, sheet), 0u);
    EXPECT_EQ(sheet.GetPegText(), QStringLiteral("peg"));
    EXPECT_EQ(sheet.GetNoteText(), QStringLiteral("note"));
}

TEST_F(ProductDataBlockTest, AStripeFlagOf0KeepsTheSheetsViewAndAnyOtherReplacesIt) {
    TProductDataCtype stored;
    stored.WeftArrange = std::make_unique<YarnArrangeProductData>();
    stored.WeftArrange->Items = {{2, 3, 4, QStringLiteral("new")}};
    const QByteArray block = Save(stored);
    // The warp flag 0 at 234, the weft flag at 235 with the table behind it.
    ASSERT_EQ(block.at(234), 0);
    // The offset is that of the new sheet's block, because this sheet has default texts and no
    // yarn lines. If the defaults change, this check fails before the wrong byte is altered below.
    ASSERT_EQ(block.at(235), 1);

    for (uint8_t flag : {1, 2, 255}) {
        SCOPED_TRACE(flag);
        QByteArray bytes = block;
        bytes[235] = char(flag);
        TProductDataCtype sheet;
        for (auto* view : {&sheet.WarpArrange, &sheet.WeftArrange}) {
            *view = std::make_unique<YarnArrangeProductData>();
            (*view)->Items = {{1, 1, 1, QStringLiteral("old")}};
        }
        // The address is kept to show that the warp view is the very same object after the read,
        // not a new one with equal contents.
        const YarnArrangeProductData* warp = sheet.WarpArrange.get();
        int64_t used = 0;
        ASSERT_EQ(Load(bytes, sheet, &used), 0u);
        // The table behind the flag is read to its end for 1, 2 and 255 alike, so any of them
        // means that a table follows.
        EXPECT_EQ(used, bytes.size());
        EXPECT_EQ(sheet.WarpArrange.get(), warp);
        EXPECT_EQ(sheet.WarpArrange->GetCellText(1, 0), QStringLiteral("old"));
        EXPECT_EQ(sheet.WeftArrange->GetCellText(1, 0), QStringLiteral("new"));
        EXPECT_EQ(sheet.WeftArrange->ItemCount(), 1);
    }
}

// A stripe table without columns still carries both span counts, so what
// follows the block (a colour file's four palettes) is read where it lies.
TEST_F(ProductDataBlockTest, AnEmptyStripeTableKeepsTheFileInStep) {
    TProductDataCtype sheet;
    sheet.WarpArrange = std::make_unique<YarnArrangeProductData>();
    sheet.WeftArrange = std::make_unique<YarnArrangeProductData>();
    sheet.WeftArrange->Items = {{5, 6, 7, QStringLiteral("x")}};
    const QByteArray block = Save(sheet);
    // On top of the 236 bytes, the empty warp table adds 12 for its three counts. The weft table
    // adds 30: 4 for the column count, 12 for the numbers, 6 for the label and 8 for the span
    // counts.
    EXPECT_EQ(block.size(), 236 + 12 + 12 + 16 + 2);
    // Offset 235 follows the warp flag at 234. The zeros are the column count and the two span
    // counts.
    EXPECT_EQ(block.mid(235, 12), Bytes().i32(0).i32(0).i32(0).b);

    TProductDataCtype read;
    int64_t used = 0;
    ASSERT_EQ(Load(block + QByteArray("PAL!"), read, &used), 0u);
    EXPECT_EQ(used, block.size());
    ASSERT_TRUE(read.WarpArrange);
    EXPECT_EQ(read.WarpArrange->ItemCount(), 0);
    // Row 2 shows a column's third number. It comes out right only if the reader passed both span
    // counts of the empty warp table before it took the weft flag.
    EXPECT_EQ(read.WeftArrange->GetCellText(2, 0), QStringLiteral("7"));
}

TEST_F(ProductDataBlockTest, TextsEndAtTheirFirstNulButLabelsKeepEveryUnit) {
    TProductDataCtype sheet;
    // Five units with the NUL in the middle, so a text cut there is left with "ab" while a label
    // must keep all five.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    sheet.TopTexts[4] = withNul;
    sheet.DraftText = withNul;
    SYarnColorAndUsages line;
    line.Name = withNul;
    sheet.WarpYarns = {line};
    sheet.WarpArrange = std::make_unique<YarnArrangeProductData>();
    sheet.WarpArrange->Items = {{1, 1, 1, withNul}};
    TProductDataCtype read;
    ASSERT_EQ(Load(Save(sheet), read), 0u);
    EXPECT_EQ(read.TopTexts[4], QStringLiteral("ab"));
    EXPECT_EQ(read.DraftText, QStringLiteral("ab"));
    EXPECT_EQ(read.WarpYarns[0].Name, QStringLiteral("ab"));
    EXPECT_EQ(read.WarpArrange->Items[0].Label, withNul);
}

// A block cut anywhere is refused and the sheet keeps what it had.
TEST_F(ProductDataBlockTest, TruncatedBlocksAreRefusedWhole) {
    // Every part of the block, each as short as it can be.
    TProductDataCtype full;
    // One text in place of 23 keeps the block short, since the loop below reads it again for every
    // length.
    full.TopTexts = {QStringLiteral("값")};
    full.HeaderTexts = {QStringLiteral("h")};
    full.SetNoteText(QStringLiteral("n"));
    full.DraftText = QStringLiteral("d");
    full.WarpYarns = {SYarnColorAndUsages{}};
    full.WeftYarns = {SYarnColorAndUsages{}};
    full.WarpYarns[0].Text11 = QStringLiteral("t");
    full.WarpArrange = std::make_unique<YarnArrangeProductData>();
    full.WarpArrange->Items = {{1, 2, 3, QStringLiteral("l")}};
    full.WarpArrange->Repeats = {{0, 1, 2}};
    full.WarpArrange->NestedRepeats = {{0, 1, 3}};
    // An empty table comes last, so the block ends in three zero counts. A cut inside them must be
    // refused too, although no value other than zero is lost.
    full.WeftArrange = std::make_unique<YarnArrangeProductData>();
    const QByteArray block = Save(full);
    TProductDataCtype sheet;
    // Read lines are appended, so a read that failed halfway but had already changed the sheet
    // would show as a second warp line here.
    sheet.WarpYarns = {SYarnColorAndUsages{}};
    const QByteArray before = Save(sheet);
    // Starts at 0, an empty file, and stops one byte short of the whole block, which would load.
    for (qsizetype size = 0; size < block.size(); ++size) {
        ASSERT_EQ(Load(block.left(size), sheet), kReadFailed) << size;
        ASSERT_EQ(Save(sheet), before) << size;
    }
}

TEST_F(ProductDataBlockTest, CorruptAndHostileBlocksAreRefused) {
    // The parts of a block, each case spoiling one of them.
    const auto block = [](const std::function<void(Bytes&)>& top,
                          const std::function<void(Bytes&)>& rest) {
        // The version is written here; top and rest add what follows in file order. A case that
        // has to fail early may leave out the later parts, such as the two flags.
        Bytes b;
        b.i32(110);
        top(b);
        rest(b);
        return b.b;
    };
    const auto noTop = [](Bytes& b) { b.i32(0); };
    // Peg/Note, Draft, header, warp and weft lines, totals.
    const auto middle = [](Bytes& b) { b.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0); };
    // A block that is good up to the warp table, which the case supplies, and ends with no weft
    // table.
    const auto stripes = [&](const std::function<void(Bytes&)>& warp) {
        return block(noTop, [&](Bytes& b) {
            middle(b);
            b.u8(1);
            warp(b);
            b.u8(0);
        });
    };
    const auto item = [](Bytes& b) { b.i32(1).i32(2).i32(3).text(QStringLiteral("L")); };

    // Lists longer than the sheet's fail the whole design read, not only
    // the block; the list must read through the sheet's texts first.
    const struct {
        const char* name;
        QByteArray bytes;
        // Cases that give no code expect a read failure. The too-long code needs the texts up to
        // the sheet's limit to be readable: the huge top count has 3 blanks and 7 zero counts that
        // read as empty texts, so it runs out after 10 of 23 and stays a read failure.
        ErrorCode expected = kReadFailed;
    } cases[] = {
        {"top count above the sheet's 23", block([](Bytes& b) { b.i32(24).blanks(24); }, middle),
         kProductDataListTooLong},
        {"negative top count", block([](Bytes& b) { b.i32(-1); }, middle)},
        {"huge top count", block([](Bytes& b) { b.i32(INT32_MAX).blanks(3); }, middle)},
        {"negative text length", block([](Bytes& b) { b.i32(1).i32(-2); }, middle)},
        {"text longer than the block",
         block([](Bytes& b) { b.i32(1).i32(0x7FFFFFFF).text(QStringLiteral("abc")); }, middle)},
        {"8-bit text longer than the block",
         Bytes().i32(100).i32(1).i32(0x7FFFFFFF).i32(0).i32(0).i32(0).i32(0).i32(0).b},
        {"three memo texts",
         block(noTop, [](Bytes& b) { b.i32(3).blanks(3).i32(0).i32(0).i32(0).i32(0).i32(0); }),
         kProductDataListTooLong},
        {"three memo texts, the file ending in the second",
         block(noTop, [](Bytes& b) { b.i32(3).blanks(1).i32(1); })},
        {"Draft longer than the block",
         block(noTop, [](Bytes& b) { b.i32(0).i32(0x40000000).blanks(8); })},
        {"eleven header texts",
         block(noTop, [](Bytes& b) { b.i32(0).i32(0).i32(11).blanks(11).i32(0).i32(0); }),
         kProductDataListTooLong},
        {"huge yarn line count",
         block(noTop, [](Bytes& b) { b.i32(0).i32(0).i32(0).i32(0x7FFFFFFF).blanks(20); })},
        {"negative yarn line count",
         block(noTop, [](Bytes& b) { b.i32(0).i32(0).i32(0).i32(0).i32(-1).i32(0).i32(0); })},
        {"yarn line cut short", block(noTop,
                                      [](Bytes& b) {
                                          // Two lines announced, one and a number given.
                                          b.i32(0).i32(0).i32(0).i32(2).blanks(2).i32(0).blanks(11);
                                          // The second line ends after its number. The first line
                                          // was complete, yet it must not reach the sheet either.
                                          b.blanks(1);
                                      })},
        {"negative item count", stripes([](Bytes& b) { b.i32(-1).i32(0).i32(0); })},
        {"huge item count", stripes([](Bytes& b) { b.i32(0x7FFFFFFF).i32(0).i32(0); })},
        {"label longer than the block",
         stripes([](Bytes& b) { b.i32(1).i32(1).i32(2).i32(3).i32(1000).i32(0).i32(0); })},
        {"huge span count", stripes([&](Bytes& b) {
             b.i32(1);
             item(b);
             // At 12 bytes a span this count would need 3,221,225,472 bytes, more than a signed
             // 32-bit size can hold, while a single span follows.
             b.i32(0x10000000).i32(0).i32(1).i32(2);
         })},
        {"negative span count", stripes([&](Bytes& b) {
             b.i32(1);
             item(b);
             b.i32(-1).i32(0);
         })},
    };

    // One filled sheet serves all the cases, so a case that changed anything would also fail the
    // byte comparisons after it.
    TProductDataCtype sheet;
    Fill(sheet);
    const QByteArray before = Save(sheet);
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.bytes, sheet), c.expected) << c.name;
        EXPECT_EQ(Save(sheet), before) << c.name;
    }
    // The frame of the cases is itself a good block.
    TProductDataCtype empty;
    // Without this control, a mistake in the helpers could make the read-failure cases pass for
    // the wrong reason.
    ASSERT_EQ(Load(stripes([&](Bytes& b) {
                       b.i32(1);
                       item(b);
                       b.i32(1).i32(0).i32(1).i32(2).i32(0);
                   }),
                   empty),
              0u);
    EXPECT_EQ(empty.WarpArrange->Repeats, (std::vector<RepeatSpan>{{0, 1, 2}}));
}

// A stripe table whose spans do not fit its columns is read to its end and
// left out alone: the side keeps the sheet's view, the rest of the block is
// taken.
TEST_F(ProductDataBlockTest, AStripeTableWhoseSpansMissItsColumnsCostsOnlyThatTable) {
    const auto item = [](Bytes& b) { b.i32(1).i32(2).i32(3).text(QStringLiteral("L")); };
    const struct {
        const char* name;
        std::function<void(Bytes&)> table;
    } cases[] = {
        {"span beyond the columns",
         [&](Bytes& b) {
             b.i32(2);
             item(b);
             item(b);
             // The span starts at column 1 and covers 2, so it would end at 3 in a table of 2
             // columns.
             b.i32(1).i32(1).i32(2).i32(3).i32(0);
         }},
        {"span of no columns",
         [&](Bytes& b) {
             b.i32(1);
             item(b);
             // Here the plain list is empty and the faulty span is in the nested one, so both
             // lists have to be checked.
             b.i32(0).i32(1).i32(0).i32(0).i32(2);
         }},
        {"span starting before the columns",
         [&](Bytes& b) {
             b.i32(1);
             item(b);
             // The span starts at -1. Its end, -1 + 1 = 0, lies within the table, so testing the
             // end alone would let it through.
             b.i32(1).i32(-1).i32(1).i32(2).i32(0);
         }},
        {"span over a table without columns",
         [](Bytes& b) { b.i32(0).i32(1).i32(0).i32(1).i32(2).i32(0); }},
    };
    for (const auto& c : cases) {
        Bytes b;
        b.i32(110).i32(1).text(QStringLiteral("Top")).i32(0).i32(0).i32(0).i32(0).i32(0);
        b.i32(7).i32(8).u8(1);
        c.table(b);
        // The weft table follows the faulty warp table directly, so it reads correctly only if the
        // warp table was consumed to its last byte.
        b.u8(1).i32(1);
        item(b);
        b.i32(1).i32(0).i32(1).i32(2).i32(0);
        TProductDataCtype sheet;
        // The sheet's own warp view must survive, as it does when the flag is 0.
        sheet.WarpArrange = std::make_unique<YarnArrangeProductData>();
        sheet.WarpArrange->Items = {{5, 6, 7, QStringLiteral("own")}};
        EXPECT_EQ(Load(b.b + "tail", sheet), 0u) << c.name;
        EXPECT_EQ(sheet.TopTexts[0], QStringLiteral("Top")) << c.name;
        EXPECT_EQ(sheet.WarpTotal, 7) << c.name;
        EXPECT_EQ(sheet.WeftTotal, 8) << c.name;
        ASSERT_TRUE(sheet.WarpArrange && sheet.WeftArrange) << c.name;
        ASSERT_EQ(sheet.WarpArrange->ItemCount(), 1);
        EXPECT_EQ(sheet.WarpArrange->Items[0].Label, QStringLiteral("own")) << c.name;
        EXPECT_EQ(sheet.WeftArrange->Repeats, (std::vector<RepeatSpan>{{0, 1, 2}})) << c.name;
    }
}

TEST_F(ProductDataBlockTest, WriteFailuresAreReported) {
    TProductDataCtype sheet;
    QBuffer readOnly;
    // The device is open for reading only, so writes to it fail and the save has to report that.
    readOnly.open(QIODevice::ReadOnly);
    BinaryWriter refused(readOnly);
    EXPECT_EQ(sheet.SaveToFile(refused), kWriteFailed);

    // A stripe view whose spans could not be read back is not written.
    sheet.WarpArrange = std::make_unique<YarnArrangeProductData>();
    // A span over a view with no columns, the same shape that reading leaves out. Saving reports
    // it as an error instead of writing a table that would be lost on the next load.
    sheet.WarpArrange->Repeats = {{0, 1, 2}};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter file(buffer);
    EXPECT_EQ(sheet.SaveToFile(file), kWriteFailed);
}

TEST_F(ProductDataBlockTest, AStripeTableReadsWholeOrNotAtAll) {
    YarnArrangeProductData view;
    view.Items = {{1, 2, 3, QStringLiteral("a")}};
    view.RowCount = 3;
    QBuffer buffer;
    // Two columns are announced but the data ends after the first. That first column is complete,
    // and it still must not replace the view's own. The bytes start at the column count, because
    // the flag belongs to the sheet's block and not to the table.
    buffer.setData(Bytes().i32(2).i32(4).i32(5).i32(6).text(QStringLiteral("b")).b);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader file(buffer);
    EXPECT_EQ(view.LoadFromFile(file), kReadFailed);
    ASSERT_EQ(view.ItemCount(), 1);
    EXPECT_EQ(view.Items[0].Label, QStringLiteral("a"));
}

} // namespace

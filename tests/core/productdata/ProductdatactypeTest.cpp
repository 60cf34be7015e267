/*
 * Exercises TProductDataCtype, which holds a sheet's texts, its warp and weft yarn lines, the
 * stripe views and the width tables, and which reads and writes table cells by column and row.
 * Tests fill the public fields directly and then call a setter or UpdateWarpTotal, because totals
 * and shares are stored values that do not follow a changed field by themselves. Some edits
 * spread: a numeric Top cell changes the warp total and the warp shares, and a yarn's new name
 * reaches the other side and the stripes. The flag a setter returns does not tell whether the text
 * was stored.
 */
#include "Productdatactype.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWarp = 0;
constexpr int kWeft = 1;

// The name starts out as the text of the number, so a line nobody renamed still shows its code,
// such as "9". Threads is text too, which lets a test put a word there.
SYarnColorAndUsages Line(int code, int threads, int32_t color = 0x0000FF) {
    SYarnColorAndUsages line;
    line.Number = QString::number(code);
    line.Name = line.Number;
    line.Color = color;
    line.Threads = QString::number(threads);
    return line;
}

// gtest builds a new fixture object for each test, so no test sees the sandbox of another.
class ProductdatactypeTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    TestSandbox sandbox_;
};

TEST_F(ProductdatactypeTest, NewSheetHoldsTheDefaults) {
    TProductDataCtype sheet;
    // The default is a single space, not an empty string, so a comparison with QString() would
    // fail.
    EXPECT_EQ(sheet.TopTexts, QStringList(23, QStringLiteral(" ")));
    EXPECT_EQ(sheet.HeaderTexts, QStringList(10, QStringLiteral(" ")));
    EXPECT_TRUE(sheet.PegNoteTexts.isEmpty());
    EXPECT_TRUE(sheet.PegLines.isEmpty());
    EXPECT_TRUE(sheet.DraftText.isEmpty());
    EXPECT_TRUE(sheet.WarpYarns.empty());
    EXPECT_TRUE(sheet.WeftYarns.empty());
    EXPECT_FALSE(sheet.WarpArrange);
    EXPECT_FALSE(sheet.WeftArrange);
    EXPECT_EQ(sheet.WarpTotal, 0);
    EXPECT_EQ(sheet.WeftTotal, 0);
    EXPECT_EQ(sheet.CellWidth, 0);
    EXPECT_EQ(sheet.CellHeight, 0);
    EXPECT_EQ(sheet.WidthCount(kWarp), 0);
    EXPECT_EQ(sheet.WidthCount(kWeft), 0);
}

TEST_F(ProductdatactypeTest, DefaultTextsFillOnlyEmptyLists) {
    TProductDataCtype sheet;
    sheet.TopTexts = {QStringLiteral("kept")};
    sheet.HeaderTexts.clear();
    sheet.MakeDefaultTexts();
    // One entry is enough for the list to count as filled; it is not padded to 23.
    EXPECT_EQ(sheet.TopTexts, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(sheet.HeaderTexts.size(), 10);
}

// Every value cell of the Top table against the Top text it shows.
TEST_F(ProductdatactypeTest, TopCellsMapToTheirTexts) {
    // The left column of each value cell. Such a cell spans two columns, so in row 1 the columns 6
    // and 7 both give text 7.
    const int pairs[] = {2, 6, 10, 14, 18, 20, 22};
    // The numbering has jumps: texts 18 to 20 sit in the pair at column 20, and text 12 belongs to
    // no cell, so only an index reaches it.
    const int expected[3][7] = {
        {0, 1, 2, 3, 4, 18, 5}, {6, 7, 8, 9, 10, 19, 11}, {21, 13, 14, 15, 16, 20, 17}};
    TProductDataCtype sheet;
    for (int i = 0; i < 23; ++i)
        sheet.TopTexts[i] = QString::number(i);
    for (int row = 0; row < 3; ++row)
        for (int p = 0; p < 7; ++p) {
            const int column = pairs[p];
            EXPECT_EQ(sheet.GetTopCellText(column, row, -1), QString::number(expected[row][p]))
                << column << "," << row;
            // This pair is split in row 2: column 2 is text 21 and column 3 is text 22, which is
            // checked after the loops.
            if (!(row == 2 && column == 2)) {
                EXPECT_EQ(sheet.GetTopCellText(column + 1, row, -1),
                          QString::number(expected[row][p]))
                    << column + 1 << "," << row;
            }
        }
    EXPECT_EQ(sheet.GetTopCellText(3, 2, -1), QStringLiteral("22"));
    // An index as third argument overrides column and row, while -1 leaves the choice to them. 23
    // is one past the last text and gives an empty string.
    EXPECT_EQ(sheet.GetTopCellText(0, 0, 12), QStringLiteral("12"));
    EXPECT_EQ(sheet.GetTopCellText(0, 0, 23), QString());
}

TEST_F(ProductdatactypeTest, SettingTopCells) {
    TProductDataCtype sheet;
    // Columns 1 and 17 lie outside the value cells, so nothing is stored.
    EXPECT_FALSE(sheet.SetTopCellText(1, 0, -1, QStringLiteral("t")));
    EXPECT_FALSE(sheet.SetTopCellText(17, 2, -1, QStringLiteral("t")));
    EXPECT_EQ(sheet.TopTexts, QStringList(23, QStringLiteral(" ")));

    EXPECT_TRUE(sheet.SetTopCellText(0, 0, -1, QStringLiteral("a")));
    EXPECT_EQ(sheet.TopTexts[0], QStringLiteral("a"));
    EXPECT_TRUE(sheet.SetTopCellText(20, 1, -1, QStringLiteral("b")));
    EXPECT_EQ(sheet.TopTexts[19], QStringLiteral("b"));
    EXPECT_TRUE(sheet.SetTopCellText(22, 1, -1, QStringLiteral("c")));
    EXPECT_EQ(sheet.TopTexts[11], QStringLiteral("c"));
    // Column and row 99 name no cell, yet the text is stored because the index decides.
    EXPECT_TRUE(sheet.SetTopCellText(99, 99, 12, QStringLiteral("d")));
    EXPECT_EQ(sheet.TopTexts[12], QStringLiteral("d"));
    EXPECT_FALSE(sheet.SetTopCellText(0, 0, 23, QStringLiteral("e")));
    EXPECT_EQ(sheet.TopTexts.size(), 23);
}

TEST_F(ProductdatactypeTest, SettingTopCellsOnAnEmptyListMakesTheDefaultsFirst) {
    TProductDataCtype sheet;
    sheet.TopTexts.clear();
    // Column 6 in row 1 is text 7, an entry that exists only once the defaults are made.
    EXPECT_TRUE(sheet.SetTopCellText(6, 1, -1, QStringLiteral("x")));
    ASSERT_EQ(sheet.TopTexts.size(), 23);
    EXPECT_EQ(sheet.TopTexts[7], QStringLiteral("x"));
}

TEST_F(ProductdatactypeTest, NumericTopCellsTakeWholeNumbersAndUpdateTheWarpTotal) {
    TProductDataCtype sheet;
    sheet.WarpYarns = {Line(3, 40), Line(1, 60)};
    // False although the text is stored. The total becomes 12 + 40 + 60 = 112, and 40 of 112 is
    // 35.71 percent.
    EXPECT_FALSE(sheet.SetTopCellText(2, 2, -1, QStringLiteral("12")));
    EXPECT_EQ(sheet.TopTexts[21], QStringLiteral("12"));
    EXPECT_EQ(sheet.WarpTotal, 112);
    EXPECT_EQ(sheet.WarpYarns[0].Percent, QStringLiteral("35.71"));

    // The second cell brings the total and the shares up to date as well.
    EXPECT_FALSE(sheet.SetTopCellText(3, 2, -1, QStringLiteral("88")));
    EXPECT_EQ(sheet.TopTexts[22], QStringLiteral("88"));
    EXPECT_EQ(sheet.WarpTotal, 200);
    // 60 of 12 + 88 + 100 = 200 ends.
    EXPECT_EQ(sheet.WarpYarns[1].Percent, QStringLiteral("30.00"));

    // No whole number, or fewer than no ends: the cell keeps its count.
    for (const char* refused : {"abc", "1.5", "-24", "-1", "-0x10"}) {
        SCOPED_TRACE(refused);
        // The result is false for accepted and refused counts alike, so the refusal shows only in
        // the kept text and the unchanged total.
        EXPECT_FALSE(sheet.SetTopCellText(3, 2, -1, QString::fromLatin1(refused)));
        EXPECT_FALSE(sheet.SetTopCellText(2, 2, -1, QString::fromLatin1(refused)));
        EXPECT_EQ(sheet.TopTexts[22], QStringLiteral("88"));
        EXPECT_EQ(sheet.TopTexts[21], QStringLiteral("12"));
        EXPECT_EQ(sheet.WarpTotal, 200);
    }

    // A cell counts as the very number it was accepted as, in every form
    // the cell takes.
    struct Case {
        const char* text;
        int value;
    };
    for (const Case c :
         {Case{" 7 ", 7}, Case{"$10", 16}, Case{"0x1F", 31}, Case{"0", 0}, Case{"+3", 3}}) {
        SCOPED_TRACE(c.text);
        // Both cells get the same text. "$10" is read as hexadecimal, so it counts 16 in each and
        // the total is 100 + 2 * 16 = 132.
        EXPECT_FALSE(sheet.SetTopCellText(3, 2, -1, QString::fromLatin1(c.text)));
        EXPECT_FALSE(sheet.SetTopCellText(2, 2, -1, QString::fromLatin1(c.text)));
        // The text stays as typed and is not rewritten as a decimal number.
        EXPECT_EQ(sheet.TopTexts[21], QString::fromLatin1(c.text));
        EXPECT_EQ(sheet.WarpTotal, 100 + 2 * c.value);
    }
}

TEST_F(ProductdatactypeTest, WarpTotalAndShares) {
    TProductDataCtype sheet;
    sheet.WarpYarns = {Line(3, 40), Line(1, 60)};
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, 100);
    EXPECT_EQ(sheet.WarpYarns[0].Percent, QStringLiteral("40.00"));
    EXPECT_EQ(sheet.WarpYarns[1].Percent, QStringLiteral("60.00"));

    // Numeric cells as whole numbers; a blank, or a text from a file that
    // is no whole number, counts 0.
    sheet.TopTexts[21] = QStringLiteral(" 7 ");
    sheet.TopTexts[22] = QStringLiteral("none");
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, 107);
    sheet.TopTexts[21] = QStringLiteral("7x");
    sheet.TopTexts[22] = QStringLiteral(" ");
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, 100);

    // Thousands are grouped in the share.
    sheet.TopTexts[21] = QStringLiteral(" ");
    // The threads of a yarn line keep their sign, unlike the extra ends: 123456 - 123356 = 100.
    // With a total of 100 each share in percent equals the line's own thread count.
    sheet.WarpYarns = {Line(1, 123456), Line(2, -123356)};
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, 100);
    EXPECT_EQ(sheet.WarpYarns[0].Percent, QStringLiteral("123,456.00"));
    EXPECT_EQ(sheet.WarpYarns[1].Percent, QStringLiteral("-123,356.00"));
}

// A file may hold a negative count: it counts as no ends, in the total and
// in the Total row's share, which is the sum of the shares and 0 without a
// total.
TEST_F(ProductdatactypeTest, ANegativeCountFromAFileCountsNoneAndTheSharesMakeTheTotal) {
    TProductDataCtype sheet;
    sheet.WarpYarns = {Line(1, 24)};
    sheet.TopTexts[21] = QStringLiteral("-24");
    sheet.TopTexts[22] = QStringLiteral("6");
    // 24 threads, nothing for the -24 and 6 extra ends make 30. The yarn has 24 of 30, or 80.00,
    // and the extra ends add the remaining 20, so the Total row shows 100.
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.ExtraEnds(), 6);
    EXPECT_EQ(sheet.WarpTotal, 30);
    EXPECT_EQ(sheet.WarpYarns[0].Percent, QStringLiteral("80.00"));
    EXPECT_EQ(sheet.ShareTotalText(0), QStringLiteral("100"));

    sheet.WarpYarns = {Line(1, 0)};
    sheet.TopTexts[22] = QStringLiteral(" ");
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, 0);
    EXPECT_EQ(sheet.ShareTotalText(0), QStringLiteral("0"));
    // A weft without a total shares nothing either.
    sheet.WeftYarns = {Line(2, 10)};
    sheet.WeftTotal = 0;
    EXPECT_EQ(sheet.ShareTotalText(1), QStringLiteral("0"));
    // Now the line has 10 of 10 threads.
    sheet.WeftTotal = 10;
    EXPECT_EQ(sheet.ShareTotalText(1), QStringLiteral("100"));
}

TEST_F(ProductdatactypeTest, WarpTotalSurvivesZeroBadAndHugeCounts) {
    TProductDataCtype sheet;
    sheet.WarpYarns = {Line(1, 0)};
    sheet.WarpYarns.push_back(Line(2, 0));
    // A thread count that is no number counts 0. With a total of 0 the shares must still come out
    // as 0.00, not as the result of a division by zero.
    sheet.WarpYarns[1].Threads = QStringLiteral("many");
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, 0);
    EXPECT_EQ(sheet.WarpYarns[0].Percent, QStringLiteral("0.00"));
    EXPECT_EQ(sheet.WarpYarns[1].Percent, QStringLiteral("0.00"));

    // These two counts alone exceed a 32-bit total, so the sum has to stop at INT32_MAX instead of
    // wrapping to a negative number.
    sheet.WarpYarns = {Line(1, INT32_MAX), Line(2, INT32_MAX)};
    // Twenty digits do not fit into 64 bits either, so this text also tests the parsing.
    sheet.TopTexts[21] = QStringLiteral("99999999999999999999");
    sheet.UpdateWarpTotal();
    EXPECT_EQ(sheet.WarpTotal, INT32_MAX);
}

TEST_F(ProductdatactypeTest, YarnCellsByColumn) {
    TProductDataCtype sheet;
    SYarnColorAndUsages line = Line(9, 24, 0x00123456);
    line.Texts = {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"),
                  QStringLiteral("t4"), QStringLiteral("t5")};
    line.Text7 = QStringLiteral("t7");
    line.Percent = QStringLiteral("50.00");
    line.Text9 = QStringLiteral("t9");
    line.Text10 = QStringLiteral("t10");
    line.Text11 = QStringLiteral("t11");
    line.Name = QStringLiteral("wool");
    sheet.WeftYarns = {line};
    // The digits in the field names are column numbers: Text7 is column 7 and Text9 is column 9.
    // The Texts list is shifted by one, with Texts[0] in column 1.
    const QStringList shown = {
        QStringLiteral("wool"), QStringLiteral("t1"),  QStringLiteral("t2"),
        QStringLiteral("t3"),   QStringLiteral("t4"),  QStringLiteral("t5"),
        QStringLiteral("24"),   QStringLiteral("t7"),  QStringLiteral("50.00"),
        QStringLiteral("t9"),   QStringLiteral("t10"), QStringLiteral("t11")};
    // The weft half of the table starts at column 12. Row 2 is the first yarn line, so with one
    // yarn row 3 is already past the end.
    for (int column = 0; column < 12; ++column)
        EXPECT_EQ(sheet.GetYarnWeightCellText(kWeft, column + 12, 2), shown[column]) << column;
    EXPECT_EQ(sheet.GetYarnWeightCellText(kWeft, 0, 3), QString());
    EXPECT_EQ(sheet.GetYarnWeightCellText(kWarp, 0, 2), QString());

    // Column 13 is column 1 of the weft half and carries the yarn's color. Another column, or a
    // row without a yarn, gives white.
    EXPECT_EQ(sheet.GetYarnWeightCellColor(kWeft, 13, 2), 0x00123456);
    EXPECT_EQ(sheet.GetYarnWeightCellColor(kWeft, 2, 2), 0xFFFFFF);
    EXPECT_EQ(sheet.GetYarnWeightCellColor(kWeft, 13, 3), 0xFFFFFF);
}

TEST_F(ProductdatactypeTest, SettingYarnCells) {
    TProductDataCtype sheet;
    sheet.WarpYarns = {Line(9, 24)};
    sheet.WarpYarns[0].Percent = QStringLiteral("40.00");
    // Columns 0 and 1 are left out because an edit there can also reach the other side. Columns 2
    // to 5 go to Texts[column - 1], so column 5 fills Texts[4].
    for (int column : {2, 3, 4, 5, 7, 9, 10, 11})
        EXPECT_TRUE(sheet.SetYarnWeightCellText(kWarp, column, 2, QString::number(column * 100)));
    EXPECT_EQ(sheet.WarpYarns[0].Texts[1], QStringLiteral("200"));
    EXPECT_EQ(sheet.WarpYarns[0].Texts[4], QStringLiteral("500"));
    EXPECT_EQ(sheet.WarpYarns[0].Text7, QStringLiteral("700"));
    EXPECT_EQ(sheet.WarpYarns[0].Text11, QStringLiteral("1100"));
    // Threads and share are computed, never typed.
    EXPECT_TRUE(sheet.SetYarnWeightCellText(kWarp, 6, 2, QStringLiteral("1")));
    EXPECT_TRUE(sheet.SetYarnWeightCellText(kWarp, 8, 2, QStringLiteral("1")));
    EXPECT_EQ(sheet.WarpYarns[0].Threads, QStringLiteral("24"));
    EXPECT_EQ(sheet.WarpYarns[0].Percent, QStringLiteral("40.00"));
    // Beyond the lines nothing is stored.
    EXPECT_FALSE(sheet.SetYarnWeightCellText(kWarp, 2, 3, QStringLiteral("x")));
    EXPECT_FALSE(sheet.SetYarnWeightCellText(kWeft, 2, 2, QStringLiteral("x")));
}

TEST_F(ProductdatactypeTest, RenamingAYarnReachesTheOtherSideAndTheStripes) {
    TProductDataCtype sheet;
    // The two yarns stand in opposite order on the two sides, so matching lines by position
    // instead of by number would fail the test.
    sheet.WarpYarns = {Line(9, 24), Line(3, 10)};
    sheet.WeftYarns = {Line(3, 5), Line(9, 12)};
    // A new sheet has no stripe views, so the loop goes over the addresses of the owning pointers
    // and creates both.
    for (auto* view : {&sheet.WarpArrange, &sheet.WeftArrange}) {
        *view = std::make_unique<YarnArrangeProductData>();
        for (int code : {9, 3, 9})
            (*view)->Items.push_back(ItemData{code, 30, 8, QString::number(code)});
    }

    // An unchanged name changes nothing.
    EXPECT_TRUE(sheet.SetYarnWeightCellText(kWarp, 0, 2, QStringLiteral("9")));
    EXPECT_FALSE(sheet.SetYarnWeightCellText(kWarp, 0, 2, QStringLiteral("silk")));
    EXPECT_EQ(sheet.WarpYarns[0].Name, QStringLiteral("silk"));
    EXPECT_EQ(sheet.WeftYarns[1].Name, QStringLiteral("silk"));
    EXPECT_EQ(sheet.WeftYarns[0].Name, QStringLiteral("3"));
    EXPECT_EQ(sheet.GetYarnWeightCellText(kWeft, 12, 3), QStringLiteral("silk"));
    for (auto* view : {sheet.WarpArrange.get(), sheet.WeftArrange.get()}) {
        // Stripes 0 and 2 have code 9 and take the new name; stripe 1 has code 3 and keeps its
        // own.
        EXPECT_EQ(view->GetCellText(1, 0), QStringLiteral("silk"));
        EXPECT_EQ(view->GetCellText(1, 1), QStringLiteral("3"));
        EXPECT_EQ(view->GetCellText(1, 2), QStringLiteral("silk"));
    }

    // Column 1 of the weft goes to the warp's first text and nowhere else.
    EXPECT_TRUE(sheet.SetYarnWeightCellText(kWeft, 13, 2, QString()));
    // Row 2 of the weft is yarn 3, which is the second line of the warp.
    EXPECT_FALSE(sheet.SetYarnWeightCellText(kWeft, 13, 2, QStringLiteral("red")));
    EXPECT_EQ(sheet.WarpYarns[1].Texts[0], QStringLiteral("red"));
    EXPECT_EQ(sheet.WarpYarns[1].Name, QStringLiteral("3"));
    EXPECT_EQ(sheet.WarpYarns[0].Texts[0], QString());
    EXPECT_EQ(sheet.WarpArrange->GetCellText(1, 1), QStringLiteral("3"));
}

TEST_F(ProductdatactypeTest, RenamingALineWithoutANumberChangesNothingElse) {
    TProductDataCtype sheet;
    sheet.WarpYarns = {Line(9, 24)};
    sheet.WarpYarns[0].Number = QStringLiteral("nine");
    sheet.WeftYarns = {Line(9, 24)};
    sheet.WeftYarns[0].Number = QStringLiteral("nine");
    // Both sides hold the same text "nine" and are still not matched, because the link between
    // them needs a number.
    EXPECT_FALSE(sheet.ChangeYarnName(kWarp, QStringLiteral("nine"), QStringLiteral("x")));
    EXPECT_EQ(sheet.WeftYarns[0].Name, QStringLiteral("9"));
    // Through the cell, the edited line itself still takes the name; only the spreading to the
    // other side is missing.
    EXPECT_FALSE(sheet.SetYarnWeightCellText(kWarp, 0, 2, QStringLiteral("x")));
    EXPECT_EQ(sheet.WarpYarns[0].Name, QStringLiteral("x"));
    EXPECT_EQ(sheet.WeftYarns[0].Name, QStringLiteral("9"));
}

TEST_F(ProductdatactypeTest, PegAndNoteTexts) {
    TProductDataCtype sheet;
    EXPECT_EQ(sheet.GetPegText(), QString());
    EXPECT_EQ(sheet.GetNoteText(), QString());
    // The note is the second entry, so setting it first puts a blank peg text in front of it.
    sheet.SetNoteText(QStringLiteral("note"));
    EXPECT_EQ(sheet.PegNoteTexts, (QStringList{QStringLiteral(" "), QStringLiteral("note")}));
    sheet.SetPegText(QStringLiteral("peg"));
    sheet.SetNoteText(QStringLiteral("again"));
    EXPECT_EQ(sheet.PegNoteTexts, (QStringList{QStringLiteral("peg"), QStringLiteral("again")}));

    TProductDataCtype pegOnly;
    pegOnly.SetPegText(QStringLiteral("peg"));
    EXPECT_EQ(pegOnly.GetPegText(), QStringLiteral("peg"));
    // The list has only the peg entry now, so the note has to read as empty instead of reaching
    // for index 1.
    EXPECT_EQ(pegOnly.GetNoteText(), QString());
    pegOnly.SetNoteText(QStringLiteral("note"));
    EXPECT_EQ(pegOnly.PegNoteTexts, (QStringList{QStringLiteral("peg"), QStringLiteral("note")}));
}

TEST_F(ProductdatactypeTest, WidthTablesAndTheirCountsChangeTogether) {
    TProductDataCtype sheet;
    sheet.AllocWidthTable(kWarp, 24);
    EXPECT_EQ(sheet.WidthCount(kWarp), 24);
    EXPECT_EQ(sheet.WarpCellWidths, std::vector<int32_t>(24, 0));
    sheet.WarpCellWidths[3] = 7;
    // A new size starts from zeros: the 7 in entry 3 is gone although that entry still lies within
    // the 12.
    sheet.AllocWidthTable(kWarp, 12);
    EXPECT_EQ(sheet.WarpCellWidths, std::vector<int32_t>(12, 0));
    sheet.AllocWidthTable(kWeft, 5);
    sheet.AllocWidthTable(kWeft, 0);
    EXPECT_EQ(sheet.WidthCount(kWeft), 0);
    // Neither a side beyond the two nor a negative count may leave entries in the weft table.
    // Handed to a vector as a size, -4 would turn into a huge unsigned number.
    sheet.AllocWidthTable(2, -4);
    EXPECT_EQ(sheet.WidthCount(kWeft), 0);
}

} // namespace

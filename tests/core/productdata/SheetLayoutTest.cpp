/*
 * Checks the tables that the layout functions make from a sheet record, by looking up single boxes
 * by column and row and comparing their text, span, colour and text format. A test first fills the
 * sheet, directly or through its loading methods, then calls a layout function; after a change to
 * the sheet it lays the table out again. Stripe tables are cut into bands, so an expected position
 * follows from a stripe's place within its band. The yarn table puts warp and weft side by side,
 * with the same cells 12 columns apart.
 */
#include "SheetLayout.h"

#include "Productdatactype.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class SheetLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }

    // A warp of n stripe columns, yarn code 1 each, 10 threads.
    void Stripes(int side, int n) {
        // The new view replaces the side's former one, so repeated calls do not add up; the loop
        // over the total's cases depends on this. A side other than 0 fills the weft.
        auto view = std::make_unique<YarnArrangeProductData>();
        for (int i = 0; i < n; ++i)
            view->Items.push_back({1, 30, 10, QStringLiteral("1")});
        (side == 0 ? sheet_.WarpArrange : sheet_.WeftArrange) = std::move(view);
    }
    // A cell inside a span gives the box that starts further left, so a test that cares where a
    // box begins must compare its Column too.
    const TSheetBox* Box(const TSheetTable& table, int column, int row) {
        return table.BoxAt(column, row);
    }
    TestSandbox sandbox_;
    TProductDataCtype sheet_;
};

struct TotalCase {
    int items;
    int rows;
    int labelColumn, labelRow;
};

TEST_F(SheetLayoutTest, TotalFollowsTheLastStripe) {
    // A band holds 22 stripes from column 2 on and is 5 rows high, so after n stripes the label
    // stands at column 2 + n % 22, row 1 + 5 * (n / 22). For 43 stripes that is column 2 + 21 = 23
    // and row 1 + 5 = 6. With 22 the first band is full and the label opens the second. The row
    // count already rises to 13 at 21 stripes, while the label is still in the first band.
    const TotalCase cases[] = {
        {0, 8, 2, 1}, {5, 8, 7, 1}, {21, 13, 23, 1}, {22, 13, 2, 6}, {43, 18, 23, 6}};
    sheet_.WarpTotal = 321;
    for (const TotalCase& c : cases) {
        Stripes(0, c.items);
        const TSheetTable table = LayoutStripeTable(sheet_, 0);
        EXPECT_EQ(table.Rows, c.rows) << c.items;
        const TSheetBox* label = Box(table, c.labelColumn, c.labelRow);
        ASSERT_TRUE(label) << c.items;
        EXPECT_EQ(label->Text, sheet_.Strings.GetString(39)) << c.items;
        ASSERT_TRUE(Box(table, c.labelColumn, c.labelRow + 1));
        EXPECT_EQ(Box(table, c.labelColumn, c.labelRow + 1)->Text, QStringLiteral("321"));
    }
    // An empty weft takes 5 rows where an empty warp takes 8.
    Stripes(1, 0);
    EXPECT_EQ(LayoutStripeTable(sheet_, 1).Rows, 5);
}

TEST_F(SheetLayoutTest, SpanAcrossABandIsDrawnInTwoParts) {
    Stripes(0, 24);
    // The numbers are first stripe, stripe count and repeats. Both spans cover stripes 20 to 23,
    // and the first band ends with stripe 21, so each span is cut in the middle.
    sheet_.WarpArrange->Repeats.push_back({20, 4, 3});
    sheet_.WarpArrange->NestedRepeats.push_back({20, 4, 2});
    const TSheetTable table = LayoutStripeTable(sheet_, 0);
    struct Part {
        int column, row, span;
        const char* text;
    };
    // Stripes 20 and 21 stand in columns 22 and 23, stripes 22 and 23 in columns 2 and 3 of the
    // next band, 5 rows lower. The Repeats span shows its number in both parts; the nested one
    // shows it in the second part alone, and its first part is filled but has no text.
    const Part parts[] = {{2, 8, 2, "3"}, {22, 3, 2, "3"}, {2, 9, 2, "2"}, {22, 4, 2, ""}};
    for (const Part& p : parts) {
        const TSheetBox* box = Box(table, p.column, p.row);
        ASSERT_TRUE(box) << p.row;
        EXPECT_EQ(box->Column, p.column);
        EXPECT_EQ(box->ColumnSpan, p.span);
        EXPECT_EQ(box->Fill, TSheetFill::Color);
        EXPECT_EQ(box->Text, QString::fromLatin1(p.text)) << p.row;
    }
    // Both spans are the first of their list, so the difference in colour comes from the kind of
    // span.
    EXPECT_EQ(Box(table, 2, 8)->FillColor, 0xF0F5FD);
    EXPECT_EQ(Box(table, 2, 9)->FillColor, 0xF3FAF3);
}

TEST_F(SheetLayoutTest, SpanInsideABandAlternatesItsColour) {
    Stripes(0, 8);
    sheet_.WarpArrange->Repeats = {{0, 2, 4}, {3, 3, 2}};
    const TSheetTable table = LayoutStripeTable(sheet_, 0);
    // The second span begins at stripe 3, so at column 2 + 3 = 5, and reaches column 7. Asking for
    // its middle column must still give the whole box.
    const TSheetBox* second = Box(table, 6, 3);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Column, 5);
    EXPECT_EQ(second->ColumnSpan, 3);
    // The first span of a list had 0xF0F5FD in the test above; the second gets this other shade.
    EXPECT_EQ(second->FillColor, 0xE2EDFA);
    EXPECT_EQ(second->Text, QStringLiteral("2"));
}

TEST_F(SheetLayoutTest, YarnTableChipsSumAndTotalRows) {
    SYarnColorAndUsages red;
    red.Number = red.Name = QStringLiteral("1");
    red.Color = 0x0000FF;
    red.Threads = QStringLiteral("185");
    sheet_.WarpYarns = {red};
    // The longer side sets the height: two heading rows, three weft yarns, the extra-ends row and
    // the Total row make 7.
    sheet_.WeftYarns = {red, red, red};
    sheet_.TopTexts[21] = QStringLiteral("10");
    sheet_.TopTexts[22] = QStringLiteral(" ");
    // The layout takes its totals from the stored fields, so WarpTotal must be renewed after
    // threads or Top texts are set directly. The blank text counts as nothing: 185 + 10 = 195.
    sheet_.UpdateWarpTotal();
    sheet_.WeftTotal = 555;
    const TSheetTable table = LayoutYarnWeightTable(sheet_);
    EXPECT_EQ(table.Rows, 7);
    const TSheetBox* chip = Box(table, 1, 2);
    EXPECT_EQ(chip->FillColor, 0x0000FF);
    // The chip's text has the complement of its fill: 0xFFFFFF - 0x0000FF.
    EXPECT_EQ(chip->TextColor, 0xFFFF00);
    EXPECT_EQ(Box(table, 6, 2)->Text, QStringLiteral("185"));
    EXPECT_EQ(Box(table, 6, 5)->Text, QStringLiteral("10"));
    EXPECT_EQ(Box(table, 8, 5)->Text, QStringLiteral("5.13")); // 10 of 195
    EXPECT_EQ(Box(table, 6, 6)->Text, QStringLiteral("195"));
    EXPECT_EQ(Box(table, 8, 6)->Text, QStringLiteral("100"));
    EXPECT_EQ(Box(table, 18, 6)->Text, QStringLiteral("555"));
    EXPECT_EQ(Box(table, 20, 6)->Text, QStringLiteral("100"));
    EXPECT_EQ(Box(table, 0, 6)->Text, sheet_.Strings.GetString(39));
    // Without threads the shares and their total are 0, never a division
    // by zero.
    sheet_.WarpTotal = 0;
    sheet_.WeftTotal = 0;
    const TSheetTable none = LayoutYarnWeightTable(sheet_);
    // A yarn's or extra-ends share keeps two decimals even at zero, while the Total row's share is
    // written without them.
    EXPECT_EQ(none.BoxAt(8, 5)->Text, QStringLiteral("0.00"));
    EXPECT_EQ(none.BoxAt(8, 6)->Text, QStringLiteral("0"));
    EXPECT_EQ(none.BoxAt(20, 6)->Text, QStringLiteral("0"));
}

TEST_F(SheetLayoutTest, RecordedWidthsDecideWrapping) {
    // The two widths lie on either side of the limit: 112 is still centred, 113 wraps.
    sheet_.TopTextWidths[0] = 112;
    sheet_.TopTextWidths[1] = 113;
    const TSheetTable top = LayoutTopTable(sheet_);
    EXPECT_EQ(top.BoxAt(2, 0)->Format, TSheetTextFormat::Centered);
    EXPECT_EQ(top.BoxAt(6, 0)->Format, TSheetTextFormat::Wrapped);
    // The two extra-ends cells stand alone and show Top texts 21 and 22.
    sheet_.TopTexts[21] = QStringLiteral("12");
    EXPECT_EQ(LayoutTopTable(sheet_).BoxAt(2, 2)->Text, QStringLiteral("12"));
    EXPECT_EQ(LayoutTopTable(sheet_).BoxAt(2, 2)->ColumnSpan, 1);
    sheet_.CaptionWidths[20] = 60;
    EXPECT_EQ(LayoutStripeTable(sheet_, 0).BoxAt(0, 0)->Format, TSheetTextFormat::Wrapped);
    sheet_.CaptionWidths[20] = 59;
    EXPECT_EQ(LayoutStripeTable(sheet_, 0).BoxAt(0, 0)->Format, TSheetTextFormat::Centered);
}

TEST_F(SheetLayoutTest, PegRowsFollowTheLongerMemo) {
    // Two empty memos still take one row. Below, three peg lines against one note line give two
    // rows, so a row is not simply one line of text.
    EXPECT_EQ(LayoutPegNoteTable(sheet_).Rows, 1);
    sheet_.SetPegText(QStringLiteral("a\r\nb\r\nc"));
    sheet_.SetNoteText(QStringLiteral("n"));
    EXPECT_EQ(LayoutPegNoteTable(sheet_).Rows, 2);
}

// The warp's extra ends (the two numeric Top cells) are part of its total:
// whatever the order of typing them and loading the yarn information, the
// yarn table's total is the yarns' threads plus the extra ends, and the
// yarns' shares with the extra ends' share make 100 % within the rounding
// of each share to hundredths.
TEST_F(SheetLayoutTest, ExtraEndsCountInTheWarpTotalAndTheSharesMakeTheWhole) {
    struct Case {
        const char* name;
        std::vector<TSheetYarnUsage> warp;
        const char *first, *second;
        bool typedFirst; // the cells typed before the yarns were loaded
        int total;
    };
    // The totals are plain sums: 40 + 42 + 10 + 5 = 97 in either order. Three yarns of one thread
    // get 33.33 each, 99.99 together, which the tolerance of 0.005 * 4 = 0.02 allows. If the
    // negative counts were taken, the last total would be 24 - 24 - 3 = -3.
    const Case cases[] = {
        {"TypedAfterLoading", {{1, 40}, {9, 42}}, "10", "5", false, 97},
        {"TypedBeforeLoading", {{1, 40}, {9, 42}}, "10", "5", true, 97},
        {"OnlyTheSecondCell", {{1, 40}, {9, 42}}, " ", "5", false, 87},
        {"ThirdsRoundDown", {{1, 1}, {9, 1}, {17, 1}}, "0", "0", false, 3},
        {"NoYarnThreads", {}, "4", "4", false, 8},
        {"NegativeCountsRefused", {{1, 24}}, "-24", "-3", false, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each case keeps the cells typed in one case out of the next total.
        TProductDataCtype sheet;
        const auto type = [&] {
            sheet.SetTopCellText(2, 2, -1, QString::fromLatin1(c.first));
            sheet.SetTopCellText(3, 2, -1, QString::fromLatin1(c.second));
        };
        if (c.typedFirst) type();
        sheet.LoadYarnInformation(0, true, c.warp, nullptr);
        sheet.LoadYarnInformation(1, true, {{2, 30}, {10, 70}}, nullptr);
        if (!c.typedFirst) type();
        EXPECT_EQ(sheet.WarpTotal, c.total);

        const TSheetTable table = LayoutYarnWeightTable(sheet);
        // Counted from the bottom, since the number of yarns on the longer side moves both rows.
        const int sumRow = table.Rows - 2, totalRow = table.Rows - 1;
        const auto text = [&](int column, int row) {
            // A missing box reads as empty text, and so as 0 in the sums, instead of ending the
            // test on a null pointer.
            const TSheetBox* box = table.BoxAt(column, row);
            return box ? box->Text : QString();
        };
        EXPECT_EQ(text(6, totalRow), QString::number(c.total));
        for (int side = 0; side < 2; ++side) {
            const int lines = int(side == 0 ? c.warp.size() : 2);
            int threads = 0;
            double shares = 0;
            for (int line = 0; line < lines; ++line) {
                threads += text(side * 12 + 6, line + 2).toInt();
                shares += text(side * 12 + 8, line + 2).toDouble();
            }
            // Only the warp has extra ends, so the sum row joins the threads and shares on this
            // side alone.
            if (side == 0) {
                threads += text(6, sumRow).toInt();
                shares += text(8, sumRow).toDouble();
            }
            EXPECT_EQ(QString::number(threads), text(side * 12 + 6, totalRow)) << side;
            if (threads != 0) {
                // Rounding moves a share by at most 0.005; the warp adds lines + 1 shares. With no
                // threads the shares are 0 and cannot make 100, hence the condition.
                EXPECT_NEAR(shares, 100.0, 0.005 * (lines + 1)) << side;
            }
            // The Total row's share is the shares' sum.
            EXPECT_NEAR(text(side * 12 + 8, totalRow).toDouble(), shares, 0.005 * (lines + 1))
                << side;
        }
    }
}

} // namespace

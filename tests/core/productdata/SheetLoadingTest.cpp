/*
 * Checks how the sheet record takes in peg picks, yarn usage and a yarn arrangement, and which
 * texts, shares and totals it makes of them. A test loads first and then reads the sheet's fields
 * or text getters. Yarn loading and arrangement analysis both take a flag; when it is false, what
 * was loaded before stays, so a test that loads twice passes true where the new input has to
 * count.
 */
#include "Productdatactype.h"

#include "TestEnvironment.h"
#include "Yarn.h"
#include "YarnArrange.h"

#include <gtest/gtest.h>

namespace {

class SheetLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    TestSandbox sandbox_;
    TProductDataCtype sheet_;
};

const QStringList kFivePicks = {"1 2 ", "2 3 ", "3 4 ", "4 1 ", "1 3 "};

TEST_F(SheetLoadingTest, PegTextPairsNumberedLinesInTwoColumns) {
    EXPECT_TRUE(sheet_.LoadPeg(kFivePicks));
    EXPECT_EQ(sheet_.PegLines, kFivePicks);
    // Four picks fill two lines: picks 1 and 2 stand under each other on the left, 3 and 4 on the
    // right, and each pair shares one number. The fifth pick opens the next block alone, and the
    // places without a pick keep their tabs.
    const QString expected = QStringLiteral("(1)  \t1 2 \t\t(2)  \t3 4 \r\n"
                                            "     \t2 3 \t\t     \t4 1 \r\n"
                                            "(3)  \t1 3 \t\t\r\n"
                                            "\t\t\r\n");
    EXPECT_EQ(sheet_.GetPegText(), expected);
}

TEST_F(SheetLoadingTest, PegNumbersLoseTheirPaddingAsTheyGrow) {
    QStringList picks;
    for (int i = 0; i < 102; ++i)
        picks.append(QStringLiteral("1 "));
    sheet_.LoadPeg(picks);
    const QString text = sheet_.GetPegText();
    // The padding goes by the pick index i and not by the number shown, i / 2 + 1. So (6) at i =
    // 10 already loses a blank, though it is as short as (5), and (51) at i = 100 has none left.
    EXPECT_TRUE(text.contains(QStringLiteral("(5)  \t1 "))); // i = 8
    EXPECT_TRUE(text.contains(QStringLiteral("(6) \t1 ")));  // i = 10
    EXPECT_TRUE(text.contains(QStringLiteral("(50) \t1 "))); // i = 98
    EXPECT_TRUE(text.contains(QStringLiteral("(51)\t1 ")));  // i = 100
}

TEST_F(SheetLoadingTest, NoPicksGiveAnEmptyPegText) {
    // The old text shows that loading no picks clears the memo rather than leaving it alone.
    sheet_.SetPegText(QStringLiteral("old"));
    sheet_.LoadPeg({});
    EXPECT_TRUE(sheet_.GetPegText().isEmpty());
    EXPECT_TRUE(sheet_.PegLines.isEmpty());
}

TEST_F(SheetLoadingTest, SheetTextsUseBlanksAndLineFeeds) {
    sheet_.LoadPeg(kFivePicks);
    // Unlike the memo text, the sheet text sets one pick on each line in weaving order, with
    // blanks for tabs and a bare line feed at the end.
    EXPECT_TRUE(sheet_.GetPegSheetText().startsWith(
        QStringLiteral("(1)     1 2 \n         2 3 \n(2)     3 4 \n")));
    sheet_.SetNoteText(QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(sheet_.GetNoteSheetText(), QStringLiteral("first\nsecond"));
}

TEST_F(SheetLoadingTest, YarnInformationInOrderOfFirstUseWithShares) {
    TYarnArrange arrange;
    // Yarn 3 comes first because it is used first, not by its number. The shares are 40 / 100 and
    // 60 / 100.
    sheet_.LoadYarnInformation(0, true, {{3, 40}, {1, 60}}, &arrange);
    ASSERT_EQ(sheet_.WarpYarns.size(), 2u);
    EXPECT_EQ(sheet_.WarpYarns[0].Number, QStringLiteral("3"));
    EXPECT_EQ(sheet_.WarpYarns[0].Name, QStringLiteral("3"));
    EXPECT_EQ(sheet_.WarpYarns[0].Threads, QStringLiteral("40"));
    EXPECT_EQ(sheet_.WarpYarns[0].Percent, QStringLiteral("40.00"));
    EXPECT_EQ(sheet_.WarpYarns[1].Percent, QStringLiteral("60.00"));
    EXPECT_EQ(sheet_.WarpTotal, 100);
    // No yarn in the slot: white.
    EXPECT_EQ(sheet_.WarpYarns[0].Color, 0xFFFFFF);
}

TEST_F(SheetLoadingTest, KeptLinesStayAndZeroThreadsShareNothing) {
    sheet_.LoadYarnInformation(1, true, {{1, 0}, {2, 0}}, nullptr);
    EXPECT_EQ(sheet_.WeftTotal, 0);
    EXPECT_EQ(sheet_.WeftYarns[0].Percent, QStringLiteral("0.00"));
    // A marker no calculation would give: if it is still there after the next call, the lines were
    // not built again.
    sheet_.WeftYarns[0].Percent = QStringLiteral("kept");
    sheet_.LoadYarnInformation(1, false, {{5, 10}}, nullptr);
    ASSERT_EQ(sheet_.WeftYarns.size(), 2u);
    EXPECT_EQ(sheet_.WeftYarns[0].Percent, QStringLiteral("kept"));
}

TEST_F(SheetLoadingTest, YarnColourIsTheColourwaysMiddleShadeAndWhiteWhenDyed) {
    TYarnArrange arrange;
    auto yarn = std::make_unique<TYarnData>();
    TColorData red;
    red.SetNormal(255, 0, 0);
    yarn->Infor.Colors = {red};
    yarn->BuildGradeColors();
    // The shades must be built and copied before the next line moves the yarn into the slot, which
    // leaves the local pointer null.
    arrange.Slots[1].Colorways[2] = yarn->GradeColors;
    arrange.Slots[1].Yarn = std::move(yarn);
    // Code 11: slot 1, colourway 2.
    sheet_.LoadYarnInformation(0, true, {{11, 5}}, &arrange);
    EXPECT_EQ(sheet_.WarpYarns[0].Color, 0x0000FF);
    arrange.Slots[1].Yarn->Dyed = 1;
    // Forced again, since the line from the first load would otherwise stay and keep its red.
    sheet_.LoadYarnInformation(0, true, {{11, 5}}, &arrange);
    EXPECT_EQ(sheet_.WarpYarns[0].Color, 0xFFFFFF);
}

TEST_F(SheetLoadingTest, AnalysisBuildsBothViewsAndKeepsThemUnlessForced) {
    TYarnArrange arrange;
    YarnArrayRow row;
    row.YarnCode = 1;
    row.ThreadCount = 12;
    row.RepeatCount = 2;
    arrange.Rows[0].push_back(row);
    sheet_.AnalyzeYarnArrange(false, &arrange);
    ASSERT_TRUE(sheet_.WarpArrange && sheet_.WeftArrange);
    EXPECT_EQ(sheet_.WarpArrange->ItemCount(), 1);
    // The thread row shows the row's threads times its repeats: 12 * 2 = 24.
    EXPECT_EQ(sheet_.WarpArrange->GetItemText(2, 0), QStringLiteral("24"));
    EXPECT_EQ(sheet_.WeftArrange->ItemCount(), 0);
    // The arrangement now has two rows, so the count tells whether a view is the kept one (1) or a
    // new one (2).
    arrange.Rows[0].push_back(row);
    sheet_.AnalyzeYarnArrange(false, &arrange);
    EXPECT_EQ(sheet_.WarpArrange->ItemCount(), 1);
    sheet_.AnalyzeYarnArrange(true, &arrange);
    EXPECT_EQ(sheet_.WarpArrange->ItemCount(), 2);
}

} // namespace

/*
 * Checks the length and thread sums of a plan's yarns, as cell text and as numeric totals per
 * letter. Both tests start from the same small warp, and the second appends a row to it. Expected
 * lengths are threads divided by 40 per inch, counted as often as a row is laid.
 */
#include "YarnAccount.h"

#include "Plan.h"
#include "PlanTestSupport.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

// Warp: A0 4 threads 0.1 inch twice, C1 (slot 2, colourway 1) 3 threads in
// a Reverse run closed by A0 at Center, so C1 is laid twice. Weft: nothing.
class YarnAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
        SetSlot(plan, 2, MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255)}));
        plan.yarnArrange->Rows[0] = {Row(A0, 4, 40, 2), Row(C1, 3, 40, 1, rmReverse),
                                     Row(A0, 2, 40, 1, rmCenter)};
        MarkReady(plan);
    }
    const uint8_t A0 = MakeYarnCode(0, 0), C1 = MakeYarnCode(2, 1);
    TPlan plan;
};

} // namespace

TEST_F(YarnAccountTest, CellsShowTheWalksSumsPerCode) {
    struct Case {
        int column, row, side;
        bool cm;
        const char* text;
    };
    // A letter takes three columns: length sits at 3 x slot + 1 and threads at 3 x slot + 2, while
    // the row is the colourway plus one. C1, in slot 2, is therefore read at columns 7 and 8 of
    // row 2.
    const Case cases[] = {
        {0, 1, 0, false, "0"},                              // the code column's text
        {1, 1, 0, false, "0.25"},                           // A0: 0.1 + 0.1 + 0.05
        {2, 1, 0, false, "10"},                             // A0: 4 + 4 + 2
        {1, 1, 0, true, "0.64"},                            // 0.25 x 2.54 = 0.635
        {7, 2, 0, false, "0.15"},                           // C1 laid twice: 2 x 0.075
        {8, 2, 0, false, "6"},    {7, 1, 0, false, "0.00"}, // C0 unused
        {8, 1, 0, false, "0"},    {1, 1, 1, false, "0.00"}, // the weft has no rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(YarnAccountCellText(plan, c.column, c.row, c.side, c.cm), QString(c.text))
            << c.column << "," << c.row << " side " << c.side;
}

TEST_F(YarnAccountTest, LetterTotalsAddTheirColourways) {
    // Appended after the Center row, this row lies outside the mirrored run and counts once: 5 /
    // 40 = 0.125 inch.
    plan.yarnArrange->Rows[0].push_back(Row(MakeYarnCode(2, 0), 5, 40));
    const YarnAccountTotals inch = YarnAccountSideTotals(plan, 0, false);
    EXPECT_DOUBLE_EQ(inch[0].Length, 0.25);
    EXPECT_EQ(inch[0].Threads, 10);
    EXPECT_DOUBLE_EQ(inch[2].Length, 0.15 + 0.125);
    EXPECT_EQ(inch[2].Threads, 11);
    EXPECT_EQ(inch[1].Length, 0.0);
    EXPECT_EQ(inch[1].Threads, 0);
    const YarnAccountTotals cm = YarnAccountSideTotals(plan, 0, true);
    // The numeric total keeps 0.635, where the cell text rounds to 0.64.
    EXPECT_DOUBLE_EQ(cm[0].Length, 0.25 * 2.54);
    EXPECT_EQ(cm[0].Threads, 10);
    for (const YarnAccountLetter& letter : YarnAccountSideTotals(plan, 1, false))
        EXPECT_TRUE(letter.Length == 0.0 && letter.Threads == 0);
}

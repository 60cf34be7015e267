#include "Plan.h"

#include "PlanMath.h"
#include "PlanTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace plantest;

namespace {

// The search as the depth-first rule defines it, with the failures of
// (sum, item) remembered so that it stays fast on many items.
struct ReferenceSearch {
    std::vector<int64_t> items;
    std::vector<std::vector<bool>> failed;
    std::vector<int32_t> chosen;
    int64_t offset = 0;

    bool Solve(int64_t need, size_t i) {
        if (need == 0) return true;
        if (need < 0 || i == items.size()) return false;
        if (failed[i][size_t(need)]) return false;
        if (Solve(need - items[i], i + 1)) {
            chosen.push_back(int32_t(i));
            return true;
        }
        if (Solve(need, i + 1)) return true;
        failed[i][size_t(need)] = true;
        return false;
    }
    void Search(int64_t n) {
        chosen.clear();
        offset = 0;
        while ((offset < 0 ? -offset : offset) < n) {
            failed.assign(items.size(), std::vector<bool>(size_t(2 * n + 2), false));
            Solve(n - offset, 0);
            if (!chosen.empty()) return;
            offset = -offset;
            if (offset <= 0) offset -= 1;
        }
    }
};

std::vector<int32_t> Chosen(const TKnapsack& k) {
    return std::vector<int32_t>(k.chosen.begin(), k.chosen.begin() + k.chosenCount);
}

TKnapsack Knapsack(const std::vector<int32_t>& items) {
    TKnapsack k(int32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        k.SetItem(int32_t(i), items[i]);
    return k;
}

} // namespace

TEST(PlanTablesTest, SubsetSearchTriesTheNearestSumsInOrder) {
    struct Case {
        std::vector<int32_t> items;
        int64_t n;
        std::vector<int32_t> chosen;
        int64_t offset;
    };
    const std::vector<Case> cases = {
        {{1, 1}, 3, {1, 0}, 1},  // 3 and 4 fail, 2 takes both
        {{2, 2}, 3, {1, 0}, -1}, // 4 takes both
        {{3, 2, 1}, 3, {0}, 0},  // inclusion first
        {{5, 4}, 0, {}, 0},      // nothing to spread
        {{7}, 3, {}, 0},         // nothing within reach
        {{1, 2}, 2, {1}, 0},     // item 0 then 2 does not fit; item 1 alone
    };
    for (const Case& c : cases) {
        TKnapsack fast = Knapsack(c.items), slow = Knapsack(c.items);
        fast.Search(c.n);
        slow.SearchExhaustive(c.n);
        EXPECT_EQ(Chosen(fast), c.chosen);
        EXPECT_EQ(Chosen(slow), c.chosen);
        if (!c.chosen.empty()) {
            EXPECT_EQ(fast.offset, c.offset);
            EXPECT_EQ(slow.offset, c.offset);
        }
    }
}

TEST(PlanTablesTest, TableSearchAgreesWithTheDepthFirstSearch) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) {
        const int count = 1 + int(rng() % 14);
        std::vector<int32_t> items(static_cast<size_t>(count), 0);
        for (int32_t& v : items)
            v = int32_t(rng() % 13);
        const int64_t n = int64_t(rng() % 40);
        TKnapsack fast = Knapsack(items), slow = Knapsack(items);
        fast.Search(n);
        slow.SearchExhaustive(n);
        ASSERT_EQ(Chosen(fast), Chosen(slow)) << "round " << round;
        if (slow.chosenCount) {
            EXPECT_EQ(fast.offset, slow.offset);
        }
    }
}

TEST(PlanTablesTest, SixtyGroupsAreSearchedQuickly) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<int32_t> items(60);
        ReferenceSearch reference;
        for (int32_t& v : items) {
            // Even values only: odd sums are never reached, which sends a
            // plain depth-first search through every subset.
            v = 2 * int32_t(1 + rng() % 40);
            reference.items.push_back(v);
        }
        const int64_t n = 1 + 2 * int64_t(rng() % 600);
        TKnapsack fast = Knapsack(items);
        fast.Search(n);
        reference.Search(n);
        ASSERT_EQ(Chosen(fast), reference.chosen);
        EXPECT_EQ(fast.offset, reference.offset);
        int64_t sum = 0;
        for (int32_t i : Chosen(fast))
            sum += items[size_t(i)];
        EXPECT_EQ(sum, n - fast.offset);
        EXPECT_EQ(fast.offset, -1); // n + 1, the nearest even sum above
    }
}

TEST(PlanTablesTest, KnapsackTableSpreadsTheRemainder) {
    TPlan plan;
    plan.option.modeFlag = 1; // Normal Mode
    plan.yarnArrange->Rows[0] = {Row(1, 3, 7, 1), Row(2, 3, 7, 2)};
    plan.MakeYarnTable(0);
    ASSERT_EQ(plan.yarnTableCount[0], 2);
    EXPECT_EQ(plan.yarnTable[0][0].stripePx, 68);
    EXPECT_EQ(plan.yarnTable[0][1].stripePx, 69);
    EXPECT_EQ(plan.yarnTable[0][0].amount, 1);
    EXPECT_EQ(plan.yarnTable[0][1].amount, 2);
    EXPECT_EQ(plan.yarnTable[0][1].rowGroup, 1);
    plan.FreeYarnTable(0);
    EXPECT_TRUE(plan.yarnTable[0].empty());
    EXPECT_EQ(plan.yarnTableCount[0], 2);
}

TEST(PlanTablesTest, ExactTableGivesWholeYarnsAtTheResolution) {
    TPlan plan;
    SetSlot(plan, 0, MakeYarn(40, 9, 3, 3.2, {Colour(1, 2, 3)}));
    plan.yarnArrange->Rows[0] = {Row(1, 10, 40)};
    plan.MakeYarnTable(0);
    EXPECT_EQ(plan.yarnTable[0][0].stripePx, 40);
    plan.dpi = 480;
    plan.MakeYarnTable(0);
    EXPECT_EQ(plan.yarnTable[0][0].stripePx, 120);
}

TEST(PlanTablesTest, GroupsCountReverseRowsTwiceAndShareLikeRows) {
    TPlan plan;
    SetSlot(plan, 0, MakeYarn(8, 2, 1, 1.0, {Colour(1, 2, 3)}));
    plan.yarnArrange->Rows[0] = {Row(1, 4, 40, 1, rmReverse), Row(1, 4, 20, 3, rmCenter),
                                 Row(1, 5, 40, 2), Row(2, 4, 40, 1)};
    plan.MakeYarnTable(0);
    ASSERT_EQ(plan.yarnTableCount[0], 3);
    // Code 1 with 4 threads: the Reverse row twice, the Center row thrice.
    EXPECT_EQ(plan.yarnTable[0][0].amount, 2 + 3);
    // The stripe width is the first row's, at 40 per inch.
    EXPECT_EQ(plan.yarnTable[0][0].stripePx, 16);
    EXPECT_EQ(plan.yarnTable[0][1].rowGroup, 0);
    EXPECT_EQ(plan.yarnTable[0][2].rowGroup, 1);
    EXPECT_EQ(plan.yarnTable[0][3].rowGroup, 2);
}

TEST(PlanTablesTest, CorrectionTableCountsWholeYarnsInAStripe) {
    TPlan plan;
    plan.option.modeFlag = 1;
    plan.option.exactColor = 1;
    plan.yarnArrange->Rows[0] = {Row(1, 3, 7, 1, rmNormal, 0.5)};
    plan.yarnArrange->WarpReady = 1;
    plan.MakeYarnTable(0);
    EXPECT_EQ(plan.yarnTable[0][0].yarnPx, 22);
    EXPECT_EQ(plan.yarnTable[0][0].amount, 3);
    plan.AllocWidthTables(0);
    int32_t longest = 0;
    EXPECT_EQ(plan.MakeWidthTables(0, longest, 100000), 4);
    EXPECT_EQ(plan.lowTableC[0], (std::vector<int32_t>{88}));
    EXPECT_EQ(plan.lowRepeatPx[0], 88);
}

TEST(PlanTablesTest, DensityGroupsBreakAtAWholeThreadPerInch) {
    TPlan plan;
    plan.yarnArrange->Rows[0] = {Row(1, 2, 40), Row(1, 2, 40.5), Row(1, 2, 41.2), Row(1, 2, 60)};
    EXPECT_EQ(plan.GetGroupCount(0), 2);
    plan.yarnArrange->Rows[0] = {Row(1, 2, 40), Row(1, 2, 40.9), Row(1, 2, 41.8)};
    EXPECT_EQ(plan.GetGroupCount(0), 1);
    plan.yarnArrange->Rows[0] = {Row(1, 2, 40), Row(1, 0, 40), Row(1, 2, 40, 2)};
    EXPECT_EQ(plan.GetStripeCount(0), 3); // the row of no threads is no stripe
    plan.yarnArrange->Rows[0].clear();
    EXPECT_EQ(plan.GetGroupCount(0), 0);
}

TEST(PlanTablesTest, ExactSizeWidthTablesAreClippedAtTheLimit) {
    TPlan plan;
    SetSlot(plan, 0, MakeYarn(50, 4, 4, 4.0, {Colour(1, 2, 3)}));
    SetSlot(plan, 1, MakeYarn(70, 3, 3, 2.5, {Colour(1, 2, 3)}));
    plan.yarnArrange->Rows[0] = {Row(1, 150, 40), Row(9, 300, 80)};
    plan.MakeYarnTable(0);
    plan.AllocWidthTables(0);
    int32_t longest = 0;
    EXPECT_EQ(plan.MakeWidthTables(0, longest, 1000), 450);
    EXPECT_EQ(longest, 70);
    EXPECT_EQ(plan.lowTableA[0], (std::vector<int32_t>{600, 600}));
    EXPECT_EQ(plan.lowTableB[0], (std::vector<int32_t>{600, 400}));
    EXPECT_EQ(plan.lowTableC[0], (std::vector<int32_t>{600, 900}));
    EXPECT_EQ(plan.lowRepeatPx[0], 1200);
    EXPECT_EQ(plan.lowExactPx[0], 1000);
    EXPECT_EQ(plan.barFlag, 1);

    // Within the limit nothing is cut and the flag is cleared.
    plan.MakeWidthTables(0, longest, 5000);
    EXPECT_EQ(plan.lowTableB[0], (std::vector<int32_t>{600, 600}));
    EXPECT_EQ(plan.lowExactPx[0], 1200);
    EXPECT_EQ(plan.barFlag, 0);
}

TEST(PlanTablesTest, RepeatsGrowByWholeWeaveStepsAndShrinkToTheCanvas) {
    TPlan plan;
    plan.option.modeFlag = 1;
    SetPattern(plan, 8, 8, std::vector<uint8_t>(64, 1));
    plan.lowRepeatPx[0] = 300;
    plan.FitRepeatCount(0, 120, 1200, 1000);
    EXPECT_EQ(plan.repeatCount[0], 3);
    EXPECT_EQ(plan.lowRepeatPx[0], 900);

    plan.lowRepeatPx[0] = 100;
    plan.FitRepeatCount(0, 12, 1200, 150); // step 2, shrunk to one repeat
    EXPECT_EQ(plan.repeatCount[0], 1);
    EXPECT_EQ(plan.lowRepeatPx[0], 100);

    // A repeat of no pixels cannot grow and stays a single step.
    plan.lowRepeatPx[0] = 0;
    plan.FitRepeatCount(0, 120, 1200, 1000);
    EXPECT_EQ(plan.repeatCount[0], 1);

    // High resolution takes the last count and shrinks to the canvas there.
    plan.repeatCount[0] = 3;
    plan.dpi = 480;
    plan.highRepeatPx[0] = 900;
    plan.FitRepeatCount(0, 120, 1200, 1000);
    EXPECT_EQ(plan.highRepeatPx[0], 2700);
    plan.highRepeatPx[0] = 900;
    plan.FitRepeatCount(0, 120, 1200, 500); // 1500 high pixels hold one
    EXPECT_EQ(plan.highRepeatPx[0], 900);
    EXPECT_EQ(plan.repeatCount[0], 3);
}

TEST(PlanTablesTest, RowsOfNoDensityOrThreadsGiveNoWidthAndNoFault) {
    TPlan plan;
    plan.yarnArrange->Rows[0] = {Row(1, 5, 0), Row(1, -3, 40), Row(1, 2000000000, 1e-300)};
    for (int mode = 0; mode < 4; ++mode) {
        plan.option.modeFlag = uint8_t(mode / 2);
        plan.option.exactColor = uint8_t(mode % 2);
        plan.MakeYarnTable(0);
        // Two billion threads at a density near nothing: the widest stripe
        // the tables keep, never a product that overflowed.
        if (mode == 0) {
            EXPECT_EQ(plan.RowStripePx(0, 2), kMaxStripePx);
        }
        plan.FreeWidthTables(0);
        plan.AllocWidthTables(0);
        int32_t longest = 0;
        plan.MakeWidthTables(0, longest, 1000);
        EXPECT_GE(plan.lowRepeatPx[0], 0);
        EXPECT_LE(plan.lowRepeatPx[0], 1000);
    }
}

TEST(PlanTablesTest, RowsOfBillionsOfThreadsAtNoDensityAreHeldAtTheLimits) {
    // A remainder far beyond every sum of the items comes down to the
    // largest sum they make.
    const int64_t far = std::numeric_limits<int64_t>::max() - 1;
    TKnapsack search = Knapsack({3, 5, 7});
    search.Search(far);
    EXPECT_EQ(Chosen(search), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(search.offset, far - 15);

    // Rows as a damaged design can hold them: groups of billions of threads
    // at a density near nothing between ordinary ones, and stripes wider
    // than any canvas; every sum and product of them is held at its limit.
    const int code = MakeYarnCode(0, 0);
    const std::vector<YarnArrayRow> rows = {Row(code, 2000000000, 1e-300, 2000000000, rmReverse),
                                            Row(code, 1, 5),
                                            Row(code, 2000000000, 1e-300, 2000000000, rmReverse),
                                            Row(code, 1, 5),
                                            Row(code, 2000000000, 1e-300),
                                            Row(code, 5, 160, 1, rmNormal, 1e300),
                                            Row(code, 5, 160, 1, rmNormal, 1e300)};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        TPlan plan;
        MakePlainDesign(plan);
        plan.yarnArrange->Rows[0] = rows;
        plan.option.modeFlag = uint8_t(mode / 2);
        plan.option.exactColor = uint8_t(mode % 2);
        plan.MakeYarnTable(0);
        for (const YarnTableRec& rec : plan.yarnTable[0]) {
            EXPECT_GE(rec.stripePx, 0);
            EXPECT_LE(rec.stripePx, kMaxStripePx);
            EXPECT_GE(rec.amount, 0);
        }
        plan.AllocWidthTables(0);
        int32_t longest = 0;
        const int32_t threads = plan.MakeWidthTables(0, longest, 1000);
        EXPECT_GE(threads, 0);
        EXPECT_GE(plan.lowRepeatPx[0], 0);
        EXPECT_LE(plan.lowRepeatPx[0], 1000);
        EXPECT_GE(plan.lowExactPx[0], 0);
    }
}

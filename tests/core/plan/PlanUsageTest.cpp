/*
 * Checks the yarn totals a plan derives from its thread rows: the usage list per yarn, the spec
 * list with its sequence of visits, and single amounts. The fixture fills the warp and leaves the
 * weft without rows, so side 1 serves as the empty case. The list calls add to the caller's totals
 * but rebuild the plan's own lists.
 */
#include "Plan.h"

#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

// Warp: yarn A (slot 0, count 30) twice over, yarn B (slot 1, count 20), yarn
// A again: A 4 threads 0.1 inch, B 2 threads 0.05 inch, A 6 threads 0.15.
class UsageTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto a = MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)});
        a->Infor.CountValue = 30;
        auto b = MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255)});
        b->Infor.CountValue = 20;
        SetSlot(plan, 0, std::move(a));
        SetSlot(plan, 1, std::move(b));
        // At 40 threads per inch, 4 threads take 0.1 inch. One pass is 4 x 2 + 2 + 6 = 16 threads
        // and 0.4 inch.
        plan.yarnArrange->Rows[0] = {Row(A, 4, 40, 2), Row(B, 2, 40, 1), Row(A, 6, 40, 1)};
        MarkReady(plan);
    }
    const uint8_t A = MakeYarnCode(0, 0), B = MakeYarnCode(1, 0);
    TPlan plan;
};

} // namespace

TEST_F(UsageTest, TheUsageListSumsEachYarnOverOnePass) {
    int32_t threads = 5;
    double width = 1.0;
    plan.MakeYarnUsageList(0, threads, width);
    const std::vector<YarnUsageItem>& list = plan.usageLists[0];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].code, A);
    EXPECT_EQ(list[0].threads, 4 + 4 + 6);
    EXPECT_DOUBLE_EQ(list[0].width, 0.1 + 0.1 + 0.15);
    EXPECT_EQ(list[1].code, B);
    EXPECT_EQ(list[1].threads, 2);
    EXPECT_EQ(list[1].weightPerYard, 0.0);
    // The totals are added to what the caller had.
    EXPECT_EQ(threads, 5 + 16);
    EXPECT_DOUBLE_EQ(width, 1.0 + 0.4);
    // Made again: one set of items.
    plan.MakeYarnUsageList(0, threads, width);
    EXPECT_EQ(plan.usageLists[0].size(), 2u);
    EXPECT_EQ(threads, 5 + 32);
}

TEST_F(UsageTest, TheSpecListNamesEachVisitByItsYarnsLetter) {
    int32_t threads = 0;
    double width = 0;
    plan.MakeYarnSpecList(0, threads, width);
    const std::vector<YarnSpecItem>& specs = plan.specLists[0];
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0].count, 30);
    EXPECT_EQ(specs[1].count, 20);
    EXPECT_EQ(specs[0].threads, 14);
    EXPECT_TRUE(specs[0].specText1.isEmpty() && specs[0].specText4.isEmpty());
    std::vector<std::pair<char, int>> sequence;
    // Repeated visits stay separate here, so A's doubled row gives two entries, while the spec
    // list above merges them into 14 threads.
    for (const YarnSequenceItem& item : plan.sequenceLists[0])
        sequence.emplace_back(char(item.letter), item.threads);
    EXPECT_EQ(sequence,
              (std::vector<std::pair<char, int>>{{'A', 4}, {'A', 4}, {'B', 2}, {'A', 6}}));
    EXPECT_EQ(threads, 16);
    plan.MakeYarnSpecList(0, threads, width);
    EXPECT_EQ(plan.sequenceLists[0].size(), 4u);
}

TEST_F(UsageTest, AmountsOfOneYarnAndOfAnEmptySide) {
    EXPECT_DOUBLE_EQ(plan.GetYarnAmount(0, A, 1), 14.0);
    // The last argument picks the unit: 1 gives threads, 0 gives inches, here 2 / 40 = 0.05.
    EXPECT_DOUBLE_EQ(plan.GetYarnAmount(0, B, 0), 0.05);
    EXPECT_DOUBLE_EQ(plan.GetYarnAmount(0, MakeYarnCode(5, 0), 1), 0.0);
    EXPECT_EQ(plan.GetYarnAmount(1, A, 1), 0.0);
}

TEST_F(UsageTest, AnOldDesignIsWalkedOncePassAndKeepsItsFlag) {
    plan.oldFileFlag = 1;
    int32_t threads = 0;
    double width = 0;
    plan.MakeYarnUsageList(0, threads, width);
    // The old-file flag must not change the totals: still one pass of 16 threads.
    EXPECT_EQ(threads, 16);
    EXPECT_DOUBLE_EQ(plan.GetYarnAmount(0, A, 1), 14.0);
    EXPECT_EQ(plan.oldFileFlag, 1);
}

TEST_F(UsageTest, AYarnInTheReversePartOfACenterBlockCountsEachVisit) {
    // The reverse row is walked again after the centre row, giving A 2, B 3, A 2: 7 threads in
    // all, 4 of them A's.
    plan.yarnArrange->Rows[0] = {Row(A, 2, 40, 1, rmReverse), Row(B, 3, 40, 1, rmCenter)};
    int32_t threads = 0;
    double width = 0;
    plan.MakeYarnSpecList(0, threads, width);
    std::vector<char> letters;
    for (const YarnSequenceItem& item : plan.sequenceLists[0])
        letters.push_back(char(item.letter));
    EXPECT_EQ(letters, (std::vector<char>{'A', 'B', 'A'}));
    EXPECT_EQ(plan.specLists[0][0].threads, 4);
    EXPECT_EQ(threads, 7);
}

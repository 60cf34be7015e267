/*
 * Checks the order in which a plan steps through the yarn rows of side 0 and how it reports the
 * end of a pass. A walk from StartWalk already stands on its first row, so each test records that
 * row before it calls NextArrayRow. A result of 0 means another row was delivered, 1 that the walk
 * has ended, and 2 that a ready side has begun its next pass. The walk state carries the position
 * between calls, while the rows and flags live in the plan and must be set before the walk starts.
 */
#include "Plan.h"

#include "PlanTestSupport.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

struct WalkCase {
    const char* name;
    std::vector<std::pair<uint8_t, int>> rows; // mode and repeat count; code 0 for repeat -1
    std::vector<int32_t> delivered;
    int32_t end;
};

// The rows delivered by one pass and what the advance after it reports.
std::pair<std::vector<int32_t>, int32_t> WalkOnce(TPlan& plan, int side) {
    ArrayWalkState walk = plan.StartWalk(side);
    std::vector<int32_t> out{walk.outRow};
    int32_t result;
    while ((result = plan.NextArrayRow(side, walk)) == 0) {
        out.push_back(walk.outRow);
        // A walk that never ends leaves result at 0, which matches neither expected end, so the
        // test fails instead of hanging.
        if (out.size() > 100) break;
    }
    return {out, result};
}

// Fills side 0 only; side 1 keeps no rows.
void SetRows(TPlan& plan, const std::vector<std::pair<uint8_t, int>>& rows) {
    TYarnRowList list;
    for (const auto& [mode, repeat] : rows)
        list.push_back(repeat < 0 ? Row(0, 1, 40, 1, mode) : Row(1, 1, 40, repeat, mode));
    plan.yarnArrange->Rows[0] = list;
}

constexpr uint8_t N = rmNormal, R = rmReverse, C = rmCenter;

} // namespace

TEST(PlanWalkTest, PassesDeliverTheRowsInWeavingOrder) {
    // The count on a center row repeats the block before it: R, R, C with count 2 after row 0
    // gives 1 2 3 2 1 twice. Normal rows before a center replay forwards, without the mirror.
    const std::vector<WalkCase> cases = {
        {"three single rows", {{N, 1}, {N, 1}, {N, 1}}, {0, 1, 2}, 2},
        {"a run played twice", {{N, 2}, {N, 2}, {N, 1}}, {0, 1, 0, 1, 2}, 2},
        {"one row three times", {{N, 3}, {N, 1}, {N, 1}}, {0, 0, 0, 1, 2}, 2},
        {"mirrored block", {{R, 1}, {R, 1}, {C, 1}}, {0, 1, 2, 1, 0}, 2},
        {"block inside normal rows",
         {{N, 1}, {R, 1}, {R, 1}, {C, 1}, {N, 1}},
         {0, 1, 2, 3, 2, 1, 4},
         2},
        {"block played twice",
         {{N, 1}, {R, 1}, {R, 1}, {C, 2}, {N, 1}},
         {0, 1, 2, 3, 2, 1, 1, 2, 3, 2, 1, 4},
         2},
        {"normal block repeats", {{N, 1}, {N, 1}, {C, 3}}, {0, 1, 2, 0, 1, 2, 0, 1, 2}, 2},
        {"runs in a mirror", {{N, 1}, {R, 2}, {R, 2}, {C, 1}}, {0, 1, 2, 1, 2, 3, 2, 1, 2, 1}, 2},
        {"center first", {{C, 2}, {N, 1}}, {0, 0, 0, 0, 1}, 2},
        {"row without yarn", {{N, 1}, {N, -1}, {N, 1}}, {0, 2}, 2},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlan plan;
        SetRows(plan, c.rows);
        plan.yarnArrange->WarpReady = 1;
        const auto [rows, end] = WalkOnce(plan, 0);
        EXPECT_EQ(rows, c.delivered);
        EXPECT_EQ(end, c.end);
        // Not ready: the same rows, then the end without a new start.
        plan.yarnArrange->WarpReady = 0;
        const auto [again, notReady] = WalkOnce(plan, 0);
        EXPECT_EQ(again, c.delivered);
        EXPECT_EQ(notReady, 1);
    }
}

TEST(PlanWalkTest, AnEndedWalkStaysEndedAndKeepsItsRow) {
    TPlan plan;
    SetRows(plan, {{N, 1}, {N, 1}});
    ArrayWalkState walk = plan.StartWalk(0);
    EXPECT_EQ(plan.NextArrayRow(0, walk), 0);
    EXPECT_EQ(plan.NextArrayRow(0, walk), 1);
    EXPECT_EQ(walk.outRow, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plan.NextArrayRow(0, walk), 1);
        EXPECT_EQ(walk.outRow, 1);
    }
}

TEST(PlanWalkTest, EveryPassOfAReadySideIsTheSame) {
    TPlan plan;
    // Two blocks in a row: the second center goes back to row 3, just after the first center, and
    // not to row 0.
    SetRows(plan, {{N, 1}, {N, 1}, {C, 2}, {N, 1}, {N, 1}, {C, 2}});
    plan.yarnArrange->WarpReady = 1;
    const std::vector<int32_t> pass = {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5};
    ArrayWalkState walk = plan.StartWalk(0);
    for (int p = 0; p < 3; ++p) {
        // After a result of 2 the walk already stands on the first row of the new pass, so later
        // passes need no StartWalk.
        std::vector<int32_t> got{walk.outRow};
        int32_t result;
        while ((result = plan.NextArrayRow(0, walk)) == 0)
            got.push_back(walk.outRow);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(got, pass);
        EXPECT_EQ(walk.restarts, p + 1);
    }
}

TEST(PlanWalkTest, AnOldDesignGoesOnWithoutReportingTheEnd) {
    TPlan plan;
    SetRows(plan, {{N, 1}, {N, 1}, {N, 1}});
    plan.yarnArrange->WarpReady = 1;
    plan.oldFileFlag = 1;
    ArrayWalkState walk = plan.StartWalk(0);
    std::vector<int32_t> got{walk.outRow};
    // The count is fixed because the result stays 0 even at the wrap: the third advance goes from
    // row 2 back to row 0.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(plan.NextArrayRow(0, walk), 0);
        got.push_back(walk.outRow);
    }
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
}

TEST(PlanWalkTest, HugeRepeatCountsCannotMakeAPassEndless) {
    TPlan plan;
    // Played in full, these counts would multiply to about 4e18 visits.
    SetRows(plan, {{N, 2000000000}, {C, 2000000000}});
    plan.yarnArrange->WarpReady = 1;
    ArrayWalkState walk = plan.StartWalk(0);
    int64_t visits = 0;
    while (plan.NextArrayRow(0, walk) == 0)
        ++visits;
    EXPECT_LE(visits, TPlan::kMaxPassVisits);
    // A side with no rows is never walked.
    EXPECT_EQ(plan.NextArrayRow(1, walk), 1);
}

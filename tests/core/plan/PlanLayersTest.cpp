#include "Plan.h"

#include "PlanInternal.h"
#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

// The leftmost column of the warp core laid in a layer row, or -1.
int FirstCell(TYarnMap& layer, int y) {
    for (int x = 0; x < layer.Width(); ++x)
        if (*layer.GetPointer(x, y)) return x;
    return -1;
}

void MakeLayers(TPlan& plan, int width, int height) {
    plan.warpLayer = NewLockedMap(width, height);
    plan.weftLayer = NewLockedMap(width, height);
    plan.hairLayer = NewLockedMap(width, height);
}

} // namespace

TEST(PlanLayersTest, WobbleTurnsBackAtTheEdgesOfTheRoom) {
    double o = 0.95, d = 0.1;
    EXPECT_EQ(WobbleLine(10.0, o, d, 1.0), 10);
    EXPECT_DOUBLE_EQ(d, -0.1);
    EXPECT_NEAR(o, 0.85, 1e-12);
    o = 0.05;
    EXPECT_EQ(WobbleLine(10.0, o, d, 1.0), 10);
    EXPECT_DOUBLE_EQ(d, 0.1);
    EXPECT_NEAR(o, 0.15, 1e-12);
}

TEST(PlanLayersTest, ExactSizeAtFullTensionLaysStraightEndsOneDrawEach) {
    TPlan plan;
    MakePlainDesign(plan);
    plan.MakeYarnTable(0);
    MakeLayers(plan, 9, 6);
    QbRandom::SetState(12345);
    plan.calc_warp();
    ReferenceRandom reference(12345);
    reference.Next();
    reference.Next(); // one phase per end, nothing else
    EXPECT_EQ(QbRandom::Next(), reference.Next());
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(*plan.warpLayer->GetPointer(x, y), 4) << x << "," << y;
        EXPECT_EQ(*plan.warpLayer->GetPointer(8, y), 0);
    }
    EXPECT_TRUE(plan.columnBuffer.empty()); // freed after the laying
}

TEST(PlanLayersTest, WobbleFollowsItsDrawsFromTheProgramSequence) {
    TPlan plan;
    plan.option.modeFlag = 1; // Normal Mode wobbles even at tension 50
    plan.option.tension = 20;
    SetSlot(plan, 0, MakeYarn(8, 3, 3, 3.0, {Colour(255, 0, 0)}));
    plan.yarnArrange->Rows[0] = {Row(1, 2, 40)};
    plan.yarnArrange->WarpReady = 1;
    plan.MakeYarnTable(0);
    plan.yarnTable[0][0].stripePx = 12; // pitch 6, core 3: room 3
    MakeLayers(plan, 30, 40);
    QbRandom::SetState(99);
    plan.calc_warp();

    ReferenceRandom random(99);
    random.Next(); // the first end's phase
    double o = 0.01 * random(300);
    double d = 3.0 / (20 * 3.0 + random(10));
    EXPECT_GE(o, 0.0);
    EXPECT_LT(o, 3.0);
    EXPECT_GE(d, 3.0 / 69);
    EXPECT_LE(d, 3.0 / 60);
    bool moved = false;
    for (int y = 0; y < 40; ++y) {
        const int expected = WobbleLine(0.0, o, d, 3.0);
        EXPECT_EQ(FirstCell(*plan.warpLayer, y), expected) << "row " << y;
        moved = moved || expected != FirstCell(*plan.warpLayer, 0);
    }
    EXPECT_TRUE(moved);
}

TEST(PlanLayersTest, WeftPicksCarryTheWeftBitAndHairCoversBothSides) {
    TPlan plan;
    plan.option.hairEffect = heActual;
    // 7 across: two hair rows each side of a core of 3.
    SetSlot(plan, 0, MakeYarn(8, 7, 3, 3.0, {Colour(255, 0, 0)}));
    plan.yarnArrange->Rows[0] = {Row(1, 2, 40)};
    plan.yarnArrange->Rows[1] = {Row(1, 2, 40)};
    MarkReady(plan);
    plan.MakeYarnTable(0);
    plan.MakeYarnTable(1);
    MakeLayers(plan, 9, 9);
    plan.calc_warp();
    plan.calc_weft();
    // Cores at 1..3 and 5..7 (one pixel of shift in a pitch of 4).
    EXPECT_EQ(*plan.weftLayer->GetPointer(3, 1), 4 | kWeftCellBit);
    EXPECT_EQ(*plan.warpLayer->GetPointer(1, 3), 4);
    // The first end's hair left of its core wraps round to the last column;
    // the picks' hair takes rows 0, 3, 4, 5 and 8 across the whole width.
    EXPECT_EQ(*plan.hairLayer->GetPointer(8, 1), 4);
    EXPECT_EQ(*plan.hairLayer->GetPointer(1, 8), 4 | kWeftCellBit);
    EXPECT_EQ(*plan.hairLayer->GetPointer(1, 1), 0);

    plan.option.hairEffect = heShort;
    std::fill_n(plan.hairLayer->Elements(), 81, uint16_t(7));
    plan.calc_warp();
    EXPECT_EQ(*plan.hairLayer->GetPointer(1, 1), 7); // untouched
}

TEST(PlanLayersTest, ALayerNarrowerThanOneYarnIsReportedAndStaysEmpty) {
    TPlan plan;
    MakePlainDesign(plan);
    plan.MakeYarnTable(0);
    MakeLayers(plan, 3, 3);
    TestPrompter().Clear();
    plan.calc_warp();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].type, int(mtError));
    EXPECT_EQ(Cells(*plan.warpLayer), std::vector<uint16_t>(9, 0));
}

// A band of 64 rows over a layer of 300: the rows held at once keep their
// cells as the band takes later rows in the place of rows let go, and as it
// widens, up to the whole layer.
TEST(LayerRowsTest, ABandKeepsTheRowsHeldAsItWrapsAndWidens) {
    struct Band {
        TWorkingVector<uint16_t> store;
        TLayerRows rows{store, 3, 300, 64};
        void Write(int64_t from, int64_t to) {
            rows.Hold(to);
            for (int64_t y = from; y < to; ++y)
                std::fill_n(rows.Row(y), 3, uint16_t(y + 1));
        }
        bool Holds(int64_t from, int64_t to) const {
            for (int64_t y = from; y < to; ++y)
                if (rows.Row(y)[0] != y + 1 || rows.Row(y)[2] != y + 1) return false;
            return true;
        }
    };
    Band band;
    band.Write(0, 64);
    band.rows.Release(40);
    band.Write(64, 104); // in the place of rows 0..39
    EXPECT_EQ(band.store.size(), 64u * 3);
    EXPECT_TRUE(band.Holds(40, 104));
    band.Write(104, 200); // 160 rows held
    EXPECT_EQ(band.store.size(), 256u * 3);
    EXPECT_TRUE(band.Holds(40, 200));
    band.rows.Release(150);
    band.Write(200, 300);
    EXPECT_EQ(band.store.size(), 256u * 3);
    EXPECT_TRUE(band.Holds(150, 300));

    Band whole;
    whole.Write(0, 290); // more than half the layer: all of it
    EXPECT_EQ(whole.store.size(), 300u * 3);
    EXPECT_TRUE(whole.Holds(0, 290));
}

// A band over a layer whose rows come round every 70 rows holds just those
// 70, whatever rows are held and let go; only a band that has held no row
// yet takes a period, and only one shorter than the layer.
TEST(LayerRowsTest, ARepeatingBandHoldsOnePeriodForEveryRow) {
    TWorkingVector<uint16_t> store;
    TLayerRows rows(store, 3, 300, 64);
    EXPECT_FALSE(rows.Repeat(300));
    ASSERT_TRUE(rows.Repeat(70));
    EXPECT_EQ(rows.PaintedHeight(), 70);
    rows.Hold(70);
    for (int64_t y = 0; y < 70; ++y)
        std::fill_n(rows.Row(y), 3, uint16_t(y + 1));
    rows.Release(60);
    rows.Hold(300);
    EXPECT_EQ(store.size(), 70u * 3);
    for (int64_t y = 0; y < 300; ++y)
        ASSERT_EQ(rows.Row(y)[2], y % 70 + 1) << y;
    EXPECT_FALSE(rows.Repeat(35));

    TLayerRows whole(nullptr);
    EXPECT_FALSE(whole.Repeat(70));
}

// Rows whose cells come round every 7, left unlaid as straight picks leave
// their fresh rows for the crossing walk to read where the cells are kept:
// every other reader gets them whole, cells and colours, each from its own
// first column of the period, and so does a band that widens over them. A
// whole layer, read as a map, leaves none unlaid.
TEST(LayerRowsTest, RowsLeftUnlaidAreWholeForEveryOtherReader) {
    constexpr int32_t kWidth = 700;
    constexpr int64_t kPeriod = 7, kKept = kPeriod + TLayerRows::kPartRun;
    std::vector<uint16_t> cells(kKept), colours(kKept);
    for (size_t c = 0; c < size_t(kKept); ++c) {
        cells[c] = uint16_t(c % kPeriod + 1);
        colours[c] = uint16_t(1000 + c % kPeriod);
    }
    TWorkingVector<uint16_t> store;
    TLayerRows rows(store, kWidth, 300, 4, true);
    // Row y starts at column y of the period.
    const auto whole = [&](int64_t y) {
        for (int64_t x = 0; x < kWidth; ++x)
            if (rows.Row(y)[x] != (x + y) % kPeriod + 1 ||
                rows.ColourRow(y)[x] != 1000 + (x + y) % kPeriod)
                return false;
        return true;
    };
    rows.Hold(3);
    for (int64_t y = 0; y < 3; ++y)
        ASSERT_TRUE(rows.LeaveUnlaid({y, kPeriod, y, cells.data(), colours.data()}));
    ASSERT_NE(rows.Part(1), nullptr);
    EXPECT_EQ(rows.Part(1)->shift, 1);
    EXPECT_TRUE(whole(1));
    EXPECT_EQ(rows.Part(1), nullptr);
    rows.Hold(40); // wider than the band of four
    EXPECT_EQ(rows.Part(2), nullptr);
    EXPECT_TRUE(whole(0));
    EXPECT_TRUE(whole(2));

    TLayerRows map(nullptr);
    EXPECT_FALSE(map.LeaveUnlaid({0, kPeriod, 0, cells.data(), colours.data()}));
}

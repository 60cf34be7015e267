/*
 * Checks a plan's defaults, readiness, canvas buffers, map copying and map codes, then how design
 * windows register as the current design. The plan tests build their own plan or maps, so they
 * share nothing. The window test goes through process-wide state, the current record and a running
 * count, so it compares against the count read at its start.
 */
#include "Plan.h"

#include "CurrentDesign.h"
#include "PlanTestSupport.h"
#include "Productdatactype.h"

#include <gtest/gtest.h>

using namespace plantest;

TEST(PlanTest, ANewPlanIsEmptyWithTheDefaultSettings) {
    TPlan plan;
    EXPECT_FALSE(plan.IsReady());
    EXPECT_FALSE(plan.IsWoven());
    EXPECT_FALSE(plan.IsBackWoven());
    EXPECT_EQ(plan.dpi, 160);
    EXPECT_EQ(plan.option, TWeavingOption{});
    EXPECT_EQ(plan.option.tension, 50);
    EXPECT_EQ(plan.option.SimulationMode(), 0);
    ASSERT_TRUE(plan.yarnArrange && plan.textureArrange && plan.productData);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(plan.productTexts[size_t(i)], "0");
    EXPECT_EQ(plan.productTexts[8], "0.0000");
    EXPECT_EQ(plan.productText, "0");
    EXPECT_EQ(plan.oldFileFlag, 0);
    // Passes only if all four pointers are null, since one that is set makes the whole condition
    // true.
    EXPECT_FALSE(plan.frontMap || plan.frontPattern || plan.warpLayer || plan.slotImages[0]);
}

TEST(PlanTest, ReadinessFollowsTheArrangementsAndWovenTheMaps) {
    TPlan plan;
    plan.yarnArrange->WarpReady = 1;
    EXPECT_FALSE(plan.IsReady());
    plan.yarnArrange->WeftReady = 1;
    EXPECT_FALSE(plan.IsReady()); // the weave arrangement is not loaded
    plan.textureArrange->HasArrangement = 1;
    EXPECT_TRUE(plan.IsReady());
    plan.frontMap = std::make_unique<TYarnMap>(2, 2);
    plan.backMap = std::make_unique<TYarnMap>(2, 2);
    EXPECT_TRUE(plan.IsWoven());
    // Clearing drops the front map but leaves the back map, so the two woven checks part here.
    plan.ClearWeaving();
    EXPECT_FALSE(plan.IsWoven());
    EXPECT_TRUE(plan.IsBackWoven());
}

TEST(PlanTest, CanvasBuffersAreReplacedAndBothDroppedOnFailure) {
    TPlan plan;
    EXPECT_TRUE(plan.SetCanvasSize(30, 20));
    EXPECT_EQ(plan.columnBuffer.size(), 30u);
    EXPECT_EQ(plan.rowBuffer.size(), 20u);
    EXPECT_TRUE(plan.SetCanvasSize(5, 7));
    EXPECT_EQ(plan.columnBuffer.size(), 5u);
    EXPECT_EQ(plan.rowBuffer.size(), 7u);
    // The valid width does not survive the bad height: both buffers end empty, and the 5 and 7
    // entries from the previous call are gone too.
    EXPECT_FALSE(plan.SetCanvasSize(10, -1));
    EXPECT_TRUE(plan.columnBuffer.empty());
    EXPECT_TRUE(plan.rowBuffer.empty());
}

TEST(PlanTest, CopyMapTakesTheSourcesSizeAndKeepsTheLockState) {
    TYarnMap source(3, 2);
    uint16_t* cells = source.Lock();
    for (int i = 0; i < 6; ++i)
        cells[i] = uint16_t(100 + i);

    TYarnMap other(5, 5);
    ASSERT_TRUE(TPlan::CopyMap(&other, &source));
    EXPECT_EQ(other.Width(), 3);
    EXPECT_EQ(other.Height(), 2);
    EXPECT_EQ(other.Elements(), nullptr); // it was not locked
    // The cells helper locks a map when needed and restores its state, so the source stays locked
    // for the next copy.
    EXPECT_EQ(Cells(other), Cells(source));

    TYarnMap locked(3, 2);
    locked.Lock();
    ASSERT_TRUE(TPlan::CopyMap(&locked, &source));
    EXPECT_NE(locked.Elements(), nullptr);
    EXPECT_EQ(locked.Elements()[5], 105);

    TYarnMap unlockedSource(3, 2);
    // The source must already be locked by the caller; copying does not lock it and reports
    // failure instead.
    EXPECT_FALSE(TPlan::CopyMap(&locked, &unlockedSource));
}

TEST(PlanTest, MapCodesNameTheirFields) {
    // The low byte 0x4C is 76 = 9 x 8 + 4, giving colour index 9 and shade 4. The high byte 0x11
    // is 17 = 2 x 8 + 1, giving slot 2 and colourway 1. The weft bit adds 0x4000.
    const YarnMapCode weft = MakeMapCode(2, 1, 0x4C) | kWeftCellBit;
    EXPECT_EQ(MakeMapCode(2, 1, 0x4C), 0x114C);
    EXPECT_EQ(weft, 0x514C);
    EXPECT_EQ(MapCodeSlot(weft), 2);
    EXPECT_EQ(MapCodeColorway(weft), 1);
    EXPECT_EQ(MapCodeColorIndex(weft), 9);
    EXPECT_EQ(MapCodeShade(weft), 4);
    EXPECT_TRUE(MapCodeIsWeft(weft));
    // 0x8000 is a direct black, not an empty cell.
    EXPECT_TRUE(IsDirectColorCode(0x8000));
    EXPECT_FALSE(IsYarnPixelCode(0x8000));
    EXPECT_FALSE(IsYarnPixelCode(0));
}

TEST(MainImageRecordTest, TheCurrentRecordIsTheCoresCurrentDesign) {
    const int32_t before = MainImageCount;
    {
        TestWindow first(40, 30);
        TestWindow second(50, 60);
        EXPECT_EQ(first.windowIndex, before);
        EXPECT_EQ(second.windowIndex, before + 1);
        EXPECT_EQ(MainImageCount, before + 2);
        EXPECT_EQ(MainImageForm, &second);
        EXPECT_EQ(CurrentDesignSource(), &second);
        EXPECT_EQ(CurrentDesignPalette(), second.palette.get());
        second.canvasInfo.DPI = 160;
        EXPECT_EQ(CurrentDesignResolution(), 160);

        second.plan->frontMap = std::make_unique<TYarnMap>(1, 1);
        CurrentDesignClearWeaving();
        EXPECT_FALSE(second.plan->frontMap);

        int32_t w = 0, h = 0;
        ASSERT_TRUE(second.CanvasSize(w, h));
        EXPECT_EQ(w, 50);
        EXPECT_EQ(h, 60);
        EXPECT_EQ(second.BackgroundColor(), 0xFFFFFFu);
        EXPECT_EQ(second.colorsChanged, 1);
        EXPECT_EQ(second.rulerMode, 1);
        // Locals are destroyed in reverse order, so the second window goes while the first is
        // current, and the first goes last.
        SetMainImageForm(&first);
        EXPECT_EQ(CurrentDesignSource(), &first);
    }
    EXPECT_EQ(MainImageForm, nullptr);
    EXPECT_EQ(CurrentDesignSource(), nullptr);
    EXPECT_EQ(MainImageCount, before + 2); // never counts down
}

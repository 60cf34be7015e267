#include "Plan.h"

#include "PlanInternal.h"
#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <array>
#include <gtest/gtest.h>

using namespace plantest;

namespace {

std::unique_ptr<TYarnMap> Filled(int width, int height, uint16_t value) {
    auto map = NewLockedMap(width, height);
    std::fill_n(map->Elements(), width * height, value);
    return map;
}

// The five short stamps of each direction, row by row, X a hair cell.
const std::array<std::array<const char*, 5>, 3> kShortStamps[3] = {
    {{{"X..", "XX.", "..X", "..X", "X.."},
      {".X.", "..X", "..X", ".X.", "X.X"},
      {"..X", ".X.", "XX.", "X..", ".X."}}},
    {{{"X..", "X..", "..X", "..X", "XXX"},
      {"XX.", ".XX", ".X.", "XXX", ".X."},
      {"..X", "..X", "XXX", "X..", "..X"}}},
    {{{"X..", ".X.", "..X", "..X", "X.."},
      {".X.", "..X", "..X", ".X.", "X.."},
      {"X..", "..X", "XX.", ".X.", ".X."}}},
};

} // namespace

TEST(PlanInterlaceTest, CrossingsAreCutAtTheMapAndLeaveGapsAlone) {
    TPlan plan;
    plan.warpLayer = Filled(14, 6, 5);
    *plan.warpLayer->GetPointer(11, 0) = 0; // a gap in the yarn
    auto side = Filled(14, 6, 9);
    plan.crossX = 10;
    plan.crossY = 0;
    plan.warpYarnPx = 2.5;
    plan.weftYarnPx = 1.0;
    plan.CopyWarpCrossing(side.get());
    EXPECT_EQ(*side->GetPointer(9, 0), 9);
    EXPECT_EQ(*side->GetPointer(10, 0), 5);
    EXPECT_EQ(*side->GetPointer(11, 0), 9); // the gap shows what lay there
    EXPECT_EQ(*side->GetPointer(12, 0), 5);
    EXPECT_EQ(*side->GetPointer(13, 0), 9);
    EXPECT_EQ(*side->GetPointer(10, 1), 9);

    // Past the last column and row: only what lies inside is copied.
    plan.crossX = 12;
    plan.crossY = 4;
    plan.warpYarnPx = 5;
    plan.weftYarnPx = 5;
    plan.CopyWarpCrossing(side.get());
    EXPECT_EQ(*side->GetPointer(13, 5), 5);
    EXPECT_EQ(*side->GetPointer(0, 4), 9); // nothing wraps
    EXPECT_EQ(*side->GetPointer(12, 3), 9);
}

TEST(PlanInterlaceTest, ActualHairKeepsTheShareOfItsRatio) {
    const int width = 60, height = 50;
    for (int ratio = 0; ratio <= 7; ++ratio) {
        SCOPED_TRACE(ratio);
        TPlan plan;
        plan.option.hairEffect = heActual;
        plan.option.hairRatio = ratio;
        plan.hairLayer = NewLockedMap(width, height);
        for (int i = 0; i < width * height; ++i)
            plan.hairLayer->Elements()[i] = i % 3 ? uint16_t(100 + i) : 0;
        auto front = Filled(width, height, 1);
        auto back = Filled(width, height, 2);
        QbRandom::SetState(777);
        plan.MakeHairEffect(front.get(), back.get());

        ReferenceRandom random(777);
        int kept = 0, offered = 0;
        for (int i = 0; i < width * height; ++i) {
            const uint16_t hair = plan.hairLayer->Elements()[i];
            if (!hair) continue;
            ++offered;
            bool keep = true;
            switch (ratio) {
            case 0:
                keep = random(5) == 0;
                break;
            case 1:
                keep = random(4) == 0;
                break;
            case 2:
                keep = random(3) == 0;
                break;
            case 3:
                keep = random(2) != 0;
                break;
            case 4:
                keep = random(3) != 0;
                break;
            case 5:
                keep = random(4) != 0;
                break;
            case 6:
                keep = random(5) != 0;
                break;
            default:
                break;
            }
            kept += keep;
            ASSERT_EQ(front->Elements()[i], keep ? hair : 1) << i;
        }
        const double expected[] = {0.2, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8, 1.0};
        EXPECT_NEAR(double(kept) / offered, expected[ratio], 0.03);
        EXPECT_EQ(Cells(*back), std::vector<uint16_t>(size_t(width * height), 2)); // no back side
    }
}

TEST(PlanInterlaceTest, StampsDrawEveryThreePixelsAndWrapRound) {
    for (int direction = 0; direction < 3; ++direction) {
        SCOPED_TRACE(direction);
        const int width = 10, height = 7;
        TPlan plan;
        plan.option.hairEffect = heShort;
        plan.option.hairDirection = direction;
        plan.option.backSide = 1;
        auto front = NewLockedMap(width, height);
        for (int i = 0; i < width * height; ++i)
            front->Elements()[i] = uint16_t(1 + i);
        auto back = Filled(width, height, 0);
        std::vector<uint16_t> expected = Cells(*front);
        QbRandom::SetState(4242);
        plan.MakeHairEffect(front.get(), back.get());

        ReferenceRandom random(4242);
        for (int y = 0; y < height; y += 3) {
            for (int x = 0; x < width; x += 3) {
                const int sx = (x + random(2)) % width;
                int sy = (y + random(2)) % height;
                const int a = random(3), b = random(3);
                const uint16_t sample =
                    expected[size_t(((sy + a) % height) * width + (sx + b) % width)];
                const auto& stamp = kShortStamps[direction];
                const int k = random(5);
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j)
                        if (stamp[size_t(i)][size_t(k)][j] == 'X')
                            expected[size_t(sy * width + (sx + j) % width)] = sample;
                    sy = (sy + 1) % height;
                }
            }
        }
        EXPECT_EQ(Cells(*front), expected);
        // The empty back map gets no hair, but its blocks draw all the same:
        // 4 blocks across, 3 down, 4 numbers each.
        for (int i = 0; i < 48; ++i)
            random.Next();
        EXPECT_EQ(QbRandom::Next(), random.Next());
        EXPECT_EQ(Cells(*back), std::vector<uint16_t>(size_t(width * height), 0));
    }
}

TEST(PlanInterlaceTest, NoHairLeavesTheMapsAsTheyAre) {
    TPlan plan;
    auto front = Filled(6, 6, 3);
    for (uint8_t effect : {uint8_t(heNone), uint8_t(9)}) {
        plan.option.hairEffect = effect;
        const uint32_t state = QbRandom::State();
        plan.MakeHairEffect(front.get(), nullptr);
        EXPECT_EQ(QbRandom::State(), state);
    }
    plan.option.hairEffect = heLong;
    plan.option.hairDirection = 7; // only a damaged file holds this
    plan.MakeHairEffect(front.get(), nullptr);
    EXPECT_EQ(Cells(*front), std::vector<uint16_t>(36, 3));
}

namespace {

// An old design of one-pixel yarns on a canvas 20 x 4: warp red in slot 0,
// weft blue in slot 1, a weave array of three rows.
class OldDesignTest : public ::testing::Test {
protected:
    void SetUp() override {
        plan.oldFileFlag = 1;
        SetSlot(plan, 0, MakeYarn(4, 1, 1, 1.0, {Colour(255, 0, 0)}));
        SetSlot(plan, 1, MakeYarn(4, 1, 1, 1.0, {Colour(0, 0, 255)}));
        plan.yarnArrange->Rows[0] = {Row(1, 1, 160)};
        plan.yarnArrange->Rows[1] = {Row(9, 1, 160)};
        MarkReady(plan);
        TTextureArrange& t = *plan.textureArrange;
        SetWeave(0, 1, 1, {1});
        SetWeave(1, 1, 1, {0});
        SetWeave(2, 2, 1, {1, 0});
        t.ArrayRows = {{1, 8, 8}, {2, 4, 4}, {3, 4, 8}};
        t.TextureCount = 3;
        t.HasArrangement = 1;
        canvas.Create(20, 4, 16, nullptr);
    }
    void SetWeave(int slot, int ends, int picks, std::vector<uint8_t> cells) {
        TTextureChoice& s = plan.textureArrange->Slots[size_t(slot)];
        s.Width = int16_t(ends);
        s.Height = int16_t(picks);
        s.Cells = std::move(cells);
    }

    TPlan plan;
    TMorvatBitmap canvas;
    static constexpr uint16_t kWarp = 4, kWeft = 4 + 2048 + kWeftCellBit;
};

} // namespace

TEST_F(OldDesignTest, TheWeaveArrayDecidesEveryCrossing) {
    plan.calc_weave(&canvas);
    ASSERT_TRUE(plan.frontMap && plan.backMap);
    EXPECT_EQ(plan.frontMap->Width(), 20);
    EXPECT_EQ(plan.frontMap->Height(), 4);
    EXPECT_FALSE(plan.warpLayer || plan.weftLayer || plan.hairLayer);
    EXPECT_TRUE(plan.yarnTable[0].empty());
    EXPECT_EQ(plan.frontMap->Elements(), nullptr); // left unlocked
    const std::vector<uint16_t> front = Cells(*plan.frontMap), back = Cells(*plan.backMap);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 19; ++x) {
            const bool warpUp = x < 8 || (x >= 12 && (x - 12) % 2 == 0);
            EXPECT_EQ(front[size_t(y * 20 + x)], warpUp ? kWarp : kWeft) << x << "," << y;
            EXPECT_EQ(back[size_t(y * 20 + x)], warpUp ? kWeft : kWarp) << x << "," << y;
        }
    }
}

// A weave of two picks in the array: every pick crosses the same ends,
// the weave row it takes follows the pick.
TEST_F(OldDesignTest, AnArrayWeaveOfTwoPicksTakesItsRowByThePick) {
    SetWeave(2, 2, 2, {1, 0, 0, 1});
    plan.calc_weave(&canvas);
    ASSERT_TRUE(plan.frontMap);
    const std::vector<uint16_t> front = Cells(*plan.frontMap);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 19; ++x) {
            const bool warpUp = x < 8 || (x >= 12 && (x - 12) % 2 == y % 2);
            EXPECT_EQ(front[size_t(y * 20 + x)], warpUp ? kWarp : kWeft) << x << "," << y;
        }
}

// Weaves of two and of three picks side by side: the picks meet six
// different pairs of weave rows before the pairs come round again, and each
// pick takes the rows of its own number.
TEST_F(OldDesignTest, ArrayWeavesOfDifferentHeightsEachFollowThePick) {
    SetWeave(1, 1, 3, {1, 0, 0});
    SetWeave(2, 2, 2, {1, 0, 0, 1});
    canvas.Create(20, 14, 16, nullptr);
    plan.calc_weave(&canvas);
    ASSERT_TRUE(plan.frontMap && plan.backMap);
    ASSERT_EQ(plan.frontMap->Height(), 14);
    const std::vector<uint16_t> front = Cells(*plan.frontMap), back = Cells(*plan.backMap);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x) {
            const bool warpUp =
                x < 8 || (x < 12 ? y % 3 == 0 : (x - 12) % 2 == y % 2);
            EXPECT_EQ(front[size_t(y * 20 + x)], warpUp ? kWarp : kWeft) << x << "," << y;
            EXPECT_EQ(back[size_t(y * 20 + x)], warpUp ? kWeft : kWarp) << x << "," << y;
        }
}

TEST_F(OldDesignTest, AnArrayRowNamingAnEmptySlotIsRefused) {
    plan.textureArrange->ArrayRows[1].TextureNo = 9;
    TestPrompter().Clear();
    plan.calc_weave(&canvas);
    EXPECT_FALSE(plan.frontMap);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    plan.textureArrange->ArrayRows.clear();
    plan.calc_weave(&canvas);
    EXPECT_EQ(TestPrompter().shown().size(), 2u);
}

TEST_F(OldDesignTest, RowsWithoutYarnsToCrossEndTheWalk) {
    // Warp rows of no threads and of yarns too fine to lay: the laying
    // reports them, and the crossing walk ends instead of waiting for a row.
    plan.yarnArrange->Rows[0] = {Row(1, 0, 160), Row(1, 1, 1e9)};
    TestPrompter().Clear();
    plan.calc_weave(&canvas);
    ASSERT_TRUE(plan.frontMap);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(Cells(*plan.frontMap)[0], kWeft); // only the weft was laid

    // A weft side not marked ready lays one pass and is crossed to the end.
    MarkReady(plan);
    plan.yarnArrange->Rows[0] = {Row(1, 1, 160)};
    plan.yarnArrange->WeftReady = 0;
    plan.calc_weave(&canvas);
    EXPECT_EQ(Cells(*plan.frontMap)[0], kWarp);
}

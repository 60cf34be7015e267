#include "Plan.h"

#include "ErrorLog.h"
#include "PlanTestSupport.h"
#include "Progress.h"
#include "TestEnvironment.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

using namespace plantest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

class RecordingProgress : public ProgressSink {
public:
    void SetMax(double max) override { events.push_back(-max); }
    void SetPosition(double position) override { events.push_back(position); }
    void Finish() override { events.push_back(1000); }
    std::vector<double> events;
};

class WeavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlainDesign(plan);
        QbRandom::Reset();
    }
    TestWindow window{64, 64};
    TPlan& plan = *window.plan;
};

// The cells of the plain weave of 4-pixel yarns: warp up where the pick
// and the end are both even or both odd.
bool WarpOnTop(int x, int y, int yarn) {
    return (x / yarn) % 2 == (y / yarn) % 2;
}

} // namespace

TEST_F(WeavingTest, APlainWeaveGivesTheCellsWorkedOutByHand) {
    RecordingProgress progress;
    SetProgressSink(&progress);
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
    SetProgressSink(nullptr);
    EXPECT_TRUE(plan.IsWoven());
    EXPECT_EQ(plan.dpi, 160);
    EXPECT_EQ(plan.option.repeatWidth, 9);
    EXPECT_EQ(plan.option.repeatHeight, 9);
    EXPECT_EQ(plan.repeatCount[0], 1);
    EXPECT_EQ(plan.lowTableA[0], (std::vector<int32_t>{8}));
    // Without actual hair the warp and weft layers are bands of rows, and
    // no whole layer is held; the hair layer stays for the next weave,
    // unlocked.
    EXPECT_FALSE(plan.warpLayer || plan.weftLayer);
    ASSERT_TRUE(plan.hairLayer);
    EXPECT_FALSE(plan.hairLayer->Elements());
    EXPECT_TRUE(plan.yarnTable[0].empty() && plan.yarnTable[1].empty());

    const uint16_t warp = 4, weft = 4 + 2048 + kWeftCellBit;
    const std::vector<uint16_t> front = Cells(*plan.frontMap), back = Cells(*plan.backMap);
    ASSERT_EQ(front.size(), 81u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(front[size_t(y * 9 + x)], WarpOnTop(x, y, 4) ? warp : weft) << x << "," << y;
            EXPECT_EQ(back[size_t(y * 9 + x)], WarpOnTop(x, y, 4) ? weft : warp) << x << "," << y;
        }
    // The extra column shows the weft, the extra row the warp.
    EXPECT_EQ(front[8], weft);
    EXPECT_EQ(front[size_t(8 * 9)], warp);

    ASSERT_TRUE(plan.frontPattern && plan.backPattern);
    ASSERT_EQ(plan.frontPattern->Width, 8);
    ASSERT_EQ(plan.frontPattern->Height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(TopRow(*plan.frontPattern, y)[x], WarpOnTop(x, y, 4) ? kRed555 : kBlue555);
            EXPECT_EQ(TopRow(*plan.backPattern, y)[x], WarpOnTop(x, y, 4) ? kBlue555 : kRed555);
        }

    // Percent steps on a bar of 100, in order, finished at the end.
    ASSERT_GE(progress.events.size(), 3u);
    EXPECT_EQ(progress.events.front(), -100);
    EXPECT_EQ(progress.events.back(), 1000);
    EXPECT_EQ(progress.events[progress.events.size() - 2], 100);
    for (size_t i = 2; i + 1 < progress.events.size(); ++i)
        EXPECT_GE(progress.events[i], progress.events[i - 1]);

    // Drawn again from the maps: the same pictures.
    const std::vector<uint16_t> woven = Pixels(*plan.frontPattern);
    plan.frontPattern.reset();
    plan.GetFrontPatternBitmap();
    ASSERT_TRUE(plan.frontPattern);
    EXPECT_EQ(Pixels(*plan.frontPattern), woven);
}

TEST_F(WeavingTest, TheSameDesignWeavesTheSameFromTheSamePointOfTheSequence) {
    // Yarns of several colours along their pictures and a loose tension, so
    // that phases and wobble show.
    std::vector<uint8_t> pixels(24 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(((i % 24) / 6) * 8 + 4);
    const std::vector<TColorData> colours = {Colour(255, 0, 0), Colour(0, 255, 0),
                                             Colour(0, 0, 255), Colour(255, 255, 0)};
    SetSlot(plan, 0, MakeYarn(24, 3, 3, 3.0, colours, pixels));
    SetSlot(plan, 1, MakeYarn(24, 3, 3, 3.0, colours, pixels));
    plan.option.modeFlag = 1;
    plan.option.tension = 10;
    plan.yarnArrange->Rows[0] = {Row(1, 6, 20), Row(9, 4, 24)};
    plan.yarnArrange->Rows[1] = {Row(9, 5, 20), Row(1, 3, 30)};

    QbRandom::SetState(31337);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    const std::vector<uint16_t> front = Pixels(*plan.frontPattern),
                                back = Pixels(*plan.backPattern);
    QbRandom::SetState(31337);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    EXPECT_EQ(Pixels(*plan.frontPattern), front);
    EXPECT_EQ(Pixels(*plan.backPattern), back);
    // From another point of the sequence the fabric differs.
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    EXPECT_NE(Pixels(*plan.frontPattern), front);
}

TEST_F(WeavingTest, PrintResolutionFillsItsOwnFieldsAndLeavesTheScreensAlone) {
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 0, 160));
    const std::vector<uint16_t> screen = Pixels(*plan.frontPattern);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 480));
    EXPECT_EQ(plan.dpi, 160);
    EXPECT_EQ(plan.option.repeatWidth, 9); // kept from the screen weaving
    ASSERT_TRUE(plan.frontMapHigh && plan.backMapHigh && plan.frontPatternHigh);
    EXPECT_FALSE(plan.backPatternHigh);
    EXPECT_EQ(plan.frontMapHigh->Width(), 25);
    EXPECT_EQ(plan.highTableA[0], (std::vector<int32_t>{24}));
    EXPECT_EQ(Pixels(*plan.frontPattern), screen);
    ASSERT_EQ(plan.frontPatternHigh->Width, 24);
    ASSERT_EQ(plan.frontPatternHigh->Height, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(TopRow(*plan.frontPatternHigh, y)[x],
                      WarpOnTop(x, y, 12) ? kRed555 : kBlue555)
                << x << "," << y;
}

TEST_F(WeavingTest, HairWeavesAtTheScreenResolutionWithVariantsForSmallRepeats) {
    plan.option.hairEffect = heActual;
    plan.dpi = 480; // left over by something else
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 480));
    EXPECT_EQ(plan.hairVariantCount, 0);
    EXPECT_TRUE(plan.frontPattern);
    EXPECT_FALSE(plan.frontMapHigh);

    plan.option.hairEffect = heShort;
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 1, 160)); // 81 cells of a canvas of 4096
    EXPECT_EQ(plan.hairVariantCount, 5);
    EXPECT_TRUE(plan.frontHairMaps[4]);
    EXPECT_FALSE(plan.frontHairPatterns[0]); // the back alone was asked for
    EXPECT_FALSE(plan.backHairMaps[0]);
    EXPECT_TRUE(plan.backPattern);

    plan.option.backSide = 1;
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(plan.frontHairPatterns[size_t(i)] && plan.backHairPatterns[size_t(i)]);
        EXPECT_EQ(plan.frontHairPatterns[size_t(i)]->Width, 8);
    }

    TestWindow small(12, 12); // 81 cells of 144: no variants
    MakePlainDesign(*small.plan);
    small.plan->option.hairEffect = heLong;
    ASSERT_TRUE(small.plan->MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(small.plan->hairVariantCount, 0);
}

TEST_F(WeavingTest, ExactSizePatternsTakeTheRealSizeAndTheMapsTheWholePixels) {
    SetSlot(plan, 0, MakeYarn(8, 5, 5, 5.0, {Colour(255, 0, 0)}));
    SetSlot(plan, 1, MakeYarn(8, 5, 5, 5.0, {Colour(0, 0, 255)}));
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(plan.frontMap->Width(), 11);  // 2 yarns of 5 pixels, one more
    EXPECT_EQ(plan.frontPattern->Width, 8); // 2 threads at 40 per inch
    EXPECT_EQ(plan.frontPattern->Height, 8);

    plan.option.exactColor = 1;
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(plan.frontPattern->Width, 10);
}

TEST_F(WeavingTest, AWeaveOfOneRaisedCellShowsTheWarpInFrontAndTheWeftBehind) {
    SetPattern(plan, 1, 1, {1});
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    EXPECT_EQ(Pixels(*plan.frontPattern), std::vector<uint16_t>(64, kRed555));
    EXPECT_EQ(Pixels(*plan.backPattern), std::vector<uint16_t>(64, kBlue555));
}

TEST_F(WeavingTest, DegenerateDesignsAreRefusedAndLeaveThePlanAsItWas) {
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    const std::vector<uint16_t> before = Pixels(*plan.frontPattern);
    RecordingProgress progress;
    SetProgressSink(&progress);

    plan.yarnArrange->Rows[1].clear(); // no weft rows
    plan.dpi = 480;
    EXPECT_FALSE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(plan.dpi, 160);
    EXPECT_TRUE(progress.events.empty());
    MakePlainDesign(plan);

    SetPattern(plan, 0, 0, {}); // a weave of no ends
    EXPECT_FALSE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    SetPattern(plan, 2, 2, {1, 0, 0, 1});

    plan.yarnArrange->Rows[0] = {Row(1, 0, 40), Row(0, 2, 40)}; // stripes of nothing
    EXPECT_FALSE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(Pixels(*plan.frontPattern), before);
    SetProgressSink(nullptr);

    // A yarn of no width lays nothing; the fabric shows only the weft.
    MakePlainDesign(plan);
    plan.yarnArrange->Slots[0].Yarn->CoreThickness = 0;
    plan.yarnArrange->Slots[0].Yarn->Thickness = 0;
    TestPrompter().Clear();
    EXPECT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(TestPrompter().shown().size(), 1u); // the warp laying reports it
    EXPECT_EQ(Pixels(*plan.frontPattern), std::vector<uint16_t>(64, kBlue555));
}

TEST(WeavingLimitsTest, ADesignTooLargeForAPictureFailsCleanly) {
    TestWindow window(64, 64);
    TPlan& plan = *window.plan;
    MakePlainDesign(plan);
    // A canvas record far larger than any picture may be, without a bitmap.
    window.canvasBitmap = nullptr;
    window.canvasInfo.Width = 60000;
    window.canvasInfo.Height = 60000;
    plan.yarnArrange->Rows[0] = {Row(1, 20000, 1)};
    plan.yarnArrange->Rows[1] = {Row(9, 20000, 1)};
    EXPECT_FALSE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(plan.dpi, 160);
    EXPECT_FALSE(plan.warpLayer || plan.frontMap);
    EXPECT_FALSE(plan.MakeWeaving(nullptr, kWhite, 0, 480));
}

TEST_F(WeavingTest, AFirstRowWithoutYarnTakesTheRoomTheTablesGiveIt) {
    QbRandom::SetState(5);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    const std::vector<uint16_t> plain = Pixels(*plan.frontPattern);
    // Exact Size passes over it: the same fabric.
    plan.yarnArrange->Rows[0].insert(plan.yarnArrange->Rows[0].begin(), Row(0, 2, 40));
    QbRandom::SetState(5);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    EXPECT_EQ(Pixels(*plan.frontPattern), plain);
    // Normal Mode gives it the first group's width: an empty stripe of weft.
    plan.option.modeFlag = 1;
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    ASSERT_EQ(plan.frontPattern->Width, 16);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(TopRow(*plan.frontPattern, 0)[x], kBlue555) << x;
    EXPECT_EQ(TopRow(*plan.frontPattern, 0)[8], kRed555);
}

// ---------------------------------------------------------------------------
// The fabric of every way of weaving, as checksums of the maps and pictures

namespace {

// FNV-1a over the cells of a map or the pixels of a picture, with its size.
uint64_t Checksum(uint64_t hash, const uint16_t* cells, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        hash = (hash ^ (cells[i] & 0xFF)) * 0x100000001B3ull;
        hash = (hash ^ (cells[i] >> 8)) * 0x100000001B3ull;
    }
    return (hash ^ uint64_t(count)) * 0x100000001B3ull;
}

void AddMap(uint64_t& hash, const std::unique_ptr<TYarnMap>& map) {
    if (!map) return;
    const bool wasLocked = map->Elements() != nullptr;
    map->Lock();
    hash = Checksum(hash, map->Elements(), int64_t(map->Width()) * map->Height());
    if (!wasLocked) map->Unlock();
}

void AddPicture(uint64_t& hash, const std::unique_ptr<TMorvatBitmap>& bitmap) {
    if (!bitmap) return;
    const std::vector<uint16_t> pixels = Pixels(*bitmap);
    hash = Checksum(hash, pixels.data(), int64_t(pixels.size()));
}

// Every map and picture the plan holds.
uint64_t FabricChecksum(const TPlan& plan) {
    uint64_t hash = 0xCBF29CE484222325ull;
    AddMap(hash, plan.frontMap);
    AddMap(hash, plan.backMap);
    AddMap(hash, plan.frontMapHigh);
    AddMap(hash, plan.backMapHigh);
    AddPicture(hash, plan.frontPattern);
    AddPicture(hash, plan.backPattern);
    AddPicture(hash, plan.frontPatternHigh);
    AddPicture(hash, plan.backPatternHigh);
    for (int i = 0; i < TPlan::kHairVariantMax; ++i) {
        AddMap(hash, plan.frontHairMaps[size_t(i)]);
        AddMap(hash, plan.backHairMaps[size_t(i)]);
        AddPicture(hash, plan.frontHairPatterns[size_t(i)]);
        AddPicture(hash, plan.backHairPatterns[size_t(i)]);
    }
    return hash;
}

struct WayOfWeaving {
    const char* name;
    uint8_t modeFlag, exactColor;
    int32_t tension;
    uint8_t hair;
    uint8_t backSide;
    int16_t side;
    int32_t dpi;
    uint64_t checksum;
};

// Shaded yarns of 24 x 9 pixels round a core of 5 (one dyed, one with
// gaps), stripes of three densities and a broken twill, woven from a fixed
// point of the sequence on a canvas that holds some repeats.
void MakeShadedDesign(TPlan& plan, const WayOfWeaving& way) {
    const std::vector<TColorData> colours = {Colour(200, 40, 40), Colour(40, 200, 40),
                                             Colour(40, 40, 200)};
    std::vector<uint8_t> shaded(24 * 9), gaps(24 * 9);
    std::vector<uint16_t> dyed(24 * 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 24; ++x) {
            const size_t i = size_t(y * 24 + x);
            shaded[i] = uint8_t(((x / 6 + y) % 3) * 8 + 4 + (x + y) % 3 - 1);
            gaps[i] = (x + 2 * y) % 5 == 0 ? 0 : uint8_t(((x / 8) % 3) * 8 + 1 + (x * y) % 7);
            dyed[i] = (x + y) % 7 == 0 ? 0 : uint16_t((x * 1000 + y * 77) & 0x7FFF);
        }
    SetSlot(plan, 0, MakeYarn(24, 9, 5, 5.0, colours, shaded));
    SetSlot(plan, 1, MakeYarn(24, 9, 5, 5.0, colours, gaps));
    SetSlot(plan, 2, MakeDyedYarn(24, 9, 5, 5.0, dyed));
    plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 6, 32), Row(MakeYarnCode(2, 0), 4, 28),
                                 Row(MakeYarnCode(1, 0), 5, 40)};
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 7, 36), Row(MakeYarnCode(0, 0), 3, 24),
                                 Row(MakeYarnCode(2, 0), 4, 30)};
    SetPattern(plan, 5, 4, {1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1});
    MarkReady(plan);
    plan.option.modeFlag = way.modeFlag;
    plan.option.exactColor = way.exactColor;
    plan.option.tension = way.tension;
    plan.option.hairEffect = way.hair;
    plan.option.hairRatio = 3;
    plan.option.backSide = way.backSide;
}

// The checksums were taken from the weaving before its buffers were kept
// between weaves; they must not change with any rework of the simulation.
const WayOfWeaving kWaysOfWeaving[] = {
    {"ExactSize", 0, 0, 50, heNone, 0, 2, 160, 0xFB79A18541BAC14Full},
    {"ExactSizeLoose", 0, 0, 20, heNone, 0, 2, 160, 0x8406251C99FDDEB7ull},
    {"ExactColor", 0, 1, 30, heNone, 0, 2, 160, 0xA74B4550F0DFDB6Full},
    {"NormalMode", 1, 0, 20, heNone, 0, 2, 160, 0xFF5E1C08E223A66Bull},
    {"Correction", 1, 1, 15, heNone, 0, 2, 160, 0x89EFF1266E607DD8ull},
    {"ActualHair", 1, 0, 20, heActual, 1, 2, 160, 0xC02C0D814F936A49ull},
    {"StampedHair", 0, 0, 50, heNormal, 1, 2, 160, 0x04AB8839A1B23AD5ull},
    {"StampedHairFront", 1, 0, 25, heShort, 0, 0, 160, 0x94E0F51D0FBFED19ull},
    {"Print480", 0, 0, 30, heNone, 0, 0, 480, 0xDCB1B54D14E633ABull},
    {"Print480NormalMode", 1, 0, 20, heNone, 0, 2, 480, 0xA922EA5E96EB5B95ull},
};

// Cases are named by their way in the test list.
void PrintTo(const WayOfWeaving& way, std::ostream* out) {
    *out << way.name;
}

class WaysOfWeavingTest : public testing::TestWithParam<WayOfWeaving> {};

} // namespace

TEST_P(WaysOfWeavingTest, WeaveTheFabricTheyAlwaysHave) {
    const WayOfWeaving& way = GetParam();
    TestWindow window(300, 220);
    TPlan& plan = *window.plan;
    MakeShadedDesign(plan, way);
    QbRandom::SetState(2024);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, way.side, way.dpi));
    const uint64_t first = FabricChecksum(plan);
    EXPECT_EQ(first, way.checksum);

    // Woven again by the same plan after a change and back, from the same
    // point of the sequence: nothing of the other weaving shows.
    std::swap(plan.yarnArrange->Rows[0][0], plan.yarnArrange->Rows[0][2]);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, way.side, way.dpi));
    std::swap(plan.yarnArrange->Rows[0][0], plan.yarnArrange->Rows[0][2]);
    QbRandom::SetState(2024);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, way.side, way.dpi));
    EXPECT_EQ(FabricChecksum(plan), first);
}

INSTANTIATE_TEST_SUITE_P(Checksums, WaysOfWeavingTest, testing::ValuesIn(kWaysOfWeaving),
                         [](const testing::TestParamInfo<WayOfWeaving>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WeavingTest, BillionsOfThreadsAtNoDensityWeaveWithinTheCanvas) {
    // Rows a damaged design can hold: every mode weaves them, or refuses,
    // with the sums held at their limits and the fabric inside the canvas.
    plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 2000000000, 1e-300, 2000000000),
                                 Row(MakeYarnCode(0, 0), 2, 40)};
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 2000000000, 1e-300),
                                 Row(MakeYarnCode(1, 0), 5, 160, 1, rmNormal, 1e300)};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        plan.option.modeFlag = uint8_t(mode / 2);
        plan.option.exactColor = uint8_t(mode % 2);
        if (!plan.MakeWeaving(&window.canvas, kWhite, 2, 160)) continue;
        EXPECT_LE(plan.frontPattern->Width, window.canvas.Width);
        EXPECT_LE(plan.frontPattern->Height, window.canvas.Height);
    }
}

// Stripes whose yarns fill them exactly: at exact size every group keeps
// its pixels, and the picture takes the map's colours as they are.
TEST(ExactSizeAsIsTest, StripesTheirYarnsFillWeaveTheFabricTheyAlwaysHave) {
    TestWindow window(300, 220);
    TPlan& plan = *window.plan;
    MakeShadedDesign(plan, kWaysOfWeaving[0]);
    for (auto& side : plan.yarnArrange->Rows)
        for (YarnArrayRow& row : side)
            row = Row(row.YarnCode, row.ThreadCount, 32.0);
    QbRandom::SetState(2024);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    EXPECT_EQ(plan.lowExactPx[0], plan.lowRepeatPx[0]);
    EXPECT_EQ(FabricChecksum(plan), 0xB910AD0B7925BABEull);
}

// A group whose last stripe is a little sparser than the rest, on each
// side: the group is a pixel wider at exact size than its yarns lay it, so
// the picture gives it more pixels than the map has, across and along. The
// checksum was taken with the picture coloured row by row.
TEST(ExactSizeWidenedTest, AGroupWiderThanItsYarnsWeavesTheFabricItAlwaysHas) {
    TestWindow window(300, 220);
    TPlan& plan = *window.plan;
    MakeShadedDesign(plan, kWaysOfWeaving[0]);
    plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 20, 32), Row(MakeYarnCode(2, 0), 1, 31.5),
                                 Row(MakeYarnCode(2, 0), 4, 28), Row(MakeYarnCode(1, 0), 5, 40)};
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 20, 32), Row(MakeYarnCode(0, 0), 1, 31.5),
                                 Row(MakeYarnCode(0, 0), 3, 24), Row(MakeYarnCode(2, 0), 4, 30)};
    MarkReady(plan);
    QbRandom::SetState(2024);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    for (int side = 0; side < 2; ++side) {
        const std::vector<int32_t>& map = plan.lowTableA[size_t(side)];
        const std::vector<int32_t>& picture = plan.lowTableB[size_t(side)];
        bool widened = false;
        for (size_t g = 0; g < std::min(map.size(), picture.size()); ++g)
            widened = widened || (map[g] > 0 && map[g] < picture[g]);
        EXPECT_TRUE(widened) << side;
    }
    EXPECT_EQ(FabricChecksum(plan), 0x05CEFEF8DB5A576Aull);
}

namespace {

// The shaded design in Normal mode with a thin yarn of one pixel's core in
// slot 3, for the picks that wander.
void MakeWanderingDesign(TPlan& plan) {
    MakeShadedDesign(plan, kWaysOfWeaving[3]);
    std::vector<uint8_t> thin(24 * 3);
    for (size_t i = 0; i < thin.size(); ++i)
        thin[i] = uint8_t(((i % 24) / 8) * 8 + 2 + i % 3);
    SetSlot(plan, 3, MakeYarn(24, 3, 1, 1.0, {Colour(90, 90, 30), Colour(30, 90, 90)}, thin));
}

} // namespace

// Thin picks with much room in their stripes, at the loosest tension,
// wander far from where they start: every one is laid before the crossing
// walk reaches any row it reaches. The checksum was taken with both layers
// laid whole before the walk.
TEST(WanderingPicksTest, ThinPicksFarFromTheirStartWeaveTheFabricTheyAlwaysHave) {
    TestWindow window(300, 220);
    TPlan& plan = *window.plan;
    MakeWanderingDesign(plan);
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(3, 0), 3, 40), Row(MakeYarnCode(1, 0), 4, 30),
                                 Row(MakeYarnCode(3, 0), 2, 36)};
    MarkReady(plan);
    plan.option.tension = 5;
    QbRandom::SetState(77);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
    EXPECT_EQ(FabricChecksum(plan), 0xFB499930CF02B64Cull);
}

// A lone thin pick in a stripe of its own, at the loosest tension: the pick
// is as tall as its stripe and wanders across most of it, further than the
// rows the weave works in at a time usually reach. The checksums were taken
// with both layers laid whole before the walk.
TEST(WanderingPicksTest, PicksReachingFarBelowTheWalkWeaveTheFabricTheyAlwaysHave) {
    struct Case {
        double density; // of the lone pick's stripe, per inch
        uint64_t checksum;
    };
    const Case cases[] = {
        {1.2, 0xD7E6E5956C882C67ull}, // the pick nearly the whole repeat
        {2.0, 0x6549E552B8DF81E7ull},
        {3.0, 0xF22ABC644190E77Dull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        TestWindow window(300, 220);
        TPlan& plan = *window.plan;
        MakeWanderingDesign(plan);
        plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(3, 0), 1, c.density),
                                     Row(MakeYarnCode(1, 0), 4, 30)};
        MarkReady(plan);
        plan.option.tension = 5;
        QbRandom::SetState(77);
        ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
        EXPECT_EQ(FabricChecksum(plan), c.checksum);
        // Again, with what the first weave kept.
        QbRandom::SetState(77);
        ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, 160));
        EXPECT_EQ(FabricChecksum(plan), c.checksum);
    }
}

namespace {

// Straight yarns of three lengths (40, 60 and a dyed one of 30, so that the
// warp's lines come round again every 120 at 160 dots per inch and every
// 360 at 480) round a core of `core` rows, and a broken twill.
void SetStraightYarnsOfSeveralLengths(TPlan& plan, int core) {
    const std::vector<TColorData> colours = {Colour(200, 40, 40), Colour(40, 200, 40),
                                             Colour(40, 40, 200)};
    const auto shaded = [](int length, int step) {
        std::vector<uint8_t> pixels(size_t(length) * 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < length; ++x)
                pixels[size_t(y * length + x)] =
                    (x + 3 * y) % 11 == 0 ? 0
                                          : uint8_t(((x / step + y) % 3) * 8 + 4 + (x + y) % 3 - 1);
        return pixels;
    };
    std::vector<uint16_t> dyed(30 * 9);
    for (size_t i = 0; i < dyed.size(); ++i)
        dyed[i] = i % 7 == 0 ? 0 : uint16_t((i * 1013) & 0x7FFF);
    SetSlot(plan, 0, MakeYarn(40, 9, core, 5.0, colours, shaded(40, 7)));
    SetSlot(plan, 1, MakeYarn(60, 9, core, 5.0, colours, shaded(60, 11)));
    SetSlot(plan, 2, MakeDyedYarn(30, 9, core, 5.0, dyed));
    SetPattern(plan, 5, 4, {1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1});
    plan.option.modeFlag = 0;
    plan.option.tension = 50;
}

} // namespace

// The yarns above in stripes that make the repeat several times as tall as
// the warp's round: the layers' rows pass many times through their bands.
// Woven twice by the same plan from the same point of the sequence. The
// checksums were taken with the warp painted line by line down the whole
// repeat.
TEST(LargeRepeatTest, StraightYarnsOfSeveralLengthsWeaveTheFabricTheyAlwaysHave) {
    struct Case {
        int32_t dpi;
        int16_t side;
        uint64_t checksum;
    };
    const Case cases[] = {
        {160, 2, 0x1AA4640A73DA5BB9ull},
        {160, 0, 0xCDC9507889AC32B7ull},
        {480, 0, 0x830C377C1F43B8F6ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        SCOPED_TRACE(c.side);
        TestWindow window(420, 640);
        TPlan& plan = *window.plan;
        SetStraightYarnsOfSeveralLengths(plan, 5);
        plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 30, 32),
                                     Row(MakeYarnCode(2, 0), 12, 28),
                                     Row(MakeYarnCode(1, 0), 20, 40)};
        plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 66, 36),
                                     Row(MakeYarnCode(0, 0), 14, 24),
                                     Row(MakeYarnCode(2, 0), 30, 30)};
        MarkReady(plan);
        QbRandom::SetState(4711);
        ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, c.side, c.dpi));
        const bool high = c.dpi >= TPlan::kHighDpi;
        EXPECT_GT(high ? plan.highRepeatPx[1] : plan.lowRepeatPx[1], 4 * 120 * c.dpi / 160);
        // The warp's band holds one round of its lines.
        const int64_t mapWidth = (high ? plan.highRepeatPx[0] : plan.lowRepeatPx[0]) + 1;
        EXPECT_EQ(plan.layerBands[0].size(), size_t(120 * c.dpi / 160 * mapWidth));
        EXPECT_EQ(FabricChecksum(plan), c.checksum);
        QbRandom::SetState(4711);
        ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, c.side, c.dpi));
        EXPECT_EQ(FabricChecksum(plan), c.checksum);
    }
}

// The same yarns round a core wider than the picks lie apart, so that picks
// lay rows other picks laid before them: in stripes of whole pixels, where
// the walk colours the front as it goes, and in stripes whose yarns take a
// fraction of a pixel more than a whole number, where the crossing walk
// also passes some rows twice and crossings share columns. The checksums
// were taken with every row of the weft laid whole before the walk read it.
TEST(LargeRepeatTest, PicksSharingRowsAndCrossingsSharingColumnsWeaveAsTheyAlwaysHave) {
    struct Case {
        int32_t dpi;
        double densities[4]; // of the two warp stripes, then the two weft stripes
        uint64_t checksum;
    };
    const Case cases[] = {
        {160, {37, 29, 43, 31}, 0x9469EC88496E3E75ull},
        {480, {37, 29, 43, 31}, 0xEBF1EF0EFA6808FAull},
        {160, {32, 32, 32, 32}, 0x5BCD124280A5710Full},
        {480, {32, 32, 32, 32}, 0xCBB33239EFDBD2CCull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        SCOPED_TRACE(c.densities[0]);
        TestWindow window(420, 640);
        TPlan& plan = *window.plan;
        SetStraightYarnsOfSeveralLengths(plan, 7);
        plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 31, c.densities[0]),
                                     Row(MakeYarnCode(2, 0), 13, c.densities[1])};
        plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 100, c.densities[2]),
                                     Row(MakeYarnCode(0, 0), 40, c.densities[3])};
        MarkReady(plan);
        QbRandom::SetState(4711);
        ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 2, c.dpi));
        EXPECT_EQ(FabricChecksum(plan), c.checksum);
    }
}

// ---------------------------------------------------------------------------
// The colour tables a plan keeps between colourings

// Every edit of what the colours are made from, made after a weave, shows
// in the next weave, and in the next recolouring where the fabric stays
// the same, as it does for a plan that never coloured anything.
TEST(KeptColourTablesTest, EditsAfterAWeaveShowInTheNextRecolouringAndWeave) {
    struct Edit {
        const char* name;
        bool sameFabric; // the yarn maps stay as they are: a recolouring shows it
        std::function<void(TPlan&)> apply;
    };
    const auto grade = [](TPlan& plan) -> TGradeColor& {
        return (*plan.yarnArrange->Slots[0].Colorways[0])[1];
    };
    const Edit edits[] = {
        {"a palette colour of a colourway", true,
         [&](TPlan& plan) { grade(plan).SetColor(Colour(10, 220, 90), 7); }},
        {"the colour taken back", true,
         [&](TPlan& plan) { grade(plan).SetColor(Colour(40, 200, 40), 7); }},
        {"another yarn in a slot", true,
         [](TPlan& plan) {
             std::vector<uint8_t> pixels = plan.yarnArrange->Slots[1].Yarn->Pixels;
             SetSlot(plan, 1,
                     MakeYarn(24, 9, 5, 5.0,
                              {Colour(250, 250, 0), Colour(0, 90, 250), Colour(120, 0, 120)},
                              std::move(pixels)));
         }},
        {"another woven effect", true, [](TPlan& plan) { plan.option.wovenEffect = weTypeA; }},
        {"the yarn's own colours instead of the colourway", false,
         [](TPlan& plan) { plan.yarnArrange->Slots[0].Colorways[0].reset(); }},
    };
    TestWindow window(300, 220);
    TPlan& plan = *window.plan;
    MakeShadedDesign(plan, kWaysOfWeaving[0]);
    QbRandom::SetState(2024);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
    for (size_t e = 0; e < std::size(edits); ++e) {
        SCOPED_TRACE(edits[e].name);
        edits[e].apply(plan);
        TPlan fresh;
        MakeShadedDesign(fresh, kWaysOfWeaving[0]);
        for (size_t done = 0; done <= e; ++done)
            edits[done].apply(fresh);
        QbRandom::SetState(2024);
        ASSERT_TRUE(fresh.MakeWeaving(nullptr, kWhite, 0, 160));
        const std::vector<uint16_t> expected = Pixels(*fresh.frontPattern);

        if (edits[e].sameFabric) {
            plan.ChangeColorFront(&window.canvas, kWhite, false);
            EXPECT_EQ(Pixels(*plan.frontPattern), expected);
        }
        QbRandom::SetState(2024);
        ASSERT_TRUE(plan.MakeWeaving(nullptr, kWhite, 0, 160));
        EXPECT_EQ(Pixels(*plan.frontPattern), expected);
    }
}

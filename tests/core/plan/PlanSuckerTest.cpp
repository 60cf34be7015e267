/*
 * Checks how a seersucker picture lightens or darkens the marked warp stripes of a finished
 * fabric. The fixture skips the weaving: it fills the width tables, the marks and a grey fabric by
 * hand, loads a small picture and compares whole rows of the target after MakeSucker. The expected
 * values rest on one rule, a change of lightness by (picture value - 26) x concentration, and on
 * stripe edges added up from the tables.
 */
#include "Plan.h"

#include "PlanInternal.h"
#include "PlanTestSupport.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

constexpr uint16_t kGrey = 0x4210; // 16, 16, 16: bytes 132

// A fabric of one grey, warp stripes of 4 (marked) and 6 pixels in one
// group of 10, and a seersucker picture whose rows are given.
class SuckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plan.option.modeFlag = 1;
        plan.option.seersucker = 1;
        plan.lowTableA[0] = {10};
        plan.lowTableB[0] = {10};
        // The stripes add up to the group's 10, so the pattern of marked and unmarked repeats
        // every 10 columns.
        plan.lowTableC[0] = {4, 6};
        plan.warpMarks = {1, 0};
        Fabric(20, 3);
        Picture({{126}});
    }
    // The plan's view and the target start from the same grey, so any other value in the target
    // was put there by MakeSucker.
    void Fabric(int width, int height) {
        plan.suckerView = NewPatternBitmap(width, height);
        target = NewPatternBitmap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                reinterpret_cast<uint16_t*>(plan.suckerView->ScanLine(y))[x] = kGrey;
                reinterpret_cast<uint16_t*>(target->ScanLine(y))[x] = kGrey;
            }
    }
    void Picture(const std::vector<std::vector<uint8_t>>& rows, double reproportion = 1.0,
                 double concentration = 0.01) {
        TMorvatBitmap picture;
        RGBQUAD table[256] = {};
        ASSERT_TRUE(picture.Create(int(rows[0].size()), int(rows.size()), 8, table));
        for (size_t y = 0; y < rows.size(); ++y)
            std::copy(rows[y].begin(), rows[y].end(), picture.ScanLine(int32_t(y)));
        TMorvatBitmap thumb;
        ASSERT_TRUE(thumb.Create(80, 100, 8, table));
        // A mark in the last corner, to show that the whole thumbnail is kept.
        thumb.ScanLine(99)[79] = 5;
        // The picture and the thumbnail end with this function, so what the tests read from
        // plan.sucker later has to be the plan's own copy.
        plan.LoadSuckerImage("picture.apt", &picture, &thumb, reproportion, concentration);
    }
    // Inside the fixture this name hides the Row of plantest that builds yarn rows.
    std::vector<uint16_t> Row(int y) {
        const uint16_t* p = reinterpret_cast<const uint16_t*>(target->ScanLine(y));
        return std::vector<uint16_t>(p, p + target->Width);
    }
    // The target row with these columns changed to a value.
    std::vector<uint16_t> Expect(int width, std::initializer_list<std::pair<int, int>> spans,
                                 uint16_t value) {
        std::vector<uint16_t> row(size_t(width), kGrey);
        // Spans are half open: {0, 4} covers columns 0 to 3.
        for (auto [from, to] : spans)
            for (int x = from; x < to; ++x)
                row[size_t(x)] = value;
        return row;
    }

    TestWindow window{20, 3};
    // A plan apart from the window's own, yet its refreshes are counted by the window.
    TPlan plan;
    std::unique_ptr<TMorvatBitmap> target;
};

} // namespace

TEST_F(SuckerTest, ThePictureIsKeptWithItsThumbnailAndSettings) {
    EXPECT_EQ(plan.sucker.fileName, "picture.apt");
    EXPECT_DOUBLE_EQ(plan.sucker.reproportion, 1.0);
    EXPECT_DOUBLE_EQ(plan.sucker.concentration, 0.01);
    ASSERT_TRUE(plan.sucker.image && plan.sucker.thumb);
    EXPECT_EQ(plan.sucker.image->ScanLine(0)[0], 126);
    EXPECT_EQ(*plan.sucker.thumb->Lock() + 0, 0);
    EXPECT_EQ(plan.sucker.thumb->GetPointer(79, 99)[0], 5);
}

TEST_F(SuckerTest, MarkedStripesAreLightenedByThePicture) {
    const int refreshes = window.refreshes;
    const uint32_t state = QbRandom::State();
    plan.MakeSucker(target.get(), false);
    // 126 lifts the lightness by a whole 1.0 at the default concentration.
    EXPECT_EQ(Row(0), Expect(20, {{0, 4}, {10, 14}}, 0x7FFF));
    EXPECT_EQ(Row(2), Row(0));
    EXPECT_EQ(window.refreshes, refreshes + 1);
    // A second generator starts from the saved state and skips one number; the two agree
    // afterwards only if the drawing took exactly one.
    ReferenceRandom random(state);
    random.Next(); // one draw per drawing
    EXPECT_EQ(QbRandom::Next(), random.Next());
}

TEST_F(SuckerTest, TheBackIsFoundFromTheRightEdge) {
    plan.MakeSucker(target.get(), true);
    // Columns count from the right: 0 to 4 becomes 16 to 20, and 10 to 14 becomes 6 to 10.
    EXPECT_EQ(Row(1), Expect(20, {{16, 20}, {6, 10}}, 0x7FFF));
}

TEST_F(SuckerTest, TheMiddleValueAndNoConcentrationChangeNothing) {
    Picture({{26}});
    plan.MakeSucker(target.get(), false);
    EXPECT_EQ(Row(0), Expect(20, {}, 0));
    // The value 200 would lighten strongly, but (200 - 26) x 0 is no change.
    Picture({{200}}, 1.0, 0.0);
    plan.MakeSucker(target.get(), false);
    EXPECT_EQ(Row(0), Expect(20, {}, 0));
    Picture({{0}}); // darker by 0.26
    plan.MakeSucker(target.get(), false);
    EXPECT_NE(Row(0)[0], kGrey);
    // The low five bits are the blue part, enough to show that a grey became darker.
    EXPECT_LT(Row(0)[0] & 31, kGrey & 31);
    EXPECT_EQ(Row(0)[4], kGrey);
}

TEST_F(SuckerTest, PictureRowsStartAtARandomRowAndScaleWithTheReproportion) {
    Picture({{26, 126}, {126, 126}, {26, 26}}, 1.0);
    const uint32_t state = QbRandom::State();
    plan.MakeSucker(target.get(), false);
    ReferenceRandom random(state);
    const int r = random.Next();
    const std::vector<std::vector<int>> rows = {{26, 126}, {126, 126}, {26, 26}};
    for (int y = 0; y < 3; ++y) {
        // The random number picks the first picture row, and the rows then follow in turn and wrap
        // after 3.
        const std::vector<int>& picture = rows[size_t((r % 3 + y) % 3)];
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Row(y)[size_t(x)], picture[size_t(x % 2)] == 126 ? 0x7FFF : kGrey)
                << x << "," << y;
    }

    Picture({{26, 126}}, 2.0);
    plan.MakeSucker(target.get(), false);
    // At 2.0 each picture pixel covers 2 columns, counted from the fabric's edge and not from the
    // stripe's: in the stripe at 10, columns 10 and 11 give 2 and 3, the bright half.
    EXPECT_EQ(Row(0), Expect(20, {{2, 4}, {10, 12}}, 0x7FFF)); // picture column x mod 4
}

TEST_F(SuckerTest, ExactSizeStretchesStripesByTheGroupsRealWidth) {
    plan.option.modeFlag = 0;
    plan.lowTableB[0] = {5};
    plan.MakeSucker(target.get(), false);
    // The group of 10 is really 5 wide, so the stripes of 4 and 6 shrink to 2 and 3 and repeat
    // every 5 columns.
    EXPECT_EQ(Row(0), Expect(20, {{0, 2}, {5, 7}, {10, 12}, {15, 17}}, 0x7FFF));
}

TEST_F(SuckerTest, TheStripeAtTheRightEdgeIsTheLast) {
    Fabric(12, 2);
    plan.MakeSucker(target.get(), false);
    // The second marked stripe would run from 10 to 14 and is cut at the width of 12.
    EXPECT_EQ(Row(0), Expect(12, {{0, 4}, {10, 12}}, 0x7FFF));
    // Nothing marked: nothing drawn.
    plan.warpMarks = {0, 0};
    // The target still holds the lightened stripes, so it is made grey again first.
    Fabric(12, 2);
    plan.MakeSucker(target.get(), false);
    EXPECT_EQ(Row(0), Expect(12, {}, 0));
}

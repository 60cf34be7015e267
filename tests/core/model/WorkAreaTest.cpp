/*
 * Checks how a work area turns two cells into a region on its bitmap with a matching mask, and how
 * saved regions are brought back. Each area holds the address of a bitmap pointer, not the bitmap,
 * so the pointer can be changed while the area lives. Setting a region also sets the bounds and
 * the mask; PushRegion saves the current region in a history bounded by Limit, and UndoRegion puts
 * the newest saved one back.
 */
#include "WorkArea.h"

#include "Configuration.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class WorkAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap = std::make_unique<TMorvatBitmap>();
        ASSERT_TRUE(bitmap->Create(40, 30, 24, nullptr));
        owner = bitmap.get();
    }
    std::unique_ptr<TMorvatBitmap> bitmap;
    TMorvatBitmap* owner = nullptr;
};

// White means inside the region. The top byte is masked off, so only the colour is compared.
bool MaskInside(TMorvatBitmap& mask, int x, int y) {
    return (mask.GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

TEST_F(WorkAreaTest, CellsInEitherOrderSpanBothCorners) {
    EXPECT_EQ(CellRect({5, 7}, {2, 3}), QRect(QPoint(2, 3), QPoint(5, 7)));
    TPWorkArea area(&owner);
    area.SetShapeRegion(owner, false, {5, 7}, {2, 3});
    ASSERT_TRUE(owner->HasRegion());
    // Both corner cells belong to the region: columns 2 to 5 make a width of 4 and rows 3 to 7 a
    // height of 5.
    EXPECT_EQ(owner->GetRegion(false)->boundingRect(), QRect(2, 3, 4, 5)); // right 6, bottom 8
    EXPECT_EQ(area.Bounds, QRect(2, 3, 4, 5));
    ASSERT_TRUE(area.Mask);
    EXPECT_EQ(area.Mask->BitsPerPixel, 1);
    EXPECT_EQ(area.Mask->Width, 4);
    EXPECT_EQ(area.Mask->Height, 5);
    // The mask covers only the bounds, so its pixel (0, 0) stands for cell (2, 3) and its pixel
    // (3, 4) for cell (5, 7).
    EXPECT_TRUE(MaskInside(*area.Mask, 0, 0));
    EXPECT_TRUE(MaskInside(*area.Mask, 3, 4));
    EXPECT_FALSE(area.LargeRegion);
}

TEST_F(WorkAreaTest, EllipseMaskIsBlackOutside) {
    TPWorkArea area(&owner);
    area.SetShapeRegion(owner, true, {0, 0}, {19, 19});
    ASSERT_TRUE(area.Mask);
    EXPECT_FALSE(MaskInside(*area.Mask, 0, 0));  // the corner lies outside the ellipse
    EXPECT_TRUE(MaskInside(*area.Mask, 10, 10)); // the centre inside
    EXPECT_TRUE(MaskInside(*area.Mask, 2, 10));
}

TEST_F(WorkAreaTest, BottomUpBitmapsTakeCellsAsShown) {
    owner->SetBottomUp(true);
    TPWorkArea area(&owner);
    // The top picture row of a bottom-up bitmap is its last stored row.
    area.SetRectRegion(owner, {1, 0}, {2, 1});
    // With 30 rows, picture row y is stored row 29 - y. Picture rows 0 and 1 are thus stored rows
    // 29 and 28, and the region starts at 28.
    EXPECT_EQ(owner->GetRegion(false)->boundingRect(), QRect(1, 28, 2, 2));
}

TEST_F(WorkAreaTest, EightBitImagesGetAGreyMask) {
    std::array<RGBQUAD, 256> table{};
    // The same object is created anew, so owner still points to it. Its colour table is all black,
    // so the grey entry checked below must belong to the mask's own table.
    ASSERT_TRUE(bitmap->Create(40, 30, 8, table.data()));
    TPWorkArea area(&owner);
    area.SetRectRegion(owner, {1, 1}, {3, 3});
    ASSERT_TRUE(area.Mask);
    EXPECT_EQ(area.Mask->BitsPerPixel, 8);
    EXPECT_EQ(area.Mask->ScanLine(0)[0], 255);
    RGBQUAD entry;
    area.Mask->GetColors(77, 1, &entry);
    EXPECT_EQ(entry, (RGBQUAD{77, 77, 77, 0}));
}

TEST_F(WorkAreaTest, HistoryKeepsTheNewestUpToTheLimit) {
    TPWorkArea area(&owner);
    area.Limit = 5;
    for (int i = 0; i < 6; ++i) {
        // The column marks the region: i = 0 to 5 makes six, one more than the limit.
        area.SetRectRegion(owner, {i, 0}, {i, 0});
        EXPECT_TRUE(area.PushRegion());
    }
    ASSERT_EQ(area.History.size(), 5u);
    EXPECT_EQ(area.History.front().boundingRect(), QRect(1, 0, 1, 1)); // the oldest went
    EXPECT_EQ(area.History.back().boundingRect(), QRect(5, 0, 1, 1));

    TPWorkArea none(&owner);
    // The bitmap still has a region from the loop above, so only the limit keeps the history
    // empty. The push reports success all the same.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(none.PushRegion());
    EXPECT_FALSE(none.CanUndo()); // limit 0 keeps nothing
    none.Limit = -3;
    none.PushRegion();
    EXPECT_FALSE(none.CanUndo());
}

TEST_F(WorkAreaTest, UndoRestoresTheNewestSavedRegion) {
    TPWorkArea area(&owner);
    area.Limit = 5;
    area.SetRectRegion(owner, {0, 0}, {1, 1});
    area.PushRegion();
    area.SetRectRegion(owner, {10, 10}, {12, 12});
    area.PushRegion();
    // This region is never pushed, so the first undo discards it and returns to the one at (10,
    // 10).
    area.SetRectRegion(owner, {20, 20}, {25, 25});
    area.UndoRegion();
    EXPECT_EQ(owner->GetRegion(false)->boundingRect(), QRect(10, 10, 3, 3));
    EXPECT_EQ(area.Bounds, QRect(10, 10, 3, 3));
    EXPECT_TRUE(area.CanUndo());
    area.UndoRegion();
    EXPECT_EQ(owner->GetRegion(false)->boundingRect(), QRect(0, 0, 2, 2));
    EXPECT_FALSE(area.CanUndo());
    area.UndoRegion(); // nothing left: nothing happens
    EXPECT_EQ(owner->GetRegion(false)->boundingRect(), QRect(0, 0, 2, 2));
}

TEST_F(WorkAreaTest, WithoutARegionNothingIsSavedButAllIsWell) {
    TPWorkArea area(&owner);
    area.Limit = 5;
    // Having no region to save is not a failure, so the answer is true although the history stays
    // empty.
    EXPECT_TRUE(area.PushRegion());
    EXPECT_FALSE(area.CanUndo());
    TMorvatBitmap empty;
    TMorvatBitmap* emptyOwner = &empty;
    TPWorkArea onEmpty(&emptyOwner);
    onEmpty.SetShapeRegion(emptyOwner, false, {0, 0}, {3, 3});
    EXPECT_FALSE(onEmpty.Mask);
    onEmpty.UndoRegion();
    EXPECT_TRUE(onEmpty.RemoveRegion(nullptr).isNull());
}

TEST_F(WorkAreaTest, FreeAndRemoveTakeTheRegionAway) {
    TPWorkArea area(&owner);
    area.Limit = 2;
    area.SetRectRegion(owner, {2, 2}, {4, 4});
    area.PushRegion();
    // The argument decides about the history: false removes the region and the mask only, true
    // clears the saved regions as well.
    area.FreeRegion(false);
    EXPECT_FALSE(owner->HasRegion());
    EXPECT_FALSE(area.Mask);
    EXPECT_TRUE(area.CanUndo());
    area.FreeRegion(true);
    EXPECT_FALSE(area.CanUndo());

    area.SetRectRegion(owner, {2, 2}, {4, 4});
    QRegion out;
    // Hands the region to the caller and returns its bounds while taking it off the bitmap.
    EXPECT_EQ(area.RemoveRegion(&out), QRect(2, 2, 3, 3));
    EXPECT_EQ(out.boundingRect(), QRect(2, 2, 3, 3));
    EXPECT_FALSE(owner->HasRegion());
    EXPECT_FALSE(area.Mask);
}

TEST_F(WorkAreaTest, ReplacedBitmapIsTheOneActedOn) {
    TPWorkArea area(&owner);
    TMorvatBitmap other;
    ASSERT_TRUE(other.Create(10, 10, 16, nullptr));
    // The area was built with the address of owner, so OwnerBitmap must now return the new bitmap.
    owner = &other;
    area.SetShapeRegion(area.OwnerBitmap(), false, {1, 1}, {2, 2});
    EXPECT_TRUE(other.HasRegion());
    EXPECT_FALSE(bitmap->HasRegion());
}

TEST_F(WorkAreaTest, LargeRegions) {
    // A staircase of 300 one-row rectangles needs more than 4000 bytes.
    QRegion stairs;
    // Shifting every other row by one pixel keeps QRegion from joining neighbouring rows into one
    // rectangle.
    for (int i = 0; i < 300; ++i)
        stairs += QRect(i % 2, i, 1, 1);
    EXPECT_GT(RegionDataSize(stairs), 4000);
    TPWorkArea area(&owner);
    EXPECT_TRUE(area.BuildMask(&stairs));
    EXPECT_TRUE(area.LargeRegion);
    const QRegion box(QRect(0, 0, 5, 5));
    // The flag is worked out again at each build, so a small region clears what the staircase set.
    EXPECT_TRUE(area.BuildMask(&box));
    EXPECT_FALSE(area.LargeRegion);
    // An empty region leaves no mask to build.
    const QRegion nothing;
    EXPECT_FALSE(area.BuildMask(&nothing));
    EXPECT_FALSE(area.Mask);
    EXPECT_TRUE(area.BuildMask(nullptr));
}

TEST(WorkAreaSettings, UndoDepthFromStatusIni) {
    TestSandbox sandbox;
    sandbox.LoadFolders();
    // The limit is 5 until the file gives another, and the second call already sees 9, so the
    // setting is not remembered from the first.
    EXPECT_EQ(WorkAreaUndoLimit(), 5);
    WriteTestFile(JoinPath(ModuleConfigDir, "status.ini"), "[Window]\nMaxUndo=9\n");
    EXPECT_EQ(WorkAreaUndoLimit(), 9);
}

} // namespace

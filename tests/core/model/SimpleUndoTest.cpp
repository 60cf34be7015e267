/*
 * Exercises an undo that keeps snapshots of bitmap areas, pixels and palette, and toggles between
 * two states. Save records an area before an edit; Undo puts the record back and keeps the present
 * state in its place, so a second Undo brings the edit back. The undo object is given the address
 * of the target pointer and not the bitmap itself, and with a work area it carries the region
 * along too.
 */
#include "SimpleUndo.h"

#include "WorkArea.h"

#include <gtest/gtest.h>

namespace {

class SimpleUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        bitmap = std::make_unique<TMorvatBitmap>();
        std::array<RGBQUAD, 256> table{};
        // RGBQUAD runs blue, green, red, so entry 1 is red.
        table[1] = {0, 0, 255, 0};
        ASSERT_TRUE(bitmap->Create(16, 12, 8, table.data()));
        target = bitmap.get();
    }
    uint8_t Pixel(int x, int y) const { return target->ScanLine(y)[x]; }
    RGBQUAD Entry(int i) const {
        RGBQUAD e;
        target->GetColors(i, 1, &e);
        return e;
    }
    std::unique_ptr<TMorvatBitmap> bitmap;
    // A non-owning pointer whose address goes to the undo and the work area, so a test can point
    // it at another bitmap.
    TMorvatBitmap* target = nullptr;
};

TEST_F(SimpleUndoTest, UndoTogglesBetweenBeforeAndAfter) {
    TSimpleUndo undo;
    undo.SetTarget(&target, nullptr);
    const QRect area(2, 2, 4, 4);
    undo.Save(area);
    ASSERT_NE(undo.Top(), nullptr);
    // The edit: pixels and a palette entry.
    target->FillRect(kPaletteIndexColor + 1, QRect(3, 3, 2, 2));
    const RGBQUAD green{0, 255, 0, 0};
    target->SetColors(1, 1, &green);
    ASSERT_EQ(Pixel(3, 3), 1);

    undo.Undo(area);
    EXPECT_EQ(Pixel(3, 3), 0);
    EXPECT_EQ(Entry(1), (RGBQUAD{0, 0, 255, 0}));
    // Undo swaps the snapshot instead of using it up, so the count stays 1.
    EXPECT_EQ(undo.Count(), 1);

    undo.Undo(area); // the edit comes back
    EXPECT_EQ(Pixel(3, 3), 1);
    EXPECT_EQ(Entry(1), green);
    EXPECT_EQ(undo.Count(), 1);
}

TEST_F(SimpleUndoTest, UndoOnAnEmptyListOnlyRecords) {
    TSimpleUndo undo;
    undo.SetTarget(&target, nullptr);
    EXPECT_EQ(undo.Top(), nullptr);
    const QRect area(0, 0, 16, 12);
    undo.Undo(area); // records the state, changes nothing
    EXPECT_NE(undo.Top(), nullptr);
    target->FillRect(kPaletteIndexColor + 1, QRect(0, 0, 1, 1));
    undo.Undo(area); // brings back the state of the first call
    EXPECT_EQ(Pixel(0, 0), 0);
    undo.Clear();
    EXPECT_EQ(undo.Top(), nullptr);
}

TEST_F(SimpleUndoTest, RegionsFollowTheToggleOnlyWithAWorkArea) {
    TPWorkArea area(&target);
    TSimpleUndo undo;
    undo.SetTarget(&target, &area);
    const QRect all(0, 0, 16, 12);
    // Both corners are included, so the region is 2 by 2 pixels.
    area.SetRectRegion(target, {1, 1}, {2, 2});
    undo.Save(all);
    area.FreeRegion(false); // the edit removes the region
    undo.Undo(all);
    ASSERT_TRUE(target->HasRegion());
    EXPECT_EQ(target->GetRegion(false)->boundingRect(), QRect(1, 1, 2, 2));
    // The region sits on the bitmap and Mask on the work area; both must follow each toggle.
    EXPECT_TRUE(area.Mask);
    undo.Undo(all);
    EXPECT_FALSE(target->HasRegion());
    EXPECT_FALSE(area.Mask);

    // Without a work area regions are neither saved nor restored.
    TSimpleUndo plain;
    plain.SetTarget(&target, nullptr);
    area.SetRectRegion(target, {1, 1}, {2, 2});
    plain.Save(all);
    target->FreeRegion();
    plain.Undo(all);
    EXPECT_FALSE(target->HasRegion());
}

TEST_F(SimpleUndoTest, AreasReachingOutsideTheBitmapAreClipped) {
    TSimpleUndo undo;
    undo.SetTarget(&target, nullptr);
    target->FillRect(kPaletteIndexColor + 1, QRect(0, 0, 16, 12));
    const QRect area(12, 8, 10, 10); // runs past the right and bottom edges
    undo.Save(area);
    target->FillRect(kPaletteIndexColor + 2, QRect(0, 0, 16, 12));
    undo.Undo(area);
    // The part inside the bitmap is 4 by 4 pixels, from (12,8) to (15,11), and both of these
    // corners are checked.
    EXPECT_EQ(Pixel(15, 11), 1);
    EXPECT_EQ(Pixel(12, 8), 1);
    EXPECT_EQ(Pixel(11, 8), 2); // left of the area: untouched
    // An empty area makes no snapshot; undo then changes nothing.
    TSimpleUndo none;
    none.SetTarget(&target, nullptr);
    none.Save(QRect());
    EXPECT_EQ(none.Top(), nullptr);
    none.Undo(QRect());
    EXPECT_EQ(Pixel(0, 0), 2);
}

TEST_F(SimpleUndoTest, ReplacedTargetIsTheOneRestored) {
    TSimpleUndo undo;
    undo.SetTarget(&target, nullptr);
    undo.Save(QRect(0, 0, 4, 4));
    TMorvatBitmap other;
    std::array<RGBQUAD, 256> table{};
    ASSERT_TRUE(other.Create(4, 4, 8, table.data()));
    other.FillRect(kPaletteIndexColor + 3, QRect(0, 0, 4, 4));
    // The snapshot came from the first bitmap, but Undo looks through the pointer at the time of
    // the call, so the saved zeros land in other and replace the 3.
    target = &other;
    undo.Undo(QRect(0, 0, 4, 4));
    EXPECT_EQ(other.ScanLine(0)[0], 0);
}

} // namespace

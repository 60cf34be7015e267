#include "PaletteCellLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(PaletteCellLayoutTest, CellsScrollRangeAndMouse) {
    TPaletteCellLayout layout;
    layout.Compute(100, 100, 8, 6, 2);
    EXPECT_EQ(layout.CellWidth, 10);   // (100 - 16) div 8
    EXPECT_EQ(layout.CellHeight, 16);  // (100 - 4) div 6
    EXPECT_EQ(layout.ScrollMax(), 26); // 32 - 6
    EXPECT_EQ(layout.Square(1, 2), QRect(24, 20, 6, 12));
    EXPECT_EQ(layout.MouseCoord(0, 0, 2), 2);
    EXPECT_EQ(layout.MouseCoord(25, 17, 2), 2 + 8 + 2);
    // Beyond the right edge counts as the last cell column's area.
    EXPECT_EQ(layout.MouseCoord(500, -3, 2), 2 + 84 / 10);
    // Nothing above 251.
    EXPECT_EQ(layout.MouseCoord(83, 99, 2 + 26 * 8), 251);

    layout.Compute(100, 100, 10, 6, 2);
    EXPECT_EQ(layout.ScrollMax(), 19); // 25 - 6
    EXPECT_EQ(layout.RowToShow(40), 3 - 3);
    EXPECT_EQ(layout.FirstVisibleOf(3), 32);
}

// A control smaller than its cells has cells of no size; finding the cell
// under a point must not divide by nothing.
TEST(PaletteCellLayoutTest, TinyControlsDivideByNothing) {
    TPaletteCellLayout palette;
    palette.Compute(10, 3, 8, 6, 2);
    EXPECT_EQ(palette.CellWidth, 0);
    EXPECT_EQ(palette.CellHeight, 0);
    const int index = palette.MouseCoord(5, 2, 2);
    EXPECT_GE(index, 2);
    EXPECT_LE(index, 251);

    TColorSelectorLayout selector;
    selector.Compute(12, 2, 5, 4, 2);
    EXPECT_GE(selector.ItemAt(3, 1, 0), 0);

    TColorGridLayout grid;
    grid.Compute(10, 10, 5);
    EXPECT_TRUE(grid.Scrolling);
    EXPECT_EQ(grid.Columns, 1);
    EXPECT_EQ(grid.Rows, 1);
    EXPECT_EQ(grid.CellWidth, 6);
    EXPECT_EQ(grid.MaxPos, 5 - 1);
    grid.Compute(0, 0, 3);
    EXPECT_EQ(grid.CellWidth, 0);
    EXPECT_EQ(grid.CellAt(0, 0, 0), -1);
}

TEST(PaletteCellLayoutTest, SelectorScrollsByRows) {
    TColorSelectorLayout layout;
    layout.Compute(96, 96, 5, 4, 2);
    EXPECT_EQ(layout.CellWidth, 16);
    EXPECT_EQ(layout.CellHeight, 24);
    EXPECT_EQ(layout.ScrollMax(3), 0);
    EXPECT_EQ(layout.ScrollMax(19), 0);
    EXPECT_EQ(layout.ScrollMax(20), 0); // (20 - 1) div 5 - 4 + 1
    EXPECT_EQ(layout.ScrollMax(21), 1);
    EXPECT_EQ(layout.ScrollMax(31), 3);
    EXPECT_EQ(layout.Square(6), QRect(18, 26, 12, 20));
    EXPECT_EQ(layout.ItemAt(20, 30, 0), 6);
    EXPECT_EQ(layout.ItemAt(20, 30, 2), 16);
}

TEST(PaletteCellLayoutTest, ColorGridLayouts) {
    TColorGridLayout grid;
    // 20 cells fit 200 x 100 ((200 div 18) x (100 div 18) = 55): k = 2, s = 5.
    grid.Compute(200, 100, 20);
    EXPECT_FALSE(grid.Scrolling);
    EXPECT_EQ(grid.Columns, 10);
    EXPECT_EQ(grid.Rows, 2);
    EXPECT_EQ(grid.CellWidth, 16);
    EXPECT_EQ(grid.CellHeight, 46);
    EXPECT_EQ(grid.Square(11, 0), QRect(22, 52, 16, 46));
    // The gap between two squares belongs to none.
    EXPECT_EQ(grid.CellAt(19, 10, 0), -1);
    EXPECT_EQ(grid.CellAt(23, 60, 0), 11);

    // 60 cells scroll: 11 columns, 5 rows of 14 x 14, highest position 1.
    grid.Compute(200, 100, 60);
    EXPECT_TRUE(grid.Scrolling);
    EXPECT_EQ(grid.Columns, 11);
    EXPECT_EQ(grid.Rows, 5);
    EXPECT_EQ(grid.CellWidth, 14);
    EXPECT_EQ(grid.CellHeight, 14);
    EXPECT_EQ(grid.MaxPos, 1);
    grid.Compute(200, 100, 61);
    EXPECT_EQ(grid.MaxPos, 2); // 61 div 5 - 11 + 1

    // Few cells in a wide control lie in one row.
    grid.Compute(200, 50, 3);
    EXPECT_EQ(grid.Columns, 3);
    EXPECT_EQ(grid.Rows, 1);
    EXPECT_EQ(grid.Square(2, 0), QRect(2 * (62 + 4) + 2, 2, 62, 46));
    // A tall control exchanges the roles.
    grid.Compute(50, 200, 10);
    EXPECT_EQ(grid.Rows, 11); // 4 x 4 = 16 lowered to 200 div 18
    EXPECT_EQ(grid.Columns, 1);
}

} // namespace

/*
 * Covers the drawing tools on a weave grid: dots, lines, placing, moving, copying and pasting a
 * window, filling with a tile and repeating a window. Expected pictures are rows of '0' and '1'
 * with row 0 first, built by Grid and read back by Rows. Rectangles are half open, so Right and
 * Bottom are one past the last cell, and tools that reach over the edge draw only the part inside.
 */
#include "DesignerDrawing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A grid from its rows, the top row first; '1' a black cell.
TWeaveGrid Grid(std::initializer_list<const char*> rows) {
    // The first row sets the width, so the list must not be empty and the other rows must be at
    // least as long.
    const int32_t width = int32_t(std::strlen(*rows.begin()));
    TWeaveGrid g(width, int32_t(rows.size()));
    int32_t y = 0;
    for (const char* row : rows) {
        for (int32_t x = 0; x < width; ++x)
            g.At(x, y) = uint8_t(row[x] - '0');
        ++y;
    }
    return g;
}

std::vector<std::string> Rows(const TWeaveGrid& g) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < g.Height; ++y) {
        std::string row;
        for (int32_t x = 0; x < g.Width; ++x)
            row += char('0' + g.At(x, y));
        rows.push_back(row);
    }
    return rows;
}

TEST(DesignerDrawingTest, DotsOnlyInsideTheWeave) {
    TWeaveGrid g(3, 2);
    EXPECT_TRUE(DrawDot(g, 2, 1, 1));
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}})
        EXPECT_FALSE(DrawDot(g, x, y, 1));
    EXPECT_EQ(Rows(g), (std::vector<std::string>{"000", "001"}));
    EXPECT_TRUE(DrawDot(g, 2, 1, 0));
    EXPECT_EQ(Rows(g), (std::vector<std::string>{"000", "000"}));
}

struct LineCase {
    const char* name;
    int32_t x1, y1, x2, y2;
    std::vector<std::string> rows;
};

TEST(DesignerDrawingTest, BresenhamLines) {
    // From (0,0) to (3,1) the line takes columns 0 and 1 in row 0, then 2 and 3 in row 1. With its
    // ends swapped the same cells must come out, so rounding may not depend on the direction.
    const LineCase cases[] = {
        {"a point", 2, 1, 2, 1, {"00000", "00100", "00000", "00000"}},
        {"flat, one cell a column", 0, 0, 3, 1, {"11000", "00110", "00000", "00000"}},
        {"backwards is the same line", 3, 1, 0, 0, {"11000", "00110", "00000", "00000"}},
        {"diagonal", 0, 3, 3, 0, {"00010", "00100", "01000", "10000"}},
        {"steep, one cell a row", 4, 0, 3, 3, {"00001", "00001", "00010", "00010"}},
        {"vertical", 1, 0, 1, 3, {"01000", "01000", "01000", "01000"}},
        {"cut at the edge", 2, 2, 7, 2, {"00000", "00000", "00111", "00000"}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWeaveGrid g(5, 4);
        DrawLine(g, c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(Rows(g), c.rows);
    }
}

TEST(DesignerDrawingTest, LinesOfAnySlopeAreEightConnectedAndOneCellWide) {
    for (int32_t x2 = 0; x2 < 12; ++x2)
        for (int32_t y2 = 0; y2 < 12; ++y2) {
            TWeaveGrid g(12, 12);
            DrawLine(g, 0, 0, x2, y2, 1);
            int count = 0;
            for (uint8_t c : g.Cells)
                count += c;
            // One cell per step along the longer axis: a line to (7,3) has 8 cells.
            EXPECT_EQ(count, std::max(x2, y2) + 1) << x2 << "," << y2;
            EXPECT_EQ(g.At(x2, y2), 1);
        }
}

TEST(DesignerDrawingTest, ContinuousLineOfTwoSegments) {
    TWeaveGrid g(6, 6);
    DrawLine(g, 0, 0, 5, 0, 1);
    DrawLine(g, 5, 0, 5, 5, 1);
    int count = 0;
    for (uint8_t c : g.Cells)
        count += c;
    // Two lines of 6 cells share the corner (5,0), hence 11.
    EXPECT_EQ(count, 11);
}

TEST(DesignerDrawingTest, WindowPlacementStaysInsideTheWeave) {
    // The window is centred by taking off half its size rounded down, 10 - 3 / 2 = 9, then held
    // between 0 and 20 - 3 = 17.
    EXPECT_EQ(WindowPlacement(0, 3, 20), 0);
    EXPECT_EQ(WindowPlacement(19, 3, 20), 17);
    EXPECT_EQ(WindowPlacement(10, 3, 20), 9);
    EXPECT_EQ(WindowPlacement(10, 4, 20), 8);
}

TEST(DesignerDrawingTest, MoveOverItselfLeavesWhiteBehind) {
    TWeaveGrid g = Grid({"1100", "1100", "0000", "0000"});
    // Both corners belong to the rectangle, so it covers 2 by 2 cells. Cell (1,1) is both source
    // and destination and must end black, so clearing the old place may not wipe the new one.
    const TCellRect moved = MoveWindowCells(g, RectFromCorners(0, 0, 1, 1), 1, 1);
    EXPECT_EQ(moved, (TCellRect{1, 1, 3, 3}));
    EXPECT_EQ(Rows(g), (std::vector<std::string>{"0000", "0110", "0110", "0000"}));
}

TEST(DesignerDrawingTest, CopyAndPaste) {
    TWeaveGrid g = Grid({"1000", "0100", "0000"});
    const TWeaveGrid tile = CopyCells(g, {0, 0, 2, 2});
    PasteCells(g, tile, 2, 1);
    EXPECT_EQ(Rows(g), (std::vector<std::string>{"1000", "0110", "0001"}));
    // Cells beyond the edge come white, and pasting beyond it draws nothing there.
    const TWeaveGrid edge = CopyCells(g, {3, 1, 5, 3});
    EXPECT_EQ(Rows(edge), (std::vector<std::string>{"00", "10"}));
    // At row -1 the tile's top row is lost and its lower row lands on row 0, setting cell (3,0).
    PasteCells(g, edge, 3, -1);
    EXPECT_EQ(Rows(g), (std::vector<std::string>{"1001", "0110", "0001"}));
}

TEST(DesignerDrawingTest, FillRepeatsTheTileFromItsPlace) {
    TWeaveGrid g(5, 3);
    // The tile starts at column 1 but also runs left from there: column 0 takes tile column 1,
    // which needs a remainder that wraps for negative offsets.
    FillWithTile(g, Grid({"10", "01"}), 1, 0);
    EXPECT_EQ(g.At(0, 0), 0);
    EXPECT_EQ(g.At(1, 0), 1);
    EXPECT_EQ(Rows(g), (std::vector<std::string>{"01010", "10101", "01010"}));
    TWeaveGrid blank(2, 2);
    // An empty tile has no size to repeat by and leaves the grid as it was.
    FillWithTile(blank, TWeaveGrid(), 0, 0);
    EXPECT_EQ(Rows(blank), (std::vector<std::string>{"00", "00"}));
}

struct RepeatCase {
    const char* name;
    int32_t x, y;
    TCellRect extents;
};

TEST(DesignerDrawingTest, RepeatExtents) {
    // A 2 x 2 window at columns 2..3, rows 1..2 of a 6 x 5 weave.
    const TCellRect window{2, 1, 4, 3};
    const RepeatCase cases[] = {
        {"inside the window", 3, 2, {2, 1, 4, 3}}, {"one column right", 4, 2, {2, 1, 5, 3}},
        {"down and right", 5, 4, {2, 1, 6, 5}},    {"left and up", 0, 0, {0, 0, 4, 3}},
        {"beyond the weave", 9, 9, {2, 1, 6, 5}},  {"left of the weave", -3, 1, {0, 1, 4, 3}},
    };
    // The point is clamped to the weave, then the window grows just enough to take it in: (9,9)
    // becomes (5,4), giving Right 6 and Bottom 5.
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepeatExtents(window, c.x, c.y, 6, 5), c.extents);
    }
}

TEST(DesignerDrawingTest, RepeatContinuesThePatternOfTheWindow) {
    TWeaveGrid g = Grid({"000000", "001000", "000100", "000000", "000000"});
    const TCellRect window{2, 1, 4, 3};
    const TWeaveGrid tile = CopyCells(g, window);
    TWeaveGrid inside = g;
    // A point inside the window adds no cells, so nothing changes.
    RepeatWindowCells(inside, tile, window, 3, 1);
    EXPECT_EQ(inside, g);
    // Column 4 is two past the window's left edge, so it takes tile column 2 % 2 = 0, which is
    // black in row 1.
    RepeatWindowCells(g, tile, window, 4, 2);
    EXPECT_EQ(Rows(g),
              (std::vector<std::string>{"000000", "001010", "000100", "000000", "000000"}));
    // The area is now columns 0 to 3 and rows 1 to 4; the black cell at (4,1) lies outside it and
    // stays from the previous call.
    RepeatWindowCells(g, tile, window, 0, 4);
    EXPECT_EQ(Rows(g),
              (std::vector<std::string>{"000000", "101010", "010100", "101000", "010100"}));
}

} // namespace

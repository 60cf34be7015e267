/*
 * Compares the in-place weave transforms with simple reference versions that work on rows of text.
 * TransformRect picks the window or the whole weave and TransformCells changes the cells inside
 * that rectangle; the inside is then checked against the reference and the outside for being
 * untouched. Shifts wrap round within the rectangle, and quarter turns need a square one. A turn
 * that is refused returns false and leaves the grid as it was.
 */
#include "DesignerTransforms.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Matrix = std::vector<std::string>; // rows from the top

// Reference transforms written the way array libraries define them.
Matrix Rot90(const Matrix& m, bool counterClockwise) {
    // One size serves both directions, so m must be square. A 1 in the top left corner goes to the
    // bottom left counter-clockwise and to the top right clockwise.
    const size_t n = m.size();
    Matrix out(n, std::string(n, '0'));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            out[i][j] = counterClockwise ? m[j][n - 1 - i] : m[n - 1 - j][i];
    return out;
}
Matrix FlipUd(Matrix m) {
    std::reverse(m.begin(), m.end());
    return m;
}
Matrix FlipLr(Matrix m) {
    for (std::string& row : m)
        std::reverse(row.begin(), row.end());
    return m;
}
// out[i][j] = m[i - rowShift][j - columnShift], wrapping.
Matrix Roll(const Matrix& m, int rowShift, int columnShift) {
    // Adding h or w before the remainder keeps the index from going negative: with rowShift 1, row
    // 0 reads row h - 1.
    const int h = int(m.size()), w = int(m[0].size());
    Matrix out = m;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            out[size_t(i)][size_t(j)] =
                m[size_t((i - rowShift + h) % h)][size_t((j - columnShift + w) % w)];
    return out;
}

Matrix RectRows(const TWeaveGrid& g, const TCellRect& r) {
    Matrix rows;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        std::string row;
        for (int32_t x = r.Left; x < r.Right; ++x)
            row += char('0' + g.At(x, y));
        rows.push_back(row);
    }
    return rows;
}

TWeaveGrid RandomGrid(int32_t w, int32_t h, std::mt19937& random) {
    TWeaveGrid g(w, h);
    for (uint8_t& c : g.Cells)
        c = uint8_t(random() & 1);
    return g;
}

// Cells outside the rectangle, blanked, to see that a transform leaves them.
TWeaveGrid Outside(TWeaveGrid g, const TCellRect& r) {
    // 9 is not a value RandomGrid makes. Written into both the before and the after grid, it makes
    // the insides equal, so a difference can only come from outside.
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            g.At(x, y) = 9;
    return g;
}

struct TransformCase {
    const char* name;
    TWeaveTransform transform;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    Matrix (*expected)(const Matrix&);
};

const TransformCase kTransforms[] = {
    {"up-down", wtUpDown, [](const Matrix& m) { return FlipUd(m); }},
    {"mirror", wtMirror, [](const Matrix& m) { return FlipLr(m); }},
    {"rotate left", wtRotateL, [](const Matrix& m) { return Rot90(m, true); }},
    {"rotate right", wtRotateR, [](const Matrix& m) { return Rot90(m, false); }},
    {"shift up", wtShiftU, [](const Matrix& m) { return Roll(m, -1, 0); }},
    {"shift down", wtShiftD, [](const Matrix& m) { return Roll(m, 1, 0); }},
    {"shift left", wtShiftL, [](const Matrix& m) { return Roll(m, 0, -1); }},
    {"shift right", wtShiftR, [](const Matrix& m) { return Roll(m, 0, 1); }},
};

TEST(DesignerTransformsTest, WindowAndWholeWeaveAgainstArrayTransforms) {
    std::mt19937 random(7);
    // A square window inside a larger weave, and a whole square weave.
    const TCellRect window{3, 2, 8, 7};
    for (const TransformCase& c : kTransforms) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (whole ? " whole" : " window"));
            TWeaveGrid g = whole ? RandomGrid(6, 6, random) : RandomGrid(11, 9, random);
            // A null window means the whole weave, 6 by 6 here so that the quarter turns still
            // apply.
            const TCellRect r = TransformRect(g, whole ? nullptr : &window);
            // Both references are taken now because TransformCells overwrites g.
            const Matrix before = RectRows(g, r);
            const TWeaveGrid outside = Outside(g, r);
            ASSERT_TRUE(TransformCells(g, r, c.transform));
            EXPECT_EQ(RectRows(g, r), c.expected(before));
            EXPECT_EQ(Outside(g, r), outside);
        }
    }
}

TEST(DesignerTransformsTest, NonSquareRectangles) {
    std::mt19937 random(11);
    const TCellRect window{1, 1, 6, 4}; // 5 ends by 3 picks
    for (const TransformCase& c : kTransforms) {
        SCOPED_TRACE(c.name);
        TWeaveGrid g = RandomGrid(8, 6, random);
        const TWeaveGrid before = g;
        const bool turn = c.transform == wtRotateL || c.transform == wtRotateR;
        // A 5 by 3 block turned would be 3 by 5 and not fit its place, so just the two turns are
        // refused.
        EXPECT_EQ(TransformCells(g, window, c.transform), !turn);
        if (turn)
            EXPECT_EQ(g, before);
        else
            EXPECT_EQ(RectRows(g, window), c.expected(RectRows(before, window)));
    }
}

TEST(DesignerTransformsTest, QuarterTurnsOfTwoByTwo) {
    TWeaveGrid g(2, 2);
    g.At(0, 0) = 1;
    TWeaveGrid right = g, left = g;
    ASSERT_TRUE(TransformCells(right, {0, 0, 2, 2}, wtRotateR));
    EXPECT_EQ(RectRows(right, {0, 0, 2, 2}), (Matrix{"01", "00"}));
    ASSERT_TRUE(TransformCells(left, {0, 0, 2, 2}, wtRotateL));
    EXPECT_EQ(RectRows(left, {0, 0, 2, 2}), (Matrix{"00", "10"}));
}

TEST(DesignerTransformsTest, RepeatedTransformsComeBack) {
    std::mt19937 random(3);
    // The window is 4 by 4, so four single shifts in one direction carry every row or column back
    // to its start.
    const TCellRect window{2, 1, 6, 5};
    const TWeaveGrid start = RandomGrid(9, 7, random);
    struct Cycle {
        std::vector<TWeaveTransform> steps;
    };
    const Cycle cycles[] = {
        {std::vector<TWeaveTransform>(4, wtShiftU)},
        {std::vector<TWeaveTransform>(4, wtShiftL)},
        {{wtUpDown, wtUpDown}},
        {{wtMirror, wtMirror}},
        {{wtRotateR, wtRotateL}},
        {std::vector<TWeaveTransform>(4, wtRotateR)},
        {{wtShiftD, wtShiftU}},
        {{wtShiftR, wtShiftL}},
    };
    for (const Cycle& cycle : cycles) {
        TWeaveGrid g = start;
        for (TWeaveTransform t : cycle.steps)
            ASSERT_TRUE(TransformCells(g, window, t));
        // The whole grid is compared, so cells outside the window are covered as well.
        EXPECT_EQ(g, start);
    }
}

TEST(DesignerTransformsTest, ThinWindowsDoNotShiftAcross) {
    std::mt19937 random(5);
    const TWeaveGrid start = RandomGrid(6, 6, random);
    // Across a rectangle one pick high or one end wide, a shift wraps each cell onto itself, so
    // the call succeeds and changes nothing.
    TWeaveGrid g = start;
    for (TWeaveTransform t : {wtShiftU, wtShiftD})
        ASSERT_TRUE(TransformCells(g, {0, 2, 6, 3}, t));
    for (TWeaveTransform t : {wtShiftL, wtShiftR})
        ASSERT_TRUE(TransformCells(g, {4, 0, 5, 6}, t));
    EXPECT_EQ(g, start);
}

TEST(DesignerTransformsTest, ReverseSwapsBlackAndWhiteInsideOnly) {
    TWeaveGrid g(3, 2);
    // The first three cells are row 0. There the 1 turns to 0, and the 2 becomes 1 just as the 0
    // does; the 3 in row 1 lies outside and keeps its value.
    g.Cells = {1, 0, 2, 0, 3, 1};
    ASSERT_TRUE(ReverseBitmap(g, {0, 0, 3, 1}));
    EXPECT_EQ(g.Cells, (std::vector<uint8_t>{0, 1, 1, 0, 3, 1}));
    // Rectangles that leave the grid, by Right 4 in a width of 3 or by Left -1, are refused and
    // not clipped.
    EXPECT_FALSE(ReverseBitmap(g, {0, 0, 4, 1}));
    EXPECT_FALSE(TransformCells(g, {-1, 0, 1, 1}, wtMirror));
}

} // namespace

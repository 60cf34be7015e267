#include "TextureArrangeCanvas.h"

#include "MorvatBitmap.h"
#include "Texture.h"
#include "TextureArrange.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A grid from rows as shown, top row first; '1' marks a set cell.
TWeaveGrid Shown(std::initializer_list<std::string> rowsFromTop) {
    const int32_t h = int32_t(rowsFromTop.size());
    const int32_t w = int32_t(rowsFromTop.begin()->size());
    TWeaveGrid g(w, h);
    int32_t r = h - 1;
    for (const std::string& row : rowsFromTop) {
        for (int32_t c = 0; c < w; ++c)
            g.At(c, r) = row[size_t(c)] == '1';
        --r;
    }
    return g;
}

// The grid as a NumPy array would hold the picture: [row from top][column].
using Array = std::vector<std::vector<uint8_t>>;
Array AsArray(const TWeaveGrid& g) {
    Array a(size_t(g.Height), std::vector<uint8_t>(size_t(g.Width)));
    for (int32_t i = 0; i < g.Height; ++i)
        for (int32_t j = 0; j < g.Width; ++j)
            a[size_t(i)][size_t(j)] = g.At(j, g.Height - 1 - i);
    return a;
}
// np.flipud, np.fliplr and np.rot90(a, k) with their documented index rules.
Array NpFlipud(const Array& a) {
    return Array(a.rbegin(), a.rend());
}
Array NpFliplr(Array a) {
    for (auto& row : a)
        std::reverse(row.begin(), row.end());
    return a;
}
Array NpRot90(const Array& a, int k) {
    Array out = a;
    for (int t = 0; t < ((k % 4) + 4) % 4; ++t) {
        const size_t n = out.size();
        Array next(n, std::vector<uint8_t>(n));
        // rot90 once: out[i][j] = in[j][n - 1 - i] (counterclockwise).
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                next[i][j] = out[j][n - 1 - i];
        out = std::move(next);
    }
    return out;
}

// A scrambled grid whose cells differ enough to catch any swapped index.
TWeaveGrid Scrambled(int32_t w, int32_t h) {
    TWeaveGrid g(w, h);
    uint32_t s = 12345;
    for (uint8_t& c : g.Cells) {
        s = s * 1103515245u + 12345u;
        c = uint8_t((s >> 16) & 1u);
    }
    return g;
}

} // namespace

TEST(TextureArrangeCanvas, PointerToCellRepeatsTheCanvasOverTheView) {
    struct Case {
        int32_t x, y, viewH, zoom, sx, sy, w, h;
        bool ok;
        int32_t column, row;
    };
    const Case cases[] = {
        {0, 399, 400, 8, 0, 0, 50, 50, true, 1, 1},      // bottom-left pixel
        {15, 384, 400, 8, 0, 0, 50, 50, true, 2, 3},     // 16 pixels up, 2 cells right
        {8 * 50, 399, 400, 8, 0, 0, 50, 50, true, 1, 1}, // the repeat beside the canvas
        {0, 399, 400, 8, 3, 5, 50, 50, true, 4, 6},      // scrolled
        {7, 0, 400, 1, 0, 0, 10, 10, true, 8, 1},        // 400 rows over a 10-row canvas
        {-9, 399, 400, 8, 0, 0, 50, 50, false, 0, 0},    // left of the view
        {0, 409, 400, 8, 0, 0, 50, 50, false, 0, 0},     // below the view
        {0, 0, 400, 0, 0, 0, 50, 50, false, 0, 0},       // no zoom
        {0, 0, 400, 8, 0, 0, 0, 50, false, 0, 0},        // no canvas
    };
    for (const Case& k : cases) {
        int32_t c = 0, r = 0;
        EXPECT_EQ(PointerToCell(k.x, k.y, k.viewH, k.zoom, k.sx, k.sy, k.w, k.h, c, r), k.ok)
            << k.x << "," << k.y;
        if (k.ok) {
            EXPECT_EQ(std::pair(c, r), std::pair(k.column, k.row)) << k.x << "," << k.y;
        }
    }
}

TEST(TextureArrangeCanvas, RangeEndsSnapToWholeRepeatsAndStopAtTheEdges) {
    struct Case {
        int32_t sc, sr, c, r, w, h;
        bool ok;
        int32_t ec, er;
    };
    const Case cases[] = {
        {3, 1, 9, 1, 4, 4, false, 0, 0},      // same row as the anchor
        {3, 1, 3, 7, 4, 4, false, 0, 0},      // same column
        {3, 1, 9, 5, 4, 4, true, 6, 4},       // dx 6: one repeat; dy 4: (4+1) div 4
        {3, 1, 10, 8, 4, 4, true, 10, 8},     // the last cell of the second repeat
        {10, 10, 3, 3, 4, 4, true, 3, 3},     // towards the origin
        {10, 10, 9, 9, 4, 4, true, 7, 7},     // at least one repeat either way
        {48, 48, 50, 50, 4, 4, true, 50, 50}, // cut at the canvas's corner
        {2, 2, 1, 1, 4, 4, true, 1, 1},       // cut at the origin
        {3, 1, 9, 5, 0, 4, false, 0, 0},      // a weave without ends
    };
    for (const Case& k : cases) {
        int32_t ec = 0, er = 0;
        EXPECT_EQ(SnapRangeEnd(k.sc, k.sr, k.c, k.r, k.w, k.h, 50, 50, ec, er), k.ok)
            << k.c << "," << k.r;
        if (k.ok) {
            EXPECT_EQ(std::pair(ec, er), std::pair(k.ec, k.er)) << k.c << "," << k.r;
        }
    }
}

TEST(TextureArrangeCanvas, FilledRangeStartsTheWeaveAtItsBottomLeftCorner) {
    // A 4 x 4 weave whose cell (0, 0) alone is set, so its repeats are plain.
    std::vector<uint8_t> weave(16, 0);
    weave[0] = 1;
    TWeaveGrid canvas(50, 50);
    FillRange(canvas, 10, 10, 3, 3, weave.data(), 4, 4);
    EXPECT_EQ(canvas.At(2, 2), 1); // cell (3, 3)
    EXPECT_EQ(canvas.At(6, 6), 1); // cell (7, 7), the next repeat
    EXPECT_EQ(canvas.At(3, 2), 0);
    int set = 0;
    for (uint8_t c : canvas.Cells)
        set += c;
    EXPECT_EQ(set, 4); // (3,3), (7,3), (3,7), (7,7)

    TWeaveGrid edge(50, 50);
    std::vector<uint8_t> full(16, 1);
    FillRange(edge, 48, 48, 50, 50, full.data(), 4, 4);
    set = 0;
    for (uint8_t c : edge.Cells)
        set += c;
    EXPECT_EQ(set, 9);
    // A range that reaches past the canvas is cut, never written outside.
    TWeaveGrid small(3, 3);
    FillRange(small, -5, -5, 99, 99, full.data(), 4, 4);
    EXPECT_EQ(small.Cells, std::vector<uint8_t>(9, 1));
    FillRange(small, 1, 1, 3, 3, nullptr, 4, 4);
    FillRange(small, 1, 1, 3, 3, full.data(), 0, 4);
    EXPECT_EQ(small.Cells.size(), 9u);
}

TEST(TextureArrangeCanvas, ResizeKeepsTheBottomLeftPart) {
    TWeaveGrid g = Scrambled(50, 50);
    const TWeaveGrid out = ResizeKeepingBottomLeft(g, 30, 60);
    ASSERT_EQ(std::pair(out.Width, out.Height), std::pair(30, 60));
    for (int32_t r = 0; r < 60; ++r)
        for (int32_t c = 0; c < 30; ++c)
            ASSERT_EQ(out.At(c, r), r < 50 ? g.At(c, r) : 0) << c << "," << r;
    const TWeaveGrid shrunk = ResizeKeepingBottomLeft(g, 60, 20);
    for (int32_t r = 0; r < 20; ++r)
        for (int32_t c = 0; c < 60; ++c)
            ASSERT_EQ(shrunk.At(c, r), c < 50 ? g.At(c, r) : 0);
}

TEST(TextureArrangeCanvas, MinimizeFindsTheDrawnExtent) {
    TWeaveGrid g(50, 50);
    g.At(1, 2) = 1; // cell (2, 3)
    g.At(6, 0) = 1; // cell (7, 1)
    int32_t c = 0, r = 0;
    DrawnExtent(g, c, r);
    EXPECT_EQ(std::pair(c, r), std::pair(7, 3));
    const TWeaveGrid trimmed = ResizeKeepingBottomLeft(g, c, r);
    EXPECT_EQ(trimmed, Shown({"0100000", "0000000", "0000001"}));
    DrawnExtent(TWeaveGrid(50, 50), c, r);
    EXPECT_EQ(std::pair(c, r), std::pair(1, 1));
    EXPECT_FALSE(IsPatternDrawn(TWeaveGrid(5, 5)));
    EXPECT_TRUE(IsPatternDrawn(trimmed));
}

TEST(TextureArrangeCanvas, SizeEditTextsBecomeCanvasSizes) {
    const std::pair<const char*, int32_t> cases[] = {
        {"40", 40}, {"", 33},  {"  ", 33},   {"abc", 33},   {"1", 2},
        {"0", 2},   {"-4", 2}, {"999", 999}, {"5000", 999},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(CanvasSizeFromText(QString::fromLatin1(text), 33), want) << text;
}

TEST(TextureArrangeCanvas, TransformsOfTheSpecification) {
    // Rows counted from the bottom: row 0 = 1000, row 1 = 0001.
    const TWeaveGrid g = Shown({"0001", "1000"});
    EXPECT_EQ(FlipUpDown(g), Shown({"1000", "0001"}));
    EXPECT_EQ(MirrorLeftRight(g), Shown({"1000", "0001"}));
    TWeaveGrid r = Shown({"00", "01"}); // cell (1, 0), bottom right
    ASSERT_TRUE(RotateLeft(r));
    EXPECT_EQ(r, Shown({"01", "00"})); // top right
    r = Shown({"00", "01"});
    ASSERT_TRUE(RotateRight(r));
    EXPECT_EQ(r, Shown({"00", "10"})); // bottom left
    TWeaveGrid oblong = Scrambled(3, 5);
    const TWeaveGrid before = oblong;
    EXPECT_FALSE(RotateLeft(oblong));
    EXPECT_FALSE(RotateRight(oblong));
    EXPECT_EQ(oblong, before);
}

TEST(TextureArrangeCanvas, TransformsMatchNumPy) {
    for (int32_t n : {1, 2, 5, 8}) {
        const TWeaveGrid g = Scrambled(n, n);
        EXPECT_EQ(AsArray(FlipUpDown(g)), NpFlipud(AsArray(g))) << n;
        EXPECT_EQ(AsArray(MirrorLeftRight(g)), NpFliplr(AsArray(g))) << n;
        TWeaveGrid left = g, right = g;
        ASSERT_TRUE(RotateLeft(left));
        ASSERT_TRUE(RotateRight(right));
        EXPECT_EQ(AsArray(left), NpRot90(AsArray(g), 1)) << n;
        EXPECT_EQ(AsArray(right), NpRot90(AsArray(g), -1)) << n;
        // Four quarter turns, two flips and two mirrors give the grid back.
        TWeaveGrid turned = g;
        for (int i = 0; i < 4; ++i)
            RotateLeft(turned);
        EXPECT_EQ(turned, g);
        for (int i = 0; i < 4; ++i)
            RotateRight(turned);
        EXPECT_EQ(turned, g);
        EXPECT_EQ(FlipUpDown(FlipUpDown(g)), g);
        EXPECT_EQ(MirrorLeftRight(MirrorLeftRight(g)), g);
    }
    const TWeaveGrid oblong = Scrambled(3, 5);
    EXPECT_EQ(AsArray(FlipUpDown(oblong)), NpFlipud(AsArray(oblong)));
    EXPECT_EQ(AsArray(MirrorLeftRight(oblong)), NpFliplr(AsArray(oblong)));
}

TEST(TextureArrangeCanvas, GridAndBitmapRoundTripInBothOrientations) {
    const TWeaveGrid g = Scrambled(7, 4);
    for (bool bottomUp : {true, false}) {
        TMorvatBitmap bitmap;
        bitmap.SetBottomUp(bottomUp);
        ASSERT_TRUE(bitmap.Create(7, 4, 8, nullptr));
        ASSERT_TRUE(GridToBitmap(g, bitmap));
        // The bottom canvas row is the bottom picture row either way.
        const int32_t bottomStored = bottomUp ? 0 : 3;
        for (int32_t c = 0; c < 7; ++c)
            EXPECT_EQ(bitmap.ScanLine(bottomStored)[c], g.At(c, 0));
        TWeaveGrid back;
        ASSERT_TRUE(GridFromBitmap(bitmap, back));
        EXPECT_EQ(back, g);
    }
    TMorvatBitmap wrong;
    ASSERT_TRUE(wrong.Create(6, 4, 8, nullptr));
    EXPECT_FALSE(GridToBitmap(g, wrong));
    TMorvatBitmap empty;
    TWeaveGrid kept = g;
    EXPECT_FALSE(GridFromBitmap(empty, kept));
    EXPECT_EQ(kept, g);
}

TEST(TextureArrangeCanvas, ThumbnailTilesTheWeaveFromTheBottomLeft) {
    // A 12 x 8 weave whose column k holds k mod 2 on every pick, and pick 0
    // all 1, so that columns and the bottom edge can be told apart.
    std::vector<uint8_t> weave(12 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            weave[size_t(y * 12 + x)] = y == 0 ? 1 : uint8_t(x % 2);
    const std::vector<uint8_t> px = TextureThumbPixels(weave.data(), 12, 8, 5, 80, 70);
    ASSERT_EQ(px.size(), 80u * 70u);
    auto at = [&](int x, int y) { return px[size_t(y * 80 + x)]; };
    // The bottom five pixel rows are pick 0.
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(at(x, 69), 1);
    // One repeat fills columns 0..59, then the first 4 weave columns again.
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(at(x, 60), uint8_t(((x / 5) % 12) % 2)) << x;
    EXPECT_EQ(at(60, 60), 0); // weave column 0 again
    EXPECT_EQ(at(79, 60), 1); // weave column 3
    EXPECT_EQ(TextureThumbPixels(weave.data(), 0, 8, 5, 80, 70), std::vector<uint8_t>(5600, 0));
    EXPECT_EQ(TextureThumbPixels(weave.data(), 12, 8, 0, 80, 70), std::vector<uint8_t>(5600, 0));
    EXPECT_TRUE(TextureThumbPixels(weave.data(), 12, 8, 5, 0, 70).empty());
}

TEST(TextureArrangeCanvas, RepeatLinesAndScrollBarsNeverDivideByZero) {
    EXPECT_EQ(ThumbRepeatLines(4, 4, 80), (std::vector<int32_t>{0, 16, 32, 48, 64}));
    EXPECT_EQ(ThumbRepeatLines(12, 5, 80), (std::vector<int32_t>{0, 60}));
    EXPECT_TRUE(ThumbRepeatLines(0, 4, 80).empty());
    EXPECT_TRUE(ThumbRepeatLines(4, 0, 80).empty());
    EXPECT_EQ(ScrollBarMaximum(16, 999, 300), (16 * 999 - 300) / 16 + 1);
    EXPECT_EQ(ScrollBarMaximum(8, 50, 400), -1);
    EXPECT_EQ(ScrollBarMaximum(8, 50, 399), 1);
    EXPECT_EQ(ScrollBarMaximum(0, 50, 10), -1);
    EXPECT_EQ(ZoomFactorOfLevel(1), 1);
    EXPECT_EQ(ZoomFactorOfLevel(4), 8);
    EXPECT_EQ(ZoomFactorOfLevel(5), 16);
    EXPECT_EQ(ZoomFactorOfLevel(9), 16);
}

TEST(TextureArrangeCanvas, LibraryWeavesAreCheckedBeforeASlotTakesThem) {
    auto weave = [](int w, int h, int shafts) {
        TVorBitData v;
        v.Create("w", w, h, shafts);
        return v;
    };
    EXPECT_TRUE(IsUsableSlotWeave(weave(4, 4, 0)));
    EXPECT_TRUE(IsUsableSlotWeave(weave(4, 4, 4)));
    EXPECT_TRUE(IsUsableSlotWeave(weave(999, 1, 0)));
    EXPECT_FALSE(IsUsableSlotWeave(weave(0, 4, 0)));
    EXPECT_FALSE(IsUsableSlotWeave(weave(4, 0, 0)));
    EXPECT_FALSE(IsUsableSlotWeave(weave(1000, 2, 0)));
    EXPECT_FALSE(IsUsableSlotWeave(weave(2, 1000, 0)));
    EXPECT_FALSE(IsUsableSlotWeave(weave(4, 4, 5))); // more shafts than ends
    TVorBitData cut = weave(4, 4, 2);
    cut.Cells.pop_back();
    EXPECT_FALSE(IsUsableSlotWeave(cut));
    TVorBitData noLoom = weave(4, 4, 2);
    noLoom.Threading.clear();
    EXPECT_FALSE(IsUsableSlotWeave(noLoom));
    EXPECT_EQ(SlotGroupLabel(tcFound, "8"), "8 x 8");
    EXPECT_EQ(SlotGroupLabel(tcDeriv, "Broken"), "Broken");
}

TEST(TextureArrangeCanvas, ArrayCellsLaySectionsSideBySide) {
    TTextureArrange a;
    TVorBitData w1, w2, w3;
    w1.Create("a", 4, 4, 0);
    w2.Create("b", 6, 6, 0);
    w3.Create("c", 5, 3, 0);
    for (int i = 0; i < 16; ++i)
        w1.Cells[size_t(i)] = uint8_t(i % 3 == 0);
    for (int i = 0; i < 36; ++i)
        w2.Cells[size_t(i)] = uint8_t(i % 5 == 0);
    ASSERT_TRUE(a.SetTexture(0, w1));
    ASSERT_TRUE(a.SetTexture(1, w2));
    ASSERT_TRUE(a.SetTexture(2, w3));
    a.TextureCount = 3;
    ASSERT_TRUE(a.AddArray(1, 2));
    ASSERT_TRUE(a.AddArray(2, 1));
    TWeaveGrid g;
    ASSERT_EQ(a.BuildArrayCells(g), TTextureArrange::PatternResult::Built);
    ASSERT_EQ(std::pair(g.Width, g.Height), std::pair(14, 12));
    for (int32_t r = 0; r < 12; ++r)
        for (int32_t c = 0; c < 14; ++c)
            ASSERT_EQ(g.At(c, r), c < 8 ? w1.Cell(c % 4, r % 4) : w2.Cell((c - 8) % 6, r % 6));
    // Building the cells leaves the pattern slot alone.
    EXPECT_FALSE(a.Slots[TTextureArrange::kPatternSlot].HoldsWeave());
    a.ClearArray();
    ASSERT_TRUE(a.AddArray(3, 3));
    ASSERT_EQ(a.BuildArrayCells(g), TTextureArrange::PatternResult::Built);
    EXPECT_EQ(std::pair(g.Width, g.Height), std::pair(15, 3));
}

TEST(TextureArrangeCanvas, RangeOutlineIsXoredOnceAndRemovedByASecondDrawing) {
    TWeaveGrid g = Shown({"0000", "0110", "0000"});
    const TWeaveGrid before = g;
    XorRangeOutline(g, 4, 3, 2, 2, 7);
    // Columns 2..4, rows 2..3: white cells turn 7, black ones 6.
    EXPECT_EQ(AsArray(g), (Array{{0, 7, 7, 7}, {0, 6, 6, 7}, {0, 0, 0, 0}}));
    XorRangeOutline(g, 2, 2, 4, 3, 7);
    EXPECT_EQ(g, before);
    // Corners beyond the canvas touch nothing outside it.
    XorRangeOutline(g, 3, 0, 9, 9, 7);
    XorRangeOutline(g, 3, 0, 9, 9, 7);
    EXPECT_EQ(g, before);
}

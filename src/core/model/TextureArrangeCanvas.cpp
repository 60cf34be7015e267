/*
 * Turns weave patterns between 8-bit bitmaps and bottom-row-first cell grids, and does the editing
 * arithmetic on those grids. A pointer position becomes a cell in PointerToCell, SnapRangeEnd
 * stretches that cell to whole repeats from an anchor, and FillRange or XorRangeOutline then
 * writes to the range. Those functions count cells from 1, while TWeaveGrid::At counts from 0, so
 * they subtract 1 at the moment of access. Functions that can refuse their input do so before they
 * touch the caller's grid, bitmap or output values.
 */
#include "TextureArrangeCanvas.h"

#include "MorvatBitmap.h"
#include "Texture.h"

#include <algorithm>

// The sizes are raised to 0 before they are widened to size_t, since a negative width would
// otherwise become a huge cell count. Widening before the multiplication keeps the product out of
// 32-bit range limits.
TWeaveGrid::TWeaveGrid(int32_t width, int32_t height)
    : Width(std::max(width, 0)), Height(std::max(height, 0)),
      Cells(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0) {}

namespace {

// The stored row of a canvas row counted from the bottom.
int32_t StoredRow(const TMorvatBitmap& bitmap, int32_t row) {
    // A top-down bitmap stores the top row first, so with Height 10 the bottom row 0 is stored row
    // 9 and row 9 is stored row 0.
    return bitmap.BottomUp ? row : bitmap.Height - 1 - row;
}

bool Is8BitCanvas(const TMorvatBitmap& bitmap) {
    return bitmap.HasPixels() && bitmap.BitsPerPixel == 8 && bitmap.Width > 0 && bitmap.Height > 0;
}

} // namespace

bool GridFromBitmap(const TMorvatBitmap& bitmap, TWeaveGrid& grid) {
    if (!Is8BitCanvas(bitmap)) return false;
    // The cells are gathered in a separate grid and moved over at the end, so a failed allocation
    // also leaves the caller's grid alone.
    TWeaveGrid read(bitmap.Width, bitmap.Height);
    for (int32_t r = 0; r < read.Height; ++r)
        std::copy_n(bitmap.ScanLine(StoredRow(bitmap, r)), size_t(read.Width),
                    read.Cells.data() + size_t(r) * size_t(read.Width));
    grid = std::move(read);
    return true;
}

bool GridToBitmap(const TWeaveGrid& grid, TMorvatBitmap& bitmap) {
    // Cells is a public member and can be out of step with Width and Height, so its length is
    // checked too before rows are copied from it.
    if (!Is8BitCanvas(bitmap) || bitmap.Width != grid.Width || bitmap.Height != grid.Height ||
        grid.Cells.size() != size_t(grid.Width) * size_t(grid.Height))
        return false;
    for (int32_t r = 0; r < grid.Height; ++r)
        std::copy_n(grid.Cells.data() + size_t(r) * size_t(grid.Width), size_t(grid.Width),
                    bitmap.ScanLine(StoredRow(bitmap, r)));
    return true;
}

bool PointerToCell(int32_t x, int32_t y, int32_t viewHeight, int32_t zoom, int32_t scrollX,
                   int32_t scrollY, int32_t width, int32_t height, int32_t& column, int32_t& row) {
    // Zoom and both sizes are divisors below, so 0 has to be turned away here.
    if (zoom < 1 || width < 1 || height < 1) return false;
    // Truncating division and remainder as the view reports them: a point
    // left of or below the view comes out at 0 or less and is refused.
    const int64_t c = (int64_t(x) / zoom + scrollX) % width + 1;
    // View y grows downward and rows grow upward, hence viewHeight - y. With viewHeight 100, y 60,
    // zoom 8, scrollY 2 and height 4: 40 / 8 + 2 = 7, 7 % 4 = 3, so the row is 4.
    const int64_t r = (int64_t(viewHeight - y) / zoom + scrollY) % height + 1;
    if (c < 1 || c > width || r < 1 || r > height) return false;
    column = int32_t(c);
    row = int32_t(r);
    return true;
}

namespace {

// One side of a snapped range: whole repeats of extent from start towards
// the pointer, the last cell of a repeat reached to add it.
int32_t SnapSide(int32_t start, int32_t pointer, int32_t extent) {
    // The anchor cell belongs to the range, which is why 1 is added to the distance before
    // dividing. Start 5, extent 4: pointer 12 gives 8 / 4 = 2 repeats and ends at 12, pointer 11
    // gives 7 / 4 = 1 and ends at 8.
    const int32_t d = pointer - start;
    if (d > 0) {
        const int32_t n = std::max((d + 1) / extent, 1);
        return start + n * extent - 1;
    }
    // The same count downward, where division truncates towards zero and so drops an unfinished
    // repeat. Start 10, extent 4: pointer 3 gives -8 / 4 = -2 and ends at 3, pointer 4 gives -1
    // and ends at 7.
    const int32_t n = std::min((d - 1) / extent, -1);
    return start + n * extent + 1;
}

} // namespace

bool SnapRangeEnd(int32_t startColumn, int32_t startRow, int32_t column, int32_t row,
                  int32_t weaveWidth, int32_t weaveHeight, int32_t canvasWidth,
                  int32_t canvasHeight, int32_t& endColumn, int32_t& endRow) {
    if (column == startColumn || row == startRow) return false;
    if (weaveWidth < 1 || weaveHeight < 1 || canvasWidth < 1 || canvasHeight < 1) return false;
    // Clamping comes after snapping, so a range cut by the canvas edge may end inside a repeat.
    endColumn = std::clamp(SnapSide(startColumn, column, weaveWidth), 1, canvasWidth);
    endRow = std::clamp(SnapSide(startRow, row, weaveHeight), 1, canvasHeight);
    return true;
}

void FillRange(TWeaveGrid& canvas, int32_t column1, int32_t row1, int32_t column2, int32_t row2,
               const uint8_t* weave, int32_t weaveWidth, int32_t weaveHeight) {
    if (!weave || weaveWidth < 1 || weaveHeight < 1 || canvas.Width < 1 || canvas.Height < 1)
        return;
    // The weave is laid from the range's own corner; only the cells that lie
    // on the canvas are written.
    const int32_t c1 = std::min(column1, column2), c2 = std::max(column1, column2);
    const int32_t r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    for (int32_t y = std::max(r1, 1); y <= std::min(r2, canvas.Height); ++y) {
        // The offset counts from the uncut corner r1, so clipping does not shift the weave. With
        // r1 = -1 and weaveHeight 4, canvas row 1 takes weave row 2. Since y starts at r1 or
        // above, the remainder cannot be negative.
        const uint8_t* source = weave + size_t((y - r1) % weaveHeight) * size_t(weaveWidth);
        for (int32_t x = std::max(c1, 1); x <= std::min(c2, canvas.Width); ++x)
            canvas.At(x - 1, y - 1) = source[(x - c1) % weaveWidth];
    }
}

TWeaveGrid ResizeKeepingBottomLeft(const TWeaveGrid& grid, int32_t width, int32_t height) {
    TWeaveGrid out(width, height);
    // The limits come from out, whose constructor has already raised negative sizes to 0. Row 0 is
    // the bottom in both grids, so equal row numbers keep the bottom-left part in place and added
    // cells stay 0.
    const int32_t w = std::min(grid.Width, out.Width), h = std::min(grid.Height, out.Height);
    for (int32_t r = 0; r < h; ++r)
        std::copy_n(grid.Cells.data() + size_t(r) * size_t(grid.Width), size_t(w),
                    out.Cells.data() + size_t(r) * size_t(out.Width));
    return out;
}

void DrawnExtent(const TWeaveGrid& grid, int32_t& columns, int32_t& rows) {
    columns = 1;
    rows = 1;
    for (int32_t r = 0; r < grid.Height; ++r)
        for (int32_t c = 0; c < grid.Width; ++c)
            if (grid.At(c, r) == 1) {
                // Columns and rows are tracked apart, so the two maxima may come from different
                // cells: 1s at (0, 4) and (2, 0) give 3 columns and 5 rows.
                columns = std::max(columns, c + 1);
                rows = std::max(rows, r + 1);
            }
}

bool IsPatternDrawn(const TWeaveGrid& grid) {
    // Separates a blank grid from one with a lone 1 in the bottom-left cell, for both of which
    // DrawnExtent gives 1 and 1.
    return std::find(grid.Cells.begin(), grid.Cells.end(), uint8_t(1)) != grid.Cells.end();
}

int32_t CanvasSizeFromText(const QString& text, int32_t present) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // toInt also fails on numbers too large for an int, so those keep the present size, whereas
    // "1200" becomes 999 and "1" becomes 2.
    if (!ok) return present;
    return std::clamp(value, kMinCanvasSize, kMaxCanvasSize);
}

TWeaveGrid FlipUpDown(const TWeaveGrid& grid) {
    TWeaveGrid out(grid.Width, grid.Height);
    for (int32_t r = 0; r < grid.Height; ++r)
        for (int32_t c = 0; c < grid.Width; ++c)
            out.At(c, r) = grid.At(c, grid.Height - 1 - r);
    return out;
}

TWeaveGrid MirrorLeftRight(const TWeaveGrid& grid) {
    TWeaveGrid out(grid.Width, grid.Height);
    for (int32_t r = 0; r < grid.Height; ++r)
        for (int32_t c = 0; c < grid.Width; ++c)
            out.At(c, r) = grid.At(grid.Width - 1 - c, r);
    return out;
}

bool RotateLeft(TWeaveGrid& grid) {
    // The turn is done within one side length n, and a turned rectangle would need its sizes
    // exchanged.
    if (grid.Width != grid.Height) return false;
    const int32_t n = grid.Width;
    // A second grid is needed because each cell's source would be overwritten during a turn in
    // place. For n = 3 the bottom-right cell (2, 0) lands at the top right (2, 2), a
    // counterclockwise turn.
    TWeaveGrid out(n, n);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c)
            out.At(c, r) = grid.At(r, n - 1 - c);
    grid = std::move(out);
    return true;
}

bool RotateRight(TWeaveGrid& grid) {
    if (grid.Width != grid.Height) return false;
    const int32_t n = grid.Width;
    // The inverse of RotateLeft: for n = 3 the bottom-right cell (2, 0) lands at the bottom left
    // (0, 0).
    TWeaveGrid out(n, n);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c)
            out.At(c, r) = grid.At(n - 1 - r, c);
    grid = std::move(out);
    return true;
}

std::vector<uint8_t> TextureThumbPixels(const uint8_t* cells, int32_t weaveWidth,
                                        int32_t weaveHeight, int32_t zoom, int32_t width,
                                        int32_t height) {
    std::vector<uint8_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    if (!cells || weaveWidth < 1 || weaveHeight < 1 || zoom < 1 || width < 1 || height < 1)
        return pixels;
    for (int32_t y = 0; y < height; ++y) {
        // Pixel rows count up from the thumbnail's bottom edge.
        const int32_t pick = ((height - 1 - y) / zoom) % weaveHeight;
        // With height 10, zoom 4 and weaveHeight 2, pixel row 9 shows pick 0, row 5 shows pick 1
        // and row 1 shows pick 0 again.
        const uint8_t* source = cells + size_t(pick) * size_t(weaveWidth);
        uint8_t* out = pixels.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            out[x] = source[(x / zoom) % weaveWidth];
    }
    return pixels;
}

std::vector<int32_t> ThumbRepeatLines(int32_t weaveExtent, int32_t zoom, int32_t thumbExtent) {
    std::vector<int32_t> lines;
    const int64_t step = int64_t(weaveExtent) * zoom;
    // A step of 0 would keep the loop below from ending. Extent 8 at zoom 4 on 100 pixels gives
    // lines at 0, 32, 64 and 96.
    if (step < 1) return lines;
    for (int64_t at = 0; at < thumbExtent; at += step)
        lines.push_back(int32_t(at));
    return lines;
}

int32_t ScrollBarMaximum(int32_t zoom, int32_t canvasExtent, int32_t viewExtent) {
    if (zoom < 1) return -1;
    const int64_t shown = int64_t(zoom) * canvasExtent;
    if (viewExtent >= shown) return -1;
    // The added 1 brings a partly hidden last cell into reach. Zoom 4, 100 cells and a 250 pixel
    // view: 150 hidden pixels / 4 = 37, so the maximum is 38.
    return int32_t((shown - viewExtent) / zoom + 1);
}

int32_t ZoomFactorOfLevel(int32_t level) {
    // Levels outside 1..5 take the nearest end, which also keeps the shift count within 0..4.
    return 1 << (std::clamp(level, 1, 5) - 1);
}

bool IsUsableSlotWeave(const TVorBitData& weave) {
    if (weave.Width < 1 || weave.Width > kMaxSlotWeaveSize || weave.Height < 1 ||
        weave.Height > kMaxSlotWeaveSize)
        return false;
    // The shaft count matters only when HasShafts is set. IsConsistent runs last, once the sizes
    // are known to be within bounds.
    if (weave.HasShafts != 0 && (weave.ShaftCount < 0 || weave.ShaftCount > weave.Width))
        return false;
    return weave.IsConsistent();
}

QString SlotGroupLabel(int category, const QString& groupName) {
    if (category == tcFound) return groupName + QStringLiteral(" x ") + groupName;
    return groupName;
}

void XorRangeOutline(TWeaveGrid& canvas, int32_t column1, int32_t row1, int32_t column2,
                     int32_t row2, uint8_t value) {
    const int32_t c1 = std::min(column1, column2), c2 = std::max(column1, column2);
    const int32_t r1 = std::min(row1, row2), r2 = std::max(row1, row2);
    auto flip = [&](int32_t c, int32_t r) {
        if (c >= 1 && c <= canvas.Width && r >= 1 && r <= canvas.Height)
            canvas.At(c - 1, r - 1) ^= value;
    };
    for (int32_t c = c1; c <= c2; ++c) {
        flip(c, r1);
        // A range one row high has a single horizontal edge; flipping it twice would cancel the
        // outline.
        if (r2 != r1) flip(c, r2);
    }
    // The corners were flipped with the horizontal edges, so the vertical edges leave them out.
    // Corners (1, 1) and (3, 3) flip 6 cells above and 2 here.
    for (int32_t r = r1 + 1; r < r2; ++r) {
        flip(c1, r);
        if (c2 != c1) flip(c2, r);
    }
}

#pragma once
// The arithmetic of the weave arrangement editor's canvas, kept apart from
// the window: the pattern as a grid of cells, pointer to cell, the snapped
// ends of a range and its fill, resizing and trimming, the four transforms,
// the thumbnails of the weave slots and the scroll bar limits.
//
// A grid stores its cells as the weave slots do: row by row with the bottom
// row first, cell (c, r), both from 0, at byte r x Width + c. Cells named
// "column, row" below count from 1 at the bottom-left corner, as the editor
// shows them.
#include <QString>
#include <cstdint>
#include <vector>

class TMorvatBitmap;
class TVorBitData;

// The sizes a canvas may be given in the editor's size edits.
inline constexpr int32_t kMinCanvasSize = 2;
inline constexpr int32_t kMaxCanvasSize = 999;
// The sizes a library weave must have before a slot takes it.
inline constexpr int32_t kMaxSlotWeaveSize = 999;

struct TWeaveGrid {
    int32_t Width = 0;  // ends
    int32_t Height = 0; // picks
    std::vector<uint8_t> Cells;

    TWeaveGrid() = default;
    // A blank grid; sizes below 0 count as 0.
    TWeaveGrid(int32_t width, int32_t height);
    // Cell (c, r) from 0; the caller keeps both inside the grid.
    uint8_t& At(int32_t c, int32_t r) { return Cells[size_t(r) * size_t(Width) + size_t(c)]; }
    uint8_t At(int32_t c, int32_t r) const { return Cells[size_t(r) * size_t(Width) + size_t(c)]; }
    bool operator==(const TWeaveGrid&) const = default;
};

// ---- the canvas bitmap (8 bits a pixel, bottom-up or not) and its grid
// The bitmap's cells; false, and the grid as it was, for a bitmap without
// 8-bit pixels.
bool GridFromBitmap(const TMorvatBitmap& bitmap, TWeaveGrid& grid);
// Writes the grid into the bitmap, which must already have the grid's size
// and 8 bits a pixel; false otherwise, and the bitmap as it was.
bool GridToBitmap(const TWeaveGrid& grid, TMorvatBitmap& bitmap);

// ---- pointer and ranges
// The cell under view pixel (x, y) of a view viewHeight pixels high, at zoom
// pixels a cell, scrolled by (scrollX, scrollY) cells, over a canvas of
// width x height repeated over the view. False for a point that falls left
// of or below the canvas (a drag outside the view) or for sizes below 1.
bool PointerToCell(int32_t x, int32_t y, int32_t viewHeight, int32_t zoom, int32_t scrollX,
                   int32_t scrollY, int32_t width, int32_t height, int32_t& column, int32_t& row);

// The far corner of a range anchored at (startColumn, startRow) towards the
// pointer's cell: a whole number of repeats of a weaveWidth x weaveHeight
// weave, at least one, counted from the anchor and cut at the canvas edges.
// False, and the corner untouched, when the pointer shares the anchor's
// column or row or the weave has no cells.
bool SnapRangeEnd(int32_t startColumn, int32_t startRow, int32_t column, int32_t row,
                  int32_t weaveWidth, int32_t weaveHeight, int32_t canvasWidth,
                  int32_t canvasHeight, int32_t& endColumn, int32_t& endRow);

// Fills the range between two corners (inclusive, any order) with the weave
// tiled from the range's bottom-left corner. Corners outside the canvas are
// cut to it; nothing is written for a weave without cells.
void FillRange(TWeaveGrid& canvas, int32_t column1, int32_t row1, int32_t column2, int32_t row2,
               const uint8_t* weave, int32_t weaveWidth, int32_t weaveHeight);

// ---- size
// A grid of the new size holding the old one's bottom-left part.
TWeaveGrid ResizeKeepingBottomLeft(const TWeaveGrid& grid, int32_t width, int32_t height);
// The largest column and row (from 1) that hold a 1; 1 and 1 on a blank grid.
void DrawnExtent(const TWeaveGrid& grid, int32_t& columns, int32_t& rows);
// True when a cell holds 1.
bool IsPatternDrawn(const TWeaveGrid& grid);
// The size a size edit asks for: a blank or unreadable text keeps the
// present size, others are brought into 2..999.
int32_t CanvasSizeFromText(const QString& text, int32_t present);

// ---- transforms (the canvas keeps its size)
TWeaveGrid FlipUpDown(const TWeaveGrid& grid);
TWeaveGrid MirrorLeftRight(const TWeaveGrid& grid);
// Quarter turns of a square grid, as it is shown with the picks upward;
// false, and the grid as it was, for a grid that is not square.
bool RotateLeft(TWeaveGrid& grid);
bool RotateRight(TWeaveGrid& grid);

// ---- slot thumbnails
// A thumbnail of width x height pixels, rows from the top: the weave tiled
// from the bottom-left corner at zoom pixels a cell, cell values as pixel
// values. A weave without cells, or a zoom below 1, leaves it white (0).
std::vector<uint8_t> TextureThumbPixels(const uint8_t* cells, int32_t weaveWidth,
                                        int32_t weaveHeight, int32_t zoom, int32_t width,
                                        int32_t height);
// Where the repeat lines of a thumbnail fall along one side: every multiple
// of weaveExtent x zoom below thumbExtent, 0 included; none when the weave
// has no extent.
std::vector<int32_t> ThumbRepeatLines(int32_t weaveExtent, int32_t zoom, int32_t thumbExtent);

// ---- scroll bars
// The maximum of a scroll bar over canvasExtent cells shown at zoom pixels
// a cell in a view viewExtent pixels long; -1 when the canvas fits (the bar
// is then off).
int32_t ScrollBarMaximum(int32_t zoom, int32_t canvasExtent, int32_t viewExtent);
// The view's zoom-in factor of a zoom level 1..5: 1, 2, 4, 8, 16.
int32_t ZoomFactorOfLevel(int32_t level);

// ---- library weaves
// Whether a library weave can go into a weave slot: 1..999 ends and picks,
// shafts (when it has loom data) 1..ends, and arrays as large as the sizes say.
bool IsUsableSlotWeave(const TVorBitData& weave);
// The group label a slot keeps: "name x name" for a Found group, else the name.
QString SlotGroupLabel(int category, const QString& groupName);

// The outline of a range drawn into the canvas's own cells: every cell on
// the rectangle's edge between the two corners (inclusive, any order) is
// XORed with value once, so that drawing it again restores the cells. Edge
// cells outside the canvas are left out.
void XorRangeOutline(TWeaveGrid& canvas, int32_t column1, int32_t row1, int32_t column2,
                     int32_t row2, uint8_t value);

#pragma once
// The four colourways of a design: four whole palettes, at first copies of
// the design's palette, and the yarn colours they recolour. A yarn colour
// refers to a palette entry by its colour number, so taking a colourway
// into the yarns recolours the design without touching its arrangement.
// The colourway window shows and edits them; colour files keep them; the
// colourway print lays them out on one page.
#include "ErrorCode.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TGradeColor;
class TMorvatBitmap;
class TPalette;
class TPlan;
class TYarnArrange;

// One cell of a colourway's colour row: a used (slot, colourway) pair and
// one colour of the slot's yarn.
struct ColorCell {
    int16_t Slot = 0;
    int16_t Colorway = 0;
    int16_t Color = 0;
    bool operator==(const ColorCell&) const = default;
};

class TColorways {
public:
    static constexpr int kCount = 4;
    // The most cells the mode takes when it is started from the menu.
    static constexpr int kMaxCells = 24;

    TColorways();
    ~TColorways();

    std::array<std::unique_ptr<TPalette>, kCount> Palettes;
    // By slot and colourway: some warp or weft row uses the pair.
    std::array<std::array<uint8_t, 8>, 8> UsedColorways{};
    std::vector<ColorCell> Cells;

    // True when some warp or weft row names a colourway of the slot.
    static bool IsSlotUsed(const TYarnArrange& arrange, int slot);
    // Marks the slot's used colourways (a warp row first, a weft row only
    // when no warp row has the code) and gives their count times the colour
    // count of the slot's yarn.
    int CountSlotColors(const TYarnArrange& arrange, int slot);
    // Clears the marks and counts every used slot's colours.
    int CountUsedColors(const TYarnArrange& arrange);
    // Counts and lists the cells: slots, colourways, colours in order.
    int MakeCells(const TYarnArrange& arrange);
    // The cell of the triple, or the number of cells when there is none.
    int FindColorCell(int slot, int colorway, int color) const;
    // The grade colour a cell shows; null when the arrangement lost it.
    static TGradeColor* CellGrade(TYarnArrange& arrange, const ColorCell& cell);

    // Every colourway a copy of the design's palette (all 256 entries, then
    // UseColor and ColorCount).
    void CopyFromDocument(const TPalette& document);
    // The colourway's palette into the yarn colours: every grade colour set
    // from the entry of its colour number (number kept), the yarn's own
    // colours from the same entries (number 0). k outside 0..3 is taken as 0.
    void TakeColorway(TYarnArrange& arrange, int k) const;
    // One edited entry of colourway k into the grade colours that carry its
    // number; gives the cells whose colour changed.
    std::vector<int> TakeEntry(TYarnArrange& arrange, int k, int index) const;
    // Leaving the mode: the colourway's 256 entries and its UseColor into
    // the design's palette (ColorCount stays).
    void ApplyTo(int k, TPalette& document) const;

    // The pictures and colour chips of the colourway print into a page
    // made by the layout (16 bits, white): colourway k's front at its origin,
    // its chips below. high: the fronts come from the plan's high-resolution
    // weaving (ChangeColorHigh at the layout's DPI) instead of the screen
    // one. The yarns hold colourway 3 afterwards. False when a bitmap cannot
    // be made. The chips' names are the caller's to draw.
    bool ComposePage(TPlan& plan, TMorvatBitmap& page, const struct ColorwayPageLayout& layout,
                     bool high);
};

// Where the colourway print puts things on a page of width x height pixels
// at dpi: every length is laid out for 160 DPI and scaled by dpi / 160.
struct ColorwayPageLayout {
    int32_t Width = 0, Height = 0, Dpi = 160;
    int CellCount = 0;
    int32_t CellWidth = 0, CellHeight = 0; // one front
    int32_t ChipWidth = 0, ChipHeight = 0, TextHeight = 0;
    int32_t FontSize = 8; // points

    int32_t Scale(int64_t v) const { return int32_t(v * Dpi / 160); }
    QPoint Origin(int k) const;
    QRect Chip(int k, int cell) const;
    QRect Name(int k, int cell) const;
};
// False when the page leaves no room for a front or a chip.
bool MakeColorwayPageLayout(int32_t width, int32_t height, int cellCount, int32_t dpi,
                            ColorwayPageLayout& layout);

/*
 * Keeps several palettes for one design, the colourways, and moves their colours into the yarns,
 * into the document and onto a comparison page. MakeCells lists the yarn colours in use as cells;
 * the index of a cell links TakeEntry's result to a chip on the page. The list is a snapshot and
 * must be made again when the yarn arrangement changes. The layout functions do the page's
 * arithmetic without drawing, and ComposePage recolours the plan for one colourway after another
 * and copies each picture in.
 */
#include "Colorways.h"

#include "BitmapFill.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "YarnArrange.h"

#include <algorithm>

namespace {

// Codes count from 1, with kYarnColorwayCount codes to a slot. This undoes slot *
// kYarnColorwayCount + j from CountSlotColors: for slot 2 and j = 1, taking off 1 and dividing
// gives 2 again.
int SlotOfCode(int code) {
    return (code - 1) / kYarnColorwayCount;
}

bool SideHasCode(const TYarnArrange& arrange, int side, int code) {
    for (const YarnArrayRow& row : arrange.Rows[size_t(side)])
        if (row.YarnCode == code) return true;
    return false;
}

// An index out of range becomes 0, the first colourway, and not the nearest valid one.
int Clamp(int k) {
    return k >= 0 && k < TColorways::kCount ? k : 0;
}

} // namespace

TColorways::TColorways() {
    for (auto& palette : Palettes)
        palette = std::make_unique<TPalette>();
}

TColorways::~TColorways() = default;

bool TColorways::IsSlotUsed(const TYarnArrange& arrange, int slot) {
    for (int side = 0; side < kYarnSideCount; ++side)
        for (const YarnArrayRow& row : arrange.Rows[size_t(side)])
            if (IsYarnCode(row.YarnCode) && SlotOfCode(row.YarnCode) == slot) return true;
    return false;
}

// Also marks the used colourways in UsedColorways but never clears old marks, so CountUsedColors
// must empty the table first. A colourway used on both warp and weft counts once. Two used
// colourways of a yarn with 3 grades give 2 * 3 = 6.
int TColorways::CountSlotColors(const TYarnArrange& arrange, int slot) {
    const TYarnChoice& choice = arrange.Slots[size_t(slot)];
    if (!choice.HasYarn()) return 0;
    int count = 0;
    for (int j = 1; j <= kYarnColorwayCount; ++j) {
        const int code = slot * kYarnColorwayCount + j;
        if (SideHasCode(arrange, kWarpSide, code) || SideHasCode(arrange, kWeftSide, code)) {
            UsedColorways[size_t(slot)][size_t(j - 1)] = 1;
            ++count;
        }
    }
    return count * choice.Yarn->GradeCount();
}

int TColorways::CountUsedColors(const TYarnArrange& arrange) {
    for (auto& row : UsedColorways)
        row.fill(0);
    int n = 0;
    for (int slot = 0; slot < kYarnSlotCount; ++slot)
        if (arrange.Slots[size_t(slot)].HasYarn() && IsSlotUsed(arrange, slot))
            n += CountSlotColors(arrange, slot);
    return n;
}

// The counting must come first, as it fills the UsedColorways marks that the loop reads. Slots
// that are not used have no marks and add no cells, so the number of cells equals the count
// returned. Cells are ordered by slot, then colourway, then grade.
int TColorways::MakeCells(const TYarnArrange& arrange) {
    const int n = CountUsedColors(arrange);
    Cells.clear();
    Cells.reserve(size_t(n));
    for (int slot = 0; slot < kYarnSlotCount; ++slot) {
        const TYarnChoice& choice = arrange.Slots[size_t(slot)];
        if (!choice.HasYarn()) continue;
        for (int colorway = 0; colorway < kYarnColorwayCount; ++colorway) {
            if (!UsedColorways[size_t(slot)][size_t(colorway)]) continue;
            for (int c = 0; c < choice.Yarn->GradeCount(); ++c)
                Cells.push_back({int16_t(slot), int16_t(colorway), int16_t(c)});
        }
    }
    return n;
}

// Returns the number of cells when there is no match, so callers must compare the result with
// Cells.size() before using it as an index.
int TColorways::FindColorCell(int slot, int colorway, int color) const {
    const ColorCell wanted{int16_t(slot), int16_t(colorway), int16_t(color)};
    const auto at = std::find(Cells.begin(), Cells.end(), wanted);
    return int(at - Cells.begin());
}

// Gives a pointer into the arrangement itself, or null when the cell has no colour there. The cell
// list may be older than the arrangement, so every index is checked again.
TGradeColor* TColorways::CellGrade(TYarnArrange& arrange, const ColorCell& cell) {
    if (cell.Slot < 0 || cell.Slot >= kYarnSlotCount || cell.Colorway < 0 ||
        cell.Colorway >= kYarnColorwayCount)
        return nullptr;
    auto& table = arrange.Slots[size_t(cell.Slot)].Colorways[size_t(cell.Colorway)];
    // A used colourway the slot does not hold has no colours to show.
    if (!table || cell.Color < 0 || cell.Color >= int(table->size())) return nullptr;
    return &(*table)[size_t(cell.Color)];
}

void TColorways::CopyFromDocument(const TPalette& document) {
    for (auto& palette : Palettes) {
        for (int i = 0; i < TPalette::kEntryCount; ++i)
            palette->AssignEntry(uint8_t(i), *document.GetColorData(uint8_t(i)));
        palette->SetColorCount(document.GetColorCount());
        palette->SetUseColor(document.GetUseColor());
        palette->SetColorCount(document.GetColorCount());
    }
}

// Recolours the yarns from one colourway's palette. The grades keep their colour numbers, so
// another colourway can be taken afterwards from the same numbers.
void TColorways::TakeColorway(TYarnArrange& arrange, int k) const {
    const TPalette& palette = *Palettes[size_t(Clamp(k))];
    ForEachYarnGrade(arrange, [&](TYarnChoice& choice, int, int, int c, TGradeColor& grade) {
        // The low byte picks the palette entry, which keeps the index within 0 to 255; the full
        // number is stored back unchanged.
        const int32_t m = grade.ColorNumber & 0xFF;
        grade.SetColor(*palette.GetColorData(uint8_t(m)), grade.ColorNumber);
        // The yarn's own grade list can be shorter than the colourway's table, hence the test.
        if (c < choice.Yarn->GradeCount())
            choice.Yarn->GradeColors[size_t(c)].SetColor(*palette.GetColorData(uint8_t(m)), 0);
    });
}

// Recolours just the grades that use one palette entry and returns the cells to repaint. The cell
// indexes refer to the list of the last MakeCells; a grade that is not in it is recoloured but not
// reported.
std::vector<int> TColorways::TakeEntry(TYarnArrange& arrange, int k, int index) const {
    std::vector<int> changed;
    const TPalette& palette = *Palettes[size_t(Clamp(k))];
    const TColorData& entry = *palette.GetColorData(uint8_t(index));
    ForEachYarnGrade(arrange,
                     [&](TYarnChoice& choice, int slot, int colorway, int c, TGradeColor& grade) {
                         if (grade.ColorNumber != index) return;
                         grade.SetColor(entry, index);
                         if (c < choice.Yarn->GradeCount())
                             choice.Yarn->GradeColors[size_t(c)].SetColor(entry, 0);
                         const int cell = FindColorCell(slot, colorway, c);
                         if (cell < int(Cells.size())) changed.push_back(cell);
                     });
    return changed;
}

// Copies the entries and the use-colour setting; the document's colour count is left alone.
void TColorways::ApplyTo(int k, TPalette& document) const {
    const TPalette& palette = *Palettes[size_t(Clamp(k))];
    for (int i = 0; i < TPalette::kEntryCount; ++i)
        document.AssignEntry(uint8_t(i), *palette.GetColorData(uint8_t(i)));
    document.SetUseColor(palette.GetUseColor());
}

// Places the pictures two to a row: k = 3 is in the right column of the second row. The first line
// of six chips is part of the fixed spacing, and rowsHeight adds the further lines. With 13 cells,
// (13 - 1) / 6 = 2 more lines, which at 160 dpi take 160 pixels. The product is made in 64 bits to
// avoid overflow.
QPoint ColorwayPageLayout::Origin(int k) const {
    const int32_t rowsHeight =
        int32_t(int64_t(CellCount > 0 ? (CellCount - 1) / 6 : 0) * Dpi * 80 / 160);
    return QPoint((k % 2) * (Scale(20) + CellWidth) + Scale(20),
                  (k / 2) * (Scale(80) + CellHeight + rowsHeight) + Scale(20));
}

QRect ColorwayPageLayout::Chip(int k, int cell) const {
    const QPoint o = Origin(k);
    const int32_t left = o.x() + Scale(5) + (cell % 6) * (ChipWidth + Scale(10));
    const int32_t top = o.y() + CellHeight + Scale(10) + (cell / 6) * Scale(80);
    return QRect(left, top, ChipWidth, ChipHeight);
}

QRect ColorwayPageLayout::Name(int k, int cell) const {
    const QRect chip = Chip(k, cell);
    // The name sits right under its chip. The chip starts at 10 and is 50 high, the name starts at
    // 60 and is 20 high, and together they fill the line step of 80.
    return QRect(chip.left(), Origin(k).y() + CellHeight + Scale(60) + (cell / 6) * Scale(80),
                 ChipWidth, TextHeight);
}

// Works out the sizes so that two pictures fit across and two down, with their chip lines. It
// fills a local layout and hands it over only when everything fits, so on false the caller's
// layout is unchanged.
bool MakeColorwayPageLayout(int32_t width, int32_t height, int cellCount, int32_t dpi,
                            ColorwayPageLayout& layout) {
    if (dpi <= 0 || width <= 0 || height <= 0) return false;
    ColorwayPageLayout l;
    l.Width = width;
    l.Height = height;
    l.Dpi = dpi;
    l.CellCount = std::max(0, cellCount);
    const int chipRows = l.CellCount > 0 ? (l.CellCount - 1) / 6 : 0;
    // The 50 units are the margins across: 20 on the left, 20 between the pictures and 10 on the
    // right.
    l.CellWidth = (width - l.Scale(50)) / 2;
    // Every further line of chips makes the pictures lower, so many cells on a small page can
    // leave no height at all; the test below then refuses the page.
    l.CellHeight =
        (height - l.Scale(40)) / 2 - (l.Scale(80) + int32_t(int64_t(chipRows) * dpi * 80 / 160));
    l.ChipWidth = l.CellWidth / 6 - l.Scale(10);
    l.ChipHeight = l.Scale(50);
    l.TextHeight = l.Scale(20);
    // Scales with the resolution: 300 dpi gives 300 * 8 / 160 = 15.
    l.FontSize = dpi * 8 / 160;
    if (l.CellWidth <= 0 || l.CellHeight <= 0 || l.ChipWidth <= 0) return false;
    layout = l;
    return true;
}

// Draws the page for all colourways. It works on the plan's own yarn arrangement, which holds the
// last colourway's colours on return; a caller that wants another one must take it again. The
// cells are also made anew here.
bool TColorways::ComposePage(TPlan& plan, TMorvatBitmap& page, const ColorwayPageLayout& layout,
                             bool high) {
    if (!plan.yarnArrange) return false;
    // Top-down, so that the chips' stored rows are the layout's rows.
    page.SetBottomUp(false);
    if (!page.Create(layout.Width, layout.Height, 16, nullptr)) return false;
    page.FillRect(0x00FFFFFF, QRect(0, 0, layout.Width, layout.Height));
    MakeCells(*plan.yarnArrange);
    TMorvatBitmap work;
    work.SetBottomUp(true);
    if (!work.Create(layout.CellWidth, layout.CellHeight, 16, nullptr)) return false;
    for (int k = 0; k < kCount; ++k) {
        // The yarns must have this colourway's colours before the plan is drawn, and the chips
        // below read the same recoloured grades.
        TakeColorway(*plan.yarnArrange, k);
        // Palette entry 1 supplies the background colour behind the plan.
        const uint32_t background = Palettes[size_t(k)]->GetColorData(1)->GetColorValue();
        if (high)
            plan.ChangeColorHigh(&work, background, layout.Dpi);
        else
            plan.ChangeColorFront(&work, background, false);
        const QPoint origin = layout.Origin(k);
        page.CopyRect(origin.x(), origin.y(), layout.CellWidth, layout.CellHeight, work, 0, 0,
                      SRCCOPY);
        // Bounded by both counts, because the layout may have been made for a different number of
        // cells and has no room for more chips than that.
        for (int i = 0; i < int(Cells.size()) && i < layout.CellCount; ++i) {
            const TGradeColor* grade = CellGrade(*plan.yarnArrange, Cells[size_t(i)]);
            if (!grade) continue;
            const TColorData& base = *grade->GetShade(0);
            FillBitmap555(page, layout.Chip(k, i), base.R(), base.G(), base.B(), nullptr);
        }
    }
    return true;
}

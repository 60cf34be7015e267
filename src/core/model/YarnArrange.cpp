/*
 * Edits the yarn slots and stripe rows of one arrangement. Rows refer to slots through their yarn
 * code, and a row appended here copies the density its slot has at that moment, so the yarn has to
 * be loaded before its rows are added. Slot and Side turn a number into a pointer, or null when it
 * is out of range, which the editing methods take as nothing to do. YarnCount goes up in
 * ReadSlotYarn and down in ClearSlot, so yarns put in or taken out by another way leave it wrong.
 */
#include "YarnArrange.h"

#include "CurrentDesign.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// TYarnChoice

bool TYarnChoice::HasColorway(int colorway) const {
    return colorway >= 0 && colorway < kYarnColorwayCount &&
           Colorways[size_t(colorway)].has_value();
}

void TYarnChoice::Clear() {
    for (auto& colorway : Colorways)
        colorway.reset();
    Yarn.reset();
}

// A resolution of 300 and a thickness of 10 give 30 threads per inch. A zero, negative, infinite
// or NaN thickness gives 0 instead of a division.
double FullDensityOf(double resolution, double thickness) {
    if (!std::isfinite(thickness) || thickness <= 0.0) return 0.0;
    return resolution / thickness;
}

// ---------------------------------------------------------------------------
// TYarnArrange

TYarnArrange::TYarnArrange() : Undo(std::make_unique<TUndo>(kYarnArrangeUndoOwner)) {}

TYarnArrange::~TYarnArrange() = default;

TYarnChoice* TYarnArrange::Slot(int slot) {
    return slot >= 0 && slot < kYarnSlotCount ? &Slots[size_t(slot)] : nullptr;
}

TYarnRowList* TYarnArrange::Side(int side) {
    return side >= 0 && side < kYarnSideCount ? &Rows[size_t(side)] : nullptr;
}

ErrorCode TYarnArrange::ReadSlotYarn(const QString& fileName, int slot, int32_t resolution,
                                     bool withColorway) {
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr) return 0x40000101;
    // The file is read into a separate yarn, so a failed read returns before the slot or the count
    // is touched.
    auto yarn = std::make_unique<TYarnData>();
    if (ErrorCode code = yarn->LoadFromFile(fileName)) return code;
    // The caller clears the slot first; one that still holds a yarn is
    // cleared here, so that the yarn count stays true.
    ClearSlot(slot);
    choice->Yarn = std::move(yarn);
    choice->FullDensity = FullDensityOf(resolution, choice->Yarn->Thickness);
    // AddColorway looks for the yarn in the slot and takes its grade count, so the yarn must
    // already have been moved in.
    if (withColorway && !choice->Yarn->Dyed) AddColorway(slot, 0);
    ++YarnCount;
    return 0;
}

ErrorCode TYarnArrange::LoadSlotYarn(const QString& fileName, int slot, int32_t resolution) {
    return ReadSlotYarn(fileName, slot, resolution, true);
}

ErrorCode TYarnArrange::SetSlotYarn(const QString& fileName, int slot, int32_t resolution) {
    return ReadSlotYarn(fileName, slot, resolution, false);
}

void TYarnArrange::AddColorway(int slot, int colorway) {
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr || !choice->HasYarn() || colorway < 0 || colorway >= kYarnColorwayCount ||
        choice->HasColorway(colorway))
        return;
    // The table gets one entry per grade of the yarn; saving refuses a colourway of another size.
    choice->Colorways[size_t(colorway)].emplace(size_t(choice->Yarn->GradeCount()));
}

void TYarnArrange::DeleteColorway(int slot, int colorway) {
    TYarnChoice* choice = Slot(slot);
    if (choice && choice->HasColorway(colorway)) choice->Colorways[size_t(colorway)].reset();
}

void TYarnArrange::ClearSlot(int slot) {
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr) return;
    // Noted before Clear frees the yarn, so that clearing an empty slot does not lower the count.
    const bool hadYarn = choice->HasYarn();
    choice->Clear();
    if (hadYarn) --YarnCount;
}

void TYarnArrange::ClearSlots() {
    for (int slot = 0; slot < kYarnSlotCount; ++slot)
        ClearSlot(slot);
    // The count may have come from a file and differ from the filled slots, so the countdown in
    // ClearSlot need not end at 0.
    YarnCount = 0;
}

bool TYarnArrange::IsSlotUsed(int slot, int side) const {
    if (slot < 0 || slot >= kYarnSlotCount || side < 0 || side >= kYarnSideCount) return false;
    return std::any_of(
        Rows[size_t(side)].begin(), Rows[size_t(side)].end(),
        [slot](const YarnArrayRow& row) { return YarnCodeSlot(row.YarnCode) == slot; });
}

void TYarnArrange::AddRow(uint8_t yarnCode, int side) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr) return;
    YarnArrayRow row;
    row.YarnCode = yarnCode;
    const int slot = YarnCodeSlot(yarnCode);
    // A code without a slot leaves the row at its default density.
    if (slot >= 0) row.DensityPerInch = Slots[size_t(slot)].FullDensity;
    rows->push_back(row);
}

void TYarnArrange::InsertRow(int index, int side) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr || index < 0 || index > int(rows->size())) return;
    // With index equal to the size, the position is end() and the row is appended.
    rows->insert(rows->begin() + index, YarnArrayRow());
}

void TYarnArrange::DeleteRow(int index, int side) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr || index < 0 || index >= int(rows->size())) return;
    rows->erase(rows->begin() + index);
}

YarnArrayRow* TYarnArrange::GetRow(int index, int side) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr || index < 0 || index >= int(rows->size())) return nullptr;
    return &(*rows)[size_t(index)];
}

int TYarnArrange::RowCount(int side) const {
    return side >= 0 && side < kYarnSideCount ? int(Rows[size_t(side)].size()) : 0;
}

void TYarnArrange::ClearRows(int side) {
    if (TYarnRowList* rows = Side(side)) rows->clear();
    // The arrangement keeps no reference to its plan; it is only edited as
    // the current design's arrangement, so this is its own plan.
    CurrentDesignClearWeaving();
}

void TYarnArrange::CopyWarpToWeft() {
    // Besides emptying the weft, this discards the woven result, which the copying below does not
    // do.
    ClearRows(kWeftSide);
    TYarnRowList& weft = Rows[kWeftSide];
    weft.reserve(Rows[kWarpSide].size());
    for (const YarnArrayRow& warp : Rows[kWarpSide]) {
        // Six values are carried over; the sucker stripe, spare and reserved bytes stay those of a
        // new row.
        YarnArrayRow row;
        row.YarnCode = warp.YarnCode;
        row.RepeatMode = warp.RepeatMode;
        row.StripeWidth = warp.StripeWidth;
        row.ThreadCount = warp.ThreadCount;
        row.DensityPerInch = warp.DensityPerInch;
        row.RepeatCount = warp.RepeatCount;
        weft.push_back(row);
    }
}

#pragma once
// The warp and weft yarn arrangement of one design: which yarns the design
// uses (eight yarn slots), in which colourways, and the warp and weft
// stripes the plan lays when it weaves. The design's plan owns the one
// arrangement; the yarn arrangement editor changes it and records its undo
// steps; the design file stores it as the yarn arrangement block.
#include "ArrangeDatas.h"
#include "ErrorCode.h"
#include "Tputils.h"
#include "Undo.h"
#include "Yarn.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class BinaryReader;
class BinaryWriter;
struct TMorvatFileHeader;
struct TYarnReading;

inline constexpr int kWarpSide = 0;
inline constexpr int kWeftSide = 1;
inline constexpr int kYarnSideCount = 2;

// Versions of the image container header that choose the block's form.
inline constexpr uint16_t kYarnArrangeVersion = 270;    // the current form
inline constexpr uint16_t kYarnArrangeV10Version = 250; // the "V10.0" form

// One yarn slot. An undyed yarn of n colours has up to eight colourways, each
// a table of n grade colours; a dyed yarn carries one colour value instead.
class TYarnChoice {
public:
    std::unique_ptr<TYarnData> Yarn; // null: an empty slot
    std::array<std::optional<TGradeColorTable>, kYarnColorwayCount> Colorways;
    // A dyed yarn's colour as the colour picker gives it (a COLORREF).
    int32_t DyeColor = 0;
    // Threads per inch at which yarns of this slot lie side by side.
    double FullDensity = 0.0;

    bool HasYarn() const { return Yarn != nullptr; }
    bool HasColorway(int colorway) const;
    // The yarn and its colourways freed; DyeColor and FullDensity stay.
    void Clear();

    // Reads one slot record (a yarn body of version 100, 110 or 120, with its
    // name when asked, then the dye colour or the colourways) into the slot
    // and sets FullDensity for the design resolution. On failure the slot is
    // left as it was and the status returned (0x40000104 for a short or
    // impossible record, or the yarn body reader's status).
    ErrorCode LoadFromFile(BinaryReader& file, uint16_t resolution, int version, bool withName);
    // Writes the slot record of a slot that holds a yarn: names, body and
    // colour records in the "V10.0" form for selector 1, else the current
    // form. 0, or 0x40000105.
    ErrorCode SaveToFile(BinaryWriter& file, int32_t selector, bool listsAlways = true);
};

// Threads per inch of yarns of a thickness lying side by side; 0 for a
// thickness that is not above 0.
double FullDensityOf(double resolution, double thickness);

class TYarnArrange {
public:
    TYarnArrange();
    ~TYarnArrange();
    TYarnArrange(const TYarnArrange&) = delete;
    TYarnArrange& operator=(const TYarnArrange&) = delete;

    std::unique_ptr<TUndo> Undo;
    // Slots that hold a yarn; stored in the block.
    int32_t YarnCount = 0;
    std::array<TYarnChoice, kYarnSlotCount> Slots;
    // The stripes, index 0 the warp, 1 the weft.
    std::array<TYarnRowList, kYarnSideCount> Rows;
    // The second row set of the older product data dialog; stored, never
    // changed here.
    std::array<TYarnRowList, kYarnSideCount> ProductRows;
    uint8_t WarpReady = 0;
    uint8_t WeftReady = 0;
    uint8_t SuckerView = 0;

    // ---- Slots. Slot and colourway numbers are 0..7; numbers outside are
    // ignored.

    // Reads a yarn file into the slot (which the caller has cleared), sets
    // FullDensity = resolution / Thickness, adds colourway 0 to an undyed
    // yarn and counts the yarn. On failure the slot is unchanged and the
    // yarn reader's status is returned.
    ErrorCode LoadSlotYarn(const QString& fileName, int slot, int32_t resolution);
    // The same without a colourway.
    ErrorCode SetSlotYarn(const QString& fileName, int slot, int32_t resolution);
    // A new colourway of default grade colours, one per yarn colour; nothing
    // when the slot is empty or the colourway exists.
    void AddColorway(int slot, int colorway);
    void DeleteColorway(int slot, int colorway);
    void ClearSlot(int slot);
    void ClearSlots();
    // True when a row of the side names a colourway of the slot.
    bool IsSlotUsed(int slot, int side) const;

    // ---- Rows. Side 0 warp, 1 weft; indexes outside the list are ignored.

    // Appends a row of the code at the density of the code's slot.
    void AddRow(uint8_t yarnCode, int side);
    // Inserts an empty row before index (index = count appends).
    void InsertRow(int index, int side);
    void DeleteRow(int index, int side);
    // The row at index, or null; the list keeps it, and the pointer is good
    // until the list next changes.
    YarnArrayRow* GetRow(int index, int side);
    int RowCount(int side) const;
    // Frees every row of the side and discards the current design's woven
    // result.
    void ClearRows(int side);
    void CopyWarpToWeft();

    // ---- The yarn arrangement block of a design file.

    // Reads the block in the form the container header gives, into this
    // newly constructed arrangement. 0 (a header not beginning with 'P'
    // reads nothing); 0xC0000017 for a version above 270; 0x40000104 for a
    // short or corrupt block; 0x40000010 when memory is short. On failure the
    // arrangement is left as it was.
    ErrorCode LoadFromFile(BinaryReader& file, const TMorvatFileHeader& header);
    ErrorCode LoadFromFile(BinaryReader& file, const TQbVersion& version, uint16_t resolution);
    // Reads a current-form block with its tag lists taken as the reading
    // (one the search over the block found) says; 0x40000104 when the block
    // does not read that way.
    ErrorCode LoadFromFile(BinaryReader& file, const TQbVersion& version, uint16_t resolution,
                           const TYarnReading& reading);
    // Where the arrangement disagrees with itself: a yarn count other than
    // the slots that hold a yarn, a row naming an empty slot or an undyed
    // yarn's missing colourway. A block read the way it was written has none.
    int Disagreements() const;
    // Writes the block in the current layout, slot records in the form of
    // the selector (1 "V10.0", else current): a tag list behind every colour
    // record, or, listsAlways false, only behind records that have tags (the
    // other form the format allows). 0, or 0x40000105.
    ErrorCode SaveToFile(BinaryWriter& file, int32_t selector, bool listsAlways = true);

    // ---- Undo (operation codes and kinds: see YarnArrangeUndo.cpp)

    // Recording, before an edit: push one record and clear the redo list.
    // RecordSlotUndo returns the failure when the slot's snapshot cannot be
    // written, but still pushes its record: applying that record later
    // leaves the slot as it is.
    ErrorCode RecordSlotUndo(int slot, uint8_t kind);
    void RecordColorwayUndo(int slot, int colorway, uint8_t kind);
    void RecordColorUndo(int slot, int colorway, int colorIndex, uint8_t kind);
    void RecordRowListUndo(uint8_t kind, int side);
    void RecordRowUndo(uint8_t kind, int side, int index);
    void RecordRowValueUndo(uint8_t kind, int side, int index, int field);

    // Applying the top record. UndoSlot and RedoSlot give the slot and the
    // name of the snapshot applied (empty: the caller empties the slot).
    // When the present slot cannot be saved, or the snapshot cannot be read,
    // the slot and its rows stay as they are and the status is returned.
    ErrorCode UndoSlot(int& slot, QString& fileName);
    ErrorCode RedoSlot(int& slot, QString& fileName);
    void UndoColorway(uint8_t kind, int& slot, int& colorway);
    void RedoColorway(uint8_t kind, int& slot, int& colorway);
    void UndoColor(int& slot, int& colorway, int& colorIndex, int& colorNumber);
    void RedoColor(int& slot, int& colorway, int& colorIndex, int& colorNumber);
    void UndoRows();
    void RedoRows();

    bool CanUndo() const { return Undo->CanUndo(); }
    bool CanRedo() const { return Undo->CanRedo(); }
    uint8_t UndoKind() const { return Undo->UndoKind(); }
    uint8_t RedoKind() const { return Undo->RedoKind(); }
    int UndoOperation() const { return Undo->UndoOperation(); }
    int RedoOperation() const { return Undo->RedoOperation(); }
    // The side of the top row record (0 warp, else weft); the lists stay.
    int UndoRowSide();
    int RedoRowSide();
    void ClearUndo();

private:
    ErrorCode ApplySlot(bool undo, int& slot, QString& fileName);
    void ApplyColorway(bool undo, uint8_t kind, int& slot, int& colorway);
    void ApplyColor(bool undo, int& slot, int& colorway, int& colorIndex, int& colorNumber);
    void ApplyRows(bool undo);
    int RowSide(bool undo);
    void PushRecord(std::unique_ptr<TUndoData> record);
    ErrorCode ReadSlotYarn(const QString& fileName, int slot, int32_t resolution,
                           bool withColorway);
    TYarnChoice* Slot(int slot);
    TYarnRowList* Side(int side);
};

// Every grade colour of every present colourway of the loaded slots, with
// its slot, colourway and colour, up to as many slots as the arrangement
// counts yarns: visit(choice, slot, colourway, colour, grade).
template <typename Visit> void ForEachYarnGrade(TYarnArrange& arrange, Visit visit) {
    int filled = 0;
    for (int slot = 0; slot < kYarnSlotCount && filled < arrange.YarnCount; ++slot) {
        TYarnChoice& choice = arrange.Slots[size_t(slot)];
        if (!choice.HasYarn()) continue;
        ++filled;
        const int colors = choice.Yarn->GradeCount();
        for (int colorway = 0; colorway < kYarnColorwayCount; ++colorway) {
            if (!choice.Colorways[size_t(colorway)]) continue;
            TGradeColorTable& grades = *choice.Colorways[size_t(colorway)];
            for (int color = 0; color < colors && color < int(grades.size()); ++color)
                visit(choice, slot, colorway, color, grades[size_t(color)]);
        }
    }
}

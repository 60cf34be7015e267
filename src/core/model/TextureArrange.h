#pragma once
// The weave arrangement of a design: up to fifteen weaves copied from the
// weave library into slots 0 to 14, the pattern weave in slot 15, and the
// weave array that lays the weaves side by side across the warp. In Normal
// mode the pattern is built from the array; in Advanced mode it is drawn.
// Shaft data (threading and lifting plan per weave) is made on request for
// the loom views and print pages.
//
// A weave is a grid of Width ends by Height picks, one byte a cell (0 or 1);
// cell (x, y) is byte y * Width + x, picks stored one after the other from
// pick 0.
//
// The arrangement is stored as a block of the design file whose form follows
// the version stamp of the file's image container, and keeps its own undo
// history; whole slots go to temporary files while they sit in it.
#include "ArrangeDatas.h"
#include "ErrorCode.h"
#include "Texture.h"
#include "Tputils.h"
#include "Undo.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QIODevice;
class TMorvatBitmap;
struct TWeaveGrid;

// Format selectors of the writers: 1 the "V10.0" form (8-bit names), any
// other value the current form.
inline constexpr int kTextureFormatV10 = 1;
inline constexpr int kTextureFormatCurrent = 2;
// The version slot records are read with when no file names one (undo files).
inline constexpr int32_t kTextureRecordVersion = 270;

// One weave slot. A slot holds a weave exactly when it has cells.
struct TTextureChoice {
    uint8_t Category = 0;    // 0 Found, 1 Deriv, 2 Special; 3 an emptied slot
    uint8_t SubCategory = 0; // in Found and Deriv: 0 Plain, 1 Twill, 2 Satin
    QString GroupName;
    QString TextureName;
    int16_t Width = 0;  // ends
    int16_t Height = 0; // picks
    std::vector<uint8_t> Cells;
    int32_t ShaftCount = 0;
    std::vector<uint8_t> LiftPlan;  // Height rows of ShaftCount bytes
    std::vector<uint8_t> Threading; // ShaftCount rows of Width bytes
    int32_t HasShafts = 0;          // 1: the slot carries its own loom data

    // Cells present and exactly Width x Height of them.
    bool HoldsWeave() const;
    // HasShafts set and both loom arrays exactly as large as the sizes say.
    bool HasLoomData() const;

    // One slot record in the form the version selects: 270 and later the
    // current form, 250 to 269 with 22-byte 8-bit names, below 250 the old
    // form (names, sizes and cells only). 0, or after one log record
    // 0x40000104 (failed read or bad content) or 0x40000010 (no memory), the
    // slot then holding no weave.
    ErrorCode LoadFromFile(QIODevice& file, int32_t version);
    // One slot record; selector 1 writes 22-byte 8-bit names, cut to whole
    // characters of at most 21 bytes. A slot without a weave is written as an
    // empty record (sizes 0). 0, or after one log record 0x40000105.
    ErrorCode SaveToFile(QIODevice& file, int selector) const;
};

// Loom data of one slot, made on request and never stored: LiftPlan has
// Height rows of LiftRowBytes bytes (the larger of Width and ShaftCount), of
// which the first ShaftCount are used; Threading has ShaftCount rows of Width
// bytes. Empty arrays when the entry was not made.
using TextureShaftData = TWeaveShafts;

class TTextureArrange {
public:
    static constexpr int kMaxTextures = 15;
    static constexpr int kPatternSlot = 15;
    static constexpr int kSlotCount = 16;

    TTextureArrange();
    ~TTextureArrange() = default;
    TTextureArrange(const TTextureArrange&) = delete;
    TTextureArrange& operator=(const TTextureArrange&) = delete;

    // ---- slots
    // Copies the weave's sizes, cells and, when it has them, its loom data
    // into the slot; category and names are the caller's. False, and the
    // slot holding no weave, for a slot outside 0..15, a weave without cells
    // or when memory is short.
    bool SetTexture(int slot, const TVorBitData& weave);
    // The same from another slot record (category and names not copied).
    bool CopyTexture(int slot, const TTextureChoice& source);
    // Frees the slot's three arrays; sizes, shafts, category and names stay.
    void FreeTexture(int slot);

    // ---- weave array
    // Appends {weave, repeats, the weave's Width x repeats}. False, and no
    // row, for a weave number outside 1..15, negative repeats or ends that
    // do not fit 32 bits.
    bool AddArray(int32_t textureNo, int32_t repeats);
    // Inserts {1, 0, 0} before the row at index (index = count appends).
    bool InsertArray(int index);
    bool DeleteArray(int index);
    void ClearArray();
    // After the weave of slot s left the slots: deletes the rows naming it
    // and renumbers the rows of later weaves.
    void RemoveTextureFromArray(int slot);
    // Rebuilds the pattern (slot 15) from the array: the bands follow each
    // other from column 0, each tiling its weave from the weave's first end
    // and pick; the height is the least common multiple of the weaves'
    // heights. The rebuilt pattern carries no loom data of its own. False,
    // and the pattern as it was, when it would exceed 32767 ends or picks or
    // memory is short.
    bool MakePatternFromArray();
    // The cells the array lays out, as MakePatternFromArray builds them,
    // without touching the pattern slot.
    enum class PatternResult { Built, TooLarge, NoMemory };
    PatternResult BuildArrayCells(TWeaveGrid& grid) const;
    // Least common multiple in 64 bits; arguments below 1 count as 1.
    static int64_t LeastCommonMultiple(int32_t a, int32_t b);

    // ---- shaft data
    // Advanced mode with a pattern: the pattern's loom data in entry 15;
    // otherwise each weave's in its own entry. A slot with its own loom data
    // gives it; one with cells only gets shafts derived from them (alike ends
    // share a shaft). False, and no shaft data at all, when memory is short.
    bool MakeShaftData();
    void FreeShaftData();

    // ---- the block in a design file
    // Reads the block in the form the container's stamp selects. On success
    // the arrangement takes what was read, HasArrangement becomes 1 and the
    // history is cleared; on failure it is left as it was and the code is
    // 0x40000104 (failed read or bad content) or 0x40000010 (no memory). A
    // stamp not beginning with 'P' reads nothing and succeeds.
    ErrorCode LoadFromFile(QIODevice& file, const TQbVersion& version);
    // Writes the block: selector 1 the "V10.0" form, any other the current one.
    ErrorCode SaveToFile(QIODevice& file, int selector) const;

    // ---- undo and redo (operation codes: 1 a drawing step on the pattern,
    // 2 a weave added, 3 a weave deleted, 4 an edit of the array)
    void ClearUndo();
    bool CanUndo() const { return Undo.CanUndo(); }
    bool CanRedo() const { return Undo.CanRedo(); }
    int UndoOperation() const { return Undo.UndoOperation(); }
    int RedoOperation() const { return Undo.RedoOperation(); }

    // Before a drawing step: keeps the pattern bitmap's cells. False, and
    // nothing recorded, when they cannot be kept.
    bool RecordPatternUndo(const TMorvatBitmap& pattern);
    // Exchanges the bitmap's cells (and size) with the top record's. False,
    // and bitmap and history as they were, when the bitmap cannot take them.
    bool UndoPattern(TMorvatBitmap& pattern);
    bool RedoPattern(TMorvatBitmap& pattern);

    // Before an edit of the array. Kind: 1 a row appended at index, 2 the row
    // at index deleted, 3 the row at index changed, 4 a row inserted at
    // index, 5 all rows replaced.
    bool RecordArrayUndo(uint8_t kind, int32_t rowIndex);
    // Reverses the top array record and reports its kind and row index so
    // that the editor can refresh. False when the record no longer fits the
    // array: it is dropped with the rest of the history.
    bool UndoArray(uint8_t& kind, int32_t& rowIndex);
    bool RedoArray(uint8_t& kind, int32_t& rowIndex);

    // Kind 1: a weave was just added in the slot. Kind 2: the slot's weave is
    // about to be deleted; the slot and the array go to the record. False
    // when nothing could be recorded; a snapshot that cannot be written
    // clears the history, so that no record is left that does not fit.
    bool SaveStateForUndo(uint8_t kind, int32_t slot);
    // Reverse or repeat the top slot record. The weave moves through a
    // temporary file. False, with the arrangement as it was, when a snapshot
    // cannot be written (the record stays where it was) or read back (the
    // history, which no longer fits, is cleared).
    bool UndoState();
    bool RedoState();

    // ---- data
    TUndo Undo{kTextureArrangeUndoOwner};
    int32_t TextureCount = 0; // weaves in slots 0..TextureCount-1
    std::array<TTextureChoice, kSlotCount> Slots;
    TTextureRowList ArrayRows;
    uint8_t HasArrangement = 0; // 1: the design has an arrangement worth saving
    uint8_t ArrayMode = 1;      // 1 Normal, 0 Advanced
    std::array<TextureShaftData, kSlotCount> ShaftData;

private:
    PatternResult BuildPattern();
    ErrorCode ReadBlock(QIODevice& file, const TQbVersion& version);
    bool ApplyArrayRecord(bool undo, uint8_t& kind, int32_t& rowIndex);
    bool ApplyStateRecord(bool undo);
    // The weave of slot s leaves; later weaves move down; rows follow.
    void RemoveWeave(int slot);
    // A weave enters slot s; later weaves move up.
    void InsertWeave(int slot, TTextureChoice&& weave);
    ErrorCode WriteSlotSnapshot(int slot, QString& fileName) const;
    static ErrorCode ReadSlotSnapshot(const QString& fileName, TTextureChoice& weave);
};

#pragma once
// Undo and redo history of the editable models (yarn arrangement, weave
// arrangement, weave designer).
//
// Every owner follows one protocol: before an edit it pushes a record of what
// the edit is about to lose and clears the redo stack; to undo it pops the top
// record, stores the present state into that same record, applies what the
// record held and pushes it onto the redo stack; redo mirrors this. A record
// therefore always holds "the other" state.
//
// Records own everything they name: row copies, cell grids and the temporary
// files into which an owner wrote a whole slot. A record destroyed while it
// still names a file deletes that file, so cleared history leaves none behind.
#include "ArrangeDatas.h"
#include "ErrorCode.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QIODevice;
class TMorvatBitmap;

// Row lists of the arrangements, left to right (weave array) or from the
// first stripe (warp, weft). Copies are independent values.
using TYarnRowList = std::vector<YarnArrayRow>;
using TTextureRowList = std::vector<TextureArrayRow>;

// Owners of a history.
inline constexpr uint8_t kYarnArrangeUndoOwner = 1;
inline constexpr uint8_t kTextureArrangeUndoOwner = 3;
inline constexpr uint8_t kTextureDesignerUndoOwner = 4;

class TUndoData {
public:
    TUndoData() = default;
    explicit TUndoData(uint8_t kind) : Kind(kind) {}
    TUndoData(const TUndoData&) = delete;
    TUndoData& operator=(const TUndoData&) = delete;
    virtual ~TUndoData() = default;

    uint8_t GetKind() const { return Kind; }
    // The owner's operation code of the record.
    virtual int GetOperation() const = 0;

    // A sub-code chosen by the owner; its meaning is the owner's.
    uint8_t Kind = 0;
};

class TUndo {
public:
    explicit TUndo(uint8_t ownerKind) : OwnerKind(ownerKind) {}
    ~TUndo();
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;

    // The stack takes the record; a null record is ignored.
    void PushUndo(std::unique_ptr<TUndoData> record);
    void PushRedo(std::unique_ptr<TUndoData> record);
    // The last record, now the caller's; null when the stack is empty.
    std::unique_ptr<TUndoData> PopUndo();
    std::unique_ptr<TUndoData> PopRedo();
    // Delete every record, last first.
    void ClearUndo();
    void ClearRedo();

    // Kind and operation of the top record; 0 when the stack is empty.
    uint8_t UndoKind() const;
    uint8_t RedoKind() const;
    int UndoOperation() const;
    int RedoOperation() const;
    int32_t UndoCount() const { return static_cast<int32_t>(UndoList.size()); }
    int32_t RedoCount() const { return static_cast<int32_t>(RedoList.size()); }
    bool CanUndo() const { return !UndoList.empty(); }
    bool CanRedo() const { return !RedoList.empty(); }

    // Who owns the stacks: 1 yarn arrangement, 3 weave arrangement, 4 weave designer.
    uint8_t OwnerKind = 0;

private:
    // Oldest first; no limit on the number of records.
    std::vector<std::unique_ptr<TUndoData>> UndoList;
    std::vector<std::unique_ptr<TUndoData>> RedoList;
};

// ---------------------------------------------------------------------------
// Records of the yarn arrangement

class TYarnUndoData : public TUndoData {
public:
    int GetOperation() const override { return Operation; }

    int8_t Operation = 0;
    // Copies of warp and weft rows; empty when none were kept.
    TYarnRowList WarpRows;
    TYarnRowList WeftRows;
    // A slot index, a row index or a count, by the record's class.
    int32_t Index = -1;

protected:
    TYarnUndoData(int8_t operation, uint8_t kind) : TUndoData(kind), Operation(operation) {}
};

// One slot (operations 1 and 3) or one colourway or colour of a slot
// (operation 2).
class TYarnArrangeUndoData : public TYarnUndoData {
public:
    TYarnArrangeUndoData(int8_t operation, uint8_t kind) : TYarnUndoData(operation, kind) {}
    ~TYarnArrangeUndoData() override;

    // The record takes the file; a different file it still owned is deleted.
    // Saved colour numbers are released.
    void SetFile(int32_t slot, const QString& fileName);
    // SetFile, then the row copies are replaced by copies of the lists given;
    // a null list leaves that side without copies.
    void SetFileAndRows(int32_t slot, const QString& fileName, const TYarnRowList* warpRows,
                        const TYarnRowList* weftRows);
    // For an operation-2 record the saved numbers become the one colour number.
    void SetColor(int32_t slot, int32_t colorway, int32_t colorIndex, int32_t count,
                  int32_t colorNumber);
    // ColorCount becomes the number of colour numbers; an operation-2 record
    // keeps a copy of them.
    void SetColorway(int32_t slot, int32_t colorway, std::span<const int32_t> colorNumbers);

    // The slot and the file name; the record no longer owns the file.
    QString GetFile(int32_t& slot);
    // GetFile; for an operation-3 record each side whose copies are not empty
    // has its given list replaced by the copies, which leave the record.
    QString GetFileAndRows(TYarnRowList& warpRows, TYarnRowList& weftRows, int32_t& slot);
    // The colour number is written for an operation-2 record only.
    void GetColor(int32_t& slot, int32_t& colorway, int32_t& colorIndex, int32_t& count,
                  int32_t& colorNumber) const;
    // The saved numbers are written for an operation-2 record only.
    void GetColorway(int32_t& slot, int32_t& colorway, int32_t& count,
                     std::vector<int32_t>& colorNumbers) const;

    QString FileName; // a temporary file the record owns, or empty
    int32_t Colorway = -1;
    int32_t ColorIndex = -1;
    std::vector<int32_t> ColorNumbers;
    int32_t ColorCount = 1;
};

// Rows of one side (operation 4). Action: 0 nothing kept, 1 YarnCode,
// 2 RepeatMode, 3 RepeatCount, 4 SuckerStripe, 5 the whole row, 6 the
// densities of every row.
class TYarnArrayUndoData : public TYarnUndoData {
public:
    TYarnArrayUndoData(int8_t operation, uint8_t kind, uint8_t side, int8_t action);

    // Appends copies to the side's list (0 warp, else weft).
    void SetRows(const TYarnRowList& rows);
    void SetIndex(int32_t index);
    // Index becomes the number of densities.
    void SetDensities(std::span<const double> densities);
    void SetValue(int32_t index, int32_t value);
    // Keeps what the action names of the row.
    void SetRowChange(int32_t index, const YarnArrayRow& row);

    // The given list's rows are dropped; the record's copies of its side move in.
    void GetRows(TYarnRowList& rows);
    int32_t GetIndex() const { return Index; }
    int32_t GetValue(int32_t& index) const {
        index = Index;
        return Value;
    }
    // The number of densities and their values; 0 and nothing written when
    // the record keeps none.
    int32_t GetDensities(std::vector<double>& densities) const;
    // For actions 0 and 5 with a kept row, its fields are written into row
    // (its two reserved bytes stay).
    int32_t GetRowChange(YarnArrayRow* row) const;
    uint8_t GetSide() const { return Side; }
    int8_t GetAction() const { return Action; }

    uint8_t Side = 0;
    std::optional<YarnArrayRow> RowCopy;
    int32_t Value = 0;
    std::optional<std::vector<double>> Densities;
    int8_t Action = 0;
};

// ---------------------------------------------------------------------------
// A grid of weave cells: mode 0 a weave, mode 3 a lifting plan with its
// threading. Bitmaps are 8 bits a pixel; any non-zero pixel counts as 1.

class TTextureDrawingUndoData : public TUndoData {
public:
    explicit TTextureDrawingUndoData(uint8_t mode) : Mode(mode) {}

    int GetOperation() const override { return 1; }
    uint8_t GetMode() const { return Mode; }

    // Takes the bitmap's cells. False, and the record as it was, when the
    // bitmap is not 8 bits a pixel or memory is short.
    bool SaveCells(const TMorvatBitmap& weave);
    // Lifting plan (Picks x Shafts) and threading (Shafts x Ends).
    bool SaveDetail(const TMorvatBitmap& liftPlan, const TMorvatBitmap& threading);
    // Sizes the bitmap to the saved grid and writes the cells back. False,
    // and the bitmap as it was, when it is not 8 bits a pixel or cannot be resized.
    bool RestoreCells(TMorvatBitmap& weave) const;
    bool RestoreDetail(TMorvatBitmap& liftPlan, TMorvatBitmap& threading) const;

    std::vector<uint8_t> Cells;     // Picks rows of Ends (or Shafts) bytes, 0 or 1
    std::vector<uint8_t> Threading; // Shafts rows of Ends bytes
    uint8_t Mode = 0;
    int32_t Ends = 0;
    int32_t Picks = 0;
    int32_t Shafts = 0;
};

// ---------------------------------------------------------------------------
// A slot or the array of the weave arrangement (operations 2, 3 and 4).

class TTextureArrangeUndoData : public TUndoData {
public:
    TTextureArrangeUndoData(int8_t operation, uint8_t kind)
        : TUndoData(kind), Operation(operation) {}
    ~TTextureArrangeUndoData() override;

    int GetOperation() const override { return Operation; }

    void SetIndex(int32_t index);
    void SetRowChange(int32_t index, const TextureArrayRow& row);
    // The record takes the file; a different file it still owned is deleted.
    void SetFile(int32_t index, const QString& fileName);
    // SetFile and copies of the rows appended to the record's list.
    void SetFileAndRows(int32_t index, const QString& fileName, const TTextureRowList& rows);

    int32_t GetIndex() const { return Index; }
    // The kept row's fields are written when there is one.
    int32_t GetRowChange(TextureArrayRow& row) const;
    // The index and the file name; the record no longer owns the file.
    QString GetFile(int32_t& index);
    // GetFile; when the record has a list, the given rows are replaced by the
    // record's, which leave it (its list stays, empty).
    QString GetFileAndRows(TTextureRowList& rows, int32_t& index);

    int8_t Operation = 0;
    std::optional<TTextureRowList> Rows;
    std::optional<TextureArrayRow> RowCopy;
    QString FileName; // a temporary file the record owns, or empty
    int32_t Index = -1;
};

// ---------------------------------------------------------------------------
// Slot snapshots in temporary files

// Writes a snapshot through write into a new file created exclusively in the
// program's temporary folder. On success fileName names the file, which the
// caller (in the end an undo record) owns; on failure no file is left behind
// and the code is returned (0x40000100 when no file can be made).
ErrorCode WriteUndoSnapshot(const std::function<ErrorCode(QIODevice&)>& write, QString& fileName);
// Reads a snapshot through read and deletes the file, read or not.
// 0x40000101 when it cannot be opened.
ErrorCode ReadUndoSnapshot(const QString& fileName,
                           const std::function<ErrorCode(QIODevice&)>& read);

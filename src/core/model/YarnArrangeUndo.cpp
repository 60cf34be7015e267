// Undo and redo of the yarn arrangement. A record is popped from one list,
// given the present state (so that it can reverse its own application) and
// pushed onto the other list; recording a new edit clears the redo list.
//
// Operation codes of the records:
//   1 one slot (its yarn and colourways) as a snapshot file, or "empty";
//   2 one colourway of a slot, or one colour of a colourway (colour numbers);
//   3 as 1, with copies of the warp and weft rows (the slot's yarn is used);
//   4 rows of one side.
// Kinds are the editor's action codes: for slots 1 load, 2 delete, 3 replace;
// for colourways 1 add, 2 delete, 3 one colour changed; for rows 1 insert,
// 2 delete, 3 change, 4 append, 5 the whole side replaced.
// Row actions of a kind-3 row record: 0 nothing kept, 1 YarnCode,
// 2 RepeatMode, 3 RepeatCount, 4 SuckerStripe, 5 the whole row, 6 the
// densities of every row of the side.
#include "YarnArrange.h"

#include "BinaryStream.h"
#include "Configuration.h"
#include "CurrentDesign.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>

namespace {

constexpr int kSlotOperation = 1;
constexpr int kColorwayOperation = 2;
constexpr int kSlotRowsOperation = 3;
constexpr int kRowsOperation = 4;

constexpr uint8_t kColorwayAdded = 1;
constexpr uint8_t kColorwayDeleted = 2;

constexpr uint8_t kRowInserted = 1;
constexpr uint8_t kRowDeleted = 2;
constexpr uint8_t kRowChanged = 3;
constexpr uint8_t kRowAppended = 4;
constexpr uint8_t kRowsReplaced = 5;

constexpr int kFieldYarnCode = 1;
constexpr int kFieldRepeatMode = 2;
constexpr int kFieldRepeatCount = 3;
constexpr int kFieldSucker = 4;
constexpr int kFieldRow = 5;
constexpr int kFieldDensities = 6;

// The snapshot of a slot holding a yarn: one slot record in the current form.
ErrorCode WriteSlotSnapshot(TYarnChoice& slot, QString& fileName) {
    return WriteUndoSnapshot(
        [&slot](QIODevice& device) {
            BinaryWriter file(device);
            return slot.SaveToFile(file, 0);
        },
        fileName);
}

// The name a slot record keeps when its snapshot could not be written: one
// in the temporary folder that no snapshot file is ever made under, so
// reading it finds nothing and deleting it removes nothing.
QString UnwrittenSnapshotName() {
    const QString folder = TempDir.isEmpty() ? QDir::tempPath() : TempDir;
    return JoinPath(folder, QStringLiteral("unwritten-") +
                                QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                QStringLiteral(".tmp"));
}

template <class Record> Record* As(const std::unique_ptr<TUndoData>& record) {
    return dynamic_cast<Record*>(record.get());
}

std::vector<int32_t> ColorNumbers(const TGradeColorTable& table) {
    std::vector<int32_t> numbers;
    numbers.reserve(table.size());
    for (const TGradeColor& grade : table)
        numbers.push_back(grade.ColorNumber);
    return numbers;
}

std::vector<double> Densities(const TYarnRowList& rows) {
    std::vector<double> densities;
    densities.reserve(rows.size());
    for (const YarnArrayRow& row : rows)
        densities.push_back(row.DensityPerInch);
    return densities;
}

} // namespace

void TYarnArrange::PushRecord(std::unique_ptr<TUndoData> record) {
    Undo->PushUndo(std::move(record));
    // A new edit discards the redo history, and with it its snapshot files.
    Undo->ClearRedo();
}

void TYarnArrange::ClearUndo() {
    Undo->ClearUndo();
    Undo->ClearRedo();
}

// ---------------------------------------------------------------------------
// Recording

ErrorCode TYarnArrange::RecordSlotUndo(int slot, uint8_t kind) {
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr) return 0;
    if (!choice->HasYarn()) {
        auto record = std::make_unique<TYarnArrangeUndoData>(kSlotOperation, kind);
        record->SetFile(slot, QString());
        PushRecord(std::move(record));
        return 0;
    }
    // A snapshot that cannot be written still leaves a record, under a name
    // no file has: applying it later changes nothing, but it keeps its place
    // in the history so that the next Undo does not reach an older step.
    QString fileName;
    const ErrorCode code = WriteSlotSnapshot(*choice, fileName);
    if (code != 0) fileName = UnwrittenSnapshotName();
    const bool used = IsSlotUsed(slot, kWarpSide) || IsSlotUsed(slot, kWeftSide);
    auto record =
        std::make_unique<TYarnArrangeUndoData>(used ? kSlotRowsOperation : kSlotOperation, kind);
    if (used)
        record->SetFileAndRows(slot, fileName, &Rows[kWarpSide], &Rows[kWeftSide]);
    else
        record->SetFile(slot, fileName);
    PushRecord(std::move(record));
    return code;
}

void TYarnArrange::RecordColorwayUndo(int slot, int colorway, uint8_t kind) {
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr) return;
    auto record = std::make_unique<TYarnArrangeUndoData>(kColorwayOperation, kind);
    std::vector<int32_t> numbers;
    if (kind == kColorwayDeleted && choice->HasColorway(colorway))
        numbers = ColorNumbers(*choice->Colorways[size_t(colorway)]);
    record->SetColorway(slot, colorway, numbers);
    PushRecord(std::move(record));
}

void TYarnArrange::RecordColorUndo(int slot, int colorway, int colorIndex, uint8_t kind) {
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr) return;
    int32_t number = 0;
    if (choice->HasColorway(colorway) && colorIndex >= 0 &&
        colorIndex < int(choice->Colorways[size_t(colorway)]->size()))
        number = (*choice->Colorways[size_t(colorway)])[size_t(colorIndex)].ColorNumber;
    auto record = std::make_unique<TYarnArrangeUndoData>(kColorwayOperation, kind);
    record->SetColor(slot, colorway, colorIndex, 1, number);
    PushRecord(std::move(record));
}

void TYarnArrange::RecordRowListUndo(uint8_t kind, int side) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr) return;
    auto record = std::make_unique<TYarnArrayUndoData>(kRowsOperation, kind, uint8_t(side), 0);
    if (kind == kRowsReplaced) record->SetRows(*rows);
    PushRecord(std::move(record));
}

void TYarnArrange::RecordRowUndo(uint8_t kind, int side, int index) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr) return;
    const bool deleted = kind == kRowDeleted;
    auto record = std::make_unique<TYarnArrayUndoData>(kRowsOperation, kind, uint8_t(side),
                                                       deleted ? kFieldRow : 0);
    if (deleted && index >= 0 && index < int(rows->size()))
        record->SetRowChange(index, (*rows)[size_t(index)]);
    else
        record->SetIndex(index);
    PushRecord(std::move(record));
}

void TYarnArrange::RecordRowValueUndo(uint8_t kind, int side, int index, int field) {
    TYarnRowList* rows = Side(side);
    if (rows == nullptr || field < 0 || field > kFieldDensities) return;
    auto record =
        std::make_unique<TYarnArrayUndoData>(kRowsOperation, kind, uint8_t(side), int8_t(field));
    if (field == kFieldDensities)
        record->SetDensities(Densities(*rows));
    else if (field != 0 && index >= 0 && index < int(rows->size()))
        record->SetRowChange(index, (*rows)[size_t(index)]);
    else
        record->SetIndex(index);
    PushRecord(std::move(record));
}

// ---------------------------------------------------------------------------
// Slots

ErrorCode TYarnArrange::UndoSlot(int& slot, QString& fileName) {
    return ApplySlot(true, slot, fileName);
}

ErrorCode TYarnArrange::RedoSlot(int& slot, QString& fileName) {
    return ApplySlot(false, slot, fileName);
}

ErrorCode TYarnArrange::ApplySlot(bool undo, int& slot, QString& fileName) {
    std::unique_ptr<TUndoData> popped = undo ? Undo->PopUndo() : Undo->PopRedo();
    auto pushBack = [&] {
        undo ? Undo->PushUndo(std::move(popped)) : Undo->PushRedo(std::move(popped));
    };
    TYarnArrangeUndoData* record = As<TYarnArrangeUndoData>(popped);
    if (record == nullptr ||
        (record->Operation != kSlotOperation && record->Operation != kSlotRowsOperation)) {
        if (popped) pushBack();
        return 0;
    }
    slot = record->Index;
    fileName = record->FileName;
    TYarnChoice* choice = Slot(slot);
    if (choice == nullptr) {
        pushBack();
        return 0;
    }

    // The present slot first: without its snapshot the record could not be
    // reversed, so nothing changes - unless the record's own snapshot was
    // never written, in which case applying it changes nothing either and the
    // record moves on under an unwritten name of its own.
    QString present;
    if (choice->HasYarn())
        if (ErrorCode code = WriteSlotSnapshot(*choice, present)) {
            if (fileName.isEmpty() || QFileInfo::exists(fileName)) {
                pushBack();
                return code;
            }
            present = UnwrittenSnapshotName();
        }

    // The record's snapshot is read into a slot of its own; the arrangement
    // changes only when the whole of it was read. The file is gone either way.
    TYarnChoice restored;
    ErrorCode code = 0;
    if (!fileName.isEmpty())
        code = ReadUndoSnapshot(fileName, [&restored](QIODevice& device) {
            BinaryReader file(device);
            return restored.LoadFromFile(file, CurrentDesignResolution(), kYarnBodyVersion120,
                                         true);
        });

    int32_t index = 0;
    TYarnRowList warp = Rows[kWarpSide];
    TYarnRowList weft = Rows[kWeftSide];
    record->GetFileAndRows(warp, weft, index);
    if (record->Operation == kSlotRowsOperation)
        record->SetFileAndRows(slot, present, &Rows[kWarpSide], &Rows[kWeftSide]);
    else
        record->SetFile(slot, present);
    if (code == 0) {
        if (record->Operation == kSlotRowsOperation) {
            Rows[kWarpSide] = std::move(warp);
            Rows[kWeftSide] = std::move(weft);
        }
        if (!fileName.isEmpty()) {
            ClearSlot(slot);
            *choice = std::move(restored);
            ++YarnCount;
        }
    }
    // When the snapshot could not be read the record now holds the present
    // state, so applying it later changes nothing.
    undo ? Undo->PushRedo(std::move(popped)) : Undo->PushUndo(std::move(popped));
    return code;
}

// ---------------------------------------------------------------------------
// Colourways and colours

void TYarnArrange::UndoColorway(uint8_t kind, int& slot, int& colorway) {
    ApplyColorway(true, kind, slot, colorway);
}

void TYarnArrange::RedoColorway(uint8_t kind, int& slot, int& colorway) {
    ApplyColorway(false, kind, slot, colorway);
}

void TYarnArrange::ApplyColorway(bool undo, uint8_t kind, int& slot, int& colorway) {
    std::unique_ptr<TUndoData> popped = undo ? Undo->PopUndo() : Undo->PopRedo();
    TYarnArrangeUndoData* record = As<TYarnArrangeUndoData>(popped);
    if (record == nullptr || record->Operation != kColorwayOperation) {
        if (popped) undo ? Undo->PushUndo(std::move(popped)) : Undo->PushRedo(std::move(popped));
        return;
    }
    int32_t s = -1, c = -1, count = 0;
    std::vector<int32_t> saved;
    record->GetColorway(s, c, count, saved);
    slot = s;
    colorway = c;
    // Other kinds have nothing to exchange; the record is dropped.
    if (kind != kColorwayAdded && kind != kColorwayDeleted) return;
    TYarnChoice* choice = Slot(s);
    std::vector<int32_t> present;
    if (choice && choice->HasColorway(c)) present = ColorNumbers(*choice->Colorways[size_t(c)]);
    record->SetColorway(s, c, present);
    undo ? Undo->PushRedo(std::move(popped)) : Undo->PushUndo(std::move(popped));
    if (saved.empty() || choice == nullptr || !choice->HasYarn()) return;
    AddColorway(s, c);
    if (!choice->HasColorway(c)) return;
    TGradeColorTable& table = *choice->Colorways[size_t(c)];
    for (size_t i = 0; i < table.size() && i < saved.size(); ++i)
        table[i].ColorNumber = saved[i];
}

void TYarnArrange::UndoColor(int& slot, int& colorway, int& colorIndex, int& colorNumber) {
    ApplyColor(true, slot, colorway, colorIndex, colorNumber);
}

void TYarnArrange::RedoColor(int& slot, int& colorway, int& colorIndex, int& colorNumber) {
    ApplyColor(false, slot, colorway, colorIndex, colorNumber);
}

void TYarnArrange::ApplyColor(bool undo, int& slot, int& colorway, int& colorIndex,
                              int& colorNumber) {
    std::unique_ptr<TUndoData> popped = undo ? Undo->PopUndo() : Undo->PopRedo();
    TYarnArrangeUndoData* record = As<TYarnArrangeUndoData>(popped);
    if (record == nullptr || record->Operation != kColorwayOperation) {
        if (popped) undo ? Undo->PushUndo(std::move(popped)) : Undo->PushRedo(std::move(popped));
        return;
    }
    int32_t s = -1, c = -1, i = -1, count = 0, saved = 0;
    record->GetColor(s, c, i, count, saved);
    int32_t present = 0;
    TYarnChoice* choice = Slot(s);
    if (choice && choice->HasColorway(c) && i >= 0 && i < int(choice->Colorways[size_t(c)]->size()))
        present = (*choice->Colorways[size_t(c)])[size_t(i)].ColorNumber;
    record->SetColor(s, c, i, count, present);
    undo ? Undo->PushRedo(std::move(popped)) : Undo->PushUndo(std::move(popped));
    slot = s;
    colorway = c;
    colorIndex = i;
    colorNumber = saved;
}

// ---------------------------------------------------------------------------
// Rows

void TYarnArrange::UndoRows() {
    ApplyRows(true);
}

void TYarnArrange::RedoRows() {
    ApplyRows(false);
}

void TYarnArrange::ApplyRows(bool undo) {
    std::unique_ptr<TUndoData> popped = undo ? Undo->PopUndo() : Undo->PopRedo();
    TYarnArrayUndoData* record = As<TYarnArrayUndoData>(popped);
    if (record == nullptr) {
        if (popped) undo ? Undo->PushUndo(std::move(popped)) : Undo->PushRedo(std::move(popped));
        return;
    }
    TYarnRowList& rows = Rows[record->GetSide() == 0 ? kWarpSide : kWeftSide];
    const int count = int(rows.size());
    const int action = record->GetAction();
    const uint8_t kind = record->GetKind();
    const int index = record->GetIndex();
    const bool inRange = index >= 0 && index < count;

    // Keeps a copy of the row at the index in the record, then deletes it.
    auto takeRow = [&] {
        if (!inRange) return;
        record->SetRowChange(index, rows[size_t(index)]);
        rows.erase(rows.begin() + index);
    };
    // Inserts a new row at the index with the kept row's fields.
    auto putRow = [&] {
        if (index < 0 || index > count) return;
        YarnArrayRow row;
        record->GetRowChange(&row);
        rows.insert(rows.begin() + index, row);
    };

    if (action == 0 && (kind == kRowInserted || kind == kRowAppended)) {
        undo ? takeRow() : putRow();
    } else if (action == 0 && kind == kRowsReplaced) {
        TYarnRowList present = std::move(rows);
        record->GetRows(rows);
        record->SetRows(present);
    } else if (action == kFieldRow && kind == kRowDeleted) {
        undo ? putRow() : takeRow();
    } else if (action == kFieldRow && kind == kRowChanged) {
        if (inRange) {
            YarnArrayRow& row = rows[size_t(index)];
            YarnArrayRow saved = row;
            record->GetRowChange(&saved);
            record->SetRowChange(index, row);
            row = saved;
        }
    } else if (action == kFieldDensities) {
        std::vector<double> saved;
        const int32_t n = record->GetDensities(saved);
        // Rows added or removed since: the densities no longer fit.
        if (n == count && int(saved.size()) == count) {
            record->SetDensities(Densities(rows));
            for (int i = 0; i < count; ++i)
                rows[size_t(i)].DensityPerInch = saved[size_t(i)];
        }
    } else if (action >= kFieldYarnCode && action <= kFieldSucker) {
        if (inRange) {
            YarnArrayRow& row = rows[size_t(index)];
            int32_t at = 0;
            const int32_t saved = record->GetValue(at);
            record->SetRowChange(index, row);
            switch (action) {
            case kFieldYarnCode:
                row.YarnCode = uint8_t(saved);
                break;
            case kFieldRepeatMode:
                row.RepeatMode = uint8_t(saved);
                break;
            case kFieldRepeatCount:
                row.RepeatCount = saved;
                break;
            case kFieldSucker:
                row.SuckerStripe = saved != 0 ? 1 : 0;
                break;
            }
        }
    }
    undo ? Undo->PushRedo(std::move(popped)) : Undo->PushUndo(std::move(popped));
}

int TYarnArrange::UndoRowSide() {
    return RowSide(true);
}

int TYarnArrange::RedoRowSide() {
    return RowSide(false);
}

int TYarnArrange::RowSide(bool undo) {
    std::unique_ptr<TUndoData> popped = undo ? Undo->PopUndo() : Undo->PopRedo();
    const TYarnArrayUndoData* record = As<TYarnArrayUndoData>(popped);
    const int side = record && record->GetSide() != 0 ? kWeftSide : kWarpSide;
    if (popped) undo ? Undo->PushUndo(std::move(popped)) : Undo->PushRedo(std::move(popped));
    return side;
}

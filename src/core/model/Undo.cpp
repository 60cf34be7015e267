/*
 * Keeps undo and redo records on two stacks and lets each record hold the earlier state of one
 * edit, in memory or in a temporary file. A caller fills a record through its Set or Save methods,
 * pushes it, and later pops it and reads the state back through the Get or Restore methods. A
 * record that names a snapshot file owns it: its destructor deletes the file unless GetFile has
 * handed the name over. WriteUndoSnapshot creates such a file, and ReadUndoSnapshot reads it once
 * and deletes it.
 */
#include "Undo.h"

#include "Configuration.h"
#include "ErrorLog.h"
#include "MorvatBitmap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <new>

namespace {

// The snapshot callbacks share this convention: whatever they return other than 0 makes
// WriteUndoSnapshot discard its file.
constexpr ErrorCode kOk = 0;
constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kCreateFailed = 0x40000100;
constexpr ErrorCode kOpenFailed = 0x40000101;
constexpr ErrorCode kWriteFailed = 0x40000105;

// A file a record owned and no longer names.
void RemoveOwnedFile(const QString& fileName) {
    if (!fileName.isEmpty() && QFile::exists(fileName)) QFile::remove(fileName);
}

// Cells of w x h bytes, 0 or 1, read from the rows of an 8-bit bitmap;
// columns beyond the bitmap's width stay 0. False when memory is short.
bool ReadGrid(const TMorvatBitmap& bitmap, int32_t w, int32_t h, std::vector<uint8_t>& grid) {
    try {
        grid.assign(size_t(w) * size_t(h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Callers pass h as 0 for a bitmap without pixels, so no scan line is requested from it.
    const int32_t columns = std::min(w, bitmap.Width);
    const int32_t rows = std::min(h, bitmap.Height);
    for (int32_t y = 0; y < rows; ++y) {
        // Rows are taken in stored order, with no regard to BottomUp. WriteGrid uses the same
        // order, so a saved grid fits back into a bitmap of the same orientation.
        const uint8_t* src = bitmap.ScanLine(y);
        uint8_t* dst = grid.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < columns; ++x)
            dst[x] = src[x] != 0;
    }
    return true;
}

// Gives an 8-bit bitmap the size w x h (fill 0); a size of nothing frees its
// pixels and keeps its depth. False, and the bitmap as it was, when it fails.
bool SizeBitmap(TMorvatBitmap& bitmap, int32_t w, int32_t h) {
    // Existing cells are left in place here, since the callers overwrite them through WriteGrid.
    if (bitmap.HasPixels() && bitmap.Width == w && bitmap.Height == h) return true;
    if (w < 1 || h < 1) {
        // The depth is read before the pixels are freed and then put back, because a later restore
        // refuses a bitmap that is not 8 bits deep.
        const uint16_t bits = bitmap.BitsPerPixel;
        bitmap.FreeBitmap();
        bitmap.SetBitsPerPixel(bits);
        return true;
    }
    return bitmap.ResizeCanvas(w, h, 0);
}

// Writes a grid of w x h cells into the rows of a bitmap of that size.
void WriteGrid(TMorvatBitmap& bitmap, int32_t w, int32_t h, const std::vector<uint8_t>& grid) {
    // After a restore to an empty size the bitmap has no pixels, and there is nothing to write.
    if (grid.size() != size_t(w) * size_t(h) || !bitmap.HasPixels()) return;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = grid.data() + size_t(y) * size_t(w);
        uint8_t* dst = bitmap.ScanLine(y);
        for (int32_t x = 0; x < w; ++x)
            dst[x] = src[x] != 0;
    }
}

bool IsGridBitmap(const TMorvatBitmap& bitmap) {
    // Only the depth is tested, so an empty 8-bit bitmap can still be restored into.
    return bitmap.BitsPerPixel == 8;
}

} // namespace

// ---------------------------------------------------------------------------
// TUndo

TUndo::~TUndo() {
    ClearUndo();
    ClearRedo();
}

void TUndo::PushUndo(std::unique_ptr<TUndoData> record) {
    // The back of the list is the top of the stack. Pushing here leaves the redo list alone, so a
    // caller starting a new edit has to call ClearRedo itself.
    if (record) UndoList.push_back(std::move(record));
}

void TUndo::PushRedo(std::unique_ptr<TUndoData> record) {
    if (record) RedoList.push_back(std::move(record));
}

std::unique_ptr<TUndoData> TUndo::PopUndo() {
    if (UndoList.empty()) return nullptr;
    // Ownership moves to the caller before the emptied slot is removed. From then on the record's
    // lifetime, and that of any file it names, is the caller's concern.
    std::unique_ptr<TUndoData> record = std::move(UndoList.back());
    UndoList.pop_back();
    return record;
}

std::unique_ptr<TUndoData> TUndo::PopRedo() {
    if (RedoList.empty()) return nullptr;
    std::unique_ptr<TUndoData> record = std::move(RedoList.back());
    RedoList.pop_back();
    return record;
}

void TUndo::ClearUndo() {
    // Records go newest first, and destroying one also deletes a snapshot file it still names.
    while (!UndoList.empty())
        UndoList.pop_back();
}

void TUndo::ClearRedo() {
    while (!RedoList.empty())
        RedoList.pop_back();
}

uint8_t TUndo::UndoKind() const {
    // An empty list reports 0 here and in the three queries below, so callers may ask without
    // checking first.
    return UndoList.empty() ? 0 : UndoList.back()->GetKind();
}

uint8_t TUndo::RedoKind() const {
    return RedoList.empty() ? 0 : RedoList.back()->GetKind();
}

int TUndo::UndoOperation() const {
    return UndoList.empty() ? 0 : UndoList.back()->GetOperation();
}

int TUndo::RedoOperation() const {
    return RedoList.empty() ? 0 : RedoList.back()->GetOperation();
}

// ---------------------------------------------------------------------------
// TYarnArrangeUndoData

TYarnArrangeUndoData::~TYarnArrangeUndoData() {
    RemoveOwnedFile(FileName);
}

void TYarnArrangeUndoData::SetFile(int32_t slot, const QString& fileName) {
    // Setting the same name again must not delete the file it refers to; a different name means
    // the old file has lost its owner.
    if (FileName != fileName) RemoveOwnedFile(FileName);
    Index = slot;
    FileName = fileName;
    // The record now describes a file, so colour numbers from an earlier use are dropped.
    ColorNumbers.clear();
}

void TYarnArrangeUndoData::SetFileAndRows(int32_t slot, const QString& fileName,
                                          const TYarnRowList* warpRows,
                                          const TYarnRowList* weftRows) {
    SetFile(slot, fileName);
    // A null list is stored as an empty one, which GetFileAndRows later treats as nothing to give
    // back.
    WarpRows = warpRows ? *warpRows : TYarnRowList();
    WeftRows = weftRows ? *weftRows : TYarnRowList();
}

void TYarnArrangeUndoData::SetColor(int32_t slot, int32_t colorway, int32_t colorIndex,
                                    int32_t count, int32_t colorNumber) {
    Index = slot;
    Colorway = colorway;
    ColorIndex = colorIndex;
    ColorCount = count;
    // The number is kept only for operation 2. Other operations record just the place, and
    // GetColor then leaves the caller's colorNumber as it was.
    if (Operation == 2) ColorNumbers.assign(1, colorNumber);
}

void TYarnArrangeUndoData::SetColorway(int32_t slot, int32_t colorway,
                                       std::span<const int32_t> colorNumbers) {
    Index = slot;
    Colorway = colorway;
    // No single colour is meant here, so the index is -1. The count is stored for every operation,
    // even when the numbers themselves are not.
    ColorIndex = -1;
    ColorCount = static_cast<int32_t>(colorNumbers.size());
    if (Operation == 2) ColorNumbers.assign(colorNumbers.begin(), colorNumbers.end());
}

QString TYarnArrangeUndoData::GetFile(int32_t& slot) {
    slot = Index;
    QString name = FileName;
    // Clearing the name passes the file to the caller, and the destructor will no longer delete
    // it. A second call returns an empty name.
    FileName.clear();
    return name;
}

QString TYarnArrangeUndoData::GetFileAndRows(TYarnRowList& warpRows, TYarnRowList& weftRows,
                                             int32_t& slot) {
    QString name = GetFile(slot);
    // The rows are handed out for operation 3 only; otherwise the caller's lists stay unchanged.
    if (Operation != 3) return name;
    // An empty stored list leaves the caller's list as it was instead of emptying it. The
    // moved-from list is cleared because its contents after a move are unspecified.
    if (!WarpRows.empty()) {
        warpRows = std::move(WarpRows);
        WarpRows.clear();
    }
    if (!WeftRows.empty()) {
        weftRows = std::move(WeftRows);
        WeftRows.clear();
    }
    return name;
}

void TYarnArrangeUndoData::GetColor(int32_t& slot, int32_t& colorway, int32_t& colorIndex,
                                    int32_t& count, int32_t& colorNumber) const {
    slot = Index;
    colorway = Colorway;
    colorIndex = ColorIndex;
    count = ColorCount;
    if (Operation == 2 && !ColorNumbers.empty()) colorNumber = ColorNumbers.front();
}

void TYarnArrangeUndoData::GetColorway(int32_t& slot, int32_t& colorway, int32_t& count,
                                       std::vector<int32_t>& colorNumbers) const {
    slot = Index;
    colorway = Colorway;
    count = ColorCount;
    // The numbers are copied, not moved, so this can be read repeatedly.
    if (Operation == 2) colorNumbers = ColorNumbers;
}

// ---------------------------------------------------------------------------
// TYarnArrayUndoData

TYarnArrayUndoData::TYarnArrayUndoData(int8_t operation, uint8_t kind, uint8_t side, int8_t action)
    : TYarnUndoData(operation, kind), Side(side), Action(action) {
    // Action 5 starts with an empty row copy. SetIndex, SetDensities and SetValue drop it again,
    // while SetRowChange fills it or creates it anew.
    if (action == 5) RowCopy.emplace();
}

void TYarnArrayUndoData::SetRows(const TYarnRowList& rows) {
    TYarnRowList& list = Side == 0 ? WarpRows : WeftRows;
    // Rows are appended, so several calls build up one list in call order. Side 0 means warp and
    // other values mean weft, which GetRows must match.
    list.insert(list.end(), rows.begin(), rows.end());
}

void TYarnArrayUndoData::SetIndex(int32_t index) {
    Index = index;
    RowCopy.reset();
}

void TYarnArrayUndoData::SetDensities(std::span<const double> densities) {
    // Index holds the number of densities here, and GetDensities returns it as the count.
    Index = static_cast<int32_t>(densities.size());
    Densities.emplace(densities.begin(), densities.end());
    RowCopy.reset();
}

void TYarnArrayUndoData::SetValue(int32_t index, int32_t value) {
    Index = index;
    Value = value;
    RowCopy.reset();
}

void TYarnArrayUndoData::SetRowChange(int32_t index, const YarnArrayRow& row) {
    Index = index;
    // Action decides how much of the row is kept: 0 and 5 store a copy, 1 to 4 store one field in
    // Value, and others store the index alone.
    switch (Action) {
    case 0:
    case 5: {
        if (!RowCopy) RowCopy.emplace();
        YarnArrayRow& copy = *RowCopy;
        // These seven fields are the ones GetRowChange writes back. A field added here must be
        // added there as well, or it is lost on undo.
        copy.YarnCode = row.YarnCode;
        copy.RepeatMode = row.RepeatMode;
        copy.StripeWidth = row.StripeWidth;
        copy.ThreadCount = row.ThreadCount;
        copy.DensityPerInch = row.DensityPerInch;
        copy.RepeatCount = row.RepeatCount;
        copy.SuckerStripe = row.SuckerStripe;
        break;
    }
    case 1:
        // The code is narrowed to a signed 8-bit value, so one above 127 is stored as a negative
        // number.
        Value = static_cast<int8_t>(row.YarnCode);
        break;
    case 2:
        Value = static_cast<int8_t>(row.RepeatMode);
        break;
    case 3:
        Value = row.RepeatCount;
        break;
    case 4:
        Value = row.SuckerStripe;
        break;
    default:
        break;
    }
}

void TYarnArrayUndoData::GetRows(TYarnRowList& rows) {
    TYarnRowList& list = Side == 0 ? WarpRows : WeftRows;
    // The caller's list is replaced even when the stored one is empty, and the record gives its
    // rows out once.
    rows = std::move(list);
    list.clear();
}

int32_t TYarnArrayUndoData::GetDensities(std::vector<double>& densities) const {
    // Without stored densities the caller's vector is untouched. An empty stored list also returns
    // 0 but empties that vector.
    if (!Densities) return 0;
    densities = *Densities;
    return Index;
}

int32_t TYarnArrayUndoData::GetRowChange(YarnArrayRow* row) const {
    // A null row is allowed when only the index is wanted. For actions 1 to 4 the row is not
    // changed, as the old field lies in Value.
    if ((Action == 0 || Action == 5) && RowCopy && row) {
        const YarnArrayRow& copy = *RowCopy;
        row->YarnCode = copy.YarnCode;
        row->RepeatMode = copy.RepeatMode;
        row->StripeWidth = copy.StripeWidth;
        row->ThreadCount = copy.ThreadCount;
        row->DensityPerInch = copy.DensityPerInch;
        row->RepeatCount = copy.RepeatCount;
        row->SuckerStripe = copy.SuckerStripe;
    }
    return Index;
}

// ---------------------------------------------------------------------------
// TTextureDrawingUndoData

bool TTextureDrawingUndoData::SaveCells(const TMorvatBitmap& weave) {
    if (weave.HasPixels() && !IsGridBitmap(weave)) return false;
    // A weave without pixels is a valid state and is saved as 0 x 0, which RestoreCells turns back
    // into an empty bitmap.
    const int32_t w = weave.HasPixels() ? weave.Width : 0;
    const int32_t h = weave.HasPixels() ? weave.Height : 0;
    std::vector<uint8_t> cells;
    // The cells are read into a local vector first, so running short of memory leaves the record's
    // earlier contents whole.
    if (!ReadGrid(weave, w, h, cells)) return false;
    Cells = std::move(cells);
    Threading.clear();
    Ends = w;
    Picks = h;
    return true;
}

bool TTextureDrawingUndoData::SaveDetail(const TMorvatBitmap& liftPlan,
                                         const TMorvatBitmap& threading) {
    if ((liftPlan.HasPixels() && !IsGridBitmap(liftPlan)) ||
        (threading.HasPixels() && !IsGridBitmap(threading)))
        return false;
    // The threading sets both ends and shafts, and the lift plan sets only the picks. With a
    // threading of 8 x 4 and a lift plan of 6 x 10, the lift grid is 4 x 10 and the plan's last
    // two columns are dropped; a narrower plan is filled up with 0.
    const int32_t ends = threading.HasPixels() ? threading.Width : 0;
    const int32_t shafts = threading.HasPixels() ? threading.Height : 0;
    const int32_t picks = liftPlan.HasPixels() ? liftPlan.Height : 0;
    std::vector<uint8_t> lift, thread;
    // Both grids must be read before either is stored, so the record never pairs a new lift plan
    // with an old threading.
    if (!ReadGrid(liftPlan, shafts, picks, lift) || !ReadGrid(threading, ends, shafts, thread))
        return false;
    Cells = std::move(lift);
    Threading = std::move(thread);
    Ends = ends;
    Picks = picks;
    Shafts = shafts;
    return true;
}

bool TTextureDrawingUndoData::RestoreCells(TMorvatBitmap& weave) const {
    if (!IsGridBitmap(weave)) return false;
    // The bitmap takes the saved size before the cells are written, since WriteGrid relies on its
    // rows being Ends wide. The record keeps its cells and can restore them again.
    if (!SizeBitmap(weave, Ends, Picks)) return false;
    WriteGrid(weave, Ends, Picks, Cells);
    return true;
}

bool TTextureDrawingUndoData::RestoreDetail(TMorvatBitmap& liftPlan,
                                            TMorvatBitmap& threading) const {
    if (!IsGridBitmap(liftPlan) || !IsGridBitmap(threading)) return false;
    // Both sizes are set before anything is written, so a failure leaves the
    // cells of both as they were.
    if (!SizeBitmap(liftPlan, Shafts, Picks) || !SizeBitmap(threading, Ends, Shafts)) return false;
    // Cells holds the lift plan in a detail record, Shafts wide and Picks high, just as SaveDetail
    // read it.
    WriteGrid(liftPlan, Shafts, Picks, Cells);
    WriteGrid(threading, Ends, Shafts, Threading);
    return true;
}

// ---------------------------------------------------------------------------
// TTextureArrangeUndoData

TTextureArrangeUndoData::~TTextureArrangeUndoData() {
    RemoveOwnedFile(FileName);
}

void TTextureArrangeUndoData::SetIndex(int32_t index) {
    Index = index;
    // With the row copy gone, GetRowChange returns the index and leaves the caller's row alone.
    RowCopy.reset();
}

void TTextureArrangeUndoData::SetRowChange(int32_t index, const TextureArrayRow& row) {
    Index = index;
    RowCopy = row;
}

void TTextureArrangeUndoData::SetFile(int32_t index, const QString& fileName) {
    // As in the yarn record, the old file is deleted only when the name really changes.
    if (FileName != fileName) RemoveOwnedFile(FileName);
    Index = index;
    FileName = fileName;
}

void TTextureArrangeUndoData::SetFileAndRows(int32_t index, const QString& fileName,
                                             const TTextureRowList& rows) {
    SetFile(index, fileName);
    // The list is created on first use and later calls append to it. Whether it exists at all
    // tells GetFileAndRows if there are rows to hand over.
    if (!Rows) Rows.emplace();
    Rows->insert(Rows->end(), rows.begin(), rows.end());
    RowCopy.reset();
}

int32_t TTextureArrangeUndoData::GetRowChange(TextureArrayRow& row) const {
    if (RowCopy) row = *RowCopy;
    return Index;
}

QString TTextureArrangeUndoData::GetFile(int32_t& index) {
    index = Index;
    QString name = FileName;
    FileName.clear();
    return name;
}

QString TTextureArrangeUndoData::GetFileAndRows(TTextureRowList& rows, int32_t& index) {
    QString name = GetFile(index);
    // Once rows have been set, the caller's list is replaced, even by an empty one on a second
    // call. If none were ever set it stays as it was.
    if (Rows) {
        rows = std::move(*Rows);
        Rows->clear();
    }
    return name;
}

// ---------------------------------------------------------------------------
// Snapshot files

ErrorCode WriteUndoSnapshot(const std::function<ErrorCode(QIODevice&)>& write, QString& fileName) {
    // An empty TempDir falls back to the system's temporary folder. Qt replaces the X's in the
    // name pattern with characters that make it unique.
    const QString folder = TempDir.isEmpty() ? QDir::tempPath() : TempDir;
    // Created exclusively, readable by this user only; removed again unless
    // the whole snapshot was written.
    QTemporaryFile file(JoinPath(folder, QStringLiteral("XXXXXX.tmp")));
    file.setAutoRemove(true);
    if (!file.open()) {
        QB_LOG(kCreateFailed, "WriteUndoSnapshot");
        return kCreateFailed;
    }
    ErrorCode code = kOk;
    try {
        // Exceptions other than bad_alloc pass on to the caller, and the file's destructor still
        // deletes the unfinished snapshot.
        code = write(file);
    } catch (const std::bad_alloc&) {
        code = kNoMemory;
        QB_LOG(code, "WriteUndoSnapshot");
    }
    // Buffered data may reach the disk only now, so a full disk can show up here even though the
    // callback reported success.
    if (code == kOk && !file.flush()) {
        code = kWriteFailed;
        QB_LOG(code, "WriteUndoSnapshot");
    }
    if (code != kOk) return code;
    // From here the file outlives this function and the caller owns it, usually by giving the name
    // to a record's SetFile. fileName is assigned on success only.
    file.setAutoRemove(false);
    fileName = file.fileName();
    return kOk;
}

ErrorCode ReadUndoSnapshot(const QString& fileName,
                           const std::function<ErrorCode(QIODevice&)>& read) {
    if (fileName.isEmpty()) {
        QB_LOG(kOpenFailed, "ReadUndoSnapshot");
        return kOpenFailed;
    }
    ErrorCode code = kOk;
    {
        // The inner block closes the file before it is removed, because Windows does not delete a
        // file that is still open this way.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            code = kOpenFailed;
            QB_LOG(code, "ReadUndoSnapshot");
        } else {
            try {
                code = read(file);
            } catch (const std::bad_alloc&) {
                code = kNoMemory;
                QB_LOG(code, "ReadUndoSnapshot");
            }
        }
    }
    // The snapshot is deleted even when opening or reading it failed, so a name can be read once
    // only. This fits GetFile, after which no record would delete the file.
    QFile::remove(fileName);
    return code;
}

/*
 * Keeps a library of weaves on disk and in memory. A group is one file with a name, a count and
 * that many weave records; LoadFromDirectory first converts files of the old form and then fills
 * one list per category folder. The editing methods find a group through List and Item and write
 * its whole file again. When the write fails they undo the change in memory, so that the lists
 * keep matching the disk. The shaft functions work on single weaves and derive loom data from the
 * cells where none is stored.
 */
#include "Texture.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "SaveFile.h"
#include "StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

namespace {

constexpr ErrorCode kOk = 0;
constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kCreateFailed = 0x40000100;
constexpr ErrorCode kOpenFailed = 0x40000101;
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;
constexpr ErrorCode kFolderFailed = 0x40000180;

// The smallest stored weave record: an empty name, HasShafts, Width, Height.
constexpr int64_t kMinWeaveRecord = 4 + 2 + 2 + 2;
// The old library's 8-bit names are 22 bytes.
constexpr int kOldNameBytes = 22;
// Texts of the "Message" table shown when a rename meets a duplicate.
constexpr int kDuplicateGroupText = 47;
constexpr int kDuplicateWeaveText = 4;

// Create and Resize call this before they narrow the sizes to 16 bits.
bool ValidSize(int v) {
    return v >= 0 && v <= kMaxWeaveSize;
}

// Allocates a zero-filled array; false when memory is short.
bool Allocate(std::vector<uint8_t>& array, int64_t bytes) {
    try {
        array.assign(static_cast<size_t>(bytes), 0);
        return true;
    } catch (const std::bad_alloc&) {
        // Whatever the array held before is dropped as well, so a caller never sees an array of
        // the wrong size after a failure.
        array.clear();
        array.shrink_to_fit();
        return false;
    }
}

// The old library was written on a file system that ignores letter case:
// an existing entry of folder is found whatever its case, the exact name first.
// Empty when there is none.
QString FindEntryNoCase(const QString& folder, const QString& name) {
    if (QFileInfo::exists(JoinPath(folder, name))) return name;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Hidden and system entries are listed too, so that AddItem does not take such a name for a
    // free one. Sorting makes the choice repeatable when several names differ only in case.
    const QStringList entries = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return {};
}

// root joined with parts; every part that exists is taken in its stored case,
// the rest as given.
QString ResolveNoCase(const QString& root, const QStringList& parts) {
    QString path = root;
    bool exists = true;
    for (const QString& part : parts) {
        // Once one part is missing nothing below it can exist, so the remaining parts are not
        // looked up.
        QString actual = exists ? FindEntryNoCase(path, part) : QString();
        if (actual.isEmpty()) {
            exists = false;
            actual = part;
        }
        path = JoinPath(path, actual);
    }
    return path;
}

// HasShafts (when the form has it), Width, Height, the cells and the loom
// data. Sizes are checked against what is left before anything is allocated.
// A weave 0 ends wide or 0 picks high is an empty weave: Create and the writer
// allow it, so the reader takes it too rather than losing its whole group.
ErrorCode ReadWeaveBody(BinaryReader& in, TVorBitData& weave, bool withShaftFlag) {
    const int16_t hasShafts = withShaftFlag ? in.I16() : int16_t(0);
    const int16_t width = in.I16();
    const int16_t height = in.I16();
    if (!in.ok() || !ValidSize(width) || !ValidSize(height)) return kReadFailed;
    const int64_t cellBytes = int64_t(width) * height;
    if (!in.Need(cellBytes)) return kReadFailed;
    if (!Allocate(weave.Cells, cellBytes)) return kNoMemory;
    if (!in.Read(weave.Cells.data(), cellBytes)) return kReadFailed;
    // The sizes are set only when the cells are in.
    weave.Width = width;
    weave.Height = height;
    // ShaftCount keeps its former value on this way out; IsConsistent does not look at it while
    // HasShafts is 0.
    if (hasShafts == 0) return kOk;

    const int16_t shafts = in.I16();
    if (!in.ok() || shafts < 0) return kReadFailed;
    // The lift plan holds one row of shafts per pick, the threading one row of ends per shaft. A
    // weave of 8 ends, 6 picks and 4 shafts needs 24 and 32 bytes.
    const int64_t liftBytes = int64_t(shafts) * height;
    const int64_t threadBytes = int64_t(shafts) * width;
    if (!in.Need(liftBytes + threadBytes)) return kReadFailed;
    if (!Allocate(weave.LiftPlan, liftBytes) || !Allocate(weave.Threading, threadBytes))
        return kNoMemory;
    if (!in.Read(weave.LiftPlan.data(), liftBytes) || !in.Read(weave.Threading.data(), threadBytes))
        return kReadFailed;
    // The flag is set last, so loom data that is cut short never counts as present.
    weave.HasShafts = hasShafts;
    weave.ShaftCount = shafts;
    return kOk;
}

// The group file without reporting: name, weave count and the records.
ErrorCode WriteGroupFile(const TTextureItem& item) {
    // QSaveFile writes to a temporary file and replaces the real one only at the commit.
    QSaveFile file(item.Path);
    if (!file.open(QIODevice::WriteOnly)) return kCreateFailed;
    BinaryWriter out(file);
    out.Utf16Text(item.Name);
    out.I32(static_cast<int32_t>(item.Textures.size()));
    ErrorCode code = out.ok() ? kOk : kWriteFailed;
    for (const auto& weave : item.Textures) {
        if (code != kOk) break;
        // The count is already written, so a null entry cannot be skipped; it makes the whole
        // write fail.
        if (!weave || weave->SaveToFile(file) != kOk) code = kWriteFailed;
    }
    // A failed write leaves the file that was there as it was.
    if (code == kOk && !CommitSaveFile(file)) code = kWriteFailed;
    if (code != kOk) file.cancelWriting();
    return code;
}

// Moves a converted old file into the backup folder under its own name, or,
// when that name is taken there, under the first free name with ".1", ".2" ...
// added: a backup never replaces another.
bool MoveToBackup(const QString& path, const QString& backupFolder) {
    const QString name = QFileInfo(path).fileName();
    QString target = JoinPath(backupFolder, name);
    // exists() follows links and is false for one whose target is gone, hence the separate link
    // test. With plain.inf and plain.inf.1 taken, the file becomes plain.inf.2.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = JoinPath(backupFolder, name + QLatin1Char('.') + QString::number(n));
    // QFile::rename does not overwrite, so a name taken in the meantime gives false rather than a
    // lost backup.
    return QFile::rename(path, target);
}

// Indexed by subcategory 0 to 2. The same word names the old folder, its index file and the start
// of its group files.
const char* const kOldSubCategories[] = {"plain", "twill", "satin"};

} // namespace

// ---------------------------------------------------------------------------
// TVorBitData

void TVorBitData::FreeData() {
    // Name, the sizes and ShaftCount stay as they are. A weave with cells is therefore
    // inconsistent after this until it is filled again.
    Cells = {};
    LiftPlan = {};
    Threading = {};
    HasShafts = 0;
}

// The old content goes first, so a refused or failed Create leaves the weave without data, unlike
// Resize. A shaft count of 0 or less means no loom data.
bool TVorBitData::Create(const QString& name, int width, int height, int shafts) {
    FreeData();
    if (!ValidSize(width) || !ValidSize(height) || shafts > kMaxWeaveSize) return false;
    Name = name;
    Width = static_cast<int16_t>(width);
    Height = static_cast<int16_t>(height);
    ShaftCount = 0;
    if (!Allocate(Cells, int64_t(width) * height)) return false;
    if (shafts > 0) {
        if (!Allocate(LiftPlan, int64_t(shafts) * height) ||
            !Allocate(Threading, int64_t(shafts) * width)) {
            FreeData();
            return false;
        }
        HasShafts = 1;
        ShaftCount = static_cast<int16_t>(shafts);
    }
    return true;
}

// The new arrays are built aside and moved in only when all of them exist, so a failure leaves the
// weave untouched. When any size changes, the cells start as zeros; the old ones are not carried
// over.
bool TVorBitData::Resize(int width, int height, int shafts) {
    if (!ValidSize(width) || !ValidSize(height) || shafts > kMaxWeaveSize) return false;
    const int wantShafts = std::max(shafts, 0);
    // Same sizes keep the cells, but only while the arrays are really there
    // (FreeData keeps the sizes and drops the arrays).
    if (width == Width && height == Height && wantShafts == ShaftCount && IsConsistent() &&
        (wantShafts == 0 || HasShafts != 0))
        return true;
    std::vector<uint8_t> cells, lift, threading;
    if (!Allocate(cells, int64_t(width) * height)) return false;
    if (wantShafts > 0 && (!Allocate(lift, int64_t(wantShafts) * height) ||
                           !Allocate(threading, int64_t(wantShafts) * width)))
        return false;
    Cells = std::move(cells);
    LiftPlan = std::move(lift);
    Threading = std::move(threading);
    Width = static_cast<int16_t>(width);
    Height = static_cast<int16_t>(height);
    HasShafts = wantShafts > 0 ? 1 : 0;
    ShaftCount = static_cast<int16_t>(wantShafts);
    return true;
}

// The loom arrays are compared only when HasShafts says that they are in use. The functions that
// index the arrays from the sizes rely on this check.
bool TVorBitData::IsConsistent() const {
    if (Width < 0 || Height < 0) return false;
    if (Cells.size() != size_t(Width) * size_t(Height)) return false;
    if (HasShafts == 0) return true;
    return ShaftCount >= 0 && LiftPlan.size() == size_t(ShaftCount) * size_t(Height) &&
           Threading.size() == size_t(ShaftCount) * size_t(Width);
}

ErrorCode TVorBitData::SaveToFile(QIODevice& file) const {
    // Arrays that disagree with the sizes would write a record that reads
    // back as something else.
    if (!IsConsistent() || Name.size() > std::numeric_limits<int32_t>::max()) return kWriteFailed;
    // The order has to match LoadFromFile: the name, then the fields as ReadWeaveBody takes them.
    // Writing starts at the device's present position, so records can follow one another in a
    // group file.
    BinaryWriter out(file);
    out.Utf16Text(Name);
    out.I16(HasShafts);
    out.I16(Width);
    out.I16(Height);
    out.Write(Cells.data(), static_cast<int64_t>(Cells.size()));
    if (HasShafts != 0) {
        out.I16(ShaftCount);
        out.Write(LiftPlan.data(), static_cast<int64_t>(LiftPlan.size()));
        out.Write(Threading.data(), static_cast<int64_t>(Threading.size()));
    }
    return out.ok() ? kOk : kWriteFailed;
}

// Reads one record from the device's present position. Name is replaced only on success, while the
// old data is gone either way. A failure is logged here but not shown; that is left to the caller.
ErrorCode TVorBitData::LoadFromFile(QIODevice& file) {
    FreeData();
    BinaryReader in(file);
    const QString name = in.Utf16Text();
    ErrorCode code = in.ok() ? ReadWeaveBody(in, *this, true) : kReadFailed;
    if (code == kOk) {
        Name = name;
        return kOk;
    }
    FreeData();
    QB_LOG(code, "TVorBitData::LoadFromFile");
    return code;
}

// For old files without a stamp, whose records hold neither a name nor a shaft flag: the caller
// supplies the name, and the weave has no loom data.
ErrorCode TVorBitData::LoadFromOldFile(QIODevice& file, const QString& name) {
    FreeData();
    Name = name;
    BinaryReader in(file);
    const ErrorCode code = ReadWeaveBody(in, *this, false);
    if (code == kOk) return kOk;
    FreeData();
    QB_LOG(code, "TVorBitData::LoadFromOldFile");
    return code;
}

ErrorCode TVorBitData::LoadFromOldFile(QIODevice& file) {
    FreeData();
    BinaryReader in(file);
    const QByteArray raw = in.Bytes(kOldNameBytes);
    ErrorCode code = kReadFailed;
    if (in.ok()) {
        // The name field has a fixed length and ends at its first zero byte; without one all 22
        // bytes are the name.
        const qsizetype end = raw.indexOf('\0');
        Name = AnsiToText(raw.left(end < 0 ? raw.size() : end));
        code = ReadWeaveBody(in, *this, true);
    }
    if (code == kOk) return kOk;
    FreeData();
    QB_LOG(code, "TVorBitData::LoadFromOldFile");
    return code;
}

// ---------------------------------------------------------------------------
// Loom data

bool DeriveShafts(const uint8_t* cells, int width, int height, TWeaveShafts& out) {
    // Ends that interlace alike share a shaft, and shafts are numbered by the first end that needs
    // them. Four ends with the columns A B A B give 2 shafts and EndShaft 0 1 0 1. A null pointer
    // is accepted only when there are no cells to read.
    if (!ValidSize(width) || !ValidSize(height) || (cells == nullptr && width > 0 && height > 0))
        return false;
    try {
        // Columns are compared as whole strings so that wide weaves with many
        // shafts stay linear in the number of cells.
        std::unordered_map<std::string, int32_t> shaftOfColumn;
        std::vector<int32_t> firstEnd;
        std::vector<int32_t> endShaft(size_t(width), -1);
        std::string column(size_t(height), '\0');
        for (int x = 0; x < width; ++x) {
            // Values are reduced to 0 or 1, so that columns with different non-zero bytes still
            // compare equal. With height 0 the columns are all empty strings and share one shaft.
            for (int y = 0; y < height; ++y)
                column[size_t(y)] = char(cells[size_t(y) * size_t(width) + size_t(x)] != 0);
            // The number offered is the next free shaft; try_emplace uses it only when the column
            // is new and otherwise returns the shaft found earlier.
            const auto [it, added] =
                shaftOfColumn.try_emplace(column, static_cast<int32_t>(firstEnd.size()));
            if (added) firstEnd.push_back(x);
            endShaft[size_t(x)] = it->second;
        }
        const int32_t shafts = static_cast<int32_t>(firstEnd.size());
        // A lift row has at least one byte per end, so LiftRowBytes and not ShaftCount is the
        // distance between rows. With 4 ends and 2 shafts, bytes 2 and 3 of a row stay 0.
        const int32_t rowBytes = std::max<int32_t>(width, shafts);
        std::vector<uint8_t> lift(size_t(height) * size_t(rowBytes), 0);
        std::vector<uint8_t> threading(size_t(shafts) * size_t(width), 0);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = cells + size_t(y) * size_t(width);
            uint8_t* liftRow = lift.data() + size_t(y) * size_t(rowBytes);
            // Any end of a shaft would do, as their columns are equal; the first one stands for
            // them.
            for (int32_t k = 0; k < shafts; ++k)
                liftRow[k] = row[firstEnd[size_t(k)]] != 0;
        }
        for (int x = 0; x < width; ++x)
            threading[size_t(endShaft[size_t(x)]) * size_t(width) + size_t(x)] = 1;
        // out is touched only after the last allocation, so a false return leaves it unchanged.
        out.ShaftCount = shafts;
        out.LiftRowBytes = rowBytes;
        out.LiftPlan = std::move(lift);
        out.Threading = std::move(threading);
        out.EndShaft = std::move(endShaft);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Gives stored and derived loom data the same form. Stored bytes are copied as they are, while
// derived ones are 0 or 1, so a reader should test for non-zero.
bool MakeWeaveShafts(const TVorBitData& weave, TWeaveShafts& out) {
    if (!weave.IsConsistent()) return false;
    if (weave.HasShafts == 0)
        return DeriveShafts(weave.Cells.data(), weave.Width, weave.Height, out);
    try {
        const int32_t width = weave.Width, height = weave.Height, shafts = weave.ShaftCount;
        // Rows wide enough for every shaft: a weave may carry more shafts than ends.
        const int32_t rowBytes = std::max(width, shafts);
        std::vector<uint8_t> lift(size_t(height) * size_t(rowBytes), 0);
        // The weave's own rows lie shafts bytes apart and are spread to rowBytes; the rest of a
        // wider row stays 0.
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(weave.LiftPlan.data() + size_t(y) * size_t(shafts), size_t(shafts),
                        lift.data() + size_t(y) * size_t(rowBytes));
        // An end that is threaded on no shaft keeps -1; one found on several gets the lowest.
        std::vector<int32_t> endShaft(size_t(width), -1);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < shafts; ++k)
                if (weave.Threading[size_t(k) * size_t(width) + size_t(x)] != 0) {
                    endShaft[size_t(x)] = k;
                    break;
                }
        out.ShaftCount = shafts;
        out.LiftRowBytes = rowBytes;
        out.LiftPlan = std::move(lift);
        out.Threading = weave.Threading;
        out.EndShaft = std::move(endShaft);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Replaces the weave's loom data with shafts derived from its cells. The weave changes only after
// both steps that can fail, so false leaves it as it was.
bool SetDerivedShafts(TVorBitData& weave) {
    if (!weave.IsConsistent()) return false;
    TWeaveShafts shafts;
    if (!DeriveShafts(weave.Cells.data(), weave.Width, weave.Height, shafts)) return false;
    std::vector<uint8_t> lift;
    if (!Allocate(lift, int64_t(shafts.ShaftCount) * weave.Height)) return false;
    // A weave stores its lift rows without padding. With 8 ends and 4 shafts, row y is read from 8
    // * y and written to 4 * y.
    for (int y = 0; y < weave.Height; ++y)
        std::copy_n(shafts.LiftPlan.data() + size_t(y) * size_t(shafts.LiftRowBytes),
                    size_t(shafts.ShaftCount), lift.data() + size_t(y) * size_t(shafts.ShaftCount));
    weave.LiftPlan = std::move(lift);
    weave.Threading = std::move(shafts.Threading);
    // There are never more derived shafts than ends, so the count fits 16 bits as Width does.
    weave.ShaftCount = static_cast<int16_t>(shafts.ShaftCount);
    weave.HasShafts = 1;
    return true;
}

// ---------------------------------------------------------------------------
// TTextureItem

int TTextureItem::GetSize() const {
    // Digits only, as a group named after its repeat size is; an optional sign.
    const QString& t = Name;
    qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i >= t.size()) return -1;
    // This loop refuses blanks and other characters, so toInt can fail only for a number out of
    // range. "16" gives 16 and "+8" gives 8; "16a" and an empty name give -1, as does the name
    // "-1".
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9')) return -1;
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    return ok ? value : -1;
}

// A file that is already gone counts as deleted, so its group can still be taken off the list.
bool TTextureItem::DeleteFile() const {
    return QFile::remove(Path) || !QFileInfo(Path).exists();
}

// Any failure is logged and shown here. The weaves read before it stay in Textures and Path may be
// set, so after false the item should be discarded, as LoadFromDirectory does.
bool TTextureItem::LoadFromFile(const QString& path) {
    ClearList();
    ErrorCode code = kOk;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        code = kOpenFailed;
    } else {
        Path = path;
        BinaryReader in(file);
        const QString name = in.Utf16Text();
        const int32_t count = in.I32();
        // Every record takes at least kMinWeaveRecord bytes: a count that the
        // file cannot hold is refused before anything is read.
        if (!in.ok() || count < 0 || count > in.Remaining() / kMinWeaveRecord) {
            // With 95 bytes left, for example, a count above 9 is refused.
            code = kReadFailed;
        } else {
            Name = name;
            try {
                Textures.reserve(size_t(count));
                for (int32_t i = 0; i < count && code == kOk; ++i) {
                    auto weave = std::make_unique<TVorBitData>();
                    // Each record is read through a reader of its own on the same file and starts
                    // where the last one ended, so nothing else may move the file position in this
                    // loop.
                    code = weave->LoadFromFile(file);
                    if (code == kOk) Textures.push_back(std::move(weave));
                }
            } catch (const std::bad_alloc&) {
                code = kNoMemory;
            }
        }
    }
    if (code == kOk) return true;
    QB_LOG(code, "TTextureItem::LoadFromFile");
    ShowErrorMessage(code, mbOK);
    return false;
}

// Shows the error itself, so callers only have to undo their change. The conversion of old files
// calls WriteGroupFile directly, since its own caller shows the error.
ErrorCode TTextureItem::SaveToFile() const {
    const ErrorCode code = WriteGroupFile(*this);
    if (code != kOk) {
        QB_LOG(code, "TTextureItem::SaveToFile");
        ShowErrorMessage(code, mbOK);
    }
    return code;
}

// ---------------------------------------------------------------------------
// TTexture

int TTexture::ListIndex(int category, int subCategory) {
    if (category == tcSpecial) return 6;
    if ((category != tcFound && category != tcDeriv) || subCategory < 0 || subCategory > 2)
        return -1;
    // Category 1 with subcategory 2 gives 5, the last place before the special list at 6.
    // LoadFromDirectory reverses this with / 3 and % 3, so the two must change together.
    return category * 3 + subCategory;
}

QString TTexture::CategoryName(int category) {
    switch (category) {
    case tcFound:
        return QStringLiteral("Found");
    case tcDeriv:
        return QStringLiteral("Deriv");
    case tcSpecial:
        return QStringLiteral("Special");
    default:
        return {};
    }
}

QString TTexture::SubCategoryName(int subCategory) {
    switch (subCategory) {
    case tsPlain:
        return QStringLiteral("Plain");
    case tsTwill:
        return QStringLiteral("Twill");
    case tsSatin:
        return QStringLiteral("Satin");
    default:
        return {};
    }
}

// The result ends in a slash, so that callers append a file name directly. The folder need not
// exist, and an invalid pair gives an empty text.
QString TTexture::ListFolder(const QString& root, int category, int subCategory) {
    if (ListIndex(category, subCategory) < 0) return {};
    QStringList parts{CategoryName(category)};
    if (category != tcSpecial) parts << SubCategoryName(subCategory);
    return ResolveNoCase(root, parts) + QLatin1Char('/');
}

// Null stands both for an invalid pair and for a list that has not been made yet. The pointer
// leads into Lists and must not be kept across Clear.
TTextureList* TTexture::List(int category, int subCategory) {
    const int index = ListIndex(category, subCategory);
    if (index < 0 || !Lists[size_t(index)]) return nullptr;
    return &*Lists[size_t(index)];
}

const TTextureList* TTexture::List(int category, int subCategory) const {
    const int index = ListIndex(category, subCategory);
    if (index < 0 || !Lists[size_t(index)]) return nullptr;
    return &*Lists[size_t(index)];
}

// The groups are held by pointer, so the result stays good when the list grows, until the group is
// deleted or the lists are cleared.
TTextureItem* TTexture::Item(int category, int subCategory, int groupIndex) {
    TTextureList* list = List(category, subCategory);
    if (!list || groupIndex < 0 || size_t(groupIndex) >= list->size()) return nullptr;
    return (*list)[size_t(groupIndex)].get();
}

void TTexture::Clear() {
    for (auto& list : Lists)
        list.reset();
}

bool TTexture::LoadFromDirectory(const QString& root) {
    // This has to come before the listing, since it writes .ksd files that the listing then finds.
    // Its result is not used: a failure has been shown already, and the groups that are there are
    // still loaded.
    CheckOldTextureFile(root);
    Clear();
    for (int index = 0; index < kListCount; ++index) {
        const int category = index / 3;
        const int subCategory = category == tcSpecial ? 0 : index % 3;
        // The list is made even when its folder is missing, so that List then returns an empty
        // list and not null.
        TTextureList& list = Lists[size_t(index)].emplace();
        const QString folder = ListFolder(root, category, subCategory);
        // File names in order, so that the library lists the same way every time.
        const QStringList names = QDir(folder).entryList(
            {QStringLiteral("*.ksd")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            auto item = std::make_unique<TTextureItem>();
            // A file that cannot be read has been reported by LoadFromFile and is left out; the
            // load goes on and still returns true.
            if (item->LoadFromFile(folder + name)) list.push_back(std::move(item));
        }
    }
    return true;
}

bool TTexture::AddItem(int category, int subCategory, const QString& root, const QString& name) {
    if (ListIndex(category, subCategory) < 0) return false;
    auto& slot = Lists[size_t(ListIndex(category, subCategory))];
    // Lets a group be added before any library has been loaded.
    if (!slot) slot.emplace();
    const QString folder = ListFolder(root, category, subCategory);
    const QString prefix = category == tcSpecial
                               ? QStringLiteral("Special_")
                               : CategoryName(category) + QLatin1Char('_') +
                                     SubCategoryName(subCategory) + QLatin1Char('_');
    // The first number without a file; names that differ only in case count
    // as taken, as they did where the library comes from.
    QString fileName;
    // The number belongs to the file name only; the group's own name is stored inside the file.
    // With Found_Plain_0.ksd and Found_Plain_1.ksd present, the next file is Found_Plain_2.ksd.
    for (int n = 0;; ++n) {
        fileName = prefix + QString::number(n) + QStringLiteral(".ksd");
        if (FindEntryNoCase(folder, fileName).isEmpty()) break;
    }
    if (!QDir().mkpath(folder)) {
        QB_LOG(kFolderFailed, "TTexture::AddItem");
        ShowErrorMessage(kFolderFailed, mbOK);
        return false;
    }
    auto item = std::make_unique<TTextureItem>(folder + fileName, name);
    // The group joins the list only once its file is written, so a failure needs no undoing here.
    if (item->SaveToFile() != kOk) return false;
    slot->push_back(std::move(item));
    return true;
}

bool TTexture::AddBitData(int category, int subCategory, int groupIndex,
                          std::unique_ptr<TVorBitData> weave) {
    TTextureItem* item = Item(category, subCategory, groupIndex);
    if (!item) return false;
    // A null weave is allowed and simply writes the group again; then there is nothing to take
    // back on failure. A weave handed over is destroyed when the write fails.
    const bool added = weave != nullptr;
    if (added) item->Textures.push_back(std::move(weave));
    if (item->SaveToFile() == kOk) return true;
    // The file on disk is the old one: so is the group.
    if (added) item->Textures.pop_back();
    return false;
}

bool TTexture::DeleteItem(int category, int subCategory, int groupIndex) {
    TTextureList* list = List(category, subCategory);
    TTextureItem* item = Item(category, subCategory, groupIndex);
    if (!item) return false;
    if (!item->DeleteFile()) {
        // A group whose file stays would come back at the next load.
        QB_LOG(kWriteFailed, "TTexture::DeleteItem");
        ShowErrorMessage(kWriteFailed, mbOK);
        return false;
    }
    // list cannot be null here, because Item found the group through the same list.
    list->erase(list->begin() + groupIndex);
    return true;
}

bool TTexture::DeleteBitData(int category, int subCategory, int groupIndex, int weaveIndex) {
    TTextureItem* item = Item(category, subCategory, groupIndex);
    if (!item || weaveIndex < 0 || size_t(weaveIndex) >= item->Textures.size()) return false;
    auto position = item->Textures.begin() + weaveIndex;
    // The weave is kept until the file is written, so that a failed write can put it back at its
    // old index.
    std::unique_ptr<TVorBitData> removed = std::move(*position);
    item->Textures.erase(position);
    if (item->SaveToFile() == kOk) return true;
    // The erase made position invalid, so the place is worked out again from the index.
    item->Textures.insert(item->Textures.begin() + weaveIndex, std::move(removed));
    return false;
}

bool TTexture::RenameItem(int category, int subCategory, int groupIndex, const QString& newName) {
    TTextureList* list = List(category, subCategory);
    TTextureItem* item = Item(category, subCategory, groupIndex);
    if (!item) return false;
    // The group itself is among those compared, so giving it its present name is also reported as
    // a duplicate. Names that differ in case pass.
    for (const auto& other : *list) {
        if (other->Name == newName) {
            MessageDlg(newName + QLatin1Char(' ') + MessageTable().GetString(kDuplicateGroupText),
                       mtWarning, mbOK);
            return false;
        }
    }
    const QString oldName = item->Name;
    // Only the name inside the file changes; Path and the file name stay.
    item->Name = newName;
    if (item->SaveToFile() == kOk) return true;
    item->Name = oldName;
    return false;
}

bool TTexture::RenameBitData(int category, int subCategory, int groupIndex, int weaveIndex,
                             const QString& newName) {
    TTextureItem* item = Item(category, subCategory, groupIndex);
    if (!item || weaveIndex < 0 || size_t(weaveIndex) >= item->Textures.size()) return false;
    // Names are compared within this group alone, and the weave itself takes part, so its present
    // name is refused too.
    for (const auto& weave : item->Textures) {
        if (weave->Name == newName) {
            MessageDlg(MessageTable().GetString(kDuplicateWeaveText), mtWarning, mbOK);
            return false;
        }
    }
    TVorBitData& weave = *item->Textures[size_t(weaveIndex)];
    const QString oldName = weave.Name;
    weave.Name = newName;
    if (item->SaveToFile() == kOk) return true;
    weave.Name = oldName;
    return false;
}

namespace {

// Converts one old index file and its groups. category 2 ignores sub.
// 0 when there was nothing to convert or all went well; a failure has been
// logged (where the reader did not log it already) and is shown by the caller.
ErrorCode ConvertOldIndex(const QString& root, int category, int sub) {
    // The index file drives the conversion: a group file is written for each entry whose old file
    // is found, and that old file is then moved to the backup folder. The index goes last, so
    // after a failure it is still there and the next load goes on with the groups that remain.
    const bool special = category == tcSpecial;
    const QString stem =
        special ? QStringLiteral("Special") : QLatin1String(kOldSubCategories[sub]);
    const QString indexPath =
        special ? ResolveNoCase(root, {QStringLiteral("Special"), stem + QStringLiteral(".inf")})
                : ResolveNoCase(root, {TTexture::CategoryName(category), stem,
                                       stem + QStringLiteral(".inf")});
    // The usual case for a library that has been converted or never had the old form.
    if (!QFileInfo(indexPath).isFile()) return kOk;
    const QString indexFolder = QFileInfo(indexPath).path();
    const QString backup = ResolveNoCase(indexFolder, {QStringLiteral("OldBackup")});
    if (!QDir().mkpath(backup)) {
        // Without the backup folder nothing could be moved, and the old
        // library would be converted again over the new files at every load.
        QB_LOG(kFolderFailed, "TTexture::CheckOldTextureFile");
        return kFolderFailed;
    }
    const QString groupFolder = TTexture::ListFolder(root, category, special ? 0 : sub);

    QFile index(indexPath);
    if (!index.open(QIODevice::ReadOnly)) {
        QB_LOG(kOpenFailed, "TTexture::CheckOldTextureFile");
        return kOpenFailed;
    }
    BinaryReader in(index);
    const int16_t groupCount = in.I16();
    if (!in.ok() || groupCount < 0) {
        QB_LOG(kReadFailed, "TTexture::CheckOldTextureFile");
        return kReadFailed;
    }
    for (int g = 0; g < groupCount; ++g) {
        QString name;
        int number = g + 1;
        // Found entries hold a number that is both the group's name and its file's ending; the
        // others hold a name, and their position gives the ending. Number 8 under plain means the
        // file plain.8 and a group named "8", while the third Deriv entry under twill means
        // twill.3.
        if (category == tcFound) {
            number = in.I16();
            name = QString::number(number);
        } else {
            const QByteArray raw = in.Bytes(kOldNameBytes);
            const qsizetype end = raw.indexOf('\0');
            name = AnsiToText(raw.left(end < 0 ? raw.size() : end));
        }
        const int16_t weaveCount = in.I16();
        if (!in.ok() || weaveCount < 0) {
            QB_LOG(kReadFailed, "TTexture::CheckOldTextureFile");
            return kReadFailed;
        }
        const QString oldName = stem + QLatin1Char('.') + QString::number(number);
        const QString found = FindEntryNoCase(indexFolder, oldName);
        // The entry has been read in full by now, so skipping it leaves the index at the next one.
        // Groups moved by an earlier, interrupted run are passed over here.
        if (found.isEmpty() || !QFileInfo(JoinPath(indexFolder, found)).isFile()) continue;
        const QString oldPath = JoinPath(indexFolder, found);

        // The old name is kept whole, so plain.8 becomes plain.8.ksd, which the listing in
        // LoadFromDirectory picks up.
        TTextureItem group(groupFolder + found + QStringLiteral(".ksd"), name);
        {
            // The block ends the life of this file object before the move below, because Windows
            // does not rename a file that is held open this way.
            QFile old(oldPath);
            if (!old.open(QIODevice::ReadOnly)) {
                QB_LOG(kOpenFailed, "TTexture::CheckOldTextureFile");
                return kOpenFailed;
            }
            char stamp[4] = {};
            // Only the first two of the four bytes are compared. Without the stamp they already
            // belong to the first weave, so the file is rewound; with it, reading goes on behind
            // them.
            const bool stamped = old.read(stamp, 4) == 4 && stamp[0] == 'P' && stamp[1] == 'T';
            if (!stamped && !old.seek(0)) {
                QB_LOG(kReadFailed, "TTexture::CheckOldTextureFile");
                return kReadFailed;
            }
            try {
                for (int i = 0; i < weaveCount; ++i) {
                    auto weave = std::make_unique<TVorBitData>();
                    // Weaves from an unstamped file are named "1", "2" and so on by their place;
                    // stamped records bring their own names.
                    const ErrorCode code =
                        stamped ? weave->LoadFromOldFile(old)
                                : weave->LoadFromOldFile(old, QString::number(i + 1));
                    if (code != kOk) return code;
                    group.Textures.push_back(std::move(weave));
                }
            } catch (const std::bad_alloc&) {
                QB_LOG(kNoMemory, "TTexture::CheckOldTextureFile");
                return kNoMemory;
            }
        }
        // The old file is moved only when its group is safely written.
        if (!QDir().mkpath(groupFolder)) {
            QB_LOG(kFolderFailed, "TTexture::CheckOldTextureFile");
            return kFolderFailed;
        }
        if (const ErrorCode code = WriteGroupFile(group); code != kOk) {
            QB_LOG(code, "TTexture::CheckOldTextureFile");
            return code;
        }
        if (!MoveToBackup(oldPath, backup)) {
            // Left in place it would be converted again, over the group file.
            QB_LOG(kWriteFailed, "TTexture::CheckOldTextureFile");
            return kWriteFailed;
        }
    }
    // Closed explicitly for the same reason as the group files: it is moved next.
    index.close();
    if (!MoveToBackup(indexPath, backup)) {
        QB_LOG(kWriteFailed, "TTexture::CheckOldTextureFile");
        return kWriteFailed;
    }
    return kOk;
}

} // namespace

// The first failure ends the conversion and is shown once. Index files not reached stay where they
// are and are tried again at the next load.
bool TTexture::CheckOldTextureFile(const QString& root) {
    ErrorCode code = kOk;
    for (int category : {int(tcFound), int(tcDeriv)})
        for (int sub = 0; sub < 3 && code == kOk; ++sub)
            code = ConvertOldIndex(root, category, sub);
    if (code == kOk) code = ConvertOldIndex(root, tcSpecial, 0);
    if (code == kOk) return true;
    ShowErrorMessage(code, mbOK);
    return false;
}

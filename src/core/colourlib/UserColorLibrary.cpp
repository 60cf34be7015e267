/*
 * Loads and saves lists of named user colours, and searches, walks and checks the library files
 * that hold them. Loading tells two layouts apart by the first number and hands over the list only
 * after the last record was read; saving writes just the current layout. The nearest-colour search
 * keeps its best result in a tagFinderData that the caller passes on from library to library, for
 * instance along WalkUserColorLibraries. The drag functions carry the same form-2 records in
 * memory.
 */
#include "UserColorLibrary.h"
#include "BinaryStream.h"
#include "CodePage.h"
#include "ErrorLog.h"
#include "Palettes.h"
#include "SaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstdlib>

namespace {

// The fewest bytes of a current-layout record: no texts, no tags.
constexpr int64_t kSmallestRecord = 53;

// An ANSI text of a fixed field, ended by its first NUL or the field's end.
QString FixedAnsi(const QByteArray& field) {
    const qsizetype zero = field.indexOf('\0');
    return AnsiToText(zero >= 0 ? field.left(zero) : field);
}

void AddTextTag(TColorData& record, uint16_t id, const QByteArray& field) {
    const qsizetype zero = field.indexOf('\0');
    QByteArray text = zero >= 0 ? field.left(zero) : field;
    // The zero is put back after the cut, so a full 50-byte field without one becomes a 51-byte
    // tag. Type 2 is the text type that PantoneTagText reads.
    text.append('\0');
    record.Tags.AddTag(id, 2, static_cast<uint32_t>(text.size()), text.constData());
}

bool ReadOldRecord(BinaryReader& file, TColorData& record) {
    // The fixed part is 22 + 4 + 2 + 1 + 4 = 33 bytes; a PANTONE library colour has two 50-byte
    // fields more, 133 in all.
    const QByteArray name = file.Bytes(22);
    const uint32_t infor = file.U32();
    const uint16_t code = file.U16();
    const uint8_t number = file.U8();
    uint8_t color[4];
    file.Read(color, 4);
    if (!file.ok()) return false;
    // The stored colour bytes are handed over third, second, first; the fourth is read only to
    // keep the position right.
    record.SetUserColor(code, number, color[2], color[1], color[0], QString(), FixedAnsi(name));
    record.FileName.reset();
    record.SetInfor(infor & 0xFFFF);
    record.Flags |= kColorHasName;
    // The old layout holds no library path, so the file name and its flag are both cleared, while
    // the name flag is set for the text just read.
    record.Flags &= static_cast<uint16_t>(~kColorHasFileName);
    // Kind is asked only after the colour, its number and the flags are set; the answer decides
    // whether 100 more bytes belong to this record.
    if (record.Kind() == ckPantoneLibrary) {
        const QByteArray pantoneCode = file.Bytes(50);
        const QByteArray bookName = file.Bytes(50);
        if (!file.ok()) return false;
        AddTextTag(record, kTagPantoneCode, pantoneCode);
        AddTextTag(record, 104, bookName);
    }
    return true;
}

} // namespace

ErrorCode LoadUserColorLibrary(const QString& path, TUserColorList& colors) {
    colors.clear();
    QFile device(path);
    if (!QFileInfo(path).isFile() || !device.open(QIODevice::ReadOnly)) {
        QB_LOG(kUclOpenFailed, "TUserColorLibForm::LoadFromFile");
        return kUclOpenFailed;
    }
    BinaryReader file(device);
    const int32_t v = file.I32();
    if (!file.ok()) return kUclReadFailed;
    // Records gather in a local list, so a failure halfway leaves colors empty as cleared above,
    // not half filled.
    TUserColorList read;
    // Up to 500 the first number is the old layout's count, above that a version. A 0, as
    // CreateEmptyUserColorLibrary writes it, enters neither branch and gives an empty list with
    // status 0.
    if (v > kOldUserColorLibMaxCount) {
        if (v > kUserColorLibVersion) return kUclNewerVersion;
        const int32_t count = file.I32();
        if (!file.ok() || count < 0 || count > file.Remaining() / kSmallestRecord)
            return kUclReadFailed;
        read.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            TColorData record;
            if (!record.ReadFrom(file, kRecordForm2)) return kUclReadFailed;
            read.push_back(std::move(record));
        }
    } else if (v > 0) {
        // Counted with the shorter 33-byte record, so this is only a lower bound; ReadOldRecord
        // reports a file that ends inside a longer one.
        if (v > file.Remaining() / kOldUserColorRecordSize) return kUclReadFailed;
        read.reserve(static_cast<size_t>(v));
        for (int32_t i = 0; i < v; ++i) {
            TColorData record;
            if (!ReadOldRecord(file, record)) return kUclReadFailed;
            read.push_back(std::move(record));
        }
    }
    colors = std::move(read);
    return 0;
}

ErrorCode SaveUserColorLibrary(const QString& path, TUserColorList& colors) {
    if (colors.empty()) return 0;
    QSaveFile device(path);
    if (!device.open(QIODevice::WriteOnly)) {
        QB_LOG(kUclOpenFailed, "TUserColorLibForm::SaveToFile");
        return kUclOpenFailed;
    }
    BinaryWriter file(device);
    file.I32(kUserColorLibVersion);
    file.I32(static_cast<int32_t>(colors.size()));
    for (TColorData& record : colors) {
        // The caller's records are changed here, not copies, which is why the list is not const;
        // they keep the new path even when the writing then fails.
        record.FileName = path;
        record.Flags |= kColorHasFileName;
        if (!record.WriteTo(file, kRecordForm2)) break;
    }
    if (!file.ok() || !CommitSaveFile(device)) {
        device.cancelWriting();
        return kUclWriteFailed;
    }
    return 0;
}

QString NewUserColorLibraryPath(const QString& folder, const QString& name) {
    QString path = PathNameReturn(folder, name);
    if (!path.endsWith(QLatin1String(".ucl"), Qt::CaseSensitive)) path += QLatin1String(".ucl");
    return path;
}

ErrorCode CreateEmptyUserColorLibrary(const QString& path) {
    if (QFileInfo::exists(path)) return kUclFileExists;
    QFile device(path);
    // NewOnly: a file another program made in the meantime is not replaced.
    if (!device.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        QB_LOG(kUclOpenFailed, "TUserColorLibForm::NewFileFunc");
        // If the file appeared between the test above and the opening, the caller still learns
        // that it exists.
        return QFileInfo::exists(path) ? kUclFileExists : kUclOpenFailed;
    }
    BinaryWriter file(device);
    file.I32(0);
    // Closing writes out buffered bytes, so the device's error is looked at only afterwards; a
    // file that failed is removed.
    device.close();
    if (!file.ok() || device.error() != QFileDevice::NoError) {
        QB_LOG(kUclWriteFailed, "TUserColorLibForm::NewFileFunc");
        QFile::remove(path);
        return kUclWriteFailed;
    }
    return 0;
}

QString PathNameReturn(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool WalkUserColorLibraries(const QString& folder, bool subFolders,
                            const std::function<bool(const QString& path)>& visit) {
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // Linked folders are not entered, so a link back to a parent cannot make the walk
            // endless. A false from a sub-folder ends the outer walks too.
            if (subFolders && !entry.isSymLink() &&
                !WalkUserColorLibraries(entry.filePath(), true, visit))
                return false;
        } else if (entry.fileName().endsWith(QLatin1String(".ucl"), Qt::CaseSensitive)) {
            if (!visit(PathNameReturn(folder, entry.fileName()))) return false;
        }
    }
    return true;
}

int FindColorName(const TUserColorList& colors, const QString& name) {
    const QString wanted = name.toLower();
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i].ColorName.value_or(QString()).toLower() == wanted) return static_cast<int>(i);
    return -1;
}

void FindNearestUserColor(const TUserColorList& colors, uint32_t rgb, const QString& path,
                          tagFinderData& finder) {
    const int tr = (rgb >> 16) & 0xFF, tg = (rgb >> 8) & 0xFF, tb = rgb & 0xFF;
    for (size_t i = 0; i < colors.size(); ++i) {
        const TColorData& c = colors[i];
        // Channel differences of 10, 20 and 30 sum to 60 and give a mean of 20. The largest mean
        // for 8-bit channels is 255, below the starting 256, so a first colour is always taken.
        const long double sum = std::abs(tr - c.R()) + std::abs(tg - c.G()) + std::abs(tb - c.B());
        const double mean = static_cast<double>(sum * (1.0L / 3.0L));
        // Strictly greater, so a tie keeps the earlier colour. BestIndex counts within BestFile
        // and means nothing without it.
        if (finder.BestMean > mean) {
            finder.BestMean = mean;
            finder.BestIndex = static_cast<int>(i);
            finder.BestFile = path;
        }
    }
}

bool IsNameUnique(const TUserColorList& colors, const QString& name, int selectedCell) {
    for (size_t i = 0; i < colors.size(); ++i) {
        // selectedCell counts from 1: 3 passes over index 2, and 0 compares the name with the
        // whole list.
        if (static_cast<int>(i) + 1 == selectedCell) continue;
        if (colors[i].ColorName.value_or(QString()).compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

int VerifyUserColorFiles(TPalette& palette) {
    int changed = 0;
    for (int i = 0; i <= 251; ++i) {
        TColorData* entry = palette.GetColorData(static_cast<uint8_t>(i));
        if (!(entry->Flags & kColorUser)) continue;
        // A marked entry without a file name counts as one whose library is missing.
        const QString file = entry->FileName.value_or(QString());
        if (!file.isEmpty() && QFileInfo(file).isFile()) continue;
        entry->SetNormal(entry->R(), entry->G(), entry->B());
        ++changed;
    }
    return changed;
}

QByteArray WriteUserColorDrag(const TUserColorList& colors, const std::vector<int>& indexes) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter writer(buffer);
    writer.I32(int32_t(indexes.size()));
    // The indexes are used unchecked, so they must lie within colors; a colour listed twice is
    // written twice.
    for (int i : indexes)
        colors[size_t(i)].WriteTo(writer, kRecordForm2, true);
    return bytes;
}

bool ReadUserColorDrag(const QByteArray& data, TUserColorList& colors) {
    colors.clear();
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader reader(buffer);
    const int32_t count = reader.I32();
    // The product is taken in 64 bits, so a huge count cannot wrap to a small size. A count of 3
    // needs at least 159 bytes after it.
    if (!reader.ok() || count < 0 ||
        int64_t(count) * kSmallestRecord > buffer.size() - buffer.pos())
        return false;
    TUserColorList read(static_cast<size_t>(count));
    for (TColorData& record : read)
        if (!record.ReadFrom(reader, kRecordForm2)) return false;
    colors = std::move(read);
    return true;
}

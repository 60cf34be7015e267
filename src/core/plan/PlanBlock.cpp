// The plan block of design and colour files: the weaving settings, the yarn
// and weave arrangements, a woven design's maps, pattern bitmaps and saved
// group tables, the seersucker picture, the product texts and, last, the
// product data. The block has no stamp of its own: the image container's
// header before it gives the version and the packing of every block.
#include "MainImageRecord.h"
#include "PlanViewsInternal.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "Compress.h"
#include "ErrorLog.h"
#include "File.h"
#include "Productdatactype.h"
#include "Progress.h"
#include "YarnReadings.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kPlanVersion = 270;
constexpr uint16_t kPlanV10Version = 250;
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;
constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kNoBitmap = 0x40000011;
constexpr ErrorCode kNewerVersion = 0xC0000017;
constexpr ErrorCode kUnexpected = 0x10000001;

constexpr int kSettingsBytes = 36;
constexpr int kSuckerNameUnits = 128; // 256 bytes of UTF-16, 128 of ANSI
constexpr int kThumbBytes = 80 * 100;
constexpr int64_t kTextMax = 0xFFFF;
// zlib inflates at most about 1032 bytes from one: a block that claims more
// than that from what is left of the file cannot be whole.
constexpr int64_t kMaxInflateRatio = 1100;

const char* const kLoadName = "TPlan::LoadFromFile";
const char* const kSaveName = "TPlan::SaveToFile";

// The leading part of the settings record a version stores.
int SettingsBytesOf(uint16_t version) {
    if (version < 223) return 12;
    if (version < 225) return 16;
    if (version < 230) return 20;
    if (version < 240) return 24;
    return kSettingsBytes;
}

int32_t I32At(const uint8_t* b) {
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                   (uint32_t(b[3]) << 24));
}

void PutI32(uint8_t* b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The fields of the record that lie inside its first n bytes.
void TakeSettings(const uint8_t* b, int n, TWeavingOption& o) {
    o.hairEffect = b[0];
    o.hairRatio = I32At(b + 4);
    o.wovenEffect = b[8];
    o.backSide = b[9];
    if (n >= 16) o.hairDirection = I32At(b + 12);
    if (n >= 20) o.exactColor = b[16];
    if (n >= 24) o.tension = I32At(b + 20);
    if (n >= 36) {
        o.repeatWidth = I32At(b + 24);
        o.repeatHeight = I32At(b + 28);
        o.seersucker = b[32];
        o.modeFlag = b[33];
    }
}

void MakeSettings(const TWeavingOption& o, int32_t repeatWidth, int32_t repeatHeight,
                  uint8_t b[kSettingsBytes]) {
    std::memset(b, 0, kSettingsBytes);
    b[0] = o.hairEffect;
    PutI32(b + 4, o.hairRatio);
    b[8] = o.wovenEffect;
    b[9] = o.backSide;
    PutI32(b + 12, o.hairDirection);
    b[16] = o.exactColor;
    PutI32(b + 20, o.tension);
    PutI32(b + 24, repeatWidth);
    PutI32(b + 28, repeatHeight);
    b[32] = o.seersucker;
    b[33] = o.modeFlag;
}

// Whether a block of size bytes can still follow from what is left.
bool BlockFits(int64_t size, int64_t remaining, int packing) {
    if (size < 0) return false;
    if (packing != kPackingZlib) return size <= remaining;
    if (remaining < 4) return false;
    return size <= (remaining - 4) * kMaxInflateRatio + 64;
}

int64_t RowBytes(int64_t width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// ANSI text of at most maxBytes bytes, cut to whole characters.
QByteArray AnsiCut(const QString& name, int64_t maxBytes) {
    QString text = name;
    QByteArray raw = TextToAnsi(text);
    while (raw.size() > maxBytes) {
        const qsizetype n = text.size();
        const bool pair =
            n >= 2 && text.at(n - 1).isLowSurrogate() && text.at(n - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
        raw = TextToAnsi(text);
    }
    return raw;
}

// The stored length of a text field in either form.
int64_t TextFieldLength(const QString& text, bool ansi) {
    return ansi ? TextToAnsi(text).size() : text.size();
}

void WriteText(BinaryWriter& out, const QString& text, bool ansi) {
    if (ansi) {
        const QByteArray raw = TextToAnsi(text);
        out.U16(uint16_t(raw.size()));
        out.Bytes(raw);
    } else {
        out.U16(uint16_t(text.size()));
        out.Utf16Units(text);
    }
}

QString ReadText(BinaryReader& in, bool ansi) {
    const uint16_t n = in.U16();
    if (!in.ok()) return {};
    return ansi ? in.AnsiText(n) : in.Utf16Units(n);
}

void WriteMemo(BinaryWriter& out, const QStringList& lines, bool ansi) {
    out.U16(uint16_t(lines.size()));
    for (const QString& line : lines)
        WriteText(out, line, ansi);
}

bool ReadMemo(BinaryReader& in, bool ansi, QStringList& lines) {
    const uint16_t count = in.U16();
    // Every line takes its two length bytes at least.
    if (!in.Need(int64_t(count) * 2)) return false;
    lines.clear();
    lines.reserve(count);
    for (uint16_t i = 0; i < count && in.ok(); ++i)
        lines.append(ReadText(in, ansi));
    return in.ok();
}

// The product data block has no length of its own: after one that failed
// to read, where it ends is unknown. The file is left at its end, so that
// nothing after the block (a colour file's palettes) is read from the middle
// of it; whoever reads on finds nothing and fails instead of misreading.
void SkipToEnd(QIODevice& file) {
    if (file.isSequential())
        file.readAll();
    else
        file.seek(file.size());
}

// Logs a failure of the block under the routine's name and gives it back.
ErrorCode Failed(ErrorCode code, const char* name) {
    QB_PLAN_LOG(code, name);
    return code;
}

} // namespace

// ---------------------------------------------------------------------------
// Writing

ErrorCode TPlan::CheckSaveForm(const TMorvatFileHeader& header) const {
    const bool form250 = header.Version.Number == kPlanV10Version;
    const bool woven = form250 || IsWoven();
    if (!yarnArrange || !textureArrange) return Failed(kWriteFailed, kSaveName);
    // The "V10.0" form always carries maps: a design never woven has none.
    if (woven) {
        if (!frontMap || !backMap || !frontMap->IsAllocated() || !backMap->IsAllocated() ||
            frontMap->Width() != backMap->Width() || frontMap->Height() != backMap->Height())
            return Failed(kWriteFailed, kSaveName);
    }
    // Lengths and counts the block stores in 16 bits.
    const bool ansi = form250;
    for (const QString& text : productTexts)
        if (TextFieldLength(text, ansi) > kTextMax) return Failed(kWriteFailed, kSaveName);
    for (const QStringList* memo : {&productMemo1, &productMemo2}) {
        if (memo->size() > kTextMax) return Failed(kWriteFailed, kSaveName);
        for (const QString& line : *memo)
            if (TextFieldLength(line, ansi) > kTextMax) return Failed(kWriteFailed, kSaveName);
    }
    return 0;
}

namespace {

ErrorCode WriteBlockOf(TPlan& plan, QIODevice& file, const TMorvatFileHeader& header,
                       int blocksBefore, bool yarnListsAlways, bool mapsLeftOut = false) {
    const bool form250 = header.Version.Number == kPlanV10Version;
    const bool ansi = form250;
    const int packing = header.Packing;
    const bool loaded = plan.textureArrange->HasArrangement != 0;
    const bool woven = form250 || (plan.IsWoven() && !mapsLeftOut);
    BinaryWriter out(file);

    // The record keeps the size the stored maps really have.
    uint8_t settings[kSettingsBytes];
    MakeSettings(plan.option, woven ? plan.frontMap->Width() : plan.option.repeatWidth,
                 woven ? plan.frontMap->Height() : plan.option.repeatHeight, settings);
    out.Write(settings, kSettingsBytes);
    if (!out.ok()) return Failed(kWriteFailed, kSaveName);

    if (ErrorCode code = plan.yarnArrange->SaveToFile(out, form250 ? 1 : 2, yarnListsAlways))
        return code;
    if (!form250) {
        out.U8(loaded ? 1 : 0);
        if (!out.ok()) return Failed(kWriteFailed, kSaveName);
    }
    if (form250 || loaded) {
        if (ErrorCode code = plan.textureArrange->SaveToFile(file, form250 ? kTextureFormatV10
                                                                           : kTextureFormatCurrent))
            return code;
    }
    if (!form250) out.U8(woven ? 1 : 0);

    if (woven) {
        for (TYarnMap* map : {plan.frontMap.get(), plan.backMap.get()}) {
            TMapLock lock(map);
            if (!lock) return Failed(kNoMemory, kSaveName);
            if (!out.ok() || !WriteBlock(file, map->Elements(), map->SizeInBytes(), packing))
                return Failed(kWriteFailed, kSaveName);
            ProgressSetPosition(++blocksBefore);
        }
        if (!plan.frontPattern) plan.GetFrontPatternBitmap();
        if (!plan.backPattern) plan.GetBackPatternBitmap();
        const TMorvatBitmap* front = plan.frontPattern.get();
        const TMorvatBitmap* back = plan.backPattern.get();
        if (!front || !back || !front->HasPixels() || !back->HasPixels() ||
            front->BitsPerPixel != 16 || back->BitsPerPixel != 16 || front->Width != back->Width ||
            front->Height != back->Height)
            return Failed(kWriteFailed, kSaveName);
        out.U32(uint32_t(front->Width));
        out.U32(uint32_t(front->Height));
        for (const TMorvatBitmap* pattern : {front, back}) {
            if (!out.ok() || !pattern->WriteCompressed(file, packing))
                return Failed(kWriteFailed, kSaveName);
            ProgressSetPosition(++blocksBefore);
        }
        const int32_t gw = std::max(plan.GetGroupCount(0), 0);
        const int32_t gf = std::max(plan.GetGroupCount(1), 0);
        out.U32(uint32_t(gw));
        out.U32(uint32_t(gf));
        // Each table exactly as long as its count says, so that the block
        // always reads back.
        const std::pair<int, int32_t> tables[] = {{2, gw}, {3, gf}, {0, gw}, {1, gf}};
        for (const auto& [index, count] : tables) {
            const std::vector<int32_t>& table = plan.positionTables[size_t(index)];
            for (int32_t i = 0; i < count; ++i)
                out.I32(size_t(i) < table.size() ? table[size_t(i)] : 0);
        }
    }

    if (plan.option.seersucker) {
        const TSuckerData& sucker = plan.sucker;
        const TMorvatBitmap* picture = sucker.image.get();
        // A name without its picture is stored as no name: the reader would
        // look for a picture after it.
        const bool withPicture = !sucker.fileName.isEmpty() && picture && picture->HasPixels() &&
                                 picture->BitsPerPixel == 8;
        const QString name = withPicture ? sucker.fileName : QString();
        if (ansi) {
            QByteArray raw = AnsiCut(name, kSuckerNameUnits - 1);
            raw.resize(kSuckerNameUnits, '\0');
            out.Bytes(raw);
        } else {
            QString units = name.left(kSuckerNameUnits - 1);
            if (units.size() == kSuckerNameUnits - 1 && units.back().isHighSurrogate())
                units.chop(1);
            out.Utf16Units(units);
            for (qsizetype i = units.size(); i < kSuckerNameUnits; ++i)
                out.U16(0);
        }
        if (withPicture) {
            out.F64(sucker.reproportion);
            out.F64(sucker.concentration);
            RGBQUAD colours[256];
            const_cast<TMorvatBitmap*>(picture)->GetColors(0, 256, colours);
            for (const RGBQUAD& c : colours) {
                const uint8_t entry[4] = {c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
                out.Write(entry, 4);
            }
            out.U32(uint32_t(picture->Width));
            out.U32(uint32_t(picture->Height));
            if (!out.ok() || !picture->WriteCompressed(file, packing))
                return Failed(kWriteFailed, kSaveName);
            std::vector<uint8_t> thumb(kThumbBytes, 0);
            if (sucker.thumb && sucker.thumb->IsAllocated() &&
                sucker.thumb->Count() >= kThumbBytes) {
                const bool wasLocked = sucker.thumb->Elements() != nullptr;
                if (const uint8_t* cells = sucker.thumb->Lock())
                    std::memcpy(thumb.data(), cells, kThumbBytes);
                if (!wasLocked) sucker.thumb->Unlock();
            }
            out.Write(thumb.data(), kThumbBytes);
        }
    }

    for (const QString& text : plan.productTexts)
        WriteText(out, text, ansi);
    WriteMemo(out, plan.productMemo1, ansi);
    WriteMemo(out, plan.productMemo2, ansi);
    if (!out.ok()) return Failed(kWriteFailed, kSaveName);

    if (!form250) {
        // The product data block logs its own failure.
        if (plan.productData) return plan.productData->SaveToFile(out);
        const TProductDataCtype empty;
        return empty.SaveToFile(out);
    }
    return 0;
}

} // namespace

namespace {

QByteArray YarnBlockBytes(TYarnArrange& arrange, int32_t selector, bool listsAlways) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter out(buffer);
    if (arrange.SaveToFile(out, selector, listsAlways) != 0) return QByteArray();
    return buffer.data();
}

QByteArray WeaveBlockBytes(const TTextureArrange& arrange, int format) {
    if (!arrange.HasArrangement) return QByteArray();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (arrange.SaveToFile(buffer, format) != 0) return QByteArray("unwritable");
    return buffer.data();
}

} // namespace

// The block written with the maps and patterns of a woven plan left out
// (the current form allows that; the "V10.0" form is written whole) and
// read into a new plan: the whole block must read, product data included,
// and what a reading may take one way or another, the yarn and weave
// arrangements, must be written again from it as they were.
bool TPlan::ReadsBackAsWritten(const TMorvatFileHeader& header, bool yarnListsAlways,
                               const ReaderFault& readerFault) {
    try {
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        if (WriteBlockOf(*this, written, header, 0, yarnListsAlways, true) != 0) return false;
        QByteArray bytes = written.data();
        if (readerFault) readerFault(bytes, yarnListsAlways);
        ErrorLogPause quiet;
        TPlan back;
        QBuffer stored(&bytes);
        stored.open(QIODevice::ReadOnly);
        if (back.LoadFromFile(stored, header) != 0 || back.readNotes != 0 ||
            stored.pos() != stored.size())
            return false;
        const bool form250 = header.Version.Number == kPlanV10Version;
        const int32_t selector = form250 ? 1 : 2;
        const int format = form250 ? kTextureFormatV10 : kTextureFormatCurrent;
        const QByteArray yarns = YarnBlockBytes(*yarnArrange, selector, yarnListsAlways);
        // With the arrangements read as written and the whole block read,
        // every field after them was read where it was written.
        return !yarns.isEmpty() &&
               YarnBlockBytes(*back.yarnArrange, selector, yarnListsAlways) == yarns &&
               WeaveBlockBytes(*back.textureArrange, format) ==
                   WeaveBlockBytes(*textureArrange, format);
    } catch (...) {
        return false;
    }
}

ErrorCode TPlan::ChooseSaveForm(const TMorvatFileHeader& header, bool& yarnListsAlways,
                                const ReaderFault& readerFault) {
    for (const bool always : {true, false}) {
        if (ReadsBackAsWritten(header, always, readerFault)) {
            yarnListsAlways = always;
            return 0;
        }
    }
    QB_PLAN_LOG(kNotReadBack, kSaveName);
    return kNotReadBack;
}

ErrorCode TPlan::SaveToFile(QIODevice& file, const TMorvatFileHeader& header, int blocksBefore,
                            bool yarnListsAlways) {
    if (ErrorCode code = CheckSaveForm(header)) return code;
    try {
        return WriteBlockOf(*this, file, header, blocksBefore, yarnListsAlways);
    } catch (...) {
        QB_PLAN_LOG(kUnexpected, kSaveName);
        return kWriteFailed;
    }
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// A yarn map of the size, read from one block.
ErrorCode ReadMap(BinaryReader& in, QIODevice& file, int64_t width, int64_t height, int packing,
                  std::unique_ptr<TYarnMap>& map) {
    if (!PictureSizeAllowed(width, height, 2) ||
        !BlockFits(width * height * 2, in.Remaining(), packing))
        return Failed(kReadFailed, kLoadName);
    map = std::unique_ptr<TYarnMap>(new (std::nothrow) TYarnMap());
    if (!map || !map->Allocate(int32_t(width), int32_t(height))) {
        map.reset();
        return Failed(kNoMemory, kLoadName);
    }
    TMapLock lock(map.get());
    if (!lock) return Failed(kNoMemory, kLoadName);
    if (!ReadBlock(file, map->Elements(), map->SizeInBytes(), packing))
        return Failed(kReadFailed, kLoadName);
    ProgressSetPosition(double(file.pos()));
    return 0;
}

// A 16-bit pattern bitmap of the size, read from one block.
ErrorCode ReadPattern(BinaryReader& in, QIODevice& file, int64_t width, int64_t height, int packing,
                      std::unique_ptr<TMorvatBitmap>& pattern) {
    if (!PictureSizeAllowed(width, height, 2) ||
        !BlockFits(RowBytes(width, 16) * height, in.Remaining(), packing))
        return Failed(kReadFailed, kLoadName);
    pattern = NewPatternBitmap(width, height);
    if (!pattern) return Failed(kNoBitmap, kLoadName);
    if (!pattern->ReadCompressed(file, packing)) return Failed(kReadFailed, kLoadName);
    ProgressSetPosition(double(file.pos()));
    return 0;
}

// The last step of every form, the legacy ones and a block whose header does
// not begin with 'P' included: from version 260 the product data block.
ErrorCode ReadProductData(TPlan& plan, BinaryReader& in, QIODevice& file, uint16_t v) {
    if (!PlanBlockHasProductData(v)) return 0;
    if (!plan.productData) return Failed(kNoMemory, kLoadName);
    // A product data block that cannot be read does not keep the design
    // from opening: the sheet is taken whole or not at all, so it stays
    // as a new plan has it, and the user is told. Only a stored list longer
    // than the sheet's fails the whole read. The product data reader logs
    // its own failure.
    const ErrorCode code = plan.productData->LoadFromFile(in);
    if (code == kProductDataListTooLong) return kReadFailed;
    if (code != 0) {
        plan.readNotes |= TPlan::kReadProductDataLeftOut;
        SkipToEnd(file);
    }
    return 0;
}

// The block of the forms before version 200: the two arrangements and a
// settings word.
ErrorCode ReadLegacyBlock(TPlan& plan, BinaryReader& in, QIODevice& file,
                          const TMorvatFileHeader& header) {
    const TQbVersion& version = header.Version;
    if (ErrorCode code = plan.yarnArrange->LoadFromFile(in, header)) return code;
    if (ErrorCode code = plan.textureArrange->LoadFromFile(file, version)) return code;
    TWeavingOption& o = plan.option;
    if (version.Method == 'T' || version.Number > 332) {
        const uint16_t word = in.U16();
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
        o.hairEffect = uint8_t(word & 0x0F);
        o.wovenEffect = uint8_t((word >> 8) & 0x03);
        o.hairRatio = (word >> 10) & 0x07;
    } else {
        const uint8_t byte = in.U8();
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
        o.hairEffect = uint8_t(byte & 0x0F);
        o.hairRatio = 0;
        o.wovenEffect = weTypeA;
    }
    o.backSide = 0;
    o.hairDirection = hdNormal;
    o.tension = 20;
    return 0;
}

ErrorCode ReadArrangementsAndRest(TPlan& plan, BinaryReader& in, QIODevice& file,
                                  const TMorvatFileHeader& header);

ErrorCode ReadBlockOf(TPlan& plan, QIODevice& file, const TMorvatFileHeader& header) {
    const TQbVersion& version = header.Version;
    const uint16_t v = version.Number;
    const bool current = version.Morvat == 'P' && version.Method == 'T' && v >= 200;
    // A newer block is left alone, the plan as it was made.
    if (current && v > kPlanVersion) return kNewerVersion;
    plan.oldFileFlag = 1;
    plan.oldFilePending = 1;
    plan.readNotes = 0;
    BinaryReader in(file);
    if (version.Morvat != 'P') return ReadProductData(plan, in, file, v);
    if (!plan.yarnArrange || !plan.textureArrange) return Failed(kNoMemory, kLoadName);
    if (!current) {
        if (ErrorCode code = ReadLegacyBlock(plan, in, file, header)) return code;
        return ReadProductData(plan, in, file, v);
    }

    // Settings: the part the version stores; the rest as the version implies.
    const int stored = SettingsBytesOf(v);
    uint8_t settings[kSettingsBytes] = {};
    if (!in.Read(settings, stored)) return Failed(kReadFailed, kLoadName);
    TWeavingOption& o = plan.option;
    TakeSettings(settings, stored, o);
    if (v < 240) {
        o.repeatWidth = header.Canvas.Width;
        o.repeatHeight = header.Canvas.Height;
        o.seersucker = 0;
        o.modeFlag = 1;
    }
    if (v < 230) {
        o.tension = 20;
        o.exactColor = 0;
    }
    if (v < 223) o.hairDirection = hdNormal;

    return ReadArrangementsAndRest(plan, in, file, header);
}

// Everything after the yarn arrangement block of a current form.
ErrorCode ReadAfterYarns(TPlan& plan, BinaryReader& in, QIODevice& file,
                         const TMorvatFileHeader& header) {
    const TQbVersion& version = header.Version;
    const uint16_t v = version.Number;
    TWeavingOption& o = plan.option;
    // Only a 1 says that the weave arrangement, and later the maps, follow;
    // any other byte means they were left out.
    uint8_t loaded = 1;
    if (v >= 255) loaded = in.U8();
    if (!in.ok()) return Failed(kReadFailed, kLoadName);
    if (loaded == 1) {
        if (ErrorCode code = plan.textureArrange->LoadFromFile(file, version)) return code;
    }
    uint8_t woven = 1;
    if (v >= 255) woven = in.U8();
    if (!in.ok()) return Failed(kReadFailed, kLoadName);

    const int packing = header.Packing;
    if (woven == 1) {
        const int64_t width = o.repeatWidth, height = o.repeatHeight;
        if (ErrorCode code = ReadMap(in, file, width, height, packing, plan.frontMap)) return code;
        if (ErrorCode code = ReadMap(in, file, width, height, packing, plan.backMap)) return code;
    }
    if (v < 240) return 0;

    plan.oldFileFlag = 0;
    plan.oldFilePending = 0;
    if (woven == 1) {
        const int64_t width = in.U32(), height = in.U32();
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
        if (ErrorCode code = ReadPattern(in, file, width, height, packing, plan.frontPattern))
            return code;
        if (ErrorCode code = ReadPattern(in, file, width, height, packing, plan.backPattern))
            return code;
        const int64_t gw = in.U32(), gf = in.U32();
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
        // The tables are read as stored; whoever looks them up checks them
        // against the repeat.
        if (!in.Need(4 * (2 * gw + 2 * gf))) return Failed(kReadFailed, kLoadName);
        const std::pair<int, int64_t> tables[] = {{2, gw}, {3, gf}, {0, gw}, {1, gf}};
        for (const auto& [index, count] : tables) {
            std::vector<int32_t>& table = plan.positionTables[size_t(index)];
            table.assign(size_t(count), 0);
            for (int64_t i = 0; i < count; ++i)
                table[size_t(i)] = in.I32();
        }
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
    }

    if (o.seersucker == 1) {
        QString name;
        if (v < 255) {
            QByteArray raw = in.Bytes(kSuckerNameUnits);
            const qsizetype end = raw.indexOf('\0');
            if (end >= 0) raw.truncate(end);
            name = AnsiToText(raw);
        } else {
            name = in.Utf16Units(kSuckerNameUnits);
            const qsizetype end = name.indexOf(QChar(0));
            if (end >= 0) name.truncate(end);
        }
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
        TSuckerData& sucker = plan.sucker;
        sucker.fileName = name;
        if (!name.isEmpty()) {
            sucker.reproportion = in.F64();
            sucker.concentration = in.F64();
            RGBQUAD colours[256];
            for (RGBQUAD& c : colours) {
                c.rgbBlue = in.U8();
                c.rgbGreen = in.U8();
                c.rgbRed = in.U8();
                in.U8();
            }
            const int64_t width = in.U32(), height = in.U32();
            if (!in.ok() || !PictureSizeAllowed(width, height, 1) ||
                !BlockFits(RowBytes(width, 8) * height, in.Remaining(), packing))
                return Failed(kReadFailed, kLoadName);
            auto picture = std::make_unique<TMorvatBitmap>();
            if (!picture->Create(int32_t(width), int32_t(height), 8, colours))
                return Failed(kNoBitmap, kLoadName);
            if (!picture->ReadCompressed(file, packing)) return Failed(kReadFailed, kLoadName);
            sucker.image = std::move(picture);
            if (!in.Need(kThumbBytes)) return Failed(kReadFailed, kLoadName);
            auto thumb = std::make_unique<TPMemoryArea<uint8_t>>(80, 100);
            uint8_t* cells = thumb->Lock();
            if (!cells) return Failed(kNoMemory, kLoadName);
            if (!in.Read(cells, kThumbBytes)) return Failed(kReadFailed, kLoadName);
            thumb->Unlock();
            sucker.thumb = std::move(thumb);
        }
    }

    const bool ansi = v < 270;
    for (QString& text : plan.productTexts) {
        QString read = ReadText(in, ansi);
        if (!in.ok()) return Failed(kReadFailed, kLoadName);
        text = std::move(read);
    }
    if (!ReadMemo(in, ansi, plan.productMemo1) || !ReadMemo(in, ansi, plan.productMemo2))
        return Failed(kReadFailed, kLoadName);

    return ReadProductData(plan, in, file, v);
}

// The parts of the plan a read after the settings fills, as a new plan has them.
void ClearReadParts(TPlan& plan, const TWeavingOption& option) {
    TPlan fresh;
    plan.option = option;
    plan.yarnArrange = std::move(fresh.yarnArrange);
    plan.textureArrange = std::move(fresh.textureArrange);
    plan.frontMap.reset();
    plan.backMap.reset();
    plan.frontPattern.reset();
    plan.backPattern.reset();
    for (auto& table : plan.positionTables)
        table.clear();
    plan.sucker = std::move(fresh.sucker);
    plan.productTexts = fresh.productTexts;
    plan.productMemo1.clear();
    plan.productMemo2.clear();
    plan.productData = std::move(fresh.productData);
    plan.oldFileFlag = 1;
    plan.oldFilePending = 1;
    plan.readNotes = 0;
}

// Where the arrangement disagrees with itself read this way; -1 where it
// does not read so.
int DisagreementsOf(QIODevice& file, int64_t start, const TMorvatFileHeader& header,
                    const TYarnReading& reading) {
    ErrorLogPause quiet;
    TYarnArrange trial;
    BinaryReader from(file);
    if (!from.Seek(start) ||
        trial.LoadFromFile(from, header.Version, header.Canvas.DPI, reading) != 0)
        return -1;
    return trial.Disagreements();
}

// The yarn arrangement, then the rest of the block. Where the arrangement's
// colour records read whole more than one way (a field behind a record
// without a tag list may look like one), the block decides: the readings
// that fit one writer throughout are tried first, in the search's order,
// and the first with which the whole block reads, product data included, is
// taken. Another that fits as well and ends at the same place would read the
// rest the same way: of the two, the one whose rows and counts agree with
// its slots is taken, and where that does not tell them apart, the reading
// is noted as uncertain for the user.
ErrorCode ReadArrangementsAndRest(TPlan& plan, BinaryReader& in, QIODevice& file,
                                  const TMorvatFileHeader& header) {
    const TQbVersion& version = header.Version;
    const uint16_t dpi = header.Canvas.DPI;
    const int64_t start = in.Pos();
    std::vector<TYarnReading> readings;
    if (!in.Parts() && in.ok() && !file.isSequential())
        readings = ChooseYarnReadings(file, YarnBlockLayout(version.Number));
    if (readings.size() <= 1) {
        const ErrorCode code = readings.empty()
                                   ? plan.yarnArrange->LoadFromFile(in, header)
                                   : plan.yarnArrange->LoadFromFile(in, version, dpi, readings[0]);
        if (code) return code;
        return ReadAfterYarns(plan, in, file, header);
    }
    std::stable_partition(readings.begin(), readings.end(),
                          [](const TYarnReading& r) { return r.OneWriter(); });

    const TWeavingOption option = plan.option;
    // Each try reads with a reader of its own: a failed one leaves none behind.
    // The plan is as new for the first try; the parts a try fills are made
    // new before every other.
    bool fresh = true;
    auto attempt = [&](const TYarnReading& reading) {
        if (!fresh) ClearReadParts(plan, option);
        fresh = false;
        BinaryReader from(file);
        if (!from.Seek(start)) return kReadFailed;
        if (ErrorCode code = plan.yarnArrange->LoadFromFile(from, version, dpi, reading))
            return code;
        return ReadAfterYarns(plan, from, file, header);
    };
    const TYarnReading* taken = nullptr;
    const TYarnReading* partly = nullptr; // read, but the product data was left out
    for (const TYarnReading& reading : readings) {
        ErrorLogPause quiet;
        if (attempt(reading) != 0) continue;
        if ((plan.readNotes & TPlan::kReadProductDataLeftOut) == 0) {
            taken = &reading;
            break;
        }
        if (!partly) partly = &reading;
    }
    if (!taken) {
        // Without a whole read, the best one is read again with the log on,
        // so that its failure is logged as it happens.
        const TYarnReading& best = partly ? *partly : readings.front();
        if (ErrorCode code = attempt(best)) return code;
        plan.readNotes |= TPlan::kReadYarnsUncertain;
        return 0;
    }
    bool doubt = !taken->OneWriter();
    int fewest = -2;
    const TYarnReading* better = nullptr;
    for (const TYarnReading& other : readings) {
        if (&other == taken || !other.OneWriter() || other.End != taken->End) continue;
        if (fewest == -2) fewest = DisagreementsOf(file, start, header, *taken);
        const int found = DisagreementsOf(file, start, header, other);
        if (found < 0 || found > fewest) continue;
        if (found == fewest) {
            doubt = true;
        } else {
            fewest = found;
            better = &other;
            doubt = false;
        }
    }
    if (better) {
        const uint8_t kept = plan.readNotes;
        if (ErrorCode code = attempt(*better)) return code;
        plan.readNotes |= kept;
    }
    if (doubt) plan.readNotes |= TPlan::kReadYarnsUncertain;
    return 0;
}

} // namespace

ErrorCode TPlan::LoadFromFile(QIODevice& file, const TMorvatFileHeader& header) {
    try {
        return ReadBlockOf(*this, file, header);
    } catch (...) {
        QB_PLAN_LOG(kUnexpected, kLoadName);
        return kReadFailed;
    }
}

// ---------------------------------------------------------------------------
// Whether the stored patterns still fit

bool TPlan::CheckPatternSize(int32_t canvasWidth, int32_t canvasHeight) {
    if (oldFileFlag) return true;
    for (int side = 0; side < 2; ++side) {
        MakeYarnTable(side);
        FreeWidthTables(side);
        AllocWidthTables(side);
        int32_t maxYarnLength = 0;
        const int32_t canvas = side == 0 ? canvasWidth : canvasHeight;
        const int32_t threads = MakeWidthTables(side, maxYarnLength, canvas);
        FitRepeatCount(side, threads, maxYarnLength, canvas);
        FreeYarnTable(side);
    }
    if (!frontPattern) return false;
    const auto& size = option.IsExactSize() ? lowExactPx : lowRepeatPx;
    return frontPattern->Width == size[0] && frontPattern->Height == size[1];
}

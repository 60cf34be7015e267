/*
 * Moves a palette between memory and two binary carriers, a block inside a larger stream and a
 * file of its own, and keeps a list of colours picked from a palette in an initialisation file.
 * Both palette readers fill a copy of the entries and move it in only after the last record was
 * read, so a failure halfway leaves the colours alone. In the picked list, Items and IndexOf run
 * in choosing order, and PositionOf leads back from a palette index to its position. Code that
 * reorders the list must bring PositionOf in line again, which RebuildPositions does from IndexOf
 * and Count.
 */
#include "Palettes.h"

#include "BinaryStream.h"
#include "ErrorLog.h"
#include "IniFile.h"
#include "SaveFile.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr ErrorCode kCreateFailed = 0x40000100;
constexpr ErrorCode kOpenFailed = 0x40000101;
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

using Entries = std::vector<TColorData>;

// 256 records of a form into a copy of the entries; the caller keeps them
// only when every record was read.
bool ReadRecords(BinaryReader& file, int form, Entries& records) {
    for (TColorData& record : records)
        if (!record.ReadFrom(file, form)) return false;
    return true;
}

} // namespace

TPalette::TPalette() = default;

// identity_ is left out here, so its default initialiser makes a new one, and the assignment below
// leaves it untouched. The defaulted versions would share the pointer, and an identity could then
// outlive its palette.
TPalette::TPalette(const TPalette& other)
    : entries_(other.entries_), useColor_(other.useColor_), colorCount_(other.colorCount_) {}

TPalette& TPalette::operator=(const TPalette& other) {
    entries_ = other.entries_;
    useColor_ = other.useColor_;
    colorCount_ = other.colorCount_;
    return *this;
}

void TPalette::GetHLS(uint8_t index, double& h, double& l, double& s) const {
    const TColorData& c = entries_[index];
    RgbToHls(c.R(), c.G(), c.B(), h, l, s);
}

void TPalette::SetColorCount(uint16_t n) {
    colorCount_ = std::min(n, kMaxColorCount);
}

// Lifts the colour count where needed, so that the use colour is itself a counted entry: with a
// count of 100, a use colour of 300 is cut to 255 and the count becomes 256.
void TPalette::SetUseColor(uint16_t n) {
    useColor_ = std::min(n, kMaxUseColor);
    if (colorCount_ <= useColor_) colorCount_ = static_cast<uint16_t>(useColor_ + 1);
}

void TPalette::GetRGBQuads(uint8_t* table, int n) const {
    n = std::clamp(n, 0, kEntryCount);
    for (int i = 0; i < n; ++i)
        std::memcpy(table + 4 * i, entries_[static_cast<size_t>(i)].Color, 4);
}

// Old entries move up by one because entry 0 is taken for black. With n = 225, entry 1 comes from
// byte 0, entry 225 from bytes 1792 to 1799, and entries 226 to 255 turn grey.
void TPalette::SetFromLegacyTable(const uint8_t* entries, int n) {
    n = std::clamp(n, 0, kEntryCount - 1);
    if (entries == nullptr) n = 0;
    entries_[0].SetNormal(0, 0, 0);
    for (int i = 1; i < kEntryCount; ++i) {
        TColorData& entry = entries_[static_cast<size_t>(i)];
        if (i <= n)
            entry.SetFromLegacyEntry(entries + kLegacyEntrySize * (i - 1));
        else
            entry.SetNormal(uint8_t(i), uint8_t(i), uint8_t(i));
    }
}

ErrorCode TPalette::ReadFrom(BinaryReader& file, int form) {
    if (form < 0) return 0;
    Entries records(entries_.begin(), entries_.end());
    uint16_t useColor = useColor_;
    // Forms 0 and 1 carry no counters: the count then becomes 256 and the use colour keeps its
    // present value.
    uint16_t colorCount = kMaxColorCount;
    if (form >= 2) {
        file.U32(); // the block's version, written as 112
        useColor = file.U16();
        colorCount = file.U16();
    }
    if (!file.ok() || !ReadRecords(file, form >= 2 ? 2 : form, records)) {
        QB_LOG(kReadFailed, "TPalette::ReadFrom");
        return kReadFailed;
    }
    std::move(records.begin(), records.end(), entries_.begin());
    // A counter beyond the palette would let later code index past entry 255.
    useColor_ = std::min(useColor, kMaxUseColor);
    colorCount_ = std::min(colorCount, kMaxColorCount);
    return 0;
}

ErrorCode TPalette::WriteTo(BinaryWriter& file, int form) const {
    // Form 0 gets the form-2 block like the rest, so what was written with form 0 has to be read
    // back as form 2.
    const int recordForm = form == 1 ? 1 : 2;
    if (recordForm == 2) {
        file.U32(kFileVersion);
        file.U16(useColor_);
        file.U16(colorCount_);
    }
    for (const TColorData& entry : entries_) {
        if (!entry.WriteTo(file, recordForm)) break;
    }
    if (!file.ok()) {
        QB_LOG(kWriteFailed, "TPalette::WriteTo");
        return kWriteFailed;
    }
    return 0;
}

// The first bytes pick the form: without the letters CP the file is the old headerless table, with
// them the version decides. Versions up to 100 hold form-0 records, 101 to 110 form 1, 111 none,
// and 112 or more two counters followed by form 2.
ErrorCode TPalette::LoadFromFile(const QString& name) {
    colorCount_ = kMaxColorCount;
    QFile device(name);
    if (!device.open(QIODevice::ReadOnly)) {
        QB_LOG(kOpenFailed, "TPalette::LoadFromFile");
        return kOpenFailed;
    }
    // A palette file is small and read field by field: from memory, not
    // from the file, which would ask the system for its size at every field.
    const QByteArray bytes = device.readAll();
    BinaryReader file(bytes.constData(), bytes.size(), 0);
    // Starts from the present entries, so a version-111 file, which fills none, puts the same
    // colours back.
    Entries records(entries_.begin(), entries_.end());
    uint16_t useColor = useColor_;
    uint16_t colorCount = kMaxColorCount;
    bool ok = true;
    if (bytes.startsWith("CP")) {
        file.Skip(2);
        const uint16_t version = file.U16();
        if (!file.ok())
            ok = false;
        else if (version <= 100)
            ok = ReadRecords(file, 0, records);
        else if (version <= 110)
            ok = ReadRecords(file, 1, records);
        else if (version == 111)
            ok = true; // holds no colours
        else {
            useColor = file.U16();
            colorCount = file.U16();
            ok = file.ok() && ReadRecords(file, 2, records);
        }
    } else {
        const QByteArray table = file.Bytes(int64_t(kLegacyEntryCount) * kLegacyEntrySize);
        // Checked before the table is used, since SetFromLegacyTable relies on the count it is
        // given and reads all 1800 bytes.
        ok = file.ok();
        if (ok) {
            TPalette legacy;
            legacy.SetFromLegacyTable(reinterpret_cast<const uint8_t*>(table.constData()),
                                      kLegacyEntryCount);
            records.assign(legacy.entries_.begin(), legacy.entries_.end());
        }
    }
    if (!ok) {
        QB_LOG(kReadFailed, "TPalette::LoadFromFile");
        return kReadFailed;
    }
    std::move(records.begin(), records.end(), entries_.begin());
    useColor_ = std::min(useColor, kMaxUseColor);
    colorCount_ = std::min(colorCount, kMaxColorCount);
    return 0;
}

ErrorCode TPalette::SaveToFile(const QString& name) const {
    QSaveFile device(name);
    if (!device.open(QIODevice::WriteOnly)) {
        QB_LOG(kCreateFailed, "TPalette::SaveToFile");
        return kCreateFailed;
    }
    BinaryWriter file(device);
    file.Write("CP", 2);
    file.U16(kFileVersion);
    file.U16(useColor_);
    file.U16(colorCount_);
    for (const TColorData& entry : entries_)
        if (!entry.WriteTo(file, 2)) break;
    // The commit is tried only when the writes went through; otherwise a cut-off palette would
    // replace the old file.
    if (!file.ok() || !CommitSaveFile(device)) {
        device.cancelWriting();
        QB_LOG(kWriteFailed, "TPalette::SaveToFile");
        return kWriteFailed;
    }
    return 0;
}

// Goes with SetFromLegacyTable, which moves the colours up by the same step: 0 becomes 1 and 224
// becomes 225. Run it once per picture, as a second pass would shift the pixels again.
void RaiseLegacyIndexes(uint8_t* pixels, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        if (pixels[i] != 255) ++pixels[i];
}

// ---------------------------------------------------------------------------
// TChoiceColor

void TChoiceColor::Clear() {
    for (auto& item : Items)
        item.reset();
    IndexOf.fill(kNone);
    PositionOf.fill(kNone);
    Count = 0;
}

bool TChoiceColor::IsChosen(int paletteIndex) const {
    if (paletteIndex < 0 || paletteIndex >= kMaxCount) return false;
    // Position 255 is both a real position (of the 256th item) and the mark
    // of "none", so a position counts only when its item points back.
    const int position = PositionOf[static_cast<size_t>(paletteIndex)];
    // With 3 items, an unchosen index has position 255 and fails the first test. With 256 items it
    // passes that test, and the comparison with IndexOf[255] decides.
    return position < Count && IndexOf[static_cast<size_t>(position)] == paletteIndex;
}

bool TChoiceColor::AddColor(int paletteIndex, const TPalette& palette) {
    if (Count >= kMaxCount || paletteIndex < 0 || paletteIndex >= kMaxCount ||
        IsChosen(paletteIndex))
        return false;
    const auto slot = static_cast<size_t>(Count);
    if (!Items[slot]) Items[slot] = std::make_unique<TColorData>();
    Items[slot]->Assign(*palette.GetColorData(static_cast<uint8_t>(paletteIndex)));
    IndexOf[slot] = static_cast<uint8_t>(paletteIndex);
    PositionOf[static_cast<size_t>(paletteIndex)] = static_cast<uint8_t>(Count);
    ++Count;
    return true;
}

bool TChoiceColor::DeleteColor(int paletteIndex) {
    if (!IsChosen(paletteIndex)) return false;
    const int position = PositionOf[static_cast<size_t>(paletteIndex)];
    // Closes the gap so that the choosing order stays: 5, 9, 12 without 9 becomes 5, 12, and index
    // 12 moves from position 2 to 1.
    for (int i = position; i + 1 < Count; ++i) {
        Items[static_cast<size_t>(i)] = std::move(Items[static_cast<size_t>(i + 1)]);
        IndexOf[static_cast<size_t>(i)] = IndexOf[static_cast<size_t>(i + 1)];
    }
    // Count drops before RebuildPositions, which would otherwise enter the vacated slot as palette
    // index 255.
    --Count;
    // Matters when the last item itself is deleted: the loop then moved nothing and the slot still
    // owns its colour.
    Items[static_cast<size_t>(Count)].reset();
    IndexOf[static_cast<size_t>(Count)] = kNone;
    RebuildPositions();
    return true;
}

void TChoiceColor::RebuildPositions() {
    PositionOf.fill(kNone);
    // The first item of a palette index wins when a file names it twice.
    for (int i = Count - 1; i >= 0; --i)
        PositionOf[IndexOf[static_cast<size_t>(i)]] = static_cast<uint8_t>(i);
}

void TChoiceColor::LoadFromFile(const QString& iniFileName, const QString& section) {
    Clear();
    const TIniFile ini(iniFileName);
    const int count = std::clamp(ini.ReadInteger(section, "Count", 0), 0, kMaxCount);
    for (int i = 0; i < count; ++i) {
        const auto key = [i](const char* name) {
            return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
        };
        auto item = std::make_unique<TColorData>();
        item->SetColorValue(static_cast<uint32_t>(ini.ReadInteger(section, key("RGB"), 0)) &
                            0xFFFFFF);
        // The flags have to be settled before the names, which are read only when their bits are
        // set. A value of 0x1234 is kept as 0x1004, while 5 goes through SetInfor.
        const int infor = std::max(ini.ReadInteger(section, key("Infor"), 0), 0);
        // A current flags word has its text, user or protected bits above bit
        // 11; an old-style flag byte is below 256.
        if (infor >= 0x100)
            item->Flags = static_cast<uint16_t>(infor & 0xF00F);
        else
            item->SetInfor(static_cast<uint32_t>(infor));
        // Mind the key names: "Page" holds the colour's Code, while the key "Code" further down
        // holds the palette index.
        item->Code = static_cast<uint16_t>(ini.ReadInteger(section, key("Page"), 0));
        item->Number = static_cast<uint8_t>(ini.ReadInteger(section, key("Number"), 0));
        if (item->Flags & kColorHasName)
            item->ColorName = ini.ReadString(section, key("ColorName"), QString());
        if (item->Flags & kColorHasFileName)
            item->FileName = ini.ReadString(section, key("FileName"), QString());
        const int index = ini.ReadInteger(section, key("Code"), kNone);
        IndexOf[static_cast<size_t>(i)] =
            (index >= 0 && index < kMaxCount) ? uint8_t(index) : kNone;
        Items[static_cast<size_t>(i)] = std::move(item);
    }
    Count = count;
    RebuildPositions();
}

ErrorCode TChoiceColor::SaveToFile(const QString& iniFileName, const QString& section) const {
    if (Count <= 0) return 0;
    TIniFile ini(iniFileName);
    // Erasing first drops keys that the new list does not write again: after a list of 5, a list
    // of 3 would leave RGB(3) and RGB(4) behind.
    ini.EraseSection(section);
    ini.WriteInteger(section, "Count", Count);
    for (int i = 0; i < Count; ++i) {
        const auto key = [i](const char* name) {
            return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
        };
        // Relies on each slot below Count owning a colour, as AddColor, DeleteColor and
        // LoadFromFile leave it.
        const TColorData& item = *Items[static_cast<size_t>(i)];
        ini.WriteInteger(section, key("Infor"), item.GetInfor());
        ini.WriteInteger(section, key("Page"), item.Code);
        ini.WriteInteger(section, key("Number"), item.Number);
        ini.WriteInteger(section, key("RGB"), static_cast<int>(item.GetColorValue() & 0xFFFFFF));
        if ((item.Flags & kColorHasName) && item.ColorName)
            ini.WriteString(section, key("ColorName"), *item.ColorName);
        if ((item.Flags & kColorHasFileName) && item.FileName)
            ini.WriteString(section, key("FileName"), *item.FileName);
        ini.WriteInteger(section, key("Code"), IndexOf[static_cast<size_t>(i)]);
    }
    if (!ini.UpdateFile()) {
        QB_LOG(kWriteFailed, "TChoiceColor::SaveToFile");
        return kWriteFailed;
    }
    return 0;
}

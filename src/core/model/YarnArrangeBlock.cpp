// The yarn arrangement block of design files: the slot records and the four
// row lists, in the current form and the older ones, and the three layouts of
// earlier program generations, whose fixed slot records hold palette indexes
// instead of colour records.
#include "YarnArrange.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "CurrentDesign.h"
#include "ErrorLog.h"
#include "File.h"
#include "Palettes.h"
#include "TagListReads.h"
#include "YarnReadings.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;
constexpr ErrorCode kNewerVersion = 0xC0000017;

// A full row is 4 bytes, 4 filler, 8, 4, 4 filler, 8, 4 and 4 bytes, 40 in all. The older row
// lacks both fillers and the last 4 bytes, which leaves 28.
constexpr int kRowSize = 40;
constexpr int kOldRowSize = 28;
// These three bound the arrays of OldSlot, so a ply or colour number from the file has to be
// checked against them before it is used as an index.
constexpr int kOldSlotCount = 4;
constexpr int kOldComponentCount = 4;
constexpr int kOldColorsPerComponent = 8;

// ---------------------------------------------------------------------------
// Rows

void WriteRow(BinaryWriter& file, const YarnArrayRow& row) {
    file.U8(row.Spare);
    file.U8(row.YarnCode);
    file.U8(row.RepeatMode);
    file.U8(row.Reserved);
    // The two zero words put the floating-point values at offsets 8 and 24 of the row. ReadRow
    // skips them, so both sides must change together.
    file.U32(0);
    file.F64(row.StripeWidth);
    file.I32(row.ThreadCount);
    file.U32(0);
    file.F64(row.DensityPerInch);
    file.I32(row.RepeatCount);
    file.U8(row.SuckerStripe);
    file.U8(0);
    file.U16(0);
}

bool WriteRows(BinaryWriter& file, const TYarnRowList& rows) {
    // The count is stored as a signed 32-bit number, so a longer list is refused before a byte of
    // it is written.
    if (rows.size() > size_t(INT32_MAX)) return false;
    file.I32(int32_t(rows.size()));
    for (const YarnArrayRow& row : rows)
        WriteRow(file, row);
    return file.ok();
}

// A row in the 40-byte form, or the 28-byte form of older blocks.
bool ReadRow(BinaryReader& file, bool full, YarnArrayRow& row) {
    row.Spare = file.U8();
    row.YarnCode = file.U8();
    row.RepeatMode = file.U8();
    row.Reserved = file.U8();
    if (full) file.Skip(4);
    row.StripeWidth = file.F64();
    row.ThreadCount = file.I32();
    if (full) file.Skip(4);
    row.DensityPerInch = file.F64();
    row.RepeatCount = file.I32();
    // The 28-byte form has no byte for this, so the value is settled here and replaced only for a
    // full row.
    row.SuckerStripe = 0;
    if (full) {
        row.SuckerStripe = file.U8();
        file.Skip(3);
    }
    // A code beyond the eight slots would lead the plan outside them.
    return file.ok() && row.YarnCode <= kMaxYarnCode;
}

bool ReadRows(BinaryReader& file, bool full, TYarnRowList& rows) {
    // The count is tested against the file before memory is reserved, so a corrupt count cannot
    // ask for a huge list. Three full rows need 120 bytes; the product is taken in 64 bits because
    // a large count times 40 does not fit in 32.
    const int32_t count = file.I32();
    if (!file.ok() || count < 0 || !file.Need(int64_t(count) * (full ? kRowSize : kOldRowSize)))
        return false;
    rows.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        YarnArrayRow row;
        if (!ReadRow(file, full, row)) return false;
        rows.push_back(row);
    }
    return true;
}

// The copies older blocks take for their second row set.
TYarnRowList CopyRows(const TYarnRowList& rows) {
    TYarnRowList copies;
    copies.reserve(rows.size());
    for (const YarnArrayRow& source : rows) {
        // The spare, reserved and sucker stripe bytes are not copied and keep the defaults of a
        // new row.
        YarnArrayRow row;
        row.YarnCode = source.YarnCode;
        row.RepeatMode = source.RepeatMode;
        row.StripeWidth = source.StripeWidth;
        row.ThreadCount = source.ThreadCount;
        row.DensityPerInch = source.DensityPerInch;
        row.RepeatCount = source.RepeatCount;
        copies.push_back(row);
    }
    return copies;
}

// What a block read gives, moved into the arrangement only when all of it
// was read.
struct Block {
    int32_t YarnCount = 0;
    std::array<TYarnChoice, kYarnSlotCount> Slots;
    std::array<TYarnRowList, kYarnSideCount> Rows;
    std::array<TYarnRowList, kYarnSideCount> ProductRows;
};

// ---------------------------------------------------------------------------
// Old layouts

int16_t I16At(const QByteArray& b, int offset) {
    // Low byte first: the bytes 0x2C 0x01 give 300, and 0xFF 0xFF gives -1. The casts to uint8_t
    // keep a byte above 127 from spreading its sign into the other half.
    return int16_t(uint8_t(b[offset]) | (uint8_t(b[offset + 1]) << 8));
}
// Collects the eight bytes from the last to the first, as the lowest one is stored first, and then
// copies the bits into a double. The caller must make sure that offset + 7 lies inside the array.
double F64At(const QByteArray& b, int offset) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | uint8_t(b[offset + i]);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
// A name that fills its field has no zero byte and is taken at full length; otherwise what follows
// the first zero is dropped.
QString NameAt(const QByteArray& b, int offset, int length) {
    QByteArray name = b.mid(offset, length);
    const int end = name.indexOf('\0');
    if (end >= 0) name.truncate(end);
    return AnsiToText(name);
}

// Layout A fills neither Entries nor Pairs, and layout B fills no pairs; the conversion then works
// with empty lists.
struct OldComponent {
    uint16_t Count = 0;
    uint8_t FirstColor = 0;
    uint8_t ColorCount = 0;
    int16_t PairCount = 0;
    std::vector<std::array<uint8_t, 8>> Entries; // old 8-byte colour entries
    std::vector<InforPair> Pairs;
};

// One old slot, whichever layout it came from.
struct OldSlot {
    QString Name;
    uint8_t Mask = 0;
    // Palette index minus 1 of colour m of component k in colourway j.
    uint8_t Table[kYarnColorwayCount][kOldComponentCount][kOldColorsPerComponent] = {};
    int16_t Width = 0;
    int16_t Height = 0;
    int16_t CoreThickness = 0;
    uint16_t Count = 0;
    double Tpi = 0.0;
    double Factor = 0.0;
    uint8_t Flags = 0; // bits 0-2 ply, 3 Z, 4 hair, 5-6 unit, 7 indirect
    uint8_t Types = 0;
    int16_t ColorCount = 0;
    OldComponent Components[kOldComponentCount];
    std::vector<uint8_t> Image; // 0 empty, else component, colour and shade bits

    // Three bits can hold 0 to 7 while there are four components, so the readers check the value
    // before looping over it.
    int Ply() const { return Flags & 7; }
};

// Reads one byte per pixel, so a width of 100 and a height of 20 take 2000 bytes. The code is
// changed only when memory is short; for other failures the caller's preset status stands.
bool ReadImage(BinaryReader& file, OldSlot& slot, ErrorCode& code) {
    // Both sizes are signed, and two negative ones would multiply to a plausible positive byte
    // count.
    if (slot.Width < 0 || slot.Height < 0) return false;
    const int64_t bytes = int64_t(slot.Width) * slot.Height;
    // Asked before the allocation, so that the buffer is not sized by a picture the file cannot
    // hold.
    if (!file.Need(bytes)) return false;
    try {
        slot.Image.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        code = kNoMemory;
        return false;
    }
    return file.Read(slot.Image.data(), bytes);
}

bool ReadEntries(BinaryReader& file, OldComponent& component) {
    if (!file.Need(int64_t(component.ColorCount) * 8)) return false;
    component.Entries.resize(component.ColorCount);
    for (auto& entry : component.Entries)
        file.Read(entry.data(), 8);
    return file.ok();
}

// The ply count must name one to four components, and a component's colours
// must fit the colour table.
bool PlausibleOldSlot(const OldSlot& slot) {
    const int ply = slot.Ply();
    if (ply < 1 || ply > kOldComponentCount || slot.Width < 0 || slot.Height < 0) return false;
    for (int k = 0; k < ply; ++k)
        if (slot.Components[k].ColorCount > kOldColorsPerComponent ||
            slot.Components[k].PairCount < 0)
            return false;
    // A single-ply yarn takes the length of its colour list from the yarn's own count, so that
    // count must be 0 to 8. A plied yarn uses the counts of its components and this field is not
    // looked at.
    return ply >= 2 || (slot.ColorCount >= 0 && slot.ColorCount <= kOldColorsPerComponent);
}

// Layout A: a 184-byte fixed part with a short colour table of 16 palette
// indexes a colourway, then the image in its short pixel code.
bool ReadOldSlotA(BinaryReader& file, OldSlot& slot, ErrorCode& code) {
    const QByteArray fixed = file.Bytes(184);
    if (!file.ok()) return false;
    slot.Mask = uint8_t(fixed[0]);
    // An empty slot consists of the fixed part alone, with no image behind it, so the next slot
    // starts here.
    if (slot.Mask == 0) return true;
    uint8_t shortTable[kYarnColorwayCount][16];
    std::memcpy(shortTable, fixed.constData() + 1, sizeof shortTable);
    slot.Name = NameAt(fixed, 132, 13);
    slot.Width = I16At(fixed, 148);
    slot.Height = I16At(fixed, 150);
    slot.CoreThickness = I16At(fixed, 152);
    const int twist = uint8_t(fixed[154]) & 1;
    const int ply = uint8_t(fixed[155]) & 7;
    const int colors = uint8_t(fixed[156]);
    slot.Tpi = F64At(fixed, 160);
    const int indirect = uint8_t(fixed[172]) & 1;
    const int unit = uint8_t(fixed[173]) & 3;
    if (!ReadImage(file, slot, code)) return false;

    // No share rule for a yarn of no plies, and the table holds 16 colours
    // a colourway and four components.
    if (ply < 1 || ply > kOldComponentCount || colors > 16) return false;
    // The layout stores no hair flag; a core thinner or thicker than the picture's height is taken
    // as hair.
    const int hair = slot.CoreThickness != slot.Height;
    // Packs the fields as layouts B and C store them, so that one conversion serves all three. Ply
    // 2, twist 1, no hair, unit 1 and indirect 1 give 2 + 8 + 32 + 128 = 170.
    slot.Flags = uint8_t(ply | (twist << 3) | (hair << 4) | (unit << 5) | (indirect << 7));
    slot.Factor = 2.0 / 3.0;
    const uint8_t system = uint8_t(indirect * kIndirectCountSystem + unit);
    // The count is worked out from the core thickness and cut to a whole number. The upper limit
    // of 32767 keeps it positive when ConvertOldSlot casts it to int16_t.
    const double count = std::trunc(ThicknessToCount(160, slot.CoreThickness, system, slot.Factor));
    slot.Count = uint16_t(std::clamp(count, 0.0, 32767.0));
    // The layout keeps no count per component: each takes the yarn's.
    for (OldComponent& component : slot.Components)
        component.Count = slot.Count;
    slot.ColorCount = int16_t(colors);

    // How the colours fall to the components, and what a short pixel's high
    // nibble h names: component and colour.
    int share = 0;
    // Holds share by reference, as its value is set further down, before the pixels are converted.
    // With 2 plies and 5 colours share is 3, and h = 4 names component 1, colour 1. A share of 0
    // gives a component number past the last ply, so the pixel becomes empty.
    auto name = [&](int h, int& component, int& color) {
        if (ply == colors) {
            component = h;
            color = 0;
        } else if (ply == 1) {
            component = 0;
            color = h;
        } else {
            component = share ? h / share : kOldComponentCount;
            color = share ? h % share : 0;
        }
    };
    // Tested before the single-ply case, so a yarn of one ply and one colour is handled here and
    // gets type 0 rather than rainbow.
    if (ply == colors) {
        slot.Types = 0;
        for (int k = 0; k < ply; ++k) {
            slot.Components[k].ColorCount = 1;
            slot.Components[k].FirstColor = uint8_t(k);
            for (int j = 0; j < kYarnColorwayCount; ++j)
                slot.Table[j][k][0] = shortTable[j][k];
        }
    } else if (ply == 1) {
        // The short table has room for 16 colours but a component's row in the full table for 8,
        // so more would write past the row.
        if (colors > kOldColorsPerComponent) return false;
        slot.Types = ytRainbow;
        slot.Components[0].ColorCount = uint8_t(colors);
        for (int j = 0; j < kYarnColorwayCount; ++j)
            for (int m = 0; m < colors; ++m)
                slot.Table[j][0][m] = shortTable[j][m];
    } else {
        // Rounded up, so that no colour is left over: 5 colours on 2 plies fall as 3 and 2. The
        // largest case, 16 colours on 2 plies, gives 8, which just fits a component's row.
        share = (ply + colors - 1) / ply;
        slot.Types = 0;
        for (int k = 0; k < ply; ++k) {
            slot.Types |= uint8_t(ytMelange << (2 * k));
            const int first = k * share;
            // The last components can run out of colours. With 4 plies and 5 colours share is 2,
            // the first colours are 0, 2, 4 and 6, and the components get 2, 2, 1 and 0; without
            // the lower bound the last would get -1.
            const int n = std::max(0, std::min(share, colors - first));
            slot.Components[k].FirstColor = uint8_t(first);
            slot.Components[k].ColorCount = uint8_t(n);
            for (int j = 0; j < kYarnColorwayCount; ++j)
                for (int m = 0; m < n; ++m)
                    slot.Table[j][k][m] = shortTable[j][first + m];
        }
    }
    // Recodes the short pixels in place into the form the other layouts use. With 2 plies and 5
    // colours, 0x42 has high nibble 4, so component 1 and colour 1, and shade 2 + 1 = 3, which
    // gives 64 + 8 + 3 = 75.
    for (uint8_t& b : slot.Image) {
        if (b == 0xFF) {
            b = 0;
            continue;
        }
        int component = 0, color = 0;
        name(b >> 4, component, color);
        // Moved up by one because 0 stands for an empty pixel in the new code; a result above 7
        // would spill into the colour bits, so such a pixel is emptied.
        const int shade = (b & 15) + 1;
        if (component >= ply || color >= slot.Components[component].ColorCount || shade > 7)
            b = 0;
        else
            b = uint8_t((component << 6) | (color << 3) | shade);
    }
    return true;
}

// The parts layouts B and C share: name, mask, colour table and the yarn
// block of 28 bytes (B adds 4 ignored bytes).
bool ReadOldHead(BinaryReader& file, OldSlot& slot) {
    slot.Name = NameAt(file.Bytes(14), 0, 14);
    file.Skip(1);
    slot.Mask = file.U8();
    // Read in one piece, so the file's order must be that of the array: colourway, then component,
    // then colour.
    file.Read(slot.Table, sizeof slot.Table);
    file.Skip(8);
    slot.Width = file.I16();
    slot.Height = file.I16();
    slot.CoreThickness = file.I16();
    slot.Count = file.U16();
    slot.Tpi = file.F64();
    slot.Factor = file.F64();
    slot.Flags = file.U8();
    slot.Types = file.U8();
    slot.ColorCount = file.I16();
    return file.ok();
}

bool ReadOldSlotB(BinaryReader& file, OldSlot& slot, ErrorCode& code) {
    if (!ReadOldHead(file, slot)) return false;
    file.Skip(4);
    // The file holds four component records whatever the ply count, so they are read before it is
    // known whether the slot is used.
    for (OldComponent& component : slot.Components) {
        component.Count = file.U16();
        component.FirstColor = file.U8();
        component.ColorCount = file.U8();
        file.Skip(4);
    }
    file.Skip(4);
    if (!file.ok()) return false;
    if (slot.Mask == 0) return true;
    // Must come before the loop, which would otherwise follow a ply count of up to 7 past the four
    // components.
    if (!PlausibleOldSlot(slot)) return false;
    for (int k = 0; k < slot.Ply(); ++k)
        if (!ReadEntries(file, slot.Components[k])) return false;
    return ReadImage(file, slot, code);
}

bool ReadOldSlotC(BinaryReader& file, OldSlot& slot, ErrorCode& code) {
    if (!ReadOldHead(file, slot)) return false;
    for (OldComponent& component : slot.Components) {
        // A component record takes 16 bytes here against 8 in layout B, the pair count and its
        // filler being the difference.
        component.Count = file.U16();
        component.FirstColor = file.U8();
        component.ColorCount = file.U8();
        file.Skip(4);
        component.PairCount = file.I16();
        file.Skip(6);
    }
    file.Skip(4);
    if (!file.ok()) return false;
    if (slot.Mask == 0) return true;
    if (!PlausibleOldSlot(slot)) return false;
    for (int k = 0; k < slot.Ply(); ++k) {
        OldComponent& component = slot.Components[k];
        if (component.ColorCount != 0 && !ReadEntries(file, component)) return false;
        if (component.PairCount != 0) {
            // A pair takes 4 bytes, and the whole list is asked for before it grows. The count is
            // not negative here, as PlausibleOldSlot has refused that.
            if (!file.Need(int64_t(component.PairCount) * 4)) return false;
            for (int i = 0; i < component.PairCount; ++i) {
                InforPair pair;
                pair.Index = file.I16();
                pair.Value = file.I16();
                component.Pairs.push_back(pair);
            }
        }
    }
    return file.ok() && ReadImage(file, slot, code);
}

void SetColors(TYarnInfor& node, const OldComponent& component, int count) {
    // The list gets the length asked for even when fewer entries were read; the colours beyond
    // them keep their default values. This happens for layout A and when a single-ply yarn's own
    // count exceeds its component's.
    node.Colors.resize(size_t(count));
    for (int i = 0; i < count && i < int(component.Entries.size()); ++i)
        node.Colors[size_t(i)].SetFromLegacyEntry(component.Entries[size_t(i)].data());
}

// The old slot as the slot's yarn with its colourways from the design's
// palette. False when a colourway is asked for and no palette is there.
bool ConvertOldSlot(const OldSlot& old, uint16_t resolution, TYarnChoice& choice) {
    auto yarn = std::make_unique<TYarnData>();
    yarn->Name = old.Name;
    yarn->Dpi = kOldYarnDpi;
    yarn->StripWidth = old.Width;
    yarn->StripHeight = old.Height;
    yarn->CoreThickness = old.CoreThickness;
    yarn->Factor = old.Factor;
    yarn->Dyed = 0;
    // Bit 7 stays in its place and the unit moves down to bits 0 and 1, so flags of 170 give 0x81.
    // This is the same sum of indirect bit and unit that ReadOldSlotA forms for its count.
    yarn->CountSystem = uint8_t((old.Flags & 0x80) | ((old.Flags >> 5) & 3));
    TYarnInfor& root = yarn->Infor;
    const int ply = old.Ply();
    root.CountValue = int16_t(old.Count);
    root.PlyCount = uint8_t(ply);
    root.TwistZ = (old.Flags >> 3) & 1;
    root.Hair = (old.Flags >> 4) & 1;
    root.Tpi = old.Tpi;
    // Worked out from the yarn count, so the count, its system and the factor have to be set by
    // now. CoreThickness keeps the stored value beside it.
    yarn->Thickness =
        CountToThickness(uint16_t(kOldYarnDpi), root.CountValue, yarn->CountSystem, yarn->Factor);
    const bool plied = ply >= 2;
    // A plied yarn keeps its colours in one child node per component, while a single-ply yarn
    // keeps them in the root. The pixel loop below relies on the same split.
    if (plied) {
        root.YarnType = ytNormal;
        root.Children.resize(size_t(ply));
        for (int k = 0; k < ply; ++k) {
            const OldComponent& component = old.Components[k];
            TYarnInfor& child = root.Children[size_t(k)];
            child.CountValue = int16_t(component.Count);
            child.YarnType = (old.Types >> (2 * k)) & 3;
            child.PlyCount = 1;
            // The old record holds twist, hair and turns once for the whole yarn, so the children
            // take them from the root.
            child.TwistZ = root.TwistZ;
            child.Hair = root.Hair;
            child.Tpi = root.Tpi;
            SetColors(child, component, component.ColorCount);
            if (child.YarnType != ytNormal) child.Pairs = component.Pairs;
        }
    } else {
        root.YarnType = old.Types & 7;
        SetColors(root, old.Components[0], old.ColorCount);
        if (root.YarnType != ytNormal) root.Pairs = old.Components[0].Pairs;
    }
    // Stands after the node tree has its colours and before the steps below, which use the first
    // grade of a node and the grade count of the yarn.
    yarn->BuildGradeColors();

    yarn->Pixels.assign(old.Image.size(), 0);
    // Replaces component and colour by one grade number that runs through the whole yarn. For
    // pixel 75, component 1 and colour 1 with a first grade of 3 give grade 4, and with shade 3
    // the new pixel is 32 + 3 = 35. A colour its node lacks, or a grade at or above the limit,
    // leaves the pixel empty.
    for (size_t i = 0; i < old.Image.size(); ++i) {
        const uint8_t b = old.Image[i];
        if (b == 0) continue;
        // In a single-ply yarn the top two bits are not consulted, as the root is the only node.
        const int component = plied ? b >> 6 : 0;
        if (component >= std::max(ply, 1)) continue;
        const TYarnInfor& leaf = plied ? root.Children[size_t(component)] : root;
        const int color = (b >> 3) & 7;
        const int grade = leaf.FirstGrade + color;
        if (color < leaf.ColorCount() && grade < kMaxPixelGrades)
            yarn->Pixels[i] = uint8_t((grade << 3) + (b & 7));
    }

    const int n = yarn->GradeCount();
    const TPalette* palette = CurrentDesignPalette();
    for (int j = 0; j < kYarnColorwayCount; ++j) {
        if (!(old.Mask & (1 << j))) continue;
        if (palette == nullptr) return false;
        TGradeColorTable table(static_cast<size_t>(n));
        // Runs on across the components, so the table follows their order. It stops at the grade
        // count, and grades the components do not reach keep their default colour.
        int index = 0;
        for (int k = 0; k < std::max(ply, 1) && k < kOldComponentCount; ++k)
            for (int m = 0; m < old.Components[k].ColorCount && index < n; ++m, ++index) {
                // Byte arithmetic keeps the entry inside the palette.
                const uint8_t entry = uint8_t(old.Table[j][k][m] + 1);
                table[size_t(index)].SetColor(*palette->GetColorData(entry), entry);
            }
        choice.Colorways[size_t(j)] = std::move(table);
    }
    choice.Yarn = std::move(yarn);
    choice.FullDensity = FullDensityOf(resolution, choice.Yarn->Thickness);
    return true;
}

enum class OldLayout { A, B, C };

// Logs the status and hands it back, so that a failure can be logged and returned in one
// statement.
ErrorCode Failed(ErrorCode code) {
    QB_LOG(code, "TYarnArrange::LoadFromFile");
    return code;
}

ErrorCode ReadOldLayout(BinaryReader& file, OldLayout layout, uint16_t resolution, Block& block) {
    // The slot readers replace this only when memory is short, so a plain false from them means a
    // failed read.
    ErrorCode code = kReadFailed;
    for (int i = 0; i < kOldSlotCount; ++i) {
        OldSlot old;
        bool ok = false;
        try {
            switch (layout) {
            case OldLayout::A:
                ok = ReadOldSlotA(file, old, code);
                break;
            case OldLayout::B:
                ok = ReadOldSlotB(file, old, code);
                break;
            case OldLayout::C:
                ok = ReadOldSlotC(file, old, code);
                break;
            }
            // An empty slot still takes its place in the file but is not converted or counted.
            // These layouts store no yarn count, so it is gathered here. File slot i becomes slot
            // i, and slots 4 to 7 stay empty.
            if (ok && old.Mask != 0) {
                ++block.YarnCount;
                ok = ConvertOldSlot(old, resolution, block.Slots[size_t(i)]);
            }
        } catch (const std::bad_alloc&) {
            code = kNoMemory;
            ok = false;
        }
        if (!ok) return Failed(code);
    }
    try {
        for (int side = 0; side < kYarnSideCount; ++side)
            if (!ReadRows(file, false, block.Rows[size_t(side)])) return Failed(kReadFailed);
        // These layouts have no second row set in the file, so it is made from the first.
        for (int side = 0; side < kYarnSideCount; ++side)
            block.ProductRows[size_t(side)] = CopyRows(block.Rows[size_t(side)]);
    } catch (const std::bad_alloc&) {
        return Failed(kNoMemory);
    }
    return 0;
}

ErrorCode ReadCurrentForm(BinaryReader& file, uint16_t version, uint16_t resolution, Block& block) {
    // The limits differ from part to part, so versions in between mix old and new. Version 235,
    // for example, has four slots with body version 100 and names, rows of 28 bytes, and a second
    // row set of its own.
    const int slotCount = version < 240 ? 4 : kYarnSlotCount;
    const int bodyVersion = version < 240   ? kYarnBodyVersion100
                            : version < 270 ? kYarnBodyVersion110
                                            : kYarnBodyVersion120;
    const bool names = version >= 224;
    const bool fullRows = version >= 240;
    // Taken as the file gives it and not compared with the mask; Disagreements makes that
    // comparison later.
    block.YarnCount = file.I32();
    const uint8_t mask = file.U8();
    if (!file.ok()) return Failed(kReadFailed);
    // The slot reader logs its own failures.
    for (int i = 0; i < slotCount; ++i)
        if (mask & (1 << i))
            if (ErrorCode code =
                    block.Slots[size_t(i)].LoadFromFile(file, resolution, bodyVersion, names))
                return code;
    try {
        for (int side = 0; side < kYarnSideCount; ++side)
            if (!ReadRows(file, fullRows, block.Rows[size_t(side)])) return Failed(kReadFailed);
        if (version >= 230) {
            for (int side = 0; side < kYarnSideCount; ++side)
                if (!ReadRows(file, fullRows, block.ProductRows[size_t(side)]))
                    return Failed(kReadFailed);
        } else {
            for (int side = 0; side < kYarnSideCount; ++side)
                block.ProductRows[size_t(side)] = CopyRows(block.Rows[size_t(side)]);
        }
    } catch (const std::bad_alloc&) {
        return Failed(kNoMemory);
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Slot record

ErrorCode TYarnChoice::LoadFromFile(BinaryReader& file, uint16_t resolution, int version,
                                    bool withName) {
    // The record is built in a separate slot and moved over at the end, so the early returns leave
    // this one as it was.
    TYarnChoice slot;
    slot.Yarn = std::make_unique<TYarnData>();
    // The body reader logs its own failures.
    if (ErrorCode code = slot.Yarn->LoadFromFile(file, version, withName)) return code;
    auto fail = [](ErrorCode failure) {
        QB_LOG(failure, "TYarnChoice::LoadFromFile");
        return failure;
    };
    if (slot.Yarn->Dyed) {
        slot.DyeColor = file.I32();
    } else {
        const uint8_t mask = file.U8();
        const int n = slot.Yarn->GradeCount();
        const int form = version < kYarnBodyVersion120 ? 1 : 2;
        try {
            // The colourways lie in the order of their mask bits, with nothing in the file for a
            // clear bit. Mask 5 is followed by the tables of colourways 0 and 2.
            for (int j = 0; j < kYarnColorwayCount && file.ok(); ++j) {
                if (!(mask & (1 << j))) continue;
                // Grown as the records are read, so that memory follows what
                // the file holds.
                TGradeColorTable table;
                for (int k = 0; k < n; ++k) {
                    const int32_t number = file.I32();
                    TColorData color;
                    if (!color.ReadFrom(file, form) || !file.ok()) return fail(kReadFailed);
                    table.emplace_back().SetColor(color, number);
                }
                slot.Colorways[size_t(j)] = std::move(table);
            }
        } catch (const std::bad_alloc&) {
            return fail(kNoMemory);
        }
    }
    if (!file.ok()) return fail(kReadFailed);
    slot.FullDensity = FullDensityOf(resolution, slot.Yarn->Thickness);
    *this = std::move(slot);
    return 0;
}

ErrorCode TYarnChoice::SaveToFile(BinaryWriter& file, int32_t selector, bool listsAlways) {
    if (!Yarn) return kWriteFailed;
    // The order is the one LoadFromFile reads: body, then the dye colour, or the mask and the
    // colourways. A failure after this point leaves part of the record in the output.
    if (ErrorCode code = Yarn->WriteData(file, true, selector, listsAlways)) return code;
    if (Yarn->Dyed) {
        file.I32(DyeColor);
        return file.ok() ? 0 : kWriteFailed;
    }
    const size_t n = size_t(Yarn->GradeCount());
    uint8_t mask = 0;
    for (int j = 0; j < kYarnColorwayCount; ++j)
        if (Colorways[size_t(j)]) {
            // A colourway must give every yarn colour its grade colour, or
            // the record could not be read back.
            if (Colorways[size_t(j)]->size() != n) return kWriteFailed;
            mask |= uint8_t(1 << j);
        }
    file.U8(mask);
    const int form = selector == 1 ? 1 : 2;
    for (const auto& colorway : Colorways) {
        if (!colorway) continue;
        for (const TGradeColor& grade : *colorway) {
            file.I32(grade.ColorNumber);
            // Only shade 0 of a grade is stored; on reading, this colour and its number are given
            // to SetColor.
            const TColorData& colour = *grade.GetShade(0);
            if (!colour.WriteTo(file, form, listsAlways || !colour.Tags.IsEmpty()))
                return kWriteFailed;
        }
    }
    return file.ok() ? 0 : kWriteFailed;
}

// ---------------------------------------------------------------------------
// Block

ErrorCode TYarnArrange::LoadFromFile(BinaryReader& file, const TMorvatFileHeader& header) {
    return LoadFromFile(file, header.Version, header.Canvas.DPI);
}

namespace {

// Reads the block of the version: a current-form block with its tag lists
// taken as the reading says, or, without one, as the search chooses.
ErrorCode ReadBlock(BinaryReader& file, const TQbVersion& version, uint16_t resolution,
                    const TYarnReading* reading, Block& block) {
    if (version.Method == 'T' && version.Number > kYarnArrangeVersion) return Failed(kNewerVersion);
    // A 'T' version below 200 is not in the current form and falls through to layout C, as do
    // methods other than 'V' and 'C'.
    const bool current = version.Method == 'T' && version.Number >= 200;
    if (!current) {
        // A reading settles where tag lists stand in a current-form block, so one given for an
        // older layout cannot apply.
        if (reading) return Failed(kReadFailed);
        OldLayout layout = OldLayout::C;
        // For these methods, versions up to 314 use layout A, 315 to 319 layout B, and 320 onwards
        // layout C.
        if (version.Method == 'V' || version.Method == 'C') {
            if (version.Number < 315)
                layout = OldLayout::A;
            else if (version.Number <= 319)
                layout = OldLayout::B;
        }
        return ReadOldLayout(file, layout, resolution, block);
    }
    // The search may run this more than once, so it starts from an empty block, or slots and rows
    // of an earlier try would remain.
    auto read = [&](BinaryReader& in) {
        block = Block();
        return ReadCurrentForm(in, version.Number, resolution, block);
    };
    if (reading)
        return ReadWithAnswers(file, reading->Answers, reading->End, read,
                               "TYarnArrange::LoadFromFile");
    return ReadChoosingTagLists(file, YarnBlockLayout(version.Number), read,
                                "TYarnArrange::LoadFromFile");
}

} // namespace

namespace {

// Reads the block into the arrangement, which changes only when it read.
ErrorCode LoadInto(TYarnArrange& arrange, BinaryReader& file, const TQbVersion& version,
                   uint16_t resolution, const TYarnReading* reading) {
    // Reports success with the arrangement untouched, so the ready flags are not set either.
    if (version.Morvat != 'P') return 0;
    Block block;
    // Failures leave here, before the first assignment, which is what keeps the old arrangement
    // whole.
    if (ErrorCode code = ReadBlock(file, version, resolution, reading, block)) return code;
    arrange.YarnCount = block.YarnCount;
    arrange.Slots = std::move(block.Slots);
    arrange.Rows = std::move(block.Rows);
    arrange.ProductRows = std::move(block.ProductRows);
    arrange.WarpReady = 1;
    arrange.WeftReady = 1;
    return 0;
}

} // namespace

ErrorCode TYarnArrange::LoadFromFile(BinaryReader& file, const TQbVersion& version,
                                     uint16_t resolution) {
    // Without a reading, ReadBlock lets the search decide where the tag lists of a current-form
    // block are.
    return LoadInto(*this, file, version, resolution, nullptr);
}

ErrorCode TYarnArrange::LoadFromFile(BinaryReader& file, const TQbVersion& version,
                                     uint16_t resolution, const TYarnReading& reading) {
    return LoadInto(*this, file, version, resolution, &reading);
}

int TYarnArrange::Disagreements() const {
    int filled = 0;
    for (const TYarnChoice& slot : Slots)
        filled += slot.HasYarn() ? 1 : 0;
    // A wrong count adds one, however far off it is. A count of 3 with two filled slots and one
    // row naming an empty slot gives 2. The product rows are not examined.
    int found = filled == YarnCount ? 0 : 1;
    for (const TYarnRowList& rows : Rows)
        for (const YarnArrayRow& row : rows) {
            // A row without a yarn is the editor's new row, not a reference.
            if (row.YarnCode == kNoYarnCode) continue;
            const int slot = YarnCodeSlot(row.YarnCode);
            const TYarnChoice* choice = slot >= 0 ? &Slots[size_t(slot)] : nullptr;
            if (!choice || !choice->HasYarn() ||
                (!choice->Yarn->Dyed && !choice->HasColorway(YarnCodeColorway(row.YarnCode))))
                ++found;
        }
    return found;
}

ErrorCode TYarnArrange::SaveToFile(BinaryWriter& file, int32_t selector, bool listsAlways) {
    ErrorCode code = 0;
    file.I32(YarnCount);
    // The mask comes from the slots themselves while the count is written as it stands, so the two
    // agree only if YarnCount has been kept true.
    uint8_t mask = 0;
    for (int i = 0; i < kYarnSlotCount; ++i)
        if (Slots[size_t(i)].HasYarn()) mask |= uint8_t(1 << i);
    file.U8(mask);
    // After the first failure the remaining slots and the row lists are passed over, and that
    // first status is the one returned.
    for (TYarnChoice& slot : Slots)
        if (!code && slot.HasYarn()) code = slot.SaveToFile(file, selector, listsAlways);
    if (!code) {
        // The same order in which ReadCurrentForm takes them. The rows go out in the 40-byte form
        // for either selector, which affects the slot records alone.
        for (const TYarnRowList* rows : {&Rows[0], &Rows[1], &ProductRows[0], &ProductRows[1]})
            if (!WriteRows(file, *rows)) code = kWriteFailed;
    }
    if (!code && !file.ok()) code = kWriteFailed;
    if (code) QB_LOG(code, "TYarnArrange::SaveToFile");
    return code;
}

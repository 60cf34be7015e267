// The stored forms of a yarn: the component record, the yarn body, the yarn
// file and the two older yarn file forms, which are converted on reading.
#include "Yarn.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "CurrentDesign.h"
#include "ErrorLog.h"
#include "Palettes.h"
#include "SaveFile.h"
#include "YarnReadings.h"

#include <QFile>
#include <QSaveFile>
#include <limits>
#include <new>

namespace {

// Loaders and writers here return 0 for success and one of these codes for failure. Callers test
// the result as a boolean, so no failure may be given the value 0.
constexpr ErrorCode kNoMemory = 0x40000010;
constexpr ErrorCode kOpenFailed = 0x40000101;
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

// Colour and pair counts are stored as signed 16-bit numbers, so a larger count would read back
// negative or cut short.
constexpr int kMaxInt16 = std::numeric_limits<int16_t>::max();

// The colour record form of a body version, and of a writer's selector.
int ReadColorForm(int version) {
    // Has to agree with the search in YarnReadings.cpp, which picks the form by the same version
    // limit; otherwise its answers would not fit the records read here.
    return version < kYarnBodyVersion120 ? 1 : 2;
}
int WriteColorForm(int selector) {
    // Selector 1 gives the older form and any other value the newer one. The yarn's name follows
    // the same selector in TYarnData::WriteData.
    return selector == 1 ? 1 : 2;
}

// Reads count bytes into a new buffer: false for a short file, kNoMemory
// through code when the buffer cannot be had.
bool ReadBuffer(BinaryReader& file, int64_t count, std::vector<uint8_t>& buffer, ErrorCode& code) {
    // The length is checked before the buffer is allocated, so a damaged size in a short file ends
    // as kReadFailed and not as a huge allocation.
    if (count < 0 || !file.Need(count)) {
        code = kReadFailed;
        return false;
    }
    try {
        buffer.assign(size_t(count), 0);
    } catch (const std::bad_alloc&) {
        code = kNoMemory;
        return false;
    }
    if (!file.Read(buffer.data(), count)) {
        code = kReadFailed;
        return false;
    }
    return true;
}

// Pairs stored as (int16 Index, int16 Value).
bool ReadPairs(BinaryReader& file, int count, std::vector<InforPair>& pairs) {
    // A pair takes 4 bytes. The count comes from a signed 16-bit field, so it can be negative, and
    // it is refused before reserve() would turn it into an enormous size.
    if (count < 0 || !file.Need(int64_t(count) * 4)) return false;
    pairs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        InforPair pair;
        pair.Index = file.I16();
        pair.Value = file.I16();
        pairs.push_back(pair);
    }
    return file.ok();
}

// The grade code of colour `color` of a leaf with `shade` in the low three
// bits; 0 when the colour is not the leaf's or the grade cannot be coded.
uint8_t GradeCode(const TYarnInfor& leaf, int color, int shade) {
    // A leaf with FirstGrade 3 gives its colour 1 with shade 5 the grade 4 and the code 4 x 8 + 5
    // = 37. The shade is not masked, so callers must keep it within 0 to 7 or it would spill into
    // the grade.
    if (color < 0 || color >= leaf.ColorCount()) return 0;
    const int grade = leaf.FirstGrade + color;
    if (grade < 0 || grade >= kMaxPixelGrades) return 0;
    return uint8_t((grade << 3) + shade);
}

} // namespace

// ---------------------------------------------------------------------------
// Component record

ErrorCode TYarnInfor::WriteData(BinaryWriter& file, int selector, bool listsAlways) const {
    // The limits are tested before this record's first byte goes out, but a component further down
    // can still fail after its parent has been written. A caller must therefore throw away the
    // output on any error.
    if (ColorCount() > kMaxInt16 || PairCount() > kMaxInt16) return kWriteFailed;
    // A plied node is written with all its components; one whose components
    // have not been built cannot be stored.
    if (IsPlied() && int(Children.size()) < PlyCount) return kWriteFailed;
    // The spare byte and the four reserved bytes after the count must stay 0: the search in
    // YarnReadings.cpp drops a reading of a current body in which either is set.
    file.U8(HeaderByte());
    file.U8(0);
    file.I16(CountValue);
    file.U32(0);
    file.F64(Tpi);
    file.I16(int16_t(ColorCount()));
    const int form = WriteColorForm(selector);
    for (const TColorData& color : Colors)
        if (!color.WriteTo(file, form, listsAlways || !color.Tags.IsEmpty())) return kWriteFailed;
    file.I16(int16_t(PairCount()));
    for (const InforPair& pair : Pairs) {
        file.I16(pair.Index);
        file.I16(pair.Value);
    }
    if (!file.ok()) return kWriteFailed;
    // Components follow their parent's pairs, depth first. No count is stored for them, since
    // ReadData learns from the header byte how many to expect.
    if (IsPlied())
        for (int k = 0; k < PlyCount; ++k)
            if (ErrorCode code = Children[size_t(k)].WriteData(file, selector, listsAlways))
                return code;
    return file.ok() ? 0 : kWriteFailed;
}

// The root counts as depth 0, so a tree may have kMaxYarnTreeDepth + 1 levels, the same number the
// search allows for.
bool TYarnInfor::ReadData(BinaryReader& file, int version) {
    return ReadData(file, version, 0);
}

// Reads into a local node and moves it into place at the end, so a failure at any level leaves
// this object as it was.
bool TYarnInfor::ReadData(BinaryReader& file, int version, int depth) {
    // Each plied header asks for further records, so without this limit damaged data could drive
    // the recursion very deep.
    if (depth > kMaxYarnTreeDepth) return false;
    TYarnInfor node;
    node.SetHeaderByte(file.U8());
    file.U8();
    node.CountValue = file.I16();
    // Bodies before version 110 have no reserved bytes here; skipping them regardless would shift
    // every later field by four.
    if (version >= kYarnBodyVersion110) file.Skip(4);
    node.Tpi = file.F64();
    const int colorCount = file.I16();
    if (!file.ok() || colorCount < 0) return false;
    const int form = ReadColorForm(version);
    for (int i = 0; i < colorCount; ++i) {
        TColorData color;
        if (!color.ReadFrom(file, form)) return false;
        node.Colors.push_back(std::move(color));
    }
    const int pairCount = file.I16();
    if (!file.ok() || !ReadPairs(file, pairCount, node.Pairs)) return false;
    if (node.IsPlied()) {
        node.Children.resize(node.PlyCount);
        for (TYarnInfor& child : node.Children)
            if (!child.ReadData(file, version, depth + 1)) return false;
    }
    *this = std::move(node);
    return true;
}

// ---------------------------------------------------------------------------
// Yarn body

ErrorCode TYarnData::WriteData(BinaryWriter& file, bool withName, int selector, bool listsAlways) {
    // For a dyed yarn the core thickness replaces the stored one. This changes the object itself,
    // which is why the method is not const, and the change remains even if writing fails later.
    if (Dyed) Thickness = CoreThickness;
    if (withName) {
        if (selector == 1) {
            const QByteArray name = TextToAnsi(Name);
            file.I32(int32_t(name.size()));
            file.Bytes(name);
        } else {
            file.Utf16Text(Name);
        }
    }
    file.U8(CountSystem);
    file.I16(Dpi);
    file.I16(StripWidth);
    file.I16(StripHeight);
    file.I16(CoreThickness);
    file.F64(Factor);
    file.U8(Dyed);
    if (!file.ok()) return kWriteFailed;
    if (ErrorCode code = Infor.WriteData(file, selector, listsAlways)) return code;
    file.F64(Thickness);
    // The strip is written as its sizes say; a buffer that does not hold it
    // would give a body that cannot be read back.
    const int64_t bytes = PixelBytes();
    // This test comes after the fields and components have been written, so a failure leaves a
    // partial body in the stream. SaveToFile deals with that by cancelling the whole file.
    if (StripWidth < 0 || StripHeight < 0 || int64_t(Pixels.size()) < bytes) return kWriteFailed;
    file.Write(Pixels.data(), bytes);
    return file.ok() ? 0 : kWriteFailed;
}

// Everything is read into a separate yarn that replaces this one only after the last check. On
// failure the caller's yarn is unchanged, and a body without a name keeps the name the object
// already had.
ErrorCode TYarnData::LoadFromFile(BinaryReader& file, int version, bool withName) {
    ErrorCode code = kReadFailed;
    TYarnData yarn;
    yarn.Name = Name;
    auto fail = [&](ErrorCode failure) {
        QB_LOG(failure, "TYarnData::LoadFromFile");
        return failure;
    };
    if (withName) {
        const int32_t length = file.I32();
        if (!file.ok() || length < 0) return fail(kReadFailed);
        // The length counts bytes in the older ANSI form and 16-bit units in the newer one, so a
        // length of 5 covers 5 or 10 bytes.
        yarn.Name = version < kYarnBodyVersion120 ? file.AnsiText(length) : file.Utf16Units(length);
    }
    yarn.CountSystem = file.U8();
    yarn.Dpi = file.I16();
    yarn.StripWidth = file.I16();
    yarn.StripHeight = file.I16();
    yarn.CoreThickness = file.I16();
    yarn.Factor = file.F64();
    yarn.Dyed = file.U8();
    if (!file.ok() || yarn.StripWidth < 0 || yarn.StripHeight < 0) return fail(kReadFailed);
    if (!yarn.Infor.ReadData(file, version)) return fail(kReadFailed);
    // The grade table is counted in 16 bits.
    if (GetColorCount(yarn.Infor, 0) > kMaxInt16) return fail(kReadFailed);
    // Bodies this old store no thickness, so it is worked out from the count. A negative
    // resolution is raised to 0 first, because the unsigned cast would turn -1 into 65535.
    if (version < kYarnBodyVersion110) {
        yarn.Thickness =
            yarn.Dyed ? double(yarn.CoreThickness)
                      : CountToThickness(uint16_t(std::max<int16_t>(yarn.Dpi, 0)),
                                         yarn.Infor.CountValue, yarn.CountSystem, yarn.Factor);
    } else {
        yarn.Thickness = file.F64();
        // A stored thickness of 0 stands for "not given" and falls back to the core thickness.
        if (yarn.Thickness == 0.0) yarn.Thickness = yarn.CoreThickness;
    }
    if (!file.ok()) return fail(kReadFailed);
    if (!ReadBuffer(file, yarn.PixelBytes(), yarn.Pixels, code)) return fail(code);
    yarn.BuildGradeColors();
    *this = std::move(yarn);
    return 0;
}

// ---------------------------------------------------------------------------
// Yarn file

ErrorCode TYarnData::SaveToFile(const QString& fileName) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an error on
    // the way cannot damage an existing yarn.
    QSaveFile device(fileName);
    if (!device.open(QIODevice::WriteOnly)) {
        QB_LOG(kOpenFailed, "TYarnData::SaveToFile");
        return kOpenFailed;
    }
    BinaryWriter file(device);
    file.Write("PT", 2);
    file.U16(kYarnFileVersion);
    // The name is left out, as loading takes it from the file name. Selector 2 writes the newer
    // colour form, which the reader expects from body version 120 on, so kYarnFileVersion must not
    // fall below that.
    ErrorCode code = file.ok() ? WriteData(file, false, 2) : kWriteFailed;
    if (code == 0 && !file.ok()) code = kWriteFailed;
    if (code == 0 && !CommitSaveFile(device)) code = kWriteFailed;
    if (code != 0) {
        // The old file stays as it was.
        device.cancelWriting();
        QB_LOG(code, "TYarnData::SaveToFile");
    }
    return code;
}

// Unlike the stream overload, this one changes the object before anything is read: even when the
// file cannot be opened, it has been emptied and given the new name.
ErrorCode TYarnData::LoadFromFile(const QString& fileName) {
    Empty();
    Name = fileName;
    QFile device(fileName);
    if (!device.open(QIODevice::ReadOnly)) {
        QB_LOG(kOpenFailed, "TYarnData::LoadFromFile");
        return kOpenFailed;
    }
    BinaryReader file(device);
    const QByteArray stamp = file.Bytes(4);
    if (!file.ok()) {
        QB_LOG(kReadFailed, "TYarnData::LoadFromFile");
        return kReadFailed;
    }
    if (stamp[0] == 'P' && stamp[1] == 'T') {
        // The version is stored low byte first: 0x78 0x00 is 120. The casts matter where char is
        // signed, since a byte such as 0xF0 would otherwise become negative and spoil the result.
        const int version = uint8_t(stamp[2]) | (uint8_t(stamp[3]) << 8);
        // The body is all the file holds.
        return ReadChoosingTagLists(
            file, YarnFileLayout(version),
            [&](BinaryReader& in) {
                Empty();
                return LoadFromFile(in, version, false);
            },
            "TYarnData::LoadFromFile");
    }
    // The PV form goes on directly behind the four stamp bytes. The headerless form has no stamp,
    // so those bytes are already its strip sizes and the reader must return to the start.
    if (stamp[0] == 'P' && stamp[1] == 'V') return LoadFromPVFile(file);
    if (stamp[0] != 'P' && file.Seek(0)) return LoadFromHeaderlessFile(file);
    QB_LOG(kReadFailed, "TYarnData::LoadFromFile");
    return kReadFailed;
}

// ---------------------------------------------------------------------------
// Older yarn file forms

ErrorCode TYarnData::LoadFromPVFile(BinaryReader& file) {
    ErrorCode code = kReadFailed;
    auto fail = [&](ErrorCode failure) {
        QB_LOG(failure, "TYarnData::LoadFromFile");
        return failure;
    };
    TYarnData yarn;
    yarn.Name = Name;
    yarn.Dpi = kOldYarnDpi;
    yarn.Dyed = 0;
    yarn.StripWidth = file.I16();
    yarn.StripHeight = file.I16();
    yarn.CoreThickness = file.I16();
    TYarnInfor& root = yarn.Infor;
    root.CountValue = file.I16();
    root.Tpi = file.F64();
    yarn.Factor = file.F64();
    // One byte packs the ply in bits 0-2, twist in bit 3, hair in bit 4 and the low part of the
    // count system in bits 5-6. For example, 0x4A gives ply 2, TwistZ 1, Hair 0 and a low part of
    // 2.
    const uint8_t bits = file.U8();
    const uint8_t types = file.U8();
    const int colorTotal = file.I16();
    if (!file.ok() || yarn.StripWidth < 0 || yarn.StripHeight < 0 || colorTotal < 0)
        return fail(kReadFailed);
    // The types byte and the old pixel code describe four components at most.
    const int ply = bits & 7;
    if (ply > 4) return fail(kReadFailed);
    root.PlyCount = uint8_t(ply);
    root.TwistZ = (bits >> 3) & 1;
    root.Hair = (bits >> 4) & 1;
    yarn.CountSystem = uint8_t(((bits >> 5) & 3) | (bits & kIndirectCountSystem));
    const bool plied = ply >= 2;
    if (plied) {
        root.YarnType = ytNormal;
        root.Children.resize(size_t(ply));
        for (int k = 0; k < ply; ++k) {
            TYarnInfor& child = root.Children[size_t(k)];
            child.PlyCount = 1;
            // Two bits per component, the first in the lowest: a types byte of 0x24 gives the
            // types 0, 1 and 2 to components 0, 1 and 2.
            child.YarnType = (types >> (2 * k)) & 3;
            child.TwistZ = root.TwistZ;
            child.Hair = root.Hair;
            child.Tpi = root.Tpi;
        }
    } else {
        root.YarnType = types & 3;
    }
    yarn.Thickness =
        CountToThickness(uint16_t(kOldYarnDpi), root.CountValue, yarn.CountSystem, yarn.Factor);

    // The old pixel codes come before the colours in the file, but can be converted only once each
    // leaf's colours and first grade are known, so they are held here until the end.
    std::vector<uint8_t> old;
    if (!ReadBuffer(file, int64_t(yarn.StripWidth) * yarn.StripHeight, old, code))
        return fail(code);

    const int entries = plied ? ply : 1;
    std::vector<int> firstColor(size_t(entries), 0);
    std::vector<bool> fromPalette(size_t(entries), false);
    for (int k = 0; k < entries; ++k) {
        TYarnInfor& node = plied ? root.Children[size_t(k)] : root;
        if (plied) {
            node.CountValue = file.I16();
            firstColor[size_t(k)] = file.U8();
        } else {
            // A single yarn has the same three bytes, count and first colour, but its count was
            // already taken from the file's head.
            file.Skip(3);
        }
        const int colorCount = file.U8();
        if (!file.ok() || !file.Need(int64_t(colorCount) * 8)) return fail(kReadFailed);
        for (int i = 0; i < colorCount; ++i) {
            uint8_t entry[8];
            file.Read(entry, 8);
            TColorData color;
            color.SetFromLegacyEntry(entry);
            node.Colors.push_back(std::move(color));
        }
        fromPalette[size_t(k)] = colorCount == 0;
        // Pairs are present only for types other than normal; reading a count for a normal
        // component would take bytes of the next one.
        if (node.YarnType != ytNormal) {
            const int pairCount = file.I16();
            if (!file.ok() || !ReadPairs(file, pairCount, node.Pairs)) return fail(kReadFailed);
        }
    }
    if (!file.ok()) return fail(kReadFailed);

    // Components without colours of their own take the design's palette
    // entries in order from entry 2, one running entry over all of them.
    int entry = 2;
    for (int k = 0; k < entries; ++k) {
        if (!fromPalette[size_t(k)]) continue;
        // A component's share runs from its first colour to that of the next, and the last takes
        // the rest. With 7 colours and first colours 0, 3 and 5 the shares are 3, 2 and 2. First
        // colours out of order give a negative share and are refused.
        int count;
        if (!plied)
            count = colorTotal;
        else if (k + 1 < entries)
            count = firstColor[size_t(k + 1)] - firstColor[size_t(k)];
        else
            count = colorTotal - firstColor[size_t(k)];
        if (count < 0 || entry + count > TPalette::kEntryCount) return fail(kReadFailed);
        if (count == 0) continue;
        // The palette is asked for only when a component needs it, so a file that brings all its
        // own colours loads without a current design.
        const TPalette* palette = CurrentDesignPalette();
        if (palette == nullptr) return fail(kReadFailed);
        TYarnInfor& node = plied ? root.Children[size_t(k)] : root;
        for (int i = 0; i < count; ++i)
            node.Colors.push_back(*palette->GetColorData(uint8_t(entry++)));
    }
    yarn.BuildGradeColors();

    yarn.Pixels.assign(old.size(), 0);
    for (size_t i = 0; i < old.size(); ++i) {
        const uint8_t p = old[i];
        if (p == 0) continue;
        // An old code holds the component in the top two bits, then three bits of colour and three
        // of shade. 0x8D is component 2, colour 1, shade 5; if that leaf's FirstGrade is 4, the
        // new code is 5 x 8 + 5 = 45. Pixels naming a component the yarn lacks stay 0.
        const int component = plied ? p >> 6 : 0;
        if (component >= entries) continue;
        const TYarnInfor& leaf = plied ? root.Children[size_t(component)] : root;
        yarn.Pixels[i] = GradeCode(leaf, (p >> 3) & 7, p & 7);
    }
    *this = std::move(yarn);
    return 0;
}

ErrorCode TYarnData::LoadFromHeaderlessFile(BinaryReader& file) {
    ErrorCode code = kReadFailed;
    auto fail = [&](ErrorCode failure) {
        QB_LOG(failure, "TYarnData::LoadFromFile");
        return failure;
    };
    TYarnData yarn;
    yarn.Name = Name;
    yarn.Dpi = kOldYarnDpi;
    yarn.Dyed = 0;
    yarn.Factor = 2.0 / 3.0;
    yarn.StripWidth = file.I16();
    yarn.StripHeight = file.I16();
    yarn.CoreThickness = file.I16();
    TYarnInfor& root = yarn.Infor;
    root.TwistZ = file.U8() & 1;
    const int ply = file.U8() & 7;
    const int colorTotal = file.U8();
    file.Skip(3);
    root.Tpi = file.F64();
    if (!file.ok() || yarn.StripWidth < 0 || yarn.StripHeight < 0) return fail(kReadFailed);
    // Forms without a conversion: no components, or colours that cannot be
    // shared among them (the shares would divide by zero).
    if (ply == 0) return fail(kReadFailed);
    if (ply == 1 && colorTotal == 0) return fail(kReadFailed);
    if (ply >= 2 && colorTotal != ply && colorTotal / ply == 0) return fail(kReadFailed);
    // One check covers all later palette reads, because each branch below hands out exactly
    // colorTotal entries starting from entry 2.
    if (2 + colorTotal > TPalette::kEntryCount) return fail(kReadFailed);
    root.PlyCount = uint8_t(ply);
    // This form has no hair flag: a strip whose height differs from the core thickness is taken to
    // show hair.
    root.Hair = yarn.CoreThickness != yarn.StripHeight;

    std::vector<uint8_t> old;
    if (!ReadBuffer(file, int64_t(yarn.StripWidth) * yarn.StripHeight, old, code))
        return fail(code);
    const uint8_t group = file.U8();
    const uint8_t index = file.U8();
    // The lowest bit of group becomes bit 7 of the count system: group 1 with index 5 gives 0x85.
    yarn.CountSystem = uint8_t(((group & 1) << 7) | (index & 0x7F));
    root.CountValue = int16_t(file.I32());
    const bool plied = ply >= 2;
    if (plied) {
        root.Children.resize(size_t(ply));
        for (TYarnInfor& child : root.Children) {
            child.PlyCount = 1;
            child.CountValue = int16_t(file.I32());
            child.TwistZ = root.TwistZ;
            child.Hair = root.Hair;
            child.Tpi = root.Tpi;
        }
    }
    if (!file.ok()) return fail(kReadFailed);
    yarn.Thickness =
        CountToThickness(uint16_t(kOldYarnDpi), root.CountValue, yarn.CountSystem, yarn.Factor);

    const TPalette* palette = CurrentDesignPalette();
    if (palette == nullptr) return fail(kReadFailed);
    int entry = 2;
    auto takeColors = [&](TYarnInfor& node, int count) {
        for (int i = 0; i < count; ++i)
            node.Colors.push_back(*palette->GetColorData(uint8_t(entry++)));
    };
    // The numbers alone decide the type: one colour per component is normal, several colours on a
    // single yarn is rainbow, and several shared among components is melange.
    if (ply == colorTotal) {
        root.YarnType = ytNormal;
        if (plied)
            for (TYarnInfor& child : root.Children) {
                child.YarnType = ytNormal;
                takeColors(child, 1);
            }
        else
            takeColors(root, 1);
    } else if (ply == 1) {
        root.YarnType = ytRainbow;
        takeColors(root, colorTotal);
        // Every colour gets a run of equal length and the remainder is dropped: a width of 100
        // with 3 colours gives runs of 33.
        const int16_t length = int16_t(yarn.StripWidth / colorTotal);
        for (int i = 0; i < colorTotal; ++i)
            root.Pairs.push_back({int16_t(i), length});
    } else {
        root.YarnType = ytMelange;
        const int share = colorTotal / ply;
        for (int k = 0; k < ply; ++k) {
            TYarnInfor& child = root.Children[size_t(k)];
            child.YarnType = ytMelange;
            // The last component takes what the division leaves: 7 colours on 3 components are
            // shared as 2, 2 and 3.
            const int count = k + 1 < ply ? share : colorTotal - k * share;
            takeColors(child, count);
            int sum = 0;
            for (int j = 0; j < count; ++j) {
                // The last percentage fills up to 100, so rounding loses nothing: three colours
                // get 33, 33 and 34.
                const int value = j + 1 < count ? 100 / count : 100 - sum;
                child.Pairs.push_back({int16_t(j), int16_t(value)});
                sum += value;
            }
        }
    }
    yarn.BuildGradeColors();

    // Old codes are 7 x colour + shade index + 1; a plied yarn numbers the
    // colours of component k from k x q.
    const int q = plied ? (colorTotal + 1) / ply + 1 : 0;
    yarn.Pixels.assign(old.size(), 0);
    for (size_t i = 0; i < old.size(); ++i) {
        const uint8_t p = old[i];
        if (p == 0) continue;
        // With 7 colours on 3 components q is 3. Code 32 then gives c = 4 and s = 3, which is
        // component 1, its colour 1 and shade 4. Shades run from 1 to 7, as 0 was set aside for
        // empty pixels.
        const int c = (p - 1) / 7;
        const int s = (p - 1) % 7;
        if (!plied) {
            yarn.Pixels[i] = GradeCode(root, c, s + 1);
        } else {
            const int component = c / q;
            if (component < ply)
                yarn.Pixels[i] = GradeCode(root.Children[size_t(component)], c % q, s + 1);
        }
    }
    *this = std::move(yarn);
    return 0;
}

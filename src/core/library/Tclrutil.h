#pragma once
// The colour record of every palette entry, yarn colour, chosen colour and
// library colour, its three stored forms with the tag list behind them, the
// nearest-colour judge, and the one set of conversions between RGB bytes,
// COLORREF (0x00BBGGRR), colour values (0x00RRGGBB), HLS and 15-bit colours.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class BinaryReader;
class BinaryWriter;

// A tag list that may begin where a reader stands.
struct TagListShape {
    int64_t Bytes = 0;       // marker and count included
    int32_t Count = 0;       // tags
    bool Unmeasured = false; // an empty tag of a type without an element width
};

// Flag bits of TColorData::Flags.
inline constexpr uint16_t kColorKindMask = 0x000F;
inline constexpr uint16_t kColorHasName = 0x1000;
inline constexpr uint16_t kColorHasFileName = 0x2000;
inline constexpr uint16_t kColorUser = 0x4000;
inline constexpr uint16_t kColorProtected = 0x8000;

// Colour kinds (bits 0-3 of the flags).
enum TColorKind : uint16_t {
    ckNormal = 0,         // plain colour, or a printer-guide colour (Code = running row)
    ckPantone1000 = 1,    // read back as ckQBStandard
    ckPantoneTextile = 2, // read back as ckQBTextile
    ckQBStandard = 3,     // "QB Standard Color" book
    ckQBTextile = 4,      // "QB Textile Color" book
    ckPantoneColor = 5,   // given by code and number
    ckPantoneLibrary = 6, // PANTONE library book; code text in tag 101
};

// Tag ids the program gives meaning to.
inline constexpr uint16_t kTagPantoneCode = 101;

// The stored record forms a caller may choose.
inline constexpr int kRecordForm0 = 0; // 10 bytes, read only
inline constexpr int kRecordForm1 = 1; // 9 bytes and 8-bit texts
inline constexpr int kRecordForm2 = 2; // 53 bytes, UTF-16 texts and tags

// A value that the record's Values do not hold.
inline constexpr double kValueNotSet = 999.0;
// The hue of a grey.
inline constexpr double kUndefinedHue = 999.0;

class TAdditionalColorDataTag {
public:
    uint16_t Id = 0;
    uint16_t Type = 0;
    uint32_t Count = 0; // elements, not bytes
    QByteArray Data;    // Count x element width bytes
};

class TAdditionalColorData {
public:
    TAdditionalColorData() = default;
    TAdditionalColorData(const TAdditionalColorData& other) { Assign(other); }
    TAdditionalColorData& operator=(const TAdditionalColorData& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    TAdditionalColorData(TAdditionalColorData&&) noexcept = default;
    TAdditionalColorData& operator=(TAdditionalColorData&&) noexcept = default;

    // Element width of a tag type in bytes; -1 for a type without one.
    static int GetTypeSize(uint16_t type);

    // Appends a tag holding a copy of count x width(type) bytes of data. False,
    // and nothing added, when the type has no width and count is not 0, or
    // when data is null and count is not 0.
    bool AddTag(uint16_t id, uint16_t type, uint32_t count, const void* data);
    void RemoveTag(uint16_t id);
    void Assign(const TAdditionalColorData& other);
    // The first tag with the id; null, or type 0, when there is none.
    const QByteArray* GetTagData(uint16_t id) const;
    uint16_t GetTagType(uint16_t id) const;
    const TAdditionalColorDataTag* GetTag(uint16_t id) const;
    void Clear() { tags_.clear(); }

    int Count() const { return static_cast<int>(tags_.size()); }
    bool IsEmpty() const { return tags_.empty(); }
    const TAdditionalColorDataTag& Tag(int index) const {
        return *tags_[static_cast<size_t>(index)];
    }

    bool operator==(const TAdditionalColorData& other) const;

private:
    std::vector<std::unique_ptr<TAdditionalColorDataTag>> tags_;
};

class TColorData {
public:
    TColorData();
    TColorData(const TColorData& other) { Assign(other); }
    TColorData& operator=(const TColorData& other) {
        if (this != &other) Assign(other);
        return *this;
    }
    TColorData(TColorData&&) noexcept = default;
    TColorData& operator=(TColorData&&) noexcept = default;

    uint8_t Reserved0 = 0;
    uint16_t Flags = 0;
    uint16_t Code = 0;
    uint8_t Number = 0;
    uint8_t Reserved1 = 0;
    uint16_t Reserved2[3] = {0, 0, 0};
    uint8_t Color[4] = {0, 0, 0, 0}; // B, G, R, 0
    double Values[4] = {kValueNotSet, kValueNotSet, kValueNotSet, kValueNotSet};
    std::optional<QString> FileName;  // present exactly with kColorHasFileName
    std::optional<QString> ColorName; // present exactly with kColorHasName
    TAdditionalColorData Tags;

    uint8_t R() const { return Color[2]; }
    uint8_t G() const { return Color[1]; }
    uint8_t B() const { return Color[0]; }
    uint16_t Kind() const { return Flags & kColorKindMask; }

    void Assign(const TColorData& source);
    void AssignUserColor(const TColorData& source);
    void AssignPantoneColor(const TColorData& source);
    void FreeTexts();

    uint16_t GetFlags() const { return Flags & 0x7FFF; }
    void SetFlags(uint16_t v) {
        Flags = static_cast<uint16_t>((v & 0x7FFF) | (Flags & kColorProtected));
    }
    bool IsProtected() const { return (Flags & kColorProtected) != 0; }
    uint16_t GetInfor() const { return Flags; }
    // Below 16 the value is stored as it is; any other value is an old-style
    // flag byte: kind, user colour, protected at 128 and above.
    void SetInfor(uint32_t v);

    uint32_t GetCOLORREF() const;
    // The colour as 0x00RRGGBB: the four Color bytes read little-endian.
    uint32_t GetColorValue() const;
    void SetColorValue(uint32_t value);
    void SetColorName(const QString& text) { ColorName = text; }

    void SetNormal(uint8_t r, uint8_t g, uint8_t b);
    void SetPrinterColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantone1000(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantoneTextile(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetQBStandardColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetQBTextileColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetPantoneColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b);
    void SetUserColor(uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b,
                      const std::optional<QString>& fileName,
                      const std::optional<QString>& colorName);
    // An old 8-byte palette entry: kind, 6-bit R, G, B, u16 code, number, unused.
    void SetFromLegacyEntry(const uint8_t entry[8]);

    // One record in a stored form. False when the file ended or held an
    // impossible record; the record is then left as it was. A form of 2 or
    // more reads form 2; a negative form reads nothing.
    bool ReadFrom(BinaryReader& file, int form);
    // Form 1 for 1, form 2 for every other number. False when a write failed
    // or a text is too long for its 16-bit count. With tagListAlways a record
    // that may carry a tag list always has one, empty when it has no tags, so
    // that no field after it can be taken for a list.
    bool WriteTo(BinaryWriter& file, int form, bool tagListAlways = false) const;
    // Moves over n records of a form, exactly as reading them would.
    static bool SkipRecords(BinaryReader& file, int form, int64_t n);
    // The tag list behind a record. A byte that is not a marker, or a count
    // above 10, is no list and the position is put back. A read given its
    // answers (BinaryReader::Parts) takes a list only where MeasureTags finds
    // a whole one and the answer takes it.
    bool ReadTags(BinaryReader& file);
    // The list when the record has tags, or always, empty when it has none.
    bool WriteTags(BinaryWriter& file, bool always = false) const;
    static bool SkipTags(BinaryReader& file);
    // Whether a whole list begins where file stands (a marker, a count of 0
    // to 10 and tags that fit in what is left), and its shape. The position
    // is put back and the reader never fails.
    static bool MeasureTags(BinaryReader& file, TagListShape& shape);
    // Old book kinds turned into the current ones after every read.
    void ConvertLegacyKind();

    // Equal fields, texts and tags.
    bool operator==(const TColorData& other) const;

private:
    void ClearForSetter();
    void SetBookColor(uint16_t kind, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                      uint8_t b);
    bool ReadForm0(BinaryReader& file);
    bool ReadForm1(BinaryReader& file);
    bool ReadForm2(BinaryReader& file);
    bool WriteForm1(BinaryWriter& file) const;
    bool WriteForm2(BinaryWriter& file, bool tagListAlways) const;
};

// The nearest-colour judge: smallest sum of the channel differences; an equal
// sum wins only with a strictly smaller largest single difference; the
// earlier candidate on a full tie.
class TSearchColor {
public:
    TSearchColor(uint8_t r, uint8_t g, uint8_t b) : R(r), G(g), B(b) {}
    // 2 exact, 1 better than every earlier candidate, 0 otherwise.
    int TestColor(uint8_t r, uint8_t g, uint8_t b);

    uint8_t R, G, B;
    uint16_t BestSum = 768;
    uint16_t BestLargest = 256;
};

// HLS: hue in degrees (kUndefinedHue for a grey), lightness and saturation 0..1.
void HlsToRgb(double h, double l, double s, uint8_t& r, uint8_t& g, uint8_t& b);
double HueToValue(double h, double m2, double m1);
void RgbToHls(uint8_t r, uint8_t g, uint8_t b, double& h, double& l, double& s);
double MinOf3(double a, double b, double c);
double MaxOf3(double a, double b, double c);

uint32_t PackRGB(uint8_t r, uint8_t g, uint8_t b); // COLORREF
void UnpackRGB(uint32_t colorref, uint8_t& r, uint8_t& g, uint8_t& b);
uint32_t HlsToColorRef(double h, double l, double s);
void ColorRefToHls(uint32_t colorref, double& h, double& l, double& s);
uint32_t HlsToRgbValue(double h, double l, double s); // 0x00RRGGBB
void RgbValueToHls(uint32_t value, double& h, double& l, double& s);
// Exchanges bytes 0 and 2 and clears byte 3: COLORREF <-> colour value.
uint32_t SwapRedBlue(uint32_t v);
// 15-bit colour (red in bits 10-14 of a colour value) to 24 bits: each field
// f widens to (f << 3) | (f >> 2); bit 15 is ignored.
uint32_t UnpackColor555(uint32_t v);
// 24-bit value to a 15-bit key, the top five bits of each byte, order kept.
uint16_t PackColor555(uint32_t v);
// Black for light colours (byte sum 384 or more), else white.
uint32_t ContrastTextColor(uint32_t v);
// An old 6-bit channel widened to 8 bits: v x 4 | v >> 4.
uint8_t Widen6BitChannel(uint8_t v);

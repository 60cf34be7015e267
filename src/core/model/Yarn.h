#pragma once
// Yarns: a strip picture of the yarn together with what it was made from
// (count system and count, resolution, strip size, core and exact thickness)
// and the tree of component yarns with their colours.
//
// Undyed yarns keep one byte a pixel: a code into the yarn's grade-colour
// table, seven shades of every yarn colour, so that a yarn keeps its relief
// when it is recoloured in another colourway. Dyed (scanned) yarns keep two
// bytes a pixel of direct RGB555 colour.
//
// The stored forms of a yarn: the yarn body inside design files and yarn
// files (".yan"), with the two older yarn file forms converted on reading.
#include "ErrorCode.h"
#include "Tclrutil.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;
class QImage;
class TIniFile;

// ---------------------------------------------------------------------------
// Count systems

// Bit 7 of a count system byte: 0 direct systems (a larger count is a thicker
// yarn), 1 indirect systems (a larger count is a finer yarn). Bits 0-6 are the
// index of the system within its group.
inline constexpr uint8_t kIndirectCountSystem = 0x80;

struct TYarnCountSystem {
    const char* Name;
    double Factor;
};

inline constexpr int kYarnCountSystemCount = 6;
// "Vor", "Denier" (direct); "Cotton", "Worsted", "Y.S.W.", "Linen" (indirect).
extern const std::array<TYarnCountSystem, kYarnCountSystemCount> YarnCountSystems;

// The row of a count system byte in YarnCountSystems; -1 for a byte that
// names none of the six systems.
int YarnCountSystemRow(uint8_t countSystem);

// The thickness in pixels of a yarn of a count, and the count of a yarn of a
// thickness, at a resolution and thickness factor m. Both give 0 for a count
// system outside the table and for a count, thickness, resolution or factor
// that is not above 0, so that no caller divides by zero.
double CountToThickness(uint16_t dpi, int16_t count, uint8_t countSystem, double m);
double ThicknessToCount(uint16_t dpi, int16_t thickness, uint8_t countSystem, double m);

// ---------------------------------------------------------------------------
// Program-wide values, set by the application frame at start

inline constexpr double kDefaultThicknessFactor = 0.4;
inline constexpr int kYarnShadeCount = 7;

// The thickness factor the yarn designer and scanner copy into new yarns.
extern double ThicknessFactor;
// The lightness offset of yarn shade -3 ... +3 at index shade + 3.
extern std::array<double, kYarnShadeCount> YarnBrightnessOffsets;

// The built-in offsets: -0.03 + 0.01 x index.
std::array<double, kYarnShadeCount> DefaultYarnBrightnessOffsets();
// Reads [YarnBrightness] "0" to "6" of a settings file ("status.ini") into
// YarnBrightnessOffsets, each key defaulting to its built-in offset.
void LoadYarnBrightnessOffsets(const TIniFile& ini);

// ---------------------------------------------------------------------------
// Model

enum TYarnType : uint8_t {
    ytNormal = 0,  // "Normal"
    ytMelange = 1, // "Melange": the colours mixed at random by their shares
    ytRainbow = 2, // "Rainbow": the colours follow one another in segments
};

// Dyed pixels with this bit set are empty.
inline constexpr uint16_t kEmptyDyedPixel = 0x8000;
// The most grade colours an 8-bit pixel code can name (5 bits).
inline constexpr int kMaxPixelGrades = 32;
// The deepest component tree a stored yarn may have. The yarn editors make
// a yarn and one level of components; the limit only keeps hostile files
// from nesting records without end.
inline constexpr int kMaxYarnTreeDepth = 16;

// The seven shades of one yarn colour: shade -3 ... +3 at index shade + 3,
// the middle one the base colour itself.
class TGradeColor {
public:
    std::array<TColorData, kYarnShadeCount> Shades;
    int32_t ColorNumber = 0;

    // Null for a shade outside -3 ... +3.
    TColorData* GetShade(int shade);
    const TColorData* GetShade(int shade) const;
    // Fills the seven shades from the base colour with the program's shade
    // offsets and stores the number.
    void SetColor(const TColorData& base, int32_t number);
};

// One table of grade colours: a yarn's own, or one colourway of a yarn slot,
// one entry per yarn colour in tree order.
using TGradeColorTable = std::vector<TGradeColor>;

struct InforPair {
    int16_t Index = 0; // position of the colour the pair belongs to
    int16_t Value = 0; // Melange: share in percent; Rainbow: segment length in pixels
    bool operator==(const InforPair&) const = default;
};

// One node of the component tree: the root is the yarn itself, its children
// the component yarns it is plied from.
class TYarnInfor {
public:
    TYarnInfor();
    TYarnInfor(const TYarnInfor&) = delete;
    TYarnInfor& operator=(const TYarnInfor&) = delete;
    TYarnInfor(TYarnInfor&&) noexcept = default;
    TYarnInfor& operator=(TYarnInfor&&) noexcept = default;
    ~TYarnInfor() = default;

    uint8_t YarnType = ytNormal; // 3 bits
    uint8_t PlyCount = 1;        // 3 bits; 2 or more: that many Children
    uint8_t TwistZ = 0;          // 1: Z ("Z Dir"), 0: S ("S Dir")
    uint8_t Hair = 0;            // 1: "Hair Effect"
    int16_t CountValue = 0;
    double Tpi = 0.0;
    std::vector<TColorData> Colors;
    std::vector<InforPair> Pairs;
    std::vector<TYarnInfor> Children;
    // A leaf's first entry in its yarn's GradeColors; not stored.
    int16_t FirstGrade = 0;

    int ColorCount() const { return static_cast<int>(Colors.size()); }
    int PairCount() const { return static_cast<int>(Pairs.size()); }
    bool IsPlied() const { return PlyCount >= 2; }

    // The four header fields in their stored byte: bits 0-2 YarnType, 3-5
    // PlyCount, 6 TwistZ, 7 Hair.
    uint8_t HeaderByte() const;
    void SetHeaderByte(uint8_t v);

    // Frees colours, pairs and children; the header fields stay.
    void Clear();
    // Copies the header fields, colours and pairs (each pair's Index becomes
    // its position); never the children, which the caller builds.
    void Assign(const TYarnInfor& source);

    // The stored component record and its children; colour records in form 1
    // for selector 1, else form 2, each with its tag list, or, listsAlways
    // false, a list only behind a record that has tags. 0, or 0x40000105 when
    // a write fails or the node cannot be stored (missing children, counts
    // beyond 16 bits).
    ErrorCode WriteData(BinaryWriter& file, int selector, bool listsAlways = true) const;
    // Reads a component record of a yarn body version (12-byte header below
    // 110, colour records in form 1 below 120) with its children. False, and
    // the node as it was, on a short or impossible record.
    bool ReadData(BinaryReader& file, int version);

private:
    bool ReadData(BinaryReader& file, int version, int depth);
};

class TYarnData {
public:
    TYarnData();
    TYarnData(const TYarnData&) = delete;
    TYarnData& operator=(const TYarnData&) = delete;
    TYarnData(TYarnData&&) noexcept = default;
    TYarnData& operator=(TYarnData&&) noexcept = default;
    ~TYarnData() = default;

    QString Name;
    uint8_t CountSystem = 0;
    int16_t Dpi = 0;
    int16_t StripWidth = 0;
    int16_t StripHeight = 0;
    int16_t CoreThickness = 0;
    double Thickness = 0.0; // pixels, unrounded
    double Factor = 0.0;    // thickness factor m
    uint8_t Dyed = 0;       // 0: 8-bit grade codes; else 16-bit RGB555
    TYarnInfor Infor;
    // StripWidth x StripHeight pixels from the top row, 1 byte a pixel for an
    // undyed yarn, else 2 bytes little-endian.
    std::vector<uint8_t> Pixels;
    TGradeColorTable GradeColors;

    int GradeCount() const { return static_cast<int>(GradeColors.size()); }
    int BytesPerPixel() const { return Dyed ? 2 : 1; }
    // StripWidth x StripHeight x BytesPerPixel, 0 for negative sizes.
    int64_t PixelBytes() const;

    // Frees a node's children, colours and pairs; its header fields stay.
    static void FreeYarnInfor(TYarnInfor& node);
    // start plus the number of colours of all leaves under the node.
    static int GetColorCount(const TYarnInfor& node, int start);
    // Gives every leaf its FirstGrade and sets the grade colours of its
    // colours, from a running index that begins at start; returns the next
    // free index.
    int SetColorIndexes(TYarnInfor& node, int start);
    // One grade colour per leaf colour, in tree order.
    void BuildGradeColors();
    // The tree, the pixels and the grade colours freed; the name and the
    // other fields stay.
    void Empty();

    // Draws the strip with its top-left pixel at (x, y), at most maxWidth
    // columns wide. An undyed yarn draws through the table given (a
    // colourway) or else its own grade colours, and draws nothing when it has
    // neither; empty pixels and codes outside the table draw white.
    void Draw(QImage& canvas, const TGradeColorTable* table, int x, int y, int maxWidth) const;

    // The yarn body at the file's position, with the name when asked: the
    // layout of version 110 for selector 1, else 120. A dyed yarn's Thickness
    // becomes its CoreThickness first. 0, or 0x40000105.
    ErrorCode WriteData(BinaryWriter& file, bool withName, int selector, bool listsAlways = true);
    // Reads a yarn body of a version into the yarn and builds its grade
    // colours. 0; 0x40000104 for a short or impossible body, 0x40000010 when
    // a buffer cannot be had. A failed read leaves the yarn as it was.
    ErrorCode LoadFromFile(BinaryReader& file, int version, bool withName);

    // Writes a yarn file: 'P', 'T', 120 and the body without the name. The
    // old file is replaced only when the whole new one was written.
    // 0x40000101 when the file cannot be created, 0x40000105 when a write
    // fails.
    ErrorCode SaveToFile(const QString& fileName);
    // Reads a yarn file of any form; the yarn takes the file name as its
    // name. The two older forms take their colours from the current design's
    // palette and fail with 0x40000104 when no design is open. 0x40000101
    // when the file cannot be opened; 0x40000104 for a short or corrupt file
    // (the yarn is then empty).
    ErrorCode LoadFromFile(const QString& fileName);

private:
    ErrorCode LoadFromPVFile(BinaryReader& file);
    ErrorCode LoadFromHeaderlessFile(BinaryReader& file);
};

// Body versions of a yarn.
inline constexpr int kYarnBodyVersion100 = 100;
inline constexpr int kYarnBodyVersion110 = 110;
inline constexpr int kYarnBodyVersion120 = 120;
// The version of the yarn files this program writes.
inline constexpr uint16_t kYarnFileVersion = 120;
// The resolution the older yarn forms imply.
inline constexpr int16_t kOldYarnDpi = 160;

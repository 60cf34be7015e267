#pragma once
// The yarn designer's rendering engine: a yarn's component tree becomes an
// 8-bit strip 80 rows high whose bytes name one of seven shades of one yarn
// colour (2 + 7 x colour + shade), or are empty (0 or 1). Components are
// rendered as shaded twisted bands into 16-bit work images, plied along a
// helix or side by side, centred in the strip, and given hair or the fancy
// rows of an earlier image.
//
// Everything here works on plain buffers and draws its random numbers from
// the generator it is handed, so a render can be repeated exactly.
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class TYarnData;
class TYarnInfor;

inline constexpr int kYarnStripHeight = 80;
inline constexpr int kMinStripWidth = 16;
inline constexpr int kMaxStripWidth = 3200;
inline constexpr int kDefaultStripWidth = 800;
// Strip bytes: 0 a pixel plying left unset, 1 the fill of a new strip.
inline constexpr uint8_t kStripEmpty = 1;

// random(n): a uniform integer 0 .. n - 1, 0 when n is not positive. Any
// function of that kind, or the program-wide sequence (Random.h), which a
// render steps in place rather than calling it once a draw; the numbers drawn
// are the same either way.
class YarnRandom {
public:
    YarnRandom() = default;
    template <class Draw>
    requires(!std::same_as<std::remove_cvref_t<Draw>, YarnRandom> &&
             std::is_invocable_r_v<int, Draw&, int>) YarnRandom(Draw draw)
        : Draw_(std::move(draw)) {}

    int operator()(int n) const { return Draw_(n); }
    explicit operator bool() const { return bool(Draw_); }
    bool IsProgramSequence() const { return ProgramSequence_; }

private:
    friend YarnRandom ProgramYarnRandom();
    std::function<int(int)> Draw_;
    bool ProgramSequence_ = false;
};
// The program-wide sequence (Random.h) as a YarnRandom.
YarnRandom ProgramYarnRandom();

// The strip value of shade 0..6 of grade colour c.
constexpr int StripValue(int colour, int shade) {
    return 2 + 7 * colour + shade;
}

// Sizes shared by every step of one render: index 0 the whole yarn, 1..4
// the plies.
struct YarnGeometry {
    int StripWidth = kDefaultStripWidth;
    std::array<int, 5> ThicknessPx{};
    std::array<int, 5> TwistLengthPx{};
    double YarnThickness = 0.0; // unrounded thickness of the whole yarn
};

// A 16-bit work image: bits 10-15 the component's first grade colour, bits
// 8-9 its type, bits 0-7 the strip value (1 for a notch); 0 never set.
struct YarnWorkImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint16_t> Pixels;

    YarnWorkImage() = default;
    YarnWorkImage(int width, int height)
        : Width(width), Height(height), Pixels(size_t(width) * size_t(height), 0) {}
    uint16_t& At(int x, int y) { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    uint16_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// The 8-bit strip, StripWidth x 80, every byte 1 when new.
struct YarnStrip {
    int Width = 0;
    std::vector<uint8_t> Bytes;

    YarnStrip() = default;
    explicit YarnStrip(int width)
        : Width(width), Bytes(size_t(width) * kYarnStripHeight, kStripEmpty) {}
    uint8_t& At(int x, int y) { return Bytes[size_t(y) * size_t(Width) + size_t(x)]; }
    uint8_t At(int x, int y) const { return Bytes[size_t(y) * size_t(Width) + size_t(x)]; }
    uint8_t* Row(int y) { return Bytes.data() + size_t(y) * size_t(Width); }
    const uint8_t* Row(int y) const { return Bytes.data() + size_t(y) * size_t(Width); }
};

// A strip width kept within 16..3200.
int ClampStripWidth(int width);

// Thickness and twist length of the whole yarn and each ply at the yarn's
// resolution, in its count system (plyCount plies under the root). A twist
// of 0 TPI or less counts as one twist per inch; every twist length is at
// least one pixel.
void CalcThickness(const TYarnData& yarn, int plyCount, YarnGeometry& geometry);

// The Melange choice table: entry i names the pair (colour offset) a pixel
// takes when random(100) draws i. Entries past the densities' sum keep the
// last pair.
void MakeMelangeTable(std::array<uint8_t, 100>& table, const TYarnInfor& node);

// Renders component 0 (the yarn itself) or ply 1..4 into the work image
// whose size the caller chose.
void RenderComponent(YarnWorkImage& area, const TYarnInfor& node, int twistLength,
                     const YarnRandom& random);

// Twists the rendered plies into the result image (StripWidth x
// ThicknessPx[0]); returns the twist slope (pixels along the yarn per row,
// 0 for plies laid side by side).
double Plying(YarnWorkImage& result, const std::vector<YarnWorkImage>& plies,
              const YarnGeometry& geometry, bool twistZ);

// Copies the work image into the middle rows of the strip, recolouring the
// Rainbow components.
void ConvertTo8Bit(const YarnWorkImage& work, YarnStrip& strip, const TYarnInfor& root,
                   double twistSlope);

// Palette entries 2 + 7 x c + s (0x00RRGGBB) from the yarn's grade colours,
// entry 1 white; the other entries keep what they held.
void SetStripPalette(const TYarnData& yarn, std::array<uint32_t, 256>& palette);

// ---------------------------------------------------------------------------
// Overlays

// The next direction of a hair from the previous one, and its step.
void HairStep(int& dx, int& dy, int& direction, bool twistZ, const YarnRandom& random);

// Random hairs out of both edges of a core coreThickness rows high.
void DrawHair(YarnStrip& strip, int coreThickness, int hairLength, int hairDensity, bool twistZ,
              const YarnRandom& random);

// The rows outside the core of a stored yarn (bytes colour x 8 + shade + 1,
// 0 empty; width x height) laid round the new core of coreThickness rows.
void DrawFancyStored(YarnStrip& strip, int coreThickness, const uint8_t* stored, int width,
                     int height);

// The rows outside the core of the image shown before (80 rows of width
// bytes, stride bytes apart), whose core was coreTop .. coreBottom - 1, laid
// round the new core.
void DrawFancyImage(YarnStrip& strip, int coreThickness, const uint8_t* earlier, int width,
                    int stride, int coreTop, int coreBottom);

// Tiles an 8-bit repeat (repeatWidth x 80) over the first stripWidth
// columns of a target (80 rows, stride bytes). With a snapshot (same layout
// as the target) the pixels outside the core keep the snapshot's coloured
// bytes ("Super").
void RepeatYarnImage8(uint8_t* target, int stride, int stripWidth, const uint8_t* repeat,
                      int repeatWidth, const uint8_t* snapshot, int snapshotStride,
                      int coreThickness);
// The same for 16-bit RGB555 pictures; strides in pixels.
void RepeatYarnImage15(uint16_t* target, int stride, int stripWidth, const uint16_t* repeat,
                       int repeatWidth);

// ---------------------------------------------------------------------------
// One whole render

struct YarnRenderInput {
    // Fancy checked and an earlier image exists: keep its rows outside the core.
    bool KeepFancy = false;
    int HairLength = 50;
    int HairDensity = 20;
    // The image shown before (80 rows) and its core, for a re-make.
    const uint8_t* Earlier = nullptr;
    int EarlierWidth = 0;
    int EarlierStride = 0;
    int CoreTop = 0;
    int CoreBottom = kYarnStripHeight;
};

struct YarnRenderResult {
    YarnStrip Strip;
    double TwistSlope = 0.0;
    int CoreTop = 0;
    int CoreBottom = 0;
};

// Renders the yarn (its tree, grade colours and core thickness set, the
// geometry from CalcThickness). A yarn whose pixel buffer is filled (being
// read) lends its rows outside the core when KeepFancy is set.
YarnRenderResult Simulation(const TYarnData& yarn, const YarnGeometry& geometry,
                            const YarnRenderInput& input, const YarnRandom& random);

// ---------------------------------------------------------------------------
// Strip and yarn file pixels

// The stored byte of a strip value: 0 for empty, colour x 8 + shade + 1.
constexpr uint8_t StoredPixelOf(uint8_t v) {
    return v <= 1 ? 0 : uint8_t(((v - 2) / 7) * 8 + (v - 2) % 7 + 1);
}
// The first strip row of a stored picture of a height, and the first stored
// row shown (a picture taller than the strip shows its middle rows).
int StripRowOfStored(int height);
int StoredRowShown(int height);
// The stored pixels (width x height) of rows (80 - height) div 2 onward of
// an 8-bit strip picture (stride bytes a row).
std::vector<uint8_t> StoredPixelsOfStrip(const uint8_t* strip, int stride, int width, int height);
// The same of a dyed (RGB555) picture, stride in pixels: white is stored
// as empty; two bytes a pixel, little-endian.
std::vector<uint8_t> StoredPixelsOfDyedStrip(const uint16_t* strip, int stride, int width,
                                             int height);

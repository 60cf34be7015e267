#include "SuckerPictures.h"

#include "Compress.h"
#include "File.h"
#include "MorvatBitmap.h"
#include "Palettes.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 240 x 300 pixels: an inch and a half by nearly two at 160 dots per inch,
// a third of it making the 80 x 100 thumbnail.
constexpr int kWidth = 240;
constexpr int kHeight = 300;
// The value that leaves the fabric as it is.
constexpr double kNeutral = 26.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A small generator of the pictures' own, so that a picture is the same
// whatever else draws random numbers.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    // -1 .. 1
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return double(state_ >> 8) / double(1u << 23) - 1.0;
    }

private:
    uint32_t state_;
};

using Relief = std::function<double(int x, int y, Noise& noise)>;

bool Fill(TMorvatBitmap& picture, const Relief& relief, uint32_t seed) {
    TPalette palette;
    SuckerPalette(palette);
    RGBQUAD quads[256];
    palette.GetRGBQuads(reinterpret_cast<uint8_t*>(quads), 256);
    if (!picture.Create(kWidth, kHeight, 8, quads)) return false;
    Noise noise(seed);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const double v = kNeutral + relief(x, y, noise);
            row[x] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return true;
}

// The classic pucker: crinkles across the stripe, about sixteen to the inch,
// wandering gently up and down along it.
double Pucker(int x, int y, Noise& noise) {
    const double wander =
        3.0 * std::sin(kTwoPi * x / kWidth) + 1.5 * std::sin(kTwoPi * 3 * x / kWidth);
    return 9.0 * std::sin(kTwoPi * (y + wander) / 10.0) + 2.0 * noise.Next();
}

// Fine crinkles: shallow and close, broken up more.
double FineCrinkle(int x, int y, Noise& noise) {
    const double wander = 2.0 * std::sin(kTwoPi * 2 * x / kWidth);
    return 6.0 * std::sin(kTwoPi * (y + wander) / 6.0) + 3.0 * noise.Next();
}

// Bold blisters: raised rounds in staggered rows, deep hollows between.
double Blister(int x, int y, Noise& noise) {
    const double across = std::sin(kTwoPi * x / 30.0);
    const double along = std::sin(kTwoPi * y / 25.0);
    const double stagger =
        std::sin(kTwoPi * (x + 15) / 30.0) * std::sin(kTwoPi * (y + 12.5) / 25.0);
    return 6.0 * across * along + 5.0 * stagger + 1.5 * noise.Next();
}

// Slanting waves, as a twisted seersucker yarn pulls the puckers askew.
double Wave(int x, int y, Noise& noise) {
    return 8.0 * std::sin(kTwoPi * (y + 0.25 * x) / 15.0) + 2.0 * noise.Next();
}

} // namespace

void SuckerPalette(TPalette& palette) {
    // Value 26 leaves the fabric alone, each step away from it lightens or
    // darkens it by a hundredth at the default concentration: shown as mid
    // grey, eight grey levels a step, black at 10 and white from 42 on.
    for (int v = 0; v < 256; ++v) {
        const auto grey = uint8_t(std::clamp(128 + (v - 26) * 8, 0, 255));
        palette.SetNormal(uint8_t(v), grey, grey, grey);
    }
    palette.SetUseColor(TPalette::kMaxUseColor);
}

std::vector<TSuckerPicture> StarterSuckerPictures() {
    auto make = [](Relief relief, uint32_t seed) {
        return [relief = std::move(relief), seed](TMorvatBitmap& picture) {
            return Fill(picture, relief, seed);
        };
    };
    return {
        {QStringLiteral("Sucker.apt"), make(Pucker, 1)},
        {QStringLiteral("Fine Crinkle.apt"), make(FineCrinkle, 2)},
        {QStringLiteral("Bold Blister.apt"), make(Blister, 3)},
        {QStringLiteral("Slanted Wave.apt"), make(Wave, 4)},
    };
}

bool WriteSuckerPicture(const QString& path, TMorvatBitmap& picture) {
    TPalette palette;
    SuckerPalette(palette);
    TMorvatBitmap thumbnail;
    MakeMorvatTag(thumbnail, picture, QRect(0, 0, picture.Width, picture.Height));
    if (!thumbnail.HasPixels()) return false;
    TMorvatFileHeader header;
    // Plain rows in one block, the form every reader of the program takes.
    header.Version = QbVersion('P', 'T', kMorvatFileVersion);
    header.Canvas.SizeType = cstUserDefined;
    header.Canvas.DPI = 160;
    header.Canvas.Width = picture.Width;
    header.Canvas.Height = picture.Height;
    header.BitsPerPixel = 8;
    header.Packing = kPackingZlib;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!SaveToMorvatFile(file, palette, header, thumbnail, picture, mfkAfterProcess)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

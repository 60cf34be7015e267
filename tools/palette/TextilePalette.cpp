// Writes the palette a new canvas opens with ("Textile.fcr" in the colour
// folder): entry 0 black and 1 white, the background; from entry 2 on, the
// entries the yarn arrangement gives to the colourways of new yarns in
// turn, first sixteen yarn colours of the starter library's kind, then a
// spread of hues at several lightnesses, and greys at the end.
//
//   quilba_palettegen <colour folder>
#include "Palettes.h"

#include <QColor>
#include <QDir>
#include <cstdio>

namespace {

struct Rgb {
    int r, g, b;
};

// Ecru, navy, red, forest, sky, gold, burgundy, charcoal, pink, camel, teal,
// orange, purple, olive, grey and near-black.
constexpr Rgb kYarnColours[] = {
    {232, 222, 196}, {28, 40, 92},    {190, 30, 40},   {34, 96, 52},
    {120, 176, 220}, {220, 170, 40},  {110, 24, 44},   {64, 64, 68},
    {236, 150, 172}, {192, 150, 100}, {30, 130, 130},  {240, 130, 30},
    {110, 50, 140},  {110, 112, 50},  {150, 150, 152}, {28, 28, 30},
};

constexpr int kHues = 18;
constexpr int kLightnesses = 13;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilba_palettegen <colour folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "quilba_palettegen: cannot create %s\n", argv[1]);
        return 1;
    }
    TPalette palette;
    palette.SetNormal(0, 0, 0, 0);
    palette.SetNormal(1, 255, 255, 255);
    int entry = 2;
    for (const Rgb& c : kYarnColours)
        palette.SetNormal(uint8_t(entry++), uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
    // Entries 18 .. 251: every hue from dark to light.
    for (int h = 0; h < kHues; ++h)
        for (int l = 0; l < kLightnesses; ++l) {
            const QColor c =
                QColor::fromHsl(h * 360 / kHues, 170, 30 + l * 200 / (kLightnesses - 1));
            palette.SetNormal(uint8_t(entry++), uint8_t(c.red()), uint8_t(c.green()),
                              uint8_t(c.blue()));
        }
    // Entries 252 .. 254 greys, 255 white.
    for (const int grey : {64, 128, 192})
        palette.SetNormal(uint8_t(entry++), uint8_t(grey), uint8_t(grey), uint8_t(grey));
    palette.SetNormal(255, 255, 255, 255);
    palette.SetColorCount(TPalette::kMaxColorCount);
    palette.SetUseColor(1);
    if (entry != 255 || palette.SaveToFile(folder + QStringLiteral("/Textile.fcr")) != 0) {
        std::fprintf(stderr, "quilba_palettegen: cannot write %s/Textile.fcr\n", argv[1]);
        return 1;
    }
    return 0;
}

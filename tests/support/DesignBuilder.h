#pragma once
// Small woven designs built in code for the plan, design window and main
// window tests: yarns of a few pixels, arrangement rows, a weave pattern,
// and the pixels of a canvas. Header-only over the core's public headers,
// so that every test area that links the plan can use it.
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "Yarn.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testdesign {

inline TColorData Colour(int r, int g, int b) {
    TColorData c;
    c.SetNormal(uint8_t(r), uint8_t(g), uint8_t(b));
    return c;
}

// An undyed yarn of one colour per entry of `colours`: a picture `width`
// long and `height` across whose pixels are given (colour x 8 + shade + 4,
// 0 for none), or all colour 0 at the middle shade when none are given.
inline std::unique_ptr<TYarnData> MakeYarn(int width, int height, int core, double thickness,
                                           const std::vector<TColorData>& colours,
                                           std::vector<uint8_t> pixels = {}) {
    auto y = std::make_unique<TYarnData>();
    y->Dpi = 160;
    y->StripWidth = int16_t(width);
    y->StripHeight = int16_t(height);
    y->CoreThickness = int16_t(core);
    y->Thickness = thickness;
    y->Infor.PlyCount = 1;
    y->Infor.Colors = colours;
    if (pixels.empty()) pixels.assign(size_t(width * height), 4);
    y->Pixels = std::move(pixels);
    y->BuildGradeColors();
    return y;
}

// Puts a yarn into a slot with its own colours as colourway 0.
inline void SetSlot(TPlan& plan, int slot, std::unique_ptr<TYarnData> yarn) {
    TYarnChoice& choice = plan.yarnArrange->Slots[size_t(slot)];
    if (!yarn->Dyed) choice.Colorways[0] = yarn->GradeColors;
    choice.Yarn = std::move(yarn);
}

// A stripe of `threads` threads at `density` per inch, as wide as they lie
// unless a width is given.
inline YarnArrayRow Row(int code, int threads, double density, int repeat = 1,
                        uint8_t mode = rmNormal, double width = -1) {
    YarnArrayRow row;
    row.YarnCode = uint8_t(code);
    row.ThreadCount = threads;
    row.DensityPerInch = density;
    row.RepeatCount = repeat;
    row.RepeatMode = mode;
    row.StripeWidth = width >= 0 ? width : (density > 0 ? threads / density : 0.0);
    return row;
}

// The pattern weave: `cells` row by row, `ends` wide.
inline void SetPattern(TPlan& plan, int ends, int picks, const std::vector<uint8_t>& cells) {
    TTextureChoice& pattern = plan.textureArrange->Slots[TTextureArrange::kPatternSlot];
    pattern.Width = int16_t(ends);
    pattern.Height = int16_t(picks);
    pattern.Cells = cells;
    plan.textureArrange->HasArrangement = 1;
}

inline void MarkReady(TPlan& plan) {
    plan.yarnArrange->WarpReady = 1;
    plan.yarnArrange->WeftReady = 1;
}

// A canvas's pixels, rows from the top.
inline std::vector<uint16_t> Pixels(const TMorvatBitmap& bitmap) {
    std::vector<uint16_t> out;
    for (int y = 0; y < bitmap.Height; ++y) {
        const int stored = bitmap.BottomUp ? bitmap.Height - 1 - y : y;
        const auto* row = reinterpret_cast<const uint16_t*>(bitmap.ScanLine(stored));
        out.insert(out.end(), row, row + bitmap.Width);
    }
    return out;
}

} // namespace testdesign

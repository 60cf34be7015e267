#pragma once
// Designs built in code for the benchmarks of the plan and of the design
// window: a window record over a canvas, shaded yarns, stripes, the twill.
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"

#include <cstdint>
#include <memory>

// A design window record over a 16-bit bottom-up canvas of the size, with a
// white background and an empty plan; current while it lives.
class BenchWindow : public TMainImageRecord {
public:
    BenchWindow(int32_t width, int32_t height) {
        canvas.SetBottomUp(true);
        canvas.Create(width, height, 16, nullptr);
        canvasBitmap = &canvas;
        canvasInfo.Width = width;
        canvasInfo.Height = height;
        palette = std::make_unique<TPalette>();
        palette->SetNormal(1, 255, 255, 255);
        plan = std::make_unique<TPlan>();
        SetMainImageForm(this);
    }
    TMorvatBitmap canvas;
};

inline TColorData Colour(int r, int g, int b) {
    TColorData c;
    c.SetNormal(uint8_t(r), uint8_t(g), uint8_t(b));
    return c;
}

// Undyed yarns in slots 0 to count - 1, 160 pixels long and `height` across
// round a core of 5, each of three colours: colour(slot, c) gives colour c
// of a slot, pixel(x, y) the picture (colour x 8 + shade + 4).
template <typename ColourOf, typename PixelOf>
void AddShadedYarns(TPlan& plan, int count, int height, ColourOf colour, PixelOf pixel) {
    for (int slot = 0; slot < count; ++slot) {
        auto yarn = std::make_unique<TYarnData>();
        yarn->StripWidth = 160;
        yarn->StripHeight = int16_t(height);
        yarn->CoreThickness = 5;
        yarn->Thickness = 5.0;
        yarn->Infor.PlyCount = 1;
        for (int c = 0; c < 3; ++c)
            yarn->Infor.Colors.push_back(colour(slot, c));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 160; ++x)
                yarn->Pixels.push_back(uint8_t(pixel(x, y)));
        yarn->BuildGradeColors();
        TYarnChoice& choice = plan.yarnArrange->Slots[size_t(slot)];
        choice.Colorways[0] = yarn->GradeColors;
        choice.Yarn = std::move(yarn);
    }
}

// Stripes of 8 threads at 32 per inch, 40 pixels each at 160 dots per inch,
// on both sides, taking the first `yarns` yarns in turn: the warp from
// yarn 0, the weft from yarn 1.
inline void AddStripes(TPlan& plan, int stripes, int yarns) {
    for (int side = 0; side < 2; ++side) {
        TYarnRowList rows;
        for (int i = 0; i < stripes; ++i) {
            YarnArrayRow row;
            row.YarnCode = MakeYarnCode((i + side) % yarns, 0);
            row.ThreadCount = 8;
            row.DensityPerInch = 32;
            row.StripeWidth = 0.25;
            row.RepeatCount = 1;
            rows.push_back(row);
        }
        plan.yarnArrange->Rows[size_t(side)] = rows;
    }
}

// The 2/2 twill as the pattern weave; with its yarns and rows the design is
// then ready to weave.
inline void WeaveInTwill(TPlan& plan) {
    TTextureChoice& twill = plan.textureArrange->Slots[TTextureArrange::kPatternSlot];
    twill.Width = 4;
    twill.Height = 4;
    twill.Cells = {1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1};
    plan.textureArrange->HasArrangement = 1;
    plan.yarnArrange->WarpReady = 1;
    plan.yarnArrange->WeftReady = 1;
}

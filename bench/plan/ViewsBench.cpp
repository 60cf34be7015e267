// Showing the fabric: one woven repeat (320 x 320 pixels) tiled over an A4
// and an A0 canvas at 160 dots per inch, front and back; and recolouring one
// yarn colour of the A4 design (colouring the repeat again and tiling it).
// Items are canvas pixels drawn.
#include "MainImageRecord.h"
#include "Palettes.h"
#include "Plan.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kA4Width = 1323, kA4Height = 1871;
constexpr int32_t kA0Width = 5297, kA0Height = 7494;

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

// Two undyed yarns of three colours, 160 pixels long and 5 across; eight
// stripes of 8 threads at 32 per inch on each side: a repeat of 320 pixels.
void MakeDesign(TPlan& plan) {
    for (int slot = 0; slot < 2; ++slot) {
        auto yarn = std::make_unique<TYarnData>();
        yarn->StripWidth = 160;
        yarn->StripHeight = 5;
        yarn->CoreThickness = 5;
        yarn->Thickness = 5.0;
        yarn->Infor.PlyCount = 1;
        for (int c = 0; c < 3; ++c) {
            TColorData colour;
            colour.SetNormal(uint8_t(120 * slot + 30 * c), uint8_t(200 - 60 * slot),
                             uint8_t(90 + 50 * c));
            yarn->Infor.Colors.push_back(colour);
        }
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 160; ++x)
                yarn->Pixels.push_back(uint8_t(((x / 20 + y) % 3) * 8 + 4));
        yarn->BuildGradeColors();
        TYarnChoice& choice = plan.yarnArrange->Slots[size_t(slot)];
        choice.Colorways[0] = yarn->GradeColors;
        choice.Yarn = std::move(yarn);
    }
    for (int side = 0; side < 2; ++side) {
        TYarnRowList rows;
        for (int i = 0; i < 8; ++i) {
            YarnArrayRow row;
            row.YarnCode = MakeYarnCode((i + side) % 2, 0);
            row.ThreadCount = 8;
            row.DensityPerInch = 32;
            row.StripeWidth = 0.25;
            row.RepeatCount = 1;
            rows.push_back(row);
        }
        plan.yarnArrange->Rows[size_t(side)] = rows;
    }
    TTextureChoice& twill = plan.textureArrange->Slots[TTextureArrange::kPatternSlot];
    twill.Width = 4;
    twill.Height = 4;
    twill.Cells = {1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1};
    plan.textureArrange->HasArrangement = 1;
    plan.yarnArrange->WarpReady = 1;
    plan.yarnArrange->WeftReady = 1;
}

void Show(benchmark::State& state, int32_t width, int32_t height, bool back) {
    BenchWindow window(width, height);
    TPlan& plan = *window.plan;
    MakeDesign(plan);
    if (!plan.MakeWeaving(&window.canvas, 0xFFFFFF, 2, 160)) {
        state.SkipWithError("weaving failed");
        return;
    }
    for (auto _ : state) {
        if (back)
            plan.DrawBack(&window.canvas, 160);
        else
            plan.DrawFront(&window.canvas, 160);
        benchmark::DoNotOptimize(window.canvas.ScanLine(0));
    }
    state.counters["repeat_px"] = double(plan.frontPattern->Width) * plan.frontPattern->Height;
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

void BM_ShowFrontA4(benchmark::State& state) {
    Show(state, kA4Width, kA4Height, false);
}
void BM_ShowBackA4(benchmark::State& state) {
    Show(state, kA4Width, kA4Height, true);
}
void BM_ShowFrontA0(benchmark::State& state) {
    Show(state, kA0Width, kA0Height, false);
}
void BM_ShowBackA0(benchmark::State& state) {
    Show(state, kA0Width, kA0Height, true);
}

// One yarn colour changed, then the front recoloured and tiled again.
void BM_RecolourOneYarnColourA4(benchmark::State& state) {
    BenchWindow window(kA4Width, kA4Height);
    TPlan& plan = *window.plan;
    MakeDesign(plan);
    if (!plan.MakeWeaving(&window.canvas, 0xFFFFFF, 2, 160)) {
        state.SkipWithError("weaving failed");
        return;
    }
    TGradeColor& grade = (*plan.yarnArrange->Slots[0].Colorways[0])[1];
    int step = 0;
    for (auto _ : state) {
        TColorData colour;
        colour.SetNormal(uint8_t(step * 7), 40, uint8_t(255 - step * 5));
        grade.SetColor(colour, 5);
        plan.ChangeColorFront(&window.canvas, 0xFFFFFF, false);
        ++step;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kA4Width) * kA4Height);
}

} // namespace

BENCHMARK(BM_ShowFrontA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBackA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFrontA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBackA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolourOneYarnColourA4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The weaving simulation front and back: an A4 canvas at 160 dots per inch
// with a small repeat (160 x 160) and a large design (2000 x 2000 at 160 on
// a canvas that holds it), and both designs at 480 dots per inch for
// printing. Items are repeat pixels woven.
#include "MainImageRecord.h"
#include "Palettes.h"
#include "Plan.h"

#include <benchmark/benchmark.h>

namespace {

// A4 at 160 and 480 dots per inch; A2 at 160 holds the large repeat.
constexpr int32_t kA4Width = 1323, kA4Height = 1871;
constexpr int32_t kA2Width = 2640, kA2Height = 3744;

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

// Four undyed yarns 160 pixels long and 9 across (a core of 5 and two hair
// rows each side), their colours changing along the yarn.
void AddYarns(TPlan& plan) {
    for (int slot = 0; slot < 4; ++slot) {
        auto yarn = std::make_unique<TYarnData>();
        yarn->StripWidth = 160;
        yarn->StripHeight = 9;
        yarn->CoreThickness = 5;
        yarn->Thickness = 5.0;
        yarn->Infor.PlyCount = 1;
        for (int c = 0; c < 3; ++c) {
            TColorData colour;
            colour.SetNormal(uint8_t(60 * slot + 20 * c), uint8_t(200 - 40 * slot),
                             uint8_t(90 + 50 * c));
            yarn->Infor.Colors.push_back(colour);
        }
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 160; ++x)
                yarn->Pixels.push_back(uint8_t(((x / 20 + y) % 3) * 8 + 4 + (x + y) % 3 - 1));
        yarn->BuildGradeColors();
        TYarnChoice& choice = plan.yarnArrange->Slots[size_t(slot)];
        choice.Colorways[0] = yarn->GradeColors;
        choice.Yarn = std::move(yarn);
    }
}

// Stripes of 8 threads at 32 per inch: 40 pixels each at 160 dots per inch.
void AddRows(TPlan& plan, int stripes) {
    for (int side = 0; side < 2; ++side) {
        TYarnRowList rows;
        for (int i = 0; i < stripes; ++i) {
            YarnArrayRow row;
            row.YarnCode = MakeYarnCode((i + side) % 4, 0);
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

void Weave(benchmark::State& state, int32_t width, int32_t height, int stripes, int32_t dpi,
           bool normalMode) {
    BenchWindow window(width, height);
    TPlan& plan = *window.plan;
    AddYarns(plan);
    AddRows(plan, stripes);
    plan.option.modeFlag = normalMode ? 1 : 0;
    plan.option.tension = normalMode ? 20 : 50;
    plan.MakeWeaving(&window.canvas, 0xFFFFFF, 2, 160); // fits the screen repeat first
    if (dpi >= TPlan::kHighDpi) plan.MakeYarnImages(dpi);
    int64_t pixels = 0;
    for (auto _ : state) {
        if (!plan.MakeWeaving(nullptr, 0xFFFFFF, 2, dpi)) {
            state.SkipWithError("weaving failed");
            return;
        }
        const bool high = dpi >= TPlan::kHighDpi;
        pixels = int64_t(high ? plan.highRepeatPx[0] : plan.lowRepeatPx[0]) *
                 (high ? plan.highRepeatPx[1] : plan.lowRepeatPx[1]);
    }
    state.counters["repeat_px"] = double(pixels);
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_A4At160SmallRepeat(benchmark::State& state) {
    Weave(state, kA4Width, kA4Height, 4, 160, false);
}
void BM_LargeRepeat2000At160(benchmark::State& state) {
    Weave(state, kA2Width, kA2Height, 50, 160, false);
}
void BM_LargeRepeat2000At160NormalMode(benchmark::State& state) {
    Weave(state, kA2Width, kA2Height, 50, 160, true);
}
void BM_A4At480SmallRepeat(benchmark::State& state) {
    Weave(state, kA4Width, kA4Height, 4, 480, false);
}
void BM_A4At480LargeRepeat(benchmark::State& state) {
    Weave(state, kA4Width, kA4Height, 50, 480, false);
}

} // namespace

BENCHMARK(BM_A4At160SmallRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRepeat2000At160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRepeat2000At160NormalMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4At480SmallRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4At480LargeRepeat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The weaving simulation front and back: an A4 canvas at 160 dots per inch
// with a small repeat (160 x 160) and a large design (2000 x 2000 at 160 on
// a canvas that holds it), and both designs at 480 dots per inch for
// printing. Items are repeat pixels woven.
#include "BenchDesign.h"

#include <benchmark/benchmark.h>

namespace {

// A4 at 160 and 480 dots per inch; A2 at 160 holds the large repeat.
constexpr int32_t kA4Width = 1323, kA4Height = 1871;
constexpr int32_t kA2Width = 2640, kA2Height = 3744;

// Four undyed yarns 160 pixels long and 9 across (a core of 5 and two hair
// rows each side), their colours changing along the yarn.
void AddYarns(TPlan& plan) {
    AddShadedYarns(
        plan, 4, 9,
        [](int slot, int c) { return Colour(60 * slot + 20 * c, 200 - 40 * slot, 90 + 50 * c); },
        [](int x, int y) { return ((x / 20 + y) % 3) * 8 + 4 + (x + y) % 3 - 1; });
}

void Weave(benchmark::State& state, int32_t width, int32_t height, int stripes, int32_t dpi,
           bool normalMode) {
    BenchWindow window(width, height);
    TPlan& plan = *window.plan;
    AddYarns(plan);
    AddStripes(plan, stripes, 4);
    WeaveInTwill(plan);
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

// Showing the fabric: one woven repeat (320 x 320 pixels) tiled over an A4
// and an A0 canvas at 160 dots per inch, front and back; and recolouring one
// yarn colour of the A4 design (colouring the repeat again and tiling it),
// against its warm floor measured in the same run: writing once (by the C
// library's fill and by plain stores, the faster; see FloorWrite.h) the
// bytes it must write, the front pattern and the canvas, where they already
// are; each reported by its median of the thread's processor time. Items are
// canvas pixels drawn.
#include "BenchDesign.h"
#include "FloorWrite.h"
#include "ThreadTime.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The rows of a bitmap written once; bottom-up or not, they lie together
// from the lower address on.
double WriteOnce(const TMorvatBitmap& bitmap, int value, FloorWay way) {
    const double start = ThreadSeconds();
    uint8_t* first = std::min(bitmap.ScanLine(0), bitmap.ScanLine(bitmap.Height - 1));
    FloorWrite(first, value, size_t(bitmap.GetBytesPerLine()) * size_t(bitmap.Height), way);
    benchmark::DoNotOptimize(first);
    return ThreadSeconds() - start;
}

constexpr int32_t kA4Width = 1323, kA4Height = 1871;
constexpr int32_t kA0Width = 5297, kA0Height = 7494;

// Two undyed yarns of three colours, 160 pixels long and 5 across; eight
// stripes of 8 threads at 32 per inch on each side: a repeat of 320 pixels.
void MakeDesign(TPlan& plan) {
    AddShadedYarns(
        plan, 2, 5,
        [](int slot, int c) { return Colour(120 * slot + 30 * c, 200 - 60 * slot, 90 + 50 * c); },
        [](int x, int y) { return ((x / 20 + y) % 3) * 8 + 4; });
    AddStripes(plan, 8, 2);
    WeaveInTwill(plan);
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
    std::vector<double> recolours;
    FloorSamples floors;
    for (auto _ : state) {
        TColorData colour;
        colour.SetNormal(uint8_t(step * 7), 40, uint8_t(255 - step * 5));
        grade.SetColor(colour, 5);
        const double start = ThreadSeconds();
        plan.ChangeColorFront(&window.canvas, 0xFFFFFF, false);
        recolours.push_back(ThreadSeconds() - start);
        state.SetIterationTime(recolours.back());
        if (!plan.frontPattern) {
            state.SkipWithError("no front pattern");
            return;
        }
        for (const FloorWay way : kFloorWays)
            floors.Add(way, WriteOnce(*plan.frontPattern, step & 0xFF, way) +
                                WriteOnce(window.canvas, step & 0xFF, way));
        ++step;
    }
    const double recolour = Median(recolours), floor = floors.Median();
    state.counters["recolour_ms"] = recolour * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = floor > 0 ? recolour / floor : 0;
    state.SetItemsProcessed(state.iterations() * int64_t(kA4Width) * kA4Height);
}

} // namespace

BENCHMARK(BM_ShowFrontA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBackA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFrontA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBackA0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecolourOneYarnColourA4)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Rendering a full-length yarn strip (3200 columns) of a two-ply yarn, one
// ply a Melange, with hair, at 160 and at 480 dpi (the higher resolution
// makes the plies and the core three times thicker). The floor is one pass
// that writes every byte of the strip and of the plied work image once, the
// least any render must do; the ratio to it is printed as "xFloor".
#include "Random.h"
#include "Yarn.h"
#include "YarnRender.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

TYarnData TwoPlyMelange(int16_t dpi) {
    TYarnData yarn;
    yarn.Dpi = dpi;
    yarn.Infor.PlyCount = 2;
    yarn.Infor.Tpi = 5;
    yarn.Infor.Hair = 1;
    yarn.Infor.CountValue = 1200;
    yarn.Infor.Children.resize(2);
    for (int i = 0; i < 2; ++i) {
        TYarnInfor& ply = yarn.Infor.Children[size_t(i)];
        ply.CountValue = 600;
        ply.Tpi = 4;
        ply.YarnType = i == 0 ? ytMelange : ytNormal;
        for (int c = 0; c <= (i == 0 ? 1 : 0); ++c) {
            TColorData colour;
            colour.SetNormal(uint8_t(200 * c), 80, 160);
            ply.Colors.push_back(colour);
            if (i == 0) ply.Pairs.push_back({int16_t(c), int16_t(c == 0 ? 60 : 40)});
        }
    }
    yarn.BuildGradeColors();
    return yarn;
}

double FloorSeconds(int width, int coreRows) {
    std::vector<uint8_t> strip(size_t(width) * kYarnStripHeight);
    std::vector<uint16_t> work(size_t(width) * size_t(coreRows));
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::fill(work.begin(), work.end(), uint16_t(i));
        std::memset(strip.data(), i, strip.size());
        benchmark::DoNotOptimize(strip.data());
        benchmark::DoNotOptimize(work.data());
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_RenderStrip(benchmark::State& state) {
    TYarnData yarn = TwoPlyMelange(int16_t(state.range(0)));
    YarnGeometry geometry;
    geometry.StripWidth = kMaxStripWidth;
    CalcThickness(yarn, 2, geometry);
    yarn.CoreThickness = int16_t(std::min(geometry.ThicknessPx[0], kYarnStripHeight));
    const double floor = FloorSeconds(geometry.StripWidth, geometry.ThicknessPx[0]);
    // The program's own sequence, as the yarn designer renders with it.
    QbRandom::SetState(1);
    const YarnRandom random = ProgramYarnRandom();
    YarnRenderInput input;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        YarnRenderResult result = Simulation(yarn, geometry, input, random);
        benchmark::DoNotOptimize(result.Strip.Bytes.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["xFloor"] = total / double(state.iterations()) / floor;
    state.counters["coreRows"] = geometry.ThicknessPx[0];
}

} // namespace

BENCHMARK(BM_RenderStrip)->Arg(160)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

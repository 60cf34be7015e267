// Detail mode of the weave designer on its largest weave, 999 x 999: the
// threading and lifting plan derived from the weave (ends grouped by their
// cells) and the weave recomputed from them. The floor is one pass over the
// weave's cells end by end, the least any grouping of the ends must do; the
// ratio to it is printed as the counter "xFloor".
#include "BenchWeaves.h"
#include "DesignerDetail.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>

namespace {

constexpr int32_t kSize = 999;

TWeaveGrid DistinctEnds() {
    return DistinctEndsWeave(kSize);
}

// Reads every cell end by end and sums them.
int64_t FloorPass(const TWeaveGrid& weave) {
    int64_t sum = 0;
    for (int32_t e = 0; e < weave.Width; ++e)
        for (int32_t p = 0; p < weave.Height; ++p)
            sum += weave.At(e, p);
    return sum;
}

double FloorSeconds(const TWeaveGrid& weave) {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FloorPass(weave));
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_SetDetailImage999(benchmark::State& state) {
    const TWeaveGrid weave = DistinctEnds();
    const double floor = FloorSeconds(weave);
    TWeaveGrid threading(kSize, kMaxDetailShafts), lift(kMaxDetailShafts, kSize);
    if (SetDetailImage(weave, threading, lift) != kSize) state.SkipWithError("ends alike");
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SetDetailImage(weave, threading, lift));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["xFloor"] = total / double(state.iterations()) / floor;
}

void BM_CenterImageChange999(benchmark::State& state) {
    TWeaveGrid weave = DistinctEnds();
    const double floor = FloorSeconds(weave);
    TWeaveGrid threading(kSize, kMaxDetailShafts), lift(kMaxDetailShafts, kSize);
    SetDetailImage(weave, threading, lift);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CenterImageChange(threading, lift, weave));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["xFloor"] = total / double(state.iterations()) / floor;
}

} // namespace

BENCHMARK(BM_SetDetailImage999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CenterImageChange999)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

// The weaving simulation as a designer meets it: one plan woven again and
// again after small changes of the arrangement (a stripe changing its yarn),
// on an A4 canvas at 160 dots per inch with a small repeat (160 x 160) and a
// repeat as large as the canvas, a large design (2000 x 2000 at 160 on a
// canvas that holds it), and A4 at 480 dots per inch for printing. At 160
// the front view is drawn on the canvas after each weave, as it is after
// every edit. Each item prints two floors measured in the same run, writing
// once the buffers (by the C library's fill and by plain stores, the faster;
// see FloorWrite.h): `floor_ms` those whose bytes are results that
// must exist (the two side maps, the pattern bitmap and, with the view, the
// canvas), which the goal's `ratio` is against; `floor_all_ms` everything
// the weave writes today, the warp and weft layers (or the bands of rows
// that stand for them) and, where the weave uses it, the Exact Size
// temporary added (`ratio_all`). The plan's own buffers are
// written where it keeps them, in blocks taking turns with the weaves, each
// reported by its median. The first weave of a process is measured on
// memory handed back to the system, against the floor on such fresh memory,
// at A4 and A0.
// Times are the thread's processor time; items are repeat pixels woven.
#include "BenchDesign.h"
#include "FloorWrite.h"
#include "TPMemory.h"
#include "ThreadTime.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <deque>
#include <iterator>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

// A4 at 160 dots per inch; A2 at 160 holds the large repeat; A0 at 160.
constexpr int32_t kA4Width = 1323, kA4Height = 1871;
constexpr int32_t kA2Width = 2640, kA2Height = 3744;
constexpr int32_t kA0Width = 5297, kA0Height = 7494;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kFrontView = 0;

// The thread's processor time.
struct Clock {
    using time_point = double;
    static double now() { return ThreadSeconds(); }
};

double Seconds(Clock::time_point from) {
    return Clock::now() - from;
}

// Four undyed yarns 160 pixels long and 9 across (a core of 5 and two hair
// rows each side), their colours changing along the yarn.
void AddYarns(TPlan& plan) {
    AddShadedYarns(
        plan, 4, 9,
        [](int slot, int c) { return Colour(60 * slot + 20 * c, 200 - 40 * slot, 90 + 50 * c); },
        [](int x, int y) { return ((x / 20 + y) % 3) * 8 + 4 + (x + y) % 3 - 1; });
}

struct Design {
    int32_t width, height; // the canvas
    int stripes;
    int32_t dpi;
    bool normalMode;
};

// A design window with the design ready to weave, its repeat fitted to
// the screen.
std::unique_ptr<BenchWindow> MakeDesign(const Design& design) {
    auto window = std::make_unique<BenchWindow>(design.width, design.height);
    TPlan& plan = *window->plan;
    AddYarns(plan);
    AddStripes(plan, design.stripes, 4);
    WeaveInTwill(plan);
    plan.option.modeFlag = design.normalMode ? 1 : 0;
    plan.option.tension = design.normalMode ? 20 : 50;
    return window;
}

// One buffer a weave fills: its address where the plan keeps it after the
// weave, else none (the floor then writes one of its own of that size).
struct Filled {
    uint8_t* data;
    size_t size;
    bool result; // a result that must exist, not a scratch layer
};

Filled KeptMap(TYarnMap* map, size_t size, bool result) {
    if (!map || !map->IsAllocated()) return {nullptr, size, result};
    const bool locked = map->Elements() != nullptr;
    auto* cells = reinterpret_cast<uint8_t*>(map->Lock());
    if (!locked) map->Unlock();
    return {cells, size, result};
}

Filled Pixels(const TMorvatBitmap& bitmap) {
    // Bottom-up or not, the rows lie together from the lower address on.
    uint8_t* first = std::min(bitmap.ScanLine(0), bitmap.ScanLine(bitmap.Height - 1));
    return {first, size_t(bitmap.GetBytesPerLine()) * size_t(bitmap.Height), true};
}

// The buffers the last weave filled, and the canvas where the view is drawn.
std::vector<Filled> FilledBuffers(TPlan& plan, int32_t dpi, const TMorvatBitmap* canvas) {
    const bool high = dpi >= TPlan::kHighDpi;
    TYarnMap* front = high ? plan.frontMapHigh.get() : plan.frontMap.get();
    TYarnMap* back = high ? plan.backMapHigh.get() : plan.backMap.get();
    TMorvatBitmap* pattern = high ? plan.frontPatternHigh.get() : plan.frontPattern.get();
    if (!front || !pattern) return {};
    const auto map = size_t(front->Width()) * size_t(front->Height()) * 2;
    // Warp and weft layers, whole where hair is laid over them, otherwise
    // the bands of rows the crossing walk works through; front and back
    // maps, the pattern.
    const auto layer = [&plan, map](TYarnMap* whole, int side) {
        auto& band = plan.layerBands[size_t(side)];
        if ((!whole || !whole->IsAllocated()) && !band.empty())
            return Filled{reinterpret_cast<uint8_t*>(band.data()), band.size() * 2, false};
        return KeptMap(whole, map, false);
    };
    std::vector<Filled> buffers{layer(plan.warpLayer.get(), 0), layer(plan.weftLayer.get(), 1),
                                KeptMap(front, map, true), KeptMap(back, map, true)};
    buffers.push_back(Pixels(*pattern));
    if (canvas) buffers.push_back(Pixels(*canvas));
    // Exact Size goes through rows of its own, except where every group of
    // both sides keeps its pixels: then each row goes straight into the
    // pattern.
    const auto keepsPixels = [](const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
        if (a.empty() || a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] <= 0 || a[i] != b[i]) return false;
        return true;
    };
    const auto& tableA = high ? plan.highTableA : plan.lowTableA;
    const auto& tableB = high ? plan.highTableB : plan.lowTableB;
    const bool rowsDirect = keepsPixels(tableA[0], tableB[0]) && keepsPixels(tableA[1], tableB[1]);
    if (plan.option.IsExactSize() && !rowsDirect) {
        const int32_t width = high ? plan.highRepeatPx[0] : plan.lowRepeatPx[0];
        const int32_t height = high ? plan.highExactPx[1] : plan.lowExactPx[1];
        const size_t cells = size_t(width) * size_t(height);
        const bool kept = plan.patternRows.size() == cells;
        buffers.push_back({kept ? reinterpret_cast<uint8_t*>(plan.patternRows.data()) : nullptr,
                           cells * 2, false});
    }
    return buffers;
}

// The floor on memory already in the process: the very buffers the weave
// filled, which it writes whole again before it reads them, and buffers of
// its own for those the plan let go.
struct WarmFloor {
    explicit WarmFloor(std::vector<Filled> filled) : buffers(std::move(filled)) {
        for (Filled& buffer : buffers)
            if (!buffer.data) buffer.data = own.emplace_back(buffer.size, uint8_t(1)).data();
    }
    // The floor once: every buffer written whole, or only the results.
    double Write(int value, bool resultsOnly, FloorWay way) {
        const auto start = Clock::now();
        for (const Filled& buffer : buffers) {
            if (resultsOnly && !buffer.result) continue;
            FloorWrite(buffer.data, value & 0xFF, buffer.size, way);
            benchmark::DoNotOptimize(buffer.data);
        }
        return Seconds(start);
    }
    std::vector<Filled> buffers;
    std::deque<std::vector<uint8_t>> own;
};

// The floor on fresh memory: the buffers taken from the system, written
// once and handed back; the mean of a few runs, the faster way.
double FreshFloor(const std::vector<Filled>& filled) {
    return FasterWay([&](FloorWay way) {
        double total = 0;
        constexpr int kRuns = 10;
        for (int run = 0; run < kRuns; ++run) {
            malloc_trim(0);
            const auto start = Clock::now();
            std::vector<void*> blocks;
            for (const Filled& buffer : filled) {
                void* block = TPMemoryDetail::AllocateUninitialised(int64_t(buffer.size));
                FloorWrite(block, 0, buffer.size, way);
                benchmark::DoNotOptimize(block);
                blocks.push_back(block);
            }
            for (void* block : blocks)
                TPMemoryDetail::FreeBlock()(block);
            total += Seconds(start);
        }
        return total / kRuns;
    });
}

void Report(benchmark::State& state, const TPlan& plan, int32_t dpi, double weaveSeconds,
            double floorSeconds, double floorAllSeconds) {
    const bool high = dpi >= TPlan::kHighDpi;
    const int64_t pixels = int64_t(high ? plan.highRepeatPx[0] : plan.lowRepeatPx[0]) *
                           (high ? plan.highRepeatPx[1] : plan.lowRepeatPx[1]);
    state.counters["repeat_px"] = double(pixels);
    state.counters["weave_ms"] = weaveSeconds * 1e3;
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = floorSeconds > 0 ? weaveSeconds / floorSeconds : 0;
    state.counters["floor_all_ms"] = floorAllSeconds * 1e3;
    state.counters["ratio_all"] = floorAllSeconds > 0 ? weaveSeconds / floorAllSeconds : 0;
    state.SetItemsProcessed(state.iterations() * pixels);
}

// One plan woven again after each change of the first warp stripe's yarn,
// the front view asked for. The floor is written as often, in blocks taking
// turns with the weaves', so that both meet the same moments of a machine
// busy with other work (a block rather than one each, so that neither pays
// much for writing back what the other left in the cache); each is reported
// by its median.
void Session(benchmark::State& state, const Design& design) {
    auto window = MakeDesign(design);
    TPlan& plan = *window->plan;
    plan.MakeWeaving(&window->canvas, kWhite, kFrontView, 160); // fits the screen repeat first
    if (design.dpi >= TPlan::kHighDpi) plan.MakeYarnImages(design.dpi);
    if (!plan.MakeWeaving(nullptr, kWhite, kFrontView, design.dpi)) {
        state.SkipWithError("weaving failed");
        return;
    }
    // The view a designer sees after each edit; a print weave has none.
    TMorvatBitmap* view = design.dpi < TPlan::kHighDpi ? &window->canvas : nullptr;
    // Only the stripe's yarn changes: every weave fills the same buffers.
    WarmFloor floor(FilledBuffers(plan, design.dpi, view));
    const auto sameBuffers = [&] {
        const std::vector<Filled> now = FilledBuffers(plan, design.dpi, view);
        if (now.size() != floor.buffers.size()) return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i].data && now[i].data != floor.buffers[i].data) return false;
        return true;
    };
    YarnArrayRow& stripe = plan.yarnArrange->Rows[0][0];
    const uint16_t yarns[2] = {MakeYarnCode(2, 0), stripe.YarnCode};
    std::vector<double> weaves;
    FloorSamples floors, floorsAll;
    constexpr size_t kBlock = 8;
    // Both floors written both ways, each a block of writes of its own: as
    // each weave follows one that filled the same buffers, each write then
    // follows one of the same bytes (the first write of a block, after a
    // block that wrote other bytes or after the weaves, pays for what they
    // left in the cache).
    const auto writeFloors = [&](size_t first) {
        for (const bool resultsOnly : {true, false})
            for (const FloorWay way : kFloorWays)
                for (size_t i = 0; i < kBlock; ++i)
                    (resultsOnly ? floors : floorsAll)
                        .Add(way, floor.Write(int(first + i), resultsOnly, way));
    };
    for (auto _ : state) {
        stripe.YarnCode = yarns[weaves.size() & 1];
        const auto start = Clock::now();
        if (!plan.MakeWeaving(nullptr, kWhite, kFrontView, design.dpi)) {
            state.SkipWithError("weaving failed");
            return;
        }
        if (view) plan.DrawFront(view, TPlan::kBaseDpi);
        weaves.push_back(Seconds(start));
        if (weaves.size() % kBlock != 0) continue;
        state.PauseTiming();
        if (!sameBuffers()) {
            state.SkipWithError("the weave took other buffers");
            return;
        }
        writeFloors(weaves.size());
        state.ResumeTiming();
    }
    if (floors.Empty() && sameBuffers()) writeFloors(0);
    Report(state, plan, design.dpi, Median(weaves), floors.Median(), floorsAll.Median());
    state.counters["floor_fill_ms"] = Median(floors.samples[size_t(FloorWay::kLibrary)]) * 1e3;
    state.counters["floor_stores_ms"] = Median(floors.samples[size_t(FloorWay::kStores)]) * 1e3;
}

// The first weave of a new design window, on memory the process has handed
// back to the system.
void FirstWeave(benchmark::State& state, const Design& design) {
    double seconds = 0;
    int64_t weaves = 0;
    std::unique_ptr<BenchWindow> last;
    for (auto _ : state) {
        state.PauseTiming();
        last.reset();
        auto window = MakeDesign(design);
        malloc_trim(0);
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!window->plan->MakeWeaving(nullptr, kWhite, kFrontView, design.dpi)) {
            state.SkipWithError("weaving failed");
            return;
        }
        seconds += Seconds(start);
        ++weaves;
        last = std::move(window);
    }
    const std::vector<Filled> filled = FilledBuffers(*last->plan, design.dpi, nullptr);
    std::vector<Filled> results;
    std::copy_if(filled.begin(), filled.end(), std::back_inserter(results),
                 [](const Filled& buffer) { return buffer.result; });
    Report(state, *last->plan, design.dpi, seconds / double(weaves), FreshFloor(results),
           FreshFloor(filled));
}

// Weaving an A0 design at 480 dots per inch, both sides, as printing it
// does: the process's peak memory against the bytes of the results, the
// two maps and the two patterns. Run it alone (its own process), one A0
// run at a time on a shared machine.
void PeakMemory(benchmark::State& state, const Design& design) {
    std::unique_ptr<BenchWindow> window;
    for (auto _ : state) {
        window = MakeDesign(design);
        TPlan& plan = *window->plan;
        plan.MakeWeaving(&window->canvas, kWhite, kFrontView, TPlan::kBaseDpi);
        plan.MakeYarnImages(design.dpi);
        if (!plan.MakeWeaving(nullptr, kWhite, 2, design.dpi)) {
            state.SkipWithError("weaving failed");
            return;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const TPlan& plan = *window->plan;
    const double maps = 2.0 * double(plan.frontMapHigh->Width()) * plan.frontMapHigh->Height() * 2;
    const double patterns =
        2.0 * double(plan.frontPatternHigh->GetBytesPerLine()) * plan.frontPatternHigh->Height;
    constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
    state.counters["peak_gib"] = double(usage.ru_maxrss) * 1024.0 / kGiB;
    state.counters["results_gib"] = (maps + patterns) / kGiB;
}

const Design kA4SmallRepeat{kA4Width, kA4Height, 4, 160, false};
const Design kA4LargeRepeat{kA4Width, kA4Height, 50, 160, false};
const Design kLargeRepeat2000{kA2Width, kA2Height, 50, 160, false};
const Design kLargeRepeat2000Normal{kA2Width, kA2Height, 50, 160, true};
const Design kA4At480SmallRepeat{kA4Width, kA4Height, 4, 480, false};
const Design kA4At480LargeRepeat{kA4Width, kA4Height, 50, 480, false};
// Stripes across the whole A0 canvas: the repeat is the canvas.
const Design kA0At480{kA0Width, kA0Height, 190, 480, false};
const Design kA0At160{kA0Width, kA0Height, 190, 160, false};

double Smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void BM_A4At160SmallRepeat(benchmark::State& state) {
    Session(state, kA4SmallRepeat);
}
void BM_A4At160LargeRepeat(benchmark::State& state) {
    Session(state, kA4LargeRepeat);
}
void BM_LargeRepeat2000At160(benchmark::State& state) {
    Session(state, kLargeRepeat2000);
}
void BM_LargeRepeat2000At160NormalMode(benchmark::State& state) {
    Session(state, kLargeRepeat2000Normal);
}
void BM_A4At480SmallRepeat(benchmark::State& state) {
    Session(state, kA4At480SmallRepeat);
}
void BM_A4At480LargeRepeat(benchmark::State& state) {
    Session(state, kA4At480LargeRepeat);
}
void BM_PeakMemoryA0At480BothSides(benchmark::State& state) {
    PeakMemory(state, kA0At480);
}
void BM_FirstWeaveA4At160LargeRepeat(benchmark::State& state) {
    FirstWeave(state, kA4LargeRepeat);
}
void BM_FirstWeaveA0At160(benchmark::State& state) {
    FirstWeave(state, kA0At160);
}

} // namespace

BENCHMARK(BM_A4At160SmallRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4At160LargeRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRepeat2000At160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeRepeat2000At160NormalMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4At480SmallRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4At480LargeRepeat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryA0At480BothSides)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FirstWeaveA4At160LargeRepeat)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->ComputeStatistics("min", Smallest);
BENCHMARK(BM_FirstWeaveA0At160)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->ComputeStatistics("min", Smallest);

BENCHMARK_MAIN();

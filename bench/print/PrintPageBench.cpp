// Composing an A4 image page for printing at 480 and 720 dots per inch: the
// design area tiled row by row from the plan's print-resolution repeats
// (with the header drawn) into a new page, against the floor measured in
// the same run, writing the page's bytes once into memory already held (by
// the C library's fill and by plain stores, the faster; see FloorWrite.h)
// (also shown: a new page-sized buffer taken from the system and written
// once); the tiling of the body alone against the same floor; and
// against weaving the design at that resolution. Times are the thread's
// processor time.
#include "BenchApplication.h"
#include "BenchDesign.h"
#include "FloorWrite.h"
#include "PageComposer.h"
#include "PageRows.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <ctime>
#include <vector>

namespace {

constexpr int32_t kA4Width = 1323, kA4Height = 1871;
constexpr uint32_t kWhite = 0xFFFFFF;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::unique_ptr<TMorvatBitmap> Clone(const TMorvatBitmap& b) {
    auto copy = std::make_unique<TMorvatBitmap>();
    copy->SetBottomUp(b.BottomUp);
    copy->Create(b.Width, b.Height, b.BitsPerPixel, nullptr);
    for (int32_t y = 0; y < b.Height; ++y)
        std::memcpy(copy->ScanLine(y), b.ScanLine(y), size_t(b.GetBytesPerLine()));
    return copy;
}

// An A4 design at 160 with its strips, woven again at dpi for printing.
struct PrintDesign {
    std::unique_ptr<BenchWindow> window;
    TMorvatBitmap warp, weft;
    std::unique_ptr<TMorvatBitmap> P, Sw, Sf;
    double weaveSeconds = 0;

    explicit PrintDesign(int32_t dpi) {
        window = std::make_unique<BenchWindow>(kA4Width, kA4Height);
        TPlan& plan = *window->plan;
        AddShadedYarns(
            plan, 4, 9,
            [](int slot, int c) { return Colour(60 * slot + 20 * c, 200 - 40 * slot, 90 + 50 * c); },
            [](int x, int y) { return ((x / 20 + y) % 3) * 8 + 4 + (x + y) % 3 - 1; });
        AddStripes(plan, 12, 4);
        WeaveInTwill(plan);
        warp.SetBottomUp(true);
        weft.SetBottomUp(true);
        warp.Create(kA4Width, 32, 16, nullptr);
        weft.Create(32, kA4Height, 16, nullptr);
        window->warpBarBitmap = &warp;
        window->weftBarBitmap = &weft;
        plan.MakeWeaving(&window->canvas, kWhite, 0, 160);
        const double start = Now();
        plan.MakeYarnImages(dpi);
        const bool woven = plan.MakeWeaving(nullptr, kWhite, 2, dpi);
        weaveSeconds = Now() - start;
        if (!woven) return;
        plan.DrawWarpBar(nullptr, kWhite, dpi, false);
        plan.DrawWeftBar(nullptr, kWhite, dpi);
        if (!plan.frontPatternHigh || !plan.warpBar || !plan.weftBar) return;
        P = Clone(*plan.frontPatternHigh);
        Sw = Clone(*plan.warpBar);
        Sf = Clone(*plan.weftBar);
    }
    bool Ready() const { return P && Sw && Sf; }
    void GiveSources() {
        window->plan->frontPatternHigh = Clone(*P);
        window->plan->warpBar = Clone(*Sw);
        window->plan->weftBar = Clone(*Sf);
    }
};

// Writing a page's bytes once into memory already in the process: the
// best of a few runs each way.
double PageFloor(int64_t bytes) {
    std::vector<uint8_t> page(size_t(bytes), 1);
    FloorSamples runs;
    for (int run = 0; run < 10; ++run)
        for (const FloorWay way : kFloorWays) {
            const double start = Now();
            FloorWrite(page.data(), run & 0xFF, page.size(), way);
            benchmark::DoNotOptimize(page.data());
            runs.Add(way, Now() - start);
        }
    return runs.Best();
}

// A new page's bytes: taken from the system, written once and handed back,
// as every composed page is; the mean of a few runs, the faster way.
double FreshPageFloor(int64_t bytes) {
    return FasterWay([&](FloorWay way) {
        double total = 0;
        constexpr int kRuns = 5;
        for (int run = 0; run < kRuns; ++run) {
            malloc_trim(0);
            const double start = Now();
            void* block = std::malloc(size_t(bytes));
            FloorWrite(block, 0xFF, size_t(bytes), way);
            benchmark::DoNotOptimize(block);
            std::free(block);
            total += Now() - start;
        }
        return total / kRuns;
    });
}

void ComposeImagePage(benchmark::State& state, int32_t dpi) {
    PrintDesign design(dpi);
    if (!design.Ready()) {
        state.SkipWithError("weaving at the printing resolution failed");
        return;
    }
    const TPrinterPage noPrinter;
    TPageComposer composer(*design.window, noPrinter);
    double seconds = 0;
    int64_t pages = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        design.GiveSources();
        TMorvatBitmap page;
        malloc_trim(0);
        state.ResumeTiming();
        const double start = Now();
        if (!composer.ComposeImagePageHigh(page, dpi)) {
            state.SkipWithError("composing failed");
            return;
        }
        seconds += Now() - start;
        ++pages;
        bytes = int64_t(page.GetBytesPerLine()) * page.Height;
    }
    const double compose = seconds / double(pages);
    const double floor = PageFloor(bytes);
    state.counters["page_MB"] = double(bytes) / 1e6;
    state.counters["compose_ms"] = compose * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["fresh_floor_ms"] = FreshPageFloor(bytes) * 1e3;
    state.counters["ratio"] = floor > 0 ? compose / floor : 0;
    state.counters["weave_ms"] = design.weaveSeconds * 1e3;
    state.counters["compose_per_weave"] = design.weaveSeconds > 0 ? compose / design.weaveSeconds : 0;
}

// The design area alone: every row of an A4 body tiled from the repeat.
void TileBody(benchmark::State& state, int32_t dpi) {
    PrintDesign design(dpi);
    if (!design.Ready()) {
        state.SkipWithError("weaving at the printing resolution failed");
        return;
    }
    const QSize size = A4PageSize(TPrinterPage(), dpi);
    TMorvatBitmap page;
    CreatePage(page, size.width(), size.height());
    double seconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double start = Now();
        TileArea(page, 0, 0, page.Width, page.Height, *design.P, 0, 0, true);
        seconds += Now() - start;
        ++runs;
    }
    const int64_t bytes = int64_t(page.GetBytesPerLine()) * page.Height;
    const double tile = seconds / double(runs), floor = PageFloor(bytes);
    state.counters["tile_ms"] = tile * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["ratio"] = floor > 0 ? tile / floor : 0;
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ComposeA4ImagePageAt480(benchmark::State& s) { ComposeImagePage(s, 480); }
void BM_ComposeA4ImagePageAt720(benchmark::State& s) { ComposeImagePage(s, 720); }
void BM_TileA4BodyAt480(benchmark::State& s) { TileBody(s, 480); }
void BM_TileA4BodyAt720(benchmark::State& s) { TileBody(s, 720); }

} // namespace

BENCHMARK(BM_ComposeA4ImagePageAt480)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ComposeA4ImagePageAt720)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TileA4BodyAt480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileA4BodyAt720)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv);
}

// Whole-page bitmap work at print resolution: an A4 page at 480 dpi
// (3744 x 5280), 16 bits, reduced to 252 palette colours as the page export
// does, and widened to 24 bits.
#include "MorvatBitmap.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kWidth = 3744;
constexpr int32_t kHeight = 5280;

// Creating the bitmap anew on each call puts it back to 16 bits, whatever depth the previous
// iteration left it at.
void PaintPage(TMorvatBitmap& page) {
    page.Create(kWidth, kHeight, 16, nullptr);
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(page.ScanLine(y));
        // Three five-bit fields that never overlap: x / 117 and y / 165 each run 0 to 31, and the
        // diagonal term peaks at (3743 + 5279) / 300 = 30.
        for (int32_t x = 0; x < kWidth; ++x)
            row[x] = uint16_t(((x / 117) << 10) | ((y / 165) << 5) | ((x + y) / 300 % 32));
    }
}

void BM_ReducePageTo252Colours(benchmark::State& state) {
    TMorvatBitmap page;
    for (auto _ : state) {
        state.PauseTiming();
        PaintPage(page);
        RGBQUAD table[256];
        // Filled again for each run, so that no conversion starts from colours left by the one
        // before.
        for (RGBQUAD& e : table)
            e = {0, 0, 0, kitEntryFree};
        state.ResumeTiming();
        if (!page.ChangeDepth(8, kitConvertOptimized, table, 252)) state.SkipWithError("failed");
    }
    // Items are pixels, 19,768,320 per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_WidenPageTo24Bits(benchmark::State& state) {
    TMorvatBitmap page;
    for (auto _ : state) {
        // The page is already 24 bits wide after one pass, so it is repainted off the clock.
        state.PauseTiming();
        PaintPage(page);
        state.ResumeTiming();
        page.SetBitsPerPixel(24);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

} // namespace

BENCHMARK(BM_ReducePageTo252Colours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidenPageTo24Bits)->Unit(benchmark::kMillisecond)->UseRealTime();

// Composing a stack of 10 layers of an A4 canvas at 160 dpi (1323 x 1871),
// 8 and 24 bits: the composites are rebuilt (9 layers read from their files
// and combined through their masks) and the whole stack composed once. The
// floor, measured in the same run, reads the same 9 files and copies each
// picture once; the ratio of the two is printed at the end.
#include "LayerStack.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int32_t kWidth = 1323;
constexpr int32_t kHeight = 1871;
constexpr int kLayers = 10;

std::array<RGBQUAD, 256> Palette() {
    std::array<RGBQUAD, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    return p;
}

// Drawing of a layer: a pattern of its own, so that the layer files hold
// pictures rather than runs of one byte.
void Draw(TMorvatBitmap& image, int layer) {
    const int64_t bytes = int64_t(image.Width) * (image.BitsPerPixel / 8);
    for (int32_t y = 0; y < image.Height; ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int64_t x = 0; x < bytes; ++x)
            row[x] = uint8_t((x / 3) ^ (y / 2) ^ (layer * 37));
    }
}

// A stack whose layers each hold a band of drawing over a transparent rest,
// with the bottom layer active.
std::unique_ptr<TLayerStack> MakeStack(uint16_t bits) {
    auto palette = Palette();
    auto stack = std::make_unique<TLayerStack>();
    stack->Create(kWidth, kHeight, bits, 0xFFFFFF, palette.data());
    Draw(*stack->Shown, 0);
    for (int i = 1; i < kLayers; ++i) {
        stack->AddLayer("layer", kWidth, kHeight, bits,
                        bits == 8 ? PaletteIndex(uint8_t(i)) : 0x10101u * i, palette.data());
        Draw(*stack->Shown, i);
        const QRect band(0, i * kHeight / kLayers, kWidth, kHeight / 5);
        stack->ActiveMask->FillRect(bits == 8 ? PaletteIndex(0) : 0, band);
    }
    stack->SetIndex(0);
    return stack;
}

void BM_ComposeTenLayers(benchmark::State& state) {
    auto stack = MakeStack(uint16_t(state.range(0)));
    for (auto _ : state) {
        if (!stack->MakeBeforeBitmap()) state.SkipWithError("rebuild failed");
        auto picture = stack->Composition();
        benchmark::DoNotOptimize(picture.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight * kLayers);
}

// The floor: the same layer files read and each picture copied once.
void BM_ReadLayersFloor(benchmark::State& state) {
    auto stack = MakeStack(uint16_t(state.range(0)));
    TMorvatBitmap copy;
    for (auto _ : state) {
        for (int i = 1; i < kLayers; ++i) {
            TMorvatBitmap* image = stack->GetLayerBitmap(i, nullptr);
            if (!image->HasPixels()) state.SkipWithError("layer not read");
            if (!copy.HasPixels()) copy.Create(kWidth, kHeight, image->BitsPerPixel, nullptr);
            copy.CopyRect(0, 0, kWidth, kHeight, *image, 0, 0, SRCCOPY);
            stack->Layers[i]->ReleasePixels();
        }
        benchmark::DoNotOptimize(copy.ScanLine(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight * kLayers);
}

BENCHMARK(BM_ComposeTenLayers)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLayersFloor)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* bits : {"8", "24"}) {
        const auto compose =
            reporter.seconds.find(std::string("BM_ComposeTenLayers/") + bits + "/real_time");
        const auto floor =
            reporter.seconds.find(std::string("BM_ReadLayersFloor/") + bits + "/real_time");
        if (compose != reporter.seconds.end() && floor != reporter.seconds.end() &&
            floor->second > 0)
            std::printf("%s bits: compose / floor: %.2f (%.1f ms against %.1f ms)\n", bits,
                        compose->second / floor->second, compose->second * 1e3,
                        floor->second * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}

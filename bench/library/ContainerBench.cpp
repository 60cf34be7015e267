// Reading and writing the image container of an A0 design at 160 dpi with a
// 16-bit canvas (4991 x 7040), raw and compressed, in memory so that the
// figures are the program's own work rather than the disk's. Compressed,
// each prints in the same run the floor it is held to: zlib's own
// compress (saving) or uncompress (opening) of the canvas's bytes in one
// call, and the ratio.
#include "Compress.h"
#include "File.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libdeflate.h>
#include <vector>
#include <zlib.h>

namespace {

constexpr int32_t kWidth = 4991;
constexpr int32_t kHeight = 7040;

struct Design {
    TPalette palette;
    TMorvatBitmap canvas;
    TMorvatBitmap thumbnail;
    TMorvatFileHeader header;

    explicit Design(uint8_t packing) {
        canvas.Create(kWidth, kHeight, 16, nullptr);
        // Yarn-like stripes and a twill step, repetitive as woven designs
        // are, with the shading of the yarn pictures: a woven A0 canvas packs
        // to about a third.
        uint32_t shade = 1;
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(canvas.ScanLine(y));
            for (int32_t x = 0; x < kWidth; ++x) {
                const int stripe = ((x + y / 4) / 24) % 7;
                shade = shade * 22695477u + 1u;
                const uint16_t noise = uint16_t((shade >> 16) & 0x0421);
                row[x] = uint16_t(((stripe * 4421 + ((x + y) % 8 < 4 ? 0x0421 : 0)) ^ noise) &
                                  0x7FFF);
            }
        }
        MakeMorvatTag(thumbnail, canvas, QRect(0, 0, kWidth, kHeight));
        header.Version = QbVersion('P', 'T', kMorvatFileVersion);
        header.Canvas.SizeType = cstA0;
        header.Canvas.DPI = 160;
        header.Canvas.Width = kWidth;
        header.Canvas.Height = kHeight;
        header.BitsPerPixel = 16;
        header.Packing = packing;
    }
    int64_t PixelBytes() const { return int64_t(canvas.GetBytesPerLine()) * kHeight; }
    // The canvas is stored top-down: its rows follow one another from row 0.
    const Bytef* Pixels() const { return canvas.ScanLine(0); }
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Floors {
    double zlib = 0;
    // libdeflate's inflate alone on the same stream into memory already
    // touched: what is left of the opening once the container's own work is
    // taken away.
    double libdeflate = 0;
};

// The mean of a few runs of zlib on the canvas's bytes: compress, or
// uncompress of what compress made.
Floors FloorSeconds(const Design& design, bool inflate) {
    const uLong size = uLong(design.PixelBytes());
    std::vector<Bytef> packed(compressBound(size));
    uLongf packedLength = packed.size();
    compress(packed.data(), &packedLength, design.Pixels(), size);
    std::vector<Bytef> back(size);
    constexpr int kRuns = 3;
    const auto start = Clock::now();
    for (int run = 0; run < kRuns; ++run) {
        if (inflate) {
            uLongf length = size;
            uncompress(back.data(), &length, packed.data(), packedLength);
        } else {
            uLongf length = packed.size();
            compress(packed.data(), &length, design.Pixels(), size);
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::DoNotOptimize(packed.data());
    }
    Floors floors;
    floors.zlib = Seconds(start) / kRuns;
    if (!inflate) return floors;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const auto again = Clock::now();
    for (int run = 0; run < kRuns; ++run) {
        libdeflate_zlib_decompress(decompressor, packed.data(), packedLength, back.data(), size,
                                   nullptr);
        benchmark::DoNotOptimize(back.data());
    }
    floors.libdeflate = Seconds(again) / kRuns;
    libdeflate_free_decompressor(decompressor);
    return floors;
}

void ReportFloor(benchmark::State& state, const Design& design, double seconds, bool inflate) {
    state.counters["ms"] = seconds * 1e3;
    if (state.range(0) != kPackingZlib) return;
    const Floors floors = FloorSeconds(design, inflate);
    state.counters[inflate ? "zlib_uncompress_ms" : "zlib_compress_ms"] = floors.zlib * 1e3;
    state.counters["ratio"] = seconds / floors.zlib;
    if (inflate) {
        state.counters["libdeflate_ms"] = floors.libdeflate * 1e3;
        state.counters["libdeflate_ratio"] = floors.libdeflate / floors.zlib;
    }
}

void BM_SaveContainer(benchmark::State& state) {
    const Design design(static_cast<uint8_t>(state.range(0)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Written over the last file's bytes: the buffer does not grow each time.
        buffer.seek(0);
        if (!SaveToMorvatFile(buffer, design.palette, design.header, design.thumbnail,
                              design.canvas, mfkDesign))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(bytes.data());
        seconds += Seconds(start);
    }
    ReportFloor(state, design, seconds / double(state.iterations()), false);
    state.SetBytesProcessed(state.iterations() * design.PixelBytes());
    state.counters["file_bytes"] = double(buffer.pos());
}

void BM_LoadContainer(benchmark::State& state) {
    const Design design(static_cast<uint8_t>(state.range(0)));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveToMorvatFile(buffer, design.palette, design.header, design.thumbnail, design.canvas,
                         mfkDesign);
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TPalette palette;
        TMorvatFileHeader header;
        TMorvatBitmap canvas;
        if (LoadFromMorvatFile(buffer, palette, header, canvas, mfkDesign) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(canvas.ScanLine(0));
        seconds += Seconds(start);
    }
    ReportFloor(state, design, seconds / double(state.iterations()), true);
    state.SetBytesProcessed(state.iterations() * design.PixelBytes());
    state.counters["file_bytes"] = double(bytes.size());
}

} // namespace

BENCHMARK(BM_SaveContainer)
    ->ArgName("packing")
    ->Arg(kPackingRaw)
    ->Arg(kPackingZlib)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadContainer)
    ->ArgName("packing")
    ->Arg(kPackingRaw)
    ->Arg(kPackingZlib)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();

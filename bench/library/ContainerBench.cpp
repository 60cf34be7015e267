// Saving and opening an A0 design at 160 dpi made from a shipped sample: the
// satin check, its stripes repeated until one repeat nearly fills the A0
// canvas, woven again, so that the file holds the woven canvas, the two side
// maps and the two pattern bitmaps as five large compressed blocks (about
// 300 MB) that pack as real designs do (about 16 : 1).
// Saving writes into memory, so that the figure is the program's own work
// rather than the disk's; opening reads the file from disk (the system's
// cache) into new objects, as the design window does. Each run prints, in
// the same run and on the same five blocks' bytes, zlib's own compress
// (saving) or uncompress (opening) and libdeflate's alone, and the ratios;
// the floor is zlib's. Opening makes new objects, whose memory the system
// must first hand over and clear; zlib's uncompress is timed both into
// memory written before and into new memory taken as the design's is, and
// the second ratio is to the latter. Times are wall-clock: the blocks are packed and
// unpacked on worker threads, as many as the processors the run may use
// (taskset narrows them).
#include "CanvasInfo.h"
#include "DesignFile.h"
#include "File.h"
#include "Plan.h"
#include "Random.h"
#include "TPMemory.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <libdeflate.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

const QString kSample = QStringLiteral(QUILBA_TREE "/Samples/Satin Check.trl");
constexpr uint16_t kDpi = 160;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The processor time of all the program's threads: what the work costs
// whatever else the machine is doing.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Block {
    const uint8_t* bytes;
    int64_t size;
};

// The sample woven again over an A0 canvas, its file on disk and its large
// blocks' bytes; made once for the whole run.
struct Design {
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap canvas;
    TPlan plan;
    QTemporaryDir dir;
    QString path;
    std::vector<Block> blocks;
    const char* error = nullptr;

    Design() {
        if (LoadDesignFile(kSample, palette, header, canvas, plan) != 0) {
            error = "the sample did not open";
            return;
        }
        CanvasInfo a0;
        a0.DPI = kDpi;
        SetCanvasInfo(a0, cstA0, 0, 0);
        header.Canvas = a0;
        header.Packing = kPackingZlib;
        if (!canvas.Create(a0.Width, a0.Height, 16, nullptr) ||
            !plan.SetCanvasSize(a0.Width, a0.Height) || !Weave()) {
            error = "the A0 design did not weave";
            return;
        }
        // The sample's stripes repeated until one repeat is nearly as large
        // as the canvas, as a designer's placement design has.
        for (int round = 0; round < 4; ++round) {
            const int32_t across[2] = {a0.Width / (plan.frontMap->Width() - 1),
                                       a0.Height / (plan.frontMap->Height() - 1)};
            if (across[0] < 2 && across[1] < 2) break;
            for (int side = 0; side < 2; ++side) {
                TYarnRowList& rows = plan.yarnArrange->Rows[size_t(side)];
                const TYarnRowList stripes = rows;
                for (int32_t i = 1; i < across[side]; ++i)
                    rows.insert(rows.end(), stripes.begin(), stripes.end());
            }
            if (!Weave()) {
                error = "the A0 design did not weave";
                return;
            }
        }
        plan.DrawFront(&canvas, kDpi);
        path = dir.filePath(QStringLiteral("A0.trl"));
        if (SaveDesignFile(path, palette, header, canvas, plan) != 0) {
            error = "the A0 design was not saved";
            return;
        }
        auto pixels = [](const TMorvatBitmap& b) {
            return Block{b.ScanLine(0), int64_t(b.GetBytesPerLine()) * b.Height};
        };
        blocks.push_back(pixels(canvas));
        for (TYarnMap* map : {plan.frontMap.get(), plan.backMap.get()}) {
            const uint8_t* cells = reinterpret_cast<const uint8_t*>(map->Lock());
            blocks.push_back({cells, map->SizeInBytes()});
        }
        blocks.push_back(pixels(*plan.frontPattern));
        blocks.push_back(pixels(*plan.backPattern));
    }

    bool Weave() {
        QbRandom::Reset();
        return plan.MakeWeaving(&canvas, 0xFFFFFF, 2, kDpi);
    }

    int64_t BlockBytes() const {
        int64_t total = 0;
        for (const Block& b : blocks)
            total += b.size;
        return total;
    }

    // The design as SaveDesignFile writes it, into a buffer of memory.
    bool SaveTo(QIODevice& file) {
        TMorvatBitmap thumbnail;
        MakeMorvatTag(thumbnail, canvas, QRect(0, 0, canvas.Width, canvas.Height));
        return SaveToMorvatFile(file, palette, header, thumbnail, canvas, mfkDesign) &&
               plan.SaveToFile(file, header) == 0;
    }
};

Design& Shared() {
    static Design design;
    return design;
}

// zlib and libdeflate alone on the blocks' bytes: each block in one call,
// as the stored streams were before they were packed in pieces.
struct Floors {
    double zlibSeconds = 0;
    // zlib's uncompress into new memory, taken as an opened design's is.
    double zlibFreshSeconds = 0;
    double libdeflateSeconds = 0;
    int64_t zlibBytes = 0;
    int64_t libdeflateBytes = 0;
};

class FloorRunner {
public:
    explicit FloorRunner(const Design& design) : design_(design) {
        for (const Block& b : design.blocks) {
            std::vector<uint8_t> packed(compressBound(uLong(b.size)));
            uLongf length = packed.size();
            compress(packed.data(), &length, b.bytes, uLong(b.size));
            packed.resize(length);
            zlibStreams_.push_back(std::move(packed));
            // Written through once: the floor of opening inflates into
            // memory already there.
            back_.emplace_back(size_t(b.size), uint8_t(1));
        }
        compressor_ = libdeflate_alloc_compressor(6);
        decompressor_ = libdeflate_alloc_decompressor();
    }
    ~FloorRunner() {
        libdeflate_free_compressor(compressor_);
        libdeflate_free_decompressor(decompressor_);
    }
    FloorRunner(const FloorRunner&) = delete;
    FloorRunner& operator=(const FloorRunner&) = delete;

    void Compress(Floors& floors) {
        floors.zlibBytes = floors.libdeflateBytes = 0;
        auto start = Clock::now();
        for (size_t i = 0; i < design_.blocks.size(); ++i) {
            const Block& b = design_.blocks[i];
            uLongf length = zlibStreams_[i].capacity();
            zlibStreams_[i].resize(length);
            compress(zlibStreams_[i].data(), &length, b.bytes, uLong(b.size));
            zlibStreams_[i].resize(length);
            floors.zlibBytes += int64_t(length);
        }
        floors.zlibSeconds += Seconds(start);
        start = Clock::now();
        for (size_t i = 0; i < design_.blocks.size(); ++i) {
            const Block& b = design_.blocks[i];
            std::vector<uint8_t>& out = back_[i];
            floors.libdeflateBytes += int64_t(libdeflate_zlib_compress(
                compressor_, b.bytes, size_t(b.size), out.data(), out.size()));
            benchmark::DoNotOptimize(out.data());
        }
        floors.libdeflateSeconds += Seconds(start);
    }

    void Uncompress(Floors& floors) {
        auto start = Clock::now();
        for (size_t i = 0; i < design_.blocks.size(); ++i) {
            uLongf length = back_[i].size();
            uncompress(back_[i].data(), &length, zlibStreams_[i].data(), zlibStreams_[i].size());
            benchmark::DoNotOptimize(back_[i].data());
        }
        floors.zlibSeconds += Seconds(start);
        start = Clock::now();
        for (size_t i = 0; i < design_.blocks.size(); ++i) {
            libdeflate_zlib_decompress(decompressor_, zlibStreams_[i].data(),
                                       zlibStreams_[i].size(), back_[i].data(), back_[i].size(),
                                       nullptr);
            benchmark::DoNotOptimize(back_[i].data());
        }
        floors.libdeflateSeconds += Seconds(start);
    }

    // Into new memory for every block, taken as a design's pixels are;
    // handing it back is not timed, as with the design.
    void UncompressFresh(Floors& floors) {
        std::vector<std::unique_ptr<void, TPMemoryDetail::FreeBlock>> fresh;
        const auto start = Clock::now();
        for (size_t i = 0; i < design_.blocks.size(); ++i) {
            const int64_t size = design_.blocks[i].size;
            fresh.emplace_back(TPMemoryDetail::AllocateUninitialised(size));
            if (!fresh.back()) continue;
            uLongf length = uLongf(size);
            uncompress(static_cast<Bytef*>(fresh.back().get()), &length, zlibStreams_[i].data(),
                       zlibStreams_[i].size());
            benchmark::DoNotOptimize(fresh.back().get());
        }
        floors.zlibFreshSeconds += Seconds(start);
    }

private:
    const Design& design_;
    std::vector<std::vector<uint8_t>> zlibStreams_;
    std::vector<std::vector<uint8_t>> back_;
    libdeflate_compressor* compressor_ = nullptr;
    libdeflate_decompressor* decompressor_ = nullptr;
};

void Report(benchmark::State& state, double seconds, const Floors& floors, const char* floorName) {
    const double runs = double(state.iterations());
    state.counters["ms"] = 1e3 * seconds / runs;
    state.counters[floorName] = 1e3 * floors.zlibSeconds / runs;
    state.counters["ratio"] = seconds / floors.zlibSeconds;
    state.counters["libdeflate_ms"] = 1e3 * floors.libdeflateSeconds / runs;
    state.counters["libdeflate_ratio"] = floors.libdeflateSeconds / floors.zlibSeconds;
}

void BM_SaveDesignA0(benchmark::State& state) {
    Design& design = Shared();
    if (design.error) {
        state.SkipWithError(design.error);
        return;
    }
    FloorRunner floor(design);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    Floors floors;
    double seconds = 0, processSeconds = 0;
    for (auto _ : state) {
        // Written over the last file's bytes: the buffer does not grow each time.
        buffer.seek(0);
        const auto start = Clock::now();
        const double processStart = ProcessSeconds();
        if (!design.SaveTo(buffer)) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(bytes.data());
        seconds += Seconds(start);
        processSeconds += ProcessSeconds() - processStart;
        floor.Compress(floors);
    }
    Report(state, seconds, floors, "zlib_compress_ms");
    state.counters["all_threads_cpu_ms"] = 1e3 * processSeconds / double(state.iterations());
    state.counters["file_bytes"] = double(buffer.pos());
    state.counters["zlib_bytes"] = double(floors.zlibBytes);
    state.counters["libdeflate_bytes"] = double(floors.libdeflateBytes);
    state.counters["size_ratio"] = double(buffer.pos()) / double(floors.zlibBytes);
    state.SetBytesProcessed(state.iterations() * design.BlockBytes());
    state.counters["block_bytes"] = double(design.BlockBytes());
}

void BM_OpenDesignA0(benchmark::State& state) {
    Design& design = Shared();
    if (design.error) {
        state.SkipWithError(design.error);
        return;
    }
    // Made once for all the repetitions. Making the floors packs the blocks
    // for seconds; memory handed back that long before costs the open far
    // more to take again than the memory the floor takes moments after the
    // design was freed (a virtual machine hands idle memory back to its
    // host), so made anew for each repetition it would put that wait before
    // every open and never before the floor.
    static FloorRunner floor(design);
    Floors floors;
    double seconds = 0, processSeconds = 0;
    for (auto _ : state) {
        auto palette = std::make_unique<TPalette>();
        auto header = std::make_unique<TMorvatFileHeader>();
        auto canvas = std::make_unique<TMorvatBitmap>();
        auto plan = std::make_unique<TPlan>();
        const auto start = Clock::now();
        const double processStart = ProcessSeconds();
        if (LoadDesignFile(design.path, *palette, *header, *canvas, *plan) != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(canvas->ScanLine(0));
        seconds += Seconds(start);
        processSeconds += ProcessSeconds() - processStart;
        // Handing the design's memory back is not part of opening it.
        plan.reset();
        canvas.reset();
        floor.Uncompress(floors);
        floor.UncompressFresh(floors);
        // Memory handed back a moment ago comes back cheaper than memory
        // handed back long before: the next open waits as long after the
        // new memory's floor as that floor waited after the design.
        Floors pause;
        floor.Uncompress(pause);
    }
    Report(state, seconds, floors, "zlib_uncompress_ms");
    state.counters["zlib_uncompress_fresh_ms"] =
        1e3 * floors.zlibFreshSeconds / double(state.iterations());
    state.counters["fresh_ratio"] = seconds / floors.zlibFreshSeconds;
    state.counters["all_threads_cpu_ms"] = 1e3 * processSeconds / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * design.BlockBytes());
}

// The argument that makes this program a new process that opens a design.
constexpr char kOpenInNewProcess[] = "--open-in-new-process";
constexpr int kLaterOpens = 4;

// Opens the design once, then kLaterOpens times, each into new objects
// freed before the next; prints the first open's time and the later ones'
// median, in milliseconds.
int OpenInNewProcess(const char* path) {
    const QString file = QString::fromLocal8Bit(path);
    std::vector<double> later;
    double first = 0;
    for (int run = 0; run <= kLaterOpens; ++run) {
        TPalette palette;
        TMorvatFileHeader header;
        auto canvas = std::make_unique<TMorvatBitmap>();
        auto plan = std::make_unique<TPlan>();
        const auto start = Clock::now();
        if (LoadDesignFile(file, palette, header, *canvas, *plan) != 0) return 1;
        benchmark::DoNotOptimize(canvas->ScanLine(0));
        const double seconds = Seconds(start);
        if (run == 0)
            first = seconds;
        else
            later.push_back(seconds);
    }
    std::sort(later.begin(), later.end());
    std::printf("%f %f\n", 1e3 * first, 1e3 * later[later.size() / 2]);
    return 0;
}

void BM_FirstOpenDesignA0(benchmark::State& state) {
    Design& design = Shared();
    if (design.error) {
        state.SkipWithError(design.error);
        return;
    }
    // This program by its own path: the shell that starts it is another.
    const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' " + kOpenInNewProcess + " '" + design.path.toStdString() + "'";
    double first = 0, later = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double firstMs = 0, laterMs = 0;
        const bool read = child && std::fscanf(child, "%lf %lf", &firstMs, &laterMs) == 2;
        if (child) pclose(child);
        if (!read) {
            state.SkipWithError("the new process did not open the design");
            return;
        }
        state.SetIterationTime(firstMs / 1e3);
        first += firstMs;
        later += laterMs;
    }
    const double runs = double(state.iterations());
    state.counters["first_ms"] = first / runs;
    state.counters["later_ms"] = later / runs;
    state.counters["first_to_later"] = first / later;
}

double Smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_SaveDesignA0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Smallest);
BENCHMARK(BM_OpenDesignA0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", Smallest);

BENCHMARK(BM_FirstOpenDesignA0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Smallest);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kOpenInNewProcess) == 0) return OpenInNewProcess(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

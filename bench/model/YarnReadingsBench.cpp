// Opening a yarn arrangement block made of nothing but places where a tag
// list may begin: a yarn of 1000 colours in eight colourways, every record
// written with its list (9000 places), in the current form (argument 2) and
// in the "V10.0" form (argument 1), whose nearly empty records keep the
// readings that leave a list out going. The search follows at most
// kMostYarnReadings readings side by side and the block is then read once
// with the answers chosen, so opening costs at most about
// kMostYarnReadings + 1 plain reads. The floor is that one plain read: the
// same block read with its answers known. The ratios and the search's own
// figures are printed after the runs.
#include "BinaryStream.h"
#include "HostileYarnBlock.h"
#include "RatioReporter.h"
#include "TagListReads.h"
#include "YarnArrange.h"
#include "YarnReadings.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

constexpr int kColours = 1000;

const QByteArray& Hostile(int selector) {
    static const QByteArray blocks[2] = {hostileyarn::Block(kColours, 1),
                                         hostileyarn::Block(kColours, 2)};
    return blocks[selector == 1 ? 0 : 1];
}

TQbVersion Version(int selector) {
    return QbVersion('P', 'T', selector == 1 ? 250 : 270);
}

void BM_OpenHostileBlock(benchmark::State& state) {
    const int selector = int(state.range(0));
    QByteArray bytes = Hostile(selector);
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader file(buffer);
        TYarnArrange arrange;
        if (arrange.LoadFromFile(file, Version(selector), 160) != 0)
            state.SkipWithError("the block did not open");
        benchmark::DoNotOptimize(arrange.YarnCount);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The floor: the same block read once, every list taken as the search
// chooses, without the search.
void BM_ReadSameBlockFloor(benchmark::State& state) {
    const int selector = int(state.range(0));
    QByteArray bytes = Hostile(selector);
    const std::vector<bool> answers(size_t(9 * kColours), true);
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader file(buffer);
        TYarnArrange arrange;
        const ErrorCode code = ReadWithAnswers(
            file, answers, bytes.size(),
            [&](BinaryReader& in) { return arrange.LoadFromFile(in, Version(selector), 160); },
            "floor");
        if (code != 0) state.SkipWithError("the block did not read");
        benchmark::DoNotOptimize(arrange.YarnCount);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(BM_OpenHostileBlock)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBlockFloor)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int selector : {2, 1}) {
        QByteArray bytes = Hostile(selector);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TYarnSearchStats stats;
        ChooseYarnReading(buffer, YarnBlockLayout(Version(selector).Number), &stats);
        std::printf("selector %d: %lld bytes, %lld places, %d readings at once at most (bound "
                    "%d), %lld field reads (bound %lld)\n",
                    selector, static_cast<long long>(bytes.size()),
                    static_cast<long long>(stats.Places), stats.MostReadings, kMostYarnReadings,
                    static_cast<long long>(stats.Reads),
                    static_cast<long long>(kMostYarnReadings) * (bytes.size() + 64));
        const std::string arg = "/" + std::to_string(selector);
        const auto open = reporter.seconds.find("BM_OpenHostileBlock" + arg);
        const auto floor = reporter.seconds.find("BM_ReadSameBlockFloor" + arg);
        if (open != reporter.seconds.end() && floor != reporter.seconds.end() && floor->second > 0)
            std::printf("selector %d: open / floor %.2f (bound about %d: %.3f ms against %.3f "
                        "ms)\n",
                        selector, open->second / floor->second, kMostYarnReadings + 1,
                        open->second * 1e3, floor->second * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}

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
//
// Then a whole plan block as the program saves it, of a design of two
// shipped yarns (strips of 800 x 80) in two slots: several readings of its
// yarn arrangement read whole, and the block decides among them. The floor
// is its yarn arrangement, nearly all of the block, read once into a new
// plan with the answers of the reading the program wrote known: no search,
// no choice.
#include "BinaryStream.h"
#include "Configuration.h"
#include "File.h"
#include "HostileYarnBlock.h"
#include "Plan.h"
#include "RatioReporter.h"
#include "TagListReads.h"
#include "YarnArrange.h"
#include "YarnReadings.h"

#include <QBuffer>
#include <QTemporaryDir>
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

TMorvatFileHeader DesignHeader() {
    TMorvatFileHeader h;
    h.Version = QbVersion('P', 'T', 270);
    h.Canvas.Width = 64;
    h.Canvas.Height = 64;
    h.Canvas.DPI = 160;
    h.BitsPerPixel = 16;
    h.Packing = 2;
    return h;
}

// The plan block of navy and red cotton in two slots, 24 threads each.
const QByteArray& TwoShippedYarns() {
    static const QByteArray block = [] {
        TPlan plan;
        TYarnArrange& arrange = *plan.yarnArrange;
        const QString folder = QStringLiteral(QUILBA_TREE "/Yarn/COTTON/");
        if (arrange.LoadSlotYarn(folder + "Cotton 20s Navy.yan", 0, 160) != 0 ||
            arrange.LoadSlotYarn(folder + "Cotton 30s Red.yan", 1, 160) != 0)
            return QByteArray();
        for (int slot = 0; slot < 2; ++slot) {
            arrange.AddRow(MakeYarnCode(slot, 0), kWarpSide);
            arrange.GetRow(slot, kWarpSide)->ThreadCount = 24;
        }
        arrange.CopyWarpToWeft();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (plan.SaveToFile(buffer, DesignHeader()) != 0) return QByteArray();
        return buffer.data();
    }();
    return block;
}

void BM_OpenDesignOfTwoShippedYarns(benchmark::State& state) {
    QByteArray bytes = TwoShippedYarns();
    if (bytes.isEmpty()) {
        state.SkipWithError("the shipped yarns could not be read");
        return;
    }
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TPlan plan;
        if (plan.LoadFromFile(buffer, DesignHeader()) != 0 || plan.yarnArrange->YarnCount != 2 ||
            plan.readNotes != 0)
            state.SkipWithError("the block did not open as saved");
        benchmark::DoNotOptimize(plan.yarnArrange->YarnCount);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadDesignOfTwoShippedYarnsFloor(benchmark::State& state) {
    QByteArray bytes = TwoShippedYarns();
    constexpr int kSettings = 36;
    QBuffer search(&bytes);
    search.open(QIODevice::ReadOnly);
    search.seek(kSettings);
    const std::vector<TYarnReading> readings = ChooseYarnReadings(search, YarnBlockLayout(270));
    if (readings.empty() || !readings.front().AllLists()) {
        state.SkipWithError("the program's reading was not found");
        return;
    }
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryReader file(buffer);
        file.Seek(kSettings);
        // Into a new plan, as every open reads.
        TPlan plan;
        if (plan.yarnArrange->LoadFromFile(file, QbVersion('P', 'T', 270), 160, readings.front()) !=
            0)
            state.SkipWithError("the block did not read");
        benchmark::DoNotOptimize(plan.yarnArrange->YarnCount);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(BM_OpenHostileBlock)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDesignOfTwoShippedYarns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDesignOfTwoShippedYarnsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameBlockFloor)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The records the reader logs (a reading chosen among rivals) go to a
    // private folder, never into the working folder.
    QTemporaryDir logs;
    ConfigDir = logs.path();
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
    const auto design = reporter.seconds.find("BM_OpenDesignOfTwoShippedYarns");
    const auto plain = reporter.seconds.find("BM_ReadDesignOfTwoShippedYarnsFloor");
    if (design != reporter.seconds.end() && plain != reporter.seconds.end() && plain->second > 0)
        std::printf("two shipped yarns: open / floor %.2f (goal at most 3: %.3f ms against "
                    "%.3f ms)\n",
                    design->second / plain->second, design->second * 1e3, plain->second * 1e3);
    benchmark::Shutdown();
    return 0;
}

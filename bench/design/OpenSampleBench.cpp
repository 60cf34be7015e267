// Opening a shipped sample design into a design window and showing it: the
// herringbone, the largest of the samples (two-fold heathered yarns on an A4
// canvas at 160 dots per inch), read from the tree's Samples folder with its
// stored picture. Each run paints the window once, under the offscreen
// platform.
#include "BenchApplication.h"
#include "DesignBenchSupport.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "TPWeaveImage.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

// Made at the first run and gone before the application: its windows
// cannot outlive it.
std::unique_ptr<BenchFrame> g_fixture;

void OpenSample(benchmark::State& state) {
    if (!g_fixture) g_fixture = std::make_unique<BenchFrame>();
    const QString name = QStringLiteral("Herringbone.trl");
    for (auto _ : state) {
        auto window = std::make_unique<TMainImageForm>();
        if (window->InitFormFile(kSampleFolder, name) != 0) {
            state.SkipWithError("the sample did not open");
            return;
        }
        window->resize(1200, 900);
        window->repaint();
        benchmark::DoNotOptimize(window->iMainImage->Bitmap->ScanLine(0));
    }
}

BENCHMARK(OpenSample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv, [] { g_fixture.reset(); });
}

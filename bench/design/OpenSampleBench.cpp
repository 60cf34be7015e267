// Opening a shipped sample design into a design window and showing it: the
// herringbone, the largest of the samples (two-fold heathered yarns on an A4
// canvas at 160 dots per inch), read from the tree's Samples folder with its
// stored picture. Each run paints the window once, under the offscreen
// platform.
#include "Configuration.h"
#include "DesignHost.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "TPWeaveImage.h"

#include <QApplication>
#include <QMdiArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

class BenchHost : public TDesignHost {
public:
    QMdiArea area;
    QMdiArea* DesignArea() override { return &area; }
};

// The program's folders in a private place, so that nothing the windows
// keep reaches the user's own settings.
struct Fixture {
    Fixture() {
        for (QString* folder :
             {&ConfigDir, &ModuleConfigDir, &BinDir, &ModuleBinDir, &ColorDir, &TempDir})
            *folder = dir.path();
        SetDesignHost(&host);
        host.area.resize(1600, 1000);
        host.area.show();
    }
    ~Fixture() { SetDesignHost(nullptr); }
    QTemporaryDir dir;
    BenchHost host;
};

// Made at the first run and gone before the application: its windows
// cannot outlive it.
std::unique_ptr<Fixture> g_fixture;

void OpenSample(benchmark::State& state) {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}

// Opening a design file into a design window and showing it: the A4 and A3
// canvases at 160 dots per inch of a woven twill, read with their stored
// picture, and the same file read with a repeat that no longer fits, so
// that the fabric is woven again while the file opens. Each run paints the
// window once, under the offscreen platform.
#include "BenchApplication.h"
#include "BenchDesign.h"
#include "CanvasInfo.h"
#include "DesignBenchSupport.h"
#include "MainImage.h"
#include "Palettes.h"
#include "Plan.h"
#include "TPWeaveImage.h"
#include "Yarn.h"
#include "YarnArrange.h"

#include <QDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<TYarnData> Yarn(const TColorData& colour) {
    auto y = std::make_unique<TYarnData>();
    y->Dpi = 160;
    y->StripWidth = 16;
    y->StripHeight = 6;
    y->CoreThickness = 5;
    y->Thickness = 6;
    y->Infor.PlyCount = 1;
    y->Infor.Colors = {colour};
    y->Pixels.assign(16 * 6, 4);
    y->BuildGradeColors();
    return y;
}

YarnArrayRow Row(int slot, int threads, double density) {
    YarnArrayRow row;
    row.YarnCode = MakeYarnCode(slot, 0);
    row.ThreadCount = threads;
    row.DensityPerInch = density;
    row.RepeatCount = 1;
    row.StripeWidth = threads / density;
    return row;
}

// A twill of two warp and two weft stripes.
void MakeTwill(TMainImageForm& window) {
    TPlan& plan = *window.plan;
    const TColorData colours[4] = {Colour(200, 30, 30), Colour(30, 30, 200), Colour(30, 160, 30),
                                   Colour(220, 220, 40)};
    for (int slot = 0; slot < 4; ++slot) {
        TYarnChoice& choice = plan.yarnArrange->Slots[size_t(slot)];
        choice.Yarn = Yarn(colours[slot]);
        choice.Colorways[0] = choice.Yarn->GradeColors;
        ++plan.yarnArrange->YarnCount;
    }
    plan.yarnArrange->Rows[0] = {Row(0, 24, 60), Row(1, 12, 60)};
    plan.yarnArrange->Rows[1] = {Row(2, 20, 50), Row(3, 10, 50)};
    WeaveInTwill(plan);
}

// The designs opened, written once into the frame's private folder.
struct Fixture : BenchFrame {
    Fixture() {
        const QString root = dir.path();
        for (uint8_t paper : {uint8_t(cstA4), uint8_t(cstA3)}) {
            TMainImageForm window;
            CanvasInfo info;
            info.DPI = 160;
            SetCanvasInfo(info, paper, 0, 0);
            window.InitForm(info);
            MakeTwill(window);
            window.Reweave();
            const QString name = QStringLiteral("paper%1.trl").arg(paper);
            window.SaveToFile(root, name, 1, 2);
            // The same design whose stored picture no longer fits its
            // repeat: opening weaves it again.
            window.plan->yarnArrange->Rows[0][0] = Row(0, 30, 45);
            window.SaveToFile(root, QStringLiteral("stale%1.trl").arg(paper), 1, 2);
        }
    }
};

// Made at the first run and gone before the application: its windows
// cannot outlive it.
std::unique_ptr<Fixture> g_fixture;

Fixture& Shared() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void OpenAndShow(benchmark::State& state, const QString& prefix) {
    Fixture& f = Shared();
    const QString name = prefix + QString::number(state.range(0)) + QStringLiteral(".trl");
    for (auto _ : state) {
        auto window = std::make_unique<TMainImageForm>();
        if (window->InitFormFile(f.dir.path(), name) != 0) {
            state.SkipWithError("the design did not open");
            return;
        }
        window->resize(1200, 900);
        window->repaint();
        benchmark::DoNotOptimize(window->iMainImage->Bitmap->ScanLine(0));
    }
}

void OpenStoredPicture(benchmark::State& state) {
    OpenAndShow(state, QStringLiteral("paper"));
}
void OpenAndWeaveAgain(benchmark::State& state) {
    OpenAndShow(state, QStringLiteral("stale"));
}

// Paper 0 is A4 (1247 x 1760 dots), 1 is A3 (1760 x 2494).
BENCHMARK(OpenStoredPicture)->Arg(cstA4)->Arg(cstA3)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndWeaveAgain)->Arg(cstA4)->Arg(cstA3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv, [] { g_fixture.reset(); });
}

// The weave designer on its largest weave, 999 x 999: painting the normal
// view at 16 pixels a cell in a 1600 x 1000 view (only the cells in sight are
// visited), and entering detail mode (detail views laid out, weave taken over,
// threading and lifting plan derived with the ends grouped by their cells).
// Each is measured against a floor in the same run and the ratio printed as
// the counter "xFloor": filling the view's pixels once for the paint, one
// pass over the weave's cells end by end for detail mode.
#include "BenchApplication.h"
#include "BenchWeaves.h"
#include "DesignerView.h"
#include "TextureDesign_F.h"

#include "NumEdit.h"

#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int32_t kSize = 999;

TWeaveGrid DistinctEnds() {
    return DistinctEndsWeave(kSize);
}

template <typename F> double BestSeconds(int runs, F&& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_PaintDesigner999Zoom16(benchmark::State& state) {
    const TWeaveGrid weave = DistinctEnds();
    QImage target(1600, 1000, QImage::Format_RGB32);
    TDesignerPaint paint;
    paint.Grid = &weave;
    paint.Zoom = 16;
    paint.Repeat = true;
    paint.FirstColumn = 450;
    paint.FirstRowFromBottom = 470;
    const double floor = BestSeconds(20, [&] {
        QPainter p(&target);
        p.fillRect(target.rect(), Qt::white);
    });
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPainter p(&target);
        PaintDesignerCells(p, target.width(), target.height(), paint);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["xFloor"] = total / double(state.iterations()) / floor;
}

void BM_DetailMode999(benchmark::State& state) {
    TTextureDesignForm form(nullptr);
    form.InitForm();
    form.resize(900, 700);
    const TWeaveGrid weave = DistinctEnds();
    form.EditCol->SetValue(kSize);
    form.EditRow->SetValue(kSize);
    form.EditShaft->SetValue(20);
    form.Weave = weave;
    const double floor = BestSeconds(20, [&] {
        int64_t sum = 0;
        for (int32_t e = 0; e < weave.Width; ++e)
            for (int32_t p = 0; p < weave.Height; ++p)
                sum += weave.At(e, p);
        benchmark::DoNotOptimize(sum);
    });
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // What Run does on entering detail mode.
        form.SetLocateImage();
        form.SetCenterImage(form.Weave);
        benchmark::DoNotOptimize(form.SetDetailImage());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (form.DetailWeave != weave) state.SkipWithError("the detail weave differs");
    state.counters["xFloor"] = total / double(state.iterations()) / floor;
}

} // namespace

BENCHMARK(BM_PaintDesigner999Zoom16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetailMode999)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv);
}

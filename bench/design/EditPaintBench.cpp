// From an edit to the fabric repainted, as a designer meets it: a shipped
// A4 sample open in a shown design window, with the main window's status-bar
// progress installed, and after each change what the program does before the
// designer sees it: the weaving settings' OK weaves the design again (warp
// and weft bars, the fabric, the progress), a palette colour changed
// recolours the shown side, and everything the windows were asked to paint
// is painted, as the event loop would. The floor, measured in turns with the
// edits, is painting the same window once more after an unchanged redraw:
// what showing the fabric costs at all. Times are the thread's processor
// time, each reported by its median, under the offscreen platform.
#include "BenchApplication.h"
#include "DesignBenchSupport.h"
#include "MainImage.h"
#include "Palettes.h"
#include "Plan.h"
#include "StatusProgress.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "ThreadTime.h"
#include "Yarn.h"
#include "YarnArrange.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

// The program's folders and a status bar with the main window's panels, its
// progress installed as the core's; made at the first run and gone before
// the application.
struct EditFixture {
    EditFixture() {
        // The panels' widths and the texts they show while a designer works.
        const int widths[] = {160, 80, 100, 100, 150, 150};
        const char* texts[] = {"A4 (1323 x 1871)", "160 dpi", "100 %", "X: 1024  Y: 768", "", ""};
        for (int i = 0; i < 6; ++i)
            statusBar.AddPanel(widths[i], QString::fromUtf8(texts[i]), i >= 1 && i <= 3);
        statusBar.resize(1200, 22);
        statusBar.show();
        CreateMainProgress(&statusBar, 4);
    }
    ~EditFixture() { FreeMainProgress(); }
    BenchFrame frame;
    TStatusBar statusBar;
};
std::unique_ptr<EditFixture> g_fixture;

// Whatever the windows were asked to paint, painted now.
void PaintPending() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// The palette number of the first colour of the first yarn of the design.
int FirstYarnColour(const TMainImageForm& window) {
    for (const TYarnChoice& choice : window.plan->yarnArrange->Slots)
        if (choice.Yarn && choice.Colorways[0] && !choice.Colorways[0]->empty())
            return choice.Colorways[0]->front().ColorNumber;
    return -1;
}

enum class Edit { WeavingSetting, PaletteColour };

void EditToPaint(benchmark::State& state, const char* sample, Edit edit) {
    if (!g_fixture) g_fixture = std::make_unique<EditFixture>();
    auto window = std::make_unique<TMainImageForm>();
    if (window->InitFormFile(kSampleFolder, QString::fromUtf8(sample)) != 0) {
        state.SkipWithError("the sample did not open");
        return;
    }
    window->resize(1200, 900);
    window->show();
    QCoreApplication::processEvents();
    if (!window->isVisible()) {
        state.SkipWithError("the window did not show");
        return;
    }
    window->Reweave();
    QCoreApplication::processEvents();
    TPlan& plan = *window->plan;
    const int colour = FirstYarnColour(*window);
    if (edit == Edit::PaletteColour && colour < 2) {
        state.SkipWithError("the sample has no yarn colour");
        return;
    }
    const int32_t tensions[2] = {plan.option.tension == 30 ? 40 : 30, plan.option.tension};
    const TColorData original = *window->palette->GetColorData(uint8_t(colour));
    std::vector<double> edits, floors;
    for (auto _ : state) {
        const size_t turn = edits.size() & 1;
        double start = ThreadSeconds();
        if (edit == Edit::WeavingSetting) {
            plan.option.tension = tensions[turn];
            window->Reweave();
        } else {
            if (turn == 0)
                window->palette->SetNormal(uint8_t(colour), 200, 40, 90);
            else
                *window->palette->GetColorData(uint8_t(colour)) = original;
            window->ApplyPaletteChange(colour);
        }
        PaintPending();
        edits.push_back(ThreadSeconds() - start);
        state.SetIterationTime(edits.back());

        start = ThreadSeconds();
        window->iMainImage->update();
        window->ImageWarp->update();
        window->ImageWeft->update();
        PaintPending();
        floors.push_back(ThreadSeconds() - start);
    }
    const double editSeconds = Median(edits), floorSeconds = Median(floors);
    state.counters["edit_ms"] = editSeconds * 1e3;
    state.counters["paint_floor_ms"] = floorSeconds * 1e3;
    state.counters["ratio"] = floorSeconds > 0 ? editSeconds / floorSeconds : 0;
    window.reset();
    QCoreApplication::processEvents();
}

void Register(const char* sample) {
    const std::string name(sample);
    benchmark::RegisterBenchmark(
        ("WeavingSetting/" + name).c_str(),
        [sample](benchmark::State& state) { EditToPaint(state, sample, Edit::WeavingSetting); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("PaletteColour/" + name).c_str(),
        [sample](benchmark::State& state) { EditToPaint(state, sample, Edit::PaletteColour); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    for (const char* sample : {"Gingham.trl", "Herringbone.trl", "Twill Stripe.trl"})
        Register(sample);
    return RunBenchmarksInApplication(argc, argv, [] { g_fixture.reset(); });
}

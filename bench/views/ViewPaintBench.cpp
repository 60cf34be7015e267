// Painting a design canvas of 4000 x 6000 16-bit pixels in a 1600 x 1000
// view at zoom 1, 1/8 and 16, whole and as the small repaint of a moving
// outline, under the offscreen platform.
#include "BenchApplication.h"
#include "TPWeaveImage.h"
#include "ViewRaster.h"
#include "WorkArea.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// The view's paint, called as its paint event does, onto a picture.
class BenchView : public TPWeaveImage {
public:
    using TPWeaveImage::Paint;
};

struct Canvas {
    Canvas() {
        view.resize(1600, 1000);
        view.Create(4000, 6000);
        // A pattern of colours so that no row is cheap to copy.
        for (int32_t y = 0; y < 6000; ++y) {
            uint8_t* row = view.Bitmap->ScanLine(y);
            for (int32_t x = 0; x < 4000; ++x) {
                const uint16_t w = uint16_t((x * 7 + y * 13) & 0x7FFF);
                row[2 * x] = uint8_t(w);
                row[2 * x + 1] = uint8_t(w >> 8);
            }
        }
        target = QImage(view.size(), QImage::Format_RGB32);
    }
    void Zoom(int32_t in, int32_t out) {
        view.SetZoom(in, out);
        view.SetPosition(1000, 2000);
    }
    BenchView view;
    QImage target;
};

Canvas& Shared() {
    static Canvas canvas;
    return canvas;
}

void PaintWholeView(benchmark::State& state) {
    Canvas& c = Shared();
    c.Zoom(int32_t(state.range(0)), int32_t(state.range(1)));
    const QRegion all(c.view.rect());
    for (auto _ : state) {
        QPainter painter(&c.target);
        c.view.Paint(painter, all);
        painter.end();
        benchmark::DoNotOptimize(c.target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 1600 * 1000);
}
BENCHMARK(PaintWholeView)->Args({1, 1})->Args({1, 8})->Args({16, 1})->Unit(benchmark::kMillisecond);

// The repaint a moving outline asks for: the frame of a region only.
void PaintOutlineOnly(benchmark::State& state) {
    Canvas& c = Shared();
    c.Zoom(int32_t(state.range(0)), int32_t(state.range(1)));
    // A region over the middle half of the view.
    const QPoint a(c.view.CanvasToBitmapX(400), c.view.CanvasToBitmapY(250));
    const QPoint b(c.view.CanvasToBitmapX(1199), c.view.CanvasToBitmapY(749));
    TPWorkArea area(&c.view.Bitmap);
    area.SetShapeRegion(c.view.Bitmap, false, a, b);
    c.view.OutlineBitmapRgn();
    // Its frame in control pixels, one pixel wide.
    const int32_t left = c.view.BitmapToCanvasX(a.x()), right = c.view.BitmapToCanvasX(b.x() + 1);
    const int32_t top = c.view.BitmapToCanvasY(a.y()), bottom = c.view.BitmapToCanvasY(b.y() + 1);
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & c.view.rect();
    const QRegion frame = QRegion(box) - QRegion(box.adjusted(1, 1, -1, -1));
    if (frame.isEmpty()) state.SkipWithError("the frame lies outside the view");
    for (auto _ : state) {
        QPainter painter(&c.target);
        painter.setClipRegion(frame);
        c.view.Paint(painter, frame);
        painter.end();
        benchmark::DoNotOptimize(c.target.constBits());
    }
    area.FreeRegion(true);
}
BENCHMARK(PaintOutlineOnly)
    ->Args({1, 1})
    ->Args({1, 8})
    ->Args({16, 1})
    ->Unit(benchmark::kMicrosecond);

// The pixel step alone, without the widget.
void NearestPixels(benchmark::State& state) {
    Canvas& c = Shared();
    const int32_t in = int32_t(state.range(0)), out = int32_t(state.range(1));
    const int32_t vw = std::min(1600 * out / in, 4000), vh = std::min(1000 * out / in, 6000);
    const QSize view(vw * in / out, vh * in / out);
    QImage image(view, QImage::Format_RGB32);
    for (auto _ : state) {
        PaintViewNearest(image, {}, image.rect(), view, {&c.view.Bitmap->Kit(), true},
                         QRect(0, 0, vw, vh));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(NearestPixels)->Args({1, 1})->Args({1, 8})->Args({16, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv);
}

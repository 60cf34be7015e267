/*
 * Renders woven cell grids into off-screen images and compares a checksum of each image with a
 * stored one. Grids come from a fixed integer hash, so every run paints the same cells. Each table
 * row supplies a grid, an image size and view settings; the loop paints it and hashes the finished
 * pixels.
 */
#include "DesignerView.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Cells of all eight colours, spread by a hash of end and pick.
TWeaveGrid Mixed(int32_t width, int32_t height) {
    TWeaveGrid g(width, height);
    for (int32_t p = 0; p < height; ++p)
        for (int32_t e = 0; e < width; ++e) {
            uint32_t x = uint32_t(e) * 2654435761u ^ uint32_t(p) * 40503u;
            x ^= x >> 13;
            // The top three bits of the wrapped 32-bit product give a colour from 0 to 7; cell (0,
            // 0) hashes to 0. Changing any constant here invalidates the stored checksums.
            g.At(e, p) = uint8_t((x * 0x2c1b3c6du) >> 29);
        }
    return g;
}

uint64_t Fnv1a(const QImage& image) {
    uint64_t h = 14695981039346656037ull;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        // Four bytes per pixel holds only for 32-bit formats such as the RGB32 used below.
        for (qsizetype i = 0; i < qsizetype(image.width()) * 4; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

} // namespace

// Views painted by the first designer painter (QPainter lines over one
// picture of the cells); the checksums were taken from it, and a faster
// painter must match them pixel for pixel.
TEST(DesignerViewTest, PaintedViewsKeepEveryPixel) {
    const TWeaveGrid large = Mixed(999, 999), small = Mixed(7, 5);
    struct Case {
        const TWeaveGrid* Grid;
        int Width, Height, Zoom, FirstColumn, FirstRowFromBottom;
        bool Repeat, GridLines;
        QRect Window;
        uint64_t Expected;
    };
    // Starts near or past an edge are deliberate inputs: at zoom 3, 333 pixels span 111 columns,
    // but column 998 of 999 leaves just one before the edge.
    const Case cases[] = {
        {&large, 1600, 1000, 16, 450, 470, true, true, {}, 0x5d07e517c51aa863ull},
        {&large, 1600, 1000, 1, 0, 0, true, true, {}, 0x911a511a265254cfull},
        {&large, 333, 217, 3, 998, 990, true, true, {}, 0x8b0f6ea0f72044b6ull},
        {&large, 333, 217, 4, 990, 995, false, true, {}, 0xa6a0e8457503b64eull},
        {&large, 333, 217, 10, 0, 0, false, false, {}, 0xa8de576cc87624a7ull},
        {&small, 333, 217, 16, 0, 0, false, true, {}, 0xa07fc7a395e9d3ddull},
        {&small, 333, 217, 16, 3, 2, true, true, QRect(4, 0, 3, 2), 0x9ff1e2ff9f1eda67ull},
        {&small, 101, 99, 25, 5, 4, true, true, {}, 0x3aee7e7d8021c85full},
        {&large, 1600, 1000, 16, 990, 995, true, true, {}, 0x89697a8266fbece0ull},
        {&small, 120, 90, 8, 2, 7, false, true, {}, 0xdd7921053f754aa5ull},
        {&small, 120, 90, 8, 9, 1, false, true, {}, 0x633b5e65076182a5ull},
        {&large, 640, 480, 16, 20, 900, false, true, QRect(25, 60, 9, 7), 0xf81648bfdb056749ull},
    };
    for (const Case& c : cases) {
        QImage image(c.Width, c.Height, QImage::Format_RGB32);
        // A new QImage is uninitialised, so without this fill any pixel left unpainted would make
        // the checksum vary.
        image.fill(0xFF123456);
        TDesignerPaint paint;
        paint.Grid = c.Grid;
        paint.Zoom = c.Zoom;
        paint.FirstColumn = c.FirstColumn;
        paint.FirstRowFromBottom = c.FirstRowFromBottom;
        paint.Repeat = c.Repeat;
        paint.GridLines = c.GridLines;
        paint.Window = c.Window;
        paint.OutlinePhase = 5;
        QPainter painter(&image);
        PaintDesignerCells(painter, c.Width, c.Height, paint);
        // Painting must finish before the image bytes are hashed.
        painter.end();
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
        EXPECT_EQ(Fnv1a(image), c.Expected)
            << c.Width << " x " << c.Height << " at " << c.Zoom << " from " << c.FirstColumn << ", "
            << c.FirstRowFromBottom;
    }
}

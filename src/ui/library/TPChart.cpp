/*
 * Draws a chart of cells with its grid lines and scales through a QPainter it only borrows; with a
 * null painter the drawing calls do nothing. DrawGrid and DrawGridRepeat differ in the cell counts
 * and flags they hand to DrawField, which does the drawing. Each edge is computed from the origin
 * in floating point and then truncated, so fractional cell sizes add up no error along the field.
 * DrawCell fills a cell between the lines and has to come after the grid, because DrawField first
 * paints the whole field white.
 */
#include "TPChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kScaleLeft = 32; // the field starts this far right of the origin
const QColor kRepeatEdge(255, 0, 0);

int32_t Trunc(double value) {
    // Keeps the cast defined: NaN and infinity become 0 and large values stop at a thousand
    // million either way.
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), -1e9, 1e9));
}

int32_t Product(int32_t a, int32_t b) {
    // Multiplied in 64 bits so that the product cannot overflow. A negative product becomes 0 and
    // a huge one is capped, which also bounds the loops over the cells.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) * b, 0, 1 << 24));
}

// A line from the first point up to the second, the second left out.
void LineTo(QPainter& painter, int x1, int y1, int x2, int y2) {
    // QPainter draws both end points of a line, so the end is pulled back by one pixel: from 5 to
    // 15 it draws 5 to 14. Equal points draw nothing, and a slanted line keeps its end.
    if (x1 == x2 && y1 == y2) return;
    if (x1 == x2)
        painter.drawLine(x1, y1, x1, y2 - (y2 > y1 ? 1 : -1));
    else if (y1 == y2)
        painter.drawLine(x1, y1, x2 - (x2 > x1 ? 1 : -1), y1);
    else
        painter.drawLine(x1, y1, x2, y2);
}

void Text(QPainter& painter, int x, int y, const QString& text) {
    // QPainter places text by its baseline; adding the ascent makes y the top of the text.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

} // namespace

TPChart::TPChart(QPainter* canvas, int32_t originX, int32_t originY, int32_t cellsX, int32_t cellsY,
                 double cellWidth, double cellHeight)
    : Canvas(canvas), OriginX(originX), OriginY(originY), CellsX(cellsX), CellsY(cellsY),
      CellWidth(cellWidth), CellHeight(cellHeight) {}

TPChart::TPChart(QPainter* canvas, int32_t originX, int32_t originY, int32_t cellsX, int32_t cellsY,
                 double cellWidth, double cellHeight, int32_t repeatsX, int32_t repeatsY, int mode)
    : TPChart(canvas, originX, originY, cellsX, cellsY, cellWidth, cellHeight) {
    if (mode == 0) {
        RepeatsX = repeatsX;
        RepeatsY = repeatsY;
    } else if (mode == 1) {
        RepeatsY = repeatsY;
    } else if (mode == 2) {
        RepeatsX = repeatsX;
    }
}

int32_t TPChart::LineStep(double cellSize) {
    if (cellSize < 4.0) return 10;
    if (cellSize < 8.0) return 5;
    return 1;
}

void TPChart::DrawGrid(int flags) {
    DrawField(CellsX, CellsY, false, flags);
}

void TPChart::DrawGridRepeat(int) {
    DrawField(Product(CellsX, RepeatsX), Product(CellsY, RepeatsY), true, kDots | kDashes | kSolid);
}

void TPChart::DrawField(int32_t nx, int32_t ny, bool repeat, int flags) {
    if (!Canvas) return;
    QPainter& p = *Canvas;
    p.save();
    // Without antialiasing a pen of width 1 fills whole pixels, which the line ends worked out
    // below rely on.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPen black(Qt::black, 1), red(kRepeatEdge, 1);
    const int32_t x0 = OriginX + kScaleLeft, y0 = OriginY;
    const int32_t right = Trunc(x0 + nx * CellWidth), bottom = Trunc(y0 + ny * CellHeight);
    const int32_t stepX = LineStep(CellWidth), stepY = LineStep(CellHeight);
    auto columnX = [&](int32_t i) { return Trunc(x0 + i * CellWidth); };
    auto rowY = [&](int32_t j) { return Trunc(y0 + j * CellHeight); };
    auto solidColumn = [&](int32_t x) { LineTo(p, x, y0 + 1, x, bottom - 1); };
    auto solidRow = [&](int32_t y) { LineTo(p, x0 + 1, y, right - 1, y); };
    // Dashes of 10 pixels every 15, the last one shortened to fit.
    auto dashedColumn = [&](int32_t x) {
        // With y0 at 0 and bottom at 40 the dashes start at 1, 16 and 31, and the last one is cut
        // at 39 so that it stays inside the outline.
        for (int32_t s = y0 + 1; s < bottom - 1; s += 15)
            LineTo(p, x, s, x, std::min(s + 10, bottom - 1));
    };
    auto dashedRow = [&](int32_t y) {
        for (int32_t s = x0 + 1; s < right - 1; s += 15)
            LineTo(p, s, y, std::min(s + 10, right - 1), y);
    };

    // The white field with its black outline.
    p.setPen(black);
    p.setBrush(Qt::white);
    // A rectangle's outline covers one pixel more than its width and height, so taking off 1 puts
    // its last column at right - 1. A field without extent gets no outline.
    if (right > x0 && bottom > y0) p.drawRect(QRect(x0, y0, right - x0 - 1, bottom - y0 - 1));

    if (!repeat && (flags & kPlain)) {
        for (int32_t i = 1; i < nx; ++i)
            solidColumn(columnX(i));
        for (int32_t j = 1; j < ny; ++j)
            solidRow(rowY(j));
    } else {
        for (int32_t i = 1; i < nx; ++i) {
            const int32_t x = columnX(i);
            p.setPen(black);
            // The coarser test must come first, since a multiple of 10 steps is also one of 5.
            // With 6 pixel cells the step is 5: solid lines fall every 50 cells, dashed ones every
            // 25 and dots every 5. A repeat edge is red where neither a solid nor a dashed line
            // falls.
            if (i % (10 * stepX) == 0) {
                if (flags & kSolid) solidColumn(x);
            } else if (i % (5 * stepX) == 0) {
                if (flags & kDashes) dashedColumn(x);
            } else if (repeat && CellsX > 0 && i % CellsX == 0) {
                p.setPen(red);
                solidColumn(x);
            } else if (i % stepX == 0) {
                if (flags & kDots)
                    for (int32_t j = 1; j < ny; ++j)
                        if (j % stepY == 0) p.drawPoint(x, rowY(j));
            }
        }
        for (int32_t j = 1; j < ny; ++j) {
            // Rows are classed by their distance from the bottom, as the scale counts them: of 23
            // rows the line at j = 3 has d = 20 and is solid.
            const int32_t y = rowY(j), d = ny - j;
            p.setPen(black);
            if (d % (10 * stepY) == 0) {
                if (flags & kSolid) solidRow(y);
            } else if (d % (5 * stepY) == 0) {
                if (flags & kDashes) dashedRow(y);
            } else if (repeat && CellsY > 0 && d % CellsY == 0) {
                p.setPen(red);
                solidRow(y);
            }
        }
    }

    // Scales: long ticks every 10 steps with their numbers, then 5, then 1.
    p.setPen(black);
    // Opaque mode puts white behind the numbers, so they stay readable over whatever lies beneath.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    auto tickLength = [](int32_t n, int32_t step) {
        // The length also serves as a mark: only ticks of length 17 get a number, and 0 means no
        // tick at all.
        if (n % (10 * step) == 0) return 17;
        if (n % (5 * step) == 0) return 11;
        if (n % step == 0) return 5;
        return 0;
    };
    const int32_t yS = bottom + 3;
    // Across several repeats only the first is numbered along the bottom, while the left scale is
    // numbered over its whole height.
    const int32_t numberedX = repeat ? CellsX : nx;
    for (int32_t i = 0; i <= nx; ++i) {
        const int32_t x = columnX(i), length = tickLength(i, stepX);
        if (length == 0) continue;
        LineTo(p, x, yS, x, yS + length);
        if (length == 17 && i < numberedX) Text(p, x + 4, yS + 6, QString::number(i));
    }
    const int32_t xS = OriginX + 29;
    for (int32_t j = 0; j <= ny; ++j) {
        const int32_t y = Trunc(y0 + (ny - j) * CellHeight), length = tickLength(j, stepY);
        if (length == 0) continue;
        LineTo(p, xS - length, y, xS, y);
        if (length == 17 && j < ny) Text(p, OriginX, y - 20, QString::number(j));
    }
    p.restore();
}

void TPChart::DrawCell(int32_t column, int32_t row, const QColor& colour) {
    if (!Canvas) return;
    QPainter& p = *Canvas;
    // Rows count over all repeats, so the cell lines up with the field of DrawGridRepeat. Without
    // repeat counts RepeatsY is 1 and it matches DrawGrid as well.
    const int32_t ny = Product(CellsY, RepeatsY);
    const int32_t x = Trunc(OriginX + 33 + column * CellWidth);
    // Row 0 is the lowest: with 8 rows of 10 pixels it starts at OriginY + 1 + 70. The extra pixel
    // here and in x steps past the grid line.
    const int32_t y = Trunc(OriginY + 1 + (ny - row - 1) * CellHeight);
    // A margin of 15 percent on each side: 20 pixel cells get 19 * 0.15 = 2.85, cut to 2. Below
    // about 7.7 pixels it comes to 0 and the cell is filled up to its lines.
    const int32_t ix = Trunc((CellWidth - 1) * 0.15), iy = Trunc((CellHeight - 1) * 0.15);
    // A rectangle drawn with pen and brush of one colour: its right and
    // bottom edges are left out.
    auto fill = [&](double left, double top, double right, double bottom, const QColor& c) {
        const QRect r(QPoint(Trunc(left), Trunc(top)), QPoint(Trunc(right) - 1, Trunc(bottom) - 1));
        if (!r.isEmpty()) p.fillRect(r, c);
    };
    if (ix != 0 && iy != 0) {
        fill(x + ix, y + iy, x + CellWidth - 2 - ix, y + CellHeight - 2 - iy, colour);
    } else if (CellWidth == 2.0) {
        p.fillRect(QRect(x, y, 1, 1), kRepeatEdge);
    } else {
        fill(x, y, x + CellWidth - 1, y + CellHeight - 1, colour);
    }
}

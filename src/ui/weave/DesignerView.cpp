#include "DesignerView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Shown where a view without Repeat runs past its grid.
constexpr QRgb kBeyondColor = 0xFFC0C0C0;
// Grid lines are drawn from this many pixels a cell on; below they would
// cover the cells.
constexpr int32_t kGridFromZoom = 4;

// A view goes to the screen in bands of about this many pixel rows.
constexpr int32_t kBandPixelRows = 32;
// Pixels are filled from runs of one colour this long: eight cell colours,
// the colour beyond the grid and the two line colours.
constexpr int32_t kRun = 16;
constexpr size_t kBeyondRun = 8, kBlueRun = 9, kRedRun = 10, kRuns = 11;

// Fills n pixels from a run of their colour, a whole run at a time.
void FillRun(QRgb* out, int32_t n, const std::array<QRgb, kRun>& run) {
    int32_t i = 0;
    for (; i + kRun <= n; i += kRun)
        std::memcpy(out + i, run.data(), sizeof run);
    for (; i < n; ++i)
        out[i] = run[0];
}

int32_t FloorDiv(int32_t a, int32_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int32_t FloorMod(int32_t a, int32_t b) {
    const int32_t m = a % b;
    return m < 0 ? m + b : m;
}
} // namespace

const std::array<QRgb, 8>& DesignerColors() {
    static const std::array<QRgb, 8> colors = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
                                               0xFF0000FF, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};
    return colors;
}

void PaintDesignerCells(QPainter& painter, int32_t width, int32_t height, const TDesignerPaint& p) {
    const int32_t z = std::max(1, p.Zoom);
    if (!p.Grid || p.Grid->Width <= 0 || p.Grid->Height <= 0 || width <= 0 || height <= 0) {
        painter.fillRect(QRect(0, 0, width, height), QColor::fromRgb(kBeyondColor));
        return;
    }
    const TWeaveGrid& g = *p.Grid;
    const int32_t columns = (width + z - 1) / z, rows = (height + z - 1) / z;
    // The visible cells only, drawn at their size with their grid lines into
    // pictures that together cover the whole view: each cell row is made once
    // and copied down for the other pixel rows of the cell. Cell row j counts
    // rows - 1 - j up from the view's bottom and starts at view row top + j z.
    // The rows go to the view a band of a few at a time, while the band is
    // still in the processor's cache.
    std::vector<int32_t> sourceColumn(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t c = p.FirstColumn + i;
        sourceColumn[size_t(i)] =
            p.Repeat ? FloorMod(c, g.Width) : (c < g.Width && c >= 0 ? c : -1);
    }
    const int32_t frameWidth = columns * z;
    const int32_t bandRows = std::clamp(kBandPixelRows / z, 1, rows);
    static thread_local QImage band;
    if (band.width() != frameWidth || band.height() != bandRows * z)
        band = QImage(frameWidth, bandRows * z, QImage::Format_RGB32);
    const int32_t top = height - rows * z;

    // The grid lines, one pixel wide: lines at the cells' left and lower
    // edges, red where the weave's repeat starts, blue elsewhere; red lies
    // over blue where they cross. The vertical lines run from drawnTop to
    // the bottom, the horizontal ones from the left edge to drawnW (both
    // ends drawn).
    const bool gridLines = p.GridLines && z >= kGridFromZoom;
    const QRgb blue = 0xFF0000FF, red = 0xFFFF0000;
    const int32_t drawnW = p.Repeat ? width : std::min(width, (g.Width - p.FirstColumn) * z);
    const int32_t drawnRows =
        p.Repeat ? rows : std::clamp(g.Height - p.FirstRowFromBottom, 0, rows);
    const int32_t drawnTop =
        std::min(p.Repeat ? 0 : std::max(0, height - drawnRows * z), height - 1);
    // The x and colour of each vertical line.
    std::vector<std::pair<int32_t, QRgb>> verticals;
    if (gridLines)
        for (int32_t i = 0; i <= columns && i * z <= drawnW && i * z < frameWidth; ++i)
            verticals.emplace_back(
                i * z, p.Repeat && FloorMod(p.FirstColumn + i, g.Width) == 0 ? red : blue);
    const auto drawVerticals = [&](QRgb* out, bool redOnly) {
        for (const auto& [x, colour] : verticals)
            if (!redOnly || colour == red) out[x] = colour;
    };
    // A horizontal line shows at least its first pixel: one drawn leftwards
    // from the edge (a view past the grid's last end) still has it.
    const int32_t lineEnd = std::min(frameWidth, std::max(0, drawnW) + 1);

    // Runs of each cell colour and of the lines' colours.
    std::array<std::array<QRgb, kRun>, kRuns> runs;
    for (size_t k = 0; k < 8; ++k)
        runs[k].fill(DesignerColors()[k]);
    runs[kBeyondRun].fill(kBeyondColor);
    runs[kBlueRun].fill(blue);
    runs[kRedRun].fill(red);
    const size_t rowBytes = size_t(frameWidth) * sizeof(QRgb);
    for (int32_t first = 0; first < rows; first += bandRows) {
        const int32_t bandTop = top + first * z;
        uchar* const bits = band.bits();
        const qsizetype stride = band.bytesPerLine();
        const auto line = [&](int32_t y) {
            return reinterpret_cast<QRgb*>(bits + qsizetype(y - bandTop) * stride);
        };
        const int32_t last = std::min(rows, first + bandRows);
        for (int32_t j = first; j < last; ++j) {
            const int32_t y0 = top + j * z; // the cell row's first view row
            QRgb* out = line(y0);
            const int32_t fromBottom = p.FirstRowFromBottom + (rows - 1 - j);
            int32_t r = -1;
            if (p.Repeat)
                r = g.Height - 1 - FloorMod(fromBottom, g.Height);
            else if (fromBottom >= 0 && fromBottom < g.Height)
                r = g.Height - 1 - fromBottom;
            const uint8_t* in = r < 0 ? nullptr : g.Cells.data() + size_t(r) * size_t(g.Width);
            for (int32_t i = 0; i < columns; ++i) {
                const int32_t c = sourceColumn[size_t(i)];
                FillRun(out + size_t(i) * size_t(z), z,
                        runs[!in || c < 0 ? kBeyondRun : in[c] & 7]);
            }
            // The cell's rows above drawnTop have no vertical lines: its first
            // row with them is copied to the rest.
            const int32_t firstLined = std::max(y0, drawnTop);
            for (int32_t y = y0 + 1; y < std::min(firstLined, y0 + z); ++y)
                std::memcpy(line(y), out, rowBytes);
            if (firstLined < y0 + z) {
                QRgb* lined = line(firstLined);
                if (lined != out) std::memcpy(lined, out, rowBytes);
                drawVerticals(lined, false);
                for (int32_t y = firstLined + 1; y < y0 + z; ++y)
                    std::memcpy(line(y), lined, rowBytes);
            }
            // The horizontal line on the cell row's first row, the line
            // rows - j counted up from the view's bottom edge.
            if (gridLines && rows - j <= drawnRows) {
                const bool isRed =
                    p.Repeat && FloorMod(p.FirstRowFromBottom + rows - j, g.Height) == 0;
                FillRun(out, lineEnd, runs[isRed ? kRedRun : kBlueRun]);
                if (!isRed && y0 >= drawnTop) drawVerticals(out, true);
            }
        }
        painter.drawImage(QPoint(0, bandTop), band, QRect(0, 0, frameWidth, (last - first) * z));
    }

    if (!p.Window.isEmpty()) {
        // The window's moving outline: a dashed frame whose dashes advance
        // with the phase.
        const QRect w = p.Window;
        const int32_t x0 = (w.left() - p.FirstColumn) * z;
        const int32_t x1 = (w.left() + w.width() - p.FirstColumn) * z;
        const int32_t y0 = height - (g.Height - w.top() - p.FirstRowFromBottom) * z;
        const int32_t y1 = height - (g.Height - w.top() - w.height() - p.FirstRowFromBottom) * z;
        QPen pen(Qt::black, 2, Qt::CustomDashLine);
        pen.setDashPattern({3, 3});
        pen.setDashOffset(p.OutlinePhase % 8);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(x0, y0), QPoint(x1, y1)));
        pen.setColor(Qt::white);
        pen.setDashOffset((p.OutlinePhase + 3) % 8);
        painter.setPen(pen);
        painter.drawRect(QRect(QPoint(x0, y0), QPoint(x1, y1)));
    }
}

TDesignerView::TDesignerView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDesignerView::SetGrid(const TWeaveGrid* grid) {
    View.Grid = grid;
    update();
}

void TDesignerView::SetZoom(int32_t zoom) {
    View.Zoom = std::max(1, zoom);
    update();
}

void TDesignerView::SetFirstColumn(int32_t column) {
    View.FirstColumn = std::max(0, column);
    update();
}

void TDesignerView::SetFirstRowFromBottom(int32_t row) {
    View.FirstRowFromBottom = std::max(0, row);
    update();
}

int32_t TDesignerView::ColumnsShown() const {
    return width() / std::max(1, View.Zoom);
}

int32_t TDesignerView::RowsShown() const {
    return height() / std::max(1, View.Zoom);
}

QPoint TDesignerView::CellAt(QPoint pixel) const {
    const int32_t z = std::max(1, View.Zoom);
    const int32_t gridHeight = View.Grid ? View.Grid->Height : 0;
    const int32_t column = View.FirstColumn + FloorDiv(pixel.x(), z);
    const int32_t fromBottom = View.FirstRowFromBottom + FloorDiv(height() - 1 - pixel.y(), z);
    return QPoint(column, gridHeight - 1 - fromBottom);
}

void TDesignerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintDesignerCells(painter, width(), height(), View);
}

void TDesignerView::mousePressEvent(QMouseEvent* event) {
    const QPoint c = CellAt(event->position().toPoint());
    emit CellMouseDown(event->button(), event->modifiers(), c.x(), c.y());
}

void TDesignerView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint c = CellAt(event->position().toPoint());
    emit CellMouseMove(event->buttons(), event->modifiers(), c.x(), c.y());
}

void TDesignerView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint c = CellAt(event->position().toPoint());
    emit CellMouseUp(event->button(), event->modifiers(), c.x(), c.y());
}

void TDesignerView::leaveEvent(QEvent*) {
    emit MouseLeave();
}

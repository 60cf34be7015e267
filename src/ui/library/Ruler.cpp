/*
 * Draws two scale widgets with a pointer marker and passes the mouse of the two-band one on as
 * signals. Positions are kept in bitmap dots and become control pixels by subtracting the start
 * and multiplying by the zoom. Setters of the scale's values go through Changed, which hides the
 * marker and asks for a full repaint, while PositionBar repaints only the strips the marker leaves
 * and enters. Both paintEvents draw everything anew: ground, then ticks and labels from
 * RulerStepFor and RulerTicks, and last the marker, which inverts what lies under it.
 */
#include "Ruler.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

const QColor kRulerFace(240, 240, 240);
const QColor kRulerShadow(160, 160, 160);
// The marker's colour; the inverting mode does not use it.
const QColor kMarkerColour(255, 0, 255);

// Cuts toward zero, so -0.5 gives 0. Unlike Floor it has no clamp: the value must be finite and
// fit in 32 bits.
int32_t Trunc(double value) {
    return static_cast<int32_t>(std::trunc(value));
}

// Rounds down, so a pointer just before the start lands on -1, not on 0. The clamp leaves the
// marker methods room to add band and control sizes without overflow.
int32_t Floor(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::clamp(std::floor(value), -1e9, 1e9));
}

// A line as the drawing interface draws it: from the first point up to the
// second, the second point left out.
void LineTo(QPainter& painter, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    if (x1 == x2) {
        // drawLine paints both end points, so the end is pulled back one pixel toward the start:
        // 23 to 16 paints 23 down to 17.
        const int step = y2 > y1 ? 1 : -1;
        painter.drawLine(x1, y1, x1, y2 - step);
    } else if (y1 == y2) {
        const int step = x2 > x1 ? 1 : -1;
        painter.drawLine(x1, y1, x2 - step, y1);
    } else {
        painter.drawLine(x1, y1, x2, y2);
    }
}

// Each side leaves its end pixel to the next one, so the list has to repeat its first point to
// close the frame.
void Outline(QPainter& painter, std::initializer_list<QPoint> points) {
    const QPoint* p = points.begin();
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(painter, p[i - 1].x(), p[i - 1].y(), p[i].x(), p[i].y());
}

// Text with its top-left corner at (x, y).
void TextOut(QPainter& painter, int x, int y, const QString& text, bool opaque) {
    painter.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter.setBackground(Qt::white);
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

void DrawMarker(QPainter& painter, const QLine& line) {
    // Inverting keeps the dots visible on white ground and black ticks alike. Without the restore,
    // whatever is drawn next would invert too.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(kMarkerColour, 1, Qt::DotLine));
    LineTo(painter, line.x1(), line.y1(), line.x2(), line.y2());
    painter.restore();
}

QRect LineArea(const QLine& line) {
    return QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1);
}

// The labels of a vertical band stand on their side, reading upwards, each
// just past its tick in the direction the values grow. The painter takes a
// smaller font until every label fits beside the ticks it passes (a tick
// reaches from the inner edge to its reach) and ends before the next label,
// so that no label runs into a tick or under what lies beside the band.
void FitLabelsAlong(QPainter& painter, const std::vector<TRulerTick>& ticks,
                    const std::function<int(const TRulerTick&)>& reach, int band) {
    // Relies on ticks in rising Offset order, since the inner loop stops at the first one past the
    // label. A label 20 pixels long at offset 50 ends at 73: a later tick up to there fails the
    // font if it has a label of its own or reaches into the label's height.
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        const int across = metrics.height() + 2;
        if (across > band) return false;
        for (size_t i = 0; i < ticks.size(); ++i) {
            if (!ticks[i].Labelled) continue;
            const double from = ticks[i].Offset;
            const double to = from + 3 + metrics.horizontalAdvance(ticks[i].Label);
            for (size_t j = i + 1; j < ticks.size() && ticks[j].Offset <= to; ++j)
                if (ticks[j].Labelled || reach(ticks[j]) < across) return false;
        }
        return true;
    };
    // QFontInfo gives the real pixel size even for a font set in points. The size goes down one
    // pixel at a time and stops at 6, which is taken whether it fits or not. The font stays set on
    // the painter, so callers must measure labels after this call.
    QFont small = painter.font();
    int pixels = QFontInfo(small).pixelSize();
    while (pixels > 6 && !fits(small))
        small.setPixelSize(--pixels);
    painter.setFont(small);
}

// A label on its side: it reads upwards from (x, y), its glyphs to the right
// of x.
void TextUp(QPainter& painter, int x, int y, const QString& text, bool opaque) {
    painter.save();
    // After the turn the text's x axis points up and its y axis right, so a text of length 20
    // started at y 146 ends at 126.
    painter.translate(x, y);
    painter.rotate(-90);
    TextOut(painter, 0, 0, text, opaque);
    painter.restore();
}

} // namespace

// ---- TPRuler2D ----------------------------------------------------------------

TPRuler2D::TPRuler2D(QWidget* parent) : QWidget(parent) {
    resize(200, 200);
}

// A marker drawn for the old scale would stand in the wrong place, so it stays hidden until the
// next PositionBar, which then draws even at an unchanged point.
void TPRuler2D::Changed() {
    MarkerShown = false;
    update();
}

void TPRuler2D::SetDPI(int32_t value) {
    // An equal value returns early and so leaves the marker showing; the other setters do the
    // same. Writing the public field directly neither repaints nor hides the marker.
    if (value == DPI) return;
    DPI = value;
    Changed();
}

void TPRuler2D::SetCoordinateSystem(TCoordinateSystem value) {
    if (value == CoordinateSystem) return;
    CoordinateSystem = value;
    Changed();
}

void TPRuler2D::SetStartX(int32_t value) {
    if (value == StartX) return;
    StartX = value;
    Changed();
}

void TPRuler2D::SetStartY(int32_t value) {
    if (value == StartY) return;
    StartY = value;
    Changed();
}

void TPRuler2D::SetThick(int32_t value) {
    if (value == Thick) return;
    Thick = value;
    Changed();
}

void TPRuler2D::SetUnit(TUnit value) {
    if (value == AUnit) return;
    AUnit = value;
    Changed();
}

void TPRuler2D::SetZoom(double value) {
    if (value == Zoom) return;
    Zoom = value;
    Changed();
}

void TPRuler2D::SetDegree(bool value) {
    if (value == Degree) return;
    Degree = value;
    Changed();
}

void TPRuler2D::SetDotLabels(TDotLabels value) {
    if (value == DotLabels) return;
    DotLabels = value;
    Changed();
}

QLine TPRuler2D::HorizontalMarker(QPoint point) const {
    const int W = width(), H = height(), T = Thick;
    // With StartX 100, Zoom 0.5 and Thick 24, column 151 gives 25.5, so dx is 25 and the top-left
    // marker stands at x 49. Converting to double first keeps the subtraction from overflowing.
    const int dx = Floor((double(point.x()) - StartX) * Zoom);
    switch (CoordinateSystem) {
    case csTopLeft:
        return QLine(dx + T, 0, dx + T, T - 1);
    case csBottomLeft:
        return QLine(dx + T, H - 1 - T, dx + T, H - 1);
    default:
        (void)W;
        return QLine(dx, H - 1 - T, dx, H - 1);
    }
}

QLine TPRuler2D::VerticalMarker(QPoint point) const {
    const int W = width(), H = height(), T = Thick;
    const int dy = Floor((double(point.y()) - StartY) * Zoom);
    switch (CoordinateSystem) {
    case csTopLeft:
        return QLine(0, dy + T, T - 1, dy + T);
    // The bottom systems count upwards from the row above the horizontal band, as the ticks in
    // paintEvent do: height 200, Thick 24 and dy 10 give y 165.
    case csBottomLeft:
        return QLine(0, H - 1 - T - dy, T - 1, H - 1 - T - dy);
    default:
        return QLine(W - T, H - 1 - T - dy, W - 1, H - 1 - T - dy);
    }
}

// paintEvent still runs in full, but Qt clips its output to these two strips.
void TPRuler2D::UpdateMarker(QPoint point) {
    update(LineArea(HorizontalMarker(point)));
    update(LineArea(VerticalMarker(point)));
}

void TPRuler2D::PositionBar(QPoint point) {
    // The design window asks several times a second; a marker that has not
    // moved costs no repaint.
    if (MarkerShown && point == LastMarker) return;
    // The old marker goes with the repaint of its strips.
    if (MarkerShown) UpdateMarker(LastMarker);
    // Must follow the update above, which needs the old point to find the strips to clear.
    LastMarker = point;
    MarkerShown = true;
    UpdateMarker(point);
}

void TPRuler2D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int W = width(), H = height(), T = Thick;
    painter.fillRect(rect(), kRulerFace);
    painter.setPen(QPen(Qt::black, 1));
    painter.setFont(font());
    const int textHeight = painter.fontMetrics().height();
    const TRulerStep step = RulerStepFor(AUnit, DPI, Zoom, true);
    // Integer division first: with Thick 24, inch ticks are 16 and 8 long.
    const int unitLength = step.TickDivisor > 0 ? T / step.TickDivisor : 0;

    // Horizontal band.
    switch (CoordinateSystem) {
    case csTopLeft:
        painter.fillRect(QRect(T, 0, W - T, T), Qt::white);
        Outline(painter, {{T, 0}, {W - 1, 0}, {W - 1, T - 1}, {T, T - 1}, {T, 0}});
        break;
    case csBottomLeft:
        painter.fillRect(QRect(T, H - T, W - T, T), Qt::white);
        Outline(painter, {{T, H - T}, {W - 1, H - T}, {W - 1, H - 1}, {T, H - 1}, {T, H - T}});
        break;
    default:
        painter.fillRect(QRect(0, H - T, W - T, T), Qt::white);
        Outline(painter, {{0, H - T}, {W - T, H - T}, {W - T, H - 1}, {0, H - 1}, {0, H - T}});
        break;
    }
    // Counting from the right, offset 0 falls on x = W - T and offset W - T on x = 0, one column
    // more than the W - T columns from T to W - 1.
    const double lengthX = CoordinateSystem == csBottomRight ? W - T + 1 : W - T;
    for (const TRulerTick& tick : RulerTicks(AUnit, step, StartX, Zoom, lengthX, DotLabels)) {
        const int x =
            CoordinateSystem == csBottomRight ? Trunc(W - T - tick.Offset) : Trunc(T + tick.Offset);
        // The distance from the band's outer edge at which the tick stops, so a higher class makes
        // a shorter tick. With Thick 24 and unitLength 8, class 2 stops at 16 and paints rows 23
        // to 17 of a top band.
        const int reach = unitLength * tick.Class;
        if (Degree) {
            if (CoordinateSystem == csTopLeft)
                LineTo(painter, x, T - 1, x, reach);
            else
                LineTo(painter, x, H - T, x, H - reach);
        }
        if (!tick.Labelled) continue;
        switch (CoordinateSystem) {
        case csTopLeft:
            TextOut(painter, x + 3, 1, tick.Label, true);
            break;
        case csBottomLeft:
            TextOut(painter, x + 3, H - textHeight - 1, tick.Label, true);
            break;
        default:
            // Centred over its tick, so the text is transparent; a white ground would wipe out the
            // tick lines behind it.
            TextOut(painter, x - painter.fontMetrics().horizontalAdvance(tick.Label) / 2,
                    H - textHeight - 1, tick.Label, false);
            break;
        }
    }

    // Vertical band.
    switch (CoordinateSystem) {
    case csTopLeft:
        painter.fillRect(QRect(0, T, T, H - T), Qt::white);
        Outline(painter, {{0, T}, {0, H - 1}, {T - 1, H - 1}, {T - 1, T}, {0, T}});
        break;
    case csBottomLeft:
        painter.fillRect(QRect(0, 0, T, H - T), Qt::white);
        Outline(painter, {{0, 0}, {0, H - T}, {T - 1, H - T}, {T - 1, 0}, {0, 0}});
        break;
    default:
        painter.fillRect(QRect(W - T, 0, T, H - T), Qt::white);
        Outline(painter, {{W - T, 0}, {W - 1, 0}, {W - 1, H - T}, {W - T, H - T}, {W - T, 0}});
        break;
    }
    const std::vector<TRulerTick> rows = RulerTicks(AUnit, step, StartY, Zoom, H - T, DotLabels);
    // The room a tick leaves free between the band's outer edge and its end;
    // the labels keep their size without the ticks too.
    const auto freeRoom = [&](const TRulerTick& tick) { return unitLength * tick.Class - 1; };
    // May shrink the painter's font, so the horizontal band has to be finished before this; its
    // labels and textHeight rely on the full size.
    FitLabelsAlong(painter, rows, freeRoom, T - 1);
    const QFontMetrics rowMetrics = painter.fontMetrics();
    for (const TRulerTick& tick : rows) {
        const int y =
            CoordinateSystem == csTopLeft ? Trunc(T + tick.Offset) : Trunc(H - T - 1 - tick.Offset);
        const int reach = unitLength * tick.Class;
        if (Degree) {
            if (CoordinateSystem == csBottomRight)
                LineTo(painter, W - T, y, W - reach, y);
            else
                LineTo(painter, T - 1, y, reach, y);
        }
        if (!tick.Labelled) continue;
        const int length = rowMetrics.horizontalAdvance(tick.Label);
        switch (CoordinateSystem) {
        case csTopLeft:
            // TextUp starts at the lower end, so the label's length is added to make it end just
            // below the tick. In the bottom systems it starts just above the tick instead.
            TextUp(painter, 1, y + 2 + length, tick.Label, true);
            break;
        case csBottomLeft:
            TextUp(painter, 1, y - 2, tick.Label, true);
            break;
        default:
            TextUp(painter, W - 1 - rowMetrics.height(), y - 2, tick.Label, false);
            break;
        }
    }

    if (MarkerShown) {
        DrawMarker(painter, HorizontalMarker(LastMarker));
        DrawMarker(painter, VerticalMarker(LastMarker));
    }
}

void TPRuler2D::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    emit OnMouseDown(event->button(), event->modifiers(), int(event->position().x()),
                     int(event->position().y()));
}

void TPRuler2D::mouseMoveEvent(QMouseEvent* event) {
    emit OnMouseMove(event->buttons(), event->modifiers(), int(event->position().x()),
                     int(event->position().y()));
}

void TPRuler2D::mouseReleaseEvent(QMouseEvent* event) {
    emit OnMouseUp(event->button(), event->modifiers(), int(event->position().x()),
                   int(event->position().y()));
    // Qt keeps sending the mouse here while a button is held, so a release may come from outside
    // and then makes no click. OnMouseUp comes before OnClick.
    if (pressed_ && rect().contains(event->position().toPoint())) emit OnClick();
    pressed_ = false;
}

void TPRuler2D::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press. Passing it on sets pressed_ again, so the
    // second release also gives an OnClick.
    mousePressEvent(event);
    emit OnDblClick();
}

// ---- TRuler ---------------------------------------------------------------------

TRuler::TRuler(QWidget* parent) : QWidget(parent) {
    resize(200, 20);
}

void TRuler::Changed() {
    MarkerShown = false;
    update();
}

void TRuler::SetStart(int32_t value) {
    if (value == Start) return;
    Start = value;
    Changed();
}

void TRuler::SetOrientations(TROrientations value) {
    if (value == Orientations) return;
    Orientations = value;
    Changed();
}

void TRuler::SetDPI(int32_t value) {
    if (value == DPI) return;
    DPI = value;
    Changed();
}

void TRuler::SetZoom(double value) {
    if (value == Zoom) return;
    Zoom = value;
    Changed();
}

void TRuler::SetUnit(TUnit value) {
    if (value == AUnit) return;
    AUnit = value;
    Changed();
}

void TRuler::SetDotLabels(TDotLabels value) {
    if (value == DotLabels) return;
    DotLabels = value;
    Changed();
}

bool TRuler::GetVisible() const {
    // Tells the ruler's own setting, so it stays true while only a parent is hidden, where
    // isVisible() would be false.
    return !isHidden();
}

void TRuler::SetVisible(bool value) {
    setVisible(value);
    MarkerShown = false;
}

QLine TRuler::Marker(int32_t position) const {
    const int W = width(), H = height();
    const int d = Floor((double(position) - Start) * Zoom);
    switch (Orientations) {
    case soRHori:
        return QLine(d, 0, d, H);
    case soRVert:
        return QLine(0, d, W, d);
    default:
        // Zero lies on the bottom row and values grow upwards: with height 200, Start 10 and Zoom
        // 2, position 30 gives d 40 and y 159.
        return QLine(0, H - 1 - d, W, H - 1 - d);
    }
}

void TRuler::PositionBar(int32_t position) {
    if (MarkerShown && position == LastMarker) return;
    if (MarkerShown) update(LineArea(Marker(LastMarker)));
    LastMarker = position;
    MarkerShown = true;
    update(LineArea(Marker(position)));
}

void TRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int W = width(), H = height();
    painter.fillRect(rect(), Qt::white);
    painter.setFont(font());
    auto edge = [&](const QColor& colour, int x1, int y1, int x2, int y2) {
        painter.setPen(QPen(colour, 1));
        LineTo(painter, x1, y1, x2, y2);
    };
    if (Orientations == soRHori) {
        edge(Qt::white, 0, 0, W, 0);
        edge(Qt::black, 0, H - 1, W, H - 1);
        edge(kRulerShadow, 0, H - 2, W, H - 2);
    } else {
        edge(Qt::white, 0, 0, 0, H);
        edge(Qt::black, W - 1, 0, W - 1, H);
        edge(kRulerShadow, W - 2, 0, W - 2, H);
    }
    painter.setPen(QPen(Qt::black, 1));
    const TRulerStep step = RulerStepFor(AUnit, DPI, Zoom, false);
    // A double, so tick ends are cut only after multiplying, unlike in TPRuler2D: height 20,
    // divisor 3 and class 2 give 13, where whole division first would give 12.
    const double f = step.TickDivisor;
    const double length = Orientations == soRHori ? W + 1 : Orientations == soRVert ? H + 1 : H;
    const std::vector<TRulerTick> ticks = RulerTicks(AUnit, step, Start, Zoom, length, DotLabels);
    // Only labels on their side need fitting. A band of W - 2 keeps them clear of the two edge
    // lines on the right.
    if (Orientations != soRHori)
        FitLabelsAlong(
            painter, ticks, [&](const TRulerTick& tick) { return Trunc(W / f * tick.Class) - 1; },
            W - 2);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const TRulerTick& tick : ticks) {
        switch (Orientations) {
        case soRHori: {
            const int x = Trunc(tick.Offset);
            // Starts one row below the control, so the visible part begins on the bottom row, over
            // the edge lines.
            LineTo(painter, x, H, x, Trunc(H / f * tick.Class));
            if (tick.Labelled) TextOut(painter, x + 3, 1, tick.Label, true);
            break;
        }
        case soRVert: {
            const int y = Trunc(tick.Offset);
            LineTo(painter, W, y, Trunc(W / f * tick.Class), y);
            if (tick.Labelled)
                TextUp(painter, 1, y + 2 + metrics.horizontalAdvance(tick.Label), tick.Label, true);
            break;
        }
        default: {
            const int y = H - Trunc(tick.Offset) - 1;
            LineTo(painter, W, y, Trunc(W / f * tick.Class), y);
            if (tick.Labelled) TextUp(painter, 1, y - 2, tick.Label, true);
            break;
        }
        }
    }
    if (MarkerShown) DrawMarker(painter, Marker(LastMarker));
}

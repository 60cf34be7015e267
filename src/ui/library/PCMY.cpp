/*
 * Shows a colour as cyan, magenta and yellow bars that the user can drag, lying or standing. The
 * three values and color_ are kept in step: SetColor derives the values from the colour, while
 * SetValue and a drag change one value and work the colour out again. Layout turns the widget's
 * size into the bar rectangles and length_, on which both hit testing and painting rest.
 * OnColorChange goes out before the signals of the single bars, when the new state is already
 * stored.
 */
#include "PCMY.h"

#include "ControlColors.h"
#include "PickerMath.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// Red is the low byte of a COLORREF, so the first entry, with no red, is cyan. The order must
// match the index of bars_.
const uint32_t kBarColors[3] = {0xFFFF00, 0xFF00FF, 0x00FFFF}; // COLORREF
} // namespace

TPCMY::TPCMY(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    resize(300, 150);
    // The label image is made once, for the longest percentage in the font of this moment; the
    // space in the sample leaves some room to spare.
    const QSize textSize = QFontMetrics(font()).size(0, QStringLiteral("100 %"));
    textImage_ = QImage(textSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // A hidden widget gets its resize event only when it is shown, so the first layout is made
    // here.
    Layout();
}

void TPCMY::Layout() {
    layoutSize_ = size();
    if (kind_ == Horizontal) {
        // Three bars of two units and two gaps of one make eight units. A height of 150 gives
        // units of 18: rows 0 to 35, 54 to 89 and 108 to 143, with the last six rows left over.
        unit_ = height() / 8;
        const int right = width() - 5;
        bars_[Cyan] = QRect(QPoint(5, 0), QPoint(right - 1, 2 * unit_ - 1));
        bars_[Magenta] = QRect(QPoint(5, 3 * unit_), QPoint(right - 1, 5 * unit_ - 1));
        bars_[Yellow] = QRect(QPoint(5, 6 * unit_), QPoint(right - 1, 8 * unit_ - 1));
        // Matches the bars' pixels: at width 300 they run from 5 to 294, which is 290.
        length_ = width() - 10;
    } else {
        unit_ = width() / 8;
        const int bottom = height() - 5;
        bars_[Cyan] = QRect(QPoint(0, 5), QPoint(2 * unit_ - 1, bottom - 1));
        bars_[Magenta] = QRect(QPoint(3 * unit_, 5), QPoint(5 * unit_ - 1, bottom - 1));
        bars_[Yellow] = QRect(QPoint(6 * unit_, 5), QPoint(8 * unit_ - 1, bottom - 1));
        length_ = height() - 10;
    }
}

void TPCMY::resizeEvent(QResizeEvent*) {
    Layout();
}

int TPCMY::GetPercentage(int v) {
    return CmyPercentage(v);
}

int TPCMY::GetLength(int v) {
    SyncLayout();
    return CmyFillEnd(v, length_);
}

// paintEvent draws the stored text, so a change to values_ must be followed by this call.
void TPCMY::UpdateText(Bar bar) {
    texts_[bar] = QString::number(GetPercentage(values_[bar])) + QLatin1Char('%');
}

void TPCMY::FireBar(Bar bar) {
    switch (bar) {
    case Cyan:
        emit OnCyanChange();
        break;
    case Magenta:
        emit OnMagentaChange();
        break;
    case Yellow:
        emit OnYellowChange();
        break;
    }
}

void TPCMY::ChangeColor() {
    color_ = CmyColorRef(values_[Cyan], values_[Magenta], values_[Yellow]);
    emit OnColorChange();
}

void TPCMY::SetColor(uint32_t colorref) {
    colorref &= 0xFFFFFF;
    // A handler that sets the same colour again stops here, so the signals cannot go round in
    // circles.
    if (colorref == color_) return;
    color_ = colorref;
    // Each value is what its channel lacks: pure red, 0x0000FF, gives cyan 0, magenta 255 and
    // yellow 255.
    values_[Cyan] = 255 - int(colorref & 0xFF);
    values_[Magenta] = 255 - int((colorref >> 8) & 0xFF);
    values_[Yellow] = 255 - int((colorref >> 16) & 0xFF);
    for (Bar bar : {Cyan, Magenta, Yellow})
        UpdateText(bar);
    update();
    emit OnColorChange();
    emit OnCyanChange();
    emit OnMagentaChange();
    emit OnYellowChange();
}

void TPCMY::SetValue(Bar bar, int v) {
    if (v == values_[bar] || !CmyValueAccepted(v)) return;
    values_[bar] = v;
    UpdateText(bar);
    ChangeColor();
    // One bar's rectangle is enough, as its label is clipped to it.
    update(bars_[bar]);
    FireBar(bar);
}

void TPCMY::SetCMYKind(TKindCMY kind) {
    if (kind == kind_) return;
    kind_ = kind;
    Layout();
    update();
}

int TPCMY::BarAt(const QPoint& p) const {
    for (int i = 0; i < 3; ++i) {
        const QRect& bar = bars_[size_t(i)];
        // The slider's far end (position L + 5) still belongs to the bar.
        const QRect reach =
            kind_ == Horizontal ? bar.adjusted(0, 0, 1, 0) : bar.adjusted(0, 0, 0, 1);
        if (reach.contains(p)) return i;
    }
    return -1;
}

void TPCMY::MoveBar(Bar bar, int position) {
    // Only the bar that was pressed moves; passing over another one with the button held leaves
    // that one's value alone.
    if (!drag_[bar]) return;
    int value = 0;
    if (!CmySliderValue(position, length_, kind_ == Vertical, value)) return;
    values_[bar] = value;
    UpdateText(bar);
    ChangeColor();
    update(bars_[bar]);
}

void TPCMY::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SyncLayout();
    const int bar = BarAt(event->position().toPoint());
    // Cleared before the hit test, so a press between the bars starts no drag.
    drag_ = {false, false, false};
    if (bar < 0) return;
    drag_[size_t(bar)] = true;
    // A click sets the bar where it lands, as the first step of a drag does;
    // no movement is needed.
    mouseMoveEvent(event);
}

void TPCMY::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) drag_ = {false, false, false};
}

void TPCMY::leaveEvent(QEvent*) {
    drag_ = {false, false, false};
}

void TPCMY::mouseMoveEvent(QMouseEvent* event) {
    SyncLayout();
    QPoint p = event->position().toPoint();
    // Positions run from 5 to length_ + 5, so a drag past either end still reaches the limit: at
    // width 300, x 400 becomes 295, which BarAt accepts. The lower bound of 5 keeps std::clamp
    // valid when the widget is too small for a bar.
    const int maxPos = std::max(length_ + 5, 5);
    if (kind_ == Horizontal)
        p.setX(std::clamp(p.x(), 5, maxPos));
    else
        p.setY(std::clamp(p.y(), 5, maxPos));
    // Only the direction along the bar was clamped, so a pointer that slips off sideways finds no
    // bar and the drag pauses until it returns.
    const int bar = BarAt(p);
    if (bar < 0) return;
    MoveBar(Bar(bar), kind_ == Horizontal ? p.x() : p.y());
    FireBar(Bar(bar));
}

void TPCMY::paintEvent(QPaintEvent*) {
    SyncLayout();
    QPainter painter(this);
    for (int i = 0; i < 3; ++i) {
        const QRect& bar = bars_[size_t(i)];
        if (bar.isEmpty()) continue;
        const int end = GetLength(values_[size_t(i)]);
        QRect filled;
        if (kind_ == Horizontal) {
            filled = QRect(QPoint(bar.left(), bar.top()), QPoint(end - 1, bar.bottom()));
        } else {
            // A standing bar fills from the bottom, so the end is counted upwards: at height 150
            // an end of 145 starts the fill at row 5, the bar's top.
            filled = QRect(QPoint(bar.left(), height() - end), QPoint(bar.right(), bar.bottom()));
        }
        painter.fillRect(bar, Qt::white);
        painter.fillRect(filled.intersected(bar), ColorRefToQColor(kBarColors[i]));

        // The percentage, ANDed onto the bar so that it shows on both parts.
        textImage_.fill(Qt::white);
        {
            QPainter text(&textImage_);
            text.setFont(font());
            text.setPen(Qt::black);
            text.drawText(textImage_.rect(), Qt::AlignCenter, texts_[size_t(i)]);
        }
        const QPoint at(bar.center().x() - textImage_.width() / 2 + 1,
                        bar.center().y() - textImage_.height() / 2 + 1);
        painter.setClipRect(bar);
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(at, textImage_);
        // Without this the next bar's fills would be ANDed with what is already painted.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipping(false);
    }
}

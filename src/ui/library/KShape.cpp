/*
 * Paints a framed chip with two captions and reports a left click on it. The setters refuse what
 * does not fit and otherwise store it and ask for a repaint; paintEvent then places both captions
 * by the same rule. The captions use font_, a copy taken at construction, which only SetFont
 * changes.
 */
#include "KShape.h"

#include "ControlColors.h"
#include "Tclrutil.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TKShape::TKShape(QWidget* parent) : TShapeControl(parent), font_(font()) {
    resize(50, 20);
}

// Tests the present size and font only: a later resize or SetFont does not check the captions
// again.
bool TKShape::Fits(const QString& text) const {
    const QFontMetrics metrics(font_);
    return metrics.horizontalAdvance(text) < width() && metrics.height() < height();
}

void TKShape::SetText(const QString& text) {
    if (!Fits(text)) return;
    text_ = text;
    update();
}

void TKShape::SetText1(const QString& text) {
    if (!Fits(text)) return;
    text1_ = text;
    update();
}

void TKShape::SetTextX(int x) {
    if (x <= 0 || x >= width() - 1) return;
    textX_ = x;
    update();
}

void TKShape::SetTextY(int y) {
    if (y <= 0 || y >= height() - 1) return;
    textY_ = y;
    update();
}

void TKShape::SetTextX1(int x) {
    if (x <= 0 || x >= width() - 1) return;
    textX1_ = x;
    update();
}

void TKShape::SetTextY1(int y) {
    if (y <= 0 || y >= height() - 1) return;
    textY1_ = y;
    update();
}

void TKShape::SetFont(const QFont& font) {
    font_ = font;
    update();
}

void TKShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect f = BeginFigure(painter);
    // The outline of a QRect reaches one pixel beyond its width and height, hence the 1 taken off.
    painter.drawRect(QRect(f.x(), f.y(), std::max(f.width() - 1, 0), std::max(f.height() - 1, 0)));

    // The captions in black or white, whichever stands out from the chip.
    painter.setFont(font_);
    painter.setPen(ColorRefToQColor(ContrastTextColor(QColorToColorRef(Brush().color()))));
    const QFontMetrics metrics(font_);
    const auto caption = [&](const QString& text, int x, int y) {
        if (text.isEmpty()) return;
        // A caption too far right moves left: in a chip 50 wide, text 30 wide at x 25 is drawn at
        // 19.
        const int left = std::min(x, width() - 1 - metrics.horizontalAdvance(text));
        painter.drawText(QPoint(left, y + metrics.ascent()), text);
    };
    caption(text_, textX_, textY_);
    caption(text1_, textX1_, textY1_);
}

void TKShape::mouseReleaseEvent(QMouseEvent* event) {
    TShapeControl::mouseReleaseEvent(event);
    // A release outside the chip arrives here too after a press inside it, and is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

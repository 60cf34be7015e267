/*
 * Shows and edits a colour as hue in degrees plus lightness and saturation in percent, either on a
 * disc with a separate bar or on a ring around a triangle. Mouse picks and the single setters
 * change those three numbers, then ChangeColor derives both stored colour forms from them;
 * SetColor goes the other way. Layout fixes the geometry and drops the hue image, which the next
 * paint renders again, while the bar or triangle is rebuilt at every paint because it depends on
 * the current colour.
 */
#include "PHLS.h"

#include "Tclrutil.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QRgb HlsPixel(double hue, double lig, double sat) {
    // HlsToRgbValue leaves the top byte clear, so full alpha is added; without it the pixel would
    // be transparent in an ARGB32 image.
    return 0xFF000000u | HlsToRgbValue(hue, lig, sat);
}

double Distance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// A black circle around a white one, so the mark shows on both light and dark colours.
void Marker(QPainter& painter, const QPoint& at) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawEllipse(at, 4, 4);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(at, 3, 3);
}

} // namespace

TPHLS::TPHLS(QWidget* parent) : QWidget(parent) {
    resize(210, 90);
    Layout();
}

void TPHLS::Layout() {
    // Recorded so that SyncLayout can tell when the size has changed since.
    layoutSize_ = size();
    if (kind_ == Union) {
        union_.Compute(width(), height());
        discRect_ = lightRect_ = QRect();
        radius_ = 0;
    } else {
        // The long side is split into seven units: three for the disc, one for the gap and three
        // for the bar. At 210 by 90, u is 30, the disc's box is 90 wide and the bar starts at x =
        // 120.
        const int u = kind_ == HSeparation ? width() / 7 : height() / 7;
        discRect_ = QRect(0, 0, 3 * u, 3 * u);
        lightRect_ =
            kind_ == HSeparation ? QRect(4 * u, 0, 3 * u, 3 * u) : QRect(0, 4 * u, 3 * u, 3 * u);
        radius_ = HlsDiscRadius(u);
    }
    // Rendered when next painted: a picker kept hidden (the palette's
    // editor page at start) renders nothing.
    hueImage_ = QImage();
}

void TPHLS::resizeEvent(QResizeEvent*) {
    Layout();
}

// The disc (hue around the centre, saturation outward, lightness 0.5) or the
// ring (every hue at full saturation), rendered once per size and layout.
void TPHLS::RenderHueArea() {
    if (kind_ == Union) {
        const int side = std::max(union_.Side, 1);
        hueImage_ = QImage(side, side, QImage::Format_ARGB32);
        hueImage_.fill(Qt::transparent);
        const double R = union_.Outer;
        const double r = union_.Inner;
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(hueImage_.scanLine(y));
            for (int x = 0; x < side; ++x) {
                const double dx = x - R, dy = y - R;
                const double d = Distance(dx, dy);
                // Pixels outside the ring stay transparent, so the window colour shows through
                // around it and in its middle.
                if (d > r && d <= R) row[x] = HlsPixel(HlsAngle(dx, dy), 0.5, 1.0);
            }
        }
        return;
    }
    const int side = std::max(discRect_.width(), 1);
    hueImage_ = QImage(side, side, QImage::Format_ARGB32);
    hueImage_.fill(Qt::transparent);
    // Leaves a blank but non-null image, so paintEvent does not render again each time, and keeps
    // the division by radius_ below from meeting zero.
    if (radius_ < 1) return;
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(hueImage_.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double dx = x - radius_, dy = y - radius_;
            const double d = Distance(dx, dy);
            if (d <= radius_) row[x] = HlsPixel(HlsAngle(dx, dy), 0.5, d / radius_);
        }
    }
}

void TPHLS::ChangeColor() {
    // Both forms are set before the signal, so a slot reading Color or ColorValue gets the new
    // colour.
    colorValue_ = HlsToRgbValue(hue_, lig_ * 0.01, sat_ * 0.01);
    color_ = HlsToColorRef(hue_, lig_ * 0.01, sat_ * 0.01);
    emit OnColorChange();
}

void TPHLS::SetColor(uint32_t colorref) {
    colorref &= 0xFFFFFF;
    if (colorref != color_) {
        // The given colour is stored as it is and not rebuilt through ChangeColor: the percentages
        // below are truncated and might not lead back to exactly the same colour.
        color_ = colorref;
        colorValue_ = SwapRedBlue(colorref);
        double h = 0, l = 0, s = 0;
        RgbValueToHls(colorValue_, h, l, s);
        // A grey has no hue of its own, so the old hue is kept and the picker does not jump. For
        // 0x808080 lightness is about 0.502, which gives lig_ 50 and sat_ 0 with hue_ unchanged.
        if (l > 0.0 && s > 0.0) {
            hue_ = static_cast<int>(h);
            lig_ = static_cast<int>(l * 100.0);
            sat_ = static_cast<int>(s * 100.0);
        } else if (s == 0.0) {
            sat_ = 0;
            lig_ = static_cast<int>(l * 100.0);
        }
        if (l == 0.0) lig_ = 0;
    }
    // All four signals are sent even when the colour was already the current one.
    emit OnColorChange();
    emit OnHueChange();
    emit OnLigChange();
    emit OnSatChange();
    update();
}

void TPHLS::SetHue(int v) {
    if (v == hue_) return;
    hue_ = ClampPickerHue(v);
    update();
    // Sent before ChangeColor, so during this signal Hue is new but Color still returns the
    // previous colour. SetLig and SetSat keep the same order.
    emit OnHueChange();
    ChangeColor();
}

void TPHLS::SetLig(int v) {
    if (v == lig_) return;
    lig_ = ClampPickerPercent(v);
    update();
    emit OnLigChange();
    ChangeColor();
}

void TPHLS::SetSat(int v) {
    if (v == sat_) return;
    sat_ = ClampPickerPercent(v);
    update();
    emit OnSatChange();
    ChangeColor();
}

void TPHLS::SetHLSKind(TKindHLS kind) {
    if (kind == kind_) return;
    kind_ = kind;
    // The drag flags belong to the ring and triangle, so a drag begun in the old layout must not
    // carry over.
    hueDrag_ = triangleDrag_ = false;
    Layout();
    update();
}

// ---- mouse ------------------------------------------------------------------

void TPHLS::PickSeparated(const QPoint& p) {
    // Only the point decides what changes; no drag is remembered here, so moving from the disc
    // onto the bar with the button down starts changing the lightness.
    if (discRect_.contains(p)) {
        int sat = 0;
        if (HlsDiscSaturation(p.x() - radius_, p.y() - radius_, radius_, sat)) {
            hue_ = HlsAngle(p.x() - radius_, p.y() - radius_);
            sat_ = sat;
            emit OnHueChange();
            emit OnSatChange();
        }
    } else if (lightRect_.contains(p)) {
        int lig = 0;
        const int offset = p.y() - lightRect_.top();
        if (HlsLightnessAt(offset, radius_, lig)) {
            lig_ = lig;
            emit OnLigChange();
        }
    }
}

void TPHLS::PickUnion(const QPoint& p, bool press) {
    const QPoint centre = union_.Centre();
    const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
    const double d = Distance(dx, dy);
    const bool inRing = d > union_.Inner && d <= union_.Outer;
    const bool inTriangle = d < union_.Inner;
    if (press) {
        // The press decides which part the drag controls. Later moves change a value only inside
        // that part, so a drag from the ring into the middle leaves lightness and saturation
        // alone, though their signals are still sent.
        hueDrag_ = inRing;
        triangleDrag_ = inTriangle;
    }
    if (inRing) {
        if (hueDrag_) hue_ = HlsAngle(dx, dy);
        emit OnHueChange();
    } else if (inTriangle) {
        int lig = 0, sat = 0;
        // inTriangle covers the whole area inside the ring; TrianglePoint decides whether the
        // point yields values.
        if (triangleDrag_ && union_.TrianglePoint(p.x(), p.y(), lig, sat)) {
            lig_ = lig;
            sat_ = sat;
        }
        emit OnLigChange();
        emit OnSatChange();
    }
}

void TPHLS::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SyncLayout();
    const QPoint p = event->position().toPoint();
    if (kind_ == Union)
        PickUnion(p, true);
    else
        PickSeparated(p);
    ChangeColor();
    update();
}

void TPHLS::mouseMoveEvent(QMouseEvent* event) {
    SyncLayout();
    // Compares the whole button set, so a drag pauses while a second button is also held.
    if (event->buttons() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        if (kind_ == Union)
            PickUnion(p, false);
        else
            PickSeparated(p);
        ChangeColor();
    }
    update();
}

// ---- painting ---------------------------------------------------------------

void TPHLS::paintEvent(QPaintEvent*) {
    SyncLayout();
    if (hueImage_.isNull()) RenderHueArea();
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (kind_ == Union)
        PaintUnion(painter);
    else
        PaintSeparated(painter);
}

void TPHLS::PaintSeparated(QPainter& painter) {
    if (radius_ < 1) return;
    painter.drawImage(discRect_.topLeft(), hueImage_);

    // The lightness bar: the current hue and saturation from lightness 1 at
    // its top to 0 at 2r.
    const int length = 2 * radius_;
    detailImage_ = QImage(std::max(lightRect_.width(), 1), length, QImage::Format_ARGB32);
    for (int y = 0; y < length; ++y) {
        auto* row = reinterpret_cast<QRgb*>(detailImage_.scanLine(y));
        // Each row is one colour: with a length of 90, row 0 has lightness 1 and row 45 has 0.5.
        const QRgb pixel = HlsPixel(hue_, 1.0 - double(y) / length, sat_ * 0.01);
        std::fill(row, row + detailImage_.width(), pixel);
    }
    painter.drawImage(lightRect_.topLeft(), detailImage_);

    const double angle = hue_ * std::numbers::pi / 180.0;
    // Saturation is the distance from the centre. With a radius of 40, hue 90 and saturation 50
    // reach 20 pixels straight up, to (40, 20); the sine is subtracted because y grows downward.
    const double reach = sat_ * 0.01 * radius_;
    Marker(painter, QPoint(radius_ + int(std::lround(std::cos(angle) * reach)),
                           radius_ - int(std::lround(std::sin(angle) * reach))));
    // Lightness 100 is at the top. With lig_ 75 and a length of 90 the mark is 25 * 90 / 100 = 22
    // rows down.
    const int y = lightRect_.top() + (100 - lig_) * length / 100;
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(lightRect_.left(), y - 1, lightRect_.right(), y - 1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(lightRect_.left(), y, lightRect_.right(), y);
}

void TPHLS::PaintUnion(QPainter& painter) {
    if (union_.Side < 1) return;
    painter.drawImage(QPoint(2, 2), hueImage_);

    // The triangle of the current hue: lightness across, saturation down.
    const int side = union_.Side;
    detailImage_ = QImage(side, side, QImage::Format_ARGB32);
    detailImage_.fill(Qt::transparent);
    const int h = union_.HalfSide;
    if (h >= 1 && union_.Slope > 0.0) {
        // The image is drawn at (2, 2), so positions in the control lose 2 to become image
        // positions.
        const int left = union_.Centre().x() - h - 2;
        for (int y = union_.Top; y <= union_.Apex && y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(detailImage_.scanLine(y));
            for (int x = 0; x <= 2 * h; ++x) {
                // How far down the triangle reaches in this column: nothing at either edge, most
                // in the middle. With h = 30 and a slope of 0.5, column 10 goes down 20 rows and
                // column 30 goes down 60.
                const int depth = static_cast<int>((h - std::abs(x - h)) / union_.Slope);
                if (y - union_.Top > depth || left + x < 0 || left + x >= side) continue;
                int lig = 0, sat = 0;
                // Back to control positions, through the same function the mouse uses, so a pixel
                // shows the lightness and saturation a click there picks.
                union_.TrianglePoint(left + x + 2, y + 2, lig, sat);
                row[left + x] = HlsPixel(hue_, lig * 0.01, sat * 0.01);
            }
        }
    }
    painter.drawImage(QPoint(2, 2), detailImage_);

    const QPoint centre = union_.Centre();
    const double angle = hue_ * std::numbers::pi / 180.0;
    // Halfway across the ring's width.
    const double middle = (union_.Outer + union_.Inner) / 2.0;
    Marker(painter, QPoint(centre.x() + int(std::lround(std::cos(angle) * middle)),
                           centre.y() - int(std::lround(std::sin(angle) * middle))));
    Marker(painter, union_.TrianglePointOf(lig_, sat_));
}

/*
 * Keeps a view's layout in step with its own bitmap and paints from it. A change of the bitmap
 * runs PropertyChange, which has PositionChange recompute OffsetY and TopRow; the vertical
 * conversions, the outline mapping and both paint paths then work from these fields. Paint picks
 * the path by the bitmap's row order, and each path fills the surroundings if asked, renders the
 * image with its overlays, draws the outline and emits OnPaint, in that order.
 */
#include "TPSelectImage.h"

#include "ViewGeometry.h"

#include <QPainter>

using namespace ViewGeometry;

TPSelectImage::TPSelectImage(QWidget* parent)
    : TPImage(parent), own_(std::make_unique<TMorvatBitmap>()) {
    Bitmap = own_.get();
    Bitmap->OnChange = [this] { PropertyChange(); };
    TopRow = PositionY;
}

TPSelectImage::~TPSelectImage() {
    // own_ is freed before the base destructor runs, so the base must find no pointer to it; the
    // handler is cleared because it calls into this view.
    own_->OnChange = nullptr;
    Bitmap = nullptr;
}

void TPSelectImage::SetColorEnable(bool value) {
    if (value == ColorEnable) return;
    ColorEnable = value;
    Repaint();
}

bool TPSelectImage::PositionChange() {
    // Without pixels the last layout stays and no change is reported, so PropertyChange emits
    // nothing but still repaints.
    if (!Bitmap || !Bitmap->HasPixels()) return false;
    const TViewLayout layout = SelectLayout(Bitmap->BottomUp, height(), Bitmap->Height, PositionY,
                                            GetZoomIn(), GetZoomOut());
    const bool changed = layout.OffsetY != OffsetY || layout.TopRow != TopRow;
    OffsetY = layout.OffsetY;
    TopRow = layout.TopRow;
    return changed;
}

void TPSelectImage::PropertyChange() {
    if (PositionChange()) emit OnPositionChange();
    update();
}

int32_t TPSelectImage::CanvasToBitmapX(int32_t x) {
    return ControlToBitmap(x, GetZoomIn(), GetZoomOut(), PositionX);
}

int32_t TPSelectImage::CanvasToBitmapY(int32_t y) {
    return ControlToBitmap(y - OffsetY, GetZoomIn(), GetZoomOut(), TopRow);
}

int32_t TPSelectImage::BitmapToCanvasX(int32_t x) {
    return BitmapToControl(x, GetZoomIn(), GetZoomOut(), PositionX);
}

int32_t TPSelectImage::BitmapToCanvasY(int32_t y) {
    return BitmapToControl(y, GetZoomIn(), GetZoomOut(), TopRow) + OffsetY;
}

QPoint TPSelectImage::ConvertMouse(QPoint point) {
    if (!CoordinationTransfer || !Bitmap || !Bitmap->HasPixels()) return point;
    return QPoint(CanvasToBitmapX(point.x()), CanvasToBitmapY(point.y()));
}

void TPSelectImage::SetCrossPos(QPoint point) {
    const QPoint previous = CrossPos;
    CrossPos = point;
    if (CrossLine && CrossLineVisible && CrossPos != previous) {
        UpdateCrossStrips(previous);
        UpdateCrossStrips(CrossPos);
    }
}

QRect TPSelectImage::BitmapRectToControl(const QRect& r) {
    // The far edges are mapped from left + width, not from QRect::right(), which is one less:
    // columns 2 to 4 end at edge 5, so the last column keeps its full zoomed width.
    const int32_t left = BitmapToCanvasX(r.left()), right = BitmapToCanvasX(r.left() + r.width());
    const int32_t top = BitmapToCanvasY(r.top()), bottom = BitmapToCanvasY(r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

void TPSelectImage::OutlineBitmapRgn() {
    StepOutline();
}

void TPSelectImage::Paint(QPainter& painter, const QRegion& dirty) {
    if (!Bitmap || !Bitmap->HasPixels() || width() <= 0 || height() <= 0) return;
    if (Bitmap->BottomUp)
        PaintBottom(painter, dirty, MaskEnabled);
    else
        PaintTop(painter, dirty, MaskEnabled);
}

void TPSelectImage::PaintTop(QPainter& painter, const QRegion& dirty, bool masked) {
    const TViewPaint v = PlanPaint(TopRow, true);
    const int32_t W = width(), H = height();
    if (ColorEnable)
        FillBackground(painter, QRect(v.cw, 0, W - v.cw, v.ch), QRect(0, v.ch, W, H - v.ch));
    const bool painted = PaintImage(painter, dirty, v, 0, masked, false, [&](QPainter& off) {
        if (OnPaintZoom) OnPaintZoom(off);
        // Drawn after the hook, so what the hook painted is inverted too.
        if (CrossLineVisible && CrossLine) DrawInvertedCross(off, v.cw, v.ch);
    });
    if (!painted) return;
    DrawOutline(painter);
    emit OnPaint();
}

void TPSelectImage::PaintBottom(QPainter& painter, const QRegion& dirty, bool masked) {
    const TViewPaint v = PlanPaint(TopRow, true);
    const int32_t W = width(), H = height();
    // In a 100 x 80 control a 60 x 50 image starts at row 30: the strip beside it is 40 wide from
    // there down, and the band above covers rows 0 to 29.
    if (ColorEnable)
        FillBackground(painter, QRect(v.cw, H - v.ch, W - v.cw, v.ch), QRect(0, 0, W, H - v.ch));
    const bool painted = PaintImage(painter, dirty, v, OffsetY, masked, true, [&](QPainter& off) {
        if (OnPaintZoom) OnPaintZoom(off);
    });
    if (!painted) return;
    DrawOutline(painter);
    emit OnPaint();
}

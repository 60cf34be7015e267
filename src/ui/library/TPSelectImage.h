#pragma once
// The select view: a top-down bitmap shown from the top edge, a bottom-up
// one from the bottom edge. It fills the area outside the image only when
// asked (ColorEnable), draws the cross-line cursor itself by inverting the
// pixels under it, reports mouse positions in bitmap coordinates and draws
// the moving outline of the bitmap's region. It owns its bitmap.
#include "TPImage.h"

class TPSelectImage : public TPImage {
    Q_OBJECT
public:
    explicit TPSelectImage(QWidget* parent = nullptr);
    ~TPSelectImage() override;

    bool ColorEnable = false;
    // Picture row shown at control row OffsetY.
    int32_t TopRow = 0;

    void SetColorEnable(bool value);
    bool PositionChange() override;
    void PropertyChange() override;

    int32_t CanvasToBitmapX(int32_t x);
    int32_t CanvasToBitmapY(int32_t y);
    int32_t BitmapToCanvasX(int32_t x);
    int32_t BitmapToCanvasY(int32_t y);
    // The cross position, in control pixels.
    void SetCrossPos(QPoint point);
    void OutlineBitmapRgn();

protected:
    void Paint(QPainter& painter, const QRegion& dirty) override;
    QPoint ConvertMouse(QPoint point) override;
    QRect BitmapRectToControl(const QRect& pictureRect) override;

private:
    void PaintTop(QPainter& painter, const QRegion& dirty, bool masked);
    void PaintBottom(QPainter& painter, const QRegion& dirty, bool masked);

    std::unique_ptr<TMorvatBitmap> own_;
};

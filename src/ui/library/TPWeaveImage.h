#pragma once
// The weave view: a bottom-up bitmap shown from its lower edge, as cloth is
// counted from its first pick. PositionY counts rows scrolled up from the
// bottom. It owns its bitmap, can tile it over the whole control (Repeat,
// with the repeat edges in BorderColor), reports mouse positions in bitmap
// coordinates, draws the moving outline of the bitmap's region and paints
// the whole bitmap for the full view.
#include "TPImage.h"

class TPWeaveImage : public TPImage {
    Q_OBJECT
public:
    explicit TPWeaveImage(QWidget* parent = nullptr);
    ~TPWeaveImage() override;

    QColor BorderColor = Qt::black;
    // Picture row shown at control row OffsetY.
    int32_t TopRow = 0;
    // Repeat: picture row shown at the top of the view, and the rows by
    // which the view is higher than the bitmap.
    int32_t RepeatPhase = 0;
    int32_t RepeatGap = 0;
    bool Repeat = false;

    // A bottom-up 16-bit bitmap without palette, as design canvases are.
    bool Create(int32_t width, int32_t height);
    void SetBorderColor(const QColor& value);
    void SetRepeat(bool value);

    bool PositionChange() override;
    void PropertyChange() override;

    int32_t BitmapToCanvasX(int32_t x);
    int32_t BitmapToCanvasY(int32_t y);
    int32_t CanvasToBitmapX(int32_t x);
    int32_t CanvasToBitmapY(int32_t y);
    // The cross position, given in bitmap coordinates.
    void SetCrossPos(QPoint point);
    // The next phase of the region's moving outline; owners call it from
    // a timer. Only the outline is repainted.
    void OutlineBitmapRgn();
    // The whole bitmap at a ratio, at the painter's origin.
    void FullViewPaint(QPainter& dc, int32_t zoomIn, int32_t zoomOut);

    // Fills width x height at (x, y) with the tile (its tileWidth x
    // tileHeight corner) repeated, starting inside the tile at (startX,
    // startY). A tile without pixels fills nothing.
    static void RepeatBitBlt(QPainter& dest, int32_t x, int32_t y, int32_t width, int32_t height,
                             const QImage& tile, int32_t tileWidth, int32_t tileHeight,
                             int32_t startX, int32_t startY);

protected:
    void Paint(QPainter& painter, const QRegion& dirty) override;
    QPoint ConvertMouse(QPoint point) override;
    QRect BitmapRectToControl(const QRect& pictureRect) override;

private:
    void PaintBottom(QPainter& painter, const QRegion& dirty, bool masked);
    void PaintRepeatBottom(QPainter& painter, const QRegion& dirty, bool masked);
    void DrawRepeatGrid(QPainter& painter, const TViewPaint& tile, QPointF phase);
    void PaintCrossLineHook(QPainter& painter);

    std::unique_ptr<TMorvatBitmap> own_;
    QImage tile_;
};

#pragma once
// The layered view: a zoomable view of a layer stack (LayerStack.h) that
// shows the composite of its layers. The active layer's image is the shown
// bitmap that the owner draws into; the view composes only the visible part
// of the stack, at image scale, and stretches it once to the control.
#include "LayerStack.h"
#include "TPImage.h"

#include <QImage>
#include <QRegion>
#include <functional>
#include <vector>

// Where a part of the image lands on the control: the source origin and size
// in image pixels, the drawn size and place in control pixels.
struct TLayerViewGeometry {
    int32_t px = 0, py = 0, sw = 0, sh = 0, dw = 0, dh = 0, dx = 0, dy = 0;
    bool operator==(const TLayerViewGeometry&) const = default;
};

class TPLayerImage : public TPImage {
    Q_OBJECT
public:
    explicit TPLayerImage(QWidget* parent = nullptr);
    ~TPLayerImage() override;

    TLayerStack Stack;
    QColor BorderColor = Qt::black;
    // Called with the view picture at image scale being built (origin at
    // the drawn place x, y), before the grid.
    std::function<void(TPLayerImage&, QPainter&, int32_t x, int32_t y)> OnPaintRange;
    // Drawn over the grid: (painter, x, y, -1, -1 for a full-size rendering).
    std::function<void(QPainter&, int32_t x, int32_t y, int32_t w, int32_t h)> OnPaintVector;
    // Called in a whole paint with the finished view picture (x, y, w, h of
    // its drawn part) just before it goes to the control.
    std::function<void(QPainter&, int32_t x, int32_t y, int32_t w, int32_t h)> OnPaintDirectly;
    // After a partial repaint that is not quiet, while no floating sub
    // picture shows: the repainted picture and its image rectangle (px, py,
    // sw, sh), for owners that keep a full view up to date.
    std::function<void(QImage& picture, int32_t px, int32_t py, int32_t sw, int32_t sh)>
        OnFullViewRectPaint;
    // After every partial repaint: the active layer's image and the image
    // rectangle repainted.
    std::function<void(TMorvatBitmap& image, int32_t px, int32_t py, int32_t sw, int32_t sh)>
        OnLayerGridRectPaint;

    // The floating sub picture (SubBitmap1 through its mask SubBitmap2):
    // a small picture whose top left lies at SubPosition, or, in rectangle
    // mode, image-sized bitmaps of which SubRect (right and bottom
    // exclusive) is drawn.
    QPoint SubPosition;
    TLayerRect SubRect;
    bool SubRectMode = false;

    void SetBorderColor(const QColor& color);
    // Composes the sub picture into c, whose top left is the image point
    // (px, py) and whose size is sw x sh.
    void SubPaint(TMorvatBitmap& c, int32_t px, int32_t py);

    // ---- geometry
    TLayerViewGeometry ViewGeometry();
    // False when the rectangle lies outside the visible part.
    bool RectGeometry(const TLayerRect& rect, TLayerViewGeometry& g);
    // Grid line places (control pixels) along one axis, from the source
    // origin p over extent pixels; none below 5 pixels a cell.
    static std::vector<int32_t> GridLines(double p, double gap, int32_t zoomIn, int32_t zoomOut,
                                          int32_t extent);
    int32_t BitmapToCanvasX(int32_t x);
    int32_t BitmapToCanvasY(int32_t y);
    int32_t CanvasToBitmapX(int32_t x) const;
    int32_t CanvasToBitmapY(int32_t y) const;
    void SetCrossPos(QPoint point);

    // ---- painting
    // The whole control as Paint draws it.
    QImage PaintTop();
    // Draws the view's part of an image rectangle onto the control picture
    // and repaints it; false when nothing can be composed.
    bool RectPaint(const TLayerRect& rect, bool quiet);
    // The whole stack at the scale n / d; a null picture when empty.
    QImage FullViewPaint(int32_t n, int32_t d);
    // As RectPaint, with edit drawing the preview into the rectangle's
    // composite at image scale (painter, image x and y of its top left).
    bool RectEditPaint(const TLayerRect& rect,
                       const std::function<void(QPainter&, int32_t x, int32_t y)>& edit);
    // The overlay hook: event draws over the drawn part of the control as
    // it stands; nothing is composed.
    void PaintImageEdit(const std::function<void(TPLayerImage&, QPainter&)>& event);
    // Advance the moving outline of the selection region: on the control,
    // or drawn into the pixels of bitmap (its own region, image pixels).
    void OutlineBitmapRgn(bool byKit);
    void WAOutlineBitmapRgn(TMorvatBitmap& bitmap, bool byKit);
    // The last picture drawn to the control (kept for partial repaints).
    const QImage& ControlPicture() const { return picture_; }

    // ---- activation: a deactivated view shows a cached picture
    bool Deactivate();
    bool Activate();

    void PropertyChange() override;
    bool PositionChange() override { return true; }

protected:
    void Paint(QPainter& painter, const QRegion& dirty) override;
    QPoint ConvertMouse(QPoint point) override;
    QRect BitmapRectToControl(const QRect& pictureRect) override;

private:
    bool PaintRect(const TLayerRect& rect, bool quiet, bool edits,
                   const std::function<void(QPainter&, int32_t x, int32_t y)>& edit);
    // Draws image on the control picture at its place; the next paint of
    // that part shows it as it stands.
    void Put(const QImage& image, QPoint at);
    // The composite of (px, py, sw, sh) stretched to dw x dh, with the
    // selection mask, range event, grid and vector event.
    QImage ComposePart(const TLayerViewGeometry& g,
                       const std::function<void(QPainter&, int32_t, int32_t)>& edit = {});
    void DrawGrid(QPainter& painter, const TLayerViewGeometry& g);
    void Hook(TMorvatBitmap* shown);

    QImage picture_;
    QImage cached_; // the view while deactivated
    QRegion drawn_; // of picture_, by partial repaints not yet shown
};

#pragma once
// The zoomable, scrollable views of a bitmap. TPImage holds what they share
// (the shown bitmap, zoom, scroll position and its clamps, grid and grid
// marks, cross line, mask, a parent view whose zoom and grid a view follows,
// the paint pipeline and the outline patterns); TPWeaveImage and
// TPSelectImage paint. TPStretchImage shows a whole bitmap stretched to its
// size, or lets a handler draw it.
//
// Views paint only the part of the control that needs it, straight from the
// bitmap's rows, nearest pixel. Mouse positions and rows of the views are
// picture rows (counted from the top of the picture as shown); a bottom-up
// bitmap stores row r of the picture as stored row Height - 1 - r
// (PictureToStoredRow).
#include "MorvatBitmap.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

// The colour of the control area that no image covers.
inline const QColor kBtnFace(240, 240, 240);

// A picture row of a bitmap as the bitmap stores it, and back.
int32_t PictureToStoredRow(const QuilbaBitmap& bitmap, int32_t row);

class TPImage : public QWidget {
    Q_OBJECT
public:
    explicit TPImage(QWidget* parent = nullptr);
    ~TPImage() override;

    // ---- state; read freely, change through the setters
    TMorvatBitmap* Bitmap = nullptr; // not owned by the base
    QColor Color = kBtnFace;         // written without a repaint
    bool CoordinationTransfer = false;
    bool Grid = false;
    bool CrossLineVisible = false; // the owner sets it with SetCrossLine
    bool CrossLine = false;
    QColor GridColor = Qt::black;
    double GridGapX = 1.0;
    double GridGapY = 1.0;
    int32_t GridMark = 0;
    QColor GridMarkColor = Qt::black;
    int32_t OffsetY = 0;
    std::unique_ptr<TMorvatBitmap> Mask;
    bool MaskEnabled = false;
    TPImage* ParentImage = nullptr;
    int32_t PositionX = 0;
    int32_t PositionY = 0;
    int32_t ZoomIn = 1;
    int32_t ZoomOut = 1;
    int32_t FramePhase = 0;
    std::unique_ptr<TMorvatBitmap> SubBitmap1;
    std::unique_ptr<TMorvatBitmap> SubBitmap2;
    bool SubEnabled = false;
    bool SubVisible = false;

    // Paint hooks, called with a painter on the view image (origin at the
    // image's top-left corner) while a paint is under way.
    std::function<void(QPainter&)> OnPaintZoom;
    std::function<void(QPainter&)> OnPaintLocate;
    std::function<void(QPainter&)> OnPaintCrossLine;

    // ---- zoom and position
    int32_t GetZoomIn();
    int32_t GetZoomOut();
    // Keeps the bitmap point under the anchor (control pixels; the centre
    // without one) in place. Nothing while following a parent, for the same
    // pair of numbers, or for a part below 1.
    void SetZoom(int32_t zoomIn, int32_t zoomOut, const QPoint* anchor = nullptr);
    void SetPositionX(int32_t x);
    void SetPositionY(int32_t y);
    void SetPosition(int32_t x, int32_t y);
    // After a resize: brings the positions back inside the bitmap.
    void SetPosition();

    // ---- grid, mask, sub bitmaps, cross line
    void SetGrid(bool value);
    void SetGridColor(const QColor& value);
    void SetGridGapX(double value);
    void SetGridGapY(double value);
    void SetGridMark(int32_t value);
    void SetGridMarkColor(const QColor& value);
    // The view owns the mask from now on; none turns masking off.
    void SetMask(std::unique_ptr<TMorvatBitmap> mask);
    void SetMaskEnabled(bool value);
    void SetSubEnabled(bool value);
    void SetSubVisible(bool value);
    void SetCrossLine(bool value);
    QPoint GetCrossPos() const { return CrossPos; }

    bool LoadFromFile(const QString& fileName);

    // The layout after a change of zoom, position, size or bitmap; true when
    // it changed. The base has none.
    virtual bool PositionChange() { return true; }
    virtual void PropertyChange() {}

    // Live views of any kind, and the shared outline patterns (8 x 8, one
    // bit, black stripes four pixels wide), present while a view lives.
    static int InstanceCount();
    static bool FramePatternsLoaded();
    static QImage FramePattern(int n);

signals:
    void OnPaint();
    void OnPositionChange();
    // Positions in bitmap coordinates when CoordinationTransfer is on and
    // the bitmap has pixels, else in control pixels.
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnClick();
    void OnDblClick();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    // What a paint needs: the source rectangle in picture pixels (sx, sy,
    // vw, vh), its size in control pixels (cw, ch) and the zoom in force.
    struct TViewPaint {
        int32_t sx = 0, sy = 0, vw = 0, vh = 0, cw = 0, ch = 0;
        int32_t zoomIn = 1, zoomOut = 1;
    };

    // Steps shared by the descendants' paints.
    TViewPaint PlanPaint(int32_t sy, bool limitToBitmap);
    // Renders part (view image coordinates) of the view image of size
    // cw x ch into image: the bitmap, then the mask when masked. False when
    // nothing can be painted (the mask without pixels, for one).
    bool RenderImage(QImage& image, const TViewPaint& v, const QRect& part, bool masked);
    // Phases of the grid: the bitmap column at the image's left edge and
    // the rows above (top origin) or below (bottom origin) the image.
    QPointF GridPhase(const TViewPaint& v, bool bottomOrigin);
    void DrawGrid(QPainter& painter, const TViewPaint& v, bool bottomOrigin, QPointF phase);
    // The image part of a paint: the parts of dirty (control pixels) that
    // the image at (0, top) covers are rendered, the grid and the overlays
    // drawn over them, and the result copied to the control. False when
    // nothing could be painted.
    bool PaintImage(QPainter& painter, const QRegion& dirty, const TViewPaint& v, int32_t top,
                    bool masked, bool bottomOrigin, const std::function<void(QPainter&)>& overlays);
    // Fills rectangles of the control with Color.
    void FillBackground(QPainter& painter, const QRect& a, const QRect& b);
    // The cross line of the top-origin views: inverted pixels.
    void DrawInvertedCross(QPainter& painter, int32_t width, int32_t height);
    // The moving outline of the bitmap's region on the control; each region
    // rectangle is mapped by the descendant.
    void DrawOutline(QPainter& painter);
    QRegion OutlineArea();
    void StepOutline();
    virtual QRect BitmapRectToControl(const QRect& pictureRect);

    // Paints the control; called from paintEvent with the part to paint.
    virtual void Paint(QPainter& painter, const QRegion& dirty);
    virtual QPoint ConvertMouse(QPoint point) { return point; }

    void Repaint();
    // The control's strips under a cross position, to repaint when it moves.
    void UpdateCrossStrips(QPoint position);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QPoint CrossPos;
    // Set once an owner animates the outline; the outline is then drawn
    // with every paint while the bitmap has a region.
    bool OutlineActive = false;
    QImage Offscreen; // reused between paints

private:
    void PositionMoved(bool callPositionChange, bool moved);
    bool pressed_ = false;
};

class TPStretchImage : public QWidget {
    Q_OBJECT
public:
    explicit TPStretchImage(QWidget* parent = nullptr);
    ~TPStretchImage() override;

    TMorvatBitmap* Bitmap = nullptr;
    bool OwnsBitmap = true;
    int32_t ZoomIn = 1;
    int32_t ZoomOut = 1;
    // When assigned it draws the control in place of the bitmap.
    std::function<void(QPainter&, int32_t zoomIn, int32_t zoomOut)> OnPaintImage;

    // A caller's bitmap is shown and not owned; none brings back an own,
    // empty one.
    void SetBitmap(TMorvatBitmap* bitmap);
    void SetZoom(int32_t zoomIn, int32_t zoomOut);

signals:
    void OnPaintEnd();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnClick();
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<TMorvatBitmap> own_;
    QImage offscreen_;
    bool pressed_ = false;
};

#pragma once
// A shape control: rectangles, squares, rounded ones, ellipses, circles, and
// a rectangle with a zig-zag outline like cloth cut with pinking shears.
#include <QBrush>
#include <QPen>
#include <QPolygon>
#include <QWidget>
#include <cstdint>

enum TPShapeType : uint8_t {
    tpstRectangle,
    tpstSquare,
    tpstRoundRect,
    tpstRoundSquare,
    tpstEllipse,
    tpstCircle,
    tpstScissors,
};

class TPShape : public QWidget {
    Q_OBJECT
public:
    explicit TPShape(QWidget* parent = nullptr);

    TPShapeType Shape() const { return shape_; }
    int SciSize() const { return sciSize_; }
    const QPen& Pen() const { return pen_; }
    const QBrush& Brush() const { return brush_; }

    void SetShape(TPShapeType shape);
    // Tooth sizes 4 to 14 only.
    void SetSciSize(int size);
    void SetPen(const QPen& pen);
    void SetBrush(const QBrush& brush);
    void StyleChanged() { update(); }

    // The zig-zag outline of the rectangle (x1, y1)-(x2, y2) with teeth of
    // the given size (at least 3).
    static QPolygon ScissorsPolygon(int x1, int y1, int x2, int y2, int size);

signals:
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ScissorsEffect(QPainter& painter, int x1, int y1, int x2, int y2, int size);

    QPen pen_;
    QBrush brush_;
    TPShapeType shape_ = tpstRectangle;
    int sciSize_ = 3;
};

// The X, Y, W, H of a shape's figure inside a control for a pen width.
QRect ShapeFigureRect(int width, int height, int penWidth);

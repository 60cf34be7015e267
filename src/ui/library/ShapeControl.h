#pragma once
// What the shape controls share: the pen and brush they draw their figure
// with, and the mouse reported in control coordinates.
#include <QBrush>
#include <QPen>
#include <QRect>
#include <QWidget>

class QPainter;

class TShapeControl : public QWidget {
    Q_OBJECT
public:
    const QPen& Pen() const { return pen_; }
    const QBrush& Brush() const { return brush_; }
    void SetPen(const QPen& pen);
    void SetBrush(const QBrush& brush);

signals:
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    // A black pen one pixel wide and a white brush.
    explicit TShapeControl(QWidget* parent);

    // Sets the painter's pen (a pen of width 0 draws one pixel wide) and
    // brush, and gives the figure's X, Y, W, H inside the control.
    QRect BeginFigure(QPainter& painter) const;

    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPen pen_;
    QBrush brush_;
};

// The X, Y, W, H of a shape's figure inside a control for a pen width.
QRect ShapeFigureRect(int width, int height, int penWidth);

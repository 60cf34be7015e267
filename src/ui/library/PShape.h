#pragma once
// A shape control: rectangles, squares, rounded ones, ellipses, circles, and
// a rectangle with a zig-zag outline like cloth cut with pinking shears.
#include "ShapeControl.h"

#include <QPolygon>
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

class TPShape : public TShapeControl {
    Q_OBJECT
public:
    explicit TPShape(QWidget* parent = nullptr);

    TPShapeType Shape() const { return shape_; }
    int SciSize() const { return sciSize_; }

    void SetShape(TPShapeType shape);
    // Tooth sizes 4 to 14 only.
    void SetSciSize(int size);
    void StyleChanged() { update(); }

    // The zig-zag outline of the rectangle (x1, y1)-(x2, y2) with teeth of
    // the given size (at least 3).
    static QPolygon ScissorsPolygon(int x1, int y1, int x2, int y2, int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ScissorsEffect(QPainter& painter, int x1, int y1, int x2, int y2, int size);

    TPShapeType shape_ = tpstRectangle;
    int sciSize_ = 3;
};

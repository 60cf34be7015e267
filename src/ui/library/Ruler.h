#pragma once
// The rulers around the image views: TPRuler2D frames a view with a
// horizontal and a vertical band, TRuler is a single strip. Both show
// positions in dots, inches or centimetres at the view's zoom, from the
// first bitmap position shown, with a dotted marker at the pointer.
#include "RulerScale.h"
#include "Tputils.h"

#include <QPoint>
#include <QWidget>
#include <cstdint>

class QPainter;

class TPRuler2D : public QWidget {
    Q_OBJECT
public:
    explicit TPRuler2D(QWidget* parent = nullptr);

    int32_t DPI = 160;
    TCoordinateSystem CoordinateSystem = csTopLeft;
    QPoint LastMarker;
    int32_t StartX = 0; // first bitmap column shown
    int32_t StartY = 0; // first bitmap row shown
    int32_t Thick = 24;
    TUnit AUnit = uDot;
    double Zoom = 1.0; // screen pixels per bitmap dot
    bool MarkerShown = false;
    bool Degree = true;
    TDotLabels DotLabels = TDotLabels::Hundreds;

    // Each repaints the ruler, which wipes the marker.
    void SetDPI(int32_t value);
    void SetCoordinateSystem(TCoordinateSystem value);
    void SetStartX(int32_t value);
    void SetStartY(int32_t value);
    void SetThick(int32_t value);
    void SetUnit(TUnit value);
    void SetZoom(double value);
    void SetDegree(bool value);
    void SetDotLabels(TDotLabels value);
    // Moves the pointer marker to a point in bitmap coordinates.
    void PositionBar(QPoint point);

    // The two marker lines of a point, in control pixels, each from its
    // first pixel up to (not including) its end.
    QLine HorizontalMarker(QPoint point) const;
    QLine VerticalMarker(QPoint point) const;

signals:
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
    void Changed();
    void UpdateMarker(QPoint point);
    bool pressed_ = false;
};

class TRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRuler(QWidget* parent = nullptr);

    int32_t DPI = 160;
    TROrientations Orientations = soRHori;
    int32_t Start = 0;
    TUnit AUnit = uDot;
    double Zoom = 1.0;
    bool MarkerShown = false;
    int32_t LastMarker = 0;
    TDotLabels DotLabels = TDotLabels::Hundreds;

    void SetStart(int32_t value);
    void SetOrientations(TROrientations value);
    void SetDPI(int32_t value);
    void SetZoom(double value);
    void SetUnit(TUnit value);
    void SetDotLabels(TDotLabels value);
    bool GetVisible() const;
    void SetVisible(bool value);
    // Moves the marker to a position in bitmap dots along the ruler.
    void PositionBar(int32_t position);
    QLine Marker(int32_t position) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed();
};

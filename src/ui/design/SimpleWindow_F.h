#pragma once
// The window tool: the floating main menu's mode 4. It sets the work area
// of the current design: a rectangle, square, ellipse or circle spanned by
// two clicks on the body, the whole canvas (Full) or nothing (Off), and
// brings earlier work areas back with Undo. It sits inside the menu, which
// passes it the body's mouse events and keys while the mode is open.
#include "StringTable.h"
#include "Tputils.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// The square and circle keep the start corner and take the smaller span as
// their side: the end point moves toward the start on the longer axis.
QPoint ConstrainToSquare(QPoint start, QPoint end);
// The size read-out of a span of w x h cells: "%d x %d" in dots, "%f x %f"
// in inches or centimetres at the resolution; the square and circle kinds
// (2, 3) show the smaller span twice.
QString FormatShapeSize(int32_t w, int32_t h, int kind, TUnit unit, int32_t dpi);

class TSimpleWindowForm : public QWidget {
    Q_OBJECT
public:
    explicit TSimpleWindowForm(QWidget* owner);
    ~TSimpleWindowForm() override;

    QFrame* Panel = nullptr;
    QPushButton* sbShape = nullptr;
    QPushButton* sbOff = nullptr;
    QPushButton* sbUndo = nullptr;
    QPushButton* sbFull = nullptr;
    QFrame* pnShape = nullptr;
    QLabel* lbShape = nullptr;
    QToolButton* sbShapeRectangle = nullptr;
    QToolButton* sbShapeSquare = nullptr;
    QToolButton* sbShapeEllipse = nullptr;
    QToolButton* sbShapeCircle = nullptr;

    TStringTable Texts; // section "SimpleWindow"
    QWidget* OwnerHandle = nullptr;
    int32_t HostBaseHeight = 0;
    uint8_t SubMode = 0;
    int32_t DragState = 0; // 11 while the first corner is held
    uint8_t BandShown = 0;
    QPoint StartPoint;
    QPoint EndPoint;
    QPoint PointerPoint;
    uint8_t ShapeKind = 0; // 0 rectangle, 1 ellipse, 2 square, 3 circle

    void StartShapeMode();
    void CancelShape();
    void CanvasMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CanvasMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void CanvasPaint() {}
    void CanvasKeyDown(int& key, Qt::KeyboardModifiers shift);

    void sbShapeClick();
    void sbFullClick();
    void sbOffClick();
    void sbUndoClick();
    void ShapeButtonClick(int kind);

private:
    void EnterSubMode(int mode);
    void LeaveSubMode();
    void UpdateButtons();
    void ShapeClick(Qt::MouseButton button, int x, int y);
    void TrackShape(int x, int y);
    QString UnitWord() const;
    void SetHostHeight();
    void PostClose();
};

// The tool while the window tool mode is open, else none.
extern TSimpleWindowForm* SimpleWindowForm;

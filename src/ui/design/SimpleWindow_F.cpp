/*
 * Lets the user span a shape on the design with two clicks and makes it the work area. The menu
 * passes in mouse events and keys: the first left click drops the old area and sets DragState to
 * 11, moves draw the band and the size read-out, and the second click hands both corners to
 * SetShapeRegion and returns DragState to 0. Full and Off act at once and post a message to the
 * owner, while Undo keeps the tool open. StartShapeMode must come first, as it measures the host,
 * and CancelShape must run before the form is freed.
 */
#include "SimpleWindow_F.h"

#include "BusyCursor.h"
#include "CommonTexts.h"
#include "Configuration.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

TSimpleWindowForm* SimpleWindowForm = nullptr;

// The difference of the two spans is taken off the longer one, in either direction. From (10, 10)
// to (30, 15) the spans are 20 and 5, d is 15 and the end becomes (15, 15); from (10, 10) to (-10,
// 15) it becomes (5, 15). With equal spans d is 0 and nothing moves.
QPoint ConstrainToSquare(QPoint start, QPoint end) {
    const int d = std::abs(start.x() - end.x()) - std::abs(start.y() - end.y());
    if (d > 0)
        end.rx() += end.x() < start.x() ? d : -d;
    else
        end.ry() += end.y() < start.y() ? -d : d;
    return end;
}

// Cells divided by the resolution give inches: 300 x 150 cells at 300 DPI are 1 by 0.5 inch, or
// 2.54 by 1.27 cm. A resolution of 0 or less cannot be divided by, so plain cell counts come back
// whatever the unit. The unit's name is left to the caller.
QString FormatShapeSize(int32_t w, int32_t h, int kind, TUnit unit, int32_t dpi) {
    if (kind == 2 || kind == 3) w = h = std::min(w, h);
    if ((unit == uInch || unit == uCm) && dpi > 0) {
        const double factor = unit == uInch ? 1.0 : 2.54;
        return FormatFixed(w * factor / dpi) + QStringLiteral(" x ") +
               FormatFixed(h * factor / dpi);
    }
    return QStringLiteral("%1 x %2").arg(w).arg(h);
}

namespace {
// The value DragState has between the two clicks; 0 means that no corner is held.
constexpr int kSpanning = 11;

QToolButton* ShapeButton(QWidget* parent, const char* name, const QString& text,
                         const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}
} // namespace

// The form has no layout of its own: both panels get fixed heights here, and EnterSubMode sets
// their places and widths. Off and Undo stay disabled until UpdateButtons has looked at the work
// area.
TSimpleWindowForm::TSimpleWindowForm(QWidget* owner) : QWidget(owner), OwnerHandle(owner) {
    setObjectName(QStringLiteral("SimpleWindowForm"));
    Texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("SimpleWindow"));
    setWindowTitle(Texts.GetString(17));
    ApplyFormFont(this);
    const TStringTable& common = CommonTable();

    Panel = new QFrame(this);
    auto* buttons = new QHBoxLayout(Panel);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    sbShape = new QPushButton(Texts.GetString(0), Panel);
    sbShape->setCheckable(true);
    sbShape->setChecked(true);
    sbOff = new QPushButton(Texts.GetString(3), Panel);
    sbOff->setEnabled(false);
    sbUndo = new QPushButton(common.GetString(30), Panel);
    sbUndo->setEnabled(false);
    sbFull = new QPushButton(Texts.GetString(1), Panel);
    for (QPushButton* b : {sbShape, sbOff, sbUndo, sbFull}) {
        b->setFocusPolicy(Qt::NoFocus);
        // The four share the menu's width.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    Panel->setFixedHeight(Panel->sizeHint().height());

    pnShape = new QFrame(this);
    // The size read-out has a row of its own below the shape buttons: beside
    // them its figures would be cut.
    auto* shapeRows = new QVBoxLayout(pnShape);
    shapeRows->setContentsMargins(2, 2, 2, 2);
    auto* shapes = new QHBoxLayout;
    shapes->setContentsMargins(0, 0, 0, 0);
    shapeRows->addLayout(shapes);
    sbShapeRectangle = ShapeButton(pnShape, "sbShapeRectangle", QStringLiteral("\u25AD"),
                                   common.GetString(45));
    sbShapeSquare =
        ShapeButton(pnShape, "sbShapeSquare", QStringLiteral("\u25A1"), common.GetString(68));
    sbShapeEllipse =
        ShapeButton(pnShape, "sbShapeEllipse", QStringLiteral("\u2B2D"), common.GetString(46));
    sbShapeCircle =
        ShapeButton(pnShape, "sbShapeCircle", QStringLiteral("\u25CB"), common.GetString(62));
    // Exclusive, so checking one button from code, as StartShapeMode and CanvasKeyDown do,
    // unchecks the others.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (QToolButton* b : {sbShapeRectangle, sbShapeSquare, sbShapeEllipse, sbShapeCircle}) {
        group->addButton(b);
        shapes->addWidget(b);
    }
    sbShapeRectangle->setChecked(true);
    shapes->addStretch(1);
    lbShape = new QLabel(common.GetString(31), pnShape);
    shapeRows->addWidget(lbShape);
    pnShape->setFixedHeight(pnShape->sizeHint().height());
    pnShape->hide();
    pnShape->setEnabled(false);

    connect(sbShape, &QPushButton::clicked, this, &TSimpleWindowForm::sbShapeClick);
    connect(sbFull, &QPushButton::clicked, this, &TSimpleWindowForm::sbFullClick);
    connect(sbOff, &QPushButton::clicked, this, &TSimpleWindowForm::sbOffClick);
    connect(sbUndo, &QPushButton::clicked, this, &TSimpleWindowForm::sbUndoClick);
    // The numbers are ShapeKind values and do not follow the order on screen: the square stands
    // second but is kind 2. setChecked does not emit clicked, so code that checks a button has to
    // set the kind itself.
    connect(sbShapeRectangle, &QToolButton::clicked, this, [this] { ShapeButtonClick(0); });
    connect(sbShapeEllipse, &QToolButton::clicked, this, [this] { ShapeButtonClick(1); });
    connect(sbShapeSquare, &QToolButton::clicked, this, [this] { ShapeButtonClick(2); });
    connect(sbShapeCircle, &QToolButton::clicked, this, [this] { ShapeButtonClick(3); });
}

// Deletion comes late, through deleteLater, and a newer tool may be in the global by then; it is
// cleared only while it still points here.
TSimpleWindowForm::~TSimpleWindowForm() {
    if (SimpleWindowForm == this) SimpleWindowForm = nullptr;
}

QString TSimpleWindowForm::UnitWord() const {
    const TMainImageForm* design = CurrentMainImageForm();
    const TUnit unit = design ? design->displayUnit : uDot;
    return unit == uInch ? QStringLiteral("Inch") : unit == uCm ? QStringLiteral("Cm")
                                                                : QStringLiteral("Dot");
}

// Has to follow a change of this form's height, which it adds to the host's own part.
void TSimpleWindowForm::SetHostHeight() {
    if (QWidget* host = parentWidget()) host->setFixedHeight(height() + HostBaseHeight);
}

// Queued, so the owner acts after the calling handler has returned and no longer uses this form.
void TSimpleWindowForm::PostClose() {
    if (OwnerHandle)
        QMetaObject::invokeMethod(OwnerHandle, "WMUserCommand", Qt::QueuedConnection,
                                  Q_ARG(int, 0));
}

void TSimpleWindowForm::StartShapeMode() {
    // Taken before the form adds its height to the host. A host of 60 gives a base of 68, and a
    // form 90 high then makes the host 158. A second call on the same tool would start from the
    // enlarged height.
    HostBaseHeight = (parentWidget() ? parentWidget()->height() : 0) + 8;
    sbShape->setChecked(true);
    // Checked before EnterSubMode, which reads this button to choose ShapeKind.
    sbShapeRectangle->setChecked(true);
    EnterSubMode(0);
    DragState = 0;
}

void TSimpleWindowForm::EnterSubMode(int mode) {
    SubMode = uint8_t(mode);
    if (mode == 0) {
        pnShape->move(0, Panel->height());
        const int toolWidth =
            parentWidget() ? parentWidget()->width() : pnShape->sizeHint().width();
        // The form is as wide as the host and ends at the lower edge of pnShape. The panels follow
        // through width(), which already gives the new value.
        setFixedSize(toolWidth, pnShape->y() + pnShape->height());
        Panel->setFixedWidth(width());
        pnShape->setFixedWidth(width());
        SetHostHeight();
        pnShape->setEnabled(true);
        pnShape->show();
        // With another shape chosen before, the kind is the ellipse.
        ShapeKind = sbShapeRectangle->isChecked() ? 0 : 1;
    }
    UpdateButtons();
    show();
}

// Folds the form to its button row and drops a span in progress without setting an area.
void TSimpleWindowForm::LeaveSubMode() {
    if (SubMode == 0) {
        if (DragState > 0) {
            BandShown = 0;
            DragState = 0;
        }
        pnShape->setEnabled(false);
        pnShape->hide();
    }
    if (TMainImageForm* design = CurrentMainImageForm()) {
        design->SetRubberBandRect(false, QRect());
        RedrawAll();
    }
    // The form shrinks first, because SetHostHeight reads height().
    setFixedHeight(Panel->height());
    SetHostHeight();
}

// Off needs a mask to remove and Undo an earlier area; without a design or a work area both are
// disabled.
void TSimpleWindowForm::UpdateButtons() {
    const TMainImageForm* design = CurrentMainImageForm();
    const TPWorkArea* area = design ? design->workArea.get() : nullptr;
    sbOff->setEnabled(area && area->Mask);
    sbUndo->setEnabled(area && area->CanUndo());
}

// Runs when the mode closes. TempLabel is the design's, so it is hidden here and not left to go
// with the form.
void TSimpleWindowForm::CancelShape() {
    TMainImageForm* design = CurrentMainImageForm();
    if (DragState > 0) {
        if (DragState == kSpanning) {
            BandShown = 0;
            if (design) design->TempLabel->hide();
        }
        // The area was taken away at the first corner; none is left.
        if (design && design->workArea) design->workArea->RemoveRegion(nullptr);
        DragState = 0;
    }
    LeaveSubMode();
}

// x and y are cells of the bitmap, not canvas pixels; TrackShape converts them when it places the
// read-out.
void TSimpleWindowForm::CanvasMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                        int y) {
    if (SubMode != 0) return;
    ShapeClick(button, x, y);
    RedrawAll();
}

void TSimpleWindowForm::CanvasMouseMove(Qt::KeyboardModifiers, int x, int y) {
    // Kept unsnapped, for placing the read-out; the shape uses the snapped point.
    PointerPoint = QPoint(x, y);
    if (SubMode == 0) TrackShape(x, y);
}

// DragState tells the opening click from the closing one. Another button, or a missing design or
// work area, leaves the span as it is.
void TSimpleWindowForm::ShapeClick(Qt::MouseButton button, int x, int y) {
    TMainImageForm* design = CurrentMainImageForm();
    if (button != Qt::LeftButton || !design || !design->workArea) return;
    const QPoint p = design->SnapToIndexMarks(x, y);
    if (DragState == 0) {
        // Pushed before it is removed, so that Undo can bring back the area from before this
        // shape. The second click does not push again.
        design->workArea->PushRegion();
        design->workArea->RemoveRegion(nullptr);
        StartPoint = p;
        design->TempLabel->show();
        BandShown = 0;
        DragState = kSpanning;
        return;
    }
    if (BandShown) {
        design->SetRubberBandRect(false, QRect());
        BandShown = 0;
    }
    EndPoint = p;
    // The same constraint as in TrackShape, so the area agrees with the band.
    if (ShapeKind == 2 || ShapeKind == 3) EndPoint = ConstrainToSquare(StartPoint, EndPoint);
    design->workArea->SetShapeRegion(design->iMainImage->Bitmap, ShapeKind == 1 || ShapeKind == 3,
                                     StartPoint, EndPoint);
    design->iMainImage->OutlineBitmapRgn();
    UpdateButtons();
    design->UpdateMenuState();
    design->TempLabel->hide();
    DragState = 0;
}

void TSimpleWindowForm::TrackShape(int x, int y) {
    TMainImageForm* design = CurrentMainImageForm();
    if (DragState == 0 || !design) return;
    EndPoint = design->SnapToIndexMarks(x, y);
    // Both corner cells count: 10 to 19 is 10 cells. Measuring before the end point is constrained
    // does no harm, as FormatShapeSize takes the smaller span for the square and circle anyway.
    const int32_t w = std::abs(EndPoint.x() - StartPoint.x()) + 1;
    const int32_t h = std::abs(EndPoint.y() - StartPoint.y()) + 1;
    if (ShapeKind == 2 || ShapeKind == 3) EndPoint = ConstrainToSquare(StartPoint, EndPoint);
    const QString size =
        FormatShapeSize(w, h, ShapeKind, design->displayUnit, design->canvasInfo.DPI);
    lbShape->setText(CommonTable().GetString(31) + QStringLiteral(" : ") + size + UnitWord());
    QLabel* label = design->TempLabel;
    label->setText(size);
    label->adjustSize();
    const int cx = design->iMainImage->BitmapToCanvasX(PointerPoint.x());
    const int cy = design->iMainImage->BitmapToCanvasY(PointerPoint.y());
    // The read-out stands on the start corner's side of the pointer. With the pointer at (200,
    // 100), a label of 60 x 20 and a span going right and down, it lands at (120, 65).
    const int dx = EndPoint.x() - StartPoint.x(), dy = EndPoint.y() - StartPoint.y();
    if (dy > 0)
        label->move(dx > 0 ? cx - 20 - label->width() : cx + 15, cy - 15 - label->height());
    else
        label->move(dx > 0 ? cx - 15 - label->width() : cx + 15, cy + 15);
    label->raise();
    label->update();
    const QRect cells = CellRect(StartPoint, EndPoint);
    if (ShapeKind == 1 || ShapeKind == 3)
        design->SetRubberBandEllipse(true, cells);
    else
        design->SetRubberBandRect(true, cells);
    BandShown = 1;
}

// A held first corner survives the change, so the second click closes the span in the new shape.
void TSimpleWindowForm::ShapeButtonClick(int kind) {
    ShapeKind = uint8_t(kind);
    BandShown = 0;
    RedrawAll();
}

void TSimpleWindowForm::sbShapeClick() {
    LeaveSubMode();
    EnterSubMode(0);
}

void TSimpleWindowForm::sbFullClick() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design) return;
    const TBusyCursor busy;
    design->TempLabel->hide();
    // Also zeroes DragState. Were a corner still held when the mode closes, CancelShape would take
    // the new area away again.
    LeaveSubMode();
    design->SelectWholeCanvas();
    design->iMainImage->update();
    UpdateButtons();
    design->UpdateMenuState();
    PostClose();
}

void TSimpleWindowForm::sbOffClick() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->workArea) return;
    design->TempLabel->hide();
    LeaveSubMode();
    // The order lets Undo bring this area back later.
    design->workArea->PushRegion();
    design->workArea->RemoveRegion(nullptr);
    design->UpdateMenuState();
    RedrawAll();
    PostClose();
}

void TSimpleWindowForm::sbUndoClick() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->workArea) return;
    if (DragState > 0) design->TempLabel->hide();
    design->workArea->UndoRegion();
    design->iMainImage->OutlineBitmapRgn();
    RedrawAll();
    design->UpdateMenuState();
    // Without a restored area the read-out keeps its last text.
    const QRect& bounds = design->workArea->Bounds;
    if (design->workArea->Mask && !bounds.isEmpty()) {
        // One less than the cell counts the spanning read-out gives.
        const int32_t w = std::abs(bounds.right() - bounds.left());
        const int32_t h = std::abs(bounds.bottom() - bounds.top());
        // Kind 0 shows width and height as they are, whatever shape the area was made with.
        lbShape->setText(CommonTable().GetString(31) + QStringLiteral(" : ") +
                         FormatShapeSize(w, h, 0, design->displayUnit, design->canvasInfo.DPI) +
                         UnitWord());
    }
    UpdateButtons();
}

void TSimpleWindowForm::CanvasKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Other modifiers, such as the keypad's, are masked out, so keypad digits choose a shape too.
    const Qt::KeyboardModifiers held =
        shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (held & Qt::ControlModifier) {
        if (key == Qt::Key_A)
            sbFullClick();
        else if (key == Qt::Key_D)
            sbOffClick();
        return;
    }
    if (held != Qt::NoModifier) return;
    // 1 to 4: rectangle, square, ellipse, circle.
    static constexpr int kKinds[4] = {0, 2, 1, 3};
    if (key < Qt::Key_1 || key > Qt::Key_4) return;
    // Key 3 gives kKinds[2], which is 1, the ellipse; the buttons below are listed by kind, not by
    // key.
    const int kind = kKinds[key - Qt::Key_1];
    QToolButton* buttons[4] = {sbShapeRectangle, sbShapeEllipse, sbShapeSquare, sbShapeCircle};
    buttons[kind]->setChecked(true);
    ShapeButtonClick(kind);
}

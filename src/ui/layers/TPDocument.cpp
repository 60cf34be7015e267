/*
 * Shows a sheet of rectangular elements with zoom, scroll position and grid, and lets the mouse
 * move or stretch the selected one. Mouse points are turned into document units and snapped; they
 * then drive a drag or go out as signals. A hover over the selection sets HoverPart, the press
 * turns that into the element's DragPart, and the release clears it. Render builds the picture in
 * shown_, and during a drag the outline is drawn straight into that picture.
 */
#include "TPDocument.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// True from v - 2 to v + 2, five units in all: for 50, the values 48 to 52.
bool Near(int32_t c, int32_t v) {
    return v - 2 <= c && c < v + 3;
}
} // namespace

// ---- elements ---------------------------------------------------------------------

void TPDocElement::DrawDragOutline(QPainter& painter, const TPDocViewStatus& status) {
    painter.save();
    // Inverts the pixels beneath, so drawing the same outline a second time restores them;
    // DragMove builds on this.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    const QPoint a = status.ToScreen(DragLeft, DragTop);
    // Right and Bottom belong to the element, so one is added to reach the far side of its last
    // unit.
    const QPoint b = status.ToScreen(DragRight + 1, DragBottom + 1);
    // The outline's pixels run from a to b, the last column and row excluded.
    painter.drawRect(QRect(a, b - QPoint(2, 2)));
    painter.restore();
}

bool TPDocElement::PtInElement(int32_t x, int32_t y) const {
    return Left <= x && x <= Right && Top <= y && y <= Bottom;
}

// Numbers the parts 1, 2, 3 along the top, 4 and 5 at the sides, 6, 7, 8 along the bottom; 9 is
// the inside and 0 a miss. Handles reach two units outside: with the corner at (10, 10), the point
// (8, 11) still gives 1. On a tiny element the top handles win over the bottom ones.
uint8_t TPDocElement::HitTestPart(int32_t x, int32_t y) const {
    const int32_t cx = (Left + Right) / 2, cy = (Top + Bottom) / 2;
    if (Near(y, Top)) {
        if (Near(x, Left)) return 1;
        if (Near(x, Right)) return 3;
        if (Near(x, cx)) return 2;
    } else if (Near(y, Bottom)) {
        if (Near(x, Left)) return 6;
        if (Near(x, Right)) return 8;
        if (Near(x, cx)) return 7;
    } else if (Near(y, cy)) {
        if (Near(x, Left)) return 4;
        if (Near(x, Right)) return 5;
    }
    return PtInElement(x, y) ? 9 : 0;
}

void TPDocElement::DragTo(int32_t x, int32_t y) {
    // Each call starts from the element's own rectangle, so the steps of a drag do not add up.
    // Part 9 shifts by the distance from the anchor: Left 10, Right 50, anchor 20 and x 35 give 25
    // and 65.
    DragLeft = Left, DragTop = Top, DragRight = Right, DragBottom = Bottom;
    switch (DragPart) {
    case 1:
        DragLeft = x, DragTop = y;
        break;
    case 2:
        DragTop = y;
        break;
    case 3:
        DragTop = y, DragRight = x;
        break;
    case 4:
        DragLeft = x;
        break;
    case 5:
        DragRight = x;
        break;
    case 6:
        DragLeft = x, DragBottom = y;
        break;
    case 7:
        DragBottom = y;
        break;
    case 8:
        DragRight = x, DragBottom = y;
        break;
    case 9: {
        const int32_t dx = x - AnchorX, dy = y - AnchorY;
        DragLeft += dx, DragRight += dx, DragTop += dy, DragBottom += dy;
        break;
    }
    default:
        break;
    }
}

void TPDocElement::BeginDrag(int32_t x, int32_t y) {
    AnchorX = x, AnchorY = y;
    DragLeft = Left, DragTop = Top, DragRight = Right, DragBottom = Bottom;
}

void TPDocElement::DragMove(QPainter& painter, const TPDocViewStatus& status, int32_t x,
                            int32_t y) {
    // From the second move of a drag on, this call takes off the outline left by the move before,
    // so DragTo must stand between the two calls.
    DrawDragOutline(painter, status);
    DragTo(x, y);
    DrawDragOutline(painter, status);
}

void TPDocElement::EndDrag() {
    // Only a move (part 9) is taken over here; after parts 1 to 8 the element keeps its rectangle.
    if (DragPart == 9) Left = DragLeft, Top = DragTop, Right = DragRight, Bottom = DragBottom;
}

// Where elements overlap, the one whose centre is nearest to the point is chosen; at equal
// distance the earlier in the list stays. Null when none contains the point.
TPDocElement* TPDocSheet::ElementAt(int32_t x, int32_t y) const {
    TPDocElement* found = nullptr;
    double best = 0;
    for (const auto& element : Elements) {
        if (!element->PtInElement(x, y)) continue;
        const double dx = (element->Left + element->Right) / 2 - x;
        const double dy = (element->Top + element->Bottom) / 2 - y;
        const double distance = dx * dx + dy * dy;
        if (!found || distance < best) found = element.get(), best = distance;
    }
    return found;
}

// ---- the view ---------------------------------------------------------------------

TPDocument::TPDocument(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive without a pressed button too, since hovering is what finds the part to
    // drag.
    setMouseTracking(true);
    resize(105, 105);
}

void TPDocument::Refresh() {
    // Ends the protection of shown_ in paintEvent; the new picture no longer holds a drag outline.
    dragging_ = false;
    Render();
    update();
}

void TPDocument::SetDesign(bool design) {
    if (design == Design) return;
    Design = design;
    Refresh();
}

void TPDocument::SetSheet(TPDocSheet* sheet) {
    if (sheet == Sheet) return;
    Sheet = sheet;
    Refresh();
}

void TPDocument::SetGridSpace(int32_t space) {
    if (space == GridSpace) return;
    GridSpace = space;
    // A spacing of 0 means no grid. With any other, the position moves onto the new grid: 23
    // becomes 20 at a spacing of 10.
    if (space != 0) {
        Status.PosX = Snap(Status.PosX);
        Status.PosY = Snap(Status.PosY);
    }
    Refresh();
}

void TPDocument::SetPosX(int32_t x) {
    if (x == Status.PosX) return;
    // Snapped first, then kept from going below 0. SetPosition does neither and stores its values
    // as they come.
    Status.PosX = std::max(Snap(x), 0);
    Refresh();
}

void TPDocument::SetPosY(int32_t y) {
    if (y == Status.PosY) return;
    Status.PosY = std::max(Snap(y), 0);
    Refresh();
}

void TPDocument::SetPosition(int32_t x, int32_t y) {
    Status.PosX = x;
    Status.PosY = y;
    Refresh();
}

// Numerator over denominator is the scale, 2 and 1 doubling the size. Both serve as divisors in
// this class, so neither may be 0.
void TPDocument::SetZoom(int32_t numerator, int32_t denominator) {
    if (numerator == Status.Numerator && denominator == Status.Denominator) return;
    Status.Numerator = numerator;
    Status.Denominator = denominator;
    Refresh();
}

QRect TPDocument::ChangeRect(const QRect& r) const {
    return QRect(Status.ToScreen(r.left(), r.top()), Status.ToScreen(r.right(), r.bottom()));
}

QPoint TPDocument::ChangePoint(QPoint p) const {
    return Status.ToScreen(p.x(), p.y());
}

QPoint TPDocument::ScreenToDocument(QPoint s) const {
    // Multiplying before dividing keeps the precision: at zoom 2/1 and PosX 100, screen x 15 gives
    // 15 * 1 / 2 + 100 = 107.
    return {s.x() * Status.Denominator / Status.Numerator + Status.PosX,
            s.y() * Status.Denominator / Status.Numerator + Status.PosY};
}

int32_t TPDocument::Snap(int32_t v) const {
    // Rounds towards zero: with a spacing of 10, 27 becomes 20 and -27 becomes -20.
    return GridSpace == 0 ? v : v - v % GridSpace;
}

// Takes document units. A point that hits nothing clears the selection and gives false.
bool TPDocument::Select(QPoint p, bool repaint) {
    Selected = Sheet ? Sheet->ElementAt(p.x(), p.y()) : nullptr;
    if (repaint) Refresh();
    return Selected != nullptr;
}

TPDocElement* TPDocument::GetSelectElement(bool inner) const {
    if (!inner) return Selected;
    if (Selected && (Selected->Kind == 12 || Selected->Kind == 13)) return Selected->InnerElement();
    return nullptr;
}

// Does not repaint, unlike RemoveSelect; HoverPart goes too, as it named a part of the old
// selection.
void TPDocument::ResetSelectElement() {
    if (!Selected) return;
    Selected = nullptr;
    HoverPart = 0;
}

void TPDocument::RemoveSelect() {
    if (Sheet && Selected) {
        auto& list = Sheet->Elements;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& e) { return e.get() == Selected; }),
                   list.end());
    }
    // The erased element is gone, so the pointer must be cleared before Refresh draws again.
    Selected = nullptr;
    HoverPart = 0;
    Refresh();
}

void TPDocument::RemoveData() {
    Selected = nullptr;
    HoverPart = 0;
    if (Sheet)
        while (!Sheet->Elements.empty())
            Sheet->Elements.erase(Sheet->Elements.begin());
    Refresh();
}

// Opposite corners share a diagonal cursor. Part 9, the inside, keeps the arrow.
Qt::CursorShape TPDocument::CursorForPart(uint8_t part) {
    switch (part) {
    case 1:
    case 8:
        return Qt::SizeFDiagCursor;
    case 2:
    case 7:
    case 11:
        return Qt::SizeVerCursor;
    case 3:
    case 6:
        return Qt::SizeBDiagCursor;
    case 4:
    case 5:
    case 10:
        return Qt::SizeHorCursor;
    case 12:
    case 13:
    case 14:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QImage TPDocument::Render() {
    const int32_t a = Status.Numerator, b = Status.Denominator;
    // The buffer is measured in document units: a view 200 pixels wide at zoom 2/1 needs 100,
    // which are stretched back to 200 at the end.
    const int32_t w = width() * b / a, h = height() * b / a;
    if (width() < 1 || height() < 1 || w < 1 || h < 1) return shown_ = QImage();
    QImage buffer(w, h, QImage::Format_RGB32);
    buffer.fill(Qt::white);
    {
        QPainter painter(&buffer);
        if (Design) {
            // Grid dots appear only if they stand more than 4 screen pixels apart: a spacing of 10
            // shows at 1/2 (5) but not at 1/3 (3). They start at the buffer's corner, which lies
            // on the grid as long as the position is a multiple of the spacing.
            if (GridSpace > 0 && GridSpace * a / b > 4)
                for (int32_t y = 0; y < h; y += GridSpace) {
                    auto* row = reinterpret_cast<uint32_t*>(buffer.scanLine(y));
                    for (int32_t x = 0; x < w; x += GridSpace)
                        row[x] = 0xFF000000u;
                }
            if (Sheet)
                for (const auto& element : Sheet->Elements)
                    element->DrawDesign(painter, Status, element.get() == Selected);
        } else if (Sheet) {
            if (Sheet->Background)
                if (const QImage* background = Sheet->Background())
                    painter.drawImage(QPoint(0, 0), *background,
                                      QRect(Status.PosX, Status.PosY, w, h));
            for (const auto& element : Sheet->Elements)
                element->DrawView(*Sheet, painter, Status, false, element.get() == Selected, false);
        }
        // Called last, so what it paints lies over the elements in both modes.
        if (OnEditPaint) OnEditPaint(*this, painter);
    }
    shown_ = buffer.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return shown_;
}

void TPDocument::paintEvent(QPaintEvent*) {
    // During a drag the outline exists only in shown_, and rendering anew would wipe it out; a
    // changed size forces it nevertheless.
    if (!dragging_ || shown_.size() != size()) Render();
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}

// Needs a selected element; the mouse handlers test for one before they call.
void TPDocument::DragMove(QPoint point) {
    if (shown_.size() != size()) Render();
    QPainter painter(&shown_);
    Selected->DragMove(painter, Status, point.x(), point.y());
    dragging_ = true;
    update();
}

void TPDocument::mousePressEvent(QMouseEvent* event) {
    const QPoint d = ScreenToDocument(event->position().toPoint());
    const QPoint p(Snap(d.x()), Snap(d.y()));
    if (event->button() == Qt::LeftButton && HoverPart && Selected) {
        Selected->DragPart = HoverPart;
        Selected->BeginDrag(p.x(), p.y());
        HoverPart = 0;
        // Must come before DragMove, which draws into the fresh picture and sets dragging_ again.
        Refresh();
    }
    if (Selected && Selected->DragPart)
        DragMove(p);
    else
        emit OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TPDocument::mouseDoubleClickEvent(QMouseEvent*) {
    // The second press of a double click starts nothing.
}

void TPDocument::mouseMoveEvent(QMouseEvent* event) {
    const QPoint d = ScreenToDocument(event->position().toPoint());
    if (Selected && !Selected->DragPart) {
        const uint8_t kind = Selected->Kind;
        if (Design || kind == 14 || kind == 15 || kind == 16 || kind == 18) {
            // Tested with the unsnapped point, because snapping could carry it past a handle only
            // five units wide.
            HoverPart = Selected->HitTestPart(d.x(), d.y());
            setCursor(CursorForPart(HoverPart));
        }
    }
    const QPoint p(Snap(d.x()), Snap(d.y()));
    if (Selected && Selected->DragPart)
        DragMove(p);
    else
        emit OnMouseMove(event->buttons(), event->modifiers(), p.x(), p.y());
}

void TPDocument::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint d = ScreenToDocument(event->position().toPoint());
    const QPoint p(Snap(d.x()), Snap(d.y()));
    if (Selected && Selected->DragPart) {
        // The release point counts as the last step. EndDrag still reads DragPart, so the part is
        // cleared after it, and no OnMouseUp is sent for a drag.
        Selected->DragTo(p.x(), p.y());
        Selected->EndDrag();
        Selected->DragPart = 0;
        Refresh();
    } else {
        emit OnMouseUp(event->button(), event->modifiers(), p.x(), p.y());
    }
}

// Key messages are taken by the view and do nothing.
void TPDocument::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void TPDocument::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

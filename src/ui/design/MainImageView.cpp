// The design window's view: zoom through the seventeen steps, scrolling and
// the scroll bars, the mouse over the body (hand scrolling, the palette
// cursor following the yarn under the pointer, the ruler index marks, the
// measuring tool), the buttons of its bars and the overlays of the body.
#include "MainImage.h"

#include "DesignHost.h"
#include "FramePlugIns.h"
#include "FullView.h"
#include "MainImageInternal.h"
#include "MorvatBitmap.h"
#include "Plan.h"
#include "Ruler.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "ZoomSteps.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWheelEvent>

namespace {

constexpr int kPlacingMode = 7; // the floating main menu's mode while marks move

// The ruler's cursor tells which mark is being placed.
bool PlacingVertical(const TPRuler2D* ruler) {
    // The cursor shape is itself the state. Setting the ruler back to the arrow ends a placement,
    // and both helpers then answer false until a split cursor is set again.
    return ruler->cursor().shape() == Qt::SplitHCursor;
}
bool PlacingHorizontal(const TPRuler2D* ruler) {
    return ruler->cursor().shape() == Qt::SplitVCursor;
}

} // namespace

// ---------------------------------------------------------------- zoom

void TMainImageForm::SetZoom(int32_t zoomIn, int32_t zoomOut, const QPoint* screenPoint) {
    // The body and its two yarn bars must change zoom together, or the bars' threads no longer
    // line up with the fabric. An unchanged zoom skips all of this, so a running measurement
    // survives it.
    if (iMainImage->GetZoomIn() != zoomIn || iMainImage->GetZoomOut() != zoomOut) {
        CancelMeasure();
        if (screenPoint) {
            // The body counts its rows from its bottom edge.
            const QPoint p = iMainImage->mapFromGlobal(*screenPoint);
            // With a body 400 pixels high, a pointer 100 pixels below its top edge gives an anchor
            // of 300.
            const QPoint anchor(p.x(), iMainImage->height() - p.y());
            iMainImage->SetZoom(zoomIn, zoomOut, &anchor);
            ImageWarp->SetZoom(zoomIn, zoomOut, &anchor);
            ImageWeft->SetZoom(zoomIn, zoomOut, &anchor);
        } else {
            iMainImage->SetZoom(zoomIn, zoomOut);
            ImageWarp->SetZoom(zoomIn, zoomOut);
            ImageWeft->SetZoom(zoomIn, zoomOut);
        }
        // Taken from the body after its zoom, since zooming about an anchor may have moved it.
        ImageWarp->SetPositionX(iMainImage->PositionX);
        ImageWeft->SetPositionY(iMainImage->PositionY);
        // The casts matter: at 1:4 an integer division would give the ruler 0 instead of 0.25.
        Ruler->SetZoom(double(iMainImage->GetZoomIn()) / double(iMainImage->GetZoomOut()));
        // The full view serves one design at a time, so it is told only when it shows this body.
        if (FullViewForm && FullViewForm->docImage == iMainImage) FullViewForm->ZoomChanged();
    }
    // Outside the test above, so the status text is refreshed even when the zoom did not change.
    DesignHostOrNone().SetStatusText(
        2, ZoomStatusText(iMainImage->GetZoomIn(), iMainImage->GetZoomOut()));
}

void TMainImageForm::ZoomByCode(int32_t code) {
    popupPoint = QCursor::pos();
    const QPoint anchor = popupPoint;
    // The code packs both factors as in * 100 + out: 104 is 1:4 and 1601 is 16:1. The lower two
    // digits must not be zero, as SetZoom divides by them.
    SetZoom(code / 100, code % 100, &anchor);
}

void TMainImageForm::ZoomAtCursor(int& key) {
    if (key != 'A' && key != 'S') return;
    const int step = key == 'A'
                         ? NextZoomStep(iMainImage->GetZoomIn(), iMainImage->GetZoomOut())
                         : PreviousZoomStep(iMainImage->GetZoomIn(), iMainImage->GetZoomOut());
    // Clearing the caller's key marks it as used. This happens before the step is tested, so the
    // key is also swallowed at either end of the zoom range.
    key = 0;
    if (step < 0) return;
    const TZoomStep& s = kZoomSteps[size_t(step)];
    ZoomByCode(ZoomCode(s.zoomIn, s.zoomOut));
}

void TMainImageForm::sbZoomInClick() {
    const int step = NextZoomStep(iMainImage->GetZoomIn(), iMainImage->GetZoomOut());
    // No point is passed, unlike the keys and the menu, because the pointer is on the button and
    // not over the fabric.
    if (step >= 0) SetZoom(kZoomSteps[size_t(step)].zoomIn, kZoomSteps[size_t(step)].zoomOut);
}

void TMainImageForm::sbZoomOutClick() {
    const int step = PreviousZoomStep(iMainImage->GetZoomIn(), iMainImage->GetZoomOut());
    if (step >= 0) SetZoom(kZoomSteps[size_t(step)].zoomIn, kZoomSteps[size_t(step)].zoomOut);
}

void TMainImageForm::PopupMenu1Popup() {
    // Remembered as the menu opens. By the time an entry is chosen the pointer has moved onto the
    // menu, and ZoomClick needs the place that was first pointed at.
    popupPoint = QCursor::pos();
}

void TMainImageForm::ZoomClick(int item) {
    // Pairs of zoom in and zoom out in the order of the menu entries: item 3 is 1:2 and item 8 is
    // 16:1. The menu and this table must keep the same order.
    static constexpr std::array<std::pair<int, int>, 9> kItems{
        {{1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}}};
    if (item < 0 || item >= int(kItems.size())) return;
    const QPoint anchor = popupPoint;
    SetZoom(kItems[size_t(item)].first, kItems[size_t(item)].second, &anchor);
}

// ---------------------------------------------------------------- scrolling

void TMainImageForm::UpdateScrollBars() {
    const int32_t in = std::max(1, iMainImage->GetZoomIn());
    const int32_t out = std::max(1, iMainImage->GetZoomOut());
    const TMorvatBitmap* body = iMainImage->Bitmap;
    // Bitmap columns that fit in the panel: 800 pixels show 3200 columns at 1:4 and 200 at 4:1.
    // The product is taken in 64 bits so that a large panel and factor cannot overflow it.
    const int64_t columns = int64_t(Panel->width()) * out / in;
    const int64_t rows = int64_t(Panel->height()) * out / in;
    // The range is the part that does not fit: a body 5000 wide with 3200 columns in view scrolls
    // from 0 to 1800. A body that fits gets 0, which leaves the bar nowhere to go.
    const int32_t maxX = body->Width > columns ? int32_t(body->Width - columns) : 0;
    const int32_t maxY = body->Height > rows ? int32_t(body->Height - rows) : 0;
    // Qt moves a bar's value when the new range no longer holds it. Without the blockers that
    // would be reported as if the user had scrolled.
    const QSignalBlocker blockH(sbHorz), blockV(sbVert);
    sbHorz->setRange(0, maxX);
    sbVert->setRange(0, maxY);
    sbHorz->setSingleStep(maxX / 10);
    sbHorz->setPageStep(maxX / 5);
    sbVert->setSingleStep(maxY / 10);
    sbVert->setPageStep(maxY / 5);
}

void TMainImageForm::iMainImagePositionChange() {
    // The ranges come first, because setValue below clamps to them and the vertical bar is
    // reckoned from its maximum.
    UpdateScrollBars();
    Ruler->SetStartX(iMainImage->PositionX);
    Ruler->SetStartY(iMainImage->PositionY);
    {
        // The bars follow the body; they are not scrolled by it.
        const QSignalBlocker blockH(sbHorz), blockV(sbVert);
        sbHorz->setValue(iMainImage->PositionX);
        // The bar counts from the top and PositionY from the bottom. With a maximum of 1800,
        // position 0 puts the bar at 1800, its lower end.
        sbVert->setValue(sbVert->maximum() - iMainImage->PositionY);
    }
    if (FullViewForm && FullViewForm->docImage == iMainImage) {
        FullViewForm->SetViewX(iMainImage->PositionX);
        FullViewForm->SetViewY(iMainImage->PositionY);
    }
    // The warp bar shares only the body's columns and the weft bar only its rows, so each follows
    // one axis.
    ImageWarp->SetPositionX(iMainImage->PositionX);
    ImageWeft->SetPositionY(iMainImage->PositionY);
}

void TMainImageForm::sbHorzScroll() {
    CancelMeasure();
    iMainImage->SetPositionX(sbHorz->value());
}

void TMainImageForm::sbVertScroll() {
    CancelMeasure();
    // The inverse of the conversion in iMainImagePositionChange; the two must be changed together.
    iMainImage->SetPositionY(sbVert->maximum() - sbVert->value());
}

void TMainImageForm::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Qt reports 120 units for one notch of a common wheel, so 240 becomes two notches.
    QPoint notches = event->angleDelta() / 120;
    // With Shift held the axes change places, and an ordinary wheel scrolls sideways.
    if (event->modifiers() & Qt::ShiftModifier) notches = QPoint(notches.y(), notches.x());
    // A notch moves as far as a click on the bar's arrow, at least a row.
    const auto scroll = [](QScrollBar* bar, int count) {
        // Turning the wheel up gives a positive count and must lower the bar's value, hence the
        // minus. setValue clamps at both ends. The step is a tenth of the range, so it is 0 for
        // ranges under 10, and max keeps the wheel moving there.
        if (count != 0) bar->setValue(bar->value() - count * std::max(1, bar->singleStep()));
    };
    scroll(sbHorz, notches.x());
    scroll(sbVert, notches.y());
}

void TMainImageForm::CancelMeasure() {
    if (FullViewForm) FullViewForm->ResetMeasure();
}

// ---------------------------------------------------------------- mouse over the body

void TMainImageForm::iMainImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                         int y) {
    PaintIndexPoints();
    indexMarksSuppressed = 1;
    const bool left = button == Qt::LeftButton;
    // Only the active form scrolls by hand or passes the press to the tools. The index marks
    // further down are handled in either case.
    if (IsActiveForm()) {
        mouseIsDown = 1;
        if ((shift & Qt::ControlModifier) && left) {
            handScrolling = 1;
            iMainImage->setCursor(Qt::PointingHandCursor);
            // Kept in bitmap coordinates with rows counted from the bottom, as PositionY is: in a
            // body 1000 high, y = 0 is stored as 999.
            handStart = QPoint(x, iMainImage->Bitmap->Height - 1 - y);
        } else if (DesignHostOrNone().CanvasMouseDown(this, button, shift, x, y) && left &&
                   FullViewForm) {
            // The host sees the press first, whatever the button. Only when it answers true does a
            // left press go on to the measuring tool.
            FullViewForm->MeasureMouseDown(x, y);
        }
    }
    const int32_t in = std::max(1, iMainImage->GetZoomIn());
    const int32_t out = std::max(1, iMainImage->GetZoomOut());
    if ((placingVertMark || placingHorzMark) && left) {
        // Used as canvas pixels here. The division comes before the multiplication, so all canvas
        // pixels of one enlarged column give the same mark: 130 at 4:1, scrolled to 200, is 130 /
        // 4 + 200 = 232. At 1:4 it is 130 * 4 + 200 = 720.
        const QPoint cp = iMainImage->GetCrossPos();
        // A hot number is a mark's index plus one, and 0 means none. A mark that was lifted goes
        // back into its own slot, so the count and the other marks stay as they are.
        if (hotHorzMark || hotVertMark) {
            if (hotHorzMark)
                horzIndexMarks[size_t(hotHorzMark - 1)] = iMainImage->CanvasToBitmapY(cp.y());
            else
                vertIndexMarks[size_t(hotVertMark - 1)] = (cp.x() / in) * out + sbHorz->value();
            // The arrow also makes both tests below fail, so a mark that was only moved is not
            // added a second time as a new one.
            Ruler->setCursor(Qt::ArrowCursor);
            hotHorzMark = hotVertMark = 0;
            iMainImage->update();
        }
        // Reached with a split cursor only for a new mark. When the list is full the mark is
        // dropped, but the placement still ends.
        if (PlacingVertical(Ruler) && vertIndexCount < kMaxIndexMarks)
            vertIndexMarks[size_t(vertIndexCount++)] = (cp.x() / in) * out + sbHorz->value();
        else if (PlacingHorizontal(Ruler) && horzIndexCount < kMaxIndexMarks)
            horzIndexMarks[size_t(horzIndexCount++)] = iMainImage->CanvasToBitmapY(cp.y());
        Ruler->setCursor(Qt::ArrowCursor);
        placingVertMark = placingHorzMark = 0;
        guideShown_ = false;
        DesignHostOrNone().SetToolMode(0);
        sbCrossLine->setEnabled(true);
        iMainImage->update();
    }
    // The hot numbers come from the last mouse move. A placement finished above has cleared them,
    // so the click that sets a mark down cannot lift it again.
    if (OnPaintIndexPoint && (hotHorzMark || hotVertMark) && left && !IndexLock1->isChecked()) {
        if (hotVertMark) {
            Ruler->setCursor(Qt::SplitHCursor);
            placingVertMark = 1;
            // The slot keeps its place in the list while the mark is in the air; the next left
            // press writes the new position into it.
            vertIndexMarks[size_t(hotVertMark - 1)] = kLiftedIndexMark;
        } else {
            Ruler->setCursor(Qt::SplitVCursor);
            placingHorzMark = 1;
            horzIndexMarks[size_t(hotHorzMark - 1)] = kLiftedIndexMark;
        }
        // No guide is drawn yet, so the next mouse move must not begin by redrawing one at the old
        // cross position.
        placementCrossHidden = 1;
        iMainImage->update();
    }
    indexMarksSuppressed = 0;
    PaintIndexPoints();
}

void TMainImageForm::iMainImageMouseMove(Qt::KeyboardModifiers shift, int x, int y) {
    PaintIndexPoints();
    indexMarksSuppressed = 1;
    // The default shape. The branches below replace it over a mark, in an inactive form and while
    // the cross line is drawn.
    iMainImage->setCursor(Qt::CrossCursor);
    TDesignHost& host = DesignHostOrNone();
    const int32_t in = std::max(1, iMainImage->GetZoomIn());
    const int32_t out = std::max(1, iMainImage->GetZoomOut());

    // The guide of a mark being placed follows the pointer.
    if (PlacingVertical(Ruler) || PlacingHorizontal(Ruler)) {
        host.SetToolMode(kPlacingMode);
        // The first call still works with the old cross position and the second with the new one,
        // so SetCrossPos has to stand between them.
        if (!placementCrossHidden) DrawCrossCursor();
        iMainImage->SetCrossPos(QPoint(x, y));
        placementCrossHidden = 0;
        DrawCrossCursor();
    }

    // A mark under the pointer can be picked up.
    const int mode = host.ToolMode();
    // The arrow on the ruler means that no placement is running, and mouseIsDown keeps a drag
    // across a mark from turning it hot.
    if (OnPaintIndexPoint && (mode == 0 || mode == kPlacingMode) &&
        Ruler->cursor().shape() == Qt::ArrowCursor && !IndexLock1->isChecked() && !mouseIsDown) {
        // Dropped before the search, so that moving off a mark also leaves the placing mode; a hit
        // below sets it again.
        host.SetToolMode(0);
        hotVertMark = hotHorzMark = 0;
        // About three canvas pixels in bitmap units: 12 at 1:4, 1 at 2:1. At 4:1 it is 0, and the
        // pointer must be on the mark's own column, which is then four pixels wide.
        const int32_t t = (3 * out) / in;
        for (int32_t i = 0; i < vertIndexCount; ++i) {
            const int32_t mark = vertIndexMarks[size_t(i)];
            if (mark - t <= x && x <= mark + t) {
                iMainImage->setCursor(Qt::PointingHandCursor);
                hotVertMark = i + 1;
                host.SetToolMode(kPlacingMode);
                break;
            }
        }
        for (int32_t j = 0; j < horzIndexCount; ++j) {
            const int32_t mark = horzIndexMarks[size_t(j)];
            if (mark - t <= y && y <= mark + t) {
                iMainImage->setCursor(Qt::PointingHandCursor);
                // Where two marks cross, the horizontal one wins, so at most one of the hot
                // numbers is ever set here.
                hotVertMark = 0;
                hotHorzMark = j + 1;
                host.SetToolMode(kPlacingMode);
                break;
            }
        }
    }

    const TMorvatBitmap* body = iMainImage->Bitmap;
    if (IsActiveForm()) {
        // x and y are bitmap coordinates and can lie outside when the body is smaller than its
        // view. Such a move neither scrolls nor reaches the tools.
        if (x >= 0 && x < body->Width && y >= 0 && y < body->Height) {
            pointerX = x;
            pointerY = body->Height - 1 - y;
            if (handScrolling) {
                handLast = QPoint(x, body->Height - 1 - y);
                // A hand that goes from column 500 to 520 lowers PositionX by 20, which brings
                // column 500 back under the pointer. That is why handStart is not advanced between
                // moves.
                iMainImage->SetPosition(iMainImage->PositionX - (handLast.x() - handStart.x()),
                                        iMainImage->PositionY - (handLast.y() - handStart.y()));
            } else {
                // The yarn is looked up only in a finished weaving whose yarns have not changed
                // since, and not during a drag.
                if (!mouseIsDown && plan && plan->IsWoven() && !yarnsChanged) {
                    // The palette's cursor follows the yarn under the pointer.
                    const int index = YarnPaletteIndexAt(x, y);
                    QWidget* paletteWindow = host.PaletteWindow();
                    const auto& setCursor = FramePlugIns().PaletteSetCursorIndex;
                    // An index of -1 leaves the palette's cursor where it is, while any other
                    // negative index selects entry 1. The plug-in function and the window may both
                    // be absent.
                    if (setCursor && paletteWindow && index != -1)
                        setCursor(paletteWindow, uint8_t(index >= 0 ? index : 1));
                }
                if (host.CanvasMouseMove(this, shift, x, y) && FullViewForm)
                    FullViewForm->MeasureMouseMove(x, y);
            }
        }
    } else {
        iMainImage->setCursor(Qt::ArrowCursor);
    }

    // The cross line follows the pointer; its old and new strips repaint.
    // The pointer hides only while lines are drawn in its place.
    if (sbCrossLine->isChecked() && iMainImage->OnPaintCrossLine) {
        iMainImage->SetCrossPos(QPoint(x, y));
        QWidget* parent = iMainImage->parentWidget();
        const QPoint origin = iMainImage->pos();
        // crossLineX and crossLineY still hold the last drawn place, so these strips must be
        // repainted before the new values are stored. The origin shifts them into the parent's
        // coordinates.
        parent->update(QRect(origin.x() + crossLineX, origin.y(), 1, iMainImage->height()));
        parent->update(QRect(origin.x(), origin.y() + crossLineY, iMainImage->width(), 1));
        iMainImage->setCursor(Qt::BlankCursor);
        crossLineX = iMainImage->BitmapToCanvasX(x);
        crossLineY = iMainImage->BitmapToCanvasY(y);
        parent->update(QRect(origin.x() + crossLineX, origin.y(), 1, iMainImage->height()));
        parent->update(QRect(origin.x(), origin.y() + crossLineY, iMainImage->width(), 1));
    }
    indexMarksSuppressed = 0;
    PaintIndexPoints();
}

void TMainImageForm::iMainImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                       int y) {
    PaintIndexPoints();
    indexMarksSuppressed = 1;
    if (IsActiveForm()) {
        if (handScrolling) {
            // The release applies the last stretch of the drag with the same arithmetic as a move.
            handLast = QPoint(x, iMainImage->Bitmap->Height - 1 - y);
            iMainImage->SetPosition(iMainImage->PositionX - (handLast.x() - handStart.x()),
                                    iMainImage->PositionY - (handLast.y() - handStart.y()));
            // The host is not told of this release, just as it was not told of the press that
            // began the hand scrolling.
            handScrolling = 0;
            iMainImage->setCursor(Qt::CrossCursor);
        } else {
            DesignHostOrNone().CanvasMouseUp(this, button, shift, x, y);
            if (FullViewForm && FullViewForm->docImage == iMainImage) FullViewForm->SyncViewRect();
        }
        mouseIsDown = 0;
    }
    indexMarksSuppressed = 0;
    PaintIndexPoints();
}

void TMainImageForm::iMainImagePaint() {
    TDesignHost& host = DesignHostOrNone();
    // CanvasPaint stands first so that it runs with every paint. The palette plug-in paints only
    // if the host answers true and both the function and the window exist.
    if (host.CanvasPaint(this) && FramePlugIns().PaletteImagePaint && host.PaletteWindow())
        FramePlugIns().PaletteImagePaint(host.PaletteWindow(), this);
}

// ---------------------------------------------------------------- buttons

void TMainImageForm::sbUnitClick() {
    // The button only swaps centimetres and inches; with another unit set it does nothing.
    if (displayUnit == uCm)
        SetUnit(uInch);
    else if (displayUnit == uInch)
        SetUnit(uCm);
}

void TMainImageForm::sbGridClick() {
    CancelMeasure();
    iMainImage->SetGrid(sbGrid->isChecked());
}

void TMainImageForm::sbRulerClick() {
    placingVertMark = placingHorzMark = 0;
    // Each click goes one state on: 0 hidden, 1 plain ruler, 2 snapping ruler, then 0 again. Two
    // buttons share the job: sbSnapRuler shows in state 2 and sbRuler in the others.
    rulerMode = rulerMode >= 2 ? 0 : rulerMode + 1;
    {
        // setChecked emits toggled, which must not pass for another click while the buttons are
        // brought into line.
        const QSignalBlocker blockRuler(sbRuler), blockSnap(sbSnapRuler);
        sbRuler->setChecked(rulerMode != 0);
        sbSnapRuler->setChecked(rulerMode == 2);
        sbRuler->setVisible(rulerMode != 2);
        sbSnapRuler->setVisible(rulerMode == 2);
    }
    Ruler->setVisible(rulerMode != 0);
    // sbRuler is unchecked in state 0 only. Visible marks are then hidden with the ruler, and the
    // flag remembers to bring them back when it returns.
    if (!sbRuler->isChecked()) {
        if (Visible1->isChecked()) {
            marksVisibleWhenRulerHidden = 1;
            Ruler->setCursor(Qt::ArrowCursor);
            hotVertMark = hotHorzMark = 0;
            iMainImage->update();
            // Visible1Click is a toggle: called while checked it hides the marks, and below, while
            // unchecked, it shows them.
            Visible1Click();
        } else {
            marksVisibleWhenRulerHidden = 0;
        }
    } else if (marksVisibleWhenRulerHidden && !Visible1->isChecked()) {
        Visible1Click();
    }
    CancelMeasure();
    FormResize();
    sbCrossLine->setEnabled(true);
}

void TMainImageForm::sbFrontBackClick() {
    bool woven = false;
    // Changed yarns need a new weaving before either side can be drawn. The flag is cleared only
    // after success, so a failed attempt is repeated at the next click.
    if (yarnsChanged) {
        if (!plan->IsReady()) return;
        if (!plan->MakeWeaving(iMainImage->Bitmap, BackgroundRgb(), int16_t(ShownSide()),
                               kDesignDpi))
            return;
        yarnsChanged = 0;
        woven = true;
    }
    TMorvatBitmap* body = iMainImage->Bitmap;
    const bool back = ShownSide() == 1;
    if (plan->oldFileFlag) {
        // The back of an old file is calculated the first time it is shown; later clicks only draw
        // it.
        if (back && plan->oldFilePending) {
            plan->calc_weave(body);
            plan->oldFilePending = 0;
        }
        DrawShownSide();
    } else if (colorsChanged) {
        // Changed colours need no new weaving; the shown side is recoloured from the plan.
        back ? plan->ChangeColorBack(body, BackgroundRgb(), true)
             : plan->ChangeColorFront(body, BackgroundRgb(), true);
        colorsChanged = 0;
    } else {
        DrawShownSide();
    }
    RedrawWarpBar();
    // The weft bar is redrawn only after a new weaving; otherwise turning the fabric over changes
    // just the warp bar and the body.
    if (woven) {
        RedrawWeftBar();
        RedrawAll();
    } else {
        iMainImage->update();
    }
}

// ---------------------------------------------------------------- overlays

void TMainImageForm::SetMeasureLine(int32_t n, QPoint from, QPoint to) {
    // Called once for each segment, with n as the number of segments in the whole figure. For n =
    // 2 the first call stores its line and returns, and the second completes the figure and
    // repaints. n = 0 removes everything.
    measureSegmentCount = n;
    QWidget* parent = iMainImage->parentWidget();
    const QPoint origin = iMainImage->pos();
    if (n == 0) {
        measureLines.clear();
        measureCalls_ = 0;
        iMainImage->OnPaintLocate = nullptr;
        parent->update(measureArea_.translated(origin));
        return;
    }
    iMainImage->OnPaintLocate = [this](QPainter& p) { PaintMeasureLine(p); };
    // The first call of a new figure drops the lines of the one before.
    if (measureCalls_ == 0) measureLines.clear();
    measureLines.emplace_back(from, to);
    if (++measureCalls_ < n) return;
    measureCalls_ = 0;
    QRect area;
    for (const auto& [a, b] : measureLines) {
        const QPoint ca(iMainImage->BitmapToCanvasX(a.x()), iMainImage->BitmapToCanvasY(a.y()));
        const QPoint cb(iMainImage->BitmapToCanvasX(b.x()), iMainImage->BitmapToCanvasY(b.y()));
        // normalized is needed because a segment may run in any direction, and a rectangle of
        // negative size would be lost from the union.
        area |= QRect(ca, cb).normalized().adjusted(-2, -2, 2, 2); // the line's white edge too
    }
    // The old area must be repainted as well as the new one, or a figure that moved would leave
    // its former lines on the screen.
    parent->update(measureArea_.translated(origin));
    parent->update(area.translated(origin));
    iMainImage->update(measureArea_);
    iMainImage->update(area);
    measureArea_ = area;
}

void TMainImageForm::PaintMeasureLine(QPainter& painter) {
    // Drawn afresh with every paint of the body: a black line edged in
    // white stands out on any fabric and leaves nothing behind to undo.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // The painter's rows start OffsetY below the top of the canvas, so it is taken off each canvas
    // row.
    const int32_t offset = iMainImage->OffsetY;
    // While a figure is being collected fewer lines may be stored than n announces, and a negative
    // n counts as 0.
    const size_t count = std::min(measureLines.size(), size_t(std::max(0, measureSegmentCount)));
    // All white lines are drawn before the first black one. Done segment by segment, the white
    // edge of one would cut into the black line of its neighbour at the joint.
    for (const QPen& pen : {QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap),
                            QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap)}) {
        painter.setPen(pen);
        for (size_t i = 0; i < count; ++i) {
            const auto& [a, b] = measureLines[i];
            painter.drawLine(
                iMainImage->BitmapToCanvasX(a.x()), iMainImage->BitmapToCanvasY(a.y()) - offset,
                iMainImage->BitmapToCanvasX(b.x()), iMainImage->BitmapToCanvasY(b.y()) - offset);
        }
    }
    painter.restore();
}

void TMainImageForm::PaintOverlays(QPainter& painter) {
    // Set only while the marks are visible. The marks go down first, with the guide and then the
    // rubber band over them.
    if (OnPaintIndexPoint) OnPaintIndexPoint(painter);
    if (guideShown_ && (placingVertMark || placingHorzMark)) {
        const int32_t offset = iMainImage->OffsetY;
        painter.save();
        painter.setPen(QPen(QColor(QRgb(indexMarkColor)), 1, Qt::DashLine));
        if (PlacingVertical(Ruler))
            painter.drawLine(guidePos_.x(), -offset, guidePos_.x(), iMainImage->height() - offset);
        else if (PlacingHorizontal(Ruler))
            painter.drawLine(0, guidePos_.y() - offset, iMainImage->width(),
                             guidePos_.y() - offset);
        painter.restore();
    }
    PaintRubberBand(painter);
}

void TMainImageForm::PaintIndexMarks(QPainter& painter) {
    const int32_t in = std::max(1, iMainImage->GetZoomIn());
    const int32_t out = std::max(1, iMainImage->GetZoomOut());
    const int32_t offset = iMainImage->OffsetY;
    painter.save();
    painter.setPen(QPen(QColor(QRgb(indexMarkColor)), 1));
    for (int32_t i = 0; i < vertIndexCount; ++i) {
        // Multiplied before dividing to keep the precision: mark 232 at position 200 and 4:1 gives
        // 32 * 4 = 128, the left edge of its column. Marks left of the view come out negative and
        // are not seen.
        const int32_t x = (vertIndexMarks[size_t(i)] - iMainImage->PositionX) * in / out;
        painter.drawLine(x, -offset, x, iMainImage->height() - offset);
    }
    for (int32_t j = 0; j < horzIndexCount; ++j) {
        // Rows count from the top of the bitmap, and the view shows them
        // from its top row down (the scroll position counts from the bottom).
        const int32_t y = iMainImage->BitmapToCanvasY(horzIndexMarks[size_t(j)]);
        painter.drawLine(0, y - offset, iMainImage->width(), y - offset);
    }
    painter.restore();
}

void TMainImageForm::PaintIndexPoints() {
    // The marks are part of every paint of the body: nothing is lost to a
    // repaint, so a mouse event has nothing to draw again.
}

void TMainImageForm::DrawCrossCursor() {
    // Each call moves the guide to the body's cross position; the strips it
    // leaves and takes repaint.
    const QPoint cp = iMainImage->GetCrossPos();
    const auto strip = [this](QPoint p) {
        return PlacingVertical(Ruler) ? QRect(p.x(), 0, 1, iMainImage->height())
                                      : QRect(0, p.y(), iMainImage->width(), 1);
    };
    // guidePos_ must still hold the old place here, or the old guide would stay on the screen.
    if (guideShown_) iMainImage->update(strip(guidePos_));
    guidePos_ = cp;
    guideShown_ = true;
    iMainImage->update(strip(guidePos_));
}

void TMainImageForm::Visible1Click() {
    if (Visible1->isChecked()) {
        Visible1->setChecked(false);
        // The mouse handlers test this function too, so hidden marks can be neither found nor
        // picked up.
        OnPaintIndexPoint = nullptr;
    } else {
        Visible1->setChecked(true);
        OnPaintIndexPoint = [this](QPainter& p) { PaintIndexMarks(p); };
    }
    indexMarksSuppressed = 0;
    iMainImage->update();
    PaintIndexPoints();
}

void TMainImageForm::iMainImageMouseEnter() {
    // Leaving the body took the cross line's paint function away, so entering goes through the
    // button's own handler again.
    sbCrossLineClick();
    if (placingVertMark || placingHorzMark) indexMarksSuppressed = 0;
}

void TMainImageForm::iMainImageMouseLeave() {
    // The cross line and the placement guide leave with the pointer.
    iMainImage->OnPaintCrossLine = nullptr;
    const QPoint cp = iMainImage->GetCrossPos();
    iMainImage->update(QRect(cp.x(), 0, 1, iMainImage->height()));
    iMainImage->update(QRect(0, cp.y(), iMainImage->width(), 1));
    if (guideShown_) {
        iMainImage->update(QRect(guidePos_.x(), 0, 1, iMainImage->height()));
        iMainImage->update(QRect(0, guidePos_.y(), iMainImage->width(), 1));
        // Only the drawing stops. The placing flags and the ruler's cursor stay as they are, so
        // the placement goes on when the pointer returns.
        guideShown_ = false;
        placementCrossHidden = 1;
    }
    iMainImage->setCursor(Qt::ArrowCursor);
}

// What the design window does for the floating main menu's tools: the
// colour under a point, New, the whole-canvas work area, the cross line,
// the window tool's band, and the ruler index marks pulled out of the ruler.
// The figures over the body are painted with the body, never inverted into
// it, and a change repaints only the strips the figure leaves and takes.
#include "MainImage.h"

#include "DesignHost.h"
#include "MainImageInternal.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "Ruler.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"
#include "YarnArrange.h"

#include <QAction>
#include <QColorDialog>
#include <QPainter>
#include <QRegion>
#include <QToolButton>
#include <new>

namespace {

constexpr int kRulerStrip = 24; // the ruler's band where marks are pulled out
// Kept apart from -1: YarnPaletteIndexAt returns -2 for a cell that holds no yarn and -1 if it
// cannot tell. Both lie outside the palette indexes 0 to 255.
constexpr int kEmptyCell = -2;

// A line that shows on any fabric: black under a white dash.
void DrawContrastLines(QPainter& painter, const std::function<void()>& draw) {
    // The same figure is drawn twice, so draw must give the same geometry each time; the black
    // shows through the gaps of the white dashes. No brush is set, so that shapes stay unfilled,
    // and save and restore keep the caller's pen.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    draw();
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    draw();
    painter.restore();
}

} // namespace

// ---------------------------------------------------------------- colour under a point

int TMainImageForm::YarnPaletteIndexAt(int x, int y) const {
    const TMorvatBitmap* body = iMainImage ? iMainImage->Bitmap : nullptr;
    if (!plan || !body || x < 0 || y < 0 || x >= body->Width || y >= body->Height) return -1;
    // The plan counts rows from the bottom and y counts from the top: in a body 600 high, y = 0
    // asks for row 599 and y = 599 for row 0.
    const YarnMapCode code = plan->GetYarn(x, body->Height - 1 - y, ShownSide() == 1);
    if (code == 0) return kEmptyCell;
    // A code may outlive the yarns it was woven with.
    if (!plan->yarnArrange) return -1;
    // The code is split into slot, colourway and colour, and each part is checked before it is
    // used as an index.
    const int slotIndex = MapCodeSlot(code);
    const int colorway = MapCodeColorway(code);
    const int color = MapCodeColorIndex(code);
    if (slotIndex < 0 || slotIndex >= kYarnSlotCount || colorway < 0 ||
        colorway >= kYarnColorwayCount)
        return -1;
    const TYarnChoice& slot = plan->yarnArrange->Slots[size_t(slotIndex)];
    if (!slot.HasYarn() || !slot.HasColorway(colorway) || color >= slot.Yarn->GradeCount())
        return -1;
    const TGradeColorTable& grades = *slot.Colorways[size_t(colorway)];
    // Checked again because the colourway's table is a list separate from the yarn's grades, and
    // its length need not match.
    if (color < 0 || color >= int(grades.size())) return -1;
    // The mask keeps the result within 0 to 255, so a stored number can never look like one of the
    // negative answers: 258 gives 2.
    return grades[size_t(color)].ColorNumber & 0xFF;
}

// ---------------------------------------------------------------- New, whole canvas

void TMainImageForm::ClearDesign() {
    // Empties the design but keeps its canvas size. If no new plan can be allocated, the method
    // returns before anything has been changed.
    TMorvatBitmap* body = iMainImage->Bitmap;
    // The new plan is made before the old one goes, so the design always
    // has one.
    std::unique_ptr<TPlan> fresh;
    try {
        fresh = std::make_unique<TPlan>();
    } catch (const std::bad_alloc&) {
        ShowErrorMessage(0x40000010);
        return;
    }
    fresh->SetCanvasSize(body->Width, body->Height);
    FillViews(palette ? palette->GetCOLORREF(1) : 0x00FFFFFF, true);
    if (workArea) {
        // The region is pushed while it still exists, then removed.
        workArea->PushRegion();
        workArea->RemoveRegion(nullptr);
    }
    // After the swap, fresh holds the old plan, and the reset destroys it once the new one is in
    // place.
    plan.swap(fresh);
    fresh.reset();
    SetModified(true);
    UpdateMenuState();
}

void TMainImageForm::SelectWholeCanvas() {
    if (!workArea) return;
    TMorvatBitmap* body = iMainImage->Bitmap;
    workArea->PushRegion();
    workArea->RemoveRegion(nullptr);
    // With an empty body the method ends here, after the previous region has been removed.
    if (body->Width <= 0 || body->Height <= 0) return;
    // The second corner is the last cell and not the edge behind it: a body of 800 by 600 gives
    // (799, 599).
    workArea->SetRectRegion(body, QPoint(0, 0), QPoint(body->Width - 1, body->Height - 1));
    iMainImage->OutlineBitmapRgn();
}

// ---------------------------------------------------------------- cross line

void TMainImageForm::sbCrossLineClick() {
    // Works on the current design window, which need not be this one. The paint callback captures
    // that window and is stored in its own view; switching off clears the callback and restores
    // the cross cursor.
    TMainImageForm* window = CurrentMainImageForm();
    if (!window) return;
    TPWeaveImage* body = window->iMainImage;
    body->CrossLineVisible = window->sbCrossLine->isChecked();
    if (window->sbCrossLine->isChecked()) {
        body->SetCrossLine(true);
        body->OnPaintCrossLine = [window](QPainter& p) { window->PaintCrossLine(p); };
    } else {
        body->SetCrossLine(false);
        body->OnPaintCrossLine = nullptr;
        body->setCursor(Qt::CrossCursor);
    }
    body->update();
}

// Both lines are shifted up by OffsetY to match the painter: with an offset of 40, a cross at y =
// 100 is drawn at 60, and the vertical line runs from -40 to the height less 40.
void TMainImageForm::PaintCrossLine(QPainter& painter) {
    const QPoint p = iMainImage->GetCrossPos();
    const int32_t offset = iMainImage->OffsetY;
    const int w = iMainImage->width(), h = iMainImage->height();
    DrawContrastLines(painter, [&] {
        painter.drawLine(p.x(), -offset, p.x(), h - offset);
        painter.drawLine(0, p.y() - offset, w, p.y() - offset);
    });
}

// ---------------------------------------------------------------- rubber band

void TMainImageForm::SetRubberBandRect(bool show, QRect cells) {
    SetRubberBand(show, cells, false);
}

void TMainImageForm::SetRubberBandEllipse(bool show, QRect cells) {
    SetRubberBand(show, cells, true);
}

void TMainImageForm::SetRubberBand(bool show, QRect cells, bool ellipse) {
    // The old strips must be taken before the members change, otherwise the figure just left would
    // not be repainted.
    const QRegion before = RubberBandStrips();
    // normalized() lets the band be dragged in any direction. A null rectangle stands for a hidden
    // band, which the paint and strip methods test for.
    bandCells_ = show ? cells.normalized() : QRect();
    bandEllipse_ = ellipse;
    // QRect's right() is the last cell inside, so 1 is added to store the edge behind it: cells 10
    // to 19 give 10 and 20. A hidden band comes out as four zeros.
    rubberBand = {bandCells_.left(), bandCells_.top(), bandCells_.right() + 1,
                  bandCells_.bottom() + 1};
    iMainImage->update(before | RubberBandStrips());
}

QRegion TMainImageForm::RubberBandStrips() const {
    if (bandCells_.isNull() || !iMainImage) return {};
    const int left = iMainImage->BitmapToCanvasX(bandCells_.left());
    const int top = iMainImage->BitmapToCanvasY(bandCells_.top());
    const int right = iMainImage->BitmapToCanvasX(bandCells_.right() + 1);
    const int bottom = iMainImage->BitmapToCanvasY(bandCells_.bottom() + 1);
    // One pixel is added on each side for the outline. Edges at 100 and 200 give a box from 99 to
    // 201, so the left strip covers 99 to 101 and the right one 199 to 201.
    const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)).normalized().adjusted(-1, -1, 1, 1);
    // The curve of an ellipse leaves the edge strips, so its whole box is repainted.
    if (bandEllipse_) return QRegion(box);
    // The outline's four edges, each three pixels wide.
    QRegion strips;
    strips += QRect(box.left(), box.top(), box.width(), 3);
    strips += QRect(box.left(), box.bottom() - 2, box.width(), 3);
    strips += QRect(box.left(), box.top(), 3, box.height());
    strips += QRect(box.right() - 2, box.top(), 3, box.height());
    return strips;
}

// Uses the same corners as RubberBandStrips, but takes OffsetY off the vertical ones for the
// painter.
void TMainImageForm::PaintRubberBand(QPainter& painter) {
    if (bandCells_.isNull()) return;
    const int32_t offset = iMainImage->OffsetY;
    const int left = iMainImage->BitmapToCanvasX(bandCells_.left());
    const int top = iMainImage->BitmapToCanvasY(bandCells_.top()) - offset;
    const int right = iMainImage->BitmapToCanvasX(bandCells_.right() + 1);
    const int bottom = iMainImage->BitmapToCanvasY(bandCells_.bottom() + 1) - offset;
    // The converted corners may come out in reverse order, so they are sorted first. The far edge
    // loses 1 because QRect counts its last pixel as inside.
    const QRect box = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                            QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
    DrawContrastLines(painter, [&] {
        if (bandEllipse_)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    });
}

// ---------------------------------------------------------------- index marks

void TMainImageForm::RulerMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    TDesignHost& host = DesignHostOrNone();
    // A press with any button ends a running tool, except in mode 7; only the left button goes on
    // from here.
    if (host.ToolMode() != 7) host.CloseToolMode();
    if (button != Qt::LeftButton) return;
    const bool leftStrip = x < kRulerStrip;
    // y is measured from the top, so in a ruler 600 high the bottom strip begins at y = 577. The
    // corner that belongs to both strips calls Visible1Click and starts no mark.
    const bool bottomStrip = Ruler->height() - y < kRulerStrip;
    if (leftStrip && bottomStrip) {
        Visible1Click();
        return;
    }
    if (placingVertMark || placingHorzMark) {
        // A second press on the ruler ends the placement without a mark.
        FinishIndexMarkDrag();
        return;
    }
    if (!Visible1->isChecked()) return;
    hotVertMark = hotHorzMark = 0;
    if (leftStrip) {
        if (vertIndexCount >= kMaxIndexMarks) return;
        Ruler->setCursor(Qt::SplitHCursor);
        placingVertMark = 1;
    } else if (bottomStrip) {
        if (horzIndexCount >= kMaxIndexMarks) return;
        Ruler->setCursor(Qt::SplitVCursor);
        placingHorzMark = 1;
    } else {
        return;
    }
    // The cross line is off and its button disabled while a mark is being placed. setChecked does
    // not count as a click, so the handler is called by hand to clear the line.
    sbCrossLine->setEnabled(false);
    sbCrossLine->setChecked(false);
    sbCrossLineClick();
    OnPaintIndexPoint = [this](QPainter& p) { PaintIndexMarks(p); };
    Visible1->setChecked(true);
    placementCrossHidden = 1;
}

// Ends a placement and does nothing if none is running. The cross line button is enabled again but
// stays unchecked.
void TMainImageForm::FinishIndexMarkDrag() {
    if (!placingVertMark && !placingHorzMark) return;
    Ruler->setCursor(Qt::ArrowCursor);
    placingVertMark = placingHorzMark = 0;
    hotVertMark = hotHorzMark = 0;
    for (auto [marks, count] : {std::pair{&vertIndexMarks, &vertIndexCount},
                                std::pair{&horzIndexMarks, &horzIndexCount}}) {
        // Closes the gaps of lifted marks in place. kept never runs ahead of i, so no unread mark
        // is overwritten: 100, lifted, 300 with a count of 3 becomes 100, 300 with a count of 2.
        int32_t kept = 0;
        for (int32_t i = 0; i < *count && i < kMaxIndexMarks; ++i)
            if ((*marks)[size_t(i)] != kLiftedIndexMark)
                (*marks)[size_t(kept++)] = (*marks)[size_t(i)];
        *count = kept;
    }
    guideShown_ = false;
    sbCrossLine->setEnabled(true);
    iMainImage->update();
}

void TMainImageForm::N2Click() {
    // Setting the counts to zero is enough, since FinishIndexMarkDrag reads the arrays only up to
    // their counts.
    vertIndexCount = horzIndexCount = 0;
    iMainImage->update();
}

void TMainImageForm::N1Click() {
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(indexMarkColor)), this);
    // A cancelled dialog returns an invalid colour, and the old one stays. The mask removes the
    // alpha byte that rgb() sets: 0xFFFF0000 is stored as 0x00FF0000.
    if (chosen.isValid()) indexMarkColor = chosen.rgb() & 0x00FFFFFF;
}

QPoint TMainImageForm::SnapToIndexMarks(int x, int y) const {
    // With snapping switched off the point comes back unchanged, so callers need not test the
    // button themselves.
    if (!sbSnapRuler->isChecked()) return QPoint(x, y);
    return SnapToMarks(x, y);
}

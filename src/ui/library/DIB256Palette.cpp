/*
 * Shows a palette as a scrolling grid of cells and lets the mouse choose an entry. Relayout
 * derives the cell layout, the scroll range and firstVisible_ from the control's size and the
 * square counts; painting and hit testing both read that result, so each calls SyncLayout first.
 * The entry setters write to the bound palette, then ask for a repaint and tell the owner by a
 * signal. The scroll bar and firstVisible_ must move together, which is why code that sets the bar
 * blocks its signals and updates firstVisible_ itself.
 */
#include "DIB256Palette.h"

#include "CellPainting.h"
#include "ControlColors.h"
#include "Palettes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

TDIB256Palette::TDIB256Palette(QWidget* parent) : QWidget(parent) {
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TDIB256Palette::SBScroll);
    // Without tracking, Qt sends move events only while a button is down, and the cursor entry
    // would not follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
    // Needs scrollBar_ to exist already, since it places the bar and sets its range.
    Relayout();
}

void TDIB256Palette::SetTabStop(bool on) {
    tabStop_ = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TDIB256Palette::Relayout() {
    layout_.Compute(width(), height(), xSquares_, ySquares_, tab_);
    scrollBar_->setGeometry(width() - TPaletteCellLayout::kScrollBarWidth, 0,
                            TPaletteCellLayout::kScrollBarWidth, height());
    // setRange may pull the bar's value into the new range and emit valueChanged, which would run
    // SBScroll in the middle of the layout. The block prevents that; firstVisible_ is taken from
    // the final value below.
    const QSignalBlocker block(scrollBar_);
    // A negative ScrollMax becomes 0, which leaves a single scroll position.
    scrollBar_->setRange(0, std::max(layout_.ScrollMax(), 0));
    scrollBar_->setPageStep(ySquares_);
    scrollBar_->setSingleStep(1);
    // The view keeps its first entry while it still lies on a scroll row.
    firstVisible_ = uint8_t(layout_.FirstVisibleOf(scrollBar_->value()));
}

void TDIB256Palette::resizeEvent(QResizeEvent*) {
    Relayout();
    update();
}

void TDIB256Palette::SetPalette(TPalette* palette) {
    palette_ = palette;
    if (palette_) {
        // The count is read before the filling and written back after it, so the white filler
        // entries stay uncounted whatever SetNormal does to the count.
        const uint16_t count = palette_->GetColorCount();
        for (int i = count; i <= 254; ++i)
            palette_->SetNormal(uint8_t(i), 255, 255, 255);
        palette_->SetNormal(255, 255, 255, 255);
        palette_->SetColorCount(count);
    }
    // Runs for a null palette as well; the signals below are sent only when one is bound.
    Relayout();
    if (!palette_) return;
    update();
    emit OnCursorIndexChange();
    emit OnUseColorChange();
}

void TDIB256Palette::SetChoiceIndex(uint8_t index) {
    // Choosing the same entry again changes nothing, so previousChoiceIndex_ keeps the last
    // different choice and no signal goes out.
    if (!palette_ || index == choiceIndex_) return;
    SyncLayout();
    previousChoiceIndex_ = choiceIndex_;
    // Choosing an entry beyond the count makes it defined: with a count of 10, index 20 gives 21.
    // The sum needs 16 bits, as index 255 gives 256.
    if (palette_->GetColorCount() <= index) palette_->SetColorCount(uint16_t(index + 1));
    choiceIndex_ = index;
    // Scrolls only when the entry is out of view. With 8 by 6 squares and first entry 2, entries 2
    // to 49 are in view, so index 50 is the first to scroll down.
    if (index < firstVisible_ || index >= firstVisible_ + xSquares_ * ySquares_) {
        const int row = std::clamp(layout_.RowToShow(index), 0, scrollBar_->maximum());
        const QSignalBlocker block(scrollBar_);
        scrollBar_->setValue(row);
        firstVisible_ = uint8_t(layout_.FirstVisibleOf(row));
    }
    // The use colour only grows here; choosing a lower entry leaves it.
    if (palette_->GetUseColor() < index) palette_->SetUseColor(index);
    emit OnChoiceIndexChange();
    update();
}

void TDIB256Palette::SetCursorIndex(uint8_t index) {
    if (index == cursorIndex_) return;
    cursorIndex_ = index;
    emit OnCursorIndexChange();
}

void TDIB256Palette::SetUseColor(uint16_t n) {
    // A use colour of 0 is left as it is, and no signal is sent.
    if (!palette_ || palette_->GetUseColor() == 0) return;
    palette_->SetUseColor(n);
    emit OnUseColorChange();
}

void TDIB256Palette::SetPosition(int row) {
    // The bar's maximum is used for the clamp, so the layout must match the present size first.
    SyncLayout();
    row = std::clamp(row, 0, scrollBar_->maximum());
    {
        // setValue would otherwise emit valueChanged and come back here through SBScroll.
        const QSignalBlocker block(scrollBar_);
        scrollBar_->setValue(row);
    }
    firstVisible_ = uint8_t(layout_.FirstVisibleOf(row));
    update();
}

void TDIB256Palette::SBScroll(int position) {
    SetPosition(position);
}

void TDIB256Palette::SetNumXSquares(int n) {
    if (n < 1 || n > 16 || n == xSquares_) return;
    xSquares_ = n;
    Relayout();
    update();
}

void TDIB256Palette::SetNumYSquares(int n) {
    if (n < 1 || n > 16 || n == ySquares_) return;
    ySquares_ = n;
    Relayout();
    update();
}

void TDIB256Palette::SetTab(int tab) {
    if (tab < 1 || tab > 6 || tab == tab_) return;
    tab_ = tab;
    layout_.Tab = tab;
    update();
}

void TDIB256Palette::SetControlColor(const QColor& color) {
    if (color == controlColor_) return;
    controlColor_ = color;
    // The same signal also reports changed palette entries, so a receiver cannot tell the two
    // apart by the signal alone.
    emit OnColorChange();
    update();
}

// ---- colour queries ---------------------------------------------------------

uint16_t TDIB256Palette::GetUseColor() const {
    return palette_ ? palette_->GetUseColor() : 0;
}
uint16_t TDIB256Palette::GetColorCount() const {
    return palette_ ? palette_->GetColorCount() : 0;
}
uint32_t TDIB256Palette::GetFGColor() const {
    return palette_ ? palette_->GetCOLORREF(choiceIndex_) : 0;
}
uint32_t TDIB256Palette::GetCursorColor() const {
    return palette_ ? palette_->GetCOLORREF(cursorIndex_) : 0;
}
uint32_t TDIB256Palette::GetBGColor() const {
    return palette_ ? palette_->GetCOLORREF(1) : 0;
}
uint32_t TDIB256Palette::GetForegroundRgb() const {
    return palette_ ? palette_->GetColorData(choiceIndex_)->GetColorValue() : 0;
}
uint32_t TDIB256Palette::GetBackgroundRgb() const {
    return palette_ ? palette_->GetColorData(1)->GetColorValue() : 0;
}
uint32_t TDIB256Palette::GetFGCOLORREF(int bitsPerPixel) const {
    // At 8 bits the result names the entry, not its colour: chosen entry 5 gives 0x01000005.
    return bitsPerPixel == 8 ? 0x01000000u + choiceIndex_ : GetFGColor();
}
uint32_t TDIB256Palette::GetBGCOLORREF(int bitsPerPixel) const {
    return bitsPerPixel == 8 ? 0x01000001u : GetBGColor();
}

// ---- entry setters ----------------------------------------------------------

void TDIB256Palette::EntrySet(uint8_t index) {
    update();
    // The count rises by one per call, whatever the index: with a count of 10, setting entry 10
    // gives 11. New entries are therefore best filled upward one at a time, as ClearAll does.
    // palette_ is not tested here; the setters test it before calling.
    if (index >= palette_->GetColorCount())
        palette_->SetColorCount(uint16_t(palette_->GetColorCount() + 1));
    emit OnColorChange();
}

void TDIB256Palette::SetNormal(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    if (!palette_) return;
    palette_->SetNormal(index, r, g, b);
    EntrySet(index);
}

// Name serves as both the control's method and the palette's method, so the two must be called
// alike and take the same arguments.
#define QB_BOOK_SETTER(Name)                                                                       \
    void TDIB256Palette::Name(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,  \
                              uint8_t b) {                                                         \
        if (!palette_) return;                                                                     \
        palette_->Name(index, code, number, r, g, b);                                              \
        EntrySet(index);                                                                           \
    }
QB_BOOK_SETTER(SetPrinterColor)
QB_BOOK_SETTER(SetPantone1000)
QB_BOOK_SETTER(SetPantoneTextile)
QB_BOOK_SETTER(SetQBStandardColor)
QB_BOOK_SETTER(SetQBTextileColor)
QB_BOOK_SETTER(SetPantoneColor)
#undef QB_BOOK_SETTER

void TDIB256Palette::SetUserColor(uint8_t index, uint16_t, uint16_t code, uint8_t number, uint8_t r,
                                  uint8_t g, uint8_t b, const QString& fileName,
                                  const QString& colorName, const QString&, const QString&) {
    if (!palette_) return;
    palette_->SetUserColor(index, code, number, r, g, b, fileName, colorName);
    EntrySet(index);
}

void TDIB256Palette::SetUserColor(uint8_t index, const TColorData& color) {
    if (!palette_) return;
    palette_->AssignUserColor(index, color);
    EntrySet(index);
}

void TDIB256Palette::SetPantoneColor2(uint8_t index, const TColorData& color) {
    if (!palette_) return;
    palette_->AssignPantoneColor(index, color);
    EntrySet(index);
}

void TDIB256Palette::SetColor(uint8_t index) {
    SetNormal(index, 100, 0, 0);
}

void TDIB256Palette::Copy(uint8_t index, const TColorData& color) {
    if (!palette_) return;
    palette_->AssignEntry(index, color);
    update();
    // Unlike EntrySet, this raises the count to take in the index at once: with a count of 10,
    // copying to entry 20 gives 21.
    if (index >= palette_->GetColorCount()) palette_->SetColorCount(uint16_t(index + 1));
    emit OnColorChange();
}

void TDIB256Palette::LeaveUseColorOnly() {
    if (!palette_) return;
    for (int i = palette_->GetColorCount(); i <= 255; ++i) SetNormal(uint8_t(i), 255, 255, 255);
    // Must follow the loop, since SetNormal raises the count through EntrySet. A use colour of 9
    // leaves a count of 10. The loop also sends OnColorChange once for each entry it whitens.
    palette_->SetColorCount(uint16_t(palette_->GetUseColor() + 1));
    update();
}

// Every entry white and defined: the count ends at 256.
void TDIB256Palette::ClearAll() {
    if (!palette_) return;
    for (int i = 0; i <= 255; ++i) SetNormal(uint8_t(i), 255, 255, 255);
}

ErrorCode TDIB256Palette::LoadFromFile(const QString& name) {
    if (!palette_) return 0;
    const ErrorCode code = palette_->LoadFromFile(name);
    // The layout, repaint and signals follow a failed load too; the caller learns of the failure
    // from the returned code.
    Relayout();
    update();
    emit OnCursorIndexChange();
    emit OnUseColorChange();
    return code;
}

ErrorCode TDIB256Palette::SaveToFile(const QString& name) const {
    return palette_ ? palette_->SaveToFile(name) : 0;
}

int TDIB256Palette::MouseCoord(int x, int y) {
    SyncLayout();
    return layout_.MouseCoord(x, y, firstVisible_);
}

// ---- mouse and painting -----------------------------------------------------

void TDIB256Palette::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The choice changes on the press and OnClick comes on the release, so an OnClick handler
    // already reads the new choice.
    if (event->button() == Qt::LeftButton) SetChoiceIndex(uint8_t(MouseCoord(p.x(), p.y())));
    if (tabStop_) setFocus(Qt::MouseFocusReason);
    update();
}

void TDIB256Palette::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the control is no click; a release over another cell than the pressed one
    // still is.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TDIB256Palette::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    cursorIndex_ = uint8_t(MouseCoord(p.x(), p.y()));
    // Sent for every move, even within one cell, whereas SetCursorIndex stays silent when the
    // index is unchanged.
    emit OnCursorIndexChange();
}

void TDIB256Palette::paintEvent(QPaintEvent*) {
    SyncLayout();
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
    const QPoint frame[] = {{w - 2, 0}, {w - 2, h - 1}, {0, h - 1}, {0, 0}, {w - 2, 0}};
    painter.drawPolyline(frame, 5);
    if (!palette_ || layout_.CellWidth <= 0 || layout_.CellHeight <= 0) return;

    const int count = palette_->GetColorCount();
    const QColor diagonalBorder = ColorRefToQColor(diagonalBorderColor_);
    for (int r = 0; r < ySquares_; ++r) {
        for (int c = 0; c < xSquares_; ++c) {
            // Entries run along the rows: with 8 columns and first entry 2, row 1, column 3 shows
            // entry 2 + 8 + 3 = 13.
            const int entry = firstVisible_ + r * xSquares_ + c;
            if (entry >= 252) continue; // white, no frame
            const QRect square = layout_.Square(r, c);
            if (square.isEmpty()) continue;
            if (entry < count) {
                const TColorData& data = *palette_->GetColorData(uint8_t(entry));
                const QColor color = ColorRefToQColor(data.GetCOLORREF());
                const bool white = data.GetColorValue() == 0xFFFFFF;
                painter.fillRect(square, color);
                if (entry == choiceIndex_) {
                    // A frame in the cell's own colour would vanish for white on the white ground,
                    // so white cells take the border colour unless a selection colour is in force.
                    const QColor frameColor = UseSelectionColor ? ColorRefToQColor(selectionColor_)
                                              : white           ? diagonalBorder
                                                                : color;
                    // Both corners belong to the rectangle. With a selection width of 1 and a tab
                    // of 2, a square spanning 10 to 29 gets a frame from 9 to 31.
                    const QRect chosen(
                        QPoint(square.left() - selectionWidth_, square.top() - selectionWidth_),
                        QPoint(square.right() + tab_, square.bottom() + tab_));
                    DrawCellFrame(painter, chosen, frameColor, selectionWidth_);
                } else {
                    DrawCellFrame(painter, square, white ? diagonalBorder : color, 1);
                }
            } else {
                // Entries at or beyond the colour count are hatched, which sets them apart from
                // defined white ones.
                painter.fillRect(square,
                                 QBrush(ColorRefToQColor(diagonalColor_), Qt::FDiagPattern));
                DrawCellFrame(painter, square, diagonalBorder, 1);
            }
        }
    }
}

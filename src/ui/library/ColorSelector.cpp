/*
 * Shows a list of chosen palette colours as a grid of squares with a scroll bar, and drops a
 * colour when its square is pressed. list_ keeps palette indices with a copy of each colour,
 * layout_ turns the control's size into squares, and the scroll bar counts rows. Changes to the
 * list go through Invalidate, changes to the size or the grid through Relayout, which also refits
 * the scroll bar; painting and hit tests call SyncLayout first.
 */
#include "ColorSelector.h"

#include "ControlColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

TColorSelector::TColorSelector(QWidget* parent) : QWidget(parent) {
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TColorSelector::ScrollBarOnScroll);
    setFocusPolicy(Qt::NoFocus);
    resize(96, 96);
    // A hidden widget gets its resize event only when it is about to be shown, so the first layout
    // is computed here.
    Relayout();
}

void TColorSelector::SetTabStop(bool on) {
    tabStop_ = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TColorSelector::Relayout() {
    layout_.Compute(width(), height(), xSquares_, ySquares_, tab_);
    scrollBar_->setGeometry(width() - TPaletteCellLayout::kScrollBarWidth, 0,
                            TPaletteCellLayout::kScrollBarWidth, height());
    UpdateScrollBar();
}

void TColorSelector::UpdateScrollBar() {
    // Relies on layout_ being computed already. The maximum is held at 0 when there is nothing to
    // scroll, and a shrinking range pulls the current value back into it.
    scrollBar_->setRange(0, std::max(layout_.ScrollMax(list_.Count), 0));
    scrollBar_->setPageStep(ySquares_);
    scrollBar_->setSingleStep(1);
}

void TColorSelector::resizeEvent(QResizeEvent*) {
    Relayout();
    update();
}

void TColorSelector::ScrollBarOnScroll(int) {
    update();
}

void TColorSelector::Invalidate() {
    UpdateScrollBar();
    update();
}

void TColorSelector::SetPalette(TPalette* palette) {
    palette_ = palette;
    if (palette_) {
        // The copies are renewed from the new palette under the same indices. With a null palette
        // the old copies stay, and paintEvent draws those.
        for (int i = 0; i < list_.Count; ++i)
            list_.Items[size_t(i)] =
                std::make_unique<TColorData>(*palette_->GetColorData(list_.IndexOf[size_t(i)]));
    }
    Relayout();
    update();
}

bool TColorSelector::AddColor(int paletteIndex) {
    if (!palette_ || !list_.AddColor(paletteIndex, *palette_)) return false;
    Invalidate();
    return true;
}

bool TColorSelector::DeleteColor(int paletteIndex) {
    if (!list_.DeleteColor(paletteIndex)) return false;
    Invalidate();
    return true;
}

void TColorSelector::Initial() {
    list_.Clear();
    Invalidate();
}

void TColorSelector::LoadFromFile(const QString& iniFileName, const QString& section) {
    list_.LoadFromFile(iniFileName, section);
    Invalidate();
}

ErrorCode TColorSelector::SaveToFile(const QString& iniFileName, const QString& section) const {
    return list_.SaveToFile(iniFileName, section);
}

const TColorData* TColorSelector::GetColorMap(int i) const {
    if (i < 0 || i >= TChoiceColor::kMaxCount) return nullptr;
    return list_.Items[size_t(i)].get();
}

void TColorSelector::Change() {
    emit OnChange();
    update();
}

void TColorSelector::SetNumXSquares(int n) {
    // A count outside 1 to 16 is ignored and the old one stays.
    if (n < 1 || n > 16 || n == xSquares_) return;
    xSquares_ = n;
    Relayout();
    update();
}

void TColorSelector::SetNumYSquares(int n) {
    if (n < 1 || n > 16 || n == ySquares_) return;
    ySquares_ = n;
    Relayout();
    update();
}

void TColorSelector::SetTab(int tab) {
    if (tab < 1 || tab > 6 || tab == tab_) return;
    tab_ = tab;
    Relayout();
    update();
}

int TColorSelector::ItemAt(int x, int y) {
    SyncLayout();
    return layout_.ItemAt(x, y, scrollBar_->value());
}

void TColorSelector::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int item = ItemAt(p.x(), p.y());
    // The position in the list is turned into the palette index that DeleteColor expects. Removal
    // happens on the press, with any button, so an OnClick handler, run on release, already sees
    // the shorter list.
    if (item >= 0 && item < list_.Count) DeleteColor(list_.IndexOf[size_t(item)]);
    if (tabStop_) setFocus(Qt::MouseFocusReason);
}

void TColorSelector::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TColorSelector::paintEvent(QPaintEvent*) {
    SyncLayout();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (layout_.CellWidth <= 0 || layout_.CellHeight <= 0) return;
    // The bar's value is in rows: value 3 with 4 squares across starts at item 12.
    const int first = scrollBar_->value() * xSquares_;
    for (int k = 0; k < xSquares_ * ySquares_; ++k) {
        const int item = first + k;
        if (item >= TChoiceColor::kMaxCount || item >= list_.Count) continue;
        const QRect square = layout_.Square(k);
        if (square.isEmpty()) continue;
        // The bound palette's current colour; without one, the item's copy.
        uint32_t colorref = 0xFFFFFF;
        if (palette_)
            colorref = palette_->GetCOLORREF(list_.IndexOf[size_t(item)]);
        else if (list_.Items[size_t(item)])
            colorref = list_.Items[size_t(item)]->GetCOLORREF();
        painter.fillRect(square, ColorRefToQColor(colorref));
    }
}

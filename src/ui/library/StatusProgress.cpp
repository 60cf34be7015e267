/*
 * Paints a status bar of panels and, over it, a row of progress blocks that appears even while the
 * work blocks the event loop. The bar has two layers: a cached picture of the panels, set to null
 * by whatever changes them, and a transparent canvas that paintEvent lays on top. TStatusProgress
 * turns a position into a number of blocks, draws the newly reached ones on the canvas and forces
 * a paint when its clock allows. A run goes from SetMax through repeated SetPosition calls to
 * Finish, on the GUI thread, because widgets are painted along the way.
 */
#include "StatusProgress.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

// ---- status bar -------------------------------------------------------------

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setMinimumHeight(21);
}

int TStatusBar::AddPanel(int width, const QString& text, bool centred) {
    panels_.push_back(Panel{width, text, centred});
    panelsImage_ = QImage();
    update();
    return PanelCount() - 1;
}

int TStatusBar::PanelWidth(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[size_t(index)].width : 0;
}

void TStatusBar::SetPanelWidth(int index, int width) {
    if (index < 0 || index >= PanelCount()) return;
    panels_[size_t(index)].width = width;
    panelsImage_ = QImage();
    update();
}

QString TStatusBar::PanelText(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[size_t(index)].text : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    // An unchanged text keeps the cached picture, so reporting the same text again costs no paint.
    if (index < 0 || index >= PanelCount() || panels_[size_t(index)].text == text) return;
    panels_[size_t(index)].text = text;
    panelsImage_ = QImage();
    update(PanelLeft(index), 0, panels_[size_t(index)].width, height());
}

// An index past the last panel gives the total width of the panels, a negative one gives 0.
int TStatusBar::PanelLeft(int index) const {
    int left = 0;
    for (int i = 0; i < index && i < PanelCount(); ++i)
        left += panels_[size_t(i)].width;
    return left;
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    panelsImage_ = QImage();
    // There is no canvas before the first fill. An existing one is copied to the same coordinates,
    // so blocks already painted survive the resize; what lies outside a smaller bar is lost.
    if (canvas_.isNull() || canvas_.size() == size()) return;
    QImage grown(size(), QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    QPainter(&grown).drawImage(0, 0, canvas_);
    canvas_ = grown;
}

void TStatusBar::changeEvent(QEvent* event) {
    QStatusBar::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::PaletteChange ||
        type == QEvent::StyleChange) {
        panelsImage_ = QImage();
        update();
    }
}

void TStatusBar::FillCanvasRect(const QRect& rect, const QColor& color) {
    if (canvas_.isNull()) {
        // A size of 0 would make a null image, on which no painter can draw, hence at least one
        // pixel each way.
        canvas_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        canvas_.fill(Qt::transparent);
    }
    QPainter(&canvas_).fillRect(rect, color);
    canvasChanged_ += rect;
    update(rect);
}

void TStatusBar::WipeCanvasRect(const QRect& rect) {
    if (canvas_.isNull()) return;
    QPainter painter(&canvas_);
    // Clear mode sets the pixels to transparent. Painting a transparent colour in the default mode
    // would leave them as they are.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect, Qt::transparent);
    painter.end();
    canvasChanged_ += rect;
    update(rect);
}

void TStatusBar::ShowCanvasNow() {
    if (canvasChanged_.isEmpty()) return;
    // repaint calls paintEvent before it returns, and paintEvent takes the painted region out of
    // canvasChanged_.
    repaint(canvasChanged_);
}

const QImage& TStatusBar::Panels() {
    const qreal ratio = devicePixelRatioF();
    // The cache is measured in device pixels: at a ratio of 1.5 a bar of 400 x 21 needs 600 x 32.
    // A move to a screen with another ratio changes this size and so has the picture drawn again.
    const QSize pixels = (QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (!panelsImage_.isNull() && panelsImage_.size() == pixels) return panelsImage_;
    panelsImage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    panelsImage_.setDevicePixelRatio(ratio);
    QPainter painter(&panelsImage_);
    painter.setFont(font());
    painter.fillRect(rect(), palette().button());
    int left = 0;
    for (const Panel& panel : panels_) {
        const QRect area(left, 2, panel.width - 2, height() - 2);
        // Mid on the top and left edges and Light on the other two make each panel look sunken.
        // The area is 2 pixels narrower than the panel, which leaves a gap before the next one.
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(area.topLeft(), area.topRight());
        painter.drawLine(area.topLeft(), area.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.drawLine(area.topRight(), area.bottomRight());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(area.adjusted(3, 0, -3, 0),
                         Qt::AlignVCenter | (panel.centred ? Qt::AlignHCenter : Qt::AlignLeft),
                         panel.text);
        left += panel.width;
    }
    return panelsImage_;
}

void TStatusBar::paintEvent(QPaintEvent* event) {
    // An ordinary paint also counts as showing the canvas, so ShowCanvasNow does not paint the
    // same part twice.
    canvasChanged_ -= event->region();
    QPainter painter(this);
    const QRect area = event->rect();
    const QImage& panels = Panels();
    const qreal ratio = panels.devicePixelRatio();
    // The target is in widget coordinates but the source in the picture's device pixels, hence the
    // ratio. The canvas has one pixel per widget unit and takes the area unscaled.
    painter.drawImage(QRectF(area), panels,
                      QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    if (!canvas_.isNull()) painter.drawImage(area.topLeft(), canvas_, area);
}

// ---- progress ---------------------------------------------------------------

int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TStatusProgress::TStatusProgress(TStatusBar* statusBar, int panelIndex, ProgressClock clock)
    : statusBar_(statusBar), panelIndex_(panelIndex), clock_(std::move(clock)) {
    UpdateBounds();
    blockRect_.setTop(4);
    blockRect_.setBottom(16);
    startedAt_ = clock_();
}

void TStatusProgress::UpdateBounds() {
    // The pointer turns null when the status bar is destroyed; the last known bounds then stay.
    if (!statusBar_) return;
    panelLeft_ = statusBar_->PanelLeft(panelIndex_) + 4;
    panelWidth_ = statusBar_->PanelWidth(panelIndex_);
}

void TStatusProgress::SetMax(double max) {
    // Only the counters start again here; the canvas is not touched. The run before must have
    // ended with Finish or Clear, or its blocks stay on the bar.
    max_ = max;
    blocks_ = 0;
    reached_ = 0;
    drawn_ = 0;
    wiped_ = 0;
    shown_ = false;
    startedAt_ = clock_();
}

void TStatusProgress::SetPosition(double position) {
    // With a panel 206 wide, a maximum of 50 and a position of 20 this gives 200 * 20 / 50 = 80,
    // so 80 / 12 = 6 blocks are reached. A maximum of 0 or less reaches none.
    const double w = max_ > 0.0 ? (panelWidth_ - 6) * position / max_ : 0.0;
    const double truncated = std::trunc(w);
    // Converting NaN or a number too large for an int is undefined, so the value is checked and
    // clamped first.
    const int n = std::isfinite(truncated) ? int(std::clamp(truncated, -2e9, 2e9)) : 0;
    position_ = position;
    const int count = n / 12;
    // Moves blockRect_ on to the last block reached, whose right edge Clear needs. blocks_ ends as
    // the index of that block, 5 for a count of 6, and the next call starts from it again.
    for (int i = blocks_; i < count; ++i) {
        blockRect_.setLeft(panelLeft_ + 12 * i);
        blockRect_.setRight(panelLeft_ + 12 * i + 8);
        blocks_ = i;
    }
    // A position that goes back takes no block away.
    reached_ = std::max(reached_, count);
    ShowIfDue();
}

void TStatusProgress::ShowIfDue() {
    if (!statusBar_) return;
    const int64_t now = clock_();
    // With a start at 1000, reports at 1080, 1110, 1140 and 1165 paint at 1110 and 1165 only.
    // Blocks reached in between are not lost: drawn_ lags behind reached_ until the next paint
    // that is due.
    if (now - startedAt_ < kFirstShowMs || (shown_ && now - shownAt_ < kShowIntervalMs)) return;
    shown_ = true;
    shownAt_ = now;
    const QColor navy = QColor::fromRgb(kBlockColor);
    for (; drawn_ < reached_; ++drawn_) {
        const int left = panelLeft_ + 12 * drawn_;
        statusBar_->FillCanvasRect(QRect(QPoint(left, 4), QPoint(left + 8, 16)), navy);
    }
    // The work holds the event loop: the bar and whatever the windows wait
    // to paint are painted now.
    statusBar_->ShowCanvasNow();
    // Only update requests are delivered. Clicks, keys and timers stay queued, so they cannot
    // start other work in the middle of this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void TStatusProgress::Finish() {
    SetPosition(max_);
    Clear();
}

void TStatusProgress::Clear() {
    // Exactly the painted blocks are wiped: the rectangle reaches from the
    // panel's left to the right edge of the last block. Blocks never drawn
    // need no wiping, and the wipe shows with the window's next paint. A
    // report that still comes before the next SetMax paints no block the
    // position had reached: the bar stays empty between runs.
    blockRect_.setLeft(panelLeft_);
    if (statusBar_ && drawn_ > wiped_ && blockRect_.right() >= blockRect_.left())
        statusBar_->WipeCanvasRect(blockRect_);
    // With both counts level, a second Clear finds nothing to wipe.
    drawn_ = wiped_ = reached_;
    position_ = 0.0;
}

// ---- the main window's progress ----------------------------------------------

std::unique_ptr<TStatusProgress> MainProgress;

void CreateMainProgress(TStatusBar* statusBar, int panelIndex, ProgressClock clock) {
    FreeMainProgress();
    MainProgress = std::make_unique<TStatusProgress>(statusBar, panelIndex, std::move(clock));
    SetProgressSink(MainProgress.get());
}

void FreeMainProgress() {
    // The sink is taken back before the object is destroyed, or later reports would go to freed
    // memory. A different sink installed meanwhile stays in place.
    if (CurrentProgressSink() == MainProgress.get()) SetProgressSink(nullptr);
    MainProgress.reset();
}

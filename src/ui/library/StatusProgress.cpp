#include "StatusProgress.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// ---- status bar -------------------------------------------------------------

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setMinimumHeight(21);
}

int TStatusBar::AddPanel(int width, const QString& text, bool centred) {
    panels_.push_back(Panel{width, text, centred});
    update();
    return PanelCount() - 1;
}

int TStatusBar::PanelWidth(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[size_t(index)].width : 0;
}

void TStatusBar::SetPanelWidth(int index, int width) {
    if (index < 0 || index >= PanelCount()) return;
    panels_[size_t(index)].width = width;
    update();
}

QString TStatusBar::PanelText(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[size_t(index)].text : QString();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    if (index < 0 || index >= PanelCount()) return;
    panels_[size_t(index)].text = text;
    update();
}

int TStatusBar::PanelLeft(int index) const {
    int left = 0;
    for (int i = 0; i < index && i < PanelCount(); ++i)
        left += panels_[size_t(i)].width;
    return left;
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    if (canvas_.isNull() || canvas_.size() == size()) return;
    QImage grown(size(), QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    QPainter(&grown).drawImage(0, 0, canvas_);
    canvas_ = grown;
}

void TStatusBar::FillCanvasRect(const QRect& rect, const QColor& color) {
    if (canvas_.isNull()) {
        canvas_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        canvas_.fill(Qt::transparent);
    }
    QPainter(&canvas_).fillRect(rect, color);
    repaint(rect);
}

void TStatusBar::WipeCanvasRect(const QRect& rect) {
    if (canvas_.isNull()) return;
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect, Qt::transparent);
    painter.end();
    repaint(rect);
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    int left = 0;
    for (const Panel& panel : panels_) {
        const QRect area(left, 2, panel.width - 2, height() - 2);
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
    if (!canvas_.isNull()) painter.drawImage(0, 0, canvas_);
}

// ---- progress ---------------------------------------------------------------

TStatusProgress::TStatusProgress(TStatusBar* statusBar, int panelIndex)
    : statusBar_(statusBar), panelIndex_(panelIndex) {
    UpdateBounds();
    blockRect_.setTop(4);
    blockRect_.setBottom(16);
}

void TStatusProgress::UpdateBounds() {
    if (!statusBar_) return;
    panelLeft_ = statusBar_->PanelLeft(panelIndex_) + 4;
    panelWidth_ = statusBar_->PanelWidth(panelIndex_);
}

void TStatusProgress::SetMax(double max) {
    max_ = max;
    blocks_ = 0;
}

void TStatusProgress::SetPosition(double position) {
    const double w = max_ > 0.0 ? (panelWidth_ - 6) * position / max_ : 0.0;
    const double truncated = std::trunc(w);
    const int n = std::isfinite(truncated) ? int(std::clamp(truncated, -2e9, 2e9)) : 0;
    position_ = position;
    const int count = n / 12;
    for (int i = blocks_; i < count; ++i) {
        blockRect_.setLeft(panelLeft_ + 12 * i);
        blockRect_.setRight(panelLeft_ + 12 * i + 8);
        if (statusBar_) statusBar_->FillCanvasRect(blockRect_, QColor::fromRgb(kBlockColor));
        blocks_ = i;
    }
}

void TStatusProgress::Finish() {
    SetPosition(max_);
    Clear();
}

void TStatusProgress::Clear() {
    // Exactly the painted blocks are wiped: the rectangle reaches from the
    // panel's left to the right edge of the last block.
    blockRect_.setLeft(panelLeft_);
    if (statusBar_ && blockRect_.right() >= blockRect_.left())
        statusBar_->WipeCanvasRect(blockRect_);
    position_ = 0.0;
}

// ---- the main window's progress ----------------------------------------------

std::unique_ptr<TStatusProgress> MainProgress;

void CreateMainProgress(TStatusBar* statusBar, int panelIndex) {
    FreeMainProgress();
    MainProgress = std::make_unique<TStatusProgress>(statusBar, panelIndex);
    SetProgressSink(MainProgress.get());
}

void FreeMainProgress() {
    if (CurrentProgressSink() == MainProgress.get()) SetProgressSink(nullptr);
    MainProgress.reset();
}

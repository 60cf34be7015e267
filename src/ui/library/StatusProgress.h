#pragma once
// Progress of long operations as a row of small navy blocks in one panel of
// a window's status bar. Block i covers x from the panel's left + 4 + 12 i,
// 9 pixels wide, y 4 to 17. The operation runs on the window's own thread,
// so the bar is painted at once while it runs, but only for work that has
// lasted 100 ms, and then at most every 50 ms: a short edit pays nothing
// for it, a long one a few paints a second.
#include "Progress.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QStatusBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A status bar of panels laid side by side from its left edge, each with a
// width and a text, and a canvas over them that can be painted straight
// away, without waiting for the event loop.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    int AddPanel(int width, const QString& text = QString(), bool centred = false);
    int PanelCount() const { return int(panels_.size()); }
    int PanelWidth(int index) const;
    void SetPanelWidth(int index, int width);
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    // The x of a panel's left edge.
    int PanelLeft(int index) const;

    // Fills a rectangle of the canvas; it shows with the next paint.
    void FillCanvasRect(const QRect& rect, const QColor& color);
    // Takes a rectangle off the canvas, so the panels show there again with
    // the next paint.
    void WipeCanvasRect(const QRect& rect);
    // Paints what changed on the canvas now, without the event loop.
    void ShowCanvasNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Panel {
        int width = 0;
        QString text;
        bool centred = false;
    };
    // The panels with their frames and texts, drawn once for each change of
    // a text, a width, the size or the look, so that painting the progress
    // does not lay the texts out again.
    const QImage& Panels();
    std::vector<Panel> panels_;
    QImage panelsImage_; // null when a change asks for it to be drawn again
    QImage canvas_;      // transparent where nothing is painted
    QRegion canvasChanged_;
};

// Milliseconds on a clock that only goes forward.
using ProgressClock = std::function<int64_t()>;
int64_t SteadyMilliseconds();

class TStatusProgress : public ProgressSink {
public:
    TStatusProgress(TStatusBar* statusBar, int panelIndex,
                    ProgressClock clock = SteadyMilliseconds);
    ~TStatusProgress() override = default;

    void SetMax(double max) override;
    void SetPosition(double position) override;
    void Finish() override;
    void Clear();
    // Called again by the owner when its window changes size.
    void UpdateBounds();

    int PanelLeft() const { return panelLeft_; }
    int PanelWidth() const { return panelWidth_; }
    double Max() const { return max_; }
    double Position() const { return position_; }
    int BlocksPainted() const { return blocks_; }
    QRect BlockRect() const { return blockRect_; }

    static constexpr QRgb kBlockColor = 0xFF000080; // navy
    // Work shorter than this shows no progress at all.
    static constexpr int64_t kFirstShowMs = 100;
    // The least time between two paints of the bar.
    static constexpr int64_t kShowIntervalMs = 50;

private:
    // Draws the blocks reached since the last paint and paints them, with
    // whatever else the windows wait to paint, when the work has lasted
    // long enough and the last paint is long enough ago.
    void ShowIfDue();

    QPointer<TStatusBar> statusBar_;
    int panelIndex_ = 0;
    int panelLeft_ = 0;
    int panelWidth_ = 0;
    QRect blockRect_; // the last block painted; top 4, bottom 17 (excluded)
    double max_ = 0.0;
    int blocks_ = 0;
    double position_ = 0.0;
    ProgressClock clock_;
    int64_t startedAt_ = 0;
    int64_t shownAt_ = 0;
    bool shown_ = false; // the bar was painted during this operation
    int reached_ = 0;    // blocks the position has reached
    int drawn_ = 0;      // blocks drawn on the status bar's canvas
    int wiped_ = 0;      // blocks the last Clear wiped: none is drawn again before SetMax
};

// The main window's progress (panel 4 of its status bar), installed as the
// core's progress sink while it lives.
extern std::unique_ptr<TStatusProgress> MainProgress;
void CreateMainProgress(TStatusBar* statusBar, int panelIndex,
                        ProgressClock clock = SteadyMilliseconds);
void FreeMainProgress();

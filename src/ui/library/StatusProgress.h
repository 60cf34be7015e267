#pragma once
// Progress of long operations as a row of small navy blocks in one panel of
// a window's status bar, painted at once while the operation runs. Block i
// covers x from the panel's left + 4 + 12 i, 9 pixels wide, y 4 to 17.
#include "Progress.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStatusBar>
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

    // Fills a rectangle of the canvas and shows it at once.
    void FillCanvasRect(const QRect& rect, const QColor& color);
    // Takes a rectangle off the canvas, so the panels show there again, at once.
    void WipeCanvasRect(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Panel {
        int width = 0;
        QString text;
        bool centred = false;
    };
    std::vector<Panel> panels_;
    QImage canvas_; // transparent where nothing is painted
};

class TStatusProgress : public ProgressSink {
public:
    TStatusProgress(TStatusBar* statusBar, int panelIndex);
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

private:
    QPointer<TStatusBar> statusBar_;
    int panelIndex_ = 0;
    int panelLeft_ = 0;
    int panelWidth_ = 0;
    QRect blockRect_; // the last block painted; top 4, bottom 17 (excluded)
    double max_ = 0.0;
    int blocks_ = 0;
    double position_ = 0.0;
};

// The main window's progress (panel 4 of its status bar), installed as the
// core's progress sink while it lives.
extern std::unique_ptr<TStatusProgress> MainProgress;
void CreateMainProgress(TStatusBar* statusBar, int panelIndex);
void FreeMainProgress();

#pragma once
// A vertical bar gauge: a bar of the fore colour that fills the control from
// the bottom in proportion to Progress between MinValue and MaxValue. The
// palette window's CMY and RGB editors drag on it.
#include <QColor>
#include <QWidget>

class TPGauge : public QWidget {
    Q_OBJECT
public:
    explicit TPGauge(QWidget* parent = nullptr);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    // A value outside MinValue..MaxValue is put to the nearest bound.
    void SetProgress(int value);
    QColor ForeColor() const { return fore_; }
    void SetForeColor(const QColor& color);

signals:
    void OnMouseDown(int y);
    void OnMouseMove(int y);
    void OnMouseUp(int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int min_ = 0;
    int max_ = 255;
    int progress_ = 0;
    QColor fore_ = Qt::black;
};

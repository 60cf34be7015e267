#pragma once
// The CMY picker: three sliders for cyan, magenta and yellow (0-255 each),
// laid out side by side or one above the other, each with its percentage.
// The colour is kept as a COLORREF: red = 255 - cyan and so on.
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

enum TKindCMY { Horizontal, Vertical };

class TPCMY : public QWidget {
    Q_OBJECT
public:
    enum Bar { Cyan = 0, Magenta = 1, Yellow = 2 };

    explicit TPCMY(QWidget* parent = nullptr);

    TKindCMY Kind() const { return kind_; }
    uint32_t Color() const { return color_; }
    int GetCyan() const { return values_[Cyan]; }
    int GetMagenta() const { return values_[Magenta]; }
    int GetYellow() const { return values_[Yellow]; }
    const QString& Text(Bar bar) const { return texts_[bar]; }
    QRect BarRect(Bar bar) {
        SyncLayout();
        return bars_[bar];
    }
    int SliderLength() {
        SyncLayout();
        return length_;
    }
    bool Dragging(Bar bar) const { return drag_[bar]; }

    void SetColor(uint32_t colorref);
    void SetCyan(int v) { SetValue(Cyan, v); }
    void SetMagenta(int v) { SetValue(Magenta, v); }
    void SetYellow(int v) { SetValue(Yellow, v); }
    void SetCMYKind(TKindCMY kind);

    static int GetPercentage(int v);
    int GetLength(int v);
    void ChangeColor();

signals:
    void OnCyanChange();
    void OnMagentaChange();
    void OnYellowChange();
    void OnColorChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Layout();
    // The layout follows the size even before a hidden control is shown.
    void SyncLayout() {
        if (layoutSize_ != size()) Layout();
    }
    void SetValue(Bar bar, int v);
    void UpdateText(Bar bar);
    void FireBar(Bar bar);
    // The bar under a point whose position along the slider is already kept
    // within the slider; the far end belongs to the bar.
    int BarAt(const QPoint& p) const;
    void MoveBar(Bar bar, int position);

    TKindCMY kind_ = Horizontal;
    uint32_t color_ = 0xFFFFFF;
    std::array<int, 3> values_{0, 0, 0};
    std::array<QString, 3> texts_{QStringLiteral("0%"), QStringLiteral("0%"), QStringLiteral("0%")};
    std::array<QRect, 3> bars_;
    std::array<bool, 3> drag_{false, false, false};
    int length_ = 0;
    int unit_ = 0;
    QSize layoutSize_;
    QImage textImage_; // sized to "100 %", the percentage drawn on it
};

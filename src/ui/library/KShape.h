#pragma once
// A framed colour chip with two short captions, drawn in a colour that stands
// out from the chip (the palette window's foreground, background and cursor
// chips).
#include "ShapeControl.h"

#include <QFont>
#include <QString>

class TKShape : public TShapeControl {
    Q_OBJECT
public:
    explicit TKShape(QWidget* parent = nullptr);

    const QFont& Font() const { return font_; }
    const QString& Text() const { return text_; }
    const QString& Text1() const { return text1_; }
    int TextX() const { return textX_; }
    int TextY() const { return textY_; }
    int TextX1() const { return textX1_; }
    int TextY1() const { return textY1_; }

    // A caption is taken only when it fits the control.
    void SetText(const QString& text);
    void SetText1(const QString& text);
    // Positions inside the control only (0 < x < width - 1, 0 < y < height - 1).
    void SetTextX(int x);
    void SetTextY(int y);
    void SetTextX1(int x);
    void SetTextY1(int y);
    void SetFont(const QFont& font);
    void RepaintRequest() { update(); }

signals:
    // A left-button release inside the chip.
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Fits(const QString& text) const;

    QFont font_;
    QString text_;
    int textX_ = 1;
    int textY_ = 1;
    QString text1_;
    int textX1_ = 0;
    int textY1_ = 0;
};

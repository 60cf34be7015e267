#pragma once
// The HLS picker: hue and saturation on a disc (or hue on a ring and
// lightness and saturation on a triangle inside it), lightness on a bar.
// The colour is kept as a COLORREF and as a colour value (0x00RRGGBB).
#include "PickerMath.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>

enum TKindHLS { HSeparation, VSeparation, Union };

class TPHLS : public QWidget {
    Q_OBJECT
public:
    explicit TPHLS(QWidget* parent = nullptr);

    TKindHLS Kind() const { return kind_; }
    uint32_t Color() const { return color_; }           // COLORREF
    uint32_t ColorValue() const { return colorValue_; } // 0x00RRGGBB
    int Hue() const { return hue_; }
    int Lig() const { return lig_; }
    int Sat() const { return sat_; }

    void SetColor(uint32_t colorref);
    void SetHue(int v);
    void SetLig(int v);
    void SetSat(int v);
    void SetHLSKind(TKindHLS kind);
    void ChangeColor();

    // Areas of the separated layouts, relative to the control.
    QRect DiscRect() {
        SyncLayout();
        return discRect_;
    }
    QRect LightnessRect() {
        SyncLayout();
        return lightRect_;
    }
    int Radius() {
        SyncLayout();
        return radius_;
    }
    const THlsUnionLayout& UnionLayout() {
        SyncLayout();
        return union_;
    }

signals:
    void OnHueChange();
    void OnLigChange();
    void OnSatChange();
    void OnColorChange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Layout();
    // The layout follows the size even before a hidden control is shown.
    void SyncLayout() {
        if (layoutSize_ != size()) Layout();
    }
    void RenderHueArea();
    void PickSeparated(const QPoint& p);
    void PickUnion(const QPoint& p, bool press);
    void PaintSeparated(QPainter& painter);
    void PaintUnion(QPainter& painter);

    TKindHLS kind_ = HSeparation;
    uint32_t color_ = 0;
    uint32_t colorValue_ = 0;
    int hue_ = 0;
    int lig_ = 0;
    int sat_ = 0;
    QSize layoutSize_;
    QRect discRect_;
    QRect lightRect_;
    int radius_ = 0;
    THlsUnionLayout union_;
    bool hueDrag_ = false;
    bool triangleDrag_ = false;
    QImage hueImage_;    // the disc, or the ring of the union layout
    QImage detailImage_; // the lightness bar, or the triangle
};

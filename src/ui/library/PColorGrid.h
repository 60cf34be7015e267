#pragma once
// A plain grid of colour cells for the colour library windows, with an
// optional frame around the clicked cell. Cells that do not fit scroll cell
// by cell through Pos.
#include "PaletteCellLayout.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class TPColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TPColorGrid(QWidget* parent = nullptr);

    uint32_t BackColor() const { return backColor_; } // COLORREF
    int ColorCount() const { return int(colors_.size()); }
    int Pos() const { return pos_; }
    bool Outline() const { return outline_; }
    int FramedIndex() const { return framed_; }
    uint32_t CellColor(int index) const { return colors_.at(size_t(index)); }
    const TColorGridLayout& Layout() {
        SyncLayout();
        return layout_;
    }

    void SetColorCount(int n);
    void ReDrawCell(int index, uint32_t colorref);
    void DrawNullSquare();
    void SetBackColor(uint32_t colorref);
    void SetOutline(bool on);
    void SetPos(int p);
    // The cell whose square holds the point, -1 when none; with Outline set
    // that cell becomes the framed one.
    int GetColorIndex(int x, int y);

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void CalculateWidHei();
    // The layout follows the size even before a hidden control is shown.
    void SyncLayout() {
        if (ColorCount() > 0 && (layout_.Width != width() || layout_.Height != height()))
            CalculateWidHei();
    }

    TColorGridLayout layout_;
    std::vector<uint32_t> colors_;
    uint32_t backColor_ = 0xFFFFFF;
    int pos_ = 0;
    bool outline_ = false;
    int framed_ = -1;
};

#pragma once
// The chosen-colour list control: the palette colours a user has chosen
// (protected colours, a yarn's colours) as a grid of cells; a click removes
// the colour under the pointer. The palette is not owned.
#include "ErrorCode.h"
#include "PaletteCellLayout.h"
#include "Palettes.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QScrollBar;

class TColorSelector : public QWidget {
    Q_OBJECT
public:
    explicit TColorSelector(QWidget* parent = nullptr);

    int Count() const { return list_.Count; }
    int Tab() const { return tab_; }
    int XSquares() const { return xSquares_; }
    int YSquares() const { return ySquares_; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on);
    const TChoiceColor& List() const { return list_; }
    TPalette* GetPalette() const { return palette_; }
    const TColorSelectorLayout& Layout() {
        SyncLayout();
        return layout_;
    }
    QScrollBar* ScrollBar() const { return scrollBar_; }

    // Binds a palette and refreshes every item's copy from it.
    void SetPalette(TPalette* palette);
    // Adds or removes a palette index; false when the list refuses (no
    // palette bound for adding, full, already chosen, not chosen).
    bool AddColor(int paletteIndex);
    bool DeleteColor(int paletteIndex);
    void Initial();
    void LoadFromFile(const QString& iniFileName, const QString& section);
    ErrorCode SaveToFile(const QString& iniFileName, const QString& section) const;

    int GetCount() const { return list_.Count; }
    uint8_t GetCode(int i) const { return list_.IndexOf[size_t(uint8_t(i))]; }
    void SetCode(uint8_t value, int i) { list_.IndexOf[size_t(uint8_t(i))] = value; }
    uint8_t GetNumber(int p) const { return list_.PositionOf[size_t(uint8_t(p))]; }
    void SetNumber(uint8_t value, int p) { list_.PositionOf[size_t(uint8_t(p))] = value; }
    // Item i's colour copy; null when the item has none.
    const TColorData* GetColorMap(int i) const;

    // Fires OnChange and repaints; Invalid only repaints.
    void Change();
    void Invalid() { update(); }
    // A repaint that also refreshes the scroll range.
    void Invalidate();

    void SetNumXSquares(int n);
    void SetNumYSquares(int n);
    void SetTab(int tab);

    // The list item under a point.
    int ItemAt(int x, int y);

signals:
    void OnChange();
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private slots:
    void ScrollBarOnScroll(int position);

private:
    void Relayout();
    // The layout follows the size even before a hidden control is shown.
    void SyncLayout() {
        if (layout_.Width != width() || layout_.Height != height()) Relayout();
    }
    void UpdateScrollBar();

    TColorSelectorLayout layout_;
    TChoiceColor list_;
    QScrollBar* scrollBar_ = nullptr;
    TPalette* palette_ = nullptr;
    int tab_ = 2;
    int xSquares_ = 5;
    int ySquares_ = 4;
    bool tabStop_ = false;
};

#pragma once
// The palette control: a design's palette as a grid of cells (entries 2 to
// 251), scrolled by rows. A click chooses the drawing colour; the colour
// tools set entries through the typed setters. The palette is not owned: it
// belongs to the design window.
#include "ErrorCode.h"
#include "PaletteCellLayout.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class QScrollBar;
class TColorData;
class TPalette;

class TDIB256Palette : public QWidget {
    Q_OBJECT
public:
    explicit TDIB256Palette(QWidget* parent = nullptr);

    // ---- properties
    bool ClickEnablesColor = false; // kept for the forms; no effect here
    bool UseSelectionColor = false;
    int Tab() const { return tab_; }
    int XSquares() const { return xSquares_; }
    int YSquares() const { return ySquares_; }
    int SelectionWidth() const { return selectionWidth_; }
    uint32_t DiagonalColor() const { return diagonalColor_; }
    uint32_t DiagonalBorderColor() const { return diagonalBorderColor_; }
    uint32_t SelectionColor() const { return selectionColor_; }
    // The control takes the focus on a press when set.
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on);

    // ---- state
    uint8_t GetChoiceIndex() const { return choiceIndex_; }
    uint8_t GetPreviousChoiceIndex() const { return previousChoiceIndex_; }
    uint8_t GetCursorIndex() const { return cursorIndex_; }
    uint8_t GetFirstVisibleIndex() const { return firstVisible_; }
    TPalette* GetPalette() const { return palette_; }
    // The cell layout of the control's present size.
    const TPaletteCellLayout& Layout() {
        SyncLayout();
        return layout_;
    }
    QScrollBar* ScrollBar() const { return scrollBar_; }

    void SetPalette(TPalette* palette);
    void SetChoiceIndex(uint8_t index);
    void SetCursorIndex(uint8_t index);
    void SetUseColor(uint16_t n);
    void SetPosition(int row);
    void SetNumXSquares(int n);
    void SetNumYSquares(int n);
    void SetTab(int tab);
    void SetSelectionWidth(int width) { selectionWidth_ = width; }
    void SetDiagonalColor(uint32_t c) { diagonalColor_ = c; }
    void SetDiagonalBorderColor(uint32_t c) { diagonalBorderColor_ = c; }
    void SetSelectionColor(uint32_t c) { selectionColor_ = c; }
    // The control's own colour; a change fires OnColorChange.
    QColor ControlColor() const { return controlColor_; }
    void SetControlColor(const QColor& color);

    // ---- colour queries (0 without a palette)
    uint16_t GetUseColor() const;
    uint16_t GetColorCount() const;
    uint32_t GetFGColor() const;     // COLORREF of the chosen entry
    uint32_t GetCursorColor() const; // COLORREF of the cursor entry
    uint32_t GetBGColor() const;     // COLORREF of entry 1
    uint32_t GetForegroundRgb() const;
    uint32_t GetBackgroundRgb() const;
    // 8 bits: the palette-index colour of the chosen entry (entry 1).
    uint32_t GetFGCOLORREF(int bitsPerPixel) const;
    uint32_t GetBGCOLORREF(int bitsPerPixel) const;

    // ---- entry setters: the entry, a repaint, the colour count raised by one
    // when the index is at or beyond it, and OnColorChange
    void SetNormal(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
    void SetPrinterColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                         uint8_t b);
    void SetPantone1000(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                        uint8_t b);
    void SetPantoneTextile(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                           uint8_t b);
    void SetQBStandardColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                            uint8_t b);
    void SetQBTextileColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                           uint8_t b);
    void SetPantoneColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                         uint8_t b);
    void SetUserColor(uint8_t index, uint16_t unused, uint16_t code, uint8_t number, uint8_t r,
                      uint8_t g, uint8_t b, const QString& fileName, const QString& colorName,
                      const QString& unused1 = QString(), const QString& unused2 = QString());
    void SetUserColor(uint8_t index, const TColorData& color);
    void SetPantoneColor2(uint8_t index, const TColorData& color);
    // The entry becomes RGB (100, 0, 0).
    void SetColor(uint8_t index);
    // The entry becomes a copy; the colour count reaches index + 1; OnColorChange.
    void Copy(uint8_t index, const TColorData& color);
    // Entries beyond the use colour become white and uncounted.
    void LeaveUseColorOnly();
    void ClearAll();

    // The palette file through the bound palette; 0 without one.
    ErrorCode LoadFromFile(const QString& name);
    ErrorCode SaveToFile(const QString& name) const;

    // The entry under a point.
    int MouseCoord(int x, int y);

signals:
    void OnChoiceIndexChange();
    void OnColorChange();
    void OnCursorIndexChange();
    void OnUseColorChange();
    void OnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private slots:
    void SBScroll(int position);

private:
    void Relayout();
    // A hidden control gets its resize event only when shown: the layout
    // follows the size wherever it is used.
    void SyncLayout() {
        if (layout_.Width != width() || layout_.Height != height()) Relayout();
    }
    void EntrySet(uint8_t index);

    TPaletteCellLayout layout_;
    QScrollBar* scrollBar_ = nullptr;
    TPalette* palette_ = nullptr;
    int tab_ = 2;
    int xSquares_ = 8;
    int ySquares_ = 6;
    int selectionWidth_ = 1;
    uint32_t diagonalColor_ = 0xEAEAEA;
    uint32_t diagonalBorderColor_ = 0xDCDCDC;
    uint32_t selectionColor_ = 0x0000FF;
    bool tabStop_ = false;
    QColor controlColor_ = Qt::white;
    uint8_t choiceIndex_ = 1;
    uint8_t previousChoiceIndex_ = 0;
    uint8_t cursorIndex_ = 1;
    uint8_t firstVisible_ = 2;
};

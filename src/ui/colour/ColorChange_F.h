#pragma once
// The colourway window, mode 5 of the floating main menu: the current
// design's front four times, 2 by 2, each in its own colourway, with a row
// of colour cells below each picture. The palette window edits the current
// colourway's palette in place; leaving the mode takes the current
// colourway into the design.
#include "Colorways.h"
#include "StringTable.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFrame;
class QPainter;
class QRect;
class QScrollArea;
class TCommonPrintForm;
class TMainImageForm;
class TPColorGrid;
class TPWeaveImage;

// Where a control was laid out when the window was made.
struct ControlPlacement {
    QWidget* Control = nullptr;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

class TColorChangeForm : public QWidget {
    Q_OBJECT
public:
    // owner: the floating main menu, or the main window for a colour file;
    // it is sent the close request.
    explicit TColorChangeForm(QWidget* owner);
    ~TColorChangeForm() override;

    // Fills the four colourways from the current design: false without a
    // woven front, or with more than 24 colour cells (then said, and the
    // window stays empty).
    bool InitColorways();
    // Everything rebuilt from the four palettes as they are (after a colour
    // file was read); no cell limit.
    void RefreshColorways();
    // The current colourway into the design (leaving the mode).
    void ApplyColorway();
    // One entry of the current colourway was edited in the palette window.
    void PaletteChanged(int index);
    // A colour was dropped into the palette: the whole current colourway is
    // taken again. Acts on the open window, if any.
    static void DropColor();
    void RecolourCurrentColorway();
    void SelectColorway(int k);
    // Prints the four colourways through the print dialog.
    void Printing();
    // Scales the recorded layout to the screen and draws the fronts again.
    void ArrangeLayout();

    // The page of the print at the printer's page size: 160 pixels per inch
    // (ComposePage) or the given resolution (ComposePageHigh).
    bool ComposePage(TMorvatBitmap& page);
    bool ComposePageHigh(TMorvatBitmap& page, int32_t dpi);
    // The same at a given page size in pixels of dpi, without a printer.
    bool ComposePageAt(TMorvatBitmap& page, int32_t width, int32_t height, int32_t dpi, bool high);

    TPWeaveImage* Image(int k) const { return Images[size_t(k)]; }
    TPColorGrid* Grid(int k) const { return ColorGrids[size_t(k)]; }
    TPalette* Palette(int k) const { return Ways.Palettes[size_t(k)].get(); }

    std::array<QFrame*, 4> Shapes{};
    std::array<QScrollArea*, 4> Boxes{};
    std::array<TPWeaveImage*, 4> Images{};
    std::array<TPColorGrid*, 4> ColorGrids{};
    QWidget* OwnerHandle = nullptr;
    TStringTable Texts;
    uint8_t SavedSeersucker = 0;
    TColorways Ways;
    int32_t CurrentColorway = 0;
    uint8_t TooManyColors = 0;
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    std::vector<ControlPlacement> Layout;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void imageMouseMove(int k, int x, int y);
    void imageMouseDown(int k, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void imageClick(int k);
    void colorgridMouseDown(int k, int x, int y);
    void colorgirdMouseMove(int k, int x, int y);

    bool HasFront() const;
    int Current() const { return CurrentColorway < 0 ? 0 : CurrentColorway; }
    // The palette entry of the yarn under a picture point; -1 for none.
    int EntryUnder(int k, int x, int y) const;
    // Grows the picture to the front's size and gives it a new bitmap.
    void SizeImage(int k, int cells);
    void DrawGridCells(int k);
    void RefreshColorGrid();
    void BindPalette(int k);
    uint32_t Background(int k) const;
    void RecordLayout();
    void PlaceControls();
};

// A book colour's name that may be too wide for its chip: one line centred,
// or cut greedily into left-aligned lines that start above the box so that
// the last one ends in it. dpi 0 takes the screen lengths (lines 20, inset 5).
void DrawWrappedName(QPainter& canvas, const QString& text, const QRect& rect, int dpi);
// The same with its line height and the inset of the first line given.
void DrawWrappedLines(QPainter& canvas, const QString& text, const QRect& rect, int lineHeight,
                      int inset);


// The window while colourway mode is open; null otherwise.
extern TColorChangeForm* ColorChangeForm;

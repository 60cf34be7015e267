#pragma once
// The record of one design window: what the window keeps about its design
// (canvas, palette, plan, work area, unit, file name, index marks, pointer
// and page state) without any widget. The design window derives from it
// and fills it; the plan, the tools and the page pieces read the current
// design through the global MainImageForm and never reach the window.
//
// The record is also the model's current-design source (CurrentDesign.h):
// making a record current with SetMainImageForm makes it the one current
// design for the whole core.
#include "CanvasInfo.h"
#include "CurrentDesign.h"
#include "StringTable.h"
#include "Tputils.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TMorvatBitmap;
class TPalette;
class TPlan;
class TPWorkArea;

// A rectangle as the window keeps it: left, top, right, bottom.
struct TRect32 {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const TRect32&) const = default;
};

class TMainImageRecord : public TCurrentDesignSource {
public:
    static constexpr int kMaxIndexMarks = 20;
    // A mark lifted off the ruler, removed when its placement ends.
    static constexpr int32_t kLiftedIndexMark = -10;

    // Takes MainImageCount as windowIndex and counts the window.
    TMainImageRecord();
    ~TMainImageRecord() override;
    TMainImageRecord(const TMainImageRecord&) = delete;
    TMainImageRecord& operator=(const TMainImageRecord&) = delete;

    // ---- the current-design source
    TPalette* DesignPalette() const override;
    uint16_t DesignResolution() const override;
    void ClearWeaving() override;

    // ---- what the core asks of the window; the record alone does nothing
    // Repaints the canvas, the Full View and the colour windows.
    virtual void RefreshColorViews() {}

    // The canvas size in dots: the body's bitmap, else the canvas record.
    // False when neither gives a size.
    bool CanvasSize(int32_t& width, int32_t& height) const;
    // The background colour of the design (palette entry 1) as 0x00RRGGBB;
    // white without a palette.
    uint32_t BackgroundColor() const;
    // The point pulled onto the nearest horizontal mark, row 0 or the last
    // row, and the nearest vertical mark, column 0 or the last column, each
    // only when fewer than 10 cells away; the earliest of equal distances
    // wins.
    QPoint SnapToMarks(int32_t x, int32_t y) const;

    // ---- the bitmaps of the body and of the warp and weft strips. The
    // window points them at its views' bitmaps; not owned.
    TMorvatBitmap* canvasBitmap = nullptr;
    TMorvatBitmap* warpBarBitmap = nullptr;
    TMorvatBitmap* weftBarBitmap = nullptr;

    // ---- fields
    TRect32 rubberBand;
    int32_t measureSegmentCount = 0;
    std::vector<std::pair<QPoint, QPoint>> measureLines;
    TStringTable texts;
    int32_t windowIndex = 0;
    uint8_t mouseIsDown = 0;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    QPoint popupPoint;
    int32_t pageHeight = 0;
    int32_t pageWidth = 0;
    int32_t handScrolling = 0;
    QPoint handStart;
    QPoint handLast;
    // Called for every yarn colour that recolouring takes from the palette
    // anew: yarn slot, colourway, colour number within the yarn, palette index.
    std::function<void(int slot, int colorway, int color, int paletteIndex)> onColorsApplied;
    uint8_t modified = 0;
    uint8_t placementCrossHidden = 0;
    std::array<int32_t, kMaxIndexMarks> vertIndexMarks{};
    std::array<int32_t, kMaxIndexMarks> horzIndexMarks{};
    int32_t horzIndexCount = 0;
    int32_t vertIndexCount = 0;
    int32_t hotHorzMark = 0;
    int32_t hotVertMark = 0;
    uint8_t placingVertMark = 0;
    uint8_t placingHorzMark = 0;
    uint32_t indexMarkColor = 0; // 0x00RRGGBB
    uint8_t indexMarksSuppressed = 0;
    QString designFolder;
    QString designFileName;
    CanvasInfo canvasInfo;
    TUnit displayUnit = uDot;
    std::unique_ptr<TPalette> palette;
    std::unique_ptr<TPlan> plan;
    std::unique_ptr<TPWorkArea> workArea;
    uint8_t yarnsChanged = 0;
    uint8_t weavesChanged = 0;
    uint8_t colorsChanged = 1;
    int32_t rulerMode = 1;

    // Shared by every design window: the cross-line cursor last drawn and
    // whether the index marks were shown when the ruler was last hidden.
    static int32_t crossLineX;
    static int32_t crossLineY;
    static uint8_t marksVisibleWhenRulerHidden;
};

// The current design window, or none; set through SetMainImageForm.
extern TMainImageRecord* MainImageForm;
// Design windows made so far; never counts down.
extern int32_t MainImageCount;

// Makes a record the current design (null: none) for the core as a whole.
void SetMainImageForm(TMainImageRecord* form);

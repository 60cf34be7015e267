#pragma once
// The print pages of a design: one page bitmap composed from the current
// design (its body, warp and weft strips, its plan and palette) for one print
// kind, with the page header, the yarn legend with its colour chips and the
// small weave pictures drawn on it. Below 320 dots per inch the pieces are
// the design's screen bitmaps laid out at 160; at 320 and more the design
// area is tiled row by row from the plan's print-resolution bitmaps, every
// layout length scaled from 160 to the print resolution.
//
// Pages are 16 bits per pixel (RGB555), stored top-down, white where nothing
// is drawn. Nothing here reaches a window: the printer's page is given.
#include "ErrorCode.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QPainter;
class TMainImageRecord;
class TMorvatBitmap;
class TYarnData;

// What the composers are told of the current printer: its printable area in
// printer dots and its dots per inch; installed false when there is none.
struct TPrinterPage {
    bool installed = false;
    int32_t printableWidth = 0;
    int32_t printableHeight = 0;
    int32_t xDpi = 0;
    int32_t yDpi = 0;
};

// The layouts the print dialog offers.
using TPrintKind = int32_t;
inline constexpr TPrintKind pkImage = 0;
inline constexpr TPrintKind pkImageChip = 1;
inline constexpr TPrintKind pkFrontBack = 2;
inline constexpr TPrintKind pkProductDataA = 3;
inline constexpr TPrintKind pkProductDataB = 4;
inline constexpr TPrintKind pkFree = 5;
inline constexpr TPrintKind pkFreeHeader = 6;
inline constexpr TPrintKind pkRepeat = 7;
inline constexpr TPrintKind pkProductDataC = 8;

// The page laid out at 160 dots per inch when no printer is installed.
inline constexpr int32_t kNoPrinterPageWidth = 1260;
inline constexpr int32_t kNoPrinterPageHeight = 1782;
// The largest page side a page bitmap may have, and its largest size.
inline constexpr int64_t kMaxPageSide = 65535;
inline constexpr int64_t kMaxPageBytes = int64_t(1) << 31;

// The A4 page at a resolution: the printable area converted to dpi, or the
// 1260 x 1782 page at 160 scaled to dpi without a printer.
QSize A4PageSize(const TPrinterPage& printer, int32_t dpi);
// A white 16-bit top-down page; false (nothing made) for a size that is not
// positive or beyond the bitmap limits.
bool CreatePage(TMorvatBitmap& page, int64_t width, int64_t height);
// Where a band of height starting at top begins so that no page break of
// pages pageHeight high crosses it: top, or the next page's top. A band
// taller than a page stays at top.
int64_t UnbrokenBandTop(int64_t top, int64_t height, int64_t pageHeight);
// v x dpi / 160, integer arithmetic.
constexpr int32_t ScaleLength(int32_t v, int32_t dpi) {
    return int32_t(int64_t(v) * dpi / 160);
}

// The legend line of a yarn: count (the plies' counts, "30*40" when they
// differ), count system, plies, twist and twists per inch after the title.
QString YarnLegendLine(const QString& title, const TYarnData& yarn);

// How a print is made: the resolution the design is woven again at (0: not
// woven again), whether the composers at 320 and more are used, and the
// resolution the page is composed and printed at.
struct TPrintResolution {
    int32_t weaveDpi = 0;
    bool high = false;
    int32_t pageDpi = 160;
};
// The decision of the print command. statusDpi is [Printing] DPI (480 when
// missing), kept within 320..720; a hair effect prints at 160; the product
// data pages A and B are never woven again and are laid out at 160; below
// 320 the page is composed at the canvas resolution.
TPrintResolution DecidePrintResolution(TPrintKind kind, bool highResolution, int32_t statusDpi,
                                       bool hairEffect, int32_t canvasDpi);

// Arguments of the product data A page that dialog A leaves in the print
// dialog.
struct TProductDataAValues {
    double warpTotalWidth = 0.0;
    double weftTotalWidth = 0.0;
    int32_t warpTotalThreads = 0;
    int32_t weftTotalThreads = 0;
    // reed width, weft density, warp count, length, weight, total weight
    QString texts[6];
};

class TPageComposer {
public:
    TPageComposer(TMainImageRecord& form, const TPrinterPage& printer);

    // ---- below 320 dots per inch
    bool ComposeImagePage(TMorvatBitmap& page);
    bool ComposeImageChipPage(TMorvatBitmap& page);
    // print false (and true returned) when the design has no woven back.
    bool ComposeFrontBackPage(TMorvatBitmap& page, bool& print);
    bool ComposeFreePage(TMorvatBitmap& page);
    bool ComposeFreeHeaderPage(TMorvatBitmap& page);
    bool ComposeRepeatPage(TMorvatBitmap& page, int32_t across, int32_t down);

    // ---- 320 dots per inch and more, from the plan's print bitmaps
    bool ComposeImagePageHigh(TMorvatBitmap& page, int32_t dpi);
    bool ComposeImageChipPageHigh(TMorvatBitmap& page, int32_t dpi);
    bool ComposeFrontBackPageHigh(TMorvatBitmap& page, bool& print, int32_t dpi);
    bool ComposeFreePageHigh(TMorvatBitmap& page, int32_t dpi);
    bool ComposeFreeHeaderPageHigh(TMorvatBitmap& page, int32_t dpi);
    bool ComposeRepeatPageHigh(TMorvatBitmap& page, int32_t across, int32_t down);

    // ---- product data pages, always at 160 dots per inch
    bool ComposeProductDataAPage(TMorvatBitmap& page, const TProductDataAValues& values);
    bool ComposeProductDataBPage(TMorvatBitmap& page);
    // Kind 8: the sheet's pieces drawn by the given drawer one below the
    // other; false without a drawer or when the page cannot be made.
    using TSheetDrawer = std::function<bool(TMorvatBitmap& piece, int index, int32_t& width,
                                            int32_t& height)>;
    static constexpr int kSheetPieces = 7;
    bool ComposeProductDataCPage(TMorvatBitmap& page, const TSheetDrawer& drawer);

    // ---- page painters
    bool DrawPageHeader(TMorvatBitmap& page, int32_t top, int32_t dpi);
    bool DrawProductDataBHeader(TMorvatBitmap& page, int32_t top);
    // The yarn lines and the colour chips from (x, y); y ends below them.
    bool DrawYarnLegend(TMorvatBitmap& bitmap, int32_t x, int32_t& y, bool paged,
                        int32_t pageHeight);
    bool DrawColorChips(TMorvatBitmap& bitmap, int slot, int32_t& pageLimit, bool paged,
                        int32_t& rowHeight, int32_t& y, int32_t& x);
    int32_t EstimateChipAreaHeight() const;
    bool IsYarnSlotUsed(int slot) const;
    bool IsWeftYarnCode(int code) const;
    // The row of small weave pictures at y; the y below it (0 without a
    // canvas).
    int32_t DrawTextureThumbnails(TMorvatBitmap& bitmap, int32_t y);
    // The full weave pictures (drawdown, lifting plan, threading) from y,
    // paged at pageHeight.
    bool DrawTexturePictures(TMorvatBitmap& page, int32_t& y, int32_t pageHeight);
    bool EstimateTexturePictureHeight(int32_t pageWidth, int32_t& height);
    // The yarn tables of the product data pages.
    int32_t DrawYarnWeightTables(TMorvatBitmap& page, int32_t y, int32_t pageHeight,
                                 const TProductDataAValues& values);
    int32_t DrawYarnSpecTables(TMorvatBitmap& page, int32_t y, int32_t pageHeight);
    void DrawProductDataBValues(TMorvatBitmap& page, int32_t y);
    int32_t GetMemoBlockHeight(bool first) const;
    int32_t DrawMemoBlock(TMorvatBitmap& page, int32_t y, bool first);

    // The registered organisation printed at the page foot (empty: none).
    QString organisation;
    // The date and time of the header; the current ones when empty.
    QString dateTimeText;

private:
    // The A4 page at 160 or at dpi, stored as the form's page size.
    QSize StartA4Page(TMorvatBitmap& page, int32_t dpi, bool& ok);
    bool LegendBand(int32_t width, int32_t height, TMorvatBitmap& legend, int32_t& legendHeight);
    QRect FreeArea() const;
    bool HasBack() const;

    TMainImageRecord& form_;
    TPrinterPage printer_;
};

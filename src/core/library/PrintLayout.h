#pragma once
// How a bitmap is divided over printer pages: the page size in bitmap dots
// at a print resolution, the pieces row by row, where a piece sits on its
// page and the printer rectangle it is printed into. Arithmetic only; the
// printing itself belongs to the user interface.
#include <QRect>
#include <cstdint>

// Where a piece sits on its page; 10 places it at fractions of the page
// given in ten-thousandths.
using TPrintPosition = int32_t;
inline constexpr TPrintPosition ppLeftTop = 1;
inline constexpr TPrintPosition ppMiddleTop = 2;
inline constexpr TPrintPosition ppRightTop = 3;
inline constexpr TPrintPosition ppLeftCenter = 4;
inline constexpr TPrintPosition ppMiddleCenter = 5;
inline constexpr TPrintPosition ppRightCenter = 6;
inline constexpr TPrintPosition ppLeftBottom = 7;
inline constexpr TPrintPosition ppMiddleBottom = 8;
inline constexpr TPrintPosition ppRightBottom = 9;
inline constexpr TPrintPosition ppFree = 10;

// 0 and 1: the kit's first and second print operation; 2: a stretched copy.
using TPrintMethod = int32_t;
inline constexpr TPrintMethod pmKitFirst = 0;
inline constexpr TPrintMethod pmKitSecond = 1;
inline constexpr TPrintMethod pmStretch = 2;

class TPrintPageLayout {
public:
    // The division of a bitmap over pages whose printable area is
    // printableWidth x printableHeight printer pixels at xResolution x
    // yResolution dots per inch, the bitmap printed at dpi dots per inch.
    // False when a page would hold no whole dot, or for an empty bitmap or a
    // resolution that is not positive: nothing can be printed then.
    // With foldSlivers, a bitmap that passes its last whole page across or
    // down by no more than a hundredth of a page is printed that much
    // smaller on that axis rather than leaving a page with a sliver of it.
    bool Compute(int32_t bitmapWidth, int32_t bitmapHeight, int32_t printableWidth,
                 int32_t printableHeight, int32_t xResolution, int32_t yResolution, double dpi,
                 bool foldSlivers = false);

    int64_t PageWidth = 0; // bitmap dots of one page
    int64_t PageHeight = 0;
    int64_t Columns = 0;
    int64_t Rows = 0;

    int64_t PageCount() const { return Columns * Rows; }
    // The bitmap area of the piece in a row and a column.
    QRect Piece(int64_t row, int64_t column) const;
    // Row and column of page p (from 1); false for a page below 1 or whose
    // row lies beyond the last row.
    bool PageCell(int64_t page, int64_t& row, int64_t& column) const;
    // Offset in bitmap dots of a piece of width x height dots on its page.
    QPoint Offset(TPrintPosition position, int32_t width, int32_t height, double x, double y) const;
    // The printer rectangle of the kit's print operations: offset by one
    // printer pixel, as the kit counts from 1.
    QRect PrinterRect(const QPoint& offset, int32_t width, int32_t height) const;
    // The target of the stretched copy: at (0, 0), scaled to the printer.
    QRect StretchRect(int32_t width, int32_t height) const;

private:
    // Printer pixels of bitmap dots along one side: resolution / dpi, times
    // page / dots when the pages hold dots where the printer has room for page.
    struct Scale {
        double resolution = 0.0;
        double dpi = 1.0;
        int64_t page = 1;
        int64_t dots = 1;
        Scale() = default;
        Scale(double r, double d, int64_t p) : resolution(r), dpi(d), page(p), dots(p) {}
        double Pixels(double v) const;
    };
    // Counts the pages along one side; a last page of a sliver is folded
    // into the others, which hold more dots and print them smaller.
    static void CountPages(int64_t side, int64_t& page, int64_t& count, Scale& scale, bool fold);

    int32_t bitmapWidth_ = 0;
    int32_t bitmapHeight_ = 0;
    Scale x_;
    Scale y_;
};

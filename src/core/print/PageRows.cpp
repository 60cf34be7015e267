/*
 * Copies, stretches and tiles rows of 16-bit pixels from one bitmap into another. The functions
 * that take bitmaps return without a report when either one fails Is16BitPicture or the area is
 * empty, so callers must test their sources themselves if a blank result matters. TileArea chooses
 * the source row for each page row, cuts the columns to the page and passes the rest to TileRow or
 * TileRowMirrored. Those two see only row pointers and rely on that cut.
 */
#include "PageRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

void CopyPiece(TMorvatBitmap& target, int64_t dx, int64_t dy, const TMorvatBitmap& source,
               int64_t sx, int64_t sy, int64_t width, int64_t height, bool mirror) {
    if (!Is16BitPicture(&target) || !Is16BitPicture(&source) || width <= 0 || height <= 0)
        return;
    // Cut the piece to the source, then to the target, moving both ends.
    int64_t left = 0, top = 0, right = width, bottom = height;
    // A negative source or target start moves the left end inwards: sx = -3 with dx = 2 begins at
    // 3, so source column 0 lands on target column 5.
    left = std::max({left, -sx, -dx});
    top = std::max({top, -sy, -dy});
    right = std::min({right, int64_t(source.Width) - sx, int64_t(target.Width) - dx});
    bottom = std::min({bottom, int64_t(source.Height) - sy, int64_t(target.Height) - dy});
    if (left >= right || top >= bottom) return;
    for (int64_t r = top; r < bottom; ++r) {
        const uint16_t* from = PictureRow(source, int32_t(sy + r));
        uint16_t* to = PictureRow(target, int32_t(dy + r));
        if (!mirror) {
            std::memcpy(to + dx + left, from + sx + left, size_t(right - left) * 2);
        } else {
            // Column c of the piece lands at width - 1 - c.
            for (int64_t c = 0; c < width; ++c) {
                // The cut above describes the unmirrored order, so here each column is tested by
                // itself. In a piece 4 wide, column 0 goes to dx + 3.
                const int64_t tx = dx + width - 1 - c, fx = sx + c;
                if (tx >= 0 && tx < target.Width && fx >= 0 && fx < source.Width) to[tx] = from[fx];
            }
        }
    }
}

void StretchPiece(TMorvatBitmap& target, const QRect& to, const TMorvatBitmap& source,
                  const QRect& from) {
    if (!Is16BitPicture(&target) || !Is16BitPicture(&source) || to.isEmpty() || from.isEmpty())
        return;
    const QRect cut = to.intersected(QRect(0, 0, target.Width, target.Height));
    if (cut.isEmpty()) return;
    std::vector<int32_t> columns(size_t(cut.width()));
    for (int x = cut.left(); x <= cut.right(); ++x) {
        // Measured from the full target, not from the cut one, so a picture partly off the page is
        // cropped rather than squeezed. The nearest column to the left is taken: enlarging 200 to
        // 400, offset 5 reads column 2. The clamp repeats the edge column when from reaches past
        // the source.
        const int64_t fx = from.left() + int64_t(x - to.left()) * from.width() / to.width();
        columns[size_t(x - cut.left())] = int32_t(std::clamp<int64_t>(fx, 0, source.Width - 1));
    }
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
        const int64_t fy = from.top() + int64_t(y - to.top()) * from.height() / to.height();
        const uint16_t* src = PictureRow(source, int32_t(std::clamp<int64_t>(fy, 0, source.Height - 1)));
        uint16_t* dst = PictureRow(target, y) + cut.left();
        for (size_t i = 0; i < columns.size(); ++i)
            dst[i] = src[columns[i]];
    }
}

void TileRow(uint16_t* dest, int64_t width, const uint16_t* source, int32_t sourceWidth,
             int64_t x0) {
    if (width <= 0 || sourceWidth <= 0) return;
    // C++ keeps the sign of a remainder, so x0 = -1 with a width of 4 gives -1 and is raised to 3.
    int64_t start = x0 % sourceWidth;
    if (start < 0) start += sourceWidth;
    int64_t done = 0;
    while (done < width) {
        // The first run ends at the source's edge and later ones start at column 0: width 10,
        // source 4 and x0 = 3 copy 1, 4, 4 and 1 pixels.
        const int64_t run = std::min<int64_t>(sourceWidth - start, width - done);
        std::memcpy(dest + done, source + start, size_t(run) * 2);
        done += run;
        start = 0;
    }
}

// Fills from the right end, so x0 is the source column of the rightmost pixel.
void TileRowMirrored(uint16_t* dest, int64_t width, const uint16_t* source,
                     int32_t sourceWidth, int64_t x0) {
    if (width <= 0 || sourceWidth <= 0) return;
    int64_t s = x0 % sourceWidth;
    if (s < 0) s += sourceWidth;
    for (int64_t c = 0; c < width; ++c) {
        dest[width - 1 - c] = source[s];
        if (++s == sourceWidth) s = 0;
    }
}

void TileArea(TMorvatBitmap& page, int64_t left, int64_t top, int64_t width, int64_t rows,
              const TMorvatBitmap& source, int64_t x0, int64_t y0, bool bottomAnchored,
              bool mirror) {
    if (!Is16BitPicture(&page) || !Is16BitPicture(&source) || width <= 0 || rows <= 0) return;
    // The part of the area on the page; a mirrored area keeps its own
    // column order, so its cut is taken from the far end.
    const int64_t l = std::max<int64_t>(left, 0);
    const int64_t r = std::min<int64_t>(left + width, page.Width);
    if (l >= r) return;
    const int64_t h = source.Height;
    for (int64_t k = 0; k < rows; ++k) {
        const int64_t y = bottomAnchored ? top + rows - 1 - k : top + k;
        if (y < 0 || y >= page.Height) continue;
        // Anchored at the bottom, y0 is not used and k counts upwards: 6 rows from a source of 4
        // show rows 2, 3, 0, 1, 2, 3 from top to bottom. Rows off the page are skipped but still
        // counted, so the pattern does not shift.
        const int64_t sr = bottomAnchored ? h - 1 - (k % h) : ((y0 + k) % h + h) % h;
        const uint16_t* src = PictureRow(source, int32_t(sr));
        uint16_t* dst = PictureRow(page, int32_t(y));
        if (!mirror) {
            TileRow(dst + l, r - l, src, source.Width, x0 + (l - left));
        } else {
            // Page column left + width - 1 - c takes tiled column c.
            const int64_t firstC = left + width - r; // c of the rightmost page column kept
            TileRowMirrored(dst + l, r - l, src, source.Width, x0 + firstC);
        }
    }
}

#pragma once
// Nearest-pixel painting of a bitmap into a view image: the views, the full
// view and the stretched previews paint through here. Only the asked part
// of the view is painted, straight from the bitmap's own rows (no copy of
// the picture is made), so a paint costs what the view shows at any zoom.
#include "ImagingKit.h"

#include <QImage>
#include <QRect>
#include <QSize>

// A bitmap as the views see it: its rows and whether they are stored from
// the bottom of the picture up.
struct TViewSource {
    const TKitBitmap* bitmap = nullptr;
    bool bottomUp = false;
};

// Paints the view pixels in dirty into target (a QImage of Format_RGB32
// whose pixel (0, 0) holds view pixel origin). View pixel (X, Y) shows
// picture pixel (source.x + X * source.width / view.width, source.y + Y *
// source.height / view.height), picture rows counted from the top of the
// picture as shown. With a mask, the mask's pixel at the same picture
// position is combined with the result by exclusive or (white inverts).
// View pixels whose source lies outside the bitmap are left as they are.
// False when nothing could be painted (no pixels, a target of another
// format, empty rectangles).
bool PaintViewNearest(QImage& target, QPoint origin, const QRect& dirty, const QSize& view,
                      const TViewSource& picture, const QRect& source,
                      const TViewSource* mask = nullptr);

// The colour of a stored pixel as an opaque QRgb (palette depths through
// their palette); 0 outside the bitmap.
QRgb ViewPixelColor(const TKitBitmap& bitmap, int32_t x, int32_t storedRow);

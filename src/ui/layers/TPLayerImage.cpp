/*
 * Shows the composite of a layer stack in a zoomable control and repaints parts of it while the
 * owner edits. A geometry step turns the control, or an image rectangle, into a source area and a
 * drawn size; ComposePart composes that area at image scale, stretches it once and adds mask, grid
 * and hooks. A whole paint replaces picture_, while a partial one goes through Put, which patches
 * picture_ and records the area in drawn_, so that the following Paint can show it without
 * composing again. While the stack is deactivated and holds several layers, Paint shows cached_
 * instead.
 */
#include "TPLayerImage.h"

#include "ViewGeometry.h"

#include <QPainter>
#include <cmath>
#include <cstring>

namespace {
// An event handler that paints again while a paint is under way is ignored.
bool paintTopRunning = false;
bool fullViewRunning = false;

// Clears the flag on every way out of a paint. The earlier value is not remembered, so the flag
// must be tested before a Guard is made, or a nested paint would clear it for the outer one.
struct Guard {
    explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~Guard() { flag_ = false; }
    bool& flag_;
};

QImage ToRgb(const TMorvatBitmap& bitmap) {
    return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

// The palette entry nearest to a grey level, as a palette device maps the
// black and white of a pattern brush.
uint8_t NearestEntry(TMorvatBitmap& bitmap, int level) {
    RGBQUAD colors[256];
    bitmap.GetColors(0, 256, colors);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int r = colors[i].rgbRed - level, g = colors[i].rgbGreen - level,
                  b = colors[i].rgbBlue - level;
        const int distance = r * r + g * g + b * b;
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return uint8_t(best);
}

// Frames the bitmap's own region one pixel wide inside it, in the stripes
// of outline pattern phase, drawn into its pixels.
void DrawRegionFrame(TMorvatBitmap& bitmap, int phase) {
    // The region of a bottom-up bitmap counts rows from the bottom and is flipped to picture rows:
    // at Height 100, rows 10 to 19 become 80 to 89. The region must exist, which the caller checks
    // with HasRegion.
    const QRegion stored = *bitmap.GetRegion(false);
    QRegion region;
    for (const QRect& r : stored)
        region += bitmap.BottomUp ? QRect(r.left(), bitmap.Height - 1 - r.bottom(), r.width(),
                                          r.height())
                                  : r;
    region &= QRect(0, 0, bitmap.Width, bitmap.Height);
    // A pixel is inner when its four direct neighbours belong to the region too; subtracting those
    // leaves the one-pixel frame. A region one or two pixels wide has no inner part and is framed
    // whole.
    const QRegion inner = region & region.translated(1, 0) & region.translated(-1, 0) &
                          region.translated(0, 1) & region.translated(0, -1);
    const int bits = bitmap.BitsPerPixel;
    const uint8_t black = bits == 8 ? NearestEntry(bitmap, 0) : 0;
    const uint8_t white = bits == 8 ? NearestEntry(bitmap, 255) : 0xFF;
    for (const QRect& r : region - inner)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint8_t* row = bitmap.ScanLine(PictureToStoredRow(bitmap, y));
            for (int x = r.left(); x <= r.right(); ++x) {
                const bool dark = ViewGeometry::FramePatternBlack(phase, x & 7, y & 7);
                if (bits == 8) {
                    row[x] = dark ? black : white;
                } else if (bits == 24) {
                    std::memset(row + 3 * x, dark ? black : white, 3);
                } else if (bits == 1) {
                    // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the bit
                    // 0x20. Depths other than 1, 8 and 24 are left unchanged.
                    const uint8_t bit = uint8_t(0x80 >> (x & 7));
                    row[x >> 3] = dark ? row[x >> 3] & uint8_t(~bit) : row[x >> 3] | bit;
                }
            }
        }
}
} // namespace

TPLayerImage::TPLayerImage(QWidget* parent) : TPImage(parent) {
    PositionX = 0;
    PositionY = 0;
    Stack.OnChangeBitmap = [this](TMorvatBitmap* shown) { Hook(shown); };
    Hook(Stack.Shown);
}

TPLayerImage::~TPLayerImage() {
    // The layers outlive this part of the view: none may call back into it.
    Stack.OnChangeBitmap = nullptr;
    // Hook leaves its handler on bitmaps shown earlier, so the image of every layer is cleared,
    // not just the shown one.
    for (auto& layer : Stack.Layers)
        layer->Image->OnChange = nullptr;
    Bitmap = nullptr;
}

void TPLayerImage::Hook(TMorvatBitmap* shown) {
    Bitmap = shown;
    if (shown) shown->OnChange = [this] { PropertyChange(); };
    update();
}

void TPLayerImage::PropertyChange() {
    update();
}

void TPLayerImage::SetBorderColor(const QColor& color) {
    if (color == BorderColor) return;
    BorderColor = color;
    update();
}

// ---- geometry -------------------------------------------------------------------

TLayerViewGeometry TPLayerImage::ViewGeometry() {
    TLayerViewGeometry g;
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    const int32_t iw = Bitmap ? Bitmap->Width : 0, ih = Bitmap ? Bitmap->Height : 0;
    g.px = PositionX;
    g.py = PositionY;
    // The control's size in image pixels, then cut to what the image has left beyond the position.
    // Past the image's end the size turns zero or negative, which ComposePart answers with a null
    // picture.
    g.sw = width() * zo / zi;
    g.sh = height() * zo / zi;
    if (iw - g.px < g.sw) g.sw = iw - g.px;
    if (ih - g.py < g.sh) g.sh = ih - g.py;
    // Only whole groups of zo pixels are kept, so that the stretch has an exact ratio: at 1:2 with
    // 7 columns left, sw becomes 6 and dw 3.
    if (zo > 1) {
        g.sw -= g.sw % zo;
        g.sh -= g.sh % zo;
    }
    g.dw = g.sw * zi / zo;
    g.dh = g.sh * zi / zo;
    return g;
}

bool TPLayerImage::RectGeometry(const TLayerRect& rect, TLayerViewGeometry& g) {
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    const int32_t iw = Bitmap ? Bitmap->Width : 0, ih = Bitmap ? Bitmap->Height : 0;
    const int32_t px = PositionX, py = PositionY;
    if (rect.Left >= iw || rect.Right < px || rect.Top >= ih || rect.Bottom < py) return false;
    int32_t l = rect.Left - px, t = rect.Top - py, r = rect.Right - px, b = rect.Bottom - py;
    const int32_t w = std::min(width() * zo / zi, iw - px);
    const int32_t h = std::min(height() * zo / zi, ih - py);
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, w);
    b = std::min(b, h);
    // At 1:4, left 5 and right 16 become 4 and 16: 12 source pixels drawn as 3, at dx 1. Starting
    // on a group boundary lines the patch up with the whole view.
    if (zo > 1 && zi == 1) {
        l -= l % zo, t -= t % zo, r -= r % zo, b -= b % zo;
    } else if (zi > 1 && zo != 1) {
        // With mixed zooms the near edge goes down and the far edge up: at 3:2, 3 to 5 becomes 2
        // to 6, four pixels drawn as 6 at dx 3.
        l -= l % zo, t -= t % zo;
        r += (zo - r % zo) % zo, b += (zo - b % zo) % zo;
    }
    g.sw = r - l;
    g.sh = b - t;
    g.dw = g.sw * zi / zo;
    g.dh = g.sh * zi / zo;
    g.dx = l * zi / zo;
    g.dy = t * zi / zo;
    g.px = px + l;
    g.py = py + t;
    return g.sw > 0 && g.sh > 0;
}

std::vector<int32_t> TPLayerImage::GridLines(double p, double gap, int32_t zoomIn, int32_t zoomOut,
                                             int32_t extent) {
    std::vector<int32_t> lines;
    const double step = zoomIn * gap / zoomOut;
    if (gap <= 0 || step < 5) return lines;
    // r is how far the origin lies into a grid cell. With p 5, gap 4 and zoom 8:1, r is 1 and the
    // lines fall at 24, 56, 88. The sum stays fractional and only the stored place is truncated,
    // so rounding does not add up.
    const double r = p - gap * std::floor(p / gap);
    for (double x = r > 0 ? (gap - r) * zoomIn / zoomOut : 0; x < extent; x += step)
        lines.push_back(static_cast<int32_t>(x));
    return lines;
}

int32_t TPLayerImage::BitmapToCanvasX(int32_t x) {
    return (x - PositionX) * GetZoomIn() / GetZoomOut();
}
int32_t TPLayerImage::BitmapToCanvasY(int32_t y) {
    return (y - PositionY) * GetZoomIn() / GetZoomOut();
}
int32_t TPLayerImage::CanvasToBitmapX(int32_t x) const {
    return x * ZoomOut / ZoomIn + PositionX;
}
int32_t TPLayerImage::CanvasToBitmapY(int32_t y) const {
    return y * ZoomOut / ZoomIn + PositionY;
}

void TPLayerImage::SetCrossPos(QPoint point) {
    CrossPos = QPoint(BitmapToCanvasX(point.x()), BitmapToCanvasY(point.y()));
}

QPoint TPLayerImage::ConvertMouse(QPoint point) {
    if (!CoordinationTransfer || !Bitmap || !Bitmap->HasPixels()) return point;
    return QPoint(CanvasToBitmapX(point.x()), CanvasToBitmapY(point.y()));
}

// ---- painting ------------------------------------------------------------------

void TPLayerImage::DrawGrid(QPainter& painter, const TLayerViewGeometry& g) {
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    auto pass = [&](double gapX, double gapY, const QColor& color) {
        const auto xs = GridLines(g.px, gapX, zi, zo, g.dw);
        const auto ys = GridLines(g.py, gapY, zi, zo, g.dh);
        // One axis that is too dense drops the lines of both.
        if (zi * gapX / zo < 5 || zi * gapY / zo < 5) return;
        painter.setPen(QPen(color, 1));
        for (int32_t x : xs)
            painter.drawLine(x, 0, x, g.dh);
        for (int32_t y : ys)
            painter.drawLine(0, y, g.dw, y);
    };
    pass(GridGapX, GridGapY, GridColor);
    if (GridMark > 0) pass(GridMark * GridGapX, GridMark * GridGapY, GridMarkColor);
}

QImage TPLayerImage::ComposePart(const TLayerViewGeometry& g,
                                 const std::function<void(QPainter&, int32_t, int32_t)>& edit) {
    if (g.sw < 1 || g.sh < 1 || g.dw < 1 || g.dh < 1) return {};
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    const int64_t iw = Bitmap->Width;
    // The library's raster copy when the visible part is small against the
    // image or zoomed in; the blits otherwise.
    const TComposePath path =
        iw * iw > 4 * int64_t(g.sw) * g.sh || zi > zo ? TComposePath::Software : TComposePath::Blit;
    std::function<void(TMorvatBitmap&)> sub;
    if (SubEnabled && SubVisible) sub = [&](TMorvatBitmap& c) { SubPaint(c, g.px, g.py); };
    std::unique_ptr<TMorvatBitmap> c = Stack.ComposeView(g.px, g.py, g.sw, g.sh, path, sub);
    if (!c) return {};
    QImage composite = ToRgb(*c);
    // The preview goes in before the stretch, so it is scaled exactly like the picture. The inner
    // block ends the painter before composite is read.
    if (edit) {
        QPainter painter(&composite);
        edit(painter, g.px, g.py);
    }
    QImage part = composite.scaled(g.dw, g.dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Exclusive-or inverts the picture where the mask is white and leaves it where the mask is
    // black or does not reach. It also cancels the two alpha bytes, 0xFF ^ 0xFF = 0, so the alpha
    // is set again.
    if (MaskEnabled && Mask && Mask->HasPixels()) {
        const QImage mask = ToRgb(*Mask)
                                .copy(g.px, g.py, g.sw, g.sh)
                                .scaled(g.dw, g.dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int32_t y = 0; y < g.dh; ++y) {
            auto* d = reinterpret_cast<uint32_t*>(part.scanLine(y));
            const auto* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
            for (int32_t x = 0; x < g.dw; ++x)
                d[x] = (d[x] ^ m[x]) | 0xFF000000u;
        }
    }
    QPainter painter(&part);
    if (OnPaintRange) OnPaintRange(*this, painter, g.dx, g.dy);
    if (Grid) DrawGrid(painter, g);
    if (OnPaintVector) OnPaintVector(painter, g.dx, g.dy, 0, 0);
    return part;
}

void TPLayerImage::SubPaint(TMorvatBitmap& c, int32_t px, int32_t py) {
    TMorvatBitmap* picture = SubBitmap1.get();
    TMorvatBitmap* mask = SubBitmap2.get();
    if (!picture || !mask || !picture->HasPixels() || !mask->HasPixels()) return;
    int32_t dx, dy, sx, sy, w, h;
    if (SubRectMode) {
        dx = px > SubRect.Left ? 0 : SubRect.Left - px;
        sx = px > SubRect.Left ? px : SubRect.Left;
        dy = py > SubRect.Top ? 0 : SubRect.Top - py;
        sy = py > SubRect.Top ? py : SubRect.Top;
        w = std::min(SubRect.Right - sx, c.Width - dx);
        h = std::min(SubRect.Bottom - sy, c.Height - dy);
    } else {
        const int32_t x = SubPosition.x(), y = SubPosition.y();
        // When the view starts inside the picture, the offset moves to the source: with px 10, an
        // x of 4 gives sx 6 and dx 0, while an x of 15 gives sx 0 and dx 5.
        dx = px > x ? 0 : x - px;
        sx = px > x ? px - x : 0;
        dy = py > y ? 0 : y - py;
        sy = py > y ? py - y : 0;
        w = std::min({picture->Width - sx, c.Width - dx});
        h = std::min({picture->Height - sy, c.Height - dy});
    }
    if (w < 1 || h < 1 || sx < 0 || sy < 0) return;
    RGBQUAD colors[256];
    c.GetColors(0, 256, colors);
    TMorvatBitmap t;
    if (!t.Create(w, h, c.BitsPerPixel, c.BitsPerPixel == 8 ? colors : nullptr)) return;
    // Black mask pixels show the picture, white ones keep c. This step blackens c under the black
    // mask, t becomes the picture blackened under the white mask, and the final or joins them.
    // Working in t leaves SubBitmap1 unchanged.
    c.RopCopyRect(dx, dy, w, h, *mask, sx, sy, SRCAND);
    t.RopCopyRect(0, 0, w, h, *mask, sx, sy, NOTSRCCOPY);
    t.RopCopyRect(0, 0, w, h, *picture, sx, sy, SRCAND);
    c.RopCopyRect(dx, dy, w, h, t, 0, 0, SRCPAINT);
}

QImage TPLayerImage::PaintTop() {
    if (paintTopRunning || !Bitmap || !Bitmap->HasPixels()) return picture_;
    Guard guard(paintTopRunning);
    QImage canvas(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    canvas.fill(Color);
    const TLayerViewGeometry g = ViewGeometry();
    QImage part = ComposePart(g);
    if (!part.isNull()) {
        if (OnPaintDirectly) {
            QPainter direct(&part);
            OnPaintDirectly(direct, 0, 0, g.dw, g.dh);
        }
        QPainter painter(&canvas);
        painter.drawImage(0, 0, part);
    }
    picture_ = canvas;
    drawn_ = QRegion();
    return canvas;
}

// picture_ must match the control's size, so after a resize the whole is composed first. That
// clears drawn_, which is why the new area is added afterwards.
void TPLayerImage::Put(const QImage& image, QPoint at) {
    if (picture_.size() != size()) PaintTop();
    QPainter painter(&picture_);
    painter.drawImage(at, image);
    const QRect area(at, image.size());
    drawn_ += area;
    update(area);
}

bool TPLayerImage::PaintRect(const TLayerRect& rect, bool quiet, bool edits,
                             const std::function<void(QPainter&, int32_t x, int32_t y)>& edit) {
    if (!Bitmap || !Bitmap->HasPixels()) return false;
    TLayerViewGeometry g;
    // A rectangle out of view counts as success, as there is nothing to repaint; false is left for
    // a missing bitmap or a failed composition.
    if (!RectGeometry(rect, g)) return true;
    QImage part = ComposePart(g, edit);
    if (part.isNull()) return false;
    Put(part, QPoint(g.dx, g.dy));
    if (OnLayerGridRectPaint) OnLayerGridRectPaint(*Bitmap, g.px, g.py, g.sw, g.sh);
    // With a preview or the sub picture showing, part holds pixels that no layer has, and a full
    // view fed from it would keep them.
    if (!edits && !quiet && !(SubEnabled && SubVisible) && OnFullViewRectPaint)
        OnFullViewRectPaint(part, g.px, g.py, g.sw, g.sh);
    return true;
}

bool TPLayerImage::RectPaint(const TLayerRect& rect, bool quiet) {
    return PaintRect(rect, quiet, false, {});
}

bool TPLayerImage::RectEditPaint(const TLayerRect& rect,
                                 const std::function<void(QPainter&, int32_t x, int32_t y)>& edit) {
    return PaintRect(rect, true, true, edit);
}

void TPLayerImage::PaintImageEdit(const std::function<void(TPLayerImage&, QPainter&)>& event) {
    const TLayerViewGeometry g = ViewGeometry();
    if (g.dw < 1 || g.dh < 1) return;
    if (picture_.size() != size()) PaintTop();
    // The copy starts from what was last drawn, earlier overlays included, so overlays add up
    // until their place is composed anew.
    QImage memory = picture_.copy(0, 0, g.dw, g.dh);
    if (event) {
        QPainter painter(&memory);
        event(*this, painter);
    }
    Put(memory, QPoint(0, 0));
}

// Both edges are converted instead of the width, so neighbouring rectangles meet without gaps: at
// 1:2 and position 0, left 1 and width 3 give 0 to 2, where halving the width would give 1.
QRect TPLayerImage::BitmapRectToControl(const QRect& r) {
    const int32_t left = BitmapToCanvasX(r.left()), right = BitmapToCanvasX(r.left() + r.width());
    const int32_t top = BitmapToCanvasY(r.top()), bottom = BitmapToCanvasY(r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

void TPLayerImage::OutlineBitmapRgn(bool) {
    // The kit's outline and the framed region look alike here.
    StepOutline();
}

// The phase runs from 0 to 7. The frame replaces pixels of the bitmap and the old ones are not
// kept here, so a caller that needs them must save them first.
void TPLayerImage::WAOutlineBitmapRgn(TMorvatBitmap& bitmap, bool) {
    if (!bitmap.HasPixels() || !bitmap.HasRegion()) return;
    FramePhase = (FramePhase + 1) % 8;
    DrawRegionFrame(bitmap, FramePhase);
}

QImage TPLayerImage::FullViewPaint(int32_t n, int32_t d) {
    if (fullViewRunning || !Bitmap || !Bitmap->HasPixels() || n < 1 || d < 1) return {};
    Guard guard(fullViewRunning);
    const int32_t dw = int32_t(int64_t(Bitmap->Width) * n / d);
    const int32_t dh = int32_t(int64_t(Bitmap->Height) * n / d);
    if (dw < 1 || dh < 1) return {};
    // The source is cut back to what the drawn size covers: 10 columns at 1/4 give dw 2 and sw 8,
    // so each drawn pixel stands for exactly four.
    const int32_t sw = int32_t(int64_t(dw) * d / n), sh = int32_t(int64_t(dh) * d / n);
    std::unique_ptr<TMorvatBitmap> c = Stack.ComposeView(0, 0, sw, sh, TComposePath::Blit);
    if (!c) return {};
    QImage full = ToRgb(*c);
    if (OnPaintVector) {
        QPainter painter(&full);
        OnPaintVector(painter, 0, 0, -1, -1);
    }
    return full.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TPLayerImage::Paint(QPainter& painter, const QRegion& dirty) {
    if (width() < 1 || height() < 1) return;
    // A stack with a single layer is painted the normal way even when deactivated. Neither this
    // branch nor the empty one below emits OnPaint.
    if (!Stack.Activated && Stack.Count() > 1) {
        painter.fillRect(rect(), Color);
        if (!cached_.isNull()) painter.drawImage(0, 0, cached_);
        return;
    }
    if (!Bitmap || !Bitmap->HasPixels()) {
        painter.fillRect(rect(), Color);
        return;
    }
    // What a partial repaint or the overlay hook drew is shown as it
    // stands; anything more is composed afresh.
    const bool partial =
        !drawn_.isEmpty() && picture_.size() == size() && (dirty - drawn_).isEmpty();
    // Cleared only after the test above has used it; a record that outlived this paint could let a
    // later one show an outdated picture.
    drawn_ = QRegion();
    painter.drawImage(0, 0, partial ? picture_ : PaintTop());
    DrawOutline(painter);
    emit OnPaint();
}

// ---- activation -------------------------------------------------------------------

bool TPLayerImage::Deactivate() {
    // The callback returns false for a null picture. cached_ keeps the size and position of this
    // moment; later resizes and scrolls do not compose it again.
    const bool ok = Stack.Deactivate([this] {
        const TLayerViewGeometry g = ViewGeometry();
        cached_ = ComposePart(g);
        return !cached_.isNull();
    });
    if (!ok) cached_ = {};
    update();
    return ok;
}

bool TPLayerImage::Activate() {
    cached_ = {};
    const bool ok = Stack.Activate();
    update();
    return ok;
}

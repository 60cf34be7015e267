/*
 * Draws a zoomed, scrolled bitmap, with an XOR mask, grid, cross and stitch symbols over it. The
 * bitmaps are either an array the view owns, where element 0 is the picture and element 1 its
 * stitch codes, or a single one lent through SetBitmap. PositionChange derives SourceRow and
 * PaintOffsetY, on which the vertical coordinate conversions and the painting rest. PaintBottom
 * renders the whole control into picture_, RectPaint and RectEditPaint patch it through Put, and
 * Paint shows it. Symbols live in MarkBitmap, which must be created and then filled by SetMark
 * after the codes and the stitch table are set.
 */
#include "TPKnitImage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A bitmap as shown: picture rows from the top.
QImage PictureImage(const TMorvatBitmap& bitmap) {
    // 32 bits a pixel let Compose read and write the rows directly as uint32_t.
    QImage image = bitmap.Image().convertToFormat(QImage::Format_RGB32);
    return bitmap.BottomUp ? image.mirrored(false, true) : image;
}

// Grid line places from the origin p over extent screen pixels; none below
// 5 pixels a cell.
std::vector<int32_t> Lines(double p, double gap, int32_t zi, int32_t zo, int32_t extent) {
    std::vector<int32_t> out;
    // A gap of zero or less would also keep the loop below from ever ending.
    if (gap <= 0 || zi * gap / zo < 5) return out;
    // r is how far p lies past the last grid line. With p 7, gap 5 and zoom 8 to 1, r is 2, so the
    // first line falls at (5 - 2) * 8 = 24 and the next at 64.
    const double r = p - std::floor(p / gap) * gap;
    for (double c = r > 0 ? (gap - r) * zi / zo : 0; c < extent; c += zi * gap / zo)
        out.push_back(static_cast<int32_t>(c));
    return out;
}

// The leftmost pixel is the highest bit of its byte: x 10 is found in byte 1 under the mask 0x20.
// There is no range check, so callers clip x and y first.
bool MarkBit(const TMorvatBitmap& mark, int32_t x, int32_t y) {
    return (mark.ScanLine(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void SetMarkBit(TMorvatBitmap& mark, int32_t x, int32_t y, bool on) {
    uint8_t& byte = mark.ScanLine(y)[x >> 3];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    byte = on ? byte | bit : byte & static_cast<uint8_t>(~bit);
}

} // namespace

TPKnitImage::TPKnitImage(QWidget* parent) : TPImage(parent) {
    array_.push_back(std::make_unique<TMorvatBitmap>());
    Show(array_[0].get());
    // Replaces the single element made above, which only served to put the view in its owning
    // state, with three empty ones and shows the first.
    SetArrayCount(3);
    for (auto& element : array_)
        element->SetBottomUp(true);
    MarkBitmap = std::make_unique<TMorvatBitmap>();
}

// The callbacks capture this, and a bitmap lent through SetBitmap can outlive the view, so they
// are removed here.
TPKnitImage::~TPKnitImage() {
    for (auto& element : array_)
        element->OnChange = nullptr;
    if (Bitmap) Bitmap->OnChange = nullptr;
    Bitmap = nullptr;
}

// The previous bitmap keeps its callback. An array element that has once been shown therefore
// still triggers a repaint when it changes, which matters in stitch mode, where element 1 is
// selected but element 0 is drawn.
void TPKnitImage::Show(TMorvatBitmap* bitmap) {
    Bitmap = bitmap;
    if (bitmap) bitmap->OnChange = [this] { PropertyChange(); };
}

// A different count drops all elements with their contents and starts again with empty ones; the
// same count changes nothing. Fails while the view shows a lent bitmap.
bool TPKnitImage::SetArrayCount(int32_t count) {
    if (!OwnsArray() || count < 1) return false;
    if (count == ArrayCount()) return true;
    std::vector<std::unique_ptr<TMorvatBitmap>> fresh;
    for (int32_t i = 0; i < count; ++i)
        fresh.push_back(std::make_unique<TMorvatBitmap>());
    for (auto& element : array_)
        element->OnChange = nullptr;
    array_ = std::move(fresh);
    index_ = 0;
    // Bitmap still points at a freed element until this call.
    Show(array_[0].get());
    return true;
}

void TPKnitImage::SetArrayIndex(int32_t index) {
    if (index == index_ || index < 0 || index >= ArrayCount() || !OwnsArray()) return;
    Show(array_[index].get());
    index_ = index;
    update();
}

// A given bitmap stays the caller's property and replaces the whole array. Null goes back to an
// owned array of one empty element, so Create fails after that until SetArrayCount has made at
// least three.
void TPKnitImage::SetBitmap(TMorvatBitmap* bitmap) {
    if (bitmap && bitmap == Bitmap) return;
    if (bitmap) {
        for (auto& element : array_)
            element->OnChange = nullptr;
        array_.clear();
        index_ = 0;
        Show(bitmap);
    } else {
        if (OwnsArray()) return;
        if (Bitmap) Bitmap->OnChange = nullptr;
        array_.push_back(std::make_unique<TMorvatBitmap>());
        index_ = 0;
        Show(array_[0].get());
    }
    update();
}

// Elements 0 and 1 get the same size because each code cell belongs to one picture pixel; element
// 2 has a size of its own. A failure part way leaves the earlier elements already created.
bool TPKnitImage::Create(int32_t width, int32_t height, int32_t width2, int32_t height2,
                         const RGBQUAD* palette) {
    if (!OwnsArray() || ArrayCount() < 3) return false;
    const int32_t sizes[3][2] = {{width, height}, {width, height}, {width2, height2}};
    for (int i = 0; i < 3; ++i) {
        array_[i]->SetBottomUp(true);
        if (!array_[i]->Create(sizes[i][0], sizes[i][1], 8, palette)) return false;
    }
    CreateMark();
    return true;
}

// The table is borrowed and compared by address only, so it must stay alive while set, and changed
// entries go unnoticed. MarkBitmap is not rebuilt here; SetMark does that.
void TPKnitImage::SetStitch(const std::vector<const TPStitchData*>* table) {
    if (table == stitches_) return;
    stitches_ = table;
    update();
}

void TPKnitImage::SetMarkColor(const QColor& color) {
    if (ParentImage || color == MarkColor) return;
    MarkColor = color;
    update();
}

// Takes a bitmap point and stores control pixels, using the zoom and scroll position of this
// moment. It does not request a repaint.
void TPKnitImage::SetCrossPos(QPoint point) {
    CrossPos = QPoint(BitmapToCanvasX(point.x()), BitmapToCanvasY(point.y()));
}

// The palette must hold 256 entries. Of an owned array, only the element being shown is
// recoloured.
void TPKnitImage::ChangeRGBColors(const RGBQUAD* palette) {
    for (TMorvatBitmap* b : {Bitmap, SubBitmap1.get(), SubBitmap2.get()})
        if (b && b->HasPixels()) b->SetColors(0, 256, palette);
}

// Symbols appear only when one cell is enlarged to exactly the size it has in MarkBitmap. Compose
// then takes its pixels from element 0, although element 1 is selected.
bool TPKnitImage::StitchMode() {
    return index_ == 1 && OwnsArray() && GetZoomIn() == kStitchCell;
}

// ---- position and coordinates --------------------------------------------------------

bool TPKnitImage::PositionChange() {
    if (!Bitmap || !Bitmap->HasPixels()) return false;
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    const int32_t rows = height() * zo / zi, bh = Bitmap->Height;
    int32_t offset, source;
    if (bh < rows) {
        offset = height() - bh * zi / zo;
        source = 0;
    } else {
        offset = zi > 1 ? height() - rows * zi / zo : 0;
        source = bh - PositionY - rows;
    }
    const bool changed = offset != PaintOffsetY || source != SourceRow;
    PaintOffsetY = offset;
    SourceRow = source;
    return changed;
}

// Only this path emits the signal. PaintBottom and RectPart also refresh the position but ignore
// the result, so a change they find first is not announced.
void TPKnitImage::PropertyChange() {
    if (PositionChange()) emit OnPositionChange();
    update();
}

int32_t TPKnitImage::BitmapToCanvasX(int32_t x) {
    return (x - PositionX) * GetZoomIn() / GetZoomOut();
}
int32_t TPKnitImage::BitmapToCanvasY(int32_t y) {
    return (y - SourceRow) * GetZoomIn() / GetZoomOut() + PaintOffsetY;
}
int32_t TPKnitImage::CanvasToBitmapX(int32_t x) {
    return x * GetZoomOut() / GetZoomIn() + PositionX;
}
// With offset 1, source row 74 and zoom 4 to 1, control y 21 gives 20 / 4 + 74 = row 79. The
// values are those of the last PositionChange.
int32_t TPKnitImage::CanvasToBitmapY(int32_t y) {
    return (y - PaintOffsetY) * GetZoomOut() / GetZoomIn() + SourceRow;
}

// Without CoordinationTransfer or a picture the point comes back unchanged, in control pixels.
QPoint TPKnitImage::ConvertMouse(QPoint point) {
    if (!CoordinationTransfer || !Bitmap || !Bitmap->HasPixels()) return point;
    return QPoint(CanvasToBitmapX(point.x()), CanvasToBitmapY(point.y()));
}

// ---- painting ------------------------------------------------------------------------

void TPKnitImage::PlaceOrigin(Part& part, int32_t l, int32_t t) {
    part.ox = part.sx;
    part.oy = part.sy;
    part.refHeight = Bitmap ? Bitmap->Height : 0;
    TPImage* parent = ParentImage;
    if (!parent) return;
    // The grid and the marks run on in the parent's bitmap: this view's
    // place against the parent's gives its first column and row there.
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    // Screen distances are turned into cells with this view's zoom, so the result fits only a
    // parent shown at the same zoom.
    const QPoint view = mapToGlobal(QPoint(0, 0)), other = parent->mapToGlobal(QPoint(0, 0));
    const int32_t parentRows = parent->Bitmap ? parent->Bitmap->Height : 0;
    part.ox = (view.x() - other.x()) * zo / zi + parent->PositionX + l;
    part.oy = parentRows - parent->PositionY - parent->height() * zo / zi +
              (view.y() - other.y()) * zo / zi + t;
    // Integer division rounds toward zero: a view starting 3 pixels above its parent at zoom 8 to
    // 1 would get a difference of 0 rows instead of -1.
    if (other.y() > view.y()) --part.oy;
    part.refHeight = parentRows;
}

void TPKnitImage::DrawGrid(QPainter& painter, const Part& part) {
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    const TPImage& grid = ParentImage ? *ParentImage : *this;
    // gy0 is the number of reference rows below the part, so horizontal lines stay in place
    // whatever part is drawn. For 100 rows, a part of 26 rows from row 74 gives 0 and puts the
    // first line on the bottom pixel row.
    const double gx = part.ox, gy0 = part.refHeight - part.srcH - part.oy;
    auto pass = [&](double gapX, double gapY, const QColor& color) {
        if (zi * gapX / zo < 5 || zi * gapY / zo < 5) return;
        painter.setPen(QPen(color, 1));
        for (int32_t c : Lines(gx, gapX, zi, zo, part.dstW))
            painter.drawLine(c, 0, c, part.dstH);
        // Rows count from the bottom.
        for (int32_t c : Lines(gy0, gapY, zi, zo, part.dstH))
            painter.drawLine(0, part.dstH - 1 - c, part.dstW, part.dstH - 1 - c);
    };
    pass(grid.GridGapX, grid.GridGapY, grid.GridColor);
    // The coarse lines go over the fine ones and can appear without them: at zoom 2 a gap of 1 is
    // too narrow to draw, but a GridMark of 10 makes it 20 pixels.
    if (grid.GridMark > 0)
        pass(grid.GridMark * grid.GridGapX, grid.GridMark * grid.GridGapY, grid.GridMarkColor);
}

// The cross position is a control point; origin is where the part's
// picture lands on the control.
void TPKnitImage::DrawCross(QPainter& painter, QPoint origin, const Part& part) {
    if (!CrossLine || !CrossLineVisible) return;
    const QPoint c = CrossPos - origin;
    painter.save();
    // This mode inverts whatever lies beneath, so the pen colour has no effect, and the pixel
    // where the two lines meet is inverted twice and keeps its colour. The restore keeps the mode
    // away from the handlers that paint next.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(c.x(), 0, c.x(), part.dstH);
    painter.drawLine(0, c.y(), part.dstW, c.y());
    painter.restore();
}

// Maps a pixel of the stretched part back to MarkBitmap. Places outside it count as no ink, since
// a parent's origin can make them negative or too large. The 64-bit product keeps large parts from
// overflowing.
bool TPKnitImage::MarkInk(const Part& part, int32_t x, int32_t y) const {
    const int32_t w = part.srcW * kStitchCell, h = part.srcH * kStitchCell;
    const int32_t mx = part.ox * kStitchCell + int32_t(int64_t(x) * w / part.dstW);
    const int32_t my = part.oy * kStitchCell + int32_t(int64_t(y) * h / part.dstH);
    return mx >= 0 && my >= 0 && mx < MarkBitmap->Width && my < MarkBitmap->Height &&
           MarkBit(*MarkBitmap, mx, my);
}

// Builds one part of the view in a fixed order: picture, mask, edit preview, stretch, grid, cross,
// handlers, symbols. Both the full and the partial paints use it, so they agree where they meet.
// Returns a null image when there is nothing to draw.
QImage TPKnitImage::Compose(const Part& part, QPoint at, bool events, Marks marks,
                            const std::function<void(QPainter&, int32_t, int32_t)>& edit) {
    if (part.srcW < 1 || part.srcH < 1 || part.dstW < 1 || part.dstH < 1) return {};
    const bool stitch = StitchMode();
    TMorvatBitmap* source = stitch ? array_[0].get() : Bitmap;
    if (!source || !source->HasPixels()) return {};
    // At bitmap scale first: the mask and a preview are drawn stitch by
    // stitch, then the whole is stretched once.
    QImage image = PictureImage(*source).copy(part.sx, part.sy, part.srcW, part.srcH);
    if (MaskEnabled && Mask && Mask->HasPixels()) {
        // Where the mask is smaller than the picture, copy fills the rest with zero, and XOR with
        // zero leaves those pixels as they are.
        const QImage mask = PictureImage(*Mask).copy(part.sx, part.sy, part.srcW, part.srcH);
        for (int32_t y = 0; y < part.srcH; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const auto* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
            for (int32_t x = 0; x < part.srcW; ++x)
                row[x] ^= m[x] & 0x00FFFFFFu;
        }
    }
    if (edit) {
        QPainter painter(&image);
        // The callback paints at bitmap scale on the cut-out part and must subtract the given
        // column and row from its bitmap coordinates.
        edit(painter, part.sx, part.sy);
    }
    // Fast transformation repeats or drops whole pixels, so no blended colours arise between
    // stitches.
    image = image.scaled(part.dstW, part.dstH, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    {
        QPainter painter(&image);
        if (ParentGrid()) DrawGrid(painter, part);
        DrawCross(painter, at, part);
        if (events && OnPaintLocate) OnPaintLocate(painter);
        if (events && OnPaintZoom) OnPaintZoom(painter);
    }
    // Done last, after the painter has ended, so a symbol also inverts grid and cross pixels under
    // it.
    if (marks == Marks::Invert && stitch && MarkBitmap->HasPixels())
        for (int32_t y = 0; y < part.dstH; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int32_t x = 0; x < part.dstW; ++x)
                if (MarkInk(part, x, y)) row[x] ^= 0x00FFFFFFu;
        }
    return image;
}

QImage TPKnitImage::PaintBottom() {
    const int32_t w = width(), h = height();
    QImage canvas(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    canvas.fill(Color);
    if (Bitmap && Bitmap->HasPixels()) {
        PositionChange();
        const int32_t zi = GetZoomIn(), zo = GetZoomOut();
        Part part;
        part.sx = PositionX;
        part.sy = SourceRow;
        part.srcW = std::min(w * zo / zi, Bitmap->Width - part.sx);
        part.srcH = std::min(h * zo / zi, Bitmap->Height - part.sy);
        // Whole groups of zo source pixels make the target size exact: at 1 to 3, 100 columns are
        // cut to 99 and give 33 pixels. What the picture does not cover keeps the background
        // colour.
        if (zo > 1) {
            part.srcW -= part.srcW % zo;
            part.srcH -= part.srcH % zo;
        }
        part.dstW = part.srcW * zi / zo;
        part.dstH = part.srcH * zi / zo;
        PlaceOrigin(part, 0, 0);
        const QImage image = Compose(part, QPoint(0, PaintOffsetY), true, Marks::Invert);
        if (!image.isNull()) {
            QPainter painter(&canvas);
            painter.drawImage(0, PaintOffsetY, image);
        }
    }
    picture_ = canvas;
    // The whole picture is new, so no patches from Put are pending.
    drawn_ = QRegion();
    return canvas;
}

// Clips a rectangle in bitmap cells to the visible area and returns the part and its place on the
// control. The caller must have checked that Bitmap has pixels. False means there is nothing to
// paint.
bool TPKnitImage::RectPart(const QRect& rect, Part& part, QPoint& at) {
    PositionChange();
    const int32_t px = PositionX, sr = SourceRow, bw = Bitmap->Width, bh = Bitmap->Height;
    const int32_t left = rect.left(), top = rect.top();
    const int32_t right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    if (left >= bw || right < px || top >= bh || bottom < sr) return false;
    const int32_t zi = GetZoomIn(), zo = GetZoomOut();
    const int32_t maxW = std::min(bw - px, width() * zo / zi);
    const int32_t maxH = std::min(bh - sr, height() * zo / zi);
    int32_t l = std::max(left - px, 0), t = std::max(top - sr, 0);
    int32_t r = std::min(right - px, maxW), b = std::min(bottom - sr, maxH);
    // Edges move down to multiples of zo, counted from the first visible column and row, so a
    // partial paint samples the same pixels as PaintBottom. At zo 4 a left edge of 5 becomes 4.
    if (zo > 1) l -= l % zo, t -= t % zo, r -= r % zo, b -= b % zo;
    part = Part{px + l, sr + t, r - l, b - t, (r - l) * zi / zo, (b - t) * zi / zo};
    PlaceOrigin(part, l, t);
    at = QPoint(l * zi / zo, t * zi / zo + PaintOffsetY);
    return part.srcW > 0 && part.srcH > 0;
}

void TPKnitImage::Put(const QImage& image, QPoint at) {
    // Must come before the patch, because PaintBottom replaces picture_ and clears drawn_. It runs
    // when the control was resized or never painted.
    if (picture_.size() != size()) PaintBottom();
    QPainter painter(&picture_);
    painter.drawImage(at, image);
    const QRect area(at, image.size());
    // Paint relies on this region to tell that picture_ is already up to date where the repaint
    // will fall.
    drawn_ += area;
    update(area);
}

bool TPKnitImage::RectPaint(const QRect& rect) {
    if (!Bitmap || !Bitmap->HasPixels()) return false;
    const bool masked = MaskEnabled;
    if (masked && (!Mask || !Mask->HasPixels())) return false;
    Part part;
    QPoint at;
    if (!RectPart(rect, part, at)) return false;
    // Masked, the symbols go over the control in the mark colour instead
    // of inverting the picture.
    QImage image = Compose(part, at, false, masked ? Marks::None : Marks::Invert);
    if (image.isNull()) return false;
    if (masked && StitchMode() && MarkBitmap->HasPixels()) {
        // The ink is combined by XOR, so the mark colour appears as such only over black; red
        // 0xFF0000 over white gives 0x00FFFF.
        const uint32_t ink = MarkColor.rgb() & 0x00FFFFFFu;
        for (int32_t y = 0; y < part.dstH; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int32_t x = 0; x < part.dstW; ++x)
                if (MarkInk(part, x, y)) row[x] ^= ink;
        }
    }
    Put(image, at);
    return true;
}

// Shows a preview that exists only in picture_: edit draws on a copy, the bitmap stays as it was,
// and the next full paint removes it.
bool TPKnitImage::RectEditPaint(const QRect& rect,
                                const std::function<void(QPainter&, int32_t x, int32_t y)>& edit) {
    if (!Bitmap || !Bitmap->HasPixels()) return false;
    if (MaskEnabled && (!Mask || !Mask->HasPixels())) return false;
    Part part;
    QPoint at;
    // One more cell on each side leaves room for edit strokes that reach past the rectangle and
    // repairs what an earlier preview left there.
    if (!RectPart(rect.adjusted(-1, -1, 1, 1), part, at)) return false;
    const QImage image = Compose(part, at, false, Marks::Invert, edit);
    if (image.isNull()) return false;
    Put(image, at);
    return true;
}

QImage TPKnitImage::FullViewPaint(int32_t n, int32_t d) {
    if (!Bitmap || !Bitmap->HasPixels() || n < 1 || d < 1) return {};
    const int32_t dw = int32_t(int64_t(Bitmap->Width) * n / d);
    const int32_t dh = int32_t(int64_t(Bitmap->Height) * n / d);
    if (dw < 1 || dh < 1) return {};
    // Goes back from the rounded target size to the source pixels it stands for: 100 columns at 1
    // to 3 give 33 pixels, taken from 99 columns.
    const int32_t sw = int32_t(int64_t(dw) * d / n), sh = int32_t(int64_t(dh) * d / n);
    return PictureImage(*Bitmap)
        .copy(0, 0, sw, sh)
        .scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Converts both edges rather than the width, so adjoining rectangles still meet after rounding. At
// 1 to 3, unscrolled, column 2 with width 2 runs from 0 to 1, whereas the width alone would round
// to 0.
QRect TPKnitImage::BitmapRectToControl(const QRect& r) {
    const int32_t left = BitmapToCanvasX(r.left()), right = BitmapToCanvasX(r.left() + r.width());
    const int32_t top = BitmapToCanvasY(r.top()), bottom = BitmapToCanvasY(r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

void TPKnitImage::OutlineBitmapRgn(bool) {
    // The kit's outline and the framed region look alike here.
    StepOutline();
}

void TPKnitImage::Paint(QPainter& painter, const QRegion& dirty) {
    if (width() < 1 || height() < 1) return;
    // A partial repaint's picture is shown as it stands; anything more is
    // painted afresh.
    const bool partial = !drawn_.isEmpty() && picture_.size() == size() &&
                         (dirty - drawn_).isEmpty();
    // Patches count for one paint only; a later repaint without a new Put renders everything
    // again. The outline goes straight to the control and never into picture_.
    drawn_ = QRegion();
    painter.drawImage(0, 0, partial ? picture_ : PaintBottom());
    DrawOutline(painter);
    emit OnPaint();
}

// ---- marks -----------------------------------------------------------------------------

bool TPKnitImage::CreateMark() {
    TMorvatBitmap* picture = Element(0);
    if (!picture || !picture->HasPixels()) return false;
    return MarkBitmap->Create(picture->Width * kStitchCell, picture->Height * kStitchCell, 1,
                              nullptr);
}

// Takes mark pixels, not cells, and clips to the bitmap. A cleared bit means no ink to MarkInk.
void TPKnitImage::Blacken(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t right = std::min(x + w, MarkBitmap->Width);
    const int32_t bottom = std::min(y + h, MarkBitmap->Height);
    for (int32_t row = std::max(y, 0); row < bottom; ++row)
        for (int32_t col = std::max(x, 0); col < right; ++col)
            SetMarkBit(*MarkBitmap, col, row, false);
}

// Only the right and lower edges are clipped, so the cell must not be negative. A picture that is
// not one bit deep gives no ink and just clears its area.
void TPKnitImage::CopyPicture(const TPStitchData& entry, int32_t cellX, int32_t cellY) {
    const TMorvatBitmap& picture = entry.Picture;
    const int32_t x0 = cellX * kStitchCell, y0 = cellY * kStitchCell;
    // The picture and one more column and row, which lie outside it: black.
    for (int32_t y = 0; y <= picture.Height && y0 + y < MarkBitmap->Height; ++y)
        for (int32_t x = 0; x <= picture.Width && x0 + x < MarkBitmap->Width; ++x) {
            const bool ink = x < picture.Width && y < picture.Height && picture.BitsPerPixel == 1 &&
                             MarkBit(picture, x, y);
            SetMarkBit(*MarkBitmap, x0 + x, y0 + y, ink);
        }
}

// Draws the symbols for cells from up to, but not including, to in one picture row. The range must
// lie within the code bitmap's width, as the row is read without a check.
void TPKnitImage::MarksFromRow(int32_t y, int32_t from, int32_t to, bool clearFirst) {
    TMorvatBitmap& codes = *array_[1];
    const uint8_t* row = codes.ScanLine(PictureToStoredRow(codes, y));
    auto entry = [&](int32_t i) -> const TPStitchData* {
        if (!stitches_ || i < 0 || i >= int32_t(stitches_->size())) return nullptr;
        const TPStitchData* data = (*stitches_)[i];
        return data && data->Picture.HasPixels() ? data : nullptr;
    };
    for (int32_t x = from; x < to;) {
        const uint8_t cell = row[x];
        const int32_t code = cell & kStitchCodeBits;
        int32_t step = 1;
        const TPStitchData* data = nullptr;
        // Code 1 picks table entry 1 or 0 by the alternate flag; higher codes are table indexes
        // themselves. A covered cell lies under a neighbour's wider symbol, so it gets none and is
        // not cleared either.
        if (code == 1)
            data = entry((cell & kStitchAlternate) ? 1 : 0);
        else if (code >= 2 && !(cell & kStitchCovered))
            data = entry(code);
        if (data) {
            if (clearFirst)
                Blacken(x * kStitchCell, y * kStitchCell, data->Picture.Width + 1,
                        data->Picture.Height + 1);
            CopyPicture(*data, x, y);
            // The extra pixel makes up whole cells: a picture 2 * kStitchCell - 1 wide spans 2
            // cells, and the next cell is passed over so that it cannot draw on the symbol.
            if (code >= 2) step = std::max(1, (data->Picture.Width + 1) / kStitchCell);
        } else if (clearFirst && code == 0) {
            Blacken(x * kStitchCell, y * kStitchCell, kStitchCell, kStitchCell);
        }
        x += step;
    }
}

// Rebuilds all symbols from the codes without repainting. Everything is blackened first, so the
// rows need no clearing of their own.
bool TPKnitImage::SetMark() {
    if (!MarkBitmap->HasPixels() || ArrayCount() < 2 || !array_[1]->HasPixels()) return false;
    Blacken(0, 0, MarkBitmap->Width, MarkBitmap->Height);
    const int32_t w = std::min(array_[0]->Width, array_[1]->Width);
    const int32_t h = std::min(array_[0]->Height, array_[1]->Height);
    for (int32_t y = 0; y < h; ++y)
        MarksFromRow(y, 0, w, false);
    return true;
}

// Redraws just the given cells, clearing as it goes. A wide symbol that starts left of the
// rectangle is not redrawn, so the rectangle should include its first cell.
bool TPKnitImage::SetMark(const QRect& cells) {
    if (!MarkBitmap->HasPixels() || ArrayCount() < 2 || !array_[1]->HasPixels()) return false;
    const int32_t left = std::max(cells.left(), 0), top = std::max(cells.top(), 0);
    const int32_t right = std::min(cells.left() + cells.width(), array_[1]->Width);
    const int32_t bottom = std::min(cells.top() + cells.height(), array_[1]->Height);
    for (int32_t y = top; y < bottom; ++y)
        MarksFromRow(y, left, right, true);
    return true;
}

// Here code is the table index itself, without the alternate rule of MarksFromRow. The result is
// true even when nothing was drawn, and the view is not repainted.
bool TPKnitImage::DrawMark(int32_t x, int32_t y, int32_t code) {
    if (!MarkBitmap->HasPixels() || !stitches_ || code < 0 || code >= int32_t(stitches_->size()) ||
        !(*stitches_)[code])
        return true;
    CopyPicture(*(*stitches_)[code], x, y);
    return true;
}

bool TPKnitImage::ClearMark(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Stops one pixel short of the block's right and lower edge, the strip that CopyPicture keeps
    // black for a symbol filling its cells.
    if (MarkBitmap->HasPixels())
        Blacken(x * kStitchCell, y * kStitchCell, w * kStitchCell - 1, h * kStitchCell - 1);
    return true;
}

/*
 * Shows bitmaps in widgets, either as a scrolled and zoomed view or stretched to the widget.
 * TPImage keeps its position in bitmap pixels and its zoom as the ratio of ZoomIn to ZoomOut; its
 * setters adjust these, emit OnPositionChange and schedule a paint. For painting, PlanPaint
 * measures the visible part and PaintImage renders the dirty pieces into Offscreen, adds grid and
 * overlays and copies them to the widget. A view with a ParentImage takes its zoom and grid from
 * there, so its own setters for them do nothing. TPStretchImage is independent of all this and
 * fits its whole bitmap to its own size.
 */
#include "TPImage.h"

#include "ViewGeometry.h"
#include "ViewRaster.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <sys/mman.h>
#include <vector>

using namespace ViewGeometry;

namespace {

// Counts the living views. The first one builds the eight frame patterns and the last one to go
// releases them; there is no lock, as widgets live on the GUI thread.
int g_instances = 0;
std::array<QImage, 8> g_patterns;

QImage MakeFramePattern(int n) {
    QImage image(8, 8, QImage::Format_Mono);
    // In a mono image setPixel takes an index into this table: 0 is black, 1 is white.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            image.setPixel(c, r, FramePatternBlack(n, c, r) ? 0 : 1);
    return image;
}

// A view that follows a chain of parents takes the zoom of the last one;
// a chain that comes back on itself stops where it would repeat.
std::vector<TPImage*> ParentChain(TPImage* view) {
    std::vector<TPImage*> chain;
    // The list starts with the nearest parent, leaves the view itself out and is empty without a
    // parent. If A follows B, B follows C and C follows B, the chain of A is B, C. It ends after
    // 64 links at the latest.
    for (TPImage* p = view->ParentImage; p && chain.size() < 64; p = p->ParentImage) {
        if (p == view || std::find(chain.begin(), chain.end(), p) != chain.end()) break;
        chain.push_back(p);
    }
    return chain;
}

// Tall, thin parts go out in bands: the raster engine hands a paint of many
// rows to its thread pool, which costs more than a narrow strip itself.
template <typename Paint> void InBands(const QRect& rect, Paint paint) {
    constexpr int kBand = 48;
    // A part 10 wide and 100 high goes out as bands of 48, 48 and 4 rows; a wide or low one goes
    // out whole.
    if (rect.width() >= 64 || rect.height() <= kBand) {
        paint(rect);
        return;
    }
    for (int y = rect.top(); y <= rect.bottom(); y += kBand)
        paint(QRect(rect.left(), y, rect.width(), std::min(kBand, rect.bottom() + 1 - y)));
}

} // namespace

int32_t PictureToStoredRow(const QuilbaBitmap& bitmap, int32_t row) {
    // The mirroring is its own inverse, so this also turns stored rows into picture rows: at a
    // height of 10, row 0 becomes 9 and row 9 becomes 0.
    return bitmap.BottomUp ? bitmap.Height - 1 - row : row;
}

// ---- TPImage ----------------------------------------------------------------

TPImage::TPImage(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before a paint, so the painting code must cover each
    // dirty pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    resize(105, 105);
    if (g_instances == 0)
        for (int n = 0; n < 8; ++n)
            g_patterns[size_t(n)] = MakeFramePattern(n);
    ++g_instances;
}

TPImage::~TPImage() {
    --g_instances;
    if (g_instances == 0)
        for (QImage& pattern : g_patterns)
            pattern = QImage();
}

int TPImage::InstanceCount() {
    return g_instances;
}

bool TPImage::FramePatternsLoaded() {
    return !g_patterns[0].isNull();
}

// Gives a null image while no view exists, because the patterns live only as long as the views.
QImage TPImage::FramePattern(int n) {
    return g_patterns[size_t(PositiveMod(n, 8))];
}

int32_t TPImage::GetZoomIn() {
    const std::vector<TPImage*> chain = ParentChain(this);
    // Reading also writes: the zoom at the end of the parent chain is stored in this view. Code
    // that reads ZoomIn directly sees the parent's value only after this call; GetZoomOut works
    // the same way.
    if (!chain.empty()) ZoomIn = chain.back()->ZoomIn;
    return ZoomIn;
}

int32_t TPImage::GetZoomOut() {
    const std::vector<TPImage*> chain = ParentChain(this);
    if (!chain.empty()) ZoomOut = chain.back()->ZoomOut;
    return ZoomOut;
}

void TPImage::SetZoom(int32_t zoomIn, int32_t zoomOut, const QPoint* anchor) {
    if (ParentImage) return;
    // A ratio part of 0 would divide by nothing everywhere below.
    if (zoomIn < 1 || zoomOut < 1) return;
    if (zoomIn == ZoomIn && zoomOut == ZoomOut) return;
    const QPoint at = anchor ? *anchor : QPoint(width() / 2, height() / 2);
    const int32_t w = Bitmap ? Bitmap->Width : 0, h = Bitmap ? Bitmap->Height : 0;
    // Both positions are worked out before the new ratio is stored, because the calculation needs
    // the old one too.
    PositionX = ZoomedPosition({PositionX, at.x(), width(), w}, ZoomIn, ZoomOut, zoomIn, zoomOut);
    PositionY = ZoomedPosition({PositionY, at.y(), height(), h}, ZoomIn, ZoomOut, zoomIn, zoomOut);
    ZoomIn = zoomIn;
    ZoomOut = zoomOut;
    if (PositionChange()) emit OnPositionChange();
    Repaint();
}

void TPImage::PositionMoved(bool callPositionChange, bool moved) {
    // PositionChange runs before the signal goes out, so listeners see the position it leaves
    // behind. A true result counts as a move even if the caller changed nothing.
    const bool changed = callPositionChange ? PositionChange() : false;
    if (moved || changed) {
        emit OnPositionChange();
        Repaint();
    }
}

void TPImage::SetPositionX(int32_t x) {
    const int32_t in = GetZoomIn(), out = GetZoomOut();
    x = ClampPosition(x, width(), Bitmap ? Bitmap->Width : 0, in, out, !ParentImage);
    // Unlike SetPositionY, a change of x does not ask PositionChange, and an unchanged x ends here
    // without signal or paint.
    if (x == PositionX) return;
    PositionX = x;
    PositionMoved(false, true);
}

void TPImage::SetPositionY(int32_t y) {
    const int32_t in = GetZoomIn(), out = GetZoomOut();
    y = ClampPosition(y, height(), Bitmap ? Bitmap->Height : 0, in, out, !ParentImage);
    const bool moved = y != PositionY;
    PositionY = y;
    PositionMoved(true, moved);
}

void TPImage::SetPosition(int32_t x, int32_t y) {
    const int32_t in = GetZoomIn(), out = GetZoomOut();
    x = ClampPosition(x, width(), Bitmap ? Bitmap->Width : 0, in, out, !ParentImage);
    y = ClampPosition(y, height(), Bitmap ? Bitmap->Height : 0, in, out, !ParentImage);
    // Both coordinates are stored before PositionMoved runs, so listeners get one signal and never
    // a new x with an old y. With nothing changed, PositionChange is still asked, as it is in
    // SetPositionY.
    if (y != PositionY) {
        PositionX = x;
        PositionY = y;
        PositionMoved(true, true);
    } else if (x != PositionX) {
        PositionX = x;
        PositionMoved(false, true);
    } else {
        PositionMoved(true, false);
    }
}

void TPImage::SetPosition() {
    const int32_t in = GetZoomIn(), out = GetZoomOut();
    PositionX = ResizedPosition(PositionX, width(), Bitmap ? Bitmap->Width : 0, in, out);
    PositionY = ResizedPosition(PositionY, height(), Bitmap ? Bitmap->Height : 0, in, out);
    // The old and new positions are not compared here; the result of PositionChange alone decides
    // whether a signal and a paint follow.
    if (PositionChange()) {
        emit OnPositionChange();
        update();
    }
}

void TPImage::SetGrid(bool value) {
    // A following view refuses this and the other grid setters, since PlanPaint and GridPhase copy
    // the parent's settings over its own.
    if (ParentImage || value == Grid) return;
    Grid = value;
    Repaint();
}

void TPImage::SetGridColor(const QColor& value) {
    if (ParentImage || value == GridColor) return;
    GridColor = value;
    Repaint();
}

void TPImage::SetGridGapX(double value) {
    if (ParentImage || value == GridGapX) return;
    GridGapX = value;
    Repaint();
}

void TPImage::SetGridGapY(double value) {
    if (ParentImage || value == GridGapY) return;
    GridGapY = value;
    Repaint();
}

void TPImage::SetGridMark(int32_t value) {
    if (ParentImage || value == GridMark) return;
    GridMark = value;
    Repaint();
}

void TPImage::SetGridMarkColor(const QColor& value) {
    if (ParentImage || value == GridMarkColor) return;
    GridMarkColor = value;
    Repaint();
}

void TPImage::SetMask(std::unique_ptr<TMorvatBitmap> mask) {
    if (!mask && !Mask) return;
    Mask = std::move(mask);
    // Together with SetMaskEnabled this keeps a rule: MaskEnabled is true only while there is a
    // Mask.
    if (!Mask) MaskEnabled = false;
    Repaint();
}

void TPImage::SetMaskEnabled(bool value) {
    if (value == MaskEnabled) return;
    MaskEnabled = value && Mask;
    Repaint();
}

void TPImage::SetSubEnabled(bool value) {
    if (value == SubEnabled) return;
    SubEnabled = value;
    // The two bitmaps exist only while SubEnabled is set. Switching off drops their contents, and
    // switching on again starts with new ones.
    SubBitmap1.reset();
    SubBitmap2.reset();
    if (value) {
        SubBitmap1 = std::make_unique<TMorvatBitmap>();
        SubBitmap2 = std::make_unique<TMorvatBitmap>();
    }
}

void TPImage::SetSubVisible(bool value) {
    if (value == SubVisible) return;
    SubVisible = value;
    update();
}

void TPImage::SetCrossLine(bool value) {
    if (value == CrossLine) return;
    CrossLine = value;
    // Switching off repaints the view to remove the lines; switching on schedules nothing by
    // itself.
    if (!value) update();
}

bool TPImage::LoadFromFile(const QString& fileName) {
    if (!Bitmap) return false;
    const bool ok = Bitmap->LoadFromFile(fileName);
    if (PositionChange()) {
        emit OnPositionChange();
        update();
    }
    return ok;
}

void TPImage::Repaint() {
    update();
}

void TPImage::UpdateCrossStrips(QPoint position) {
    // Each strip is the line's own pixel and one on either side, so x = 50 marks 49 to 51. The
    // strips belong to one position: a moving cross needs its old and its new place marked.
    update(QRect(position.x() - 1, 0, 3, height()));
    update(QRect(0, position.y() - 1, width(), 3));
    if (OffsetY != 0) update(QRect(0, position.y() - OffsetY - 1, width(), 3));
}

// ---- painting -----------------------------------------------------------------

TPImage::TViewPaint TPImage::PlanPaint(int32_t sy, bool limitToBitmap) {
    TViewPaint v;
    v.zoomIn = ZoomPart(GetZoomIn());
    v.zoomOut = ZoomPart(GetZoomOut());
    // Copied at each paint, so a change of the parent's grid reaches this view when it is next
    // painted.
    if (ParentImage) Grid = ParentImage->Grid;
    v.sx = PositionX;
    v.sy = sy;
    v.vw = VisibleExtent(width(), v.zoomIn, v.zoomOut);
    v.vh = VisibleExtent(height(), v.zoomIn, v.zoomOut);
    if (limitToBitmap && Bitmap) {
        v.vw = std::min(v.vw, Bitmap->Width - v.sx);
        v.vh = std::min(v.vh, Bitmap->Height - v.sy);
    }
    if (v.zoomOut > 1) {
        // Zoomed out, each widget pixel stands for zoomOut bitmap pixels, so an incomplete group
        // at the end is dropped: at 1:4, 403 becomes 403 - 3 = 400.
        v.vw -= v.vw % v.zoomOut;
        v.vh -= v.vh % v.zoomOut;
    }
    // A position past the bitmap's edge makes the limited extent negative: width 100 at position
    // 120 gives -20, which becomes 0.
    v.vw = std::max(v.vw, 0);
    v.vh = std::max(v.vh, 0);
    v.cw = ControlExtent(v.vw, v.zoomIn, v.zoomOut);
    v.ch = ControlExtent(v.vh, v.zoomIn, v.zoomOut);
    return v;
}

namespace {

// The view's picture is written whole at its first drawing. As large as a
// screen, it lies in pages of 2 MiB, which the system maps in a few steps
// rather than in a thousand small ones.
QImage NewViewImage(int width, int height) {
    constexpr size_t kLargePage = size_t(2) << 20;
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    if (bytes < kLargePage) return QImage(width, height, QImage::Format_RGB32);
    // Rounds up to whole large pages, because aligned_alloc wants a size that is a multiple of the
    // alignment. 1920 x 1080 takes 8294400 bytes and so four pages, 8388608 bytes.
    const size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    void* data = std::aligned_alloc(kLargePage, rounded);
    if (!data) return QImage(width, height, QImage::Format_RGB32);
#ifdef MADV_HUGEPAGE
    // This is only a hint to the system. If it is refused the memory works as usual, so the result
    // is not looked at.
    madvise(data, rounded, MADV_HUGEPAGE);
#endif
    // QImage uses the block without copying it and calls the function given here when the last
    // image sharing it is gone. Its pixels are undefined until they are rendered.
    return QImage(
        static_cast<uchar*>(data), width, height, bytesPerLine, QImage::Format_RGB32,
        [](void* block) { std::free(block); }, data);
}

} // namespace

bool TPImage::RenderImage(QImage& image, const TViewPaint& v, const QRect& part, bool masked) {
    if (!Bitmap || !Bitmap->HasPixels() || v.cw < 1 || v.ch < 1) return false;
    TViewSource mask;
    if (masked) {
        if (!Mask || !Mask->HasPixels()) return false;
        mask = {&Mask->Kit(), Mask->BottomUp};
    }
    // The image is kept from paint to paint and replaced only when its size or format no longer
    // fits. Just the given part is rendered, so pixels outside it may be out of date and must not
    // be shown.
    if (image.width() != v.cw || image.height() != v.ch || image.format() != QImage::Format_RGB32)
        image = NewViewImage(v.cw, v.ch);
    if (image.isNull()) return false;
    // A view that follows a parent may look past the bitmap's edges.
    if (v.sx < 0 || v.sy < 0) {
        QPainter clear(&image);
        clear.fillRect(part, Color);
    }
    PaintViewNearest(image, QPoint(), part, QSize(v.cw, v.ch), {&Bitmap->Kit(), Bitmap->BottomUp},
                     QRect(v.sx, v.sy, v.vw, v.vh), masked ? &mask : nullptr);
    return true;
}

QPointF TPImage::GridPhase(const TViewPaint& v, bool bottomOrigin) {
    const int32_t in = v.zoomIn, out = v.zoomOut;
    const int32_t h = Bitmap ? Bitmap->Height : 0;
    if (!ParentImage) {
        // The bottom phase is the number of bitmap rows below the visible part: a height of 100
        // with 40 rows shown from row 10 leaves 50.
        const double py = bottomOrigin ? double(h) - v.vh - v.sy : double(v.sy);
        return QPointF(v.sx, py);
    }
    TPImage* parent = ParentImage;
    // DrawGrid reads these fields, so they must be copied first. PaintImage makes sure of that by
    // calling this method for an argument of DrawGrid.
    GridColor = parent->GridColor;
    GridGapX = parent->GridGapX;
    GridGapY = parent->GridGapY;
    GridMark = parent->GridMark;
    GridMarkColor = parent->GridMarkColor;
    const QPoint d = mapToGlobal(QPoint(0, 0)) - parent->mapToGlobal(QPoint(0, 0));
    // Makes the parent's grid run on through this view: lying 30 pixels to the right at zoom 3:1
    // is 30 * 1 / 3 = 10 bitmap pixels, added to the parent's position. The 64 bit product cannot
    // overflow.
    const double px = double(int64_t(d.x()) * out / in) + parent->PositionX;
    if (!bottomOrigin) return QPointF(px, double(int64_t(d.y()) * out / in) + parent->PositionY);
    const int64_t parentHeight = parent->Bitmap ? parent->Bitmap->Height : 0;
    const int64_t sy = parentHeight + int64_t(d.y()) * out / in - parent->PositionY -
                       int64_t(parent->height()) * out / in - (d.y() < 0 ? 1 : 0);
    return QPointF(px, double(parentHeight - v.vh - sy));
}

void TPImage::DrawGrid(QPainter& painter, const TViewPaint& v, bool bottomOrigin, QPointF phase) {
    if (!Grid || !GridVisible(GridGapX, GridGapY, v.zoomIn, v.zoomOut)) return;
    auto lines = [&](double gapX, double gapY, const QColor& colour) {
        painter.setPen(QPen(colour, 1));
        for (int32_t x : GridLines(phase.x(), gapX, v.zoomIn, v.zoomOut, v.cw))
            painter.drawLine(x, 0, x, v.ch - 1);
        for (int32_t t : GridLines(phase.y(), gapY, v.zoomIn, v.zoomOut, v.ch)) {
            // Lines counted from the bottom are mirrored into the image: with ch = 100, t = 0
            // becomes row 99.
            const int32_t y = bottomOrigin ? v.ch - 1 - t : t;
            painter.drawLine(0, y, v.cw - 1, y);
        }
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    lines(GridGapX, GridGapY, GridColor);
    // The marked lines come second so that they cover the plain ones they fall on. A gap of 8 with
    // GridMark 5 puts one every 40 bitmap pixels; a GridMark of 0 or less draws none.
    if (GridMark > 0) lines(GridMark * GridGapX, GridMark * GridGapY, GridMarkColor);
    painter.restore();
}

void TPImage::FillBackground(QPainter& painter, const QRect& a, const QRect& b) {
    if (!a.isEmpty()) painter.fillRect(a, Color);
    if (!b.isEmpty()) painter.fillRect(b, Color);
}

void TPImage::DrawInvertedCross(QPainter& painter, int32_t width, int32_t height) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Each pixel hit becomes the inverse of what is there, whatever the pen's colour, so the cross
    // follows the picture beneath it.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 1));
    // Two lines, as the drawing interface draws them: the crossing pixel is
    // inverted twice.
    painter.drawLine(CrossPos.x(), 0, CrossPos.x(), height - 1);
    painter.drawLine(0, CrossPos.y(), width - 1, CrossPos.y());
    painter.restore();
}

QRect TPImage::BitmapRectToControl(const QRect& pictureRect) {
    // Leaves the coordinates as they are, which suits a picture shown 1:1 from its corner.
    // OutlineArea takes the result as widget coordinates.
    return pictureRect;
}

QRegion TPImage::OutlineArea() {
    if (!Bitmap || !Bitmap->HasPixels() || !Bitmap->HasRegion()) return QRegion();
    const QRegion region = *Bitmap->GetRegion(false);
    QRegion shown;
    // In a bottom-up bitmap of height 100 the stored rows 10 to 19 become the picture rows 80 to
    // 89.
    for (const QRect& r : region) {
        // Stored rows to picture rows.
        const QRect picture = Bitmap->BottomUp ? QRect(r.left(), Bitmap->Height - 1 - r.bottom(),
                                                       r.width(), r.height())
                                               : r;
        QRect control = BitmapRectToControl(picture);
        // Zoomed out, a thin part still shows one pixel.
        if (control.width() < 1) control.setWidth(1);
        if (control.height() < 1) control.setHeight(1);
        shown += control;
    }
    // A pixel is inner when its four direct neighbours belong to the region too, so the difference
    // is a ring one pixel wide: 8 pixels for a square of 3 x 3. The widget's rectangle is cut out
    // last, so a region running past the edge gets no outline along that edge.
    const QRegion inner = shown & shown.translated(1, 0) & shown.translated(-1, 0) &
                          shown.translated(0, 1) & shown.translated(0, -1);
    return (shown - inner) & QRegion(rect());
}

void TPImage::DrawOutline(QPainter& painter) {
    if (!OutlineActive) return;
    const QRegion area = OutlineArea();
    if (area.isEmpty()) return;
    // One brush for each phase, made when first needed and shared by all views.
    static std::array<QImage, 8> brushes;
    QImage& brush = brushes[size_t(PositiveMod(FramePhase, 8))];
    if (brush.isNull()) brush = MakeFramePattern(FramePhase).convertToFormat(QImage::Format_RGB32);
    painter.save();
    // A fixed origin makes the pattern run on unbroken from one rectangle or band to the next.
    painter.setBrushOrigin(0, 0);
    const QBrush stripes(brush);
    for (const QRect& r : area)
        InBands(r, [&](const QRect& band) { painter.fillRect(band, stripes); });
    painter.restore();
}

void TPImage::StepOutline() {
    if (!Bitmap || !Bitmap->HasPixels() || !Bitmap->HasRegion()) return;
    // Called for what they store, not for their results: they bring ZoomIn and ZoomOut up to date
    // with the parent chain.
    GetZoomIn();
    GetZoomOut();
    // Each call moves the pattern on by one of eight phases, 7 going back to 0, so the outline
    // seems to run when this is called repeatedly.
    FramePhase = (FramePhase + 1) % 8;
    OutlineActive = true;
    // Only the outline's pixels change.
    update(OutlineArea());
}

bool TPImage::PaintImage(QPainter& painter, const QRegion& dirty, const TViewPaint& v, int32_t top,
                         bool masked, bool bottomOrigin,
                         const std::function<void(QPainter&)>& overlays) {
    if (v.cw < 1 || v.ch < 1) return false;
    // The picture starts at widget row top, while Offscreen starts at 0: with top = 20, widget row
    // 50 is image row 30, and the copy at the end adds top again. Dirty areas outside the picture
    // are not painted here, yet the result is true.
    const QRegion parts = (dirty & QRegion(0, top, v.cw, v.ch)).translated(0, -top);
    if (parts.isEmpty()) return true;
    // All parts are rendered before grid and overlays go on, so no later part can overwrite them.
    // False means there was no picture or no mask to render, and nothing has been painted.
    for (const QRect& part : parts)
        if (!RenderImage(Offscreen, v, part, masked)) return false;
    // Pixels outside the parts may take the overlays too: they are
    // rendered afresh before they are ever copied out. A plain rectangle
    // clips far cheaper than a region.
    QPainter off(&Offscreen);
    off.setClipRect(parts.boundingRect());
    DrawGrid(off, v, bottomOrigin, GridPhase(v, bottomOrigin));
    overlays(off);
    off.end();
    for (const QRect& part : parts)
        InBands(part, [&](const QRect& band) {
            painter.drawImage(band.topLeft() + QPoint(0, top), Offscreen, band);
        });
    return true;
}

void TPImage::Paint(QPainter&, const QRegion&) {}

void TPImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Paint(painter, event->region());
}

// ---- mouse --------------------------------------------------------------------

void TPImage::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    const QPoint p = ConvertMouse(event->position().toPoint());
    emit OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TPImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = ConvertMouse(event->position().toPoint());
    emit OnMouseMove(event->buttons(), event->modifiers(), p.x(), p.y());
}

void TPImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = ConvertMouse(event->position().toPoint());
    emit OnMouseUp(event->button(), event->modifiers(), p.x(), p.y());
    // The test uses the raw widget position, as ConvertMouse may have changed p. A click needs a
    // press seen by this view and a release inside it, and it comes after OnMouseUp.
    if (pressed_ && rect().contains(event->position().toPoint())) emit OnClick();
    pressed_ = false;
}

void TPImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a double click in place of the second press. Passing it on as a press gives
    // listeners a down for each up and lets the second release count as a click too.
    mousePressEvent(event);
    emit OnDblClick();
}

void TPImage::enterEvent(QEnterEvent*) {
    emit OnMouseEnter();
}

void TPImage::leaveEvent(QEvent*) {
    emit OnMouseLeave();
}

// ---- TPStretchImage -----------------------------------------------------------

TPStretchImage::TPStretchImage(QWidget* parent)
    : QWidget(parent), own_(std::make_unique<TMorvatBitmap>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(105, 105);
    Bitmap = own_.get();
}

TPStretchImage::~TPStretchImage() = default;

void TPStretchImage::SetBitmap(TMorvatBitmap* bitmap) {
    // This also catches the view's own bitmap being handed back in, which would otherwise be
    // destroyed below and then used.
    if (bitmap == Bitmap) return;
    if (bitmap) {
        // A bitmap from outside is only borrowed: the caller keeps it and must not destroy it
        // while it is set here.
        own_.reset();
        OwnsBitmap = false;
        Bitmap = bitmap;
    } else {
        // Asked for its own bitmap while it already has one, the view keeps it with its contents.
        if (OwnsBitmap) return;
        own_ = std::make_unique<TMorvatBitmap>();
        OwnsBitmap = true;
        Bitmap = own_.get();
    }
    update();
}

void TPStretchImage::SetZoom(int32_t zoomIn, int32_t zoomOut) {
    if (zoomIn == ZoomIn && zoomOut == ZoomOut) return;
    // The ratio does not scale the view's own drawing, which follows the widget's size; it is only
    // passed on to OnPaintImage.
    ZoomIn = zoomIn;
    ZoomOut = zoomOut;
    update();
}

void TPStretchImage::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) return;
    QPainter painter(this);
    // The callback replaces the built-in drawing altogether. As Qt clears nothing beforehand, it
    // must fill the whole dirty area itself.
    if (OnPaintImage) {
        OnPaintImage(painter, ZoomIn, ZoomOut);
        emit OnPaintEnd();
        return;
    }
    if (!Bitmap || Bitmap->Width < 1 || Bitmap->Height < 1) {
        painter.fillRect(rect(), kBtnFace);
        return;
    }
    if (!Bitmap->HasPixels()) return;
    if (offscreen_.size() != size()) offscreen_ = QImage(size(), QImage::Format_RGB32);
    const QRect dirty = event->rect() & rect();
    // The whole bitmap is mapped to the whole widget, width and height each by its own factor.
    // Only the dirty part is computed, and only that part is copied out, so older pixels elsewhere
    // in offscreen_ never show.
    PaintViewNearest(offscreen_, QPoint(), dirty, size(), {&Bitmap->Kit(), Bitmap->BottomUp},
                     QRect(0, 0, Bitmap->Width, Bitmap->Height));
    painter.drawImage(dirty.topLeft(), offscreen_, dirty);
    emit OnPaintEnd();
}

void TPStretchImage::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    const QPoint p = event->position().toPoint();
    emit OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TPStretchImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseMove(event->buttons(), event->modifiers(), p.x(), p.y());
}

void TPStretchImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseUp(event->button(), event->modifiers(), p.x(), p.y());
    if (pressed_ && rect().contains(p)) emit OnClick();
    pressed_ = false;
}

void TPStretchImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // As in TPImage, the second press of a double click arrives only as this event and is passed
    // on as a press.
    mousePressEvent(event);
    emit OnDblClick();
}

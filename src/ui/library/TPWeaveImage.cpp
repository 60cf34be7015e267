/*
 * Paints the view's own bitmap either once, standing on the bottom edge, or as a repeated tile
 * when Repeat is on. PositionChange turns height, zoom and scroll position into OffsetY, TopRow,
 * RepeatPhase and RepeatGap, which the vertical conversions and the paint paths read, so it has to
 * run before they do. In repeat mode one tile is rendered with its grid and overlays into tile_,
 * and RepeatBitBlt then spreads it with a textured brush. FullViewPaint stands apart and draws the
 * bitmap on a given painter at the zoom passed in.
 */
#include "TPWeaveImage.h"

#include "ViewGeometry.h"
#include "ViewRaster.h"

#include <QPainter>

using namespace ViewGeometry;

TPWeaveImage::TPWeaveImage(QWidget* parent)
    : TPImage(parent), own_(std::make_unique<TMorvatBitmap>()) {
    Bitmap = own_.get();
    Bitmap->OnChange = [this] { PropertyChange(); };
}

TPWeaveImage::~TPWeaveImage() {
    own_->OnChange = nullptr;
    Bitmap = nullptr;
}

bool TPWeaveImage::Create(int32_t width, int32_t height) {
    Bitmap->SetBottomUp(true);
    return Bitmap->Create(width, height, 16, nullptr);
}

void TPWeaveImage::SetBorderColor(const QColor& value) {
    if (value == BorderColor) return;
    BorderColor = value;
    Repaint();
}

void TPWeaveImage::SetRepeat(bool value) {
    if (value == Repeat) return;
    Repeat = value;
    Repaint();
}

bool TPWeaveImage::PositionChange() {
    if (!Bitmap || !Bitmap->HasPixels()) return false;
    const TViewLayout layout = WeaveLayout(Repeat, height(), Bitmap->Height, PositionY, GetZoomIn(),
                                           GetZoomOut(), {OffsetY, TopRow, RepeatPhase, RepeatGap});
    // RepeatPhase and RepeatGap are stored but not compared, so a shift of these two alone emits
    // no OnPositionChange from PropertyChange.
    const bool changed = layout.OffsetY != OffsetY || layout.TopRow != TopRow;
    OffsetY = layout.OffsetY;
    TopRow = layout.TopRow;
    RepeatPhase = layout.RepeatPhase;
    RepeatGap = layout.RepeatGap;
    return changed;
}

void TPWeaveImage::PropertyChange() {
    if (PositionChange()) emit OnPositionChange();
    update();
}

int32_t TPWeaveImage::BitmapToCanvasX(int32_t x) {
    return BitmapToControl(x, GetZoomIn(), GetZoomOut(), PositionX);
}

int32_t TPWeaveImage::BitmapToCanvasY(int32_t y) {
    // With TopRow 10 and RepeatGap 4 the rows are measured from row 6, not row 10.
    const int32_t start = Repeat ? TopRow - RepeatGap : TopRow;
    return BitmapToControl(y, GetZoomIn(), GetZoomOut(), start) + OffsetY;
}

int32_t TPWeaveImage::CanvasToBitmapX(int32_t x) {
    const int32_t in = GetZoomIn(), out = GetZoomOut();
    if (Repeat) return RepeatColumn(x, in, out, PositionX, Bitmap ? Bitmap->Width : 0);
    return ControlToBitmap(x, in, out, PositionX);
}

int32_t TPWeaveImage::CanvasToBitmapY(int32_t y) {
    const int32_t in = GetZoomIn(), out = GetZoomOut();
    if (Repeat)
        return RepeatRow(y, OffsetY, in, out, TopRow, RepeatPhase, Bitmap ? Bitmap->Height : 0);
    return ControlToBitmap(y - OffsetY, in, out, TopRow);
}

QPoint TPWeaveImage::ConvertMouse(QPoint point) {
    if (!CoordinationTransfer || !Bitmap || !Bitmap->HasPixels()) return point;
    return QPoint(CanvasToBitmapX(point.x()), CanvasToBitmapY(point.y()));
}

void TPWeaveImage::SetCrossPos(QPoint point) {
    const QPoint previous = CrossPos;
    // The point comes in bitmap coordinates and is kept in control pixels, so two points that fall
    // on the same pixel when zoomed out cause no repaint.
    CrossPos = QPoint(BitmapToCanvasX(point.x()), BitmapToCanvasY(point.y()));
    if (CrossLine && CrossLineVisible && CrossPos != previous) {
        UpdateCrossStrips(previous);
        UpdateCrossStrips(CrossPos);
    }
}

QRect TPWeaveImage::BitmapRectToControl(const QRect& r) {
    const int32_t left = BitmapToCanvasX(r.left()), right = BitmapToCanvasX(r.left() + r.width());
    const int32_t top = BitmapToCanvasY(r.top()), bottom = BitmapToCanvasY(r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

void TPWeaveImage::OutlineBitmapRgn() {
    StepOutline();
}

void TPWeaveImage::FullViewPaint(QPainter& dc, int32_t zoomIn, int32_t zoomOut) {
    if (!Bitmap || !Bitmap->HasPixels() || zoomIn < 1 || zoomOut < 1) return;
    const int32_t dw = ControlExtent(Bitmap->Width, zoomIn, zoomOut);
    const int32_t dh = ControlExtent(Bitmap->Height, zoomIn, zoomOut);
    const int32_t sw = VisibleExtent(dw, zoomIn, zoomOut), sh = VisibleExtent(dh, zoomIn, zoomOut);
    if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
    // Only the part the painter can show is made.
    QRect shown(0, 0, dw, dh);
    // The rectangle is in the painter's coordinates, so the device's area is mapped back through
    // the transform: with a shift of 100 to the right, a device 300 wide covers columns -100 to
    // 199, and a view 500 wide is cut to 0 to 199.
    if (dc.device())
        shown &= dc.transform().inverted().mapRect(
            QRect(0, 0, dc.device()->width(), dc.device()->height()));
    if (dc.hasClipping()) shown &= dc.clipBoundingRect().toAlignedRect();
    if (shown.isEmpty()) return;
    QImage image(shown.size(), QImage::Format_RGB32);
    if (image.isNull()) return;
    image.fill(Qt::black);
    PaintViewNearest(image, shown.topLeft(), shown, QSize(dw, dh),
                     {&Bitmap->Kit(), Bitmap->BottomUp}, QRect(0, 0, sw, sh));
    dc.drawImage(shown.topLeft(), image);
}

void TPWeaveImage::RepeatBitBlt(QPainter& dest, int32_t x, int32_t y, int32_t width, int32_t height,
                                const QImage& tile, int32_t tileWidth, int32_t tileHeight,
                                int32_t startX, int32_t startY) {
    tileWidth = std::min(tileWidth, tile.width());
    tileHeight = std::min(tileHeight, tile.height());
    // A tile without pixels would never fill a band.
    if (tileWidth < 1 || tileHeight < 1 || width < 1 || height < 1) return;
    // The check above also keeps zero out of the modulo. For a tile 8 wide a start of 19 becomes
    // 3, and the brush origin x - 3 then puts tile column 3 at x.
    startX = PositiveMod(startX, tileWidth);
    startY = PositiveMod(startY, tileHeight);
    // A brush repeats its whole image, so the spare pixels of a larger one have to be cut off or
    // they would show between the copies.
    const QImage piece = tile.width() == tileWidth && tile.height() == tileHeight
                             ? tile
                             : tile.copy(0, 0, tileWidth, tileHeight);
    dest.save();
    // The brush's origin puts tile pixel (startX, startY) at (x, y).
    dest.setBrushOrigin(x - startX, y - startY);
    dest.fillRect(QRect(x, y, width, height), QBrush(piece));
    dest.restore();
}

void TPWeaveImage::PaintCrossLineHook(QPainter& painter) {
    if (CrossLineVisible && CrossLine && OnPaintCrossLine) OnPaintCrossLine(painter);
}

void TPWeaveImage::Paint(QPainter& painter, const QRegion& dirty) {
    if (!Bitmap || !Bitmap->HasPixels() || width() <= 0 || height() <= 0) return;
    if (Repeat)
        PaintRepeatBottom(painter, dirty, MaskEnabled);
    else
        PaintBottom(painter, dirty, MaskEnabled);
}

void TPWeaveImage::PaintBottom(QPainter& painter, const QRegion& dirty, bool masked) {
    const TViewPaint v = PlanPaint(TopRow, true);
    const int32_t W = width(), H = height();
    FillBackground(painter, QRect(v.cw, H - v.ch, W - v.cw, v.ch), QRect(0, 0, W, H - v.ch));
    const bool painted = PaintImage(painter, dirty, v, OffsetY, masked, true, [&](QPainter& off) {
        // Without a mask the cross line lies under what the two other hooks draw; with one it lies
        // over it.
        if (!masked) PaintCrossLineHook(off);
        if (OnPaintLocate) OnPaintLocate(off);
        if (OnPaintZoom) OnPaintZoom(off);
        if (masked) PaintCrossLineHook(off);
    });
    if (!painted) return;
    DrawOutline(painter);
    emit OnPaint();
}

void TPWeaveImage::DrawRepeatGrid(QPainter& painter, const TViewPaint& t, QPointF phase) {
    if (!Grid || !GridVisible(GridGapX, GridGapY, t.zoomIn, t.zoomOut)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const bool edgeX = GridPhaseOnLine(phase.x(), GridGapX);
    const bool edgeY = GridPhaseOnLine(phase.y(), GridGapY);
    auto lines = [&](double gapX, double gapY, const QColor& colour) {
        painter.setPen(QPen(colour, 1));
        for (int32_t x : GridLines(phase.x(), gapX, t.zoomIn, t.zoomOut, t.cw, true))
            painter.drawLine(x, 0, x, t.ch - 1);
        for (int32_t d : GridLines(phase.y(), gapY, t.zoomIn, t.zoomOut, t.ch, true)) {
            // Grid distances run up from the bottom: in a tile 40 high, distance 10 is row 29.
            const int32_t y = t.ch - 1 - d;
            painter.drawLine(0, y, t.cw - 1, y);
        }
    };
    // The tile's own edges: the bitmap's edge in the border colour, else
    // an ordinary grid line.
    if (edgeX) {
        painter.setPen(QPen(phase.x() == 0 ? BorderColor : GridColor, 1));
        painter.drawLine(0, 0, 0, t.ch - 1);
    }
    if (edgeY) {
        painter.setPen(QPen(phase.y() == 0 ? BorderColor : GridColor, 1));
        painter.drawLine(0, t.ch - 1, t.cw - 1, t.ch - 1);
    }
    lines(GridGapX, GridGapY, GridColor);
    // Drawn last, the marks cover the plain lines they fall on; with a gap of 2 and a mark of 4
    // they come every 8 bitmap pixels.
    if (GridMark > 0) lines(GridMark * GridGapX, GridMark * GridGapY, GridMarkColor);
    painter.restore();
}

void TPWeaveImage::PaintRepeatBottom(QPainter& painter, const QRegion& dirty, bool masked) {
    const TViewPaint v = PlanPaint(TopRow, false);
    const int32_t W = width(), H = height();
    const int32_t bw = Bitmap->Width, bh = Bitmap->Height;
    TViewPaint t = v;
    // A bitmap 40 wide at position 0 in a view of 100 columns gives a tile of 40 to repeat; one
    // 200 wide at position 50 gives a tile of 100, which fills the width once.
    t.vw = std::min(bw - PositionX, v.vw);
    t.vh = std::min(bh - TopRow, v.vh);
    // Zoomed out, only whole blocks count: 41 columns at zoomOut 4 make a tile of 40.
    if (v.zoomOut > 1) t.vw -= t.vw % v.zoomOut, t.vh -= t.vh % v.zoomOut;
    t.cw = ControlExtent(t.vw, v.zoomIn, v.zoomOut);
    t.ch = ControlExtent(t.vh, v.zoomIn, v.zoomOut);
    FillBackground(painter, QRect(v.cw, H - v.ch, W - v.cw, v.ch), QRect(0, 0, W, H - v.ch));
    // A bitmap narrower or lower than one zoomed-out block has no tile.
    if (t.vw < 1 || t.vh < 1 || t.cw < 1 || t.ch < 1) {
        FillBackground(painter, QRect(0, OffsetY, v.cw, v.ch), QRect());
        return;
    }
    // A bitmap lower than the view is rendered from row 0 and gets its vertical shift from
    // RepeatPhase in the blit below; a higher one starts at TopRow. The tile's own sy stays as it
    // was for the grid phase.
    const int32_t y0 = bh < v.vh ? 0 : TopRow;
    TViewPaint source = t;
    source.sy = y0;
    if (!RenderImage(tile_, source, QRect(0, 0, t.cw, t.ch), masked)) return;
    QPainter off(&tile_);
    // The vertical phase is the number of bitmap rows below the tile: height 300, vh 100 and sy 50
    // leave 150. At 0 the tile ends at the bitmap's edge, which is drawn as a border. Whatever the
    // hooks below add becomes part of the tile and shows in each copy.
    DrawRepeatGrid(off, t, QPointF(GridPhase(t, true).x(), double(bh) - t.vh - t.sy));
    PaintCrossLineHook(off);
    if (OnPaintLocate) OnPaintLocate(off);
    if (OnPaintZoom) OnPaintZoom(off);
    off.end();
    painter.save();
    // The tile was rendered whole, so the dirty region limits only this copying.
    painter.setClipRegion(dirty, Qt::IntersectClip);
    // RepeatPhase counts bitmap rows while the blit counts tile pixels, hence the conversion.
    RepeatBitBlt(painter, 0, OffsetY, v.cw, v.ch, tile_, t.cw, t.ch, 0,
                 BitmapToControl(RepeatPhase, v.zoomIn, v.zoomOut, 0));
    painter.restore();
    DrawOutline(painter);
    emit OnPaint();
}

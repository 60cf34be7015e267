/*
 * Fills weave views with known pictures, renders the control to an image and compares single
 * pixels with the colour of the picture row that should be there. FillRows colours the rows
 * through RowWord, and RowColour predicts the same colour at eight bits a channel, so a wrong
 * pixel tells which row was drawn instead. The layout counts from the bottom: the picture rests on
 * the control's lower edge and leftover pixels appear at the top. Later tests send mouse events,
 * watch repaint regions and log the order of the paint hooks.
 */
#include "TPWeaveImage.h"
#include "ViewTestSupport.h"
#include "WorkArea.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// RGB555 of a row number, so every picture row has its own colour.
uint16_t RowWord(int row) {
    // The low five bits of the row go to red, the next five to green, and blue is fixed at 7: row
    // 33 gives 0x0427. Words stay distinct up to row 1023; row 1024 repeats row 0, so test
    // pictures have to stay within that height.
    return uint16_t(((row & 31) << 10) | (((row >> 5) & 31) << 5) | 7);
}
QRgb RowColour(int row) {
    // Five bits become eight by repeating the top three in the low ones, so 31 gives 255 and 7
    // gives 57. It has to match the view's own conversion exactly, because the tests compare whole
    // pixels.
    auto widen = [](int v) { return (v << 3) | (v >> 2); };
    return qRgb(widen(row & 31), widen((row >> 5) & 31), widen(7));
}

// A weave canvas whose picture row r (from the top) is coloured RowColour(r).
void FillRows(TPWeaveImage& view, int width, int height) {
    // A failed assertion here returns from FillRows alone; the calling test carries on.
    ASSERT_TRUE(view.Create(width, height));
    for (int r = 0; r < height; ++r) {
        // Rows are stored bottom-up, so the picture row has to be turned into a stored row before
        // its scan line is fetched.
        uint8_t* row = view.Bitmap->ScanLine(PictureToStoredRow(*view.Bitmap, r));
        for (int x = 0; x < width; ++x) {
            row[2 * x] = uint8_t(RowWord(r));
            row[2 * x + 1] = uint8_t(RowWord(r) >> 8);
        }
    }
}

TEST(TPWeaveImage, CanvasIsBottomUpSixteenBits) {
    TPWeaveImage view;
    ASSERT_TRUE(view.Create(30, 20));
    EXPECT_TRUE(view.Bitmap->BottomUp);
    EXPECT_EQ(view.Bitmap->BitsPerPixel, 16);
}

TEST(TPWeaveImage, LayoutOfAHundredRowsIn217Pixels) {
    TPWeaveImage view;
    view.resize(50, 217);
    FillRows(view, 30, 100);
    EXPECT_EQ(view.OffsetY, 117);
    EXPECT_EQ(view.TopRow, 0);
    const QPoint bottom(0, 216);
    // At four pixels a row, 217 pixels hold 54 whole rows (216 pixels), and the one left over
    // becomes OffsetY.
    view.SetZoom(4, 1, &bottom);
    EXPECT_EQ(view.OffsetY, 1);
    EXPECT_EQ(view.TopRow, 100 - view.PositionY - 54);
    // PositionY rows lie below the control's bottom row.
    EXPECT_EQ(Picture(view).pixel(10, 216), RowColour(100 - 1 - view.PositionY));
    EXPECT_EQ(Picture(view).pixel(10, 0), kBtnFace.rgb());
}

TEST(TPWeaveImage, AViewAsLargeAsAScreenPaintsEveryRowAndColumn) {
    // Its picture (1400 x 900 pixels) is over 2 MiB, drawn twice.
    TPWeaveImage view;
    view.resize(1400, 900);
    FillRows(view, 1400, 900);
    ASSERT_EQ(view.OffsetY, 0);
    QImage p = Picture(view);
    for (const QPoint at :
         {QPoint(0, 0), QPoint(1399, 0), QPoint(700, 450), QPoint(0, 899), QPoint(1399, 899)})
        EXPECT_EQ(p.pixel(at), RowColour(at.y())) << at.x() << "," << at.y();
    view.SetZoom(2, 1);
    p = Picture(view);
    EXPECT_EQ(p.pixel(1399, 899), RowColour(view.TopRow + 449));
    EXPECT_EQ(p.pixel(0, 0), RowColour(view.TopRow));
}

TEST(TPWeaveImage, PaintsBottomAlignedWithBackground) {
    TPWeaveImage view;
    view.resize(10, 10);
    FillRows(view, 4, 3);
    view.SetZoom(2, 1);
    const QImage p = Picture(view);
    // 8 x 6 image at (0, 4); the band above and right in the face colour.
    EXPECT_EQ(p.pixel(0, 4), RowColour(0));
    EXPECT_EQ(p.pixel(7, 5), RowColour(0));
    EXPECT_EQ(p.pixel(7, 9), RowColour(2));
    EXPECT_EQ(p.pixel(0, 3), kBtnFace.rgb());
    EXPECT_EQ(p.pixel(8, 9), kBtnFace.rgb());
}

TEST(TPWeaveImage, RepeatTilesFromTheBottomRow) {
    TPWeaveImage view;
    view.resize(40, 217);
    FillRows(view, 4, 10);
    view.SetRepeat(true);
    view.SetZoom(8, 1);
    // Eight pixels a row give 27 whole rows and one spare pixel. Counting 27 rows up from row 9
    // through the 10-row tile ends at row 3, the phase; 17 is the 27 rows less one tile of 10.
    EXPECT_EQ(view.OffsetY, 1);
    EXPECT_EQ(view.RepeatPhase, 3);
    EXPECT_EQ(view.RepeatGap, 17);
    const QImage p = Picture(view);
    EXPECT_EQ(p.pixel(0, 216), RowColour(9)); // the bottom row on the bottom control row
    EXPECT_EQ(p.pixel(0, 209), RowColour(9));
    EXPECT_EQ(p.pixel(0, 208), RowColour(8));
    EXPECT_EQ(p.pixel(0, 1), RowColour(3));       // RepeatPhase at the top
    EXPECT_EQ(p.pixel(39, 100), p.pixel(7, 100)); // tiled across
    // Clicks convert inside the bitmap for every point, above OffsetY too.
    view.CoordinationTransfer = true;
    QList<QPoint> clicks;
    QObject::connect(
        &view, &TPImage::OnMouseDown,
        [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { clicks << QPoint(x, y); });
    for (int y : {0, 1, 100, 216})
        SendMouse(view, QEvent::MouseButtonPress, QPoint(35, y));
    ASSERT_EQ(clicks.size(), 4);
    for (const QPoint& c : clicks) {
        EXPECT_GE(c.y(), 0);
        EXPECT_LT(c.y(), 10);
        EXPECT_EQ(c.x(), 0); // column 35 / 8 = 4, wrapped into 4 columns
    }
    EXPECT_EQ(clicks[3].y(), 9);
    EXPECT_EQ(clicks[1].y(), 3);
}

TEST(TPWeaveImage, MouseAndCanvasConversionsAgree) {
    TPWeaveImage view;
    view.resize(60, 80);
    FillRows(view, 100, 200);
    view.SetPosition(7, 11);
    QList<QPoint> seen;
    QObject::connect(
        &view, &TPImage::OnMouseUp,
        [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { seen << QPoint(x, y); });
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(5, 6));
    EXPECT_EQ(seen.last(), QPoint(5, 6)); // transfer off: control pixels
    view.CoordinationTransfer = true;
    // TopRow is 109 here, so rows 0, 50 and 108 are scrolled out above the view and 119 is inside
    // it; the round trip has to hold for both.
    for (int row : {0, 50, 108, 119}) {
        const int y = view.BitmapToCanvasY(row);
        EXPECT_EQ(view.CanvasToBitmapY(y), row);
        SendMouse(view, QEvent::MouseButtonRelease, QPoint(view.BitmapToCanvasX(20), y));
        EXPECT_EQ(seen.last(), QPoint(20, row));
    }
    EXPECT_EQ(view.TopRow, 200 - 11 - 80);
}

TEST(TPWeaveImage, GridFromFivePixelsACellWithMarks) {
    TPWeaveImage view;
    view.resize(40, 40);
    FillRows(view, 20, 20);
    view.SetGrid(true);
    view.SetGridColor(QColor(0, 0, 255));
    view.SetGridMark(2);
    view.SetGridMarkColor(QColor(255, 0, 0));
    view.SetZoom(4, 1);
    EXPECT_NE(Picture(view).pixel(0, 20), qRgb(0, 0, 255)); // 4 pixels a cell: no grid
    view.SetZoom(5, 1);
    // Set after the zoom so that the expected pixels start from a known position: eight rows fit,
    // 12 to 19, with row 19 at y = 35 to 39.
    view.SetPosition(0, 0);
    const QImage p = Picture(view);
    // Lines every 5 pixels from the left and up from the bottom, every
    // second one a mark line.
    EXPECT_EQ(p.pixel(5, 20), qRgb(0, 0, 255));
    EXPECT_EQ(p.pixel(10, 21), qRgb(255, 0, 0));
    EXPECT_EQ(p.pixel(12, 39), qRgb(255, 0, 0)); // the bottom row is a mark row (phase 0)
    EXPECT_EQ(p.pixel(12, 34), qRgb(0, 0, 255));
    // A row's line is the lowest of its five pixels, y = 39 for row 19 and y = 34 for row 18, so y
    // = 33 still has row 18's own colour.
    EXPECT_EQ(p.pixel(12, 33), RowColour(18));
}

TEST(TPWeaveImage, RepeatEdgeLinesInBorderOrGridColour) {
    TPWeaveImage view;
    view.resize(100, 50);
    FillRows(view, 40, 10);
    view.SetRepeat(true);
    view.SetGrid(true);
    view.SetGridColor(QColor(0, 0, 255));
    view.SetBorderColor(QColor(255, 0, 0));
    view.SetZoom(5, 1);
    view.SetPosition(0, 0);
    QImage p = Picture(view);
    EXPECT_EQ(p.pixel(0, 20), qRgb(255, 0, 0)); // the bitmap's left edge
    // Now x = 0 is the left edge of column 3, an ordinary grid line; the next bitmap edge would be
    // at (40 - 3) * 5 = 185, outside the view.
    view.SetPositionX(3);
    ASSERT_EQ(view.PositionX, 3);
    p = Picture(view);
    EXPECT_EQ(p.pixel(0, 20), qRgb(0, 0, 255));
    EXPECT_EQ(p.pixel(5, 20), qRgb(0, 0, 255));
}

TEST(TPWeaveImage, OutlinePhasesAndRepaintsOnlyTheOutline) {
    TPWeaveImage view;
    view.resize(100, 100);
    FillRows(view, 50, 50);
    TPWorkArea area(&view.Bitmap);
    area.SetShapeRegion(view.Bitmap, false, {10, 10}, {29, 19});
    // The first full paint has to be over before the recorder is attached, or its region would
    // hide how little the outline repaints.
    ShowAndSettle(view);
    PaintRecorder recorder(view);
    view.OutlineBitmapRgn();
    EXPECT_EQ(view.FramePhase, 1);
    Settle();
    EXPECT_GE(recorder.count, 1);
    // Only the outline's pixels were repainted: its frame, not the inside.
    const QRect frame(view.BitmapToCanvasX(10), view.BitmapToCanvasY(10), 20, 10);
    EXPECT_TRUE(frame.contains(recorder.painted.boundingRect()));
    EXPECT_FALSE(recorder.painted.contains(frame.center()));
    for (int i = 0; i < 8; ++i)
        view.OutlineBitmapRgn();
    EXPECT_EQ(view.FramePhase, 1); // the ninth call shows phase 1 again
    // The outline shows the diagonal stripes on the frame.
    const QImage p = Picture(view);
    for (int x = frame.left(); x <= frame.right(); ++x) {
        // Along the frame four black pixels alternate with four white ones, shifted by the phase:
        // a sum of 71 leaves 7 and is white, 72 leaves 0 and is black.
        const bool black = (x + frame.top() + view.FramePhase) % 8 < 4;
        EXPECT_EQ(p.pixel(x, frame.top()), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x;
    }
    EXPECT_EQ(p.pixel(frame.center()), RowColour(view.CanvasToBitmapY(frame.center().y())));
}

TEST(TPWeaveImage, PaintEventsAndCrossLineHook) {
    TPWeaveImage view;
    view.resize(30, 30);
    FillRows(view, 30, 30);
    QStringList order;
    view.OnPaintLocate = [&](QPainter&) { order << "locate"; };
    view.OnPaintZoom = [&](QPainter&) { order << "zoom"; };
    view.OnPaintCrossLine = [&](QPainter& p) {
        order << "cross";
        p.fillRect(QRect(0, 0, 30, 1), Qt::white);
    };
    QObject::connect(&view, &TPImage::OnPaint, [&] { order << "paint"; });
    Picture(view);
    EXPECT_EQ(order.join(','), "locate,zoom,paint");
    order.clear();
    view.CrossLineVisible = true;
    view.SetCrossLine(true);
    EXPECT_EQ(Picture(view).pixel(5, 0), qRgb(255, 255, 255));
    EXPECT_EQ(order.join(','), "cross,locate,zoom,paint");
    // Masked, the cross line comes last; the mask inverts where it is white.
    auto mask = std::make_unique<TMorvatBitmap>();
    ASSERT_TRUE(mask->Create(30, 30, 1, nullptr));
    mask->FillRect(0xFFFFFF, QRect(0, 10, 30, 1));
    view.SetMask(std::move(mask));
    view.SetMaskEnabled(true);
    order.clear();
    const QImage p = Picture(view);
    EXPECT_EQ(order.join(','), "locate,zoom,cross,paint");
    // Row 10 is 0x520039, which inverts to 0xADFFC6. The alpha is put back by hand, since
    // inverting the whole word would clear it.
    EXPECT_EQ(p.pixel(3, 10), 0xFF000000u | (~RowColour(10) & 0xFFFFFFu));
    EXPECT_EQ(p.pixel(3, 11), RowColour(11));
}

TEST(TPWeaveImage, FullViewAndRepeatBlit) {
    TPWeaveImage view;
    FillRows(view, 8, 6);
    QImage full(4, 3, QImage::Format_RGB32);
    full.fill(0);
    {
        QPainter p(&full);
        view.FullViewPaint(p, 1, 2);
        view.FullViewPaint(p, 0, 2); // no ratio: nothing
    }
    EXPECT_EQ(full.pixel(0, 0), RowColour(0));
    // Halved, 8 x 6 becomes 4 x 3, and row 2 of the result comes from picture row 4.
    EXPECT_EQ(full.pixel(3, 2), RowColour(4));

    QImage tile(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixel(x, y, qRgb(x * 100, y * 100, 7));
    QImage out(7, 5, QImage::Format_RGB32);
    out.fill(0xFF000000);
    {
        QPainter p(&out);
        // The phase (1, 1) and the target corner (1, 1) cancel out, so target pixel (x, y) shows
        // tile pixel (x % 3, y % 2): (5, 3) takes (2, 1).
        TPWeaveImage::RepeatBitBlt(p, 1, 1, 5, 3, tile, 3, 2, 1, 1);
        TPWeaveImage::RepeatBitBlt(p, 0, 0, 7, 5, tile, 0, 2, 0, 0); // no tile: nothing
    }
    // The call without a tile covers this pixel and the first call does not, so black here shows
    // that it drew nothing.
    EXPECT_EQ(out.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(out.pixel(1, 1), qRgb(100, 100, 7)); // tile (1, 1) first
    EXPECT_EQ(out.pixel(3, 1), qRgb(0, 100, 7));   // then from column 0
    EXPECT_EQ(out.pixel(1, 2), qRgb(100, 0, 7));   // then from row 0
    EXPECT_EQ(out.pixel(5, 3), qRgb(200, 100, 7));
    EXPECT_EQ(out.pixel(6, 3), 0xFF000000u);
}

} // namespace

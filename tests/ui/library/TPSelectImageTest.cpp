/*
 * Checks how TPSelectImage lays out and paints its bitmap: rows in both storage orders, the area
 * outside, the cross line, mouse positions in bitmap coordinates and the region's outline.
 * FillRows gives each picture row its own colour, so a single pixel of the rendered view tells
 * which row was painted there, and RowColour gives the value to expect. Tests that watch repaints
 * must show the view and let it settle before they start recording.
 */
#include "TPSelectImage.h"
#include "ViewTestSupport.h"
#include "WorkArea.h"

#include <gtest/gtest.h>

namespace {

// Picture row r coloured (r, 0, 200) through a 24-bit bitmap.
void FillRows(TPSelectImage& view, int width, int height, bool bottomUp) {
    // The order is set before the bitmap is made and filled, since PictureToStoredRow below
    // depends on it.
    view.Bitmap->SetBottomUp(bottomUp);
    ASSERT_TRUE(view.Bitmap->Create(width, height, 24, nullptr));
    for (int r = 0; r < height; ++r) {
        uint8_t* row = view.Bitmap->ScanLine(PictureToStoredRow(*view.Bitmap, r));
        for (int x = 0; x < width; ++x) {
            // A 24-bit pixel is stored blue, green, red. Red carries the row number in one byte,
            // so colours repeat from 256 rows on.
            row[3 * x] = 200;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = uint8_t(r);
        }
    }
}

QRgb RowColour(int r) {
    return qRgb(r, 0, 200);
}

// PositionY counts from the top of a top-down bitmap but from the bottom of a bottom-up one, where
// TopRow = height - position - visible rows. A bottom-up bitmap lower than the view sits at its
// bottom edge, with OffsetY = 30 - 10 = 20 rows free above it.
TEST(TPSelectImage, TopDownFromTheTopBottomUpFromTheBottom) {
    TPSelectImage view;
    view.resize(20, 30);
    FillRows(view, 10, 100, false);
    view.SetPositionY(20);
    EXPECT_EQ(view.OffsetY, 0);
    EXPECT_EQ(view.TopRow, 20);
    EXPECT_EQ(Picture(view).pixel(0, 0), RowColour(20));

    int events = 0;
    QObject::connect(&view, &TPImage::OnPositionChange, [&] { ++events; });
    view.Bitmap->SetBottomUp(true); // its change re-runs the layout
    EXPECT_EQ(view.TopRow, 100 - 20 - 30);
    EXPECT_EQ(events, 1);

    TPSelectImage low;
    low.resize(20, 30);
    FillRows(low, 10, 10, true);
    EXPECT_EQ(low.OffsetY, 20);
    low.SetColorEnable(true);
    const QImage p = Picture(low);
    EXPECT_EQ(p.pixel(0, 29), RowColour(9));
    EXPECT_EQ(p.pixel(0, 20), RowColour(0));
    EXPECT_EQ(p.pixel(0, 19), kBtnFace.rgb());
}

// Picture starts from the given colour, so a pixel that still has it was not painted by the view.
TEST(TPSelectImage, OutsideIsPaintedOnlyWhenAsked) {
    TPSelectImage view;
    view.resize(20, 20);
    FillRows(view, 5, 5, false);
    const QRgb untouched = 0xFF00FF00;
    QImage p = Picture(view, untouched);
    EXPECT_EQ(p.pixel(4, 4), RowColour(4));
    EXPECT_EQ(p.pixel(10, 2), untouched);
    EXPECT_EQ(p.pixel(2, 10), untouched);
    view.Color = QColor(1, 2, 3); // stored without a repaint
    view.SetColorEnable(true);
    p = Picture(view, untouched);
    EXPECT_EQ(p.pixel(10, 2), qRgb(1, 2, 3));
    EXPECT_EQ(p.pixel(2, 10), qRgb(1, 2, 3));
}

// Position (5, 7) means column 5 and row 7. Inverting flips the three colour bytes and leaves
// alpha alone: row 3 changes from (3, 0, 200) to (252, 255, 55).
TEST(TPSelectImage, CrossLineInvertsOnlyWithBothSwitches) {
    TPSelectImage view;
    view.resize(20, 20);
    FillRows(view, 20, 20, false);
    view.SetCrossPos({5, 7});
    view.SetCrossLine(true);
    EXPECT_EQ(Picture(view).pixel(5, 3), RowColour(3)); // not visible yet
    view.CrossLineVisible = true;
    const QImage p = Picture(view);
    const QRgb inverted = 0xFF000000u | (~RowColour(3) & 0xFFFFFFu);
    EXPECT_EQ(p.pixel(5, 3), inverted);
    EXPECT_EQ(p.pixel(12, 7), 0xFF000000u | (~RowColour(7) & 0xFFFFFFu));
    EXPECT_EQ(p.pixel(5, 7), RowColour(7)); // inverted twice where the lines cross
    EXPECT_EQ(p.pixel(6, 3), RowColour(3));
    // Bottom-up bitmaps get no cross line.
    view.Bitmap->SetBottomUp(true);
    EXPECT_EQ(Picture(view).pixel(5, 3), RowColour(3));
}

TEST(TPSelectImage, ClicksInBitmapCoordinates) {
    TPSelectImage view;
    view.resize(80, 80);
    FillRows(view, 100, 100, false);
    view.SetZoom(4, 1, nullptr);
    view.SetPosition(10, 20);
    // The coordinates below build on this position; at 4:1 the view shows 80 / 4 = 20 bitmap
    // pixels, so up to 80 is allowed and nothing is clamped.
    ASSERT_EQ(view.PositionX, 10);
    ASSERT_EQ(view.PositionY, 20);
    QList<QPoint> down;
    int clicks = 0;
    QObject::connect(
        &view, &TPImage::OnMouseDown,
        [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { down << QPoint(x, y); });
    QObject::connect(&view, &TPImage::OnClick, [&] { ++clicks; });
    SendMouse(view, QEvent::MouseButtonPress, {13, 30});
    SendMouse(view, QEvent::MouseButtonRelease, {13, 30});
    EXPECT_EQ(down.last(), QPoint(13, 30)); // transfer off
    EXPECT_EQ(clicks, 1);
    view.CoordinationTransfer = true;
    SendMouse(view, QEvent::MouseButtonPress, {13, 30});
    // Whole-number division gives bitmap point (13, 27).
    EXPECT_EQ(down.last(), QPoint(13 / 4 + 10, 30 / 4 + 20));
    // The way back gives the first control pixel of the magnified block, not the one clicked: (13
    // - 10) x 4 = 12 and (27 - 20) x 4 = 28.
    EXPECT_EQ(view.BitmapToCanvasX(13 / 4 + 10), 12);
    EXPECT_EQ(view.BitmapToCanvasY(27), 28);
}

TEST(TPSelectImage, OutlineOfTheRegion) {
    TPSelectImage view;
    view.resize(40, 40);
    FillRows(view, 40, 40, false);
    view.OutlineBitmapRgn(); // no region: nothing
    EXPECT_EQ(view.FramePhase, 0);
    TPWorkArea area(&view.Bitmap);
    // Both corners belong to the region, which covers 4 to 11 on each axis.
    area.SetRectRegion(view.Bitmap, {4, 4}, {11, 11});
    // Each call with a region moves the pattern on by one phase, which makes the outline appear to
    // run.
    view.OutlineBitmapRgn();
    EXPECT_EQ(view.FramePhase, 1);
    const QImage p = Picture(view);
    for (int x = 4; x < 12; ++x) {
        // The outline pattern at row 4 and phase 1: x 4 to 6 black, 7 to 10 white, 11 black again.
        // The line lies on the region's own edge pixels, so x 3 outside and (7, 7) inside keep
        // their colours.
        const bool black = (x + 4 + 1) % 8 < 4;
        EXPECT_EQ(p.pixel(x, 4), black ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x;
    }
    EXPECT_EQ(p.pixel(7, 7), RowColour(7));
    EXPECT_EQ(p.pixel(3, 4), RowColour(4));
    // Without the region the outline is gone with the next paint.
    area.RemoveRegion(nullptr);
    EXPECT_EQ(Picture(view).pixel(4, 4), RowColour(4));
}

} // namespace

namespace {

// A move must repaint both the old lines, to remove them, and the new ones, to show them.
TEST(TPSelectImage, MovingTheCrossRepaintsItsStripsOnly) {
    TPSelectImage view;
    view.resize(60, 60);
    FillRows(view, 60, 60, false);
    view.CrossLineVisible = true;
    view.SetCrossLine(true);
    view.SetCrossPos({10, 10});
    ShowAndSettle(view);
    PaintRecorder recorder(view);
    view.SetCrossPos({30, 40});
    Settle();
    ASSERT_GE(recorder.count, 1);
    // Each strip is the line with one pixel on either side: columns 9 to 11 and 29 to 31, rows 9
    // to 11 and 39 to 41.
    const QRegion strips =
        QRegion(9, 0, 3, 60) + QRegion(0, 9, 60, 3) + QRegion(29, 0, 3, 60) + QRegion(0, 39, 60, 3);
    EXPECT_TRUE((recorder.painted - strips).isEmpty());
    EXPECT_FALSE(recorder.painted.contains(QPoint(50, 20)));
}

// At 1:16 even one control pixel spans 16 bitmap pixels, more than the 5 there are, so there is no
// room to scroll. For the empty view, rounding down to a multiple of 16 turns position 3 into 0.
TEST(TPSelectImage, TinyControlsAndTinyZoomsPaintNothingAmiss) {
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(3, 200)}) {
        TPSelectImage view;
        view.resize(size);
        FillRows(view, 5, 5, true);
        view.SetZoom(1, 16);
        view.SetPosition();
        view.SetPosition(3, 3);
        // A view of no size has no picture to take; for it only the layout is tried.
        if (!size.isEmpty()) Picture(view);
        EXPECT_EQ(view.PositionX, 0);
    }
}

} // namespace

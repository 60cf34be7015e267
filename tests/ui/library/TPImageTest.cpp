/*
 * Checks the view classes TPImage and TPStretchImage: how positions are held inside the bitmap,
 * what a zoom does to them, what a view takes from its ParentImage, which changes cause a repaint
 * and when a view owns its bitmap. The tests call the setters and read the public fields back, or
 * render the view through Picture and compare single pixels. The outline patterns are shared by
 * the views of the whole process, so their test needs the views of earlier tests to be gone.
 */
#include "TPImage.h"
#include "TPSelectImage.h"
#include "TestEnvironment.h"
#include "ViewGeometry.h"
#include "ViewTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A base view over a caller's bitmap, counting its position events.
struct BaseView {
    BaseView(int w, int h, int bw, int bh) {
        EXPECT_TRUE(bitmap.Create(bw, bh, 24, nullptr));
        view.Bitmap = &bitmap;
        view.resize(w, h);
        // Connected last, so that events counts only what a test does after the view has its
        // bitmap and size.
        QObject::connect(&view, &TPImage::OnPositionChange, [this] { ++events; });
    }
    // Declared before the view and so destroyed after it: the view's Bitmap pointer never outlives
    // what it points to.
    TMorvatBitmap bitmap;
    TPImage view;
    int events = 0;
};

TEST(TPImage, CreatedWithItsDefaults) {
    TPImage view;
    EXPECT_EQ(view.size(), QSize(105, 105));
    EXPECT_EQ(view.ZoomIn, 1);
    EXPECT_EQ(view.ZoomOut, 1);
    EXPECT_EQ(view.GridGapX, 1.0);
    EXPECT_EQ(view.Color, kBtnFace);
    EXPECT_FALSE(view.MaskEnabled);
    EXPECT_EQ(view.FramePhase, 0);
}

// At zoom 1:4 each control pixel covers 4 bitmap pixels, so positions move in steps of 4: 10 / 4 x
// 4 = 8. An event comes only when the rounded, clamped position differs from the stored one.
TEST(TPImage, PositionsAreClampedAndRounded) {
    BaseView b(100, 100, 1000, 800);
    b.view.SetZoom(1, 4);
    const int before = b.events;
    b.view.SetPositionX(10);
    EXPECT_EQ(b.view.PositionX, 8); // rounded down to a multiple of ZoomOut
    EXPECT_EQ(b.events, before + 1);
    b.view.SetPositionX(9); // still 8: nothing happens
    EXPECT_EQ(b.events, before + 1);
    b.view.SetPosition(5000, 5000);
    EXPECT_EQ(b.view.PositionX, 600); // 1000 - 100 x 4
    EXPECT_EQ(b.view.PositionY, 400);
    b.view.SetPositionY(-20);
    EXPECT_EQ(b.view.PositionY, 0);

    // The bitmap is smaller than the view, 50 - 200 < 0, which leaves 0 as the one position; no
    // change also means no event.
    BaseView narrow(200, 200, 50, 50);
    narrow.view.SetPositionX(30);
    EXPECT_EQ(narrow.view.PositionX, 0);
    EXPECT_EQ(narrow.events, 0);
}

TEST(TPImage, ResizeBringsPositionsBack) {
    BaseView b(100, 100, 1000, 800);
    // The largest positions at this size, 1000 - 100 and 800 - 100.
    b.view.SetPosition(900, 700);
    b.view.resize(300, 300);
    // Without arguments the present positions are clamped again for the new size: 1000 - 300 and
    // 800 - 300.
    b.view.SetPosition();
    EXPECT_EQ(b.view.PositionX, 700);
    EXPECT_EQ(b.view.PositionY, 500);
}

TEST(TPImage, ZoomKeepsTheAnchorAndIgnoresTheSameRatio) {
    BaseView b(400, 300, 2000, 2000);
    int paints = 0;
    QObject::connect(&b.view, &TPImage::OnPaint, [&] { ++paints; });
    const QPoint anchor(100, 60);
    // The bitmap point under the anchor stays there. At 1:1 from position 0 that is (100, 60); at
    // 4:1 the anchor lies 100 / 4 = 25 and 60 / 4 = 15 bitmap pixels into the view, so the
    // position becomes 100 - 25 = 75 and 60 - 15 = 45. Both axes move with one event.
    b.view.SetZoom(4, 1, &anchor);
    EXPECT_EQ(b.view.PositionX, 75);
    EXPECT_EQ(b.view.PositionY, 45);
    EXPECT_EQ(b.events, 1);
    b.view.SetZoom(4, 1, &anchor); // the same ratio: nothing
    EXPECT_EQ(b.events, 1);
    b.view.SetZoom(8, 2, &anchor); // the same value as other numbers: a change
    EXPECT_EQ(b.view.ZoomIn, 8);
    EXPECT_EQ(b.events, 2);
    b.view.SetZoom(0, 1); // a part of 0 is refused
    b.view.SetZoom(1, -2);
    EXPECT_EQ(b.view.ZoomIn, 8);
    EXPECT_EQ(b.view.ZoomOut, 2);
}

// While ParentImage is set, the zoom getters answer with the parent's zoom, and the child's own
// zoom and grid setters have no visible effect. Positions remain the child's own.
TEST(TPImage, AViewFollowsItsParent) {
    BaseView parent(200, 200, 1000, 1000);
    BaseView child(200, 200, 1000, 1000);
    child.view.ParentImage = &parent.view;
    parent.view.SetZoom(2, 1);
    EXPECT_EQ(child.view.GetZoomIn(), 2);
    EXPECT_EQ(child.view.ZoomIn, 2); // stored as well
    child.view.SetZoom(1, 3);
    EXPECT_EQ(child.view.GetZoomOut(), 1);
    child.view.SetGrid(true);
    child.view.SetGridGapX(4);
    child.view.SetGridColor(Qt::red);
    EXPECT_FALSE(child.view.Grid);
    EXPECT_EQ(child.view.GridGapX, 1.0);
    child.view.SetPositionX(-30); // not clamped
    EXPECT_EQ(child.view.PositionX, -30);
    // A chain that comes back on itself does not hang.
    parent.view.ParentImage = &child.view;
    // The value does not matter much here; the call has to return although each view names the
    // other as its parent.
    EXPECT_GE(child.view.GetZoomIn(), 1);
    // The child is destroyed first, so the loop is opened before the parent is left pointing at a
    // view that is gone.
    parent.view.ParentImage = nullptr;
}

// MaskEnabled can be true only while a mask is held: switching it on without one is refused, and
// taking the mask away clears it. The two sub-bitmaps come and go together with their switch.
TEST(TPImage, MaskAndSubBitmaps) {
    TPImage view;
    view.SetMaskEnabled(true);
    EXPECT_FALSE(view.MaskEnabled); // no mask
    auto mask = std::make_unique<TMorvatBitmap>();
    view.SetMask(std::move(mask));
    view.SetMaskEnabled(true);
    EXPECT_TRUE(view.MaskEnabled);
    view.SetMask(nullptr);
    EXPECT_FALSE(view.MaskEnabled);
    view.SetSubEnabled(true);
    EXPECT_TRUE(view.SubBitmap1 && view.SubBitmap2);
    view.SetSubEnabled(false);
    EXPECT_FALSE(view.SubBitmap1 || view.SubBitmap2);
}

// Switching the line on leaves the painting to a later update, but switching it off must repaint,
// or a line already drawn would stay on the screen.
TEST(TPImage, CrossLineOffRepaintsOnOffNot) {
    TPSelectImage view;
    view.resize(40, 40);
    ASSERT_TRUE(view.Bitmap->Create(40, 40, 24, nullptr));
    ShowAndSettle(view);
    // Installed after the view has settled, so the paints of its first showing are not counted.
    PaintRecorder recorder(view);
    view.SetCrossLine(true);
    Settle();
    EXPECT_EQ(recorder.count, 0);
    view.SetCrossLine(false);
    Settle();
    EXPECT_GE(recorder.count, 1);
}

// The first view loads the patterns and the last one to go frees them, with views of derived
// classes counted too. The count must be 0 at the start, so a view leaked by an earlier test fails
// this one.
TEST(TPImage, OutlinePatternsLiveWhileViewsDo) {
    ASSERT_EQ(TPImage::InstanceCount(), 0);
    EXPECT_FALSE(TPImage::FramePatternsLoaded());
    auto first = std::make_unique<TPImage>();
    auto second = std::make_unique<TPSelectImage>();
    EXPECT_EQ(TPImage::InstanceCount(), 2);
    first.reset();
    EXPECT_TRUE(TPImage::FramePatternsLoaded());
    for (int n = 0; n < 8; ++n) {
        const QImage p = TPImage::FramePattern(n);
        ASSERT_EQ(p.size(), QSize(8, 8));
        ASSERT_EQ(p.depth(), 1);
        // Diagonal stripes, four pixels black and four white, which move one pixel left with each
        // n. In row 0, pattern 0 is black at columns 0 to 3 and pattern 1 at columns 0 to 2 and 7.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(p.pixel(c, r) == qRgb(0, 0, 0), (c + r + n) % 8 < 4);
    }
    second.reset();
    EXPECT_FALSE(TPImage::FramePatternsLoaded());
}

TEST(TPStretchImage, StretchesTheWholeBitmap) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 2, 24, nullptr));
    // FillRect takes its colour with red in the lowest byte, the reverse of a QRgb.
    bitmap.FillRect(0x0000FF, QRect(0, 0, 1, 1)); // red, top-left
    bitmap.FillRect(0xFF0000, QRect(1, 1, 1, 1)); // blue, bottom-right
    TPStretchImage view;
    view.resize(6, 4);
    int ends = 0;
    QObject::connect(&view, &TPStretchImage::OnPaintEnd, [&] { ++ends; });
    view.SetBitmap(&bitmap);
    EXPECT_FALSE(view.OwnsBitmap);
    // Each bitmap pixel covers 6 / 2 = 3 by 4 / 2 = 2 control pixels, so the four blocks meet
    // between x 2 and 3 and between y 1 and 2. The unfilled top-right block is black.
    const QImage picture = Picture(view);
    EXPECT_EQ(picture.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(3, 2), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_EQ(ends, 1);

    // None after a caller's bitmap: an own, empty one, painted as the face.
    view.SetBitmap(nullptr);
    EXPECT_TRUE(view.OwnsBitmap);
    EXPECT_NE(view.Bitmap, &bitmap);
    EXPECT_EQ(Picture(view).pixel(5, 3), kBtnFace.rgb());
    // Painting the empty bitmap sends no OnPaintEnd.
    EXPECT_EQ(ends, 1);
    TMorvatBitmap* own = view.Bitmap;
    // A view that already owns its bitmap keeps the same one.
    view.SetBitmap(nullptr);
    EXPECT_EQ(view.Bitmap, own);
}

// With a handler set, the view needs no bitmap: the handler gets the painter and both zoom parts,
// and OnPaintEnd still follows.
TEST(TPStretchImage, APaintHandlerDrawsInstead) {
    TPStretchImage view;
    view.resize(10, 10);
    view.SetZoom(3, 2);
    int in = 0, out = 0, ends = 0;
    view.OnPaintImage = [&](QPainter& p, int32_t zi, int32_t zo) {
        in = zi;
        out = zo;
        p.fillRect(QRect(0, 0, 10, 10), Qt::magenta);
    };
    QObject::connect(&view, &TPStretchImage::OnPaintEnd, [&] { ++ends; });
    EXPECT_EQ(Picture(view).pixel(4, 4), qRgb(255, 0, 255));
    EXPECT_EQ(in, 3);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(ends, 1);
}

} // namespace

namespace {

TEST(TPImage, LoadsAnImageFileIntoItsBitmap) {
    TestSandbox sandbox;
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    // PNG keeps colours exactly, so the loaded pixel can be compared for equality.
    const QString path = sandbox.Root() + "/picture.png";
    ASSERT_TRUE(picture.save(path));
    TPSelectImage view;
    view.resize(40, 40);
    EXPECT_TRUE(view.LoadFromFile(path));
    EXPECT_EQ(view.Bitmap->Width, 12);
    EXPECT_EQ(Picture(view).pixel(5, 5), qRgb(10, 200, 30));
    EXPECT_FALSE(view.LoadFromFile(sandbox.Root() + "/missing.png"));
    TPImage bare;
    EXPECT_FALSE(bare.LoadFromFile(path)); // no bitmap to load into
}

} // namespace

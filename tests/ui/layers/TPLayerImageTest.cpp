/*
 * Checks the view of a layer stack: which part of the image it shows at a given zoom and position,
 * how the composite is stretched, and what is drawn over it. Build makes a small stack with a
 * different colour at nearly every place, and the tests compare view pixels with the composite of
 * the whole stack. Full paints are compared first; partial paints and edit previews then work on
 * the picture of the control and report to the owner through callbacks. After each test the view
 * is destroyed and the folder for temporary layer files has to be empty.
 */
#include "TPLayerImage.h"
#include "LayerTemp.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

class TPLayerImageTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The view goes first, since the check is that nothing it wrote outlives it. This is why
        // the fixture holds it by pointer.
        view.reset();
        EXPECT_TRUE(QDir(LayerTemp::Folder()).entryList(QDir::Files).isEmpty());
    }

    // A three-layer 24-bit stack of w x h: a gradient under two masked bands.
    void Build(int w, int h) {
        TLayerStack& s = view->Stack;
        ASSERT_TRUE(s.Create(w, h, 24, 0xFFFFFF, nullptr));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // 24-bit pixels are stored blue, green, red. For widths up to 50, x * 5 stays
                // below 256, so blue alone tells the column.
                uint8_t* p = s.Shown->ScanLine(y) + 3 * x;
                p[0] = uint8_t(x * 5), p[1] = uint8_t(y * 3), p[2] = uint8_t(x ^ y);
            }
        ASSERT_TRUE(s.AddLayer("a", w, h, 24, 0x0000FF, nullptr));
        // A 0 in the mask lets the layer show. With 50 x 40 the first layer covers columns 0 to 24
        // and the second rows 13 to 25.
        s.ActiveMask->FillRect(0, QRect(0, 0, w / 2, h));
        ASSERT_TRUE(s.AddLayer("b", w, h, 24, 0x00FF00, nullptr));
        s.ActiveMask->FillRect(0, QRect(0, h / 3, w, h / 3));
        // Index 0 is the gradient, so this makes layer "a" active, with "b" still above it.
        s.SetIndex(1);
        view->resize(105, 105);
    }

    QImage Whole() {
        return view->Stack.Composition()->Image().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<TPLayerImage> view = std::make_unique<TPLayerImage>();
};

TEST_F(TPLayerImageTest, ViewGeometryFollowsZoomAndPosition) {
    Build(50, 40);
    struct Case {
        int zi, zo, px, py, width;
        TLayerViewGeometry g;
    };
    for (const Case& c : {
             Case{1, 1, 0, 0, 105, {0, 0, 50, 40, 50, 40}},
             Case{1, 3, 0, 0, 100, {0, 0, 48, 39, 16, 13}}, // 300 cut to 50, then to 48
             Case{2, 1, 10, 20, 105, {10, 20, 40, 20, 80, 40}},
             Case{3, 2, 5, 0, 105, {5, 0, 44, 40, 66, 60}},
         }) {
        view->ZoomIn = c.zi, view->ZoomOut = c.zo, view->PositionX = c.px, view->PositionY = c.py;
        view->resize(c.width, 105);
        EXPECT_EQ(view->ViewGeometry(), c.g) << c.zi << "/" << c.zo;
    }
    // A rectangle wholly right of the image draws nothing but succeeds.
    view->ZoomIn = view->ZoomOut = 1, view->PositionX = view->PositionY = 0;
    TLayerViewGeometry g;
    EXPECT_FALSE(view->RectGeometry({60, 0, 70, 10}, g));
    EXPECT_TRUE(view->RectPaint({60, 0, 70, 10}, false));
    ASSERT_TRUE(view->RectGeometry({3, 4, 13, 9}, g));
    // Rectangles are left, top, right, bottom with the last two exclusive, so 3 to 13 is 10 wide.
    // The final two numbers are the place in the view.
    EXPECT_EQ(g, (TLayerViewGeometry{3, 4, 10, 5, 10, 5, 3, 4}));
    view->ZoomIn = 1, view->ZoomOut = 3;
    ASSERT_TRUE(view->RectGeometry({4, 4, 14, 11}, g));
    // At 1/3 the start goes down to a multiple of 3, from 4 to 3, and the size is cut to 9 x 6.
    // That gives 3 x 2 view pixels at (1, 1).
    EXPECT_EQ(g, (TLayerViewGeometry{3, 3, 9, 6, 3, 2, 1, 1}));
}

TEST_F(TPLayerImageTest, ThePaintedViewIsTheStretchedCompositeWithColourMargins) {
    Build(50, 40);
    view->Color = QColor(10, 20, 30);
    const QImage whole = Whole();
    for (int zoom : {1, 2}) {
        view->ZoomIn = zoom;
        const QImage shown = view->PaintTop();
        ASSERT_EQ(shown.size(), QSize(105, 105));
        for (int y = 0; y < 105; ++y)
            for (int x = 0; x < 105; ++x) {
                // Enlarging repeats pixels without blending, so x / zoom names the source exactly.
                // At zoom 2 the image takes 100 x 80 of the 105 x 105, and the rest shows the
                // view's colour.
                const QRgb want = x < 50 * zoom && y < 40 * zoom ? whole.pixel(x / zoom, y / zoom)
                                                                 : QColor(10, 20, 30).rgb();
                ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y << " zoom " << zoom;
            }
    }
    // The same pixels reach the screen through a paint.
    view->ZoomIn = 1;
    EXPECT_EQ(view->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(20, 20),
              whole.pixel(20, 20));
    const QImage half = view->FullViewPaint(1, 2);
    EXPECT_EQ(half.size(), QSize(25, 20));
    // Reducing picks pixels instead of averaging them: (3, 4) at 1/2 is exactly image pixel (6,
    // 8).
    EXPECT_EQ(half.pixel(3, 4), whole.pixel(6, 8));
}

TEST_F(TPLayerImageTest, GridLinesStartAtTheGapAndNeedFivePixels) {
    EXPECT_TRUE(TPLayerImage::GridLines(0, 1, 4, 1, 100).empty());
    EXPECT_EQ(TPLayerImage::GridLines(0, 1, 5, 1, 23), (std::vector<int32_t>{0, 5, 10, 15, 20}));
    // The view starts at image column 3, so the first multiple of 4 is one column in, at 1 x 2 = 2
    // pixels. The following lines are 4 x 2 = 8 apart.
    EXPECT_EQ(TPLayerImage::GridLines(3, 4, 2, 1, 30), (std::vector<int32_t>{2, 10, 18, 26}));
    EXPECT_EQ(TPLayerImage::GridLines(0, 10, 5, 1, 120), (std::vector<int32_t>{0, 50, 100}));
    // Drawn: a grid line of the grid colour, every tenth in the mark colour.
    Build(50, 40);
    view->ZoomIn = 5;
    view->Grid = true;
    view->GridColor = Qt::red;
    view->GridMark = 10;
    view->GridMarkColor = Qt::blue;
    const QImage shown = view->PaintTop();
    // Image row 14 lies in the green band of the top layer.
    EXPECT_EQ(shown.pixel(5, 72), QColor(Qt::red).rgb());
    EXPECT_EQ(shown.pixel(50, 72), QColor(Qt::blue).rgb());
    EXPECT_EQ(shown.pixel(7, 72), QColor(Qt::green).rgb());
    EXPECT_EQ(shown.pixel(7, 75), QColor(Qt::red).rgb());
}

TEST_F(TPLayerImageTest, MouseCoordinatesReachTheOwnerInImagePixels) {
    Build(50, 40);
    view->CoordinationTransfer = true;
    view->ZoomIn = 2;
    view->PositionX = 10, view->PositionY = 20;
    QPoint reached(-1, -1);
    QObject::connect(
        view.get(), &TPImage::OnMouseDown,
        [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { reached = QPoint(x, y); });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 9), QPointF(7, 9), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &press);
    // 7 / 2 + 10 = 13 and 9 / 2 + 20 = 24, with the halves dropped. The way back gives the first
    // view pixel of that image pixel, (6, 8), not the point pressed.
    EXPECT_EQ(reached, QPoint(13, 24));
    view->SetCrossPos(QPoint(13, 24));
    EXPECT_EQ(view->GetCrossPos(), QPoint(6, 8));
}

TEST_F(TPLayerImageTest, ADeactivatedViewShowsItsPictureAndComesBackTheSame) {
    Build(50, 40);
    const QImage before = view->PaintTop();
    ASSERT_TRUE(view->Deactivate());
    // The stack has given up its shown pixels, so the grab that follows has to come from a picture
    // the view kept.
    EXPECT_FALSE(view->Stack.Shown->HasPixels());
    EXPECT_EQ(view->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(30, 30),
              before.pixel(30, 30));
    ASSERT_TRUE(view->Activate());
    EXPECT_EQ(view->PaintTop(), before);
    // A change of the shown pixels repaints: the shown bitmap is hooked.
    EXPECT_EQ(view->Bitmap, view->Stack.Shown);
}

} // namespace

namespace {

TEST_F(TPLayerImageTest, TheSubPictureLiesOverTheActiveLayerThroughItsMask) {
    Build(50, 40);
    view->SubBitmap1 = std::make_unique<TMorvatBitmap>();
    view->SubBitmap2 = std::make_unique<TMorvatBitmap>();
    ASSERT_TRUE(view->SubBitmap1->Create(6, 4, 24, nullptr));
    ASSERT_TRUE(view->SubBitmap2->Create(6, 4, 1, nullptr));
    view->SubBitmap1->FillRect(0x00FF0000, QRect(0, 0, 6, 4)); // blue
    view->SubBitmap2->FillRect(0xFFFFFF, QRect(3, 0, 3, 4));   // right half transparent
    // The picture covers image columns 30 to 35 and rows 2 to 5. That is outside the band of the
    // layer above, rows 13 to 25, so nothing hides it.
    view->SubPosition = QPoint(30, 2);
    view->SubEnabled = view->SubVisible = true;
    // Starting at column 32 leaves one opaque column in view, followed by the transparent ones.
    view->PositionX = 32; // the view starts inside the sub picture
    const QImage whole = Whole();
    const QImage shown = view->PaintTop();
    // Image columns 32..34 of the sub picture: 32 is opaque, 33 and 34 show the stack.
    EXPECT_EQ(shown.pixel(0, 3), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(1, 3), whole.pixel(33, 3));
    EXPECT_EQ(shown.pixel(0, 6), whole.pixel(32, 6)); // below the sub picture
    view->SubVisible = false;
    EXPECT_EQ(view->PaintTop().pixel(0, 3), whole.pixel(32, 3));
}

} // namespace

namespace {

TEST_F(TPLayerImageTest, AnEditPreviewIsDrawnAtImageScaleAndLeavesTheLayers) {
    Build(50, 40);
    view->ZoomIn = 2;
    const QImage before = view->PaintTop();
    QPoint origin;
    ASSERT_TRUE(view->RectEditPaint({4, 6, 8, 9}, [&](QPainter& painter, int32_t x, int32_t y) {
        origin = QPoint(x, y);
        // The painter's origin is the corner of the rectangle, so image coordinates need x and y
        // subtracted: pixel (5, 7) is drawn at (1, 1) and then enlarged with the rest.
        painter.fillRect(QRect(5 - x, 7 - y, 1, 1), Qt::magenta);
    }));
    EXPECT_EQ(origin, QPoint(4, 6));
    const QImage& shown = view->ControlPicture();
    EXPECT_EQ(shown.pixel(10, 14), QColor(Qt::magenta).rgb()); // image (5, 7) at zoom 2
    EXPECT_EQ(shown.pixel(11, 15), QColor(Qt::magenta).rgb());
    // View column 12 is image column 6, next to the painted pixel, and must keep the composite.
    EXPECT_EQ(shown.pixel(12, 14), before.pixel(12, 14));
    EXPECT_EQ(view->PaintTop(), before); // nothing reached the layers
}

} // namespace

namespace {

TEST_F(TPLayerImageTest, PartialRepaintsTellTheOwnerWhatTheyDrew) {
    Build(50, 40);
    view->ZoomIn = 2;
    struct Call {
        // The -1 values tell a callback that was not called from one called with zeros.
        int px = -1, py = -1, sw = -1, sh = -1, count = 0;
    } grid, full;
    QSize fullPicture;
    view->OnLayerGridRectPaint = [&](TMorvatBitmap& image, int32_t px, int32_t py, int32_t sw,
                                     int32_t sh) {
        EXPECT_EQ(&image, view->Stack.Shown);
        grid = {px, py, sw, sh, grid.count + 1};
    };
    view->OnFullViewRectPaint = [&](QImage& picture, int32_t px, int32_t py, int32_t sw,
                                    int32_t sh) {
        fullPicture = picture.size();
        full = {px, py, sw, sh, full.count + 1};
    };
    view->PaintTop();
    ASSERT_TRUE(view->RectPaint({3, 4, 13, 9}, false));
    EXPECT_EQ((std::array{grid.px, grid.py, grid.sw, grid.sh}), (std::array{3, 4, 10, 5}));
    EXPECT_EQ((std::array{full.px, full.py, full.sw, full.sh}), (std::array{3, 4, 10, 5}));
    // The callback gets its place and size in image pixels, but the picture is already enlarged:
    // 10 x 5 at zoom 2 is 20 x 10.
    EXPECT_EQ(fullPicture, QSize(20, 10));
    // Quiet, while the sub picture floats, and while editing: no full view.
    struct Case {
        bool quiet, sub, edit;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, false},
                          Case{false, false, true}}) {
        view->SubEnabled = view->SubVisible = c.sub;
        const int before = grid.count;
        ASSERT_TRUE(c.edit ? view->RectEditPaint({0, 0, 5, 5}, {})
                           : view->RectPaint({0, 0, 5, 5}, c.quiet));
        // The grid callback runs in each of the three cases, while the full view count stays at
        // the one call from before the loop.
        EXPECT_EQ(grid.count, before + 1);
        EXPECT_EQ(full.count, 1) << c.quiet << c.sub << c.edit;
    }
}

TEST_F(TPLayerImageTest, TheDirectEventAndTheOverlayHookDrawOverTheFinishedView) {
    Build(50, 40);
    const QImage whole = Whole();
    QRect direct;
    view->OnPaintDirectly = [&](QPainter& painter, int32_t x, int32_t y, int32_t w, int32_t h) {
        direct = QRect(x, y, w, h);
        // Column 0 and row 0 carry grid lines here, so yellow at (0, 0) shows that the event draws
        // after the grid.
        painter.fillRect(0, 0, 1, 1, Qt::yellow);
    };
    view->Grid = true;
    view->ZoomIn = 5;
    view->GridGapX = view->GridGapY = 1;
    view->GridColor = Qt::red;
    const QImage shown = view->PaintTop();
    EXPECT_EQ(direct, QRect(0, 0, 105, 105)); // 21 image pixels at 5
    EXPECT_EQ(shown.pixel(0, 0), QColor(Qt::yellow).rgb()); // over the grid
    view->OnPaintDirectly = nullptr;
    view->Grid = false;
    view->ZoomIn = 1;
    // A fresh whole paint removes the yellow pixel and the grid, so the overlay starts from the
    // plain composite.
    view->PaintTop();

    int calls = 0;
    view->PaintImageEdit([&](TPLayerImage& sender, QPainter& painter) {
        EXPECT_EQ(&sender, view.get());
        // At zoom 1 the image is 50 wide, so the painter covers the image part of the view and not
        // its margin.
        EXPECT_EQ(painter.device()->width(), 50);
        painter.fillRect(2, 3, 1, 1, Qt::magenta);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(view->ControlPicture().pixel(2, 3), QColor(Qt::magenta).rgb());
    EXPECT_EQ(view->ControlPicture().pixel(3, 3), whole.pixel(3, 3));
    // A paint of that part shows the overlay as it stands; a whole paint
    // composes afresh.
    const QImage part = view->grab(QRect(0, 0, 50, 40)).toImage().convertToFormat(
        QImage::Format_RGB32);
    EXPECT_EQ(part.pixel(2, 3), QColor(Qt::magenta).rgb());
    EXPECT_EQ(view->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(2, 3),
              whole.pixel(2, 3));
}

TEST_F(TPLayerImageTest, OutlinesAdvanceTheirPhaseAndFrameTheRegionInABitmap) {
    Build(50, 40);
    view->OutlineBitmapRgn(true); // no region: nothing
    EXPECT_EQ(view->FramePhase, 0);
    // The region belongs to the shown bitmap of the stack; as soon as it is set, each call
    // advances the phase by one, modulo 8.
    view->Stack.Shown->SetRegion(QRegion(5, 5, 10, 10), krmSet);
    std::vector<int> phases;
    for (int i = 0; i < 8; ++i) {
        view->OutlineBitmapRgn(i % 2 == 0);
        phases.push_back(view->FramePhase);
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));

    // Into a bitmap: a frame one pixel wide inside its region, in the
    // stripes of the phase (black where (x + y + phase) mod 8 < 4).
    std::array<RGBQUAD, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // Black and white are looked up in the palette by nearest colour. Entries 0 and 255 are
    // spoiled, so code that assumed them would draw (9, 9, 9) or a blue instead of entries 1 and
    // 254.
    palette[0] = {9, 9, 9, 0};   // the nearest to black is 1
    palette[255] = {200, 0, 0, 0}; // the nearest to white is 254
    for (int bits : {8, 24}) {
        TMorvatBitmap target;
        ASSERT_TRUE(target.Create(8, 8, uint16_t(bits), palette.data()));
        // Both depths start as the same grey, by index 100 in one and by 0x64 = 100 per channel in
        // the other, so one expectation serves both.
        target.FillRect(bits == 8 ? PaletteIndex(100) : 0x646464, QRect(0, 0, 8, 8));
        target.SetRegion(QRegion(1, 1, 4, 4), krmSet);
        view->FramePhase = 0;
        view->WAOutlineBitmapRgn(target, false);
        // The phase advances before the frame is drawn, hence the + 1 in the stripes below: (1, 1)
        // gives 3 and is black, (1, 2) gives 4 and is white.
        EXPECT_EQ(view->FramePhase, 1);
        const QImage drawn = target.Image().convertToFormat(QImage::Format_RGB32);
        const QRgb black = bits == 8 ? qRgb(1, 1, 1) : qRgb(0, 0, 0);
        const QRgb white = bits == 8 ? qRgb(254, 254, 254) : qRgb(255, 255, 255);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool frame = x >= 1 && x <= 4 && y >= 1 && y <= 4 &&
                                   (x == 1 || x == 4 || y == 1 || y == 4);
                const QRgb want = !frame ? qRgb(100, 100, 100)
                                  : (x + y + 1) % 8 < 4 ? black
                                                        : white;
                ASSERT_EQ(drawn.pixel(x, y), want) << bits << ": " << x << "," << y;
            }
    }
}

} // namespace

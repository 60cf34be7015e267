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
        view.reset();
        EXPECT_TRUE(QDir(LayerTemp::Folder()).entryList(QDir::Files).isEmpty());
    }

    // A three-layer 24-bit stack of w x h: a gradient under two masked bands.
    void Build(int w, int h) {
        TLayerStack& s = view->Stack;
        ASSERT_TRUE(s.Create(w, h, 24, 0xFFFFFF, nullptr));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = s.Shown->ScanLine(y) + 3 * x;
                p[0] = uint8_t(x * 5), p[1] = uint8_t(y * 3), p[2] = uint8_t(x ^ y);
            }
        ASSERT_TRUE(s.AddLayer("a", w, h, 24, 0x0000FF, nullptr));
        s.ActiveMask->FillRect(0, QRect(0, 0, w / 2, h));
        ASSERT_TRUE(s.AddLayer("b", w, h, 24, 0x00FF00, nullptr));
        s.ActiveMask->FillRect(0, QRect(0, h / 3, w, h / 3));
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
    EXPECT_EQ(g, (TLayerViewGeometry{3, 4, 10, 5, 10, 5, 3, 4}));
    view->ZoomIn = 1, view->ZoomOut = 3;
    ASSERT_TRUE(view->RectGeometry({4, 4, 14, 11}, g));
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
    EXPECT_EQ(half.pixel(3, 4), whole.pixel(6, 8));
}

TEST_F(TPLayerImageTest, GridLinesStartAtTheGapAndNeedFivePixels) {
    EXPECT_TRUE(TPLayerImage::GridLines(0, 1, 4, 1, 100).empty());
    EXPECT_EQ(TPLayerImage::GridLines(0, 1, 5, 1, 23), (std::vector<int32_t>{0, 5, 10, 15, 20}));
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
    EXPECT_EQ(reached, QPoint(13, 24));
    view->SetCrossPos(QPoint(13, 24));
    EXPECT_EQ(view->GetCrossPos(), QPoint(6, 8));
}

TEST_F(TPLayerImageTest, ADeactivatedViewShowsItsPictureAndComesBackTheSame) {
    Build(50, 40);
    const QImage before = view->PaintTop();
    ASSERT_TRUE(view->Deactivate());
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
    view->SubPosition = QPoint(30, 2);
    view->SubEnabled = view->SubVisible = true;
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
        painter.fillRect(QRect(5 - x, 7 - y, 1, 1), Qt::magenta);
    }));
    EXPECT_EQ(origin, QPoint(4, 6));
    const QImage& shown = view->ControlPicture();
    EXPECT_EQ(shown.pixel(10, 14), QColor(Qt::magenta).rgb()); // image (5, 7) at zoom 2
    EXPECT_EQ(shown.pixel(11, 15), QColor(Qt::magenta).rgb());
    EXPECT_EQ(shown.pixel(12, 14), before.pixel(12, 14));
    EXPECT_EQ(view->PaintTop(), before); // nothing reached the layers
}

} // namespace

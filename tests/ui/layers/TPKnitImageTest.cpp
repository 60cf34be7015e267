/*
 * Checks how the knit view paints its array of bitmaps: placed from the bottom left, zoomed, with
 * stitch symbols, mask, edit preview, grid and cross line on top. The fixture fills element 0 with
 * an index pattern and uses a palette whose entries all differ, so a single pixel colour tells
 * which stitch was painted there. Full paints set the offset and source row that the coordinate
 * conversions are checked against; partial paints take rectangles in stitches and update the
 * picture of the control. Element 1 holds symbol codes, from which SetMark builds a one-bit map
 * with 16 x 16 pixels per stitch.
 */
#include "TPKnitImage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

std::array<RGBQUAD, 256> Palette() {
    std::array<RGBQUAD, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return p;
}

QRgb Entry(int i) {
    return qRgb(i / 2, 255 - i, i);
}

// A picture whose index at picture row y, column x is (x + 7 y) mod 200.
void Paint(TMorvatBitmap& b) {
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < b.Width; ++x)
            b.ScanLine(PictureToStoredRow(b, y))[x] = uint8_t((x + 7 * y) % 200);
}

bool Ink(const TMorvatBitmap& m, int x, int y) {
    // One-bit rows hold the leftmost pixel in the highest bit: x = 10 is byte 1, mask 0x20. The
    // row is used as stored, without conversion.
    return m.ScanLine(y)[x >> 3] & (0x80 >> (x & 7));
}

// A one-bit symbol of w x h, all ink.
std::unique_ptr<TPStitchData> Symbol(int w, int h) {
    auto s = std::make_unique<TPStitchData>();
    s->Picture.Create(w, h, 1, nullptr);
    for (int y = 0; y < h; ++y)
        memset(s->Picture.ScanLine(y), 0xFF, (w + 7) / 8);
    return s;
}

class TPKnitImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(100, 60);
        ASSERT_EQ(view.ArrayCount(), 3);
        ASSERT_TRUE(view.Create(20, 10, 5, 4, palette.data()));
        EXPECT_TRUE(view.Element(0)->BottomUp);
        EXPECT_EQ(view.Element(2)->Width, 5);
        Paint(*view.Element(0));
        view.Color = QColor(1, 2, 3);
    }
    std::array<RGBQUAD, 256> palette = Palette();
    TPKnitImage view;
};

TEST_F(TPKnitImageTest, ASmallBitmapSitsAtTheBottomLeftWithColourStrips) {
    const QImage shown = view.PaintBottom();
    EXPECT_EQ(view.PaintOffsetY, 50);
    EXPECT_EQ(view.SourceRow, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x < 20 && y >= 50;
            // Control row 50 is picture row 0, since 60 - 10 = 50. The pixel (3, 52) is therefore
            // picture row 2 and index 3 + 14 = 17.
            const QRgb want = inside ? Entry((x + 7 * (y - 50)) % 200) : qRgb(1, 2, 3);
            ASSERT_EQ(shown.pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(TPKnitImageTest, TallBitmapsCountTheirPositionFromTheBottom) {
    view.resize(100, 7);
    view.PositionY = 1; // one row hidden below
    view.PaintBottom();
    EXPECT_EQ(view.PaintOffsetY, 0);
    // Seven rows fit and one is hidden below, so the view starts at picture row 2 and ends at row
    // 8.
    EXPECT_EQ(view.SourceRow, 10 - 1 - 7);
    view.ZoomIn = 2;
    view.resize(100, 9);
    view.PaintBottom();
    // 4 rows of 2 pixels fill 8; the row left over stays at the top.
    EXPECT_EQ(view.PaintOffsetY, 1);
    EXPECT_EQ(view.SourceRow, 10 - 1 - 4);
    // The conversions use the offset and source row of the last paint, so they have to follow
    // PaintBottom: control row 1 and picture row 5 belong together. Column 9 at zoom 2 is stitch
    // 4.
    EXPECT_EQ(view.BitmapToCanvasY(view.SourceRow), 1);
    EXPECT_EQ(view.CanvasToBitmapY(1), view.SourceRow);
    EXPECT_EQ(view.CanvasToBitmapX(9), 4);
    // ZoomOut 3 with 10 columns left to show paints 9 of them, 3 pixels.
    view.ZoomIn = 1, view.ZoomOut = 3, view.PositionX = 10, view.PositionY = 0;
    view.resize(100, 60);
    const QImage shown = view.PaintBottom();
    EXPECT_NE(shown.pixel(2, 59), qRgb(1, 2, 3));
    EXPECT_EQ(shown.pixel(3, 59), qRgb(1, 2, 3));
}

TEST_F(TPKnitImageTest, SymbolsShowOnlyOnTheStitchMapAtSixteen) {
    auto plain = Symbol(15, 15), other = Symbol(3, 3), wide = Symbol(31, 15);
    std::vector<const TPStitchData*> table{plain.get(), other.get(), wide.get()};
    view.SetStitch(&table);
    TMorvatBitmap& codes = *view.Element(1);
    auto code = [&](int x, int y, uint8_t c) {
        codes.ScanLine(PictureToStoredRow(codes, y))[x] = c;
    };
    // The results fit code c taking table entry 2 (c - 1), and the next one when kStitchAlternate
    // is set: code 1 draws plain, the alternate 1 draws other, and code 2 draws wide.
    code(0, 0, 1);
    code(1, 0, 1 | kStitchAlternate);
    code(3, 0, 2);
    code(4, 0, 1); // under the wide symbol: stepped over
    ASSERT_TRUE(view.SetMark());
    const TMorvatBitmap& mark = *view.MarkBitmap;
    EXPECT_EQ(mark.Width, 320);
    EXPECT_TRUE(Ink(mark, 14, 14));
    EXPECT_FALSE(Ink(mark, 15, 15));   // the extra column and row are black
    EXPECT_TRUE(Ink(mark, 16 + 2, 2)); // entry 1 in cell 1
    EXPECT_FALSE(Ink(mark, 16 + 3, 3));
    EXPECT_TRUE(Ink(mark, 48 + 30, 14)); // the wide symbol covers cells 3 and 4
    EXPECT_FALSE(Ink(mark, 64 + 31, 0));

    // 20 x 10 stitches at 16 pixels fill exactly 320 x 160, so the stitch picture has no margin.
    // At zoom 8 it is 80 pixels high and starts at row 80.
    view.resize(320, 160);
    view.SetArrayIndex(1);
    view.ZoomIn = 8;
    const QImage map = view.PaintBottom();
    EXPECT_EQ(map.pixel(1, 160 - 80 + 1), Entry(1)); // element 1 itself
    view.ZoomIn = 16;
    // With element 1 chosen at zoom 16 the view shows element 0 under the symbols instead of the
    // codes themselves.
    ASSERT_TRUE(view.StitchMode());
    const QImage stitches = view.PaintBottom();
    // The picture with the symbols inverted over it.
    EXPECT_EQ(stitches.pixel(1, 1), Entry(0) ^ 0x00FFFFFFu);
    EXPECT_EQ(stitches.pixel(15, 1), Entry(0));
    EXPECT_EQ(stitches.pixel(16 * 5 + 1, 1), Entry(5));
    view.ClearMark(0, 0, 1, 1);
    // Clearing one cell leaves its neighbour's ink, and DrawMark puts the symbol back without a
    // new pass over the codes.
    EXPECT_FALSE(Ink(mark, 14, 14));
    EXPECT_TRUE(Ink(mark, 16 + 2, 2));
    view.DrawMark(0, 0, 0);
    EXPECT_TRUE(Ink(mark, 14, 14));
    code(0, 0, 0);
    view.SetMark(QRect(0, 0, 1, 1));
    EXPECT_FALSE(Ink(mark, 3, 3));
}

TEST_F(TPKnitImageTest, ArraysIndicesAndOutsideBitmapsFollowTheRules) {
    // Indices outside 0 to 2 are ignored, not clamped: after 3 and -1 the index is still 0.
    view.SetArrayIndex(3);
    view.SetArrayIndex(-1);
    EXPECT_EQ(view.ArrayIndex(), 0);
    view.SetArrayIndex(2);
    EXPECT_EQ(view.Bitmap, view.Element(2));
    TMorvatBitmap outside;
    outside.Create(4, 4, 24, nullptr);
    view.SetBitmap(&outside);
    EXPECT_FALSE(view.OwnsArray());
    EXPECT_FALSE(view.SetArrayCount(3));
    // The outside bitmap is a local and dies before the fixture's view, so the view lets go of it
    // here. It then has an array of its own again, with one element, and can grow.
    view.SetBitmap(nullptr);
    EXPECT_EQ(view.ArrayCount(), 1);
    EXPECT_TRUE(view.SetArrayCount(3));
}

TEST_F(TPKnitImageTest, RectPaintsDrawOnlyTheirPartAndMiceGetStitches) {
    view.PaintBottom();
    // Partial paints report false when the rectangle touches nothing visible.
    EXPECT_FALSE(view.RectPaint(QRect(-10, 0, 5, 5))); // left of the view
    Paint(*view.Element(0));
    // The pattern has 3 + 14 = 17 here. With 150 in its place, the control pixel proves that the
    // repaint read the bitmap afresh.
    view.Element(0)->ScanLine(PictureToStoredRow(*view.Element(0), 2))[3] = 150;
    ASSERT_TRUE(view.RectPaint(QRect(3, 2, 1, 1)));
    EXPECT_EQ(view.ControlPicture().pixel(3, 52), Entry(150));
    EXPECT_EQ(view.FullViewPaint(1, 2).size(), QSize(10, 5));

    view.CoordinationTransfer = true;
    QPoint reached;
    QObject::connect(&view, &TPImage::OnMouseDown,
                     [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                         reached = {x, y};
                     });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 55), QPointF(5, 55), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    // The view starts 50 rows down, so control row 55 is picture row 5. Columns need no shift at
    // position 0.
    EXPECT_EQ(reached, QPoint(5, 5));
}

TEST_F(TPKnitImageTest, MaskedRepaintsShowTheSymbolsInTheMarkColour) {
    auto plain = Symbol(15, 15);
    std::vector<const TPStitchData*> table{plain.get(), plain.get()};
    view.SetStitch(&table);
    TMorvatBitmap& codes = *view.Element(1);
    codes.ScanLine(PictureToStoredRow(codes, 0))[0] = 1;
    ASSERT_TRUE(view.SetMark());
    view.resize(320, 160);
    view.SetArrayIndex(1);
    view.ZoomIn = 16;
    auto mask = std::make_unique<TMorvatBitmap>();
    mask->Create(20, 10, 24, nullptr);
    mask->FillRect(0, QRect(0, 0, 20, 10)); // black: the picture unchanged
    // The mask has one pixel per stitch, and the view takes it over; the local pointer is empty
    // afterwards.
    view.SetMask(std::move(mask));
    view.SetMaskEnabled(true);
    view.SetMarkColor(QColor(0x10, 0x20, 0x40));
    view.PaintBottom();
    ASSERT_TRUE(view.RectPaint(QRect(0, 0, 2, 1)));
    const QImage& shown = view.ControlPicture();
    // The symbol is combined by exclusive or with the mark colour, whose top byte is 0, so the
    // alpha of the pixel stays as it was.
    EXPECT_EQ(shown.pixel(1, 1), Entry(0) ^ 0x102040u);
    EXPECT_EQ(shown.pixel(15, 1), Entry(0)); // the extra column is no ink
    EXPECT_EQ(shown.pixel(17, 1), Entry(1));
    // Unmasked, the same repaint inverts.
    view.SetMaskEnabled(false);
    ASSERT_TRUE(view.RectPaint(QRect(0, 0, 1, 1)));
    EXPECT_EQ(view.ControlPicture().pixel(1, 1), Entry(0) ^ 0x00FFFFFFu);
}

TEST_F(TPKnitImageTest, EditRepaintsDrawThePreviewAtBitmapScaleGrownByOne) {
    view.ZoomIn = 2;
    view.PaintBottom(); // 20 x 10 stitches of 2 pixels, 40 rows from the top
    QPoint origin;
    ASSERT_TRUE(view.RectEditPaint(QRect(5, 3, 1, 1), [&](QPainter& p, int32_t x, int32_t y) {
        // The painter works in stitches relative to the origin it is given. The rectangle at (5,
        // 3) was grown by one on each side, so the origin is (4, 2) and the stitch is drawn at (1,
        // 1).
        origin = {x, y};
        p.fillRect(5 - x, 3 - y, 1, 1, QColor(9, 8, 7));
    }));
    EXPECT_EQ(origin, QPoint(4, 2));
    const QImage& shown = view.ControlPicture();
    // Stitch (5, 3) covers control columns 10 and 11 and rows 46 and 47: 40 + 3 x 2 = 46.
    for (auto [x, y] : {std::pair{10, 46}, {11, 47}})
        EXPECT_EQ(shown.pixel(x, y), qRgb(9, 8, 7));
    EXPECT_EQ(shown.pixel(9, 46), Entry((4 + 7 * 3) % 200));
    // The preview is no edit: the picture keeps its pixel.
    EXPECT_EQ(view.Element(0)->ScanLine(PictureToStoredRow(*view.Element(0), 3))[5], 26);
    EXPECT_FALSE(view.RectEditPaint(QRect(30, 0, 2, 2), {})); // right of the bitmap
}

TEST_F(TPKnitImageTest, AChildViewTakesItsGridFromItsParentsPlace) {
    QWidget container;
    container.resize(200, 100);
    // The views are children of container but live on the stack. Declared after it, they are
    // destroyed first and take themselves off its child list, so it does not delete them.
    TPKnitImage parent(&container), child(&container);
    parent.setGeometry(0, 0, 100, 60);
    child.setGeometry(4, 0, 50, 60);
    for (TPKnitImage* v : {&parent, &child}) {
        ASSERT_TRUE(v->Create(20, 10, 1, 1, palette.data()));
        Paint(*v->Element(0));
    }
    parent.ZoomIn = 2;
    parent.SetGrid(true);
    parent.SetGridGapX(5);
    parent.SetGridGapY(5);
    parent.SetGridColor(QColor(255, 0, 0));
    child.ParentImage = &parent;
    const QImage shown = child.PaintBottom();
    // 60 - 10 x 2 = 40: the child paints at its parent's zoom, although its own ZoomIn was not
    // set.
    ASSERT_EQ(child.PaintOffsetY, 40);
    // The child starts 4 control pixels, 2 stitches, into the parent: its
    // first line lies 3 stitches in.
    EXPECT_EQ(shown.pixel(6, 45), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(16, 45), qRgb(255, 0, 0));
    EXPECT_NE(shown.pixel(0, 45), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 59), qRgb(255, 0, 0)); // rows from the parent's bottom
    EXPECT_EQ(shown.pixel(1, 49), qRgb(255, 0, 0));
}

TEST_F(TPKnitImageTest, TheCrossLineLiesAtItsControlPlaceInEveryPaint) {
    view.CrossLine = true;
    view.CrossLineVisible = true;
    view.SetCrossPos(QPoint(3, 2));
    // The position is set in stitches and read back in control pixels: row 2 lies at 50 + 2 = 52.
    EXPECT_EQ(view.GetCrossPos(), QPoint(3, 52));
    const QImage full = view.PaintBottom();
    EXPECT_EQ(full.pixel(3, 55), Entry(3 + 7 * 5) ^ 0x00FFFFFFu);
    EXPECT_EQ(full.pixel(10, 52), Entry(10 + 7 * 2) ^ 0x00FFFFFFu);
    EXPECT_EQ(full.pixel(3, 52), Entry(3 + 7 * 2)); // inverted twice
    EXPECT_EQ(full.pixel(4, 53), Entry(4 + 7 * 3));
    // A partial paint has to draw its piece of the cross again: row 52 stays inverted and row 53
    // is plain.
    ASSERT_TRUE(view.RectPaint(QRect(8, 2, 1, 2)));
    EXPECT_EQ(view.ControlPicture().pixel(8, 52), Entry(8 + 7 * 2) ^ 0x00FFFFFFu);
    EXPECT_EQ(view.ControlPicture().pixel(8, 53), Entry(8 + 7 * 3));
}

TEST_F(TPKnitImageTest, TheOutlinePhaseRunsRoundWithARegionOnly) {
    view.OutlineBitmapRgn(false);
    EXPECT_EQ(view.FramePhase, 0);
    view.Bitmap->SetRegion(QRegion(2, 2, 4, 3), krmSet);
    std::vector<int> phases;
    for (int i = 0; i < 8; ++i) {
        view.OutlineBitmapRgn(i % 2 == 0);
        phases.push_back(view.FramePhase);
    }
    // The phase moves on by one per call, whatever the argument, and wraps from 7 to 0.
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0}));
}

} // namespace

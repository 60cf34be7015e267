#include "ControlEvents.h"
#include "KShape.h"
#include "PShape.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(PShapeTest, ScissorsOutline) {
    // 20 x 14 with teeth of 3: L 0, T 0, R 19, B 13; nh = 16 div 3 = 5,
    // nv = 10 div 3 = 3.
    const QPolygon p = TPShape::ScissorsPolygon(0, 0, 20, 14, 3);
    ASSERT_EQ(p.size(), 16);
    EXPECT_EQ(p[0], QPoint(3, 3)); // left side, going down, even k inward
    EXPECT_EQ(p[1], QPoint(0, 6));
    EXPECT_EQ(p[2], QPoint(3, 9));
    EXPECT_EQ(p[3], QPoint(3, 13)); // bottom, going right: k = 3 odd -> B
    EXPECT_EQ(p[4], QPoint(6, 10));
    EXPECT_EQ(p[8], QPoint(16, 10)); // right side, going up
    EXPECT_EQ(p[9], QPoint(19, 7));
    EXPECT_EQ(p[10], QPoint(16, 4));
    EXPECT_EQ(p[11], QPoint(16, 0)); // top, going left
    EXPECT_EQ(p[15], QPoint(4, 0));
    // Teeth below 3 are raised to 3.
    EXPECT_EQ(TPShape::ScissorsPolygon(0, 0, 20, 14, 1), p);
}

TEST(PShapeTest, SciSizeRangeAndPainting) {
    TPShape shape;
    EXPECT_EQ(shape.size(), QSize(65, 65));
    EXPECT_EQ(shape.SciSize(), 3);
    shape.SetSciSize(3);
    shape.SetSciSize(15);
    EXPECT_EQ(shape.SciSize(), 3);
    shape.SetSciSize(4);
    EXPECT_EQ(shape.SciSize(), 4);

    shape.resize(40, 20);
    shape.SetBrush(QBrush(QColor(0, 0, 255)));
    QImage image = Painted(&shape);
    EXPECT_EQ(Probe(image, 0, 0), 0x000000u); // pen at the edge
    EXPECT_EQ(Probe(image, 39, 19), 0x000000u);
    EXPECT_EQ(Probe(image, 20, 10), 0x0000FFu); // brush inside

    // A square keeps the smaller side, centred.
    shape.SetShape(tpstSquare);
    image = Painted(&shape);
    EXPECT_EQ(Probe(image, 10, 0), 0x000000u);
    EXPECT_EQ(Probe(image, 29, 19), 0x000000u);
    EXPECT_NE(Probe(image, 5, 10), 0x0000FFu); // outside the square
    EXPECT_EQ(Probe(image, 20, 10), 0x0000FFu);

    // The scissors outline: the corner is cut, the middle filled.
    shape.SetShape(tpstScissors);
    shape.resize(60, 60);
    image = Painted(&shape);
    EXPECT_EQ(Probe(image, 30, 30), 0x0000FFu);
    EXPECT_NE(Probe(image, 1, 1), 0x0000FFu);
}

TEST(KShapeTest, CaptionsAndContrast) {
    TKShape chip;
    EXPECT_EQ(chip.size(), QSize(50, 20));
    EXPECT_EQ(chip.TextX(), 1);
    const QFontMetrics metrics(chip.Font());
    // A caption wider than the chip is ignored.
    chip.SetText(QStringLiteral("A far too long caption for this chip"));
    EXPECT_EQ(chip.Text(), "");
    chip.SetText(QStringLiteral("FG"));
    EXPECT_EQ(chip.Text(), "FG");
    chip.SetTextX(0);
    chip.SetTextX(49);
    EXPECT_EQ(chip.TextX(), 1);
    chip.SetTextY(19);
    EXPECT_EQ(chip.TextY(), 1);
    chip.SetTextX(48);
    EXPECT_EQ(chip.TextX(), 48);

    // Near the right edge the caption ends one pixel inside it; on a dark
    // chip it is white.
    chip.SetBrush(QBrush(QColor(0, 0, 0)));
    chip.resize(50, 24);
    const QImage image = Painted(&chip);
    const int width = metrics.horizontalAdvance(QStringLiteral("FG"));
    int rightmost = -1;
    for (int x = 0; x < 49; ++x)
        for (int y = 1; y < 23; ++y)
            if (qGray(image.pixel(x, y)) > 128) rightmost = std::max(rightmost, x);
    EXPECT_GE(rightmost, 49 - width);
    EXPECT_LE(rightmost, 48);

    chip.SetBrush(QBrush(QColor(255, 255, 200)));
    const QImage light = Painted(&chip);
    bool dark = false;
    for (int x = 49 - width; x < 49; ++x)
        for (int y = 1; y < 23; ++y)
            dark |= qGray(light.pixel(x, y)) < 100;
    EXPECT_TRUE(dark) << "black captions on a light chip";
}

// Both shapes report the mouse at the pointer; only the chip reports a
// left-button release inside it as a click.
TEST(ShapeMouseTest, ShapesReportTheMouseAndTheChipItsClicks) {
    TPShape shape;
    TKShape chip;
    for (TShapeControl* control :
         {static_cast<TShapeControl*>(&shape), static_cast<TShapeControl*>(&chip)}) {
        QPoint down, up;
        // The handlers write to this pass's points: they go with the pass,
        // before the chip's clicks below.
        QObject pass;
        QObject::connect(
            control, &TShapeControl::OnMouseDown, &pass,
            [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { down = QPoint(x, y); });
        QObject::connect(
            control, &TShapeControl::OnMouseUp, &pass,
            [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { up = QPoint(x, y); });
        SignalCount moves(control, &TShapeControl::OnMouseMove);
        Press(control, QPoint(5, 6));
        Move(control, QPoint(7, 8), Qt::LeftButton);
        Release(control, QPoint(9, 10));
        EXPECT_EQ(down, QPoint(5, 6));
        EXPECT_EQ(up, QPoint(9, 10));
        EXPECT_EQ(moves.count(), 1);
    }
    SignalCount clicks(&chip, &TKShape::OnClick);
    Click(&chip, QPoint(3, 3));
    Click(&chip, QPoint(3, 3), Qt::RightButton);
    Press(&chip, QPoint(3, 3));
    Release(&chip, QPoint(60, 3)); // let go outside
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace

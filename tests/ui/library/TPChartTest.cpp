#include "TPChart.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;

QImage Draw(const std::function<void(QPainter&)>& draw) {
    QImage image(420, 420, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    draw(painter);
    return image;
}

TEST(TPChart, LineStepsFollowTheCellSize) {
    EXPECT_EQ(TPChart::LineStep(3.5), 10);
    EXPECT_EQ(TPChart::LineStep(6), 5);
    EXPECT_EQ(TPChart::LineStep(8), 1);
}

TEST(TPChart, GridWithDotsDashesAndSolidLines) {
    // 20 x 23 cells of 12 pixels: the field runs from x 32 and y 0.
    const QImage p = Draw([](QPainter& painter) {
        TPChart chart(&painter, 0, 0, 20, 23, 12, 12);
        chart.DrawGrid(TPChart::kDots | TPChart::kDashes | TPChart::kSolid);
    });
    EXPECT_EQ(p.pixel(32, 100), kBlack);  // outline
    EXPECT_EQ(p.pixel(152, 100), kBlack); // column edge 10: solid
    EXPECT_EQ(p.pixel(92, 5), kBlack);    // column edge 5: dashes of 10 every 15
    EXPECT_EQ(p.pixel(92, 13), kWhite);
    EXPECT_EQ(p.pixel(92, 17), kBlack);
    EXPECT_EQ(p.pixel(68, 12), kBlack); // column edge 3: a dot on each row edge
    EXPECT_EQ(p.pixel(68, 13), kWhite);
    EXPECT_EQ(p.pixel(68, 6), kWhite);
    // Row lines counted from the bottom: with 23 rows the solid ones are at
    // j = 3 and 13 (10 and 20 from the bottom), dashes at j = 8.
    EXPECT_EQ(p.pixel(40, 36), kBlack);
    EXPECT_EQ(p.pixel(40, 156), kBlack);
    EXPECT_EQ(p.pixel(35, 96), kBlack);
    EXPECT_EQ(p.pixel(45, 96), kWhite);
    EXPECT_EQ(p.pixel(40, 48), kWhite);
    // Scales: a long tick under column 0 and 10 (with numbers), short ones
    // between; left ticks end at x 29.
    EXPECT_EQ(p.pixel(32, 276 + 3 + 16), kBlack);
    EXPECT_EQ(p.pixel(44, 276 + 3 + 4), kBlack);
    EXPECT_EQ(p.pixel(44, 276 + 3 + 6), kWhite);
    EXPECT_EQ(p.pixel(28, 276), kBlack);
}

TEST(TPChart, FlagsChooseTheLines) {
    const QImage dotsOnly = Draw([](QPainter& painter) {
        TPChart(&painter, 0, 0, 20, 23, 12, 12).DrawGrid(TPChart::kDots);
    });
    EXPECT_EQ(dotsOnly.pixel(152, 100), kWhite);
    EXPECT_EQ(dotsOnly.pixel(92, 5), kWhite);
    EXPECT_EQ(dotsOnly.pixel(68, 12), kBlack);
    const QImage plain = Draw([](QPainter& painter) {
        TPChart(&painter, 0, 0, 20, 23, 12, 12).DrawGrid(TPChart::kPlain | TPChart::kDots);
    });
    EXPECT_EQ(plain.pixel(68, 100), kBlack); // every cell edge solid
    EXPECT_EQ(plain.pixel(100, 48), kBlack);
    // Small cells thin the lines out: at 3.5 pixels, dots every 10 cells.
    const QImage small =
        Draw([](QPainter& painter) { TPChart(&painter, 0, 0, 100, 30, 3.5, 3.5).DrawGrid(7); });
    EXPECT_EQ(small.pixel(32 + 35, 35), kBlack); // column 10, row 10
    EXPECT_EQ(small.pixel(32 + 35, 34), kWhite);
    EXPECT_EQ(small.pixel(32 + 17, 35), kWhite); // column 5: no dot
}

TEST(TPChart, RepeatEdgesInRed) {
    const QImage p = Draw([](QPainter& painter) {
        TPChart(&painter, 0, 0, 8, 5, 10, 10, 3, 1, 0).DrawGridRepeat(0);
    });
    EXPECT_EQ(p.pixel(112, 20), kRed);   // edge 8
    EXPECT_EQ(p.pixel(192, 20), kRed);   // edge 16
    EXPECT_EQ(p.pixel(132, 20), kBlack); // edge 10: solid black
    EXPECT_EQ(p.pixel(232, 20), kBlack); // edge 20
    EXPECT_EQ(p.pixel(82, 5), kBlack);   // edge 5: dashes
    EXPECT_EQ(p.pixel(82, 13), kWhite);
    EXPECT_EQ(p.pixel(182, 13), kWhite); // edge 15
    const QImage ten = Draw([](QPainter& painter) {
        TPChart(&painter, 0, 0, 10, 5, 10, 10, 3, 1, 0).DrawGridRepeat(0);
    });
    EXPECT_EQ(ten.pixel(132, 20), kBlack); // the ten-step rule wins
    EXPECT_EQ(ten.pixel(232, 20), kBlack);
    // Mode 1 takes only the vertical count, mode 2 only the horizontal.
    QImage dummy(1, 1, QImage::Format_RGB32);
    QPainter painter(&dummy);
    const TPChart vertical(&painter, 0, 0, 8, 5, 10, 10, 3, 4, 1);
    EXPECT_EQ(vertical.RepeatsX, 1);
    EXPECT_EQ(vertical.RepeatsY, 4);
    const TPChart horizontal(&painter, 0, 0, 8, 5, 10, 10, 3, 4, 2);
    EXPECT_EQ(horizontal.RepeatsX, 3);
    EXPECT_EQ(horizontal.RepeatsY, 1);
    const TPChart other(&painter, 0, 0, 8, 5, 10, 10, 3, 4, 7);
    EXPECT_EQ(other.RepeatsX, 1);
    EXPECT_EQ(other.RepeatsY, 1);
}

TEST(TPChart, CellsWithTheirInsets) {
    const QImage p = Draw([](QPainter& painter) {
        TPChart ten(&painter, 0, 0, 10, 10, 10, 10);
        ten.DrawCell(0, 0, Qt::blue); // bottom-left: x 33, y 91
        TPChart seven(&painter, 200, 0, 10, 10, 7, 7);
        seven.DrawCell(1, 9, Qt::blue); // top row: x 240, y 1
        TPChart two(&painter, 0, 200, 10, 10, 2, 2);
        two.DrawCell(0, 0, Qt::blue); // one red pixel at (33, 219)
    });
    const QRgb blue = qRgb(0, 0, 255);
    EXPECT_EQ(p.pixel(34, 92), blue); // one pixel in
    EXPECT_EQ(p.pixel(39, 97), blue);
    EXPECT_EQ(p.pixel(33, 91), kWhite);
    EXPECT_EQ(p.pixel(40, 92), kWhite);
    EXPECT_EQ(p.pixel(240, 1), blue); // no inset: filled whole
    EXPECT_EQ(p.pixel(245, 6), blue);
    EXPECT_EQ(p.pixel(246, 6), kWhite);
    EXPECT_EQ(p.pixel(33, 219), kRed);
    EXPECT_EQ(p.pixel(34, 219), kWhite);
}

} // namespace

namespace {

TEST(TPChart, EmptyFieldsAndCellsOfNoSize) {
    const QImage p = Draw([](QPainter& painter) {
        TPChart(&painter, 0, 0, 0, 0, 12, 12).DrawGrid(7);
        TPChart(&painter, 0, 0, 5, 5, 0, 0).DrawGridRepeat(0);
        TPChart(&painter, 0, 0, 5, 5, 0, 0, 0, 0, 0).DrawGridRepeat(0);
        TPChart(&painter, 0, 0, 5, 5, 0, 0).DrawCell(2, 2, Qt::blue);
        TPChart(nullptr, 0, 0, 5, 5, 10, 10).DrawGrid(7);
    });
    EXPECT_EQ(p.pixel(300, 300), kWhite);
}

} // namespace

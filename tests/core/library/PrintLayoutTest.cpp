#include "PrintLayout.h"

#include <gtest/gtest.h>

namespace {

// A printer of 600 dots per inch whose printable area is 6000 x 4800 pixels:
// at 60 dots per inch a page holds 600 x 480 bitmap dots.
TPrintPageLayout Layout(int width, int height, double dpi = 60.0) {
    TPrintPageLayout layout;
    EXPECT_TRUE(layout.Compute(width, height, 6000, 4800, 600, 600, dpi));
    return layout;
}

TEST(PrintPageLayoutTest, DividesTheBitmapIntoPages) {
    const TPrintPageLayout exact = Layout(600, 480);
    EXPECT_EQ(exact.PageWidth, 600);
    EXPECT_EQ(exact.PageHeight, 480);
    EXPECT_EQ(exact.PageCount(), 1);

    // One dot wider: a second page holding a one-dot-wide piece.
    const TPrintPageLayout wider = Layout(601, 480);
    EXPECT_EQ(wider.Columns, 2);
    EXPECT_EQ(wider.Rows, 1);
    EXPECT_EQ(wider.Piece(0, 1), QRect(600, 0, 1, 480));

    const TPrintPageLayout big = Layout(1300, 1000);
    EXPECT_EQ(big.Columns, 3);
    EXPECT_EQ(big.Rows, 3);
    EXPECT_EQ(big.Piece(2, 2), QRect(1200, 960, 100, 40));
    EXPECT_EQ(big.Piece(1, 0), QRect(0, 480, 600, 480));

    // trunc of the page size: 6000 x 45 / 600 = 450, 4800 x 45 / 600 = 360.
    const TPrintPageLayout odd = Layout(100, 100, 45.5);
    EXPECT_EQ(odd.PageWidth, 455);
    EXPECT_EQ(odd.PageHeight, 364);
}

// Folding slivers, a last page that would hold no more than a hundredth of a
// page is no page: the pages before take it, printed that much smaller on that axis
// only, and still fill no more than the printable area.
TEST(PrintPageLayoutTest, ASliverOfAPageIsFoldedIntoThePagesBefore) {
    struct Case {
        int width, height;
        int64_t columns, rows, pageWidth, pageHeight;
        int printedWidth, printedHeight; // printer pixels of the first piece
    };
    const Case cases[] = {
        {601, 480, 1, 1, 601, 480, 6000, 4800},  // one dot over
        {606, 484, 1, 1, 606, 484, 6000, 4800},  // a hundredth over, both ways
        {1206, 480, 2, 1, 603, 480, 6000, 4800}, // over two pages
        {600, 961, 1, 2, 600, 481, 6000, 4800},  // over two pages down
        {1200, 960, 2, 2, 600, 480, 6000, 4800}, // whole pages: nothing folded
        {120, 100, 1, 1, 600, 480, 1200, 1000},  // less than a page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TPrintPageLayout layout;
        ASSERT_TRUE(layout.Compute(c.width, c.height, 6000, 4800, 600, 600, 60.0, true));
        EXPECT_EQ(layout.Columns, c.columns);
        EXPECT_EQ(layout.Rows, c.rows);
        EXPECT_EQ(layout.PageWidth, c.pageWidth);
        EXPECT_EQ(layout.PageHeight, c.pageHeight);
        const QRect piece = layout.Piece(0, 0);
        const QRect printed = layout.PrinterRect(QPoint(0, 0), piece.width(), piece.height());
        EXPECT_EQ(printed.size(), QSize(c.printedWidth, c.printedHeight));
        EXPECT_TRUE(layout.Piece(layout.Rows - 1, layout.Columns - 1).isValid());
        EXPECT_TRUE(layout.Piece(layout.Rows, 0).isNull());
    }
}

TEST(PrintPageLayoutTest, PageNumbersCountRowByRow) {
    const TPrintPageLayout layout = Layout(1000, 900); // 2 columns, 2 rows
    int64_t row = -1, column = -1;
    ASSERT_TRUE(layout.PageCell(3, row, column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    ASSERT_TRUE(layout.PageCell(2, row, column));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 1);
    EXPECT_FALSE(layout.PageCell(5, row, column));
    EXPECT_FALSE(layout.PageCell(0, row, column));
    EXPECT_FALSE(layout.PageCell(-1, row, column));
}

TEST(PrintPageLayoutTest, OffsetsOfTheNinePositionsAndTheFreeOne) {
    TPrintPageLayout layout;
    ASSERT_TRUE(layout.Compute(5000, 5000, 10000, 8000, 1000, 1000, 100.0)); // 1000 x 800
    struct Case {
        TPrintPosition position;
        QPoint offset;
    };
    // A last piece of 100 x 50 dots.
    const Case cases[] = {{1, {0, 0}},     {2, {450, 0}},   {3, {900, 0}}, {4, {0, 375}},
                          {5, {450, 375}}, {6, {900, 375}}, {7, {0, 750}}, {8, {450, 750}},
                          {9, {900, 750}}, {99, {0, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(layout.Offset(c.position, 100, 50, 0, 0), c.offset) << c.position;
    // Halves round toward zero: (1000 - 99) / 2 = 450.
    EXPECT_EQ(layout.Offset(5, 99, 799, 0, 0), QPoint(450, 0));
    // A full piece sits at the corner whatever the position.
    EXPECT_EQ(layout.Offset(5, 1000, 800, 0, 0), QPoint(0, 0));
    // Free: fractions of the page in ten-thousandths, truncated.
    EXPECT_EQ(layout.Offset(10, 100, 50, 2500, 3333), QPoint(250, 266));
}

TEST(PrintPageLayoutTest, PrinterRectangles) {
    TPrintPageLayout layout;
    ASSERT_TRUE(layout.Compute(500, 500, 4800, 4800, 600, 300, 150.0));
    // The kit counts from 1: left = trunc(10 x 600 / 150 + 1) = 41.
    EXPECT_EQ(layout.PrinterRect(QPoint(10, 10), 30, 20), QRect(41, 21, 120, 40));
    EXPECT_EQ(layout.StretchRect(30, 20), QRect(0, 0, 120, 40));
}

TEST(PrintPageLayoutTest, RefusesWhatWouldDivideByNothing) {
    TPrintPageLayout layout;
    // A page that holds less than one dot.
    EXPECT_FALSE(layout.Compute(100, 100, 5, 5, 600, 600, 60.0));
    EXPECT_FALSE(layout.Compute(100, 100, 6000, 4800, 600, 600, 0.0));
    EXPECT_FALSE(layout.Compute(100, 100, 6000, 4800, 0, 600, 60.0));
    EXPECT_FALSE(layout.Compute(0, 100, 6000, 4800, 600, 600, 60.0));
    EXPECT_EQ(layout.PageCount(), 0);
}

} // namespace

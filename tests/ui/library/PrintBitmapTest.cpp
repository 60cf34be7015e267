#include "PrintBitmap.h"
#include "BitmapFill.h"
#include "MorvatBitmap.h"
#include "Printers.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The current printer writes a PDF of 5 x 4 inch pages at 100 dots per inch
// without margins: the printable area is 500 x 400 printer pixels.
class PrintBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath("print.pdf");
        QPrinter& printer = Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(100);
        printer.setPageSize(QPageSize(QSizeF(5, 4), QPageSize::Inch));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        printer.setFullPage(true);
        ASSERT_EQ(printer.width(), 500);
        ASSERT_EQ(printer.height(), 400);
    }

    int PageCount() {
        QProcess info;
        info.start("pdfinfo", {pdf});
        EXPECT_TRUE(info.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(info.readAllStandardOutput());
        for (const QString& line : out.split('\n'))
            if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
        ADD_FAILURE() << "pdfinfo said: " << out.toStdString();
        return -1;
    }

    // Page p rendered at the printer's resolution: 500 x 400 pixels.
    QImage Page(int p) {
        QProcess render;
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(p));
        render.start("pdftoppm", {"-r", "100", "-f", QString::number(p), "-l", QString::number(p),
                                  "-png", "-singlefile", pdf, prefix});
        EXPECT_TRUE(render.waitForFinished(30000));
        QImage image(prefix + ".png");
        EXPECT_EQ(image.size(), QSize(500, 400));
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // The renderer may move a channel by a step or two.
    static bool Near(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
               std::abs(qBlue(a) - qBlue(b)) <= 3;
    }
    static bool Is(const QImage& image, int x, int y, QRgb color) {
        return Near(image.pixel(x, y), color);
    }

    // Where a colour lies on a page: its bounding box.
    static QRect Extent(const QImage& image, QRgb color) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (Is(image, x, y, color)) box |= QRect(x, y, 1, 1);
        return box;
    }

    QTemporaryDir dir;
    QString pdf;
};

// 300 x 150 dots at 50 dots per inch: pages hold 250 x 200 dots, so two pages,
// the second a 50-dot-wide piece. Red left of column 250, blue from it.
TEST_F(PrintBitmapTest, PrintsOverAsManyPagesAsNeeded) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(300, 150, 24, nullptr));
    FillBitmap24(bitmap, QRect(0, 0, 250, 150), 255, 0, 0, nullptr);
    FillBitmap24(bitmap, QRect(250, 0, 50, 150), 0, 0, 255, nullptr);
    ASSERT_TRUE(PrintBitmap(bitmap, "Cloth", 1, 50.0, pmKitFirst, ppMiddleCenter, 0, 0));
    ASSERT_EQ(PageCount(), 2);

    // Page 1: the full-width piece, centred down: offset (0, 25) dots, the
    // printer rectangle at (1, 51) of 500 x 300 pixels.
    const QImage first = Page(1);
    const QRect red = Extent(first, 0xFF0000);
    EXPECT_NEAR(red.left(), 1, 1);
    EXPECT_NEAR(red.top(), 51, 1);
    EXPECT_NEAR(red.bottom(), 350, 1);
    EXPECT_TRUE(Is(first, 250, 30, 0xFFFFFF));
    EXPECT_EQ(Extent(first, 0x0000FF), QRect());

    // Page 2: 50 x 150 dots centred: offset (100, 25), rectangle (201, 51)
    // of 100 x 300 pixels.
    const QImage second = Page(2);
    const QRect blue = Extent(second, 0x0000FF);
    EXPECT_NEAR(blue.left(), 201, 1);
    EXPECT_NEAR(blue.right(), 300, 1);
    EXPECT_NEAR(blue.top(), 51, 1);
    EXPECT_NEAR(blue.bottom(), 350, 1);
    EXPECT_EQ(Extent(second, 0xFF0000), QRect());
}

// One page of the same division, by the stretched copy: at (0, 0), unplaced.
TEST_F(PrintBitmapTest, OnePageByTheStretchedCopy) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(300, 150, 24, nullptr));
    FillBitmap24(bitmap, QRect(250, 0, 50, 150), 0, 0, 255, nullptr);
    ASSERT_TRUE(PrintBitmapPage(bitmap, "Cloth", 1, 50.0, pmStretch, 2, ppRightBottom, 0, 0));
    ASSERT_EQ(PageCount(), 1);
    const QRect blue = Extent(Page(1), 0x0000FF);
    EXPECT_NEAR(blue.left(), 0, 1);
    EXPECT_NEAR(blue.top(), 0, 1);
    EXPECT_NEAR(blue.right(), 99, 1);
    EXPECT_NEAR(blue.bottom(), 299, 1);
}

// An 8-bit bitmap prints in its palette's colours; a bottom-up one upright.
TEST_F(PrintBitmapTest, PaletteAndBottomUpBitmaps) {
    std::array<RGBQUAD, 256> table{};
    table[1] = RGBQUAD{0, 255, 0, 0};   // green
    table[2] = RGBQUAD{255, 0, 255, 0}; // magenta
    TMorvatBitmap bitmap;
    bitmap.SetBottomUp(true);
    ASSERT_TRUE(bitmap.Create(100, 100, 8, table.data()));
    // Stored rows 0-49 are the bottom half of the picture.
    for (int y = 0; y < 100; ++y)
        std::memset(bitmap.ScanLine(y), y < 50 ? 1 : 2, 100);
    ASSERT_TRUE(PrintBitmap(bitmap, "Palette", 1, 100.0, pmKitSecond, ppLeftTop, 0, 0));
    ASSERT_EQ(PageCount(), 1);
    const QImage page = Page(1);
    EXPECT_TRUE(Is(page, 50, 25, 0xFF00FF));
    EXPECT_TRUE(Is(page, 50, 75, 0x00FF00));
    EXPECT_TRUE(Is(page, 150, 50, 0xFFFFFF));
}

TEST_F(PrintBitmapTest, FreePositionAndFailures) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(50, 40, 24, nullptr));
    FillBitmap24(bitmap, QRect(0, 0, 50, 40), 0, 0, 255, nullptr);
    // Free at (0.5, 0.25) of a 250 x 200 page: offset (125, 50) dots.
    ASSERT_TRUE(PrintBitmap(bitmap, "Free", 1, 50.0, pmKitFirst, ppFree, 5000, 2500));
    const QRect blue = Extent(Page(1), 0x0000FF);
    EXPECT_NEAR(blue.left(), 251, 1);
    EXPECT_NEAR(blue.top(), 101, 1);
    EXPECT_NEAR(blue.width(), 100, 1);

    // Page 0 begins no job; a page beyond the last row fails.
    QFile::remove(pdf);
    EXPECT_FALSE(PrintBitmapPage(bitmap, "None", 1, 50.0, pmKitFirst, 0, ppLeftTop, 0, 0));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_FALSE(PrintBitmapPage(bitmap, "None", 1, 50.0, pmKitFirst, 2, ppLeftTop, 0, 0));
    // A page that holds no whole dot would divide by nothing: refused.
    EXPECT_FALSE(PrintBitmap(bitmap, "Tiny", 1, 0.1, pmKitFirst, ppLeftTop, 0, 0));
    EXPECT_FALSE(PrintBitmap(bitmap, "Zero", 1, 0.0, pmKitFirst, ppLeftTop, 0, 0));
    TMorvatBitmap empty;
    EXPECT_FALSE(PrintBitmap(empty, "Empty", 1, 50.0, pmKitFirst, ppLeftTop, 0, 0));
}

} // namespace

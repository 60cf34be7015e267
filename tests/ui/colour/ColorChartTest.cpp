// The colour chart: the status line under the pointer and the printed
// page with its 251 chips.
#include "ColorChart_F.h"
#include "PdfPrinting.h"

#include "../design/DesignTestSupport.h"
#include "CommonPrint.h"
#include "Printers.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

class ColorChartTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        ShowDesignArea(host_, area_, 800, 600);
        design_ = NewSmallDesign(40, 30);
        // Each entry's colour tells its number: red is the entry, green 255 less the entry, blue
        // half of it. Entry 251 becomes 251, 4, 125.
        for (int i = 1; i <= 251; ++i)
            design_->palette->SetNormal(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
        form_ = std::make_unique<TColorChartForm>();
        form_->show();
    }
    void TearDown() override {
        // The form goes first, since it shows the palette of the design deleted after it.
        form_.reset();
        design_.reset();
        SetDesignHost(nullptr);
    }
    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    std::unique_ptr<TMainImageForm> design_;
    std::unique_ptr<TColorChartForm> form_;
};

} // namespace

TEST_F(ColorChartTest, TheStatusLineNamesTheColourUnderThePointerOnly) {
    TColorChartGrid& grid = *form_->ColorChartGrid;
    struct Case {
        int column, row;
        QString text;
    };
    // The line gives the entry less one and the complement of its colour. Column 11 of row 15 is
    // entry 15 * 16 + 11 = 251, shown as 250, and its 251, 4, 125 reads 4 - 251 - 130.
    const Case cases[] = {
        {1, 0, QStringLiteral(" 0 : (Normal Color) :  254 - 1 - 255")},
        {11, 15, QStringLiteral(" 250 : (Normal Color) :  4 - 251 - 130")},
        {12, 15, QString()}, // past entry 251
        {0, 3, QString()},   // the row labels
    };
    for (const Case& c : cases) {
        // Old text is put in first, so that the empty cases prove the line was cleared and not
        // merely left blank.
        form_->stText->setText(QStringLiteral("old"));
        form_->ColorChartGridMouseMove(grid.CellRect(c.column, c.row).center());
        EXPECT_EQ(form_->stText->text(), c.text) << c.column << "," << c.row;
    }
    form_->ColorChartGridMouseMove(QPoint(5000, 5000));
    EXPECT_EQ(form_->stText->text(), QString());
    // Sixteen entries to a row, with column 0 taken by the labels: 250 / 16 is row 15, and the
    // remainder 10 plus one is column 11.
    form_->SelectEntry(251);
    EXPECT_EQ(grid.Column, 11);
    EXPECT_EQ(grid.Row, 15);
}

// A user colour's line, long with its library's path, stays clear of the
// Print button: it gives way in the middle and keeps the colour's name.
TEST_F(ColorChartTest, ALongStatusLineStaysClearOfThePrintButton) {
    const QString library =
        QStringLiteral("/home/colourist/Colour Libraries/Autumn Collection/Woollens.ucl");
    design_->palette->SetUserColor(3, 0, 0, 90, 140, 200, library, QStringLiteral("Sea Mist"));
    TColorChartGrid& grid = *form_->ColorChartGrid;
    QTest::mouseMove(&grid, grid.CellRect(3, 0).center());
    // The tool tip keeps the full line, library path included, while the label shows the shortened
    // one.
    const QString whole = form_->stText->toolTip();
    EXPECT_TRUE(whole.contains(library));
    const QString shown = form_->stText->text();
    EXPECT_TRUE(shown.startsWith(" 2 : (User Color)")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Sea Mist")) << shown.toStdString();
    // Measured in the label's own font, so the check holds whatever font the machine provides.
    EXPECT_LE(form_->stText->fontMetrics().horizontalAdvance(shown), form_->stText->width());
    EXPECT_LT(form_->stText->geometry().right(), form_->PrintButton->geometry().left());
}

TEST_F(ColorChartTest, ThePrintedChartHoldsEveryEntryOnOnePage) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    PrintIntoPdf(pdf, QSizeF(8, 10));
    // This has to come before the click, because the modal dialog holds up PrintButtonClick until
    // it is accepted.
    AcceptPrintDialogWhenShown();
    form_->PrintButtonClick();
    Printer().setOutputFileName(QString());
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    // The word boundary keeps a count such as 10 or 12 from passing as one page.
    EXPECT_TRUE(QString::fromLocal8Bit(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+1\\b")));
    QProcess render;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    render.start("pdftoppm", {"-r", "160", "-png", "-singlefile", pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage shot = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(1280, 1600));
    // Whole division as on the page: 1260 / 17 gives 74 and 1520 / 16 gives 95. Entry 251 has i =
    // 15 and j = 10, so it is sampled at x = 10 + 740 + 62 = 812 and y = 80 + 1425 + 37 = 1542.
    const int cw = (1280 - 20) / 17, ch = (1600 - 80) / 16;
    for (int entry : {1, 17, 240, 251}) {
        const int i = (entry - 1) / 16, j = (entry - 1) % 16;
        // Inside the chip, away from its number.
        const QColor c = shot.pixelColor(10 + j * cw + cw - 12, 80 + i * ch + (ch - 30) / 2 + 5);
        // A few steps of difference are allowed for the way through the PDF and its rendering.
        EXPECT_NEAR(c.red(), entry, 3) << entry;
        EXPECT_NEAR(c.green(), 255 - entry, 3) << entry;
    }
    // No chip where row 15 ends.
    const QColor empty = shot.pixelColor(10 + 12 * cw + cw / 2, 80 + 15 * ch + 20);
    EXPECT_EQ(empty, QColor(Qt::white));
}

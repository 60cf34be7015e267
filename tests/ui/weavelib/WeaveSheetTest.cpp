#include "WeaveSheet.h"

#include "../design/DesignTestSupport.h"
#include "Configuration.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MorvatBitmap.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "Texture.h"
#include "TexturePrint.h"
#include "UserInput.h"
#include "WeaveLibrary.h"
#include "WeaveLink.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Sheet data of a normal-view weave: the shafts derived from its ends.
TWeaveSheetData SheetData(int w, int h, const std::vector<uint8_t>& cells) {
    TWeaveSheetData d;
    d.Width = w;
    d.Height = h;
    d.Weave = cells;
    TWeaveShafts shafts;
    EXPECT_TRUE(DeriveShafts(cells.data(), w, h, shafts));
    d.Shafts = shafts.ShaftCount;
    d.LiftPlan.assign(size_t(h) * size_t(d.Shafts), 0);
    for (int p = 0; p < h; ++p)
        for (int k = 0; k < d.Shafts; ++k)
            d.LiftPlan[size_t(p * d.Shafts + k)] =
                shafts.LiftPlan[size_t(p * shafts.LiftRowBytes + k)];
    d.Threading = shafts.Threading;
    return d;
}

// A 2/2 twill of 4 ends: end e raised on picks e and e + 1.
TWeaveSheetData Twill4() {
    std::vector<uint8_t> c(16, 0);
    for (int e = 0; e < 4; ++e) {
        c[size_t(e * 4 + e)] = 1;
        c[size_t(((e + 1) % 4) * 4 + e)] = 1;
    }
    return SheetData(4, 4, c);
}

const QRgb kNavy = qRgb(0, 0, 128);

// The middle of a block's cell (column j, row i from the block's bottom) on
// the sheet; a block is drawn right of a 33-pixel scale.
QPoint CellMiddle(QPoint block, int j, int i, int rows, int b) {
    return QPoint(block.x() + 33 + j * b + b / 2, block.y() + 1 + (rows - 1 - i) * b + b / 2);
}

bool IsNavy(const QImage& sheet, QPoint at) {
    const QRgb c = sheet.pixel(at);
    return qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) > 100 && qBlue(c) < 150;
}

class WeaveSheetTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        designtest::LoadEnglishTexts(
            sandbox_.Install(),
            "[Message]\nLength=107\n104=The pages were written to:\n"
            "106=A weave sheet is saved as a JPEG picture (.jpg) or a bitmap (.bmp).\n");
        TestPrompter().Clear();
        RegisterWeaveLibrary();
    }
    void TearDown() override {
        SetSheetSaveDialog(nullptr);
        TestPrompter().Clear();
    }
    QString Identify(const QString& format, const QString& file) {
        QProcess identify;
        identify.start("identify", {"-format", format, file});
        EXPECT_TRUE(identify.waitForFinished(20000));
        return QString::fromLocal8Bit(identify.readAllStandardOutput()).trimmed();
    }
    TestSandbox sandbox_;
    QTemporaryDir dir_;
};

TEST_F(WeaveSheetTest, TwillSheetMeasuresAndCells) {
    const TWeaveSheetData d = Twill4();
    ASSERT_EQ(d.Shafts, 4);
    const QString title = WeaveSheetTitle(d, false);
    EXPECT_EQ(title, "[ TEXTURE SIZE : 4 x 4 ]");
    EXPECT_EQ(title.size(), 24);
    const TWeaveSheetLayout l = WeaveSheetLayout(d, 2, 1, 16, int(title.size()), false);
    EXPECT_EQ(l.Width, 306);
    EXPECT_EQ(l.Height, 280);
    EXPECT_EQ(l.WeaveBlock, QPoint(11, 50));
    EXPECT_EQ(l.LiftBlock, QPoint(181, 50));
    EXPECT_EQ(l.ThreadingBlock, QPoint(11, 171));

    TMorvatBitmap sheet;
    ASSERT_TRUE(ComposeWeaveSheet(sheet, d, 2, 1, 16, false));
    EXPECT_EQ(sheet.BitsPerPixel, 16);
    ASSERT_EQ(sheet.Width, 306);
    ASSERT_EQ(sheet.Height, 280);
    const QImage image = sheet.Image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(300, 275), qRgb(255, 255, 255));
    // The weave twice across: end e raised on picks e and e + 1.
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 4; ++i) {
            const int e = j % 4;
            const bool raised = i == e || i == (e + 1) % 4;
            EXPECT_EQ(IsNavy(image, CellMiddle(l.WeaveBlock, j, i, 4, 16)), raised)
                << "weave cell " << j << "," << i;
        }
    // Four different ends on four shafts: the threading a diagonal twice,
    // the lifting plan the weave itself.
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(IsNavy(image, CellMiddle(l.ThreadingBlock, j, k, 4, 16)), j % 4 == k);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(IsNavy(image, CellMiddle(l.LiftBlock, k, i, 4, 16)),
                      i == k || i == (k + 1) % 4);
    // The title in purple on the first lines.
    bool purple = false;
    for (int y = 10; y < 40 && !purple; ++y)
        for (int x = 15; x < 200 && !purple; ++x)
            purple = qRed(image.pixel(x, y)) > 90 && qGreen(image.pixel(x, y)) < 60 &&
                     qBlue(image.pixel(x, y)) > 90;
    EXPECT_TRUE(purple);
}

TEST_F(WeaveSheetTest, ShaftsAndHeaderChangeTheSheetsSize) {
    // Eight different ends on four picks: eight shafts.
    std::vector<uint8_t> c(32, 0);
    for (int e = 0; e < 8; ++e)
        for (int p = 0; p < 4; ++p)
            c[size_t(p * 8 + e)] = uint8_t((e >> p) & 1);
    c[3 * 8 + 0] = 1; // end 0 is not empty
    const TWeaveSheetData d = SheetData(8, 4, c);
    ASSERT_EQ(d.Shafts, 8);
    EXPECT_EQ(WeaveSheetLayout(d, 1, 1, 8, 24, false).Height, 8 * (8 + 4) + 152);
    // The printed title: date, time and the organisation after the size.
    const QString title = WeaveSheetTitle(d, true);
    EXPECT_TRUE(title.startsWith("[ TEXTURE SIZE : 8 x 4 ]        "));
    EXPECT_TRUE(title.endsWith(", ")); // no registered organisation
    {
        TIniFile registry(sandbox_.MachineRegistry());
        registry.WriteString("Software\\Microsoft\\Windows\\CurrentVersion",
                             "RegisteredOrganization", "Weavers Ltd");
        ASSERT_TRUE(registry.UpdateFile());
    }
    EXPECT_TRUE(WeaveSheetTitle(d, true).endsWith(", Weavers Ltd"));
    EXPECT_EQ(WeaveSheetLayout(d, 1, 1, 8, 80, true).Width, 15 * 80 + 114);
    EXPECT_EQ(WeaveSheetLayout(d, 1, 1, 8, 80, true).Height, 8 * 12 + 252);
    // Plain weave: two shafts; one repeated end: one shaft.
    EXPECT_EQ(SheetData(2, 2, {1, 0, 0, 1}).Shafts, 2);
    EXPECT_EQ(SheetData(3, 2, {1, 1, 1, 0, 0, 0}).Shafts, 1);
    EXPECT_EQ(SheetCellSize(0), 8);
    EXPECT_EQ(SheetCellSize(2), 32);
}

TEST_F(WeaveSheetTest, SheetsThatCannotBeMadeAreRefused) {
    TMorvatBitmap sheet;
    TWeaveSheetData d = Twill4();
    d.LiftPlan.pop_back(); // arrays that do not match the sizes
    EXPECT_FALSE(ComposeWeaveSheet(sheet, d, 1, 1, 16, false));
    // 999 ends at 32 pixels ten times across: far beyond a picture's side.
    TWeaveSheetData wide;
    wide.Width = 999;
    wide.Height = 1;
    wide.Shafts = 1;
    wide.Weave.assign(999, 1);
    wide.LiftPlan.assign(1, 1);
    wide.Threading.assign(999, 1);
    EXPECT_FALSE(ComposeWeaveSheet(sheet, wide, 10, 1, 32, false));
    EXPECT_FALSE(sheet.HasPixels());
}

TEST_F(WeaveSheetTest, PictureExportWritesJpegAt160DpiAndA16BitBitmap) {
    const TWeaveSheetData d = Twill4();
    std::vector<QString> asked;
    QString answer;
    int filter = 0;
    SetSheetSaveDialog(
        [&](QWidget*, const QString& folder, const QString&, QString& path, int& index) {
            asked.push_back(folder);
            if (answer.isEmpty()) return false;
            path = answer;
            index = filter;
            return true;
        });
    // Cancelled: nothing written, the folder not kept.
    EXPECT_FALSE(ExportSheetPicture(nullptr, d, 2, 1, 16));
    EXPECT_EQ(asked.back(), QDir::homePath());
    const QString ini = JoinPath(ModuleConfigDir, "Directory.ini");
    EXPECT_FALSE(QFile::exists(ini));

    answer = dir_.filePath("sheet");
    ASSERT_TRUE(ExportSheetPicture(nullptr, d, 2, 1, 16));
    const QString jpeg = dir_.filePath("sheet.jpg");
    ASSERT_TRUE(QFile::exists(jpeg));
    EXPECT_EQ(Identify("%m %w %h %[channels] %x", jpeg).section(' ', 0, 2), "JPEG 306 280");
    EXPECT_TRUE(Identify("%x %U", jpeg).startsWith("160")) << Identify("%x %U", jpeg).toStdString();
    // Read back by Qt's own decoder: navy where the weave is raised.
    const QImage back(jpeg);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.depth(), 32);
    const TWeaveSheetLayout l = WeaveSheetLayout(d, 2, 1, 16, 24, false);
    const QRgb raised = back.pixel(CellMiddle(l.WeaveBlock, 0, 0, 4, 16));
    EXPECT_LT(qRed(raised), 40);
    EXPECT_GT(qBlue(raised), 90);
    EXPECT_EQ(TIniFile(ini).ReadString("Texture", "Directory", ""), dir_.path());

    // A name typed with an offered form's extension keeps it, whatever the
    // filter; another extension is refused, and nothing is written.
    answer = dir_.filePath("sheet.JPG");
    ASSERT_TRUE(ExportSheetPicture(nullptr, d, 1, 1, 8));
    EXPECT_TRUE(QFile::exists(dir_.filePath("sheet.JPG")));
    answer = dir_.filePath("other.jpeg");
    ASSERT_TRUE(ExportSheetPicture(nullptr, d, 1, 1, 8));
    EXPECT_EQ(Identify("%m", dir_.filePath("other.jpeg")), "JPEG");
    answer = dir_.filePath("typed.bmp");
    ASSERT_TRUE(ExportSheetPicture(nullptr, d, 1, 1, 8));
    EXPECT_EQ(Identify("%m", dir_.filePath("typed.bmp")), "BMP");
    EXPECT_FALSE(QFile::exists(dir_.filePath("typed.bmp.jpg")));
    ASSERT_TRUE(TestPrompter().shown().empty());
    answer = dir_.filePath("sheet.png");
    EXPECT_FALSE(ExportSheetPicture(nullptr, d, 1, 1, 8));
    EXPECT_FALSE(QFile::exists(dir_.filePath("sheet.png")));
    EXPECT_FALSE(QFile::exists(dir_.filePath("sheet.png.jpg")));
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text,
              "A weave sheet is saved as a JPEG picture (.jpg) or a bitmap (.bmp).\nsheet.png");
    EXPECT_EQ(asked.back(), dir_.path()); // the next export starts in the folder kept

    filter = 1;
    answer = dir_.filePath("sheet");
    ASSERT_TRUE(ExportSheetPicture(nullptr, d, 2, 1, 16));
    const QString bmp = dir_.filePath("sheet.bmp");
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(54);
    ASSERT_EQ(head.left(2), "BM");
    EXPECT_EQ(uint8_t(head[28]) | (uint8_t(head[29]) << 8), 16); // bits per pixel
    EXPECT_EQ(Identify("%m %w %h", bmp), "BMP 306 280");
    const QImage bmpBack(bmp);
    ASSERT_FALSE(bmpBack.isNull());
    const QRgb cell = bmpBack.pixel(CellMiddle(l.WeaveBlock, 1, 1, 4, 16));
    EXPECT_LT(qRed(cell), 16);
    EXPECT_GT(qBlue(cell), 100);
}

class TexturePrintFormTest : public WeaveSheetTest {};

TEST_F(TexturePrintFormTest, NumericFieldsCommitTypedValuesInRange) {
    TTexturePrintForm dialog;
    userinput::ShowActive(&dialog);
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"copies", [&] { return dialog.spPage; }, 1, 100},
             {"repeats across", [&] { return dialog.spEditX; }, 1, 10},
             {"repeats down", [&] { return dialog.spEditY; }, 1, 10},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
    userinput::TypeOver(dialog.spEditX, QStringLiteral("4"));
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(TexturePrintFormTest, MethodIsKeptAsOnOffAndSaveGivesTheChoices) {
    {
        TTexturePrintForm dialog;
        EXPECT_EQ(dialog.cbMethod->currentIndex(), 0); // no [Printer] Method yet
        EXPECT_EQ(dialog.cbMethod->itemText(2), "Method - 3");
        EXPECT_EQ(dialog.CellSize(), 16);
        dialog.cbMethod->setCurrentIndex(2);
    }
    EXPECT_TRUE(StatusSettings::PrinterMethodFlag());
    TTexturePrintForm dialog;
    EXPECT_EQ(dialog.cbMethod->currentIndex(), 1);
    std::vector<int> saved;
    dialog.OnSave = [&](int p, int q, int b) { saved = {p, q, b}; };
    dialog.SetSizeIndex(2);
    dialog.spEditX->setValue(3);
    dialog.spEditY->setValue(3);
    dialog.btnSave->click();
    EXPECT_EQ(saved, (std::vector<int>{3, 3, 32}));
    dialog.SetSizeIndex(0);
    EXPECT_EQ(dialog.CellSize(), 8);
}

// The designer's print button: OK prints the sheet with its header on the
// current printer (a PDF here), read back with pdftoppm.
TEST_F(TexturePrintFormTest, OKPrintsTheSheetThroughThePrinter) {
    const QString pdf = dir_.filePath("sheet.pdf");
    QPrinter& printer = Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(160);
    printer.setPageSize(QPageSize(QSizeF(6, 4), QPageSize::Inch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    printer.setFullPage(true);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TTexturePrintForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetSizeIndex(2);
        dialog->btnOK->click();
    });
    FramePlugIns().WeaveSheetPrint(nullptr, Twill4());
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess render;
    const QString prefix = dir_.filePath("page");
    render.start("pdftoppm",
                 {"-r", "160", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(960, 640));
    // At 160 dots per inch one sheet pixel is one page pixel: the weave's
    // first raised cell (end 0, pick 0) lies where the sheet puts it.
    const QPoint cell = CellMiddle(QPoint(11, 50), 0, 0, 4, 32);
    EXPECT_TRUE(IsNavy(page, cell + QPoint(1, 1))) << std::hex << page.pixel(cell);
    EXPECT_FALSE(IsNavy(page, CellMiddle(QPoint(11, 50), 2, 0, 4, 32) + QPoint(1, 1)));

    // Cancel prints nothing.
    QFile::remove(pdf);
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    FramePlugIns().WeaveSheetPrint(nullptr, Twill4());
    EXPECT_FALSE(QFile::exists(pdf));
}

// Without a printer and without an output file the sheet goes to a PDF
// named after the weave and its size, and the user is told where; the
// printer's own output comes back afterwards.
TEST_F(TexturePrintFormTest, OKWithoutAPrinterWritesTheSheetToAPdfAndSaysWhere) {
    if (!PrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    QPrinter& printer = Printer();
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    TPdfWithoutPrinter::SetDefaultFolder(dir_.path());
    TestPrompter().Clear();
    TWeaveSheetData sheet = Twill4();
    sheet.Title = "Texture";
    QString shownBefore;
    QTimer::singleShot(0, [&shownBefore] {
        auto* dialog = qobject_cast<TTexturePrintForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownBefore = dialog->lbPrinter->text();
        dialog->btnOK->click();
    });
    FramePlugIns().WeaveSheetPrint(nullptr, sheet);
    TPdfWithoutPrinter::SetDefaultFolder(QString());
    const QString written = dir_.filePath("Texture 4 x 4 - Weave Sheet.pdf");
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_TRUE(shownBefore.endsWith(" : " + written)) << shownBefore.toStdString();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, "The pages were written to:\n" + written);
    EXPECT_TRUE(printer.outputFileName().isEmpty());
    QProcess info;
    info.start("pdfinfo", {written});
    ASSERT_TRUE(info.waitForFinished(20000));
    EXPECT_TRUE(QString::fromLocal8Bit(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+[1-9]")));

    // A file set on the printer stands for it: the sheet is printed there
    // and the user is told so.
    const QString pdf = dir_.filePath("after.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<TTexturePrintForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->lbPrinter->text();
        dialog->btnOK->click();
    });
    FramePlugIns().WeaveSheetPrint(nullptr, sheet);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(shown.endsWith(" : " + pdf)) << shown.toStdString();
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    EXPECT_EQ(TestPrompter().shown()[1].text, "The pages were written to:\n" + pdf);
    EXPECT_EQ(printer.outputFileName(), pdf);
}

} // namespace

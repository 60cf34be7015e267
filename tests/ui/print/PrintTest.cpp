// The print dialog and the print command on a small woven design: the
// choices the dialog gives, the method kept in status.ini, pages printed to
// a PDF file and read back with poppler's tools, the preview and its
// positions, and pages saved as pictures with the old file kept aside.
#include "DesignTestSupport.h"
#include "ErrorLog.h"
#include "File.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "NewProductData.h"
#include "NumEdit.h"
#include "OldProductData.h"
#include "PageSave.h"
#include "Palettes.h"
#include "Plan.h"
#include "PlanProductData.h"
#include "PrintBitmap.h"
#include "PrintCommand.h"
#include "PrinterSetupInput.h"
#include "Printer_F.h"
#include "Printers.h"
#include "ProductDataSheet.h"
#include "ProductData_TypeC.h"
#include "Productdatactype.h"
#include "Settings.h"
#include "UserInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <new>
#include <QToolButton>
#include <gtest/gtest.h>
#include <tuple>

using namespace designtest;

namespace {

void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

class PrintTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=109\n4=This name already exists.\n"
                         "72=A file with this name already exists. Do you want to overwrite it?\n"
                         "104=The pages were written to:\n"
                         "108=No keeps that file and writes the pages to this one instead:\n"
                         "[Common]\nLength=97\n8=Cancel\n17=Copies\n18=Printer Setup\n27=Print\n"
                         "31=Size\n87=Printer\n88=Method\n",
                         "[MainImage]\nLength=26\n4=No back side.\n5=Warp\n6=Weft\n7=Yarn\n"
                         "[Printer]\nLength=13\n0=Print\n1=A4\n2=Free\n11=Old file.\n12=Preview\n");
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        pdf_ = sandbox_.Root() + "/out.pdf";
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(pdf_);
        Printer().setPageSize(QPageSize(QPageSize::A4));
        Printer().setFullPage(false);
        design_ = NewSmallDesign(300, 240);
        MakeTwillDesign(*design_);
        design_->Reweave();
        design_->FormActivate();
        ASSERT_TRUE(design_->plan->IsWoven());
    }
    void TearDown() override {
        RunPrintDialog = nullptr;
        FramePlugIns().ProductDataEditor = nullptr;
        FramePlugIns().DrawProductSheet = nullptr;
        design_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // Prints with the dialog set up by choose and closed with Print.
    void PrintWith(const std::function<void(TPrintForm&)>& choose) {
        QFile::remove(pdf_);
        RunPrintDialog = [&choose](TPrintForm& dialog) {
            choose(dialog);
            return int(QDialog::Accepted);
        };
        PrintCurrentDesign(nullptr);
    }

    int PdfPages() {
        QProcess info;
        info.start("pdfinfo", {pdf_});
        EXPECT_TRUE(info.waitForFinished(30000));
        for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
        return 0;
    }

    // Page n of the PDF rendered at 40 dots per inch (or dpi).
    QImage PdfPage(int n, int dpi = 40) {
        const QString prefix = sandbox_.Root() + "/render";
        QProcess render;
        render.start("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(n), "-l", QString::number(n),
                                  "-singlefile", "-png", pdf_, prefix});
        EXPECT_TRUE(render.waitForFinished(30000));
        return QImage(prefix + ".png");
    }

    static int CountPixels(const QImage& image, const std::function<bool(QColor)>& like) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += like(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    static bool Reddish(QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
    static bool Bluish(QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }

    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    QString pdf_;
    std::unique_ptr<TMainImageForm> design_;
};

TEST_F(PrintTest, SizeAndHeaderChoicesGiveThePrintKinds) {
    TPrintForm dialog;
    EXPECT_EQ(dialog.PrintKind, pkImage);
    dialog.rgA4HeaderItems->button(2)->click();
    EXPECT_EQ(dialog.PrintKind, pkFrontBack);
    dialog.rgSizeItems->button(1)->click();
    EXPECT_EQ(dialog.PrintKind, pkFree);
    EXPECT_TRUE(dialog.rgFreeHeader->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.rgA4Header->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.SaveBtn->isEnabled());
    dialog.rgFreeHeaderItems->button(1)->click();
    EXPECT_EQ(dialog.PrintKind, pkFreeHeader);
    dialog.rgSizeItems->button(2)->click();
    EXPECT_EQ(dialog.PrintKind, pkRepeat);
    EXPECT_TRUE(dialog.gbRepeat->isVisibleTo(&dialog));
    // Back to A4: the first header item again, whatever was chosen before.
    dialog.rgSizeItems->button(0)->click();
    EXPECT_EQ(dialog.PrintKind, pkImage);
    EXPECT_EQ(dialog.A4HeaderIndex(), 0);

    // Sheet C without its editor: the failure is shown, the kind stays 5.
    dialog.rgA4HeaderItems->button(5)->click();
    EXPECT_EQ(dialog.PrintKind, pkFree);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    int editorRuns = 0;
    FramePlugIns().ProductDataEditor = [&editorRuns](QWidget*) { return ++editorRuns > 0; };
    dialog.rgA4HeaderItems->button(5)->click();
    EXPECT_EQ(dialog.PrintKind, pkProductDataC);
    EXPECT_EQ(editorRuns, 1);
}

// The page count and the repeat counts take what is typed, into their
// ranges; Enter in them prints nothing.
TEST_F(PrintTest, NumericFieldsCommitTypedValuesInRange) {
    TPrintForm dialog;
    dialog.rgSizeItems->button(2)->click(); // the repeat page shows its counts
    userinput::ShowActive(&dialog);
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"copies", [&] { return dialog.spPage; }, 1, 100},
             {"rows", [&] { return dialog.spRow; }, 1, 99},
             {"columns", [&] { return dialog.spCol; }, 1, 99},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
    userinput::TypeOver(dialog.spRow, QStringLiteral("3"));
    userinput::Press(Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PrintTest, MethodIsKeptInStatusIniWhicheverButtonCloses) {
    {
        TPrintForm dialog;
        EXPECT_EQ(dialog.cbMethod->count(), 3);
        EXPECT_EQ(dialog.cbMethod->itemText(1), "Method - 2");
        dialog.cbMethod->setCurrentIndex(2);
        dialog.reject();
    }
    EXPECT_EQ(StatusSettings::PrinterMethod(), 2);
    TPrintForm again;
    EXPECT_EQ(again.cbMethod->currentIndex(), 2);
}

TEST_F(PrintTest, ImagePagePrintsToAPdfPageWithTheFabric) {
    PrintWith([](TPrintForm& d) { d.cbHigh->setChecked(false); });
    ASSERT_TRUE(QFile::exists(pdf_));
    EXPECT_EQ(PdfPages(), 1);
    const QImage page = PdfPage(1);
    ASSERT_FALSE(page.isNull());
    // A4 at 40 dots per inch; the twill's red warp and blue weft show in
    // the top left quarter, where the body lies; the rest is white.
    EXPECT_NEAR(page.width(), 331, 2);
    EXPECT_NEAR(page.height(), 468, 2);
    const QImage topLeft = page.copy(0, 0, page.width() / 2, page.height() / 2);
    EXPECT_GT(CountPixels(topLeft, Reddish) + CountPixels(topLeft, Bluish), 500);
    // Inside the page frame, below the fabric: white.
    const QImage bottomRight = page.copy(page.width() / 2, page.height() * 3 / 4, page.width() / 2 - 12,
                                         page.height() / 4 - 16);
    EXPECT_EQ(CountPixels(bottomRight, [](QColor c) { return c.lightness() < 200; }), 0);
}

// Without a printer the copies go into the PDF, one after another.
TEST_F(PrintTest, CopiesTypedInTheDialogAreCopiesInThePdf) {
    PrintWith([](TPrintForm& d) {
        d.cbHigh->setChecked(false);
        userinput::ShowActive(&d);
        userinput::TypeOver(d.spPage, QStringLiteral("3"));
        userinput::Press(Qt::Key_Tab);
    });
    ASSERT_EQ(PdfPages(), 3);
    const QImage first = PdfPage(1);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(PdfPage(3), first);
}

// The dialog keeps its width and its buttons their places whatever the PDF
// is called: a long name is shortened in its middle to the printer line's
// width, its end (the file's own name) still read, the whole on its tip.
TEST_F(PrintTest, ALongPdfNameMovesNoButton) {
    const QString longName =
        sandbox_.Root() + "/" + QString("a folder with a long name/").repeated(8) + "Cloth.pdf";
    QRect print, cancel;
    int width = 0;
    for (const QString& name : {sandbox_.Root() + "/a.pdf", longName}) {
        SetChosenDesignPdf(*design_, name);
        TPrintForm dialog;
        userinput::ShowActive(&dialog);
        QCoreApplication::processEvents();
        const QLabel* line = dialog.lbPrinter;
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width())
            << line->text().toStdString();
        EXPECT_TRUE(line->toolTip().contains(name));
        EXPECT_TRUE(line->text().endsWith("Cloth.pdf)") || name != longName);
        if (width == 0) {
            width = dialog.width();
            print = dialog.PrintBtn->geometry();
            cancel = dialog.CancelBtn->geometry();
            continue;
        }
        EXPECT_EQ(dialog.width(), width);
        EXPECT_EQ(dialog.PrintBtn->geometry(), print);
        EXPECT_EQ(dialog.CancelBtn->geometry(), cancel);
    }
    SetChosenDesignPdf(*design_, QString());
}

TEST_F(PrintTest, HighResolutionWeavesAtTheClampedDpiAndPutsYarnImagesBack) {
    // A resolution below the printing range is raised to 320.
    TIniFile ini(StatusIniPath());
    ini.WriteInteger("Printing", "DPI", 100);
    ASSERT_TRUE(UpdateSettingsFile(ini));
    PrintWith([](TPrintForm& d) { d.cbHigh->setChecked(true); });
    EXPECT_EQ(PdfPages(), 1);
    TPlan& plan = *design_->plan;
    ASSERT_TRUE(plan.frontMapHigh);
    EXPECT_FALSE(plan.frontPatternHigh); // handed to the page and freed
    for (const auto& image : plan.slotImages)
        EXPECT_TRUE(!image || image->dpi == 160);
    const QImage page = PdfPage(1);
    const QImage topLeft = page.copy(0, 0, page.width() / 2, page.height() / 2);
    EXPECT_GT(CountPixels(topLeft, Reddish) + CountPixels(topLeft, Bluish), 500);
}

TEST_F(PrintTest, RepeatPageAndFreePagePrintAndCurrentPagePrintsOnlyThatPage) {
    PrintWith([](TPrintForm& d) {
        d.cbHigh->setChecked(false);
        d.rgSizeItems->button(2)->click();
        d.spRow->setValue(3);
        d.spCol->setValue(2);
    });
    EXPECT_EQ(PdfPages(), 1);
    PrintWith([](TPrintForm& d) {
        d.cbHigh->setChecked(false);
        d.rgSizeItems->button(1)->click();
        d.cbCurrentPage->setChecked(true);
        d.UpDown1->setValue(1);
    });
    EXPECT_EQ(PdfPages(), 1);
}

TEST_F(PrintTest, FrontAndBackPrintsBothSides) {
    PrintWith([](TPrintForm& d) {
        d.cbHigh->setChecked(false);
        d.rgA4HeaderItems->button(2)->click();
    });
    EXPECT_EQ(PdfPages(), 1);
    const QImage page = PdfPage(1);
    const QImage front = page.copy(0, 0, page.width(), page.height() / 2);
    const QImage back = page.copy(0, page.height() / 2, page.width(), page.height() / 2);
    EXPECT_GT(CountPixels(front, Reddish) + CountPixels(front, Bluish), 200);
    EXPECT_GT(CountPixels(back, Reddish) + CountPixels(back, Bluish), 200);
}

// Without a printer each print goes to a PDF of its own, named after the
// design and the page kind and kept beside the design: printing another
// design, or another kind, never writes into an earlier PDF; an existing
// PDF of the name is replaced only when the user says so, and the user is
// told where every PDF went.
TEST_F(PrintTest, WithoutAPrinterEachDesignPrintsIntoAPdfOfItsOwn) {
    if (!PrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    Printer().setOutputFileName(QString());
    const QString folder = sandbox_.Root() + "/designs";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(design_->SaveToFile(folder, "First.trl", 1, 2), 0u);
    auto second = NewSmallDesign(200, 160);
    MakeTwillDesign(*second);
    second->Reweave();
    ASSERT_EQ(second->SaveToFile(folder, "Second.trl", 1, 2), 0u);
    const QString first = folder + "/First - Image.pdf";
    const auto print = [this](TMainImageForm& design, int header) {
        design.FormActivate();
        TestPrompter().Clear();
        PrintWith([header](TPrintForm& d) {
            d.cbHigh->setChecked(false);
            d.rgA4HeaderItems->button(header)->click();
        });
    };
    const auto toldOf = [](const QString& path) {
        const auto& shown = TestPrompter().shown();
        return shown.size() == 1 && shown[0].text.contains(path);
    };

    print(*design_, 0);
    ASSERT_TRUE(QFile::exists(first));
    EXPECT_TRUE(toldOf(first));
    const QByteArray firstBytes = ReadTestFile(first);
    // The dialog names the file the next page of a kind goes to.
    {
        TPrintForm dialog;
        dialog.rgA4HeaderItems->button(2)->click();
        // The whole printer line is the line's tip; the line may shorten it.
        EXPECT_TRUE(dialog.lbPrinter->toolTip().contains(folder + "/First - Front and Back.pdf"))
            << dialog.lbPrinter->toolTip().toStdString();
    }

    print(*second, 0);
    const QString other = folder + "/Second - Image.pdf";
    ASSERT_TRUE(QFile::exists(other));
    EXPECT_TRUE(toldOf(other));
    EXPECT_EQ(ReadTestFile(first), firstBytes);
    print(*design_, 2);
    EXPECT_TRUE(QFile::exists(folder + "/First - Front and Back.pdf"));
    EXPECT_EQ(ReadTestFile(first), firstBytes);
    // The printer keeps no file name that a later print could write into.
    EXPECT_TRUE(Printer().outputFileName().isEmpty());

    // The same page again: the user is asked, and Cancel keeps the old file.
    design_->FormActivate();
    TestPrompter().Clear();
    TestPrompter().Answer(IDCANCEL);
    PrintWith([](TPrintForm& d) { d.cbHigh->setChecked(false); });
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TestPrompter().shown()[0].text.contains(first));
    EXPECT_EQ(ReadTestFile(first), firstBytes);
    TestPrompter().Clear();
    TestPrompter().Answer(IDYES);
    PrintWith([](TPrintForm& d) { d.cbHigh->setChecked(false); });
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    EXPECT_TRUE(TestPrompter().shown()[1].text.contains(first));
    EXPECT_EQ(ReadTestFile(first).left(5), "%PDF-");

    // A design never saved prints into the default folder under its name.
    const QString documents = sandbox_.Root() + "/documents";
    TPdfWithoutPrinter::SetDefaultFolder(documents);
    auto unsaved = NewSmallDesign(120, 100);
    MakeTwillDesign(*unsaved);
    unsaved->Reweave();
    print(*unsaved, 0);
    TPdfWithoutPrinter::SetDefaultFolder(QString());
    const QString named =
        documents + "/" + QFileInfo(unsaved->designFileName).completeBaseName() + " - Image.pdf";
    EXPECT_TRUE(QFile::exists(named)) << named.toStdString();
}

// Printer Setup without a printer, as a user goes through it: the print
// dialog shown by the print command, Printer Setup pressed, the toolkit's
// printer dialog closed with its Print button (a file typed there or not),
// then Print. The file Printer Setup offers is the design's own PDF; a file
// typed there holds for that design only; another design prints into a PDF
// of its own name. Every PDF that would replace a file asks first, and the
// user is told where each went.
TEST_F(PrintTest, PrinterSetupWithoutAPrinterKeepsEveryDesignsPdfItsOwn) {
    if (!PrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    Printer().setOutputFileName(QString());
    RegisterPrint();
    const QString folder = sandbox_.Root() + "/designs";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(design_->SaveToFile(folder, "First.trl", 1, 2), 0u);
    auto second = NewSmallDesign(200, 160);
    MakeTwillDesign(*second);
    second->Reweave();
    ASSERT_EQ(second->SaveToFile(folder, "Second.trl", 1, 2), 0u);

    // The print command on a design; with a setup step, Printer Setup is
    // pressed first and typed (when not empty) goes into its file field.
    struct Seen {
        QString offered;     // the file field of the printer dialog
        QString printerLine; // the print dialog's whole printer line (its tip) before Print
    };
    const auto print = [](TMainImageForm& design, bool setup, const QString& typed) {
        Seen seen;
        design.FormActivate();
        QTimer::singleShot(0, [&seen, setup, typed] {
            auto* dialog = qobject_cast<TPrintForm*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "the print dialog is not shown";
                return;
            }
            if (dialog->cbHigh->isChecked()) userinput::ClickOn(dialog->cbHigh);
            if (setup) {
                userinput::ClosePrinterSetupWhenShown(typed, &seen.offered);
                userinput::ClickOn(dialog->PrinterSetupBtn);
            }
            seen.printerLine = dialog->lbPrinter->toolTip();
            userinput::ClickOn(dialog->PrintBtn);
        });
        FramePlugIns().PrintCommand();
        return seen;
    };
    const auto pages = [](const QString& pdf) {
        QProcess info;
        info.start("pdfinfo", {pdf});
        EXPECT_TRUE(info.waitForFinished(30000));
        const QRegularExpressionMatch m =
            QRegularExpression("Pages:\\s+(\\d+)")
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    const auto told = userinput::ToldTexts;
    const auto writtenTo = userinput::PagesWrittenTo;
    const auto names = userinput::TextNames;
    const QString firstPdf = folder + "/First - Image.pdf";
    const QString secondPdf = folder + "/Second - Image.pdf";

    // Printer Setup closed with Print as it came: the design's own PDF.
    TestPrompter().Clear();
    Seen seen = print(*design_, true, QString());
    EXPECT_EQ(seen.offered, firstPdf);
    EXPECT_TRUE(seen.printerLine.endsWith("PDF (" + firstPdf + ")"))
        << seen.printerLine.toStdString();
    EXPECT_GE(pages(firstPdf), 1);
    EXPECT_EQ(told(), std::vector{writtenTo(firstPdf)});
    const QByteArray firstBytes = ReadTestFile(firstPdf);
    EXPECT_TRUE(Printer().outputFileName().isEmpty());

    // Another design afterwards prints into a PDF of its own name.
    TestPrompter().Clear();
    seen = print(*second, false, QString());
    EXPECT_TRUE(seen.printerLine.endsWith("PDF (" + secondPdf + ")"))
        << seen.printerLine.toStdString();
    EXPECT_GE(pages(secondPdf), 1);
    EXPECT_EQ(told(), std::vector{writtenTo(secondPdf)});
    EXPECT_EQ(ReadTestFile(firstPdf), firstBytes);
    const QByteArray secondBytes = ReadTestFile(secondPdf);

    // A file typed in Printer Setup takes the first design's pages.
    const QString picked = sandbox_.Root() + "/picked.pdf";
    TestPrompter().Clear();
    seen = print(*design_, true, picked);
    EXPECT_TRUE(seen.printerLine.endsWith("PDF (" + picked + ")"))
        << seen.printerLine.toStdString();
    EXPECT_GE(pages(picked), 1);
    EXPECT_EQ(told(), std::vector{writtenTo(picked)});
    EXPECT_EQ(ReadTestFile(firstPdf), firstBytes);

    // It is not the second design's: that one asks before replacing its own
    // PDF, and No puts the pages beside it under the next free number.
    const QString secondAgain = folder + "/Second - Image (2).pdf";
    TestPrompter().Clear();
    TestPrompter().Answer(IDNO);
    print(*second, false, QString());
    ASSERT_EQ(told().size(), 2u);
    EXPECT_TRUE(names(told()[0], secondPdf) && names(told()[0], secondAgain)) << told()[0];
    EXPECT_EQ(told()[1], writtenTo(secondAgain));
    EXPECT_GE(pages(secondAgain), 1);
    EXPECT_EQ(ReadTestFile(secondPdf), secondBytes);

    // The first design keeps its file: asked about it, Yes replaces it.
    const QByteArray pickedBytes = ReadTestFile(picked);
    TestPrompter().Clear();
    TestPrompter().Answer(IDYES);
    seen = print(*design_, false, QString());
    EXPECT_TRUE(seen.printerLine.endsWith("PDF (" + picked + ")"))
        << seen.printerLine.toStdString();
    ASSERT_EQ(told().size(), 2u);
    EXPECT_TRUE(names(told()[0], picked)) << told()[0];
    EXPECT_EQ(told()[1], writtenTo(picked));
    EXPECT_GE(pages(picked), 1);
    EXPECT_EQ(ReadTestFile(firstPdf), firstBytes);
    EXPECT_FALSE(QFile::exists(sandbox_.Root() + "/picked (2).pdf"));
    EXPECT_EQ(QDir(folder).entryList({"*.pdf"}, QDir::Files).size(), 3);

    // The choice ends with its window: another window in the same place,
    // showing the same file, starts on the design's own name.
    alignas(TMainImageForm) unsigned char place[sizeof(TMainImageForm)];
    for (int round = 0; round < 2; ++round) {
        auto* window = new (place) TMainImageForm;
        window->designFolder = folder;
        window->designFileName = "First.trl";
        EXPECT_EQ(ChosenDesignPdf(*window), QString()) << round;
        SetChosenDesignPdf(*window, picked);
        EXPECT_EQ(ChosenDesignPdf(*window), picked);
        window->~TMainImageForm();
    }
}

TEST_F(PrintTest, PreviewPlacesTheImageByButtonAndByDragging) {
    TPrintForm dialog;
    dialog.show();
    dialog.rgSizeItems->button(1)->click();
    ASSERT_TRUE(dialog.View->isEnabled());
    dialog.View->click();
    ASSERT_TRUE(dialog.rzpnlPreview->isVisible());
    EXPECT_EQ(dialog.RPageNUM->text(), "1/1");
    EXPECT_TRUE(dialog.Positions[4]->isEnabled());
    EXPECT_FALSE(dialog.Allparts->isEnabled());
    // A portrait page: the panel is 214 x 305, the image scaled to it.
    ASSERT_EQ(dialog.Panel->size(), QSize(214, 305));
    const int w = dialog.ViewImage->width(), h = dialog.ViewImage->height();
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    dialog.Positions[4]->click(); // MM
    EXPECT_EQ(dialog.ViewImage->pos(), QPoint((214 - w) / 2, (305 - h) / 2));
    // Dragged past the left and bottom edges: held at left 0, top H - h.
    Mouse(dialog.Panel, QEvent::MouseButtonPress, QPoint(100, 100));
    Mouse(dialog.Panel, QEvent::MouseMove, QPoint(2, 300));
    Mouse(dialog.Panel, QEvent::MouseButtonRelease, QPoint(2, 300));
    EXPECT_TRUE(dialog.FreePosition);
    EXPECT_EQ(dialog.TickedPosition(), 0);
    EXPECT_EQ(dialog.ViewImage->pos(), QPoint(0, 305 - h));
    // Position 10 in ten-thousandths of the panel, taken once.
    double x = -1, y = -1;
    EXPECT_EQ(dialog.TakePrintPosition(x, y), 10);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, double((305 - h) * 10000 / 305));
    EXPECT_EQ(dialog.TakePrintPosition(x, y), 0);
    dialog.Positions[8]->click();
    EXPECT_EQ(dialog.TakePrintPosition(x, y), 9);
    // The preview picture shows the fabric.
    const QImage shown = dialog.ViewImage->pixmap().toImage();
    EXPECT_GT(CountPixels(shown, Reddish) + CountPixels(shown, Bluish), 20);
}

TEST_F(PrintTest, SheetCPrintsItsPiecesAsWideAsThePageOverSeveralPages) {
    FramePlugIns().ProductDataEditor = [](QWidget*) {};
    FramePlugIns().DrawProductSheet = [](TProductSheetPiece, TProductDataCtype&, TMorvatBitmap& piece,
                                         int32_t& w, int32_t& h) {
        w = 600;
        h = 300;
        piece.Create(w, h, 24, nullptr);
        piece.FillRect(0x0000FF, QRect(0, 0, w, h));
        piece.FillRect(0xFFFFFF, QRect(0, h - 20, w, 20));
    };
    PrintWith([](TPrintForm& d) { d.rgA4HeaderItems->button(5)->click(); });
    // Seven pieces of 2:1 at the page's width: two to a page.
    EXPECT_EQ(PdfPages(), 4);
    const QImage first = PdfPage(1);
    EXPECT_GT(CountPixels(first, Reddish), first.width() * first.height() / 2);
    // Without the sheet's drawing nothing is printed and nothing fails loudly.
    FramePlugIns().DrawProductSheet = nullptr;
    PrintWith([](TPrintForm& d) { d.rgA4HeaderItems->button(5)->click(); });
    EXPECT_FALSE(QFile::exists(pdf_));
}

TEST_F(PrintTest, ADesignExactlyTwoPagesWideSpansTwoPages) {
    const QSize page = A4PageSize(TPrintForm::CurrentPrinterPage(), 160);
    design_.reset();
    for (auto [width, pages] : {std::pair{2 * page.width(), 2}, std::pair{2 * page.width() + 1, 3}}) {
        auto wide = NewSmallDesign(width, 100);
        wide->FormActivate();
        TPrintForm dialog;
        EXPECT_EQ(dialog.PagesAcross, pages) << width;
        EXPECT_EQ(dialog.PagesDown, 1);
        EXPECT_EQ(dialog.UpDown1->maximum(), pages);
        // Only a design on one page can be placed.
        EXPECT_FALSE(dialog.Positions[0]->isEnabled());
        EXPECT_TRUE(dialog.Allparts->isEnabled());
    }
}

class PageSaveTest : public PrintTest {
protected:
    QString SaveAs(TPrintForm& dialog, const QString& name, int filter) {
        const QString path = sandbox_.Root() + "/" + name;
        dialog.RunSaveDialog = [path, filter](QString& chosen, int& index) {
            chosen = path;
            index = filter;
            return true;
        };
        dialog.SaveBtnClick();
        return path;
    }
};

TEST_F(PageSaveTest, JpegRecords160DpiAndBitmapTheCanvasDpi) {
    TPrintForm dialog;
    SaveAs(dialog, "page", 1);
    QImage jpeg(sandbox_.Root() + "/page.jpg");
    ASSERT_FALSE(jpeg.isNull());
    EXPECT_EQ(jpeg.size(), A4PageSize(TPrintForm::CurrentPrinterPage(), 160));
    EXPECT_NEAR(jpeg.dotsPerMeterX() * 0.0254, 160, 1);
    SaveAs(dialog, "page.BMP", 2);
    QImage bmp(sandbox_.Root() + "/page.BMP");
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.depth() == 16 || bmp.depth() == 32, true);
    EXPECT_NEAR(bmp.dotsPerMeterX() * 0.0254, design_->canvasInfo.DPI, 1);
    EXPECT_EQ(bmp.size(), jpeg.size());
    // The same page: the header band's purple and the fabric.
    EXPECT_EQ(bmp.pixelColor(bmp.width() / 2, 0), QColor(128, 0, 128).toRgb().convertTo(QColor::Rgb));
}

TEST_F(PageSaveTest, PictureContainersKeepThePageAtVersion225) {
    TPrintForm dialog;
    for (auto [name, filter, bits] : {std::tuple{"page.mvf", 4, 16}, std::tuple{"page.mvx", 3, 8}}) {
        const QString path = SaveAs(dialog, name, filter);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        TPalette palette;
        TMorvatFileHeader header;
        TMorvatBitmap picture;
        ASSERT_EQ(LoadFromMorvatFile(file, palette, header, picture, GetFileKind(path.right(4))), 0u) << name;
        EXPECT_EQ(header.Version.Number, kPagePictureVersion);
        EXPECT_EQ(header.Canvas.SizeType, cstUserDefined);
        EXPECT_EQ(header.BitsPerPixel, bits);
        EXPECT_EQ(picture.Width, header.Canvas.Width);
        EXPECT_GT(picture.Height, 1000);
        if (bits == 8) {
            // The page's purple, red and blue are among the chosen colours.
            EXPECT_GT(palette.GetUseColor(), 1);
        }
    }
}

TEST_F(PageSaveTest, OverwriteMovesTheOldFileAsideAndAFailedSaveRestoresIt) {
    const QString page = sandbox_.Root() + "/page.jpg";
    WriteTestFile(page, "old page");
    WriteTestFile(sandbox_.Root() + "/page.~jpg", "older backup");
    TPrintForm dialog;
    TestPrompter().Answer(IDOK);
    SaveAs(dialog, "page.jpg", 1);
    EXPECT_FALSE(QImage(page).isNull());
    QFile backup(sandbox_.Root() + "/page.~jpg");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), "old page");
    backup.close();

    // A design without a woven back cannot give the front-and-back page.
    WriteTestFile(page, "old page");
    design_->plan->backMap.reset();
    dialog.PrintKind = pkFrontBack;
    TestPrompter().Clear();
    TestPrompter().Answer(IDOK);
    SaveAs(dialog, "page.jpg", 1);
    QFile kept(page);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old page");
    EXPECT_FALSE(QFile::exists(sandbox_.Root() + "/page.~jpg"));
}

// ---------------------------------------------------------------- product data pages

// The product data pages of a sample design through the print dialog, with
// the sheet's own dialogs and editor answering as the user would.
class ProductDataPrintTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        design_.reset();
        design_ = std::make_unique<TMainImageForm>();
        ASSERT_EQ(design_->InitFormFile(QStringLiteral(QUILBA_TREE "/Samples"), QStringLiteral("Gingham.trl")), 0u);
        design_->FormActivate();
        ASSERT_TRUE(design_->plan->IsReady());
        RegisterProductData();
    }
    void TearDown() override {
        FramePlugIns().ProductDataDialogA = nullptr;
        FramePlugIns().ProductDataDialogB = nullptr;
        PrintTest::TearDown();
    }

    // Answers the next window opened modally (from within its own loop).
    template <typename Window>
    void AnswerNext(std::function<void(Window&)> answer) {
        answered_ = false;
        QTimer::singleShot(0, [this, answer] {
            auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
            ASSERT_TRUE(window);
            answered_ = true;
            answer(*window);
        });
    }
    static void Enter(QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w, &press);
    }

    // Chooses an A4 header item; the product data dialogs and the sheet
    // editor it opens are closed with OK.
    std::function<void(TPrintForm&)> ChooseA4Header(int item) {
        return [this, item](TPrintForm& d) {
            if (item == 3)
                AnswerNext<TProductDataForm>([](TProductDataForm& a) { a.btOK->click(); });
            if (item == 4)
                AnswerNext<TNewProductDataForm>([](TNewProductDataForm& b) { b.btOK->click(); });
            if (item == 5)
                AnswerNext<TProductDataTypeCForm>(
                    [](TProductDataTypeCForm& c) { c.done(QDialog::Accepted); });
            d.rgA4HeaderItems->button(item)->click();
        };
    }

    // Rows of the image crossed by a dark, neutral line a quarter of its
    // width long: the tables' ruling, never text, fabric or the header band.
    static int RuledRows(const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0, longest = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int high = std::max({c.red(), c.green(), c.blue()});
                const int low = std::min({c.red(), c.green(), c.blue()});
                run = high < 200 && high - low < 40 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            rows += longest >= image.width() / 4 ? 1 : 0;
        }
        return rows;
    }
    static bool Blank(const QImage& image) {
        return CountPixels(image, [](QColor c) { return c != QColor(Qt::white); }) < 100;
    }

    // Prints with the header item chosen and returns the first page at 100 dpi.
    QImage PrintHeader(int item) {
        PrintWith([item](TPrintForm& d) { d.rgA4HeaderItems->button(item)->click(); });
        EXPECT_TRUE(answered_) << item;
        EXPECT_GE(PdfPages(), 1) << item;
        return PdfPage(1, 100);
    }

    bool answered_ = false;
};

// Every kind the Save button is enabled for writes every picture form the
// save dialog offers, read back by another reader, with nothing reported
// and nothing logged.
TEST_F(ProductDataPrintTest, EveryPageKindSavesInEveryPictureForm) {
    struct Kind {
        const char* name;
        std::function<void(TPrintForm&)> choose;
        int bits; // of the page: the full colour container keeps it
    };
    const auto header = [this](int item) { return ChooseA4Header(item); };
    const Kind kinds[] = {
        {"image", header(0), 16},
        {"chips", header(1), 16},
        {"front and back", header(2), 16},
        {"product data A", header(3), 16},
        {"product data B", header(4), 16},
        {"product data C", header(5), 24},
        {"repeat", [](TPrintForm& d) { d.rgSizeItems->button(2)->click(); }, 16},
    };
    const QStringList logsBefore = QDir(ErrorLogFolder()).entryList(QDir::Files);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TPrintForm dialog;
        kind.choose(dialog);
        ASSERT_TRUE(dialog.SaveBtn->isEnabled());
        QSize size; // every form holds the same page
        for (int filter = 1; filter <= 4; ++filter) {
            SCOPED_TRACE(filter);
            const QString path = sandbox_.Root() + "/" + kind.name + PageFileExtension(filter);
            dialog.RunSaveDialog = [path, filter](QString& chosen, int& index) {
                chosen = path;
                index = filter;
                return true;
            };
            TestPrompter().Clear();
            dialog.SaveBtnClick();
            EXPECT_TRUE(TestPrompter().shown().empty())
                << TestPrompter().shown()[0].text.toStdString();
            if (filter <= 2) {
                QImageReader reader(path);
                const QImage picture = reader.read();
                ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
                if (size.isEmpty()) size = picture.size();
                EXPECT_EQ(picture.size(), size);
                continue;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            TPalette palette;
            TMorvatFileHeader header;
            TMorvatBitmap picture;
            ASSERT_EQ(
                LoadFromMorvatFile(file, palette, header, picture, GetFileKind(path.right(4))), 0u);
            EXPECT_EQ(header.BitsPerPixel, filter == 3 ? 8 : kind.bits);
            EXPECT_EQ(QSize(picture.Width, picture.Height), size);
        }
    }
    EXPECT_EQ(QDir(ErrorLogFolder()).entryList(QDir::Files), logsBefore);
}

TEST_F(ProductDataPrintTest, DialogAResultsReachPageAAndCancelLeavesTheDesign) {
    TPlan& plan = *design_->plan;
    const auto texts = plan.productTexts;
    const auto rows = plan.yarnArrange->ProductRows;
    // Cancel: nothing stored, the page carries no weight tables.
    AnswerNext<TProductDataForm>([](TProductDataForm& a) {
        a.edWidth->SetValue(60);
        Enter(a.edWidth);
        a.btCancel->click();
    });
    const QImage cancelled = PrintHeader(3);
    EXPECT_EQ(plan.productTexts, texts);
    EXPECT_EQ(plan.yarnArrange->ProductRows, rows);
    EXPECT_FALSE(Blank(cancelled));

    TProductDataAValues shown;
    AnswerNext<TProductDataForm>([](TProductDataForm& a) {
        a.edWidth->SetValue(60);
        Enter(a.edWidth);
        a.edWeftWidth->SetValue(10);
        Enter(a.edWeftWidth);
        a.btOK->click();
    });
    PrintWith([&shown](TPrintForm& d) {
        d.rgA4HeaderItems->button(3)->click();
        EXPECT_EQ(d.PrintKind, pkProductDataA);
        shown = d.ProductDataA;
    });
    ASSERT_TRUE(answered_);
    EXPECT_EQ(shown.texts[0], QStringLiteral("60.00"));
    EXPECT_EQ(shown.texts[3], QStringLiteral("10.00"));
    EXPECT_GT(shown.warpTotalThreads, 0);
    EXPECT_GT(shown.warpTotalWidth, 0.0);
    // The window shows centimetres; the plan keeps inches: 60 / 2.54.
    ASSERT_EQ(design_->displayUnit, uCm);
    EXPECT_EQ(plan.productTexts[6], QStringLiteral("23.622"));
    EXPECT_EQ(plan.yarnArrange->ProductRows[0], plan.yarnArrange->Rows[0]);
    // The page prints the weights that dialog A stored.
    ASSERT_FALSE(plan.usageLists[0].empty());
    EXPECT_GT(plan.usageLists[0][0].weightPerYard, 0.0);
    // The weight and arrangement tables are ruled on the page.
    const QImage page = PdfPage(1, 100);
    EXPECT_FALSE(Blank(page));
    EXPECT_GE(RuledRows(page), RuledRows(cancelled) + 10);
}

TEST_F(ProductDataPrintTest, DialogBAndSheetCPrintTheirPagesAndSaveThem) {
    TPlan& plan = *design_->plan;
    const auto texts = plan.productTexts;
    AnswerNext<TNewProductDataForm>([](TNewProductDataForm& b) {
        b.sgWarp->item(0, 2)->setText(QStringLiteral("Cotton"));
        b.btCancel->click();
    });
    PrintHeader(4);
    EXPECT_EQ(plan.productTexts, texts);
    EXPECT_TRUE(plan.specLists[0][0].specText1.isEmpty());
    // OK: the yarn's texts stay for page B.
    AnswerNext<TNewProductDataForm>([](TNewProductDataForm& b) {
        b.sgWarp->item(0, 2)->setText(QStringLiteral("Cotton"));
        b.btOK->click();
    });
    const QImage b = PrintHeader(4);
    EXPECT_EQ(plan.specLists[0][0].specText1, QStringLiteral("Cotton"));
    EXPECT_FALSE(Blank(b));
    EXPECT_GE(RuledRows(b), 10);

    // The sheet editor loads the sheet from the design; page C is its pieces.
    AnswerNext<TProductDataTypeCForm>([](TProductDataTypeCForm& c) {
        EXPECT_TRUE(c.isVisible());
        c.done(QDialog::Accepted);
    });
    const QImage sheet = PrintHeader(5);
    ASSERT_TRUE(PlanSheet(plan));
    EXPECT_FALSE(PlanSheet(plan)->WarpYarns.empty());
    EXPECT_FALSE(Blank(sheet));
    EXPECT_GE(RuledRows(sheet), 10);

    // Save gives the same pages as pictures.
    for (int item : {3, 4, 5}) {
        TPrintForm dialog;
        if (item == 3) AnswerNext<TProductDataForm>([](TProductDataForm& a) { a.btOK->click(); });
        if (item == 4) AnswerNext<TNewProductDataForm>([](TNewProductDataForm& d) { d.btOK->click(); });
        if (item == 5) AnswerNext<TProductDataTypeCForm>([](TProductDataTypeCForm& c) { c.done(QDialog::Accepted); });
        dialog.rgA4HeaderItems->button(item)->click();
        ASSERT_TRUE(dialog.SaveBtn->isEnabled()) << item;
        const QString path = sandbox_.Root() + "/sheet" + QString::number(item);
        dialog.RunSaveDialog = [path](QString& chosen, int& index) {
            chosen = path;
            index = 1;
            return true;
        };
        dialog.SaveBtnClick();
        const QImage saved(path + ".jpg");
        ASSERT_FALSE(saved.isNull()) << item;
        EXPECT_GE(RuledRows(saved), 10) << item;
    }
}

// ---------------------------------------------------------------- samples

// Every print kind of the shipped samples, chosen and printed as the user
// does with the dialog's own choices (high resolution where the design
// allows it): the PDF has as many pages as the dialog counts for the kind,
// and no page carries only a sliver of a piece.
class SamplePrintTest : public ProductDataPrintTest,
                        public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ProductDataPrintTest::SetUp();
        design_.reset();
        design_ = std::make_unique<TMainImageForm>();
        ASSERT_EQ(design_->InitFormFile(QStringLiteral(QUILBA_TREE "/Samples"),
                                        QString::fromLatin1(GetParam())),
                  0u);
        design_->FormActivate();
        ASSERT_TRUE(design_->plan->IsReady());
    }

    // Width and height in pixels of every picture on every page of the PDF.
    std::vector<std::tuple<int, int, int>> PdfPictures() {
        QProcess list;
        list.start("pdfimages", {"-list", pdf_});
        EXPECT_TRUE(list.waitForFinished(30000));
        std::vector<std::tuple<int, int, int>> pictures;
        const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
        for (const QString& line : lines.mid(2)) {
            const QStringList f = line.simplified().split(' ');
            if (f.size() > 4) pictures.emplace_back(f[0].toInt(), f[3].toInt(), f[4].toInt());
        }
        return pictures;
    }
};

TEST_P(SamplePrintTest, EveryKindPrintsThePagesTheDialogCountsAndNoSliver) {
    struct Kind {
        const char* name;
        std::function<void(TPrintForm&)> choose;
        // The pages the dialog shows for the kind: its preview's count, or
        // one A4 page; 0 for the product data pages, which take what they need.
        std::function<int(TPrintForm&)> count;
    };
    const auto a4 = [this](int item) { return ChooseA4Header(item); };
    const auto one = [](TPrintForm&) { return 1; };
    const auto any = [](TPrintForm&) { return 0; };
    // The preview's own read-out: "page/total" once the preview is on.
    const auto previewTotal = [](TPrintForm& d) {
        if (!d.View->isEnabled()) return int(d.UpDown1->maximum());
        d.View->click();
        return d.RPageNUM->text().section(QLatin1Char('/'), 1).toInt();
    };
    const Kind kinds[] = {
        {"image", a4(0), one},
        {"chips", a4(1), one},
        {"front and back", a4(2), one},
        {"product data A", a4(3), any},
        {"product data B", a4(4), any},
        {"product data C", a4(5), any},
        {"free", [](TPrintForm& d) { d.rgSizeItems->button(1)->click(); }, previewTotal},
        {"free with header",
         [](TPrintForm& d) {
             d.rgSizeItems->button(1)->click();
             d.rgFreeHeaderItems->button(1)->click();
         },
         previewTotal},
        {"repeat", [](TPrintForm& d) { d.rgSizeItems->button(2)->click(); }, previewTotal},
        {"repeat 30 x 30",
         [](TPrintForm& d) {
             d.rgSizeItems->button(2)->click();
             userinput::ShowActive(&d);
             for (QWidget* repeats : std::initializer_list<QWidget*>{d.spRow, d.spCol}) {
                 userinput::TypeOver(repeats, QStringLiteral("30"));
                 userinput::Press(Qt::Key_Tab);
             }
             ASSERT_EQ(d.spCol->value(), 30);
         },
         previewTotal},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int counted = 0;
        PrintWith([&](TPrintForm& d) {
            kind.choose(d);
            counted = kind.count(d);
        });
        const int pages = PdfPages();
        if (counted > 0)
            EXPECT_EQ(pages, counted);
        else
            EXPECT_GE(pages, 1);
        // Each page prints one piece of the page bitmap (the sheet C page
        // prints its parts). A piece no wider or higher than a hundredth of
        // a page is a strip of rounding.
        if (std::string(kind.name) == "product data C") continue;
        const auto pictures = PdfPictures();
        int page = 0;
        for (const auto& [on, width, height] : pictures)
            page = std::max({page, width, height});
        for (const auto& [on, width, height] : pictures)
            EXPECT_GT(std::min(width, height) * 100, page)
                << "page " << on << ": " << width << " x " << height;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SamplePrintTest,
                         testing::Values("Gingham.trl", "Twill Stripe.trl", "Satin Check.trl",
                                         "Herringbone.trl"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             QString name = QString::fromUtf8(info.param);
                             name.chop(4);
                             return name.remove(QLatin1Char(' ')).toStdString();
                         });

} // namespace

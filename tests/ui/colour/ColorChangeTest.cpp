// The colourway window over a small woven design: four equal pictures at
// the start, a colourway chosen and edited on its own, the mode left into
// the design, the refusal of too many colours, the print page, and colour
// files written and read through the file manager's entries.
#include "ColorChange_F.h"

#include "../design/DesignTestSupport.h"
#include "ColorFile.h"
#include "ColourTools.h"
#include "CommonPrint.h"
#include "FramePlugIns.h"
#include "PColorGrid.h"
#include "PdfPrinting.h"
#include "PrintBitmap.h"
#include "PrinterSetupInput.h"
#include "Printers.h"
#include "TPWeaveImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

// Pictures are compared as packed 5-5-5 pixels: red in bits 10 to 14, green in 5 to 9, blue in 0
// to 4. Full red, 31 << 10, gives 0x7C00.
constexpr uint16_t kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;

// The pixels come back by value, so a result kept before an edit stays as it was and can be
// compared with the picture afterwards.
std::vector<uint16_t> ImagePixels(const TColorChangeForm& form, int k) {
    return Pixels(*form.Image(k)->Bitmap);
}

// A press and release at a point of the control, with the keys held.
void Click(QWidget* w, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers keys = {}) {
    // sendEvent delivers at once, so the control's handlers have run when Click returns and the
    // tests can check their effects on the next line. The release carries NoButton as its held
    // buttons, because by then the button is up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                      button, keys);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)),
                        button, Qt::NoButton, keys);
    QApplication::sendEvent(w, &release);
}

// An exact match on one packed value; a blended or shaded neighbour of the colour does not count.
bool Holds(const std::vector<uint16_t>& pixels, uint16_t v) {
    return std::find(pixels.begin(), pixels.end(), v) != pixels.end();
}

// A host with a stand-in palette window: the entries record what the
// colourway window asks of it.
class PaletteHost : public FakeHost {
public:
    // Null until SetUp points it at the fixture's widget, which the host does not own.
    QWidget* PaletteWindow() const override { return paletteWindow; }
    QWidget* paletteWindow = nullptr;
};

// The fixture keeps a woven design and a recording palette window ready; each test opens the form
// itself through Open. The palette entries write into bound_, choice_, cursor_ and refreshes_,
// which the tests read after acting on the form.
class ColorChangeTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        // These small tables stand in for the installed language file. Entry 0 of the form's
        // section is the text that the refusal test expects in the message box.
        LoadEnglishTexts(sandbox_.Install(), "[Message]\nLength=110\n103=No printer\n",
                         "[ColorChangeForm]\nLength=1\n0=Too many colours\n");
        ShowDesignArea(host_, area_, 1000, 800);
        host_.paletteWindow = &paletteWindow_;
        TFramePlugIns& p = FramePlugIns();
        // bound_ keeps a plain pointer to the palette last handed over. The tests only compare it
        // with form.Palette(k) and do not read through it.
        p.PaletteShowDocument = [this](QWidget*, TPalette* palette) { bound_ = palette; };
        p.PaletteSetChoiceIndex = [this](QWidget*, uint8_t i) { choice_ = i; };
        p.PaletteSetCursorIndex = [this](QWidget*, uint8_t i) { cursor_ = i; };
        p.PaletteRefresh = [this](QWidget*) { ++refreshes_; };
        RegisterColourTools();
        design_ = NewSmallDesign(60, 48);
        MakeTwillDesign(*design_);
        // The design is rewoven after the twill is put in, so that the front pattern checked below
        // belongs to the new plan.
        design_->Reweave();
        // A fatal failure here makes gtest skip the test body, so no test runs on an unwoven
        // design; TearDown still runs.
        ASSERT_TRUE(design_->plan->frontPattern);
        TestPrompter().Clear();
    }
    void TearDown() override {
        // The form goes before the design whose plan and palette it works on. The global pointer
        // does not own the form, so it has to be cleared by hand or it would dangle into the next
        // test.
        form_.reset();
        ColorChangeForm = nullptr;
        // The entries hold lambdas that captured this fixture or a test's local variables. They
        // are cleared here because a call after the fixture is gone would write into freed memory.
        TFramePlugIns& p = FramePlugIns();
        p.PaletteShowDocument = nullptr;
        p.PaletteSetChoiceIndex = nullptr;
        p.PaletteSetCursorIndex = nullptr;
        p.PaletteRefresh = nullptr;
        p.FileManager = nullptr;
        design_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // Opening is left to the tests because some change the plan first. The colourways are not set
    // up yet on return: the caller still has to call InitColorways and check its result. The
    // fixture owns the form, and the reference is good until form_ is reset.
    TColorChangeForm& Open() {
        form_ = std::make_unique<TColorChangeForm>(nullptr);
        ColorChangeForm = form_.get();
        return *form_;
    }

    TestSandbox sandbox_;
    QMdiArea area_;
    PaletteHost host_;
    QWidget paletteWindow_;
    // Declared after the host, area and palette window, and before the form, so that even plain
    // member destruction, which runs in reverse, removes the form first and the design next.
    std::unique_ptr<TMainImageForm> design_;
    std::unique_ptr<TColorChangeForm> form_;
    TPalette* bound_ = nullptr;
    // The entries pass a uint8_t, so -1 cannot come from a call and means that nothing was chosen
    // since the last reset.
    int choice_ = -1, cursor_ = -1, refreshes_ = 0;
};

} // namespace

TEST_F(ColorChangeTest, FourEqualColourwaysAtTheStartWithThePaletteOnTheFirst) {
    TColorChangeForm& form = Open();
    ASSERT_TRUE(form.InitColorways());
    EXPECT_EQ(bound_, form.Palette(0));
    // One cell for the red warp and one for the blue weft; the two colours looked for in the
    // picture below are the same pair.
    EXPECT_EQ(form.Ways.Cells.size(), 2u);
    const std::vector<uint16_t> first = ImagePixels(form, 0);
    EXPECT_TRUE(Holds(first, kRed555));
    EXPECT_TRUE(Holds(first, kBlue555));
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(ImagePixels(form, k), first) << k;
        EXPECT_EQ(form.Grid(k)->ColorCount(), 2);
        EXPECT_EQ(form.Grid(k)->CellColor(0), 0x0000FFu); // red as a COLORREF
        // The palette packs red into the high byte, 0xFF0000, while the grid cell above gives the
        // same red in the low byte, 0x0000FF. Mixing up the two orders would swap red and blue.
        EXPECT_EQ(form.Palette(k)->GetColorData(3)->GetColorValue(), 0xFF0000u);
    }
}

TEST_F(ColorChangeTest, AChosenColourwayIsEditedAloneAndLeavingTakesItIntoTheDesign) {
    TColorChangeForm& form = Open();
    design_->plan->option.seersucker = 0;
    ASSERT_TRUE(form.InitColorways());
    // One snapshot is enough for the three colourways left alone, since the four pictures start
    // out equal.
    const std::vector<uint16_t> before = ImagePixels(form, 0);
    // A click on colourway 2's cells chooses it and its first cell's entry.
    form.Grid(2)->show();
    Click(form.Grid(2), QPoint(5, 5), Qt::LeftButton);
    EXPECT_EQ(form.CurrentColorway, 2);
    EXPECT_EQ(bound_, form.Palette(2));
    // The first cell stands for palette entry 3, the warp's red, and that entry number is what the
    // palette window is told to choose.
    EXPECT_EQ(choice_, 3);
    // Choosing it again does nothing, not even a refresh.
    const int refreshes = refreshes_;
    form.SelectColorway(2);
    EXPECT_EQ(refreshes_, refreshes);

    // The palette gets its new value first and the form is told of the changed entry afterwards,
    // because the call is what brings the picture and the grid cell up to date.
    form.Palette(2)->SetNormal(3, 0, 255, 0);
    form.PaletteChanged(3);
    EXPECT_TRUE(Holds(ImagePixels(form, 2), kGreen555));
    // Finding green alone would also pass if only some of the warp had been redrawn; the missing
    // red shows that the old colour is gone from the whole picture.
    EXPECT_FALSE(Holds(ImagePixels(form, 2), kRed555));
    // Green sits in the middle byte, so it reads 0x00FF00 in both byte orders.
    EXPECT_EQ(form.Grid(2)->CellColor(0), 0x00FF00u);
    for (int k : {0, 1, 3}) EXPECT_EQ(ImagePixels(form, k), before) << k;
    EXPECT_EQ(form.Grid(0)->CellColor(0), 0x0000FFu);

    // A new background re-renders only the current picture.
    const std::vector<uint16_t> greenPicture = ImagePixels(form, 2);
    form.Palette(2)->SetNormal(1, 0, 0, 0);
    form.PaletteChanged(1);
    EXPECT_EQ(ImagePixels(form, 0), before);

    // The number has no meaning of its own. It only has to differ from the design's value, to show
    // that leaving carries over the palette's used colour count along with its colours.
    form.Palette(2)->SetUseColor(77);
    // Colourway 2 is the current one, so its palette goes into the design. The main picture is
    // redrawn in the same call, as the check for green pixels shows.
    form.ApplyColorway();
    EXPECT_EQ(design_->palette->GetColorData(3)->GetColorValue(), 0x00FF00u);
    EXPECT_EQ(design_->palette->GetUseColor(), 77);
    EXPECT_TRUE(Holds(Pixels(*design_->iMainImage->Bitmap), kGreen555));
}

TEST_F(ColorChangeTest, TheYarnUnderThePointerIsTheCursorAndShiftClickChoosesIt) {
    TColorChangeForm& form = Open();
    ASSERT_TRUE(form.InitColorways());
    TPWeaveImage* image = form.Image(0);
    image->parentWidget()->parentWidget()->show();
    form.show();
    // Find a red pixel of the first picture and point at it.
    const TMorvatBitmap& bitmap = *image->Bitmap;
    const std::vector<uint16_t> pixels = Pixels(bitmap);
    const auto at = std::find(pixels.begin(), pixels.end(), kRed555);
    ASSERT_NE(at, pixels.end());
    const int index = int(at - pixels.begin());
    // The pixels lie row after row without gaps, so the remainder is x and the quotient y: with a
    // width of 100, index 250 is the point 50, 2.
    const QPoint point(index % bitmap.Width, index / bitmap.Width);
    // Mouse events use the control's coordinates, not the bitmap's, so the found pixel is mapped
    // through the image before it is clicked.
    const QPoint on(image->BitmapToCanvasX(point.x()), image->BitmapToCanvasY(point.y()));
    Click(image, on, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(choice_, 3);
    // Pictures of a design whose yarns changed since weaving show nothing.
    choice_ = -1;
    design_->yarnsChanged = 1;
    Click(image, on, Qt::MiddleButton);
    EXPECT_EQ(choice_, -1);
}

TEST_F(ColorChangeTest, TooManyColoursAreRefusedAndLeavingChangesNothing) {
    // Slot 0 in eight colourways of three colours: 24 cells, plus the weft.
    TPlan& plan = *design_->plan;
    auto yarn = testdesign::MakeYarn(8, 4, 4, 4.0,
                                     {Colour(255, 0, 0), Colour(0, 255, 0), Colour(0, 0, 255)});
    // The local pointer is empty after the move, so the loop below reads the grade colours through
    // the slot.
    plan.yarnArrange->Slots[2].Yarn = std::move(yarn);
    for (int j = 0; j < 8; ++j) {
        plan.yarnArrange->Slots[2].Colorways[size_t(j)] =
            plan.yarnArrange->Slots[2].Yarn->GradeColors;
        // Each colourway gets its own yarn code and its own entry in the first arrangement, so
        // that the eight are in use in the cloth and not just stored in the slot.
        plan.yarnArrange->Rows[0].push_back(Row(MakeYarnCode(2, j), 1, 40));
    }
    // The yarn was put into its slot directly, so the count has to be raised by hand to match.
    ++plan.yarnArrange->YarnCount;
    design_->palette->SetNormal(40, 1, 2, 3);
    TColorChangeForm& form = Open();
    // The form's entry 40 is made different from the design's 1, 2, 3, so that a copy into the
    // design would show up as 0x090909 in the last check.
    form.Palette(0)->SetNormal(40, 9, 9, 9);
    EXPECT_FALSE(form.InitColorways());
    EXPECT_EQ(form.TooManyColors, 1);
    ASSERT_FALSE(TestPrompter().shown().empty());
    EXPECT_EQ(TestPrompter().shown().back().text, QStringLiteral("Too many colours"));
    // After a refusal this call has to leave the design's palette as it was; entry 40 still reads
    // 0x010203, its 1, 2 and 3 packed as red, green and blue.
    form.ApplyColorway();
    EXPECT_EQ(design_->palette->GetColorData(40)->GetColorValue(), 0x010203u);
}

TEST_F(ColorChangeTest, ThePrintPageHoldsTheFourColourwaysAndPrintsIntoAPdf) {
    TColorChangeForm& form = Open();
    ASSERT_TRUE(form.InitColorways());
    // The colourway being edited is deliberately not the first. Its warp is green in the list
    // below, and the yarns must show that green again once the page has been composed.
    form.SelectColorway(1);
    const uint32_t warps[4] = {0xFF0000, 0x00FF00, 0xFFFF00, 0x00FFFF};
    // The colours are set straight into the palettes with no PaletteChanged call, so the page has
    // to take them from there when it is composed.
    for (int k = 0; k < 4; ++k) form.Palette(k)->GetColorData(3)->SetColorValue(warps[k]);
    TMorvatBitmap page;
    // 800 x 1000 pixels at 160 dots per inch is 5 x 6.25 inches, the paper size of the PDF further
    // down, so one layout serves for checking both.
    ASSERT_TRUE(form.ComposePageAt(page, 800, 1000, 160, false));
    ColorwayPageLayout layout;
    ASSERT_TRUE(MakeColorwayPageLayout(800, 1000, 2, 160, layout));
    const std::vector<uint16_t> pixels = Pixels(page);
    for (int k = 0; k < 4; ++k) {
        const QPoint c = layout.Chip(k, 0).center();
        const uint32_t w = warps[k];
        // The expected pixel is the warp colour cut to five bits a channel: yellow 0xFFFF00 gives
        // 31, 31 and 0, packed as 0x7FE0.
        EXPECT_EQ(pixels[size_t(c.y() * 800 + c.x())],
                  uint16_t(((w >> 19) & 31) << 10 | ((w >> 11) & 31) << 5 | ((w >> 3) & 31)))
            << k;
        // The chip's code is written below it in black.
        const QRect name = layout.Name(k, 0);
        // White paper is 0x7FFF, so one pixel of another value inside the name's rectangle is
        // enough to show that something was written there.
        bool dark = false;
        for (int y = name.top(); y <= name.bottom(); ++y)
            for (int x = name.left(); x <= name.right(); ++x)
                dark |= pixels[size_t(y * 800 + x)] != 0x7FFF;
        EXPECT_TRUE(dark) << k;
    }
    // The yarns went back to the colourway being edited.
    EXPECT_EQ((*design_->plan->yarnArrange->Slots[0].Colorways[0])[0].GetShade(0)->GetColorValue(),
              0x00FF00u);

    // Without a printer or a PDF file to print into: a PDF in the default
    // folder, and the user is told where.
    QPrinter& printer = Printer();
    // The printer object is shared, so an output file left in it by earlier printing would send
    // these pages there.
    printer.setOutputFileName(QString());
    if (PrinterNames().isEmpty()) {
        QTemporaryDir documents;
        // The folder is set back before this block ends, because the temporary directory is
        // deleted with it and the setting would then point at nothing.
        TPdfWithoutPrinter::SetDefaultFolder(documents.path());
        TestPrompter().Clear();
        TestPrompter().Answer(1);
        // Armed before the call: Printing opens a modal dialog and does not return until that
        // dialog is closed.
        AcceptPrintDialogWhenShown();
        form.Printing();
        TPdfWithoutPrinter::SetDefaultFolder(QString());
        const QStringList written = QDir(documents.path()).entryList({"*.pdf"}, QDir::Files);
        EXPECT_EQ(written.size(), 1);
        ASSERT_EQ(TestPrompter().shown().size(), 1u);
        EXPECT_TRUE(TestPrompter().shown()[0].text.contains(documents.path()));
        EXPECT_TRUE(printer.outputFileName().isEmpty()); // the printer's own output came back
    }

    // Through the dialog into a PDF of 5 x 6.25 inch pages at 160 dots per inch.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ways.pdf"));
    PrintIntoPdf(pdf, QSizeF(5, 6.25));
    bool highShown = false;
    // The timer fires once the dialog's own event loop runs, while Printing is still waiting.
    // Capturing highShown by reference is sound because Printing returns before the variable goes
    // out of scope.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TCommonPrintForm*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // isHidden reports only whether the box itself was hidden, and does not depend on whether
        // its parents are on the screen yet.
        highShown = !dialog->cbHigh->isHidden();
        dialog->cbHigh->setChecked(false);
        dialog->accept();
    });
    form.Printing();
    EXPECT_TRUE(highShown);
    printer.setOutputFileName(QString());
    QProcess info;
    info.start("pdfinfo", {pdf});
    // False as well when the tool could not be started, so pdfinfo and, below, pdftoppm have to be
    // installed for this test to pass.
    ASSERT_TRUE(info.waitForFinished(20000));
    EXPECT_TRUE(QString::fromLocal8Bit(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1")));
    QProcess render;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile the tool writes page.png without a page number, which is the name loaded
    // below. The resolution must stay at 160 for the layout's pixel positions to fit.
    render.start("pdftoppm", {"-r", "160", "-png", "-singlefile", pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage shot = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(800, 1000));
    const QPoint c = layout.Chip(2, 0).center();
    const QColor chip = shot.pixelColor(c);
    // Colourway 2 has the yellow warp. The limits are loose because the colour has passed through
    // the PDF and its rendering and need not come back exact.
    EXPECT_GT(chip.red(), 200);
    EXPECT_GT(chip.green(), 200);
    EXPECT_LT(chip.blue(), 60);
}

// The colourways printed without a printer: the print dialog names the
// design's own PDF; a file typed in its Printer Setup takes that print only;
// the next print goes back to the design's own PDF and, once that exists,
// asks first, No writing the next free numbered name.
TEST_F(ColorChangeTest, ColourwaysWithoutAPrinterGoToTheirOwnPdfOrTheOneSetUpForThatPrint) {
    // With a printer installed the output would not fall back to a PDF, and the names checked here
    // would not apply.
    if (!PrinterNames().isEmpty()) GTEST_SKIP() << "a printer is installed here";
    LoadEnglishTexts(sandbox_.Install(),
                     "[Message]\nLength=110\n"
                     "72=A file with this name already exists. Do you want to overwrite it?\n"
                     "104=The pages were written to:\n"
                     "108=No keeps that file and writes the pages to this one instead:\n",
                     "[ColorChangeForm]\nLength=1\n0=Too many colours\n");
    Printer().setOutputFileName(QString());
    QTemporaryDir documents;
    TPdfWithoutPrinter::SetDefaultFolder(documents.path());
    // A destructor sets the folder back even when a failed ASSERT leaves the test early. It is
    // declared after the temporary directory, so it runs before that directory is deleted.
    struct DefaultFolderBack {
        ~DefaultFolderBack() { TPdfWithoutPrinter::SetDefaultFolder(QString()); }
    } folderBack;
    TColorChangeForm& form = Open();
    ASSERT_TRUE(form.InitColorways());
    // completeBaseName drops only the last suffix: a design called cloth.v2.trl would give
    // cloth.v2 - Colourways.pdf.
    const QString own = documents.filePath(QFileInfo(design_->designFileName).completeBaseName() +
                                           " - Colourways.pdf");
    // Printing with the dialog's OK, after Printer Setup when typed is not
    // empty; the dialog's printer line before OK is returned.
    const auto print = [&form](const QString& typed) {
        return userinput::PrintThroughDialog<TCommonPrintForm>([&form] { form.Printing(); },
                                                               typed);
    };
    const auto told = userinput::ToldTexts;
    const auto writtenTo = userinput::PagesWrittenTo;
    const auto names = userinput::TextNames;

    const QString picked = documents.filePath("picked.pdf");
    EXPECT_TRUE(print(picked).endsWith("PDF (" + picked + ")"));
    EXPECT_EQ(told(), std::vector{writtenTo(picked)});
    EXPECT_EQ(ReadTestFile(picked).left(5), "%PDF-");
    // The typed file took the place of the design's own PDF; it was not written in addition to it.
    EXPECT_FALSE(QFile::exists(own));

    TestPrompter().Clear();
    // Nothing is typed this time, and the dialog names the design's own PDF again, so the picked
    // file was not remembered.
    EXPECT_TRUE(print(QString()).endsWith("PDF (" + own + ")"));
    EXPECT_EQ(told(), std::vector{writtenTo(own)});
    // Kept whole, so that the last print can be shown to leave this file untouched byte for byte.
    const QByteArray ownBytes = ReadTestFile(own);
    EXPECT_EQ(ownBytes.left(5), "%PDF-");

    const QString again = documents.filePath(QFileInfo(own).completeBaseName() + " (2).pdf");
    TestPrompter().Clear();
    // The answer is queued before printing, because the question is asked while Printing runs.
    TestPrompter().Answer(IDNO);
    print(QString());
    // First the question, which names both the existing file and the numbered one, then the
    // message saying where the pages went.
    ASSERT_EQ(told().size(), 2u);
    EXPECT_TRUE(names(told()[0], own) && names(told()[0], again)) << told()[0];
    EXPECT_EQ(told()[1], writtenTo(again));
    EXPECT_EQ(ReadTestFile(again).left(5), "%PDF-");
    EXPECT_EQ(ReadTestFile(own), ownBytes);
    EXPECT_TRUE(Printer().outputFileName().isEmpty());
}

TEST_F(ColorChangeTest, AColourFileIsWrittenAndReadBackIntoColourwayMode) {
    TColorChangeForm& form = Open();
    ASSERT_TRUE(form.InitColorways());
    form.Palette(3)->SetNormal(3, 0, 255, 0);
    design_->designFileName = QStringLiteral("cloth.trl");
    QTemporaryDir dir;
    // Starts as an error, so that a callback that is not reached fails the check for 0 instead of
    // passing unnoticed.
    ErrorCode saved = 1;
    bool saveEnabled = false;
    // This takes the place of the file manager window: it receives the request and calls its
    // callbacks itself, as a user's choices would. The locals are captured by reference, so the
    // entry may only be used while this test runs.
    FramePlugIns().FileManager = [&](TFileManagerRequest& request) {
        saveEnabled = request.SaveEnabled;
        EXPECT_EQ(request.OnFileName(QStringLiteral("ways"), 5), QStringLiteral("ways.trc"));
        saved = request.OnSave(dir.path(), QStringLiteral("ways.trc"), 1, 2);
        return false;
    };
    FramePlugIns().ColorFileItem();
    EXPECT_TRUE(saveEnabled);
    ASSERT_EQ(saved, 0u);
    // Writing a colour file must not rename the design to it.
    EXPECT_EQ(design_->designFileName, QStringLiteral("cloth.trl"));

    // Read back: a new design window and the colourways of the file.
    form_.reset();
    ColorChangeForm = nullptr;
    ErrorCode read = 1;
    FramePlugIns().FileManager = [&](TFileManagerRequest& request) {
        TFMReadParameter parameter;
        parameter.DirectoryName = dir.path();
        parameter.FileName = QStringLiteral("ways.trc");
        read = request.OnRead(parameter);
        return false;
    };
    FramePlugIns().ColorFileItem();
    ASSERT_EQ(read, 0u);
    ASSERT_NE(ColorChangeForm, nullptr);
    // Reading created both windows, and these pointers take them over, so that the test deletes
    // them. They are released further down with the form first and its design window after it.
    std::unique_ptr<TColorChangeForm> opened(ColorChangeForm);
    std::unique_ptr<TMainImageForm> window(CurrentMainImageForm());
    EXPECT_NE(window.get(), design_.get());
    EXPECT_EQ(opened->Palette(3)->GetColorData(3)->GetColorValue(), 0x00FF00u);
    // Only colourway 3 was edited before saving; red here shows that the four palettes were kept
    // apart in the file.
    EXPECT_EQ(opened->Palette(0)->GetColorData(3)->GetColorValue(), 0xFF0000u);
    EXPECT_TRUE(Holds(ImagePixels(*opened, 3), kGreen555));
    EXPECT_TRUE(Holds(ImagePixels(*opened, 0), kRed555));
    EXPECT_EQ(CurrentMainImageForm(), window.get());
    opened.reset();
    ColorChangeForm = nullptr;
    window.reset();

    // A truncated colour file opens nothing.
    const QString path = dir.filePath(QStringLiteral("ways.trc"));
    QByteArray bytes = ReadTestFile(path);
    // The reading entry set above is still in place and names this same file, so the next call
    // goes through the same path with the last ten bytes gone.
    WriteTestFile(path, bytes.left(bytes.size() - 10));
    FramePlugIns().ColorFileItem();
    EXPECT_EQ(read, 0x40000104u);
    EXPECT_EQ(ColorChangeForm, nullptr);
}

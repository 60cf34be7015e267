// The colour tools as a colourist meets them in the main window, every
// window made and wired by the program's own start: user colours searched
// by name and by nearest colour from the palette's library panel, PANTONE
// codes typed as the shipped book writes them, colours from every library
// window landing on the colourway being edited, whole books and libraries
// put on the palette past its colour count, and a user library printed
// from the panel's Print page into a PDF.
#include "../design/DesignTestSupport.h"
#include "../frame/FrameTestSupport.h"
#include "ColorChange_F.h"
#include "ColorLibrary.h"
#include "ColorLibrary_F.h"
#include "ColourLibraries.h"
#include "ColourTools.h"
#include "DIB256Palette.h"
#include "DTPColorLibrary_F.h"
#include "KShape.h"
#include "MainMenu.h"
#include "NumEdit.h"
#include "Palette.h"
#include "PdfPrinting.h"
#include "UserColorLib_F.h"
#include "UserColorLibrary.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TColorData UserColour(const QString& name, uint8_t r, uint8_t g, uint8_t b) {
    TColorData c;
    c.SetUserColor(0, 0, r, g, b, std::nullopt, name);
    return c;
}

void CopyTree(const QString& from, const QString& to) {
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
}

void ActivateWindowOf(QWidget* control) {
    QWidget* window = control->window();
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

// The window of a control becomes the active one and a click puts the
// focus into the control, as a user's click does.
void ClickInto(QWidget* control) {
    ActivateWindowOf(control);
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), control);
}

// A double click as the mouse gives it: press, release, double click, release.
void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

void Type(const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
}

void Press(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
}

// A click on a palette cell, which chooses its entry (entries 2 to 51 are
// in view when the control opens).
void ClickEntry(TDIB256Palette* control, int entry) {
    const TPaletteCellLayout& layout = control->Layout();
    const int cell = entry - control->GetFirstVisibleIndex();
    ASSERT_GE(cell, 0);
    ASSERT_LT(cell, layout.XSquares * layout.YSquares);
    QTest::mouseClick(control, Qt::LeftButton, {},
                      layout.Square(cell / layout.XSquares, cell % layout.XSquares).center());
    ASSERT_EQ(control->GetChoiceIndex(), entry);
}

void ClickTab(QTabWidget* pages, QWidget* page) {
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(page)).center());
    ASSERT_EQ(pages->currentWidget(), page);
}

// The focus moved to a control, as the Tab key moves it.
void FocusOn(QWidget* control) {
    ActivateWindowOf(control);
    control->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control);
}

// A book chosen in the panel's combo with the keyboard: Home, then Down.
void ChooseBook(TPaletteForm& palette, int item) {
    FocusOn(palette.rzcomboboxLibrary);
    Press(Qt::Key_Home);
    for (int i = 0; i < item; ++i)
        Press(Qt::Key_Down);
    ASSERT_EQ(palette.rzcomboboxLibrary->currentIndex(), item);
}

QRgb Swatch(const TKShape* shape) {
    return shape->Brush().color().rgb() & 0xFFFFFF;
}

QRgb RgbOf(const TColorData& c) {
    return qRgb(c.R(), c.G(), c.B()) & 0xFFFFFF;
}

class ColourToolsInFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The shipped colour books and language texts in the sandbox's tree.
        CopyTree(QStringLiteral(QUILBA_TREE "/Color"), ColorDir);
        for (const char* file : {"/Bin/English.lqa", "/Bin/Trelin/English.lqa"}) {
            QDir().mkpath(QFileInfo(sandbox_.Install() + file).absolutePath());
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBA_TREE) + file, sandbox_.Install() + file));
        }
        LanguageName = QStringLiteral("English");
        MessageTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Message"));
        CommonTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Common"));
        // A library of the colour folder and one in a sub-folder.
        TUserColorList mine{UserColour("Moss", 40, 80, 40), UserColour("Sky", 100, 150, 250),
                            UserColour("Dune", 210, 180, 120)};
        ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/Mine.ucl", mine), 0u);
        QDir().mkpath(ColorDir + "/More");
        TUserColorList deep{UserColour("Ink", 20, 20, 60)};
        ASSERT_EQ(SaveUserColorLibrary(ColorDir + "/More/Deep.ucl", deep), 0u);
        // The windows as the program registers them at start.
        RegisterPalette();
        RegisterColourTools();
        RegisterColourLibraries();
        form_ = std::make_unique<TMainForm>();
        ASSERT_TRUE(form_->Created());
        form_->resize(1400, 1000);
        form_->show();
        form_->FormActivate(); // a new design
        design_ = CurrentMainImageForm();
        ASSERT_NE(design_, nullptr);
        palette_ = ::PaletteForm;
        ASSERT_NE(palette_, nullptr);
        control_ = palette_->DIB256Palette;
        ASSERT_EQ(control_->GetPalette(), design_->palette.get());
    }
    void TearDown() override {
        form_.reset();
        Flush();
        FreeColorBooks();
        FrameTest::TearDown();
    }

    // Opens the palette's library panel on a book, its window shown.
    void OpenBook(int item) {
        if (palette_->PanelMode != 3) QTest::mouseClick(palette_->sbLibrary, Qt::LeftButton);
        ASSERT_EQ(palette_->PanelMode, 3);
        if (!palette_->sbDisplayLibrary->isChecked())
            QTest::mouseClick(palette_->sbDisplayLibrary, Qt::LeftButton);
        ChooseBook(*palette_, item);
    }

    // A woven design and colourway mode opened from the floating menu.
    void EnterColourways() {
        designtest::MakeTwillDesign(*design_);
        design_->Reweave();
        ASSERT_TRUE(design_->plan->IsWoven());
        QTest::mouseClick(MainMenuForm->sbColor, Qt::LeftButton);
        ASSERT_NE(ColorChangeForm, nullptr);
        ASSERT_EQ(MainMenuForm->ToolMode, 5);
    }

    TDTPColorLibraryForm& Pantone() {
        EXPECT_NE(DTPColorLibraryForm, nullptr);
        return *DTPColorLibraryForm;
    }

    QPoint CellCentre(QTableWidget* grid, int n) {
        const int columns = grid->columnCount();
        return grid->visualRect(grid->model()->index(n / columns, n % columns)).center();
    }

    std::unique_ptr<TMainForm> form_;
    TMainImageForm* design_ = nullptr;
    TPaletteForm* palette_ = nullptr;
    TDIB256Palette* control_ = nullptr;
};

} // namespace

TEST_F(ColourToolsInFrameTest, UserColoursAreFoundByNameAndByNearestColourFromTheLibraryPanel) {
    OpenBook(4); // "User Color"
    ASSERT_TRUE(UserColorLibForm->isVisible());
    ClickEntry(control_, 12);

    // A name in the colour folder, typed in any case; Enter puts it on the
    // chosen entry, and the chosen-colour swatch shows it at once.
    ClickInto(palette_->rzedLibrarySearch);
    Type("sKY");
    EXPECT_EQ(palette_->LabelLibrarySearch->text(), "Found");
    EXPECT_TRUE(palette_->rzbtLibrarySearchOK->isEnabled());
    EXPECT_EQ(Swatch(palette_->ShapeLibrarySearch), qRgb(100, 150, 250) & 0xFFFFFF);
    EXPECT_EQ(UserColorLibForm->windowTitle(), ColorDir + "/Mine.ucl");
    Press(Qt::Key_Return);
    const TColorData& sky = *design_->palette->GetColorData(12);
    EXPECT_TRUE(sky.Flags & kColorUser);
    EXPECT_EQ(sky.ColorName, "Sky");
    EXPECT_EQ(RgbOf(sky), qRgb(100, 150, 250) & 0xFFFFFF);
    EXPECT_EQ(Swatch(palette_->FGColor), RgbOf(sky));
    EXPECT_EQ(palette_->UndoList().size(), 1u);

    // The search looks into sub-folders; a name no library holds is "None".
    palette_->rzedLibrarySearch->selectAll();
    Type("Ink");
    EXPECT_EQ(palette_->LabelLibrarySearch->text(), "Found");
    EXPECT_EQ(UserColorLibForm->windowTitle(), ColorDir + "/More/Deep.ucl");
    palette_->rzedLibrarySearch->selectAll();
    Type("Heather");
    EXPECT_EQ(palette_->LabelLibrarySearch->text(), "None");
    EXPECT_FALSE(palette_->rzbtLibrarySearchOK->isEnabled());

    // Find: the library colour nearest to the chosen entry, an equal one
    // first; choosing another entry finds again at once.
    design_->palette->SetNormal(20, 210, 180, 120);
    design_->palette->SetNormal(21, 45, 75, 45);
    ClickEntry(control_, 20);
    ClickTab(palette_->PageControlLibrary, palette_->TabSheetLibraryFinder);
    EXPECT_EQ(palette_->LabelLibraryFinder->text(), "[Dune]  (Normal) 45 - 75 - 135");
    EXPECT_EQ(Swatch(palette_->ShapeLibraryFinder), qRgb(210, 180, 120) & 0xFFFFFF);
    EXPECT_EQ(UserColorLibForm->windowTitle(), ColorDir + "/Mine.ucl");
    ClickEntry(control_, 21);
    EXPECT_TRUE(palette_->LabelLibraryFinder->text().startsWith("[Moss]"));
}

TEST_F(ColourToolsInFrameTest, TheUserLibraryIsMadeWhenFirstNeededAndLeavesThePantoneBookAlone) {
    // Hidden at start, the user colour library and the PANTONE window it
    // makes are not made until a book needs them.
    EXPECT_EQ(form_->UserColorLibForm, nullptr);
    EXPECT_EQ(UserColorLibForm, nullptr);
    EXPECT_EQ(DTPColorLibraryForm, nullptr);
    ASSERT_TRUE(
        QFile::copy(ColorDir + "/Pantone/Trelin Demo.pcl", ColorDir + "/Pantone/Zeta Demo.pcl"));

    // The PANTONE book: its window is the one the user library makes, as
    // at start, a tool window of the main window, on its first book.
    OpenBook(0);
    ASSERT_NE(UserColorLibForm, nullptr);
    EXPECT_FALSE(UserColorLibForm->isVisible());
    ASSERT_TRUE(Pantone().isVisible());
    EXPECT_EQ(Pantone().parentWidget(), form_.get());
    EXPECT_EQ(Pantone().windowType(), Qt::Tool);
    EXPECT_EQ(Pantone().LibraryNameComboBx->currentText(), "Trelin Demo");

    // The user takes the other book in the PANTONE window; the user colour
    // book shown next keeps it.
    FocusOn(Pantone().LibraryNameComboBx);
    Press(Qt::Key_Down);
    ASSERT_EQ(Pantone().LibraryNameComboBx->currentText(), "Zeta Demo");
    EXPECT_EQ(Pantone().BookName, "Zeta Demo");
    OpenBook(4);
    ASSERT_TRUE(form_->UserColorLibForm && form_->UserColorLibForm->isVisible());
    EXPECT_EQ(form_->UserColorLibForm.data(), UserColorLibForm);
    EXPECT_EQ(UserColorLibForm->windowTitle(), ColorDir + "/Mine.ucl");
    EXPECT_EQ(Pantone().LibraryNameComboBx->currentText(), "Zeta Demo");
    EXPECT_EQ(Pantone().BookName, "Zeta Demo");
}

TEST_F(ColourToolsInFrameTest, APantoneCodeOfTheShippedBookIsTypedFoundAndPutOnThePalette) {
    OpenBook(0); // "PANTONE® Color"
    ASSERT_TRUE(Pantone().isVisible());
    EXPECT_EQ(Pantone().LibraryNameComboBx->currentText(), "Trelin Demo");
    ClickEntry(control_, 9);
    ClickInto(palette_->rzedLibrarySearch);
    Type("TD 3-04");
    EXPECT_EQ(palette_->rzedLibrarySearch->text(), "TD 3-04");
    EXPECT_EQ(palette_->LabelLibrarySearch->text(), "Found");
    EXPECT_EQ(Pantone().SelectedIndex(), 2 * 7 + 3);
    Press(Qt::Key_Return);
    const TColorData& entry = *design_->palette->GetColorData(9);
    EXPECT_EQ(entry.Kind(), ckPantoneLibrary);
    EXPECT_EQ(PantoneTagText(entry, kTagPantoneCode), "TD 3-04");
    EXPECT_EQ(PantoneTagText(entry, kTagPantoneColorName), "Yellow 4");
    EXPECT_EQ(Swatch(palette_->FGColor), RgbOf(entry));

    // The editors' "to PT code" takes the nearest book colour; the swatch
    // follows it too.
    design_->palette->SetNormal(10, 250, 10, 10);
    ClickEntry(control_, 10);
    QTest::mouseClick(palette_->sbCMYHLS, Qt::LeftButton);
    ASSERT_TRUE(palette_->rzbtToPantone->isVisible());
    QTest::mouseClick(palette_->rzbtToPantone, Qt::LeftButton);
    EXPECT_EQ(design_->palette->GetColorData(10)->Kind(), ckPantoneLibrary);
    EXPECT_EQ(Swatch(palette_->FGColor), RgbOf(*design_->palette->GetColorData(10)));
}

TEST_F(ColourToolsInFrameTest,
       InColourwayModeEveryLibraryWindowPutsItsColourOnTheColourwayBeingEdited) {
    EnterColourways();
    // The window lies on the screen, below the main window's menu bar.
    const QRect free = form_->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(ColorChangeForm->frameGeometry()))
        << ColorChangeForm->frameGeometry().x() << "," << ColorChangeForm->frameGeometry().y()
        << " " << ColorChangeForm->frameGeometry().width() << "x"
        << ColorChangeForm->frameGeometry().height();
    EXPECT_GE(ColorChangeForm->frameGeometry().top(),
              form_->centralWidget()->mapToGlobal(QPoint(0, 0)).y());

    // The second colourway is chosen by a click on its picture.
    QTest::mouseClick(ColorChangeForm->Image(1), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(ColorChangeForm->CurrentColorway, 1);
    TPalette* way = ColorChangeForm->Palette(1);
    ASSERT_EQ(control_->GetPalette(), way);
    const TPalette document = *design_->palette;

    // A double click on a PANTONE chip.
    OpenBook(0);
    ClickEntry(control_, 5);
    const QRect chip = Pantone().ChipRect(1, 2);
    DoubleClick(Pantone().PanelPantone, chip.center());
    EXPECT_EQ(way->GetColorData(5)->Kind(), ckPantoneLibrary);
    EXPECT_EQ(PantoneTagText(*way->GetColorData(5), kTagPantoneCode), "TD 2-03");
    EXPECT_EQ(control_->GetPalette(), way);

    // A double click in the user colour library, then LoadAll.
    OpenBook(4);
    ClickEntry(control_, 6);
    QTableWidget* grid = UserColorLibForm->StringGrid;
    DoubleClick(grid->viewport(), CellCentre(grid, 1));
    EXPECT_EQ(way->GetColorData(6)->ColorName, "Sky");
    EXPECT_EQ(control_->GetPalette(), way);
    ClickEntry(control_, 7);
    QTest::mouseClick(UserColorLibForm->ToolButtons[7], Qt::LeftButton);
    EXPECT_EQ(way->GetColorData(7)->ColorName, "Moss");
    EXPECT_EQ(way->GetColorData(9)->ColorName, "Dune");

    // A code found in the panel and taken with O.K.
    OpenBook(0);
    ClickEntry(control_, 11);
    ClickInto(palette_->rzedLibrarySearch);
    Type("TD 5-01");
    Press(Qt::Key_Return);
    EXPECT_EQ(PantoneTagText(*way->GetColorData(11), kTagPantoneCode), "TD 5-01");

    // Every colour went into the colourway; the design's palette is as it
    // was until the mode is left, and the palette still shows the colourway.
    EXPECT_EQ(control_->GetPalette(), way);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(*design_->palette->GetColorData(uint8_t(i)) ==
                    *document.GetColorData(uint8_t(i)))
            << "entry " << i;
    EXPECT_EQ(ColorChangeForm->Palette(0)->GetColorData(5)->Kind(), ckNormal);
}

// Undo steps belong to the palette they were recorded for and end with it.
// A colourway edited in the palette's editors offers its step; once the mode
// is left its palettes are gone, and the colourways made when it opens again
// (wherever in memory they lie) offer none, nor does the design's palette.
// The window system reports the program active only after the click that
// made it so: that click on E opens the editor page, and the activation
// reported after it leaves the page open. An activation without a click
// closes it, as a design window's activation does.
TEST_F(ColourToolsInFrameTest, AClickThatActivatesTheProgramOpensTheEditorPageForGood) {
    const auto report = [](Qt::ApplicationState state) {
        emit qApp->applicationStateChanged(state);
        Flush();
    };
    Flush(); // the activation of the windows shown
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    report(Qt::ApplicationInactive);
    QTest::mouseClick(palette_->sbCMYHLS, Qt::LeftButton);
    report(Qt::ApplicationActive);
    EXPECT_EQ(palette_->PanelMode, 1);
    EXPECT_TRUE(palette_->pnCMYHLS->isVisible());
    EXPECT_TRUE(palette_->sbCMYHLS->isChecked());

    // Away and back by the keyboard: the page closes.
    report(Qt::ApplicationInactive);
    report(Qt::ApplicationActive);
    EXPECT_EQ(palette_->PanelMode, 0);
    EXPECT_FALSE(palette_->pnCMYHLS->isVisible());

    // A click while active opens and closes it at once.
    QTest::mouseClick(palette_->sbCMYHLS, Qt::LeftButton);
    EXPECT_EQ(palette_->PanelMode, 1);
    QTest::mouseClick(palette_->sbCMYHLS, Qt::LeftButton);
    EXPECT_EQ(palette_->PanelMode, 0);
}

TEST_F(ColourToolsInFrameTest, UndoStepsBelongToTheirPaletteAndEndWithIt) {
    EnterColourways();
    QTest::mouseClick(ColorChangeForm->Image(0), Qt::LeftButton, {}, QPoint(5, 5));
    TPalette* first = ColorChangeForm->Palette(0);
    ASSERT_EQ(control_->GetPalette(), first);
    ClickEntry(control_, 2);
    const TColorData before = *first->GetColorData(2);

    // E, C typed as 0, Tab, E closed.
    QTest::mouseClick(palette_->sbCMYHLS, Qt::LeftButton);
    ASSERT_TRUE(palette_->rzSpinEditA->isVisible());
    ASSERT_EQ(palette_->lbCHA->text(), "C");
    ClickInto(palette_->rzSpinEditA);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    Type("0");
    Press(Qt::Key_Tab);
    QTest::mouseClick(palette_->sbCMYHLS, Qt::LeftButton);
    ASSERT_FALSE(*first->GetColorData(2) == before);
    EXPECT_TRUE(palette_->sbUndo->isEnabled());
    EXPECT_EQ(palette_->UndoList().size(), 1u);

    // The other colourways recorded nothing.
    for (int k = 1; k < 4; ++k) {
        QTest::mouseClick(ColorChangeForm->Image(k), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(control_->GetPalette(), ColorChangeForm->Palette(k));
        EXPECT_FALSE(palette_->sbUndo->isEnabled()) << "colourway " << k + 1;
    }

    // C left and opened again, several times: new colourways start clean.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(MainMenuForm->sbColor, Qt::LeftButton);
        Flush();
        ASSERT_EQ(ColorChangeForm, nullptr);
        EXPECT_EQ(control_->GetPalette(), design_->palette.get());
        EXPECT_FALSE(palette_->sbUndo->isEnabled());
        QTest::mouseClick(MainMenuForm->sbColor, Qt::LeftButton);
        ASSERT_NE(ColorChangeForm, nullptr);
        for (int k = 0; k < 4; ++k) {
            QTest::mouseClick(ColorChangeForm->Image(k), Qt::LeftButton, {}, QPoint(5, 5));
            ASSERT_EQ(control_->GetPalette(), ColorChangeForm->Palette(k));
            EXPECT_FALSE(palette_->sbUndo->isEnabled()) << "colourway " << k + 1;
            EXPECT_TRUE(palette_->UndoList().empty()) << "colourway " << k + 1;
            // U does nothing to a palette without steps of its own.
            const TPalette shown = *ColorChangeForm->Palette(k);
            QTest::mouseClick(palette_->sbUndo, Qt::LeftButton);
            EXPECT_TRUE(*ColorChangeForm->Palette(k)->GetColorData(2) == *shown.GetColorData(2));
        }
    }
    QTest::mouseClick(MainMenuForm->sbColor, Qt::LeftButton);
    Flush();
}

TEST_F(ColourToolsInFrameTest, AllToPaletteAndLoadAllKeepEveryColourPastTheColourCount) {
    // A design whose palette holds few colours (the shipped starting
    // palette holds all 256).
    design_->palette->SetColorCount(10);
    // All To Palette from the selected chip on, the first entry beyond the count.
    OpenBook(0);
    ClickEntry(control_, 20);
    QTest::mouseClick(Pantone().PanelPantone, Qt::LeftButton, {},
                      Pantone().ChipRect(0, 0).center());
    QTest::mouseClick(Pantone().sbAllToPalette, Qt::LeftButton);
    EXPECT_TRUE(design_->Modified());
    // Hiding and showing the palette window binds the palette again, as a
    // redraw after a design switch does: nothing written turns white.
    form_->VPaletteItem->trigger();
    form_->VPaletteItem->trigger();
    ASSERT_EQ(control_->GetPalette(), design_->palette.get());
    EXPECT_GE(design_->palette->GetColorCount(), 20 + 84);
    for (int k = 0; k < 84; ++k) {
        const TColorData& e = *design_->palette->GetColorData(uint8_t(20 + k));
        ASSERT_EQ(e.Kind(), ckPantoneLibrary) << "entry " << 20 + k;
        EXPECT_EQ(PantoneTagText(e, kTagBookOrder), QString::number(k + 1));
    }

    // LoadAll On Palette past the count: three colours, three undo steps.
    OpenBook(4);
    const size_t steps = palette_->UndoList().size();
    ClickEntry(control_, 2);
    design_->palette->SetColorCount(3);
    QTest::mouseClick(UserColorLibForm->ToolButtons[7], Qt::LeftButton);
    form_->VPaletteItem->trigger();
    form_->VPaletteItem->trigger();
    EXPECT_EQ(design_->palette->GetColorCount(), 5);
    EXPECT_EQ(design_->palette->GetColorData(2)->ColorName, "Moss");
    EXPECT_EQ(design_->palette->GetColorData(3)->ColorName, "Sky");
    EXPECT_EQ(design_->palette->GetColorData(4)->ColorName, "Dune");
    EXPECT_EQ(RgbOf(*design_->palette->GetColorData(4)), qRgb(210, 180, 120) & 0xFFFFFF);
    EXPECT_EQ(palette_->UndoList().size(), steps + 3);
}

TEST_F(ColourToolsInFrameTest, AUserLibraryPrintsFromThePrintPageIntoAPdf) {
    // The Print page starts a shown book where it is open.
    OpenBook(2); // "QB Standard"
    auto* library = qobject_cast<TColorLibraryForm*>(form_->ColorLibraryForm.data());
    ASSERT_NE(library, nullptr);
    QTest::mouseClick(library->ButtonNextPage, Qt::LeftButton);
    ClickTab(palette_->PageControlLibrary, palette_->TabSheetLibraryPrint);
    EXPECT_EQ(palette_->NumEditStart->GetIntValue(), StandardColorBook->Pages()[5].Number);

    // The user library window names its open library in the Location.
    OpenBook(4);
    ClickTab(palette_->PageControlLibrary, palette_->TabSheetLibraryPrint);
    EXPECT_EQ(palette_->rzedLocatePrint->text(), ColorDir + "/Mine.ucl");

    QTemporaryDir dir;
    const QString pdf = dir.filePath("library.pdf");
    PrintIntoPdf(pdf, QSizeF(5, 6.25));
    TestPrompter().Answer(1); // the word that no printer is installed
    AcceptPrintDialogWhenShown();
    QTest::mouseClick(palette_->rzbtLibraryPrintStart, Qt::LeftButton);
    Printer().setOutputFileName(QString());
    ASSERT_TRUE(QFileInfo(pdf).isFile());

    QProcess render;
    const QString prefix = dir.filePath("page");
    render.start("pdftoppm", {"-r", "160", "-png", "-singlefile", pdf, prefix});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), QSize(800, 1000));
    // Small chips: ten to a row from (24, 65), 115 dots apart.
    const QColor expected[] = {QColor(40, 80, 40), QColor(100, 150, 250), QColor(210, 180, 120)};
    for (int c = 0; c < 3; ++c) {
        const QColor chip = page.pixelColor(24 + 115 * c + 50, 65 + 42);
        EXPECT_NEAR(chip.red(), expected[c].red(), 6) << c;
        EXPECT_NEAR(chip.green(), expected[c].green(), 6) << c;
        EXPECT_NEAR(chip.blue(), expected[c].blue(), 6) << c;
    }
    EXPECT_EQ(page.pixelColor(24 + 115 * 3 + 50, 65 + 42), QColor(Qt::white));
}

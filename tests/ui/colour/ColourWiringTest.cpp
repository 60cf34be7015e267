// The palette window together with the colour library window and the colour
// chart, each through the entries the program registers at start: what the
// library panel and the chosen entry show in the other windows, and what
// those windows give back to the palette window.
#include "../design/DesignTestSupport.h"
#include "ColorChart_F.h"
#include "ColorLibrary.h"
#include "ColorLibrary_F.h"
#include "ColourTools.h"
#include "DIB256Palette.h"
#include "FramePlugIns.h"
#include "NumEdit.h"
#include "Palette.h"
#include "Palettes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

// A design host that hands out whatever window pointers the fixture has stored. They are null
// until SetUp fills them and do not own the windows; the fixture's unique_ptr members do.
class WiringHost : public FakeHost {
public:
    QWidget* palette = nullptr;
    QWidget* library = nullptr;
    QWidget* chart = nullptr;
    QWidget* PaletteWindow() const override { return palette; }
    QWidget* ColorLibraryWindow() const override { return library; }
    QWidget* ColorChartWindow() const override { return chart; }
};

// Holds one real palette window, colour library window and colour chart, joined only through the
// registered entries and the host. Each test drives one window and checks the state of another.
class ColourWiringTest : public testing::Test {
protected:
    void SetUp() override {
        // The entries are copied before the two registrations change them, so that TearDown can
        // put back what was there for tests that run later in the same process.
        saved_ = FramePlugIns();
        RegisterPalette();
        RegisterColourTools();
        sandbox_.LoadFolders();
        ShowDesignArea(host_, area_, 800, 600);
        design_ = NewSmallDesign(40, 30);
        design_->palette->SetColorCount(20);
        // The books are loaded before the windows are made and freed after they are destroyed, so
        // no window outlives the books it shows.
        ASSERT_EQ(CreateColorBooks(QStringLiteral(QUILBA_TREE "/Color")), 0u);
        palette_ = std::make_unique<TPaletteForm>(nullptr);
        library_ = std::make_unique<TColorLibraryForm>();
        chart_ = std::make_unique<TColorChartForm>();
        host_.palette = palette_.get();
        host_.library = library_.get();
        host_.chart = chart_.get();
        palette_->show();
        palette_->ShowDocumentPalette(design_->palette.get());
        // Entry 3 is the chosen one at the start of every test; the undo and nearest-colour checks
        // below count on that number.
        palette_->DIB256Palette->SetChoiceIndex(3);
    }
    void TearDown() override {
        // The palette window was given a plain pointer to the design's palette, so it goes before
        // the design. TearDown also runs when an assertion in SetUp fails, and resetting a pointer
        // that is still empty does nothing.
        palette_.reset();
        library_.reset();
        chart_.reset();
        FreeColorBooks();
        design_.reset();
        SetDesignHost(nullptr);
        FramePlugIns() = saved_;
    }

    // Opens the library panel on a book with its companion window shown.
    void OpenBook(int item) {
        palette_->sbDisplayLibrary->setChecked(true);
        palette_->rzcomboboxLibrary->setCurrentIndex(item);
        // The button's handler toggles the panel: called while mode 3 is on, it would close it.
        // Hence the check, which lets a test open a second book after the first.
        if (palette_->PanelMode != 3) palette_->sbLibraryClick();
        // Setting a combo box to the index it already has emits no signal, so the handler is
        // called directly to have the book applied in that case too.
        palette_->rzcomboboxLibraryChange();
    }

    TFramePlugIns saved_;
    TestSandbox sandbox_;
    QMdiArea area_;
    WiringHost host_;
    std::unique_ptr<TMainImageForm> design_;
    std::unique_ptr<TPaletteForm> palette_;
    std::unique_ptr<TColorLibraryForm> library_;
    std::unique_ptr<TColorChartForm> chart_;
};

} // namespace

TEST_F(ColourWiringTest, ACodeFoundInThePanelIsShownInTheGuideAndADoubleClickIsOneUndoStep) {
    OpenBook(1);
    ASSERT_TRUE(library_->isVisible());
    EXPECT_EQ(library_->ViewMode, 1);

    // The page in the code counts from 1 and GuidePage from 0, while row and column are taken as
    // they stand: 02-03:04 gives page 1, row 3, column 4.
    palette_->rzedLibrarySearch->setText(QStringLiteral("02-03:04"));
    EXPECT_EQ(library_->GuidePage, 1);
    EXPECT_EQ(library_->StringGrid->currentRow(), 3);
    EXPECT_EQ(library_->StringGrid->currentColumn(), 4);

    const TColorData before = *design_->palette->GetColorData(3);
    library_->StringGridDblClick();
    // The step holds the entry's number and its colour from before the double click, which is what
    // the undo below writes back.
    ASSERT_EQ(palette_->UndoList().size(), 1u);
    EXPECT_EQ(palette_->UndoList()[0].Index, 3u);
    EXPECT_TRUE(palette_->UndoList()[0].Color == before);
    EXPECT_FALSE(*design_->palette->GetColorData(3) == before);
    palette_->sbUndoClick();
    EXPECT_TRUE(*design_->palette->GetColorData(3) == before);

    // The colour guide shows the palette table at the chosen entry.
    palette_->sbColorGuide->setChecked(true);
    // setChecked changes the button without emitting clicked, so its handler is called by hand.
    palette_->sbColorGuideClick();
    EXPECT_EQ(library_->ViewMode, 0);
    palette_->DIB256Palette->SetChoiceIndex(7);
    EXPECT_EQ(library_->StringGrid->currentRow(), 7);

    // Closing the panel clears and hides the window.
    palette_->sbLibraryClick();
    EXPECT_FALSE(library_->isVisible());
    EXPECT_FALSE(library_->ViewBuilt);
}

TEST_F(ColourWiringTest, TheNearestBookColourIsMarkedAndScrolledToInTheBookPages) {
    // Page index 6 is read below, which needs at least seven pages. That also keeps the upper
    // bound of the clamp at the end at 2 or more, never below its lower bound.
    ASSERT_TRUE(StandardColorBook && StandardColorBook->PageCount() > 6);
    OpenBook(2);
    EXPECT_EQ(library_->ViewMode, 2);
    // A colour of the book's seventh page is found there.
    uint16_t number = 0;
    const auto* entry = StandardColorBook->GetEntry(6, 1, &number);
    ASSERT_NE(entry, nullptr);
    // The colour is written before the finder page is opened, because opening that page is what
    // starts the search for the chosen entry.
    design_->palette->SetNormal(3, entry->R, entry->G, entry->B);
    palette_->PageControlLibrary->setCurrentWidget(palette_->TabSheetLibraryFinder);
    int page = -1, index = -1;
    // The expected place comes from the book's own search and not from 6 and 1, so the test still
    // holds if an equal colour stands elsewhere in the book.
    ASSERT_TRUE(StandardColorBook->FindNearest(entry->R, entry->G, entry->B, page, index));
    EXPECT_EQ(palette_->FoundPageIndex, page);
    EXPECT_EQ(palette_->FoundEntryIndex, index);
    EXPECT_EQ(library_->FoundPageIndex, palette_->FoundPageIndex);
    EXPECT_EQ(library_->FoundEntryIndex, palette_->FoundEntryIndex);
    // Five pages are in view and the found one is put in the middle where the ends allow. Page 6
    // scrolls to 4 in a book of nine or more pages, but to 2 in a book of seven.
    EXPECT_EQ(library_->ScrollBarPantone->value(),
              std::clamp(palette_->FoundPageIndex - 2, 0, StandardColorBook->PageCount() - 5));
}

TEST_F(ColourWiringTest, TheChartFollowsTheChoiceAndItsCloseRaisesTheButton) {
    palette_->DIB256Palette->SetChoiceIndex(5);
    palette_->sbChartClick();
    ASSERT_TRUE(chart_->isVisible());
    EXPECT_EQ(chart_->ColorChartGrid->Column, 5);
    palette_->DIB256Palette->SetChoiceIndex(20);
    // The chart has sixteen entries to a row, so entry 20 is row 1, column 4.
    EXPECT_EQ(chart_->ColorChartGrid->Column, 4);
    EXPECT_EQ(chart_->ColorChartGrid->Row, 1);
    chart_->close();
    EXPECT_FALSE(chart_->isVisible());
    EXPECT_FALSE(palette_->sbChart->isChecked());
}

TEST_F(ColourWiringTest, ThePrintPageStartsTheSheetsOfTheChosenBook) {
    struct Call {
        QWidget* owner;
        int kind, size, start, count;
    };
    std::vector<Call> calls;
    // The replacement records its arguments in a local vector held by reference. It must not be
    // called after the test body ends; TearDown puts the saved entry back.
    FramePlugIns().StartLibraryPrint = [&](QWidget* owner, int kind, int size, int start,
                                           int count) {
        calls.push_back({owner, kind, size, start, count});
    };
    OpenBook(3);
    palette_->PageControlLibrary->setCurrentWidget(palette_->TabSheetLibraryPrint);
    EXPECT_EQ(palette_->ChipSizeCombo->count(), 2);
    palette_->ChipSizeCombo->setCurrentIndex(1);
    palette_->NumEditNumber->SetValue(3);
    palette_->rzbtLibraryPrintStart->click();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, palette_.get());
    // The kind is the book's index in the combo box and the size is the index in the chip size
    // box. The start page was not set here, so it is the first page's number in the book.
    EXPECT_EQ(calls[0].kind, 3);
    EXPECT_EQ(calls[0].size, 1);
    EXPECT_EQ(calls[0].start, TextileColorBook->Pages().front().Number);
    EXPECT_EQ(calls[0].count, 3);
}

TEST_F(ColourWiringTest, PagingTheBookPagesSetsThePrintStartPage) {
    OpenBook(1);
    library_->ButtonNextPageClick();
    library_->ButtonNextPageClick();
    EXPECT_EQ(palette_->NumEditStart->GetIntValue(), 3); // guide page 3
    library_->ButtonBeforePageClick();
    EXPECT_EQ(palette_->NumEditStart->GetIntValue(), 2);

    // With more than ten pages the last start, count - 5, is at least 6, so one step forward to
    // index 5 is a full step of five and differs from the jump to the end.
    ASSERT_TRUE(StandardColorBook && StandardColorBook->PageCount() > 10);
    OpenBook(2);
    library_->ButtonNextPageClick();
    // Book pages turn five at a time, and the print start takes the number printed in the book for
    // the first page in view, not its index.
    EXPECT_EQ(palette_->NumEditStart->GetIntValue(), StandardColorBook->Pages()[5].Number);
    library_->ButtonEndPageClick();
    const int count = StandardColorBook->PageCount();
    EXPECT_EQ(palette_->NumEditStart->GetIntValue(), StandardColorBook->Pages()[size_t(count - 5)].Number);
    library_->ButtonFirstPageClick();
    EXPECT_EQ(palette_->NumEditStart->GetIntValue(), StandardColorBook->Pages().front().Number);
}

// The guide colour a typed code located is marked in the guide's grid.
TEST_F(ColourWiringTest, TheGuideCellACodeLocatedIsMarked) {
    OpenBook(1);
    palette_->activateWindow();
    // Key events go to the application's focus widget, which exists only while a window is active,
    // so the window is activated before the focus is set.
    QApplication::setActiveWindow(palette_.get());
    palette_->rzedLibrarySearch->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), palette_->rzedLibrarySearch);
    // Typed without separators, the digits lead to the same cell as 02-03:04.
    QTest::keyClicks(QApplication::focusWidget(), "020304");
    ASSERT_EQ(library_->GuidePage, 1);
    QTableWidget* grid = library_->StringGrid;
    const QImage shown = grid->viewport()->grab().toImage();
    const QColor mark = library_->palette().color(QPalette::Highlight);
    auto corner = [&](int row, int column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        // One pixel in from the cell's top left corner, where the mark's frame is drawn and the
        // chip is not. The neighbours to the right and above are sampled too, to show that only
        // the located cell is marked.
        return shown.pixelColor(cell.topLeft() + QPoint(1, 1));
    };
    EXPECT_EQ(corner(3, 4), mark);
    EXPECT_NE(corner(3, 5), mark);
    EXPECT_NE(corner(2, 4), mark);
    // The CMY texts under the chips keep inside their cells: the cells'
    // side edges stay clear of text beside the text line.
    const QColor base = library_->palette().color(QPalette::Base);
    const QRect cell = grid->visualRect(grid->model()->index(5, 6));
    for (int y = cell.bottom() - 12; y < cell.bottom() - 2; ++y)
        for (int x : {cell.left() + 1, cell.right() - 1})
            EXPECT_EQ(shown.pixelColor(x, y), base) << x << "," << y;
}

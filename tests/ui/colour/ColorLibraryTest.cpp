// The colour library window: the palette table with its shares, the
// printer colour guide page by page, and the two own books five pages at a
// time; double clicks put a colour on the palette's chosen entry.
#include "ColorLibrary_F.h"

#include "../design/DesignTestSupport.h"
#include "ColorLibrary.h"
#include "FramePlugIns.h"
#include "NumEdit.h"
#include "PShape.h"

#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

// CountChange captures nothing, so its counter lives at file level and outlasts a single test;
// SetUp puts it back to 0.
int changes = 0;
void CountChange() {
    ++changes;
}

class ColorLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        // The tests compare window titles and column headings with these texts: entry 5 is the
        // table's title, 6 the guide's, and 7 to 13 include the headings.
        WriteTestFile(sandbox_.Install() + "/Bin/English.lqa",
                      "[ColorLibrary]\nLength=14\n0=First\n1=Center\n2=End\n3=Next\n4=Before\n"
                      "5=Palette\n6=Guide\n7=No.\n8=Color\n9=Kind\n10=Code\n11=Share\n13=Protect\n");
        LanguageName = "English";
        ShowDesignArea(host_, area_, 800, 600);
        design_ = NewSmallDesign(40, 30);
        TFramePlugIns& p = FramePlugIns();
        // The library asks the palette window which entry is chosen. The answer, 5, is the row
        // selected in the table and the entry that a double click overwrites.
        p.PaletteChoiceIndex = [this](QWidget*) { return choice_; };
        host_.paletteWindow = &paletteWindow_;
        // Counting replaces the recolouring of the open document, so a test can tell how often a
        // colour was taken. TearDown puts the usual function back for other tests.
        ColorLibraryPaletteChanged() = &CountChange;
        changes = 0;
        // The books are read before the window is made, and freed only after it is gone, since its
        // pages are filled from them.
        ASSERT_EQ(CreateColorBooks(QStringLiteral(QUILBA_TREE "/Color")), 0u);
        form_ = std::make_unique<TColorLibraryForm>();
        form_->show();
    }
    void TearDown() override {
        form_.reset();
        FreeColorBooks();
        ColorLibraryPaletteChanged() = &RecolourCurrentDocument;
        FramePlugIns().PaletteChoiceIndex = nullptr;
        design_.reset();
        SetDesignHost(nullptr);
    }

    class Host : public FakeHost {
    public:
        QWidget* PaletteWindow() const override { return paletteWindow; }
        QWidget* paletteWindow = nullptr;
    };

    TestSandbox sandbox_;
    QMdiArea area_;
    Host host_;
    QWidget paletteWindow_;
    std::unique_ptr<TMainImageForm> design_;
    std::unique_ptr<TColorLibraryForm> form_;
    int choice_ = 5;
};

} // namespace

TEST_F(ColorLibraryTest, ThePaletteTableShowsEveryEntryWithItsShareOfTheCanvas) {
    TPalette& palette = *design_->palette;
    palette.SetNormal(2, 128, 128, 128);
    palette.SetNormal(251, 255, 0, 0);
    palette.GetColorData(3)->Flags |= kColorProtected;
    palette.SetPrinterColor(4, 17, 3, 10, 20, 30);
    TMorvatBitmap canvas;
    ASSERT_TRUE(canvas.Create(4, 2, 8, nullptr));
    // Eight pixels: five of value 1, two of value 2 and one of 250. Entry 1 therefore has 5 / 8,
    // shown as 62.500 %, and entry 3 has none.
    const uint8_t values[8] = {1, 1, 1, 2, 1, 1, 250, 2};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) canvas.ScanLine(y)[x] = values[y * 4 + x];
    form_->InitForm(&canvas);
    // A heading row and 251 entries. Entry n stands in row n, but its number column shows n - 1,
    // hence 250 in row 251.
    EXPECT_EQ(form_->StringGrid->rowCount(), 252);
    EXPECT_EQ(form_->StringGrid->columnCount(), 8);
    EXPECT_EQ(form_->StringGrid->currentRow(), 5);
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Palette"));
    EXPECT_EQ(form_->CellText(0, 0), QStringLiteral("No."));
    EXPECT_EQ(form_->CellText(4, 0), QStringLiteral("CMY"));
    EXPECT_EQ(form_->CellText(7, 0), QStringLiteral("Protect"));
    EXPECT_EQ(form_->CellText(0, 251), QStringLiteral("250"));
    // The complement of pure red 255, 0, 0.
    EXPECT_EQ(form_->CellText(4, 251), QStringLiteral("0 - 255 - 255"));
    EXPECT_EQ(form_->CellText(5, 2), QStringLiteral("999 / 50 / 0")); // a grey
    EXPECT_EQ(form_->CellText(6, 1), QStringLiteral("62.500 %"));
    EXPECT_EQ(form_->CellText(6, 3), QString()); // no pixels: empty, not 0
    EXPECT_EQ(form_->CellText(7, 3), QStringLiteral("Yes"));
    EXPECT_EQ(form_->CellText(7, 4), QStringLiteral("No"));
    EXPECT_EQ(form_->CellText(2, 4), QStringLiteral("Printer Color"));
    EXPECT_EQ(form_->CellText(3, 4), TPrinterColor::CodeText(17, 3));
    // A fabric canvas of 16 bits leaves the share column empty.
    form_->SetViewMode(0, design_->iMainImage->Bitmap);
    EXPECT_EQ(form_->CellText(6, 1), QString());
    // A double click in the table changes nothing.
    form_->StringGridDblClick();
    EXPECT_EQ(changes, 0);
    form_->grab().save(QStringLiteral("/tmp/i19b-library-table.png"));
}

TEST_F(ColorLibraryTest, TheGuideTurnsPageByPageAndADoubleClickTakesItsColour) {
    std::vector<int> starts;
    // The callback gets page numbers counted from 1, while GuidePage counts from 0; page index 71
    // is reported as 72.
    form_->OnStartPage = [&starts](int page) { starts.push_back(page); };
    form_->SetViewMode(1, nullptr);
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Guide"));
    EXPECT_EQ(form_->StringGrid->columnCount(), 37);
    EXPECT_EQ(form_->StringGrid->rowCount(), 16);
    EXPECT_EQ(form_->CellText(0, 0), QStringLiteral("1"));
    form_->ButtonCenterPageClick();
    EXPECT_EQ(form_->GuidePage, 36);
    EXPECT_EQ(form_->StringGrid->rowCount(), 8);
    form_->ButtonEndPageClick();
    EXPECT_EQ(form_->GuidePage, 72);
    EXPECT_EQ(form_->StringGrid->columnCount(), 13);
    EXPECT_TRUE(starts.empty()); // First, Center and End leave the start page
    // The page cannot move past the end, yet the start page is still reported, which is why 73
    // comes before 72 in the list.
    form_->ButtonNextPageClick(); // already the last page
    form_->ButtonBeforePageClick();
    EXPECT_EQ(form_->GuidePage, 71);
    EXPECT_EQ(starts, (std::vector<int>{73, 72}));
    EXPECT_EQ(form_->EditPage->GetIntValue(), 72);
    // Back to page index 0, because the colour looked up below is taken from position 0, 2, 4 on
    // that page.
    form_->ButtonFirstPageClick();

    TPrinterColor guide;
    guide.SetPosition(0, 2, 4);
    uint8_t r, g, b;
    guide.GetRGB(r, g, b);
    // The heading row and column move the position 2, 4 to cell 3, 5. The text is the complement
    // of the RGB value, channel by channel.
    EXPECT_EQ(form_->CellText(3, 5), QStringLiteral("%1-%2-%3").arg(255 - r).arg(255 - g).arg(255 - b));
    // Qt takes the row first, while CellText takes the column first, so 5, 3 here is the cell read
    // above as 3, 5.
    form_->StringGrid->setCurrentCell(5, 3);
    form_->StringGridDblClick();
    // Entry 5 is the one the palette window reported as chosen. Besides the colour it takes the
    // guide's row index and number, so that its origin can be shown later.
    const TColorData& taken = *design_->palette->GetColorData(5);
    EXPECT_EQ(taken.GetColorValue(), uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    EXPECT_EQ(taken.Code, guide.GetRowIndex());
    EXPECT_EQ(taken.Number, 2);
    EXPECT_EQ(changes, 1);
    form_->grab().save(QStringLiteral("/tmp/i19b-library-guide.png"));
}

TEST_F(ColorLibraryTest, BookPagesShowFiveAtATimeAndAChipTakesItsBookColour) {
    std::vector<int> starts;
    form_->OnStartPage = [&starts](int page) { starts.push_back(page); };
    form_->SetViewMode(2, nullptr);
    ASSERT_EQ(form_->PageColumns.size(), 5u);
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("QB Standard Color"));
    // The shipped book runs from page 20 to page 167.
    EXPECT_EQ(form_->PageColumns[0].Caption->text(), QStringLiteral("< 20 >"));
    EXPECT_EQ(form_->EditPage->GetIntValue(), 20);
    const auto* entry = StandardColorBook->GetEntry(0, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(form_->PageColumns[0].Chips[0].Code->text(), StandardColorBook->CodeText(*entry));
    form_->ButtonEndPageClick();
    EXPECT_EQ(form_->EditPage->GetIntValue(), 167);
    // The last group of five begins at 163 and ends at 167; the callback is given the first of
    // them, while the page box shows the last.
    EXPECT_EQ(starts.back(), 163);
    EXPECT_EQ(form_->PageColumns[4].Caption->text(), QStringLiteral("< 167 >"));
    // The first page typed stays at the start, a page past the end goes there too.
    form_->EditPage->SetValue(20);
    form_->EditPageChange();
    EXPECT_EQ(form_->ScrollBarPantone->value(), 0);
    form_->EditPage->SetValue(9999);
    form_->EditPageChange();
    EXPECT_EQ(form_->ScrollBarPantone->value(), 0);
    // One step moves by the five pages on view, so the scroll bar, which holds the index of the
    // first of them, goes from 0 to 5.
    form_->ButtonNextPageClick();
    EXPECT_EQ(form_->ScrollBarPantone->value(), 5);
    // After a step the box shows the page in the middle column. Cutting two characters off each
    // end turns a caption such as < 20 > into 20.
    EXPECT_EQ(form_->EditPage->GetIntValue(), form_->PageColumns[2].Caption->text().mid(2).chopped(2).toInt());

    // The located colour is marked in red.
    form_->FoundPageIndex = 6;
    form_->FoundEntryIndex = 1;
    form_->RefreshView();
    EXPECT_EQ(form_->PageColumns[1].Chips[1].Code->palette().color(QPalette::WindowText),
              QColor(Qt::red));

    uint16_t number = 0;
    const auto* taken = StandardColorBook->GetEntry(6, 1, &number);
    ASSERT_NE(taken, nullptr);
    // The chip's signal is sent directly, without a mouse event, to test what the window does with
    // a double click on that chip.
    emit form_->PageColumns[1].Chips[1].Chip->OnDblClick();
    const TColorData& colour = *design_->palette->GetColorData(5);
    EXPECT_EQ(colour.Kind(), 3);
    EXPECT_EQ(colour.Code, number);
    EXPECT_EQ(colour.R(), taken->R);
    EXPECT_EQ(changes, 1);
    form_->grab().save(QStringLiteral("/tmp/i19b-library-book.png"));

    // The second book has its own page numbers, from 1001 to 1049, and goes through the same
    // columns and buttons.
    form_->SetViewMode(3, nullptr);
    EXPECT_EQ(form_->PageColumns[0].Caption->text(), QStringLiteral("< 1001 >"));
    form_->ButtonEndPageClick();
    EXPECT_EQ(form_->EditPage->GetIntValue(), 1049);
}

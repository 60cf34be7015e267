/*
 * Drives the weave library browser against a real library on disk. The fixture writes a few known
 * groups with a TTexture, opens a TTextureForm on the same folder and connects a fake editor to
 * it. Tests then call the form's click handlers directly, after queuing the replies its prompts
 * will need. Results are read from the form's own state, from what the fake editor recorded, and
 * from the files, loaded afresh. A derived fixture replaces the fake editor with the real
 * arrangement editor and the shared browser window.
 */
#include "Texture_F.h"

#include "../design/DesignTestSupport.h"
#include "Configuration.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "TestEnvironment.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "TextureArrange_F.h"
#include "WeaveLibrary.h"
#include "WeaveLink.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace designtest;

namespace {

// An editor that records what the browser hands it.
class FakeOwner : public TTextureOwner {
public:
    // A test that changes this must pass the owner to SetOwnerEditor again; with 1 the form hides
    // the read drop-down and goes to Read.
    int kind = 2;
    // The size the form compares with a Found group, and the size of the weave handed over on
    // saving. Tests that change it call UpdateSaveButtons to bring the buttons up to date.
    int width = 4, height = 4;
    std::vector<QString> read, merged;
    int closed = 0;
    int OwnerKind() const override { return kind; }
    int DesignWidth() const override { return width; }
    int DesignHeight() const override { return height; }
    void ReadNormal(const TVorBitData& weave) override { read.push_back(weave.Name); }
    void ReadWindow(const TVorBitData& weave) override { merged.push_back(weave.Name); }
    // Hands over a checkerboard, raised where x + y is odd: (1,0) is 1 and (1,1) is 0, which the
    // Save As test finds again on disk.
    void CopyToVorBitData(TVorBitData& weave) override {
        weave.Resize(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                weave.SetCell(x, y, (x + y) % 2 ? 1 : 0);
    }
    void LibraryClosed() override { ++closed; }
};

// Cells run row by row, pick 0 first, and replace the ones Create made. Nothing here checks that
// there are w * h of them, so the caller must pass the right count.
std::unique_ptr<TVorBitData> Weave(const QString& name, int w, int h, std::vector<uint8_t> cells) {
    auto v = std::make_unique<TVorBitData>();
    v->Create(name, w, h, 0);
    v->Cells = std::move(cells);
    return v;
}

// A 2/2 twill of 4 ends: end e raised on picks e and e + 1.
std::vector<uint8_t> Twill4() {
    // Cell index is pick * 4 + end.
    std::vector<uint8_t> c(16, 0);
    for (int e = 0; e < 4; ++e) {
        c[size_t(e * 4 + e)] = 1;
        // The modulo wraps the last end round: end 3 is raised on picks 3 and 0, cells 15 and 3.
        // Without it the index would be 19, past the 16 cells.
        c[size_t(((e + 1) % 4) * 4 + e)] = 1;
    }
    return c;
}

// The groups made in SetUp are shared by the tests, which address them by category, list and
// position, so changing their order or number breaks the expectations below.
class TextureFormTest : public testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        LoadEnglishTexts(sandbox_.Install(),
                         "[Message]\nLength=60\n1=\\nDelete this weave?\n2=\\nDelete this group?\n"
                         "4=This name already exists.\n47=already exists.\n"
                         "[Common]\nLength=90\n19=Read\n20=Save\n21=Save As\n22=Delete\n23=Rename\n"
                         "25=Merge\n75=Name\n76=New Folder\n79=New Weave\n");
        TestPrompter().Clear();
        ASSERT_TRUE(QDir().mkpath(TextureDir));
        // The library on disk: Found Twill "4" with a twill, Deriv Plain
        // "Basket" with two weaves, Special "Mine" with one.
        TTexture library;
        library.LoadFromDirectory(TextureDir);
        ASSERT_TRUE(library.AddItem(tcFound, tsTwill, TextureDir, "4"));
        ASSERT_TRUE(library.AddBitData(tcFound, tsTwill, 0, Weave("Twill 2/2", 4, 4, Twill4())));
        ASSERT_TRUE(library.AddItem(tcDeriv, tsPlain, TextureDir, "Basket"));
        ASSERT_TRUE(library.AddBitData(tcDeriv, tsPlain, 0, Weave("Rib", 2, 1, {1, 0})));
        // Added second, so Rib is weave 0 and Plain is weave 1 of the group.
        ASSERT_TRUE(library.AddBitData(tcDeriv, tsPlain, 0, Weave("Plain", 2, 2, {1, 0, 0, 1})));
        ASSERT_TRUE(library.AddItem(tcSpecial, 0, TextureDir, "Mine"));
        ASSERT_TRUE(library.AddBitData(tcSpecial, 0, 0, Weave("Dot", 1, 1, {1})));
        form_ = std::make_unique<TTextureForm>();
        form_->InitForm();
        form_->SetOwnerEditor(&owner_);
        form_->resize(700, 600);
        form_->show();
        // Lets the pending show and resize events run, so the grid has its real width before a
        // test asks for its column count.
        QCoreApplication::processEvents();
    }
    // Destroying the form writes its window place to Main.ini, so it goes here, while the sandbox
    // still stands.
    void TearDown() override {
        form_.reset();
        TestPrompter().Clear();
    }

    // The group list entry of a sub-category clicked.
    void ClickList(QListWidget* box, int row) {
        // Setting the row in code does not raise Qt's click signal, so the handler is called by
        // hand.
        box->setCurrentRow(row);
        form_->ListBoxClick(box);
    }
    void DoubleClickWeave(int row, int column) {
        // The handler takes no position; it works on the grid's current cell, which must be set
        // first.
        form_->TextureGrid->setCurrentCell(row, column);
        form_->TextureGridDblClick();
    }
    // The group as the files hold it now.
    std::vector<QString> NamesOnDisk(int category, int sub, int group) {
        // A fresh TTexture shows what was really written, not what the form holds in memory. A
        // missing group and a group without weaves both give an empty list.
        TTexture library;
        library.LoadFromDirectory(TextureDir);
        std::vector<QString> names;
        if (TTextureItem* item = library.Item(category, sub, group))
            for (const auto& w : item->Textures)
                names.push_back(w->Name);
        return names;
    }
    QImage GridCell(int row, int column) {
        QImage image(TTextureForm::kDefaultColWidth, TTextureForm::kDefaultRowHeight,
                     QImage::Format_RGB32);
        // The white ground lets a test tell an undrawn cell: its pixels stay white.
        image.fill(Qt::white);
        QPainter painter(&image);
        // The handler takes the column before the row, the reverse of this helper.
        form_->TextureGridDrawCell(painter, column, row, image.rect());
        return image;
    }

    // Members are destroyed in reverse order, so the form goes before the owner it points to, and
    // both before the sandbox.
    TestSandbox sandbox_;
    FakeOwner owner_;
    std::unique_ptr<TTextureForm> form_;
};

TEST_F(TextureFormTest, ListsShowGroupsByCategory) {
    EXPECT_EQ(form_->TwillListBox->item(0)->text(), "  4 x 4");
    EXPECT_EQ(form_->PlainListBox->count(), 0);
    form_->rzbtnDeriveClick();
    EXPECT_EQ(form_->PlainListBox->item(0)->text(), "Basket");
    // Group 0 counts as selected here although no list entry was clicked.
    EXPECT_EQ(form_->SelectedGroup, 0);
    form_->rzbtnSpecialClick();
    EXPECT_EQ(form_->PlainText->text(), "Special");
    EXPECT_TRUE(form_->TwillListBox->isHidden());
    EXPECT_EQ(form_->PlainListBox->item(0)->text(), "Mine");
}

TEST_F(TextureFormTest, ReadAndMergeHandTheWeaveUnderTheCellToTheOwner) {
    form_->rzbtnDeriveClick();
    ClickList(form_->PlainListBox, 0);
    const int columns = form_->ColCount();
    // Both weaves must lie in row 0 for the cells used below: Rib in column 0, Plain in column 1.
    ASSERT_GE(columns, 2);
    DoubleClickWeave(0, 1);
    EXPECT_EQ(owner_.read, std::vector<QString>{"Plain"});
    form_->mnitmMergeClick();
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Merge));
    DoubleClickWeave(0, 0);
    EXPECT_EQ(owner_.merged, std::vector<QString>{"Rib"});
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Merge)); // back to the drop-down's choice
    // An empty cell does nothing, not even a return to the chosen mode.
    form_->rztbDeleteClick();
    // With two or more columns the group's two weaves fill only row 0, so cell (1, 0) is empty.
    ASSERT_GE(form_->RowCount(), 2);
    DoubleClickWeave(1, 0);
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Delete));
    EXPECT_TRUE(TestPrompter().shown().empty());

    // The arrangement editor only reads.
    owner_.kind = 1;
    form_->SetOwnerEditor(&owner_);
    EXPECT_TRUE(form_->rztbReadDropDown->isHidden());
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Read));
}

TEST_F(TextureFormTest, SaveAsAddsTheOwnersWeaveAndRefusesATakenName) {
    form_->rzbtnDeriveClick();
    ClickList(form_->PlainListBox, 0);
    form_->rztbSaveClick();
    TestPrompter().AnswerText("Check");
    form_->rztbSaveAsClick();
    EXPECT_EQ(NamesOnDisk(tcDeriv, tsPlain, 0), (std::vector<QString>{"Rib", "Plain", "Check"}));
    // Save was chosen before; a successful Save As puts the form back to Read.
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Read));
    TTexture library;
    library.LoadFromDirectory(TextureDir);
    const TVorBitData& saved = *library.Item(tcDeriv, tsPlain, 0)->Textures[2];
    EXPECT_EQ(saved.Width, 4);
    EXPECT_EQ(saved.Cell(1, 0), 1);
    EXPECT_EQ(saved.Cell(1, 1), 0);

    // The same name again: a warning, nothing added, the mode stays.
    form_->rztbDeleteClick();
    TestPrompter().Clear();
    TestPrompter().AnswerText("Check");
    form_->rztbSaveAsClick();
    ASSERT_FALSE(TestPrompter().shown().empty());
    EXPECT_EQ(TestPrompter().shown().back().text, "This name already exists.");
    EXPECT_EQ(NamesOnDisk(tcDeriv, tsPlain, 0).size(), 3u);
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Delete));

    // Cancelled: nothing.
    TestPrompter().Clear();
    // No text is queued, and a name prompt without one counts as cancelled. The delete questions
    // differ: with nothing queued they are answered OK.
    form_->rztbSaveAsClick();
    EXPECT_EQ(NamesOnDisk(tcDeriv, tsPlain, 0).size(), 3u);
}

TEST_F(TextureFormTest, FoundSavesOnlyADesignOfTheGroupsSize) {
    owner_.width = 8;
    owner_.height = 6;
    form_->UpdateSaveButtons();
    // Found groups are square and named by one number: a design 8 wide and 6 high makes group 8 x
    // 8, which the design itself does not fit until its height is 8.
    form_->rztbNewFolderClick(); // Found: named after the design's width, no question
    ClickList(form_->PlainListBox, 0);
    EXPECT_EQ(form_->PlainListBox->item(0)->text(), "  8 x 8");
    EXPECT_FALSE(form_->rztbSave->isEnabled());
    EXPECT_FALSE(form_->rztbSaveAs->isEnabled());
    owner_.height = 8;
    form_->UpdateSaveButtons();
    EXPECT_TRUE(form_->rztbSave->isEnabled());

    // Save chosen, then the design changes size: the double click saves nothing.
    TestPrompter().AnswerText("Square");
    form_->rztbSaveAsClick();
    // An assertion, because the check further down reads weave 0 of this group.
    ASSERT_EQ(NamesOnDisk(tcFound, tsPlain, 0), std::vector<QString>{"Square"});
    form_->rztbSaveClick();
    owner_.width = 5;
    form_->UpdateSaveButtons();
    DoubleClickWeave(0, 0);
    TTexture library;
    library.LoadFromDirectory(TextureDir);
    // Still 8 and not 5: the size is tested again at the double click, not only when Save is
    // chosen.
    EXPECT_EQ(library.Item(tcFound, tsPlain, 0)->Textures[0]->Width, 8);

    // The width names a group already: a warning, nothing made.
    owner_.width = 8;
    form_->rztbNewFolderClick();
    ASSERT_FALSE(TestPrompter().shown().empty());
    EXPECT_EQ(TestPrompter().shown().back().text, "8 already exists.");
    EXPECT_EQ(form_->PlainListBox->count(), 1);
}

TEST_F(TextureFormTest, DerivFolderNamesAreUniquePerList) {
    form_->rzbtnDeriveClick();
    TestPrompter().AnswerText("Rib");
    form_->rztbNewFolderClick();
    TestPrompter().AnswerText("Rib");
    form_->rztbNewFolderClick();
    EXPECT_EQ(TestPrompter().shown().back().text, "Rib already exists.");
    EXPECT_EQ(form_->PlainListBox->count(), 2);
    // The Deriv twill list is still empty, so there is no row to click; the sub-category is set
    // directly below to send the new folder there.
    ClickList(form_->TwillListBox, -1);
    form_->TwillListBox->setCurrentRow(-1);
    form_->SubCategory = 1;
    TestPrompter().AnswerText("Rib");
    form_->rztbNewFolderClick();
    // The same name is accepted here, since Rib is taken only in the plain list.
    EXPECT_EQ(form_->TwillListBox->count(), 1);
}

TEST_F(TextureFormTest, RenameWeavesAndGroupsButNotFoundGroups) {
    form_->rzbtnDeriveClick();
    ClickList(form_->PlainListBox, 0);
    form_->rztbRenameClick();
    TestPrompter().AnswerText("Rib 2/2");
    DoubleClickWeave(0, 0);
    EXPECT_EQ(NamesOnDisk(tcDeriv, tsPlain, 0), (std::vector<QString>{"Rib 2/2", "Plain"}));
    form_->rztbRenameClick();
    TestPrompter().AnswerText("Baskets");
    form_->ListBoxDlbClick(form_->PlainListBox);
    EXPECT_EQ(form_->PlainListBox->item(0)->text(), "Baskets");
    EXPECT_EQ(form_->Library->Item(tcDeriv, tsPlain, 0)->Name, "Baskets");

    form_->rzbtnFoundClick();
    ClickList(form_->TwillListBox, 0);
    form_->rztbRenameClick();
    // Queued so that a form that did ask would take the new name and fail the check below.
    TestPrompter().AnswerText("5");
    form_->ListBoxDlbClick(form_->TwillListBox);
    EXPECT_EQ(form_->TwillListBox->item(0)->text(), "  4 x 4");
    EXPECT_EQ(form_->LibraryMode, int(TWeaveLibraryMode::Rename));
}

TEST_F(TextureFormTest, DeletingTheLastGroupLeavesNothingSelected) {
    form_->rzbtnSpecialClick();
    ClickList(form_->PlainListBox, 0);
    EXPECT_TRUE(form_->rztbSave->isEnabled());
    form_->rztbDeleteClick();
    TestPrompter().Answer(mrCancel);
    form_->ListBoxDlbClick(form_->PlainListBox);
    EXPECT_EQ(form_->PlainListBox->count(), 1);
    // The escaped line break that opens message 2 in the text file comes out as \r\n between the
    // quoted name and the question.
    EXPECT_EQ(TestPrompter().shown().back().text, " \"Mine\"\r\nDelete this group?");

    form_->rztbDeleteClick();
    form_->ListBoxDlbClick(form_->PlainListBox); // OK
    EXPECT_EQ(form_->PlainListBox->count(), 0);
    // With no group left the index is -1, and SelectedItem gives null, which callers must expect.
    EXPECT_EQ(form_->SelectedGroup, -1);
    EXPECT_EQ(form_->SelectedItem(), nullptr);
    EXPECT_FALSE(form_->rztbSave->isEnabled());
    EXPECT_FALSE(form_->rztbSaveAs->isEnabled());
    // The group's file must be gone too, not just its list entry.
    EXPECT_TRUE(QDir(TTexture::ListFolder(TextureDir, tcSpecial, 0))
                    .entryList({"*.ksd"}, QDir::Files)
                    .isEmpty());
    // No cells, and nothing reaches the owner or the files.
    const QImage cell = GridCell(0, 0);
    EXPECT_EQ(cell.pixel(30, 30), qRgb(255, 255, 255));
    form_->rztbSaveClick();
    DoubleClickWeave(0, 0);
    // A name is ready, so only the missing group can stop this Save As.
    TestPrompter().AnswerText("Ghost");
    form_->rztbSaveAsClick();
    EXPECT_TRUE(owner_.read.empty());
    EXPECT_TRUE(NamesOnDisk(tcSpecial, 0, 0).empty());
}

TEST_F(TextureFormTest, DeletingAWeaveAsksWithItsNameAndSize) {
    form_->rzbtnDeriveClick();
    ClickList(form_->PlainListBox, 0);
    form_->rztbDeleteClick();
    DoubleClickWeave(0, 0);
    EXPECT_EQ(TestPrompter().shown().back().text, "<< Rib >> 2 x 1\r\nDelete this weave?");
    EXPECT_EQ(NamesOnDisk(tcDeriv, tsPlain, 0), std::vector<QString>{"Plain"});
}

TEST_F(TextureFormTest, ThumbnailsRepeatFromTheLowerLeftWithZoomLines) {
    ClickList(form_->TwillListBox, 0);
    form_->RenderThumbnail(*form_->GetSelectedWeave(), 3);
    // The top row is pick (104 div 3) mod 4 = 2: ends 1 and 2 raised.
    const uchar* top = form_->ThumbBitmap.constScanLine(0);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[3], 1);
    EXPECT_EQ(top[6], 1);
    EXPECT_EQ(top[9], 0);
    const uchar* bottom = form_->ThumbBitmap.constScanLine(104);
    EXPECT_EQ(bottom[0], 1); // pick 0, end 0

    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    auto lineAt = [&](int x) { return GridCell(0, 0).pixel(x, 50); };
    EXPECT_NE(lineAt(0), red); // zoom 3: no lines
    form_->sbZoomInClick();    // 4
    // Red lines stand after four ends, at x = 4 * zoom: 16 here and 28 at zoom 7. The blue lines
    // between single ends are absent at zoom 4 and present at 7.
    EXPECT_EQ(lineAt(16), red);
    EXPECT_NE(lineAt(4), blue);
    for (int i = 0; i < 3; ++i)
        form_->sbZoomInClick(); // 7
    EXPECT_EQ(lineAt(28), red);
    EXPECT_EQ(lineAt(7), blue);
    for (int i = 0; i < 5; ++i)
        form_->sbZoomInClick();
    // Five steps from 7 would give 12, but the zoom stops at 9; below, twelve steps down stop at
    // 1.
    EXPECT_EQ(form_->Zoom(), 9);
    for (int i = 0; i < 12; ++i)
        form_->sbZoomoutClick();
    EXPECT_EQ(form_->Zoom(), 1);
}

// A caption keeps its closing marks and the weave's size within the cell
// however long the name; a short one is written whole.
TEST(ThumbnailCaptionTest, ALongNameIsShortenedNeverTheMarksOrTheSize) {
    // The braces matter: with parentheses this would declare a function.
    const QFontMetrics metrics{QFont()};
    const int room = 96;
    struct Case {
        QString name;
        // When true, the caption leaves out the size and ends with the closing marks.
        bool foundation;
        QString ending;
    } cases[] = {{"Twill", true, "<< Twill >>"},
                 {"Herringbone broken left hand", true, " >>"},
                 {"Herringbone broken left hand", false, " >> 12 x 8"}};
    for (const Case& c : cases) {
        const QString caption = ThumbnailCaption(metrics, c.name, 12, 8, c.foundation, room);
        EXPECT_LE(metrics.horizontalAdvance(caption), room) << caption.toStdString();
        EXPECT_TRUE(caption.startsWith("<< ")) << caption.toStdString();
        EXPECT_TRUE(caption.endsWith(c.ending)) << caption.toStdString();
    }
    EXPECT_EQ(ThumbnailCaption(metrics, "Twill", 2, 2, false, 400), "<< Twill >> 2 x 2");
}

TEST_F(TextureFormTest, AWeaveWhoseCellsDoNotMatchItsSizeIsNeitherDrawnNorRead) {
    // Drawing or reading 40 ends would run past the two cells held, so the form has to compare the
    // size with the cells first.
    form_->Library->Item(tcDeriv, tsPlain, 0)->Textures[0]->Width = 40; // 2 x 1 cells held
    form_->rzbtnDeriveClick();
    ClickList(form_->PlainListBox, 0);
    const QImage cell = GridCell(0, 0);
    EXPECT_EQ(cell.pixel(5, 5), qRgb(255, 255, 255));
    DoubleClickWeave(0, 0);
    EXPECT_TRUE(owner_.read.empty());
}

TEST_F(TextureFormTest, GridRowsGrowForALargeGroupAndStay) {
    TTextureItem* group = form_->Library->Item(tcDeriv, tsPlain, 0);
    form_->rzbtnDeriveClick();
    // These go straight into the form's library in memory, not to the files; the click afterwards
    // makes the grid count them.
    for (int i = 0; i < 18; ++i)
        group->Textures.push_back(Weave(QString::number(i), 1, 1, {1}));
    ClickList(form_->PlainListBox, 0);
    const int columns = form_->ColCount();
    // Twenty weaves, rounded up to whole rows: with 6 columns, (20 + 5) / 6 = 4.
    EXPECT_EQ(form_->RowCount(), (20 + columns - 1) / columns);
    const int rows = form_->RowCount();
    form_->rzbtnSpecialClick();
    ClickList(form_->PlainListBox, 0);
    // The Special group has a single weave, yet the rows are not taken away again.
    EXPECT_EQ(form_->RowCount(), rows);
}

TEST_F(TextureFormTest, CloseBoxHidesAndTellsTheOwner) {
    form_->close();
    EXPECT_TRUE(form_->isHidden());
    EXPECT_EQ(owner_.closed, 1);
}

TEST_F(TextureFormTest, WindowPlaceIsKeptInMainIni) {
    form_->move(40, 30);
    form_->resize(420, 500); // wider than the toolbar needs
    // The place is written when the form is destroyed, so this must come before the file is read.
    form_.reset();
    const TIniFile ini(JoinPath(ModuleConfigDir, "Main.ini"));
    EXPECT_EQ(ini.ReadInteger("TextureTable", "FormWidth", 0), 420);
    EXPECT_EQ(ini.ReadInteger("TextureTable", "FormHeight", 0), 500);
    TTextureForm again;
    again.InitForm();
    EXPECT_EQ(again.size(), QSize(420, 500));
}

// The weave arrangement editor opens the browser as its owner 1: a Read
// fills a slot, Save As adds the canvas to the library.
class ArrangeLibraryTest : public TextureFormTest {
protected:
    void SetUp() override {
        TextureFormTest::SetUp();
        // The base fixture is wanted for its library on disk; its own form makes way for the
        // shared browser that the registration provides.
        form_.reset();
        RegisterWeaveLibrary();
        ShowDesignArea(host_, area_);
        design_ = NewSmallDesign(60, 48);
        ASSERT_TRUE(design_->plan);
        MakeTwillDesign(*design_);
    }
    void TearDown() override {
        // The editor goes first, as it works on the design's plan and is the browser's owner; then
        // the library, the design and the host pointer.
        arrange_.reset();
        FreeWeaveLibrary();
        design_.reset();
        SetDesignHost(nullptr);
        TextureFormTest::TearDown();
    }
    QMdiArea area_;
    FakeHost host_;
    std::unique_ptr<TMainImageForm> design_;
    std::unique_ptr<TTextureArrangeForm> arrange_;
};

TEST_F(ArrangeLibraryTest, TableViewShowsTheBrowserThatFillsSlots) {
    arrange_ = std::make_unique<TTextureArrangeForm>(nullptr);
    arrange_->show();
    // The library owns this form, not the test or the editor; it is still used after the editor is
    // gone and is freed in TearDown.
    TTextureForm* browser = WeaveLibraryForm();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->LibraryOwner, 1);
    EXPECT_TRUE(browser->rztbReadDropDown->isHidden());

    browser->rzbtnDeriveClick();
    browser->PlainListBox->setCurrentRow(0);
    browser->ListBoxClick(browser->PlainListBox);
    // The second weave of the group, wherever the grid's width puts it.
    const int columns = browser->ColCount();
    // Weave 1 is at row 0, column 1 with two or more columns, and at row 1, column 0 with just
    // one.
    browser->TextureGrid->setCurrentCell(1 / columns, 1 % columns);
    browser->TextureGridDblClick();
    const TTextureArrange& arrange = *design_->plan->textureArrange;
    ASSERT_EQ(arrange.TextureCount, 1);
    EXPECT_EQ(arrange.Slots[0].TextureName, "Plain");
    EXPECT_EQ(arrange.Slots[0].GroupName, "Basket");

    // Save As: the canvas (the editor's pattern) as a new library weave.
    TestPrompter().AnswerText("Canvas");
    browser->rztbSaveAsClick();
    const std::vector<QString> names = NamesOnDisk(tcDeriv, tsPlain, 0);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "Canvas");
    EXPECT_EQ(browser->Library->Item(tcDeriv, tsPlain, 0)->Textures[2]->Width,
              arrange_->Canvas().Width);

    // Closing the browser unticks Table View; ticking it shows the browser again.
    browser->close();
    // The editor learns of the closing as the browser's owner, the call FakeOwner counts above.
    EXPECT_FALSE(arrange_->rzchbxTableView->isChecked());
    arrange_->rzchbxTableView->click();
    EXPECT_TRUE(browser->isVisible());
    arrange_.reset();
    EXPECT_FALSE(browser->isVisible());
    // The browser outlives the editor, so the editor must detach itself or the browser would keep
    // a dangling pointer.
    EXPECT_EQ(browser->OwnerEditor(), nullptr);
}

} // namespace

/*
 * Drives the weave arrangement editor through its form, with real widgets, sent mouse events and
 * direct calls of its handlers, and checks what reaches the canvas, the plan and the settings
 * file. The fixture builds a small design and a weave library; a test first prepares the plan's
 * arrangement and the settings, then opens the form, which reads both. Edits are checked in the
 * arrangement that the form shares with the plan, and in a grid read back from the canvas bitmap.
 * Closing destroys the form, and that is when the pattern and the settings are stored, so the
 * design has to outlive it.
 */
#include "TextureArrange_F.h"

#include "../design/DesignTestSupport.h"
#include "Configuration.h"
#include "IniFile.h"
#include "NumEdit.h"
#include "StringTable.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "TextureArrangeCanvas.h"
#include "TextureChooser.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace designtest;

namespace {

// A weave of w x h whose cells are given pick by pick, pick 0 first.
std::unique_ptr<TVorBitData> Weave(const QString& name, int w, int h,
                                   std::vector<uint8_t> cells = {}, int shafts = 0) {
    // Empty cells leave the weave as Create set it up. Given cells replace the array as they are,
    // so the caller has to pass w * h values, row by row.
    auto v = std::make_unique<TVorBitData>();
    v->Create(name, w, h, shafts);
    if (!cells.empty()) v->Cells = std::move(cells);
    return v;
}

// Sets the cell whose column equals its row, so n = 4 marks the indexes 0, 5, 10 and 15.
std::vector<uint8_t> Diagonal(int n) {
    std::vector<uint8_t> c(size_t(n * n), 0);
    for (int i = 0; i < n; ++i)
        c[size_t(i * n + i)] = 1;
    return c;
}

// Holds the design, the library and the form for one test. The form is not opened in SetUp,
// because tests change the arrangement and the settings file beforehand. Grid positions in the
// helpers count from 1, with row 1 at the bottom of the canvas.
class TextureArrangeFormTest : public testing::Test {
protected:
    void SetUp() override {
        // The folders come first: the text tables below are written under the sandbox's install
        // folder.
        sandbox_.LoadFolders();
        LoadEnglishTexts(
            sandbox_.Install(),
            "[Message]\nLength=106\n48=All slots are in use.\n"
            "[Common]\nLength=70\n7=OK\n8=Cancel\n9=No\n10=Yes\n22=Delete\n32=Repeat\n",
            "[TextureArrange]\nLength=23\n0=Weave Arrangement\n5=Pattern size\n");
        ShowDesignArea(host_, area_);
        TestPrompter().Clear();
        // The form works on this design's plan, so the design and its twill have to exist before a
        // test calls Open.
        design_ = NewSmallDesign(60, 48);
        ASSERT_TRUE(design_->plan);
        MakeTwillDesign(*design_);
        // A library of one Found group and one Deriv group.
        for (auto& list : library_.Lists)
            list.emplace();
        // The tests take weaves by their index in the group, so the order of the push_back calls
        // matters: Found 0 is the 4 x 4 twill and 1 the 2 x 2 plain weave, Deriv 0 is the 6 x 6
        // weave and 2 the one that is refused.
        auto found = std::make_unique<TTextureItem>("", "4");
        found->Textures.push_back(Weave("Twill 1/3", 4, 4, Diagonal(4)));
        found->Textures.push_back(Weave("Plain", 2, 2, {1, 0, 0, 1}));
        library_.List(tcFound, tsTwill)->push_back(std::move(found));
        auto deriv = std::make_unique<TTextureItem>("", "Basket");
        deriv->Textures.push_back(Weave("Basket 3/3", 6, 6, Diagonal(6)));
        deriv->Textures.push_back(Weave("Rib", 5, 3));
        auto bad = Weave("Too many shafts", 4, 4, {}, 4);
        bad->ShaftCount = 6; // more shafts than ends, arrays of 4
        deriv->Textures.push_back(std::move(bad));
        library_.List(tcDeriv, tsPlain)->push_back(std::move(deriv));
    }
    // The form goes before the design because closing it still writes into the plan. The host is a
    // member of the fixture, so the global pointer to it is cleared before the fixture is
    // destroyed.
    void TearDown() override {
        form_.reset();
        design_.reset();
        SetDesignHost(nullptr);
        TestPrompter().Clear();
    }

    // The plan's own arrangement, not a copy: changes made before Open are what the form finds,
    // and the form's edits show up here at once. It stays usable after Close, as the design owns
    // the plan.
    TTextureArrange& A() { return *design_->plan->textureArrange; }
    // Showing the form and running the pending events gives the canvas view its final height,
    // which At needs to turn rows into pixels.
    void Open() {
        form_ = std::make_unique<TTextureArrangeForm>(nullptr);
        form_->resize(435, 620);
        form_->show();
        QCoreApplication::processEvents();
    }
    // Destroying the form is the closing step itself: the pattern and the settings file are
    // written during this call.
    void Close() { form_.reset(); }
    // Takes a weave of the test library: group 0 of Found Twill or Deriv Plain.
    bool Take(int category, int weave) {
        // The category alone fixes the subcategory, matching the two groups SetUp puts into the
        // library. The result is false when the form refuses the weave.
        return form_->AddTexture(library_, category, category == tcFound ? tsTwill : tsPlain, 0,
                                 weave);
    }
    // Reads the cells back from the bitmap behind the view, so it returns what has really been
    // drawn, including a range outline while one is shown.
    TWeaveGrid Canvas() const {
        TWeaveGrid g;
        GridFromBitmap(form_->Canvas(), g);
        return g;
    }
    uint8_t Cell(int column, int row) const { return Canvas().At(column - 1, row - 1); }
    // The view pixel in the middle of a cell, with the view not scrolled.
    QPoint At(int column, int row) const {
        // Rows count upwards while pixels count downwards, hence the subtraction from the height.
        // With 8 pixels a cell and a view 400 high, cell (2, 3) gives x = 8 + 4 = 12 and y = 399 -
        // (16 + 4) = 379.
        const int z = form_->TextureImage->GetZoomIn();
        return QPoint((column - 1) * z + z / 2,
                      form_->TextureImage->height() - 1 - ((row - 1) * z + z / 2));
    }
    // Delivers the event straight to the canvas view and returns when it has been handled, so a
    // test can check the result on its next line. As in Qt, b is the button that caused the event
    // and held is the set of buttons down after it.
    void Mouse(QEvent::Type type, int column, int row, Qt::MouseButton b, Qt::MouseButtons held) {
        const QPointF p = At(column, row);
        QMouseEvent event(type, p, form_->TextureImage->mapToGlobal(p), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(form_->TextureImage, &event);
    }
    void Press(int column, int row, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, column, row, b, b);
        // Remembered for Move, which has to report the button as still down during a drag.
        held_ = b;
    }
    void Release(int column, int row, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, column, row, b, Qt::NoButton);
        held_ = Qt::NoButton;
    }
    // Between Press and Release this is a drag with the button held. After a Click no button is
    // held and it is a plain hover, which is how a range is stretched.
    void Move(int column, int row) { Mouse(QEvent::MouseMove, column, row, Qt::NoButton, held_); }
    void Click(int column, int row) {
        Press(column, row);
        Release(column, row);
    }
    // Calls the form's undo handler directly with Ctrl, so the result does not depend on which
    // widget has the focus.
    void Key(int key) { form_->UndoRedo(key, Qt::ControlModifier); }
    // Clicks a cell of the array grid, types into it and presses Enter.
    void Type(int row, int column, const QString& text) {
        // Grid row 1 is the first entry of ArrayRows; column 1 takes the weave number and column 2
        // the repeats. The cell is scrolled into view before its rectangle is asked for, since the
        // click goes to a position in the viewport.
        QTableWidget* grid = form_->ArrayDataGrid;
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        userinput::ShowActive(form_.get());
        userinput::ClickAt(grid->viewport(), grid->visualRect(index).center());
        userinput::Type(text);
        userinput::Press(Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void Advanced() {
        form_->SetModeIndex(1);
        form_->rgModeClick();
    }
    // Has to run before Open, because the form reads the file when it is built. UpdateFile puts
    // the values on disk.
    void SetSettings(int warp, int weft) {
        TIniFile ini(ModuleConfigDir + "/TextureArrange.ini");
        ini.WriteInteger("PatternSize", "Warp", warp);
        ini.WriteInteger("PatternSize", "Weft", weft);
        ASSERT_TRUE(ini.UpdateFile());
    }

    // Declared first and so destroyed last: the design and the form are gone before the sandbox
    // is.
    TestSandbox sandbox_;
    QMdiArea area_;
    FakeHost host_;
    std::unique_ptr<TMainImageForm> design_;
    TTexture library_;
    std::unique_ptr<TTextureArrangeForm> form_;
    // The button state that Press and Release keep for Move.
    Qt::MouseButtons held_ = Qt::NoButton;
};

} // namespace

// ---------------------------------------------------------------- opening and closing

TEST_F(TextureArrangeFormTest, OpeningInNormalModeShowsTheStoredPatternUnchanged) {
    // The stored 3 x 3 twill, with a row that would build something else.
    A().Slots[0].Width = 2;
    // Slot 1 gets a 2 x 2 plain weave and the row repeats it 4 times, which would build 8 x 2.
    // That differs from the stored 3 x 3 twill, so a canvas rebuilt on opening would show up.
    A().Slots[0].Height = 2;
    A().Slots[0].Cells = {1, 0, 0, 1};
    A().TextureCount = 1;
    A().AddArray(1, 4);
    Open();
    // The extra parentheses around the lambda keep the commas in its braces from being taken as
    // separators of the macro's arguments.
    EXPECT_EQ(Canvas(), ([] {
                  TWeaveGrid g(3, 3);
                  g.Cells = {1, 1, 0, 0, 1, 1, 1, 0, 1};
                  return g;
              }()));
    EXPECT_FALSE(form_->rgMode->isEnabled());
    EXPECT_TRUE(form_->mnitmDeleteArray->isEnabled());
    // While the editor is open the plan may not weave.
    EXPECT_FALSE(design_->plan->IsReady());
    // The size in the status bar follows from the rows, 4 repeats of 2 ends by 2 picks, while the
    // canvas still shows the stored 3 x 3 pattern.
    EXPECT_EQ(form_->StatusPanels[1]->text(), "Pattern size:  8 x 2");
}

TEST_F(TextureArrangeFormTest, OpeningInAdvancedModeTakesTheSizeEditsFromTheSettings) {
    // The settings fill the size boxes with 30 and 20, but the canvas takes the stored pattern's 3
    // x 3: the two sizes may differ until Run is used. ArrayMode 0 in the plan corresponds to mode
    // index 1 in the form.
    SetSettings(30, 20);
    A().ArrayMode = 0;
    Open();
    EXPECT_EQ(form_->ModeIndex(), 1);
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(3, 3));
    EXPECT_FALSE(form_->rgMode->isEnabled());
    EXPECT_EQ(form_->EditCol->text(), "30");
    EXPECT_EQ(form_->EditRow->text(), "20");
    EXPECT_FALSE(form_->btnRun->isEnabled());
}

TEST_F(TextureArrangeFormTest, ClosingInNormalModeWithWeavesButNoRowsLaysWeaveOne) {
    Open();
    // The 6 x 6 weave is taken first so that the stored size tells which weave was laid: 4 x 4
    // would mean the second slot.
    ASSERT_TRUE(Take(tcDeriv, 0)); // 6 x 6
    ASSERT_TRUE(Take(tcFound, 0)); // 4 x 4
    EXPECT_EQ(design_->weavesChanged, 1);
    Close();
    ASSERT_EQ(A().ArrayRows.size(), 1u);
    // A row holds the weave number, the repeats and the ends they come to: weave 1, once, 6 ends.
    EXPECT_EQ(A().ArrayRows[0], (TextureArrayRow{1, 1, 6}));
    const TTextureChoice& p = A().Slots[TTextureArrange::kPatternSlot];
    EXPECT_EQ(std::pair(int(p.Width), int(p.Height)), std::pair(6, 6));
    EXPECT_EQ(p.Cells, Diagonal(6));
    EXPECT_TRUE(design_->plan->IsReady());
}

TEST_F(TextureArrangeFormTest, ClosingWithoutWeavesOrWithABlankCanvasStoresNothing) {
    // The twill from SetUp is removed first; otherwise the slot would hold a weave whether or not
    // closing stored one. With the slot still empty the plan stays not ready after the form has
    // gone. The second half repeats this in advanced mode with an untouched canvas.
    A().Slots[TTextureArrange::kPatternSlot] = {};
    Open();
    Close();
    EXPECT_FALSE(A().Slots[TTextureArrange::kPatternSlot].HoldsWeave());
    EXPECT_FALSE(design_->plan->IsReady());
    A().ArrayMode = 0;
    Open();
    Close();
    EXPECT_FALSE(A().Slots[TTextureArrange::kPatternSlot].HoldsWeave());
    EXPECT_FALSE(design_->plan->IsReady());
}

TEST_F(TextureArrangeFormTest, PatternSizeBoxesCommitTypedValuesInRange) {
    A().ArrayMode = 0; // advanced: the size boxes are shown
    Open();
    userinput::ShowActive(form_.get());
    // The limits are inclusive: fewer than 2 or more than 999 ends or picks cannot be committed.
    for (const userinput::NumericField& f : std::vector<userinput::NumericField>{
             {"ends", [&] { return form_->EditCol; }, 2, 999},
             {"picks", [&] { return form_->EditRow; }, 2, 999},
         })
        userinput::ExpectTypedValuesCommitInRange(f);
}

TEST_F(TextureArrangeFormTest, ClosingWritesTheSettingsFileThatTheNextOpeningReads) {
    A().Slots[TTextureArrange::kPatternSlot] = {};
    A().ArrayMode = 0;
    Open();
    userinput::ShowActive(form_.get());
    // Run is not pressed, so the canvas keeps its old size. The 40 and 60 found in the file
    // therefore come from the size boxes.
    userinput::TypeOver(form_->EditCol, QStringLiteral("40"));
    userinput::TypeOver(form_->EditRow, QStringLiteral("60"));
    form_->SetDotIndex(0);
    form_->resize(500, 700);
    Close();
    TIniFile ini(ModuleConfigDir + "/TextureArrange.ini");
    EXPECT_EQ(ini.ReadInteger("PatternSize", "Warp", 0), 40);
    EXPECT_EQ(ini.ReadInteger("PatternSize", "Weft", 0), 60);
    // The default of 9 tells a missing key from a stored 0.
    EXPECT_EQ(ini.ReadInteger("Advance", "Draw", 9), 0);
    EXPECT_EQ(ini.ReadInteger("FormSize", "FormWidth", 0), 500);
    EXPECT_EQ(ini.ReadInteger("FormSize", "FormHeight", 0), 700);
    // The form is built directly here, because Open would resize it and hide the size restored
    // from the file.
    form_ = std::make_unique<TTextureArrangeForm>(nullptr);
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(40, 60));
    EXPECT_EQ(form_->DotIndex(), 0);
    EXPECT_EQ(form_->size(), QSize(500, 700));
}

// ---------------------------------------------------------------- Advanced mode

TEST_F(TextureArrangeFormTest, PaintedWeaveIsStoredOnClosingAndTheDesignWeavesIt) {
    // Paints the 2 x 2 plain weave over the whole 8 x 8 canvas in advanced mode, closes the form
    // and compares the woven cloth with a second design that was given the plain weave directly.
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(8, 8);
    // The twill is woven before the form opens, since the plan is not ready while the editor is
    // up.
    design_->Reweave();
    const std::vector<uint16_t> twill = Pixels(*design_->iMainImage->Bitmap);
    Open();
    ASSERT_TRUE(Take(tcFound, 1)); // plain 2 x 2
    form_->ChoiceDataGrid->setCurrentCell(0, 0);
    EXPECT_EQ(form_->DotIndex(), 1); // ranges
    // Cleared here because taking a weave may count as a change too; the 1 expected below is for
    // the fill alone.
    design_->weavesChanged = 0;
    // The first click sets the anchor, the move stretches the range and the second click fills it.
    // 8 x 8 cells hold exactly 4 x 4 repeats, so no cell is left over.
    Click(1, 1);
    Move(8, 8);
    Click(8, 8);
    EXPECT_EQ(design_->weavesChanged, 1);
    Close();
    const TTextureChoice& p = A().Slots[TTextureArrange::kPatternSlot];
    ASSERT_EQ(std::pair(int(p.Width), int(p.Height)), std::pair(8, 8));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(p.Cells[size_t(r * 8 + c)], (r + c) % 2 == 0 ? 1 : 0) << c << "," << r;
    ASSERT_TRUE(design_->plan->IsReady());
    design_->Reweave();
    const std::vector<uint16_t> painted = Pixels(*design_->iMainImage->Bitmap);
    EXPECT_NE(painted, twill);

    // The same plain weave set straight into another design weaves alike.
    auto reference = std::make_unique<TMainImageForm>();
    // The reference stores the 2 x 2 repeat itself instead of 8 x 8 cells. 8 is a multiple of 2,
    // so both patterns continue alike over the 60 x 48 cloth and the pixels have to match.
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 60, 48);
    ASSERT_EQ(reference->InitForm(info), 0u);
    MakeTwillDesign(*reference);
    testdesign::SetPattern(*reference->plan, 2, 2, {1, 0, 0, 1});
    reference->Reweave();
    EXPECT_EQ(painted, Pixels(*reference->iMainImage->Bitmap));
}

TEST_F(TextureArrangeFormTest, DotStrokesSetAndClearCellsAndEachIsOneUndoStep) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(10, 10);
    Open();
    form_->SetDotIndex(0);
    // The single move jumps from column 2 to column 4. Cells are set where a mouse event lands,
    // and the one jumped over, (3, 3), stays white.
    Press(2, 3);
    Move(4, 3);
    Release(4, 3);
    EXPECT_EQ(Cell(2, 3), 1);
    EXPECT_EQ(Cell(4, 3), 1);
    EXPECT_FALSE(form_->rgMode->isEnabled());
    // The view shows the cells where the pointer set them.
    const QImage shown = form_->TextureImage->grab().toImage();
    EXPECT_EQ(shown.pixelColor(At(2, 3)), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(At(3, 3)), QColor(Qt::white));
    Press(4, 3, Qt::RightButton);
    Release(4, 3, Qt::RightButton);
    EXPECT_EQ(Cell(4, 3), 0);
    // The first undo brings back the dot that the right button cleared. The second removes both
    // dots of the left stroke together, since a step covers everything from press to release.
    Key(Qt::Key_Z);
    EXPECT_EQ(Cell(4, 3), 1);
    Key(Qt::Key_Z);
    EXPECT_FALSE(IsPatternDrawn(Canvas()));
    Key(Qt::Key_Y);
    EXPECT_EQ(Cell(2, 3), 1);
}

// Follows one range from its anchor to the fill, with the 4 x 4 diagonal weave as the repeat the
// range snaps to.
TEST_F(TextureArrangeFormTest, RangeSnapsToRepeatsShowsItsOutlineAndFillsOnTheSecondClick) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(50, 50);
    Open();
    ASSERT_TRUE(Take(tcFound, 0)); // 4 x 4 diagonal
    form_->ChoiceDataGrid->setCurrentCell(0, 0);
    Click(3, 1);
    // While the anchor is set, undo and the choice between dots and ranges are held back. Both
    // have to come back after the second click, even when that click fills nothing.
    EXPECT_EQ(form_->UndoEnabled, 0);
    EXPECT_FALSE(form_->rgDot->isEnabled());
    Move(9, 5);
    // From the anchor (3, 1) to (9, 5) there are 7 columns and 5 rows. Each is cut down to whole
    // repeats of 4, so one repeat remains and the range ends at (6, 4). The move to (10, 8) spans
    // 8 by 8 and is kept whole.
    EXPECT_EQ(form_->RangeEnd, QPoint(6, 4));
    EXPECT_EQ(Cell(3, 1), 7); // outline on a white cell
    // The undo keys wait while the anchor is set.
    const int steps = A().Undo.UndoCount();
    Key(Qt::Key_Z);
    EXPECT_EQ(A().Undo.UndoCount(), steps);
    Move(10, 8);
    EXPECT_EQ(form_->RangeEnd, QPoint(10, 8));
    Click(10, 8);
    EXPECT_EQ(form_->UndoEnabled, 1);
    EXPECT_TRUE(form_->rgDot->isEnabled());
    // The weave starts at the anchor: its diagonal runs from (3, 1).
    EXPECT_EQ(Cell(3, 1), 1);
    EXPECT_EQ(Cell(4, 2), 1);
    // Four cells along the diagonal from the anchor, where the second repeat starts.
    EXPECT_EQ(Cell(7, 5), 1);
    EXPECT_EQ(Cell(4, 1), 0);
    EXPECT_EQ(Cell(11, 9), 0); // outside the range
    Key(Qt::Key_Z);
    EXPECT_FALSE(IsPatternDrawn(Canvas()));
    // Two clicks on one cell fill nothing and record nothing.
    const int before = A().Undo.UndoCount();
    Click(5, 5);
    Click(5, 5);
    EXPECT_EQ(A().Undo.UndoCount(), before);
    EXPECT_FALSE(IsPatternDrawn(Canvas()));
    EXPECT_EQ(form_->UndoEnabled, 1);
}

TEST_F(TextureArrangeFormTest, NewCanvasWaitsWhileAnOutlineIsShown) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(20, 20);
    Open();
    ASSERT_TRUE(Take(tcFound, 0));
    // One dot is drawn first so that an emptied canvas could be told from an untouched one. New is
    // then asked for with a range pending, and both the outline and the dot have to remain.
    form_->SetDotIndex(0);
    Click(1, 1);
    form_->SetDotIndex(1);
    Click(5, 5);
    Move(9, 9);
    form_->sbNewClick();
    EXPECT_EQ(form_->RangeShown, 1);
    EXPECT_EQ(Cell(1, 1), 1);
}

// Resizes 50 x 50 to 40 x 60 and back, then steps through the history. A resize is an undo step
// that carries the canvas, the size boxes, the status text and the rotate buttons together.
TEST_F(TextureArrangeFormTest, RunResizesAndUndoGivesTheOldCanvasItsEditsAndRotateState) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(50, 50);
    Open();
    form_->SetDotIndex(0);
    Click(1, 1);
    userinput::ShowActive(form_.get());
    userinput::TypeOver(form_->EditCol, QStringLiteral("40"));
    userinput::TypeOver(form_->EditRow, QStringLiteral("60"));
    EXPECT_TRUE(form_->btnRun->isEnabled());
    form_->btnRunClick();
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(40, 60));
    EXPECT_EQ(Cell(1, 1), 1);
    // A quarter turn needs a square canvas, so 40 x 60 switches the rotate buttons off and 50 x 50
    // switches them on again.
    EXPECT_FALSE(form_->sbRotateL->isEnabled());
    EXPECT_TRUE(form_->rgMode->isEnabled());
    form_->EditCol->setText("50");
    form_->EditRow->setText("50");
    form_->btnRunClick();
    EXPECT_TRUE(form_->sbRotateR->isEnabled());
    EXPECT_EQ(form_->StatusPanels[1]->text(), "Pattern size:  50 x 50");
    Key(Qt::Key_Z);
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(40, 60));
    EXPECT_EQ(form_->EditCol->text(), "40");
    EXPECT_EQ(form_->EditRow->text(), "60");
    EXPECT_EQ(form_->StatusPanels[1]->text(), "Pattern size:  40 x 60");
    EXPECT_FALSE(form_->sbRotateL->isEnabled());
    EXPECT_FALSE(form_->sbRotateR->isEnabled());
    Key(Qt::Key_Y);
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(50, 50));
    EXPECT_EQ(form_->StatusPanels[1]->text(), "Pattern size:  50 x 50");
    // A blank or out-of-range edit never makes a canvas below the limits.
    form_->EditCol->setText("");
    form_->EditRow->setText("0");
    // The blank width gives 50, which the canvas already has, and the 0 picks are raised to the
    // minimum of 2.
    form_->btnRunClick();
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(50, 2));
}

TEST_F(TextureArrangeFormTest, MinimizeTrimsToTheDrawnCellsAndShowsTheSize) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(50, 50);
    Open();
    form_->SetDotIndex(0);
    Click(2, 3);
    Click(7, 1);
    form_->sbMinShaftClick();
    // The right and top sides are trimmed to the outermost dots, column 7 and row 3. The empty
    // column 1 stays, so the dots keep their positions.
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(7, 3));
    EXPECT_EQ(form_->EditCol->text(), "7");
    EXPECT_EQ(form_->EditRow->text(), "3");
    EXPECT_EQ(Cell(2, 3), 1);
    EXPECT_EQ(Cell(7, 1), 1);
    form_->sbNewClick();
    // With nothing drawn the canvas shrinks to one cell, which is below the minimum of 2 that the
    // size boxes accept.
    form_->sbMinShaftClick();
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(1, 1));
}

// ---------------------------------------------------------------- transforms

TEST_F(TextureArrangeFormTest, TransformsTurnTheCanvasAndRecordNoUndoStep) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(4, 4);
    Open();
    form_->SetDotIndex(0);
    Click(2, 1); // cell (1, 0) from 0
    const TWeaveGrid drawn = Canvas();
    design_->weavesChanged = 0;
    form_->sbRotateLClick();
    // From 0 the dot is at column 1, row 0 of 4. It is read by the new cell with r = 1 and 3 - c =
    // 0, that is column 3, row 1, which is cell (4, 2) counted from 1.
    EXPECT_EQ(Cell(4, 2), 1); // new (c, r) = old (r, n - 1 - c)
    EXPECT_EQ(design_->weavesChanged, 1);
    for (int i = 0; i < 3; ++i)
        form_->sbRotateLClick();
    // Four quarter turns in the same direction come back to the start.
    EXPECT_EQ(Canvas(), drawn);
    form_->sbUpdownClick();
    // Turning upside down takes row 1 to row 4, and mirroring then takes column 2 to column 3.
    EXPECT_EQ(Cell(2, 4), 1);
    form_->sbMirrorClick();
    EXPECT_EQ(Cell(3, 4), 1);
    // Ctrl+Z undoes the stroke before the transforms.
    Key(Qt::Key_Z);
    EXPECT_FALSE(IsPatternDrawn(Canvas()));
    // An oblong canvas cannot be turned a quarter.
    form_->EditCol->setText("3");
    form_->EditRow->setText("5");
    form_->btnRunClick();
    EXPECT_FALSE(form_->sbRotateL->isEnabled());
    const TWeaveGrid oblong = Canvas();
    // The handler is called directly, past the button's enabled state, so it has to leave an
    // oblong canvas alone by itself.
    form_->sbRotateRClick();
    EXPECT_EQ(Canvas(), oblong);
}

// ---------------------------------------------------------------- Normal mode

TEST_F(TextureArrangeFormTest, ArrayRowsTypedInTheGridBuildTheCanvas) {
    // Types two rows into the grid and follows the canvas they build: weaves lie side by side,
    // each repeated as often as its row says, and the height is the least common multiple of the
    // weaves' heights.
    A().Slots[TTextureArrange::kPatternSlot] = {};
    Open();
    ASSERT_TRUE(Take(tcFound, 0)); // 4 x 4
    ASSERT_TRUE(Take(tcDeriv, 0)); // 6 x 6
    const TWeaveGrid blank = Canvas();
    design_->weavesChanged = 0;
    Type(1, 1, "1");
    ASSERT_EQ(A().ArrayRows.size(), 1u);
    EXPECT_EQ(A().ArrayRows[0], (TextureArrayRow{1, 0, 0}));
    EXPECT_EQ(form_->ArrayDataGrid->currentColumn(), 2);
    // Column 3 shows ends x repeats = total. ArrayCellText takes the column first and then the
    // row, the other way round from Type.
    EXPECT_EQ(form_->ArrayCellText(3, 1), "4 x 0 = 0");
    // A row with no repeats adds no ends, so the canvas stays as it was.
    EXPECT_EQ(Canvas(), blank);
    EXPECT_FALSE(form_->rgMode->isEnabled());
    EXPECT_EQ(design_->weavesChanged, 1);
    // Typing goes on in the cell Enter moved to, with no click.
    userinput::Type(QStringLiteral("2"));
    userinput::Press(Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(A().ArrayRows[0].Repeats, 2);
    EXPECT_EQ(form_->ArrayDataGrid->currentRow(), 2);
    EXPECT_EQ(form_->ArrayDataGrid->currentColumn(), 1);
    Type(2, 1, "2");
    Type(2, 2, "1");
    const TWeaveGrid g = Canvas();
    // Width 4 x 2 + 6 x 1 = 14, height the least common multiple of 4 and 6, which is 12. The
    // second weave starts afresh at its own first end, hence c - 8 in the check below.
    ASSERT_EQ(std::pair(g.Width, g.Height), std::pair(14, 12));
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 14; ++c)
            ASSERT_EQ(g.At(c, r), c < 8 ? (c % 4 == r % 4) : ((c - 8) % 6 == r % 6));
    EXPECT_EQ(form_->StatusPanels[1]->text(), "Pattern size:  14 x 12");
    // Weave numbers outside the slots are emptied; letters are left alone.
    const int steps = A().Undo.UndoCount();
    Type(1, 1, "0");
    EXPECT_TRUE(form_->ArrayDataGrid->item(1, 1)->text().isEmpty());
    // Two weaves have been taken, so 3 is out of range. Neither it, the 0 nor the letters may
    // change the stored row or add an undo step.
    Type(1, 1, "3");
    Type(1, 1, "ab"); // letters do nothing
    EXPECT_EQ(A().Undo.UndoCount(), steps);
    EXPECT_EQ(A().ArrayRows[0], (TextureArrayRow{1, 2, 8}));
    // A changed weave changes the height to the new least common multiple.
    Type(1, 1, "2");
    // Both rows now use the 6 x 6 weave: 6 x 2 + 6 = 18 ends and 6 picks.
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(18, 6));
    Key(Qt::Key_Z);
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(14, 12));
}

TEST_F(TextureArrangeFormTest, GridOpensNoEditorWithoutWeaves) {
    // Rows refer to weaves by slot number, so with no weaves there is no number to enter and a
    // click has to leave the grid without an editor.
    A().TextureCount = 0;
    Open();
    form_->ArrayDataGrid->setCurrentCell(1, 1);
    form_->ArrayDataGridClick();
    EXPECT_FALSE(form_->ArrayEditorOpen());
}

// ---------------------------------------------------------------- slots and the library

TEST_F(TextureArrangeFormTest, SlotsTakeLibraryWeavesOnceAndRefuseASixteenth) {
    Open();
    ASSERT_TRUE(Take(tcFound, 0));
    // A Found group is named by one number, here 4, and is written twice as 4 x 4. A Deriv group
    // keeps its name as it is, as Basket shows below.
    EXPECT_EQ(A().Slots[0].GroupName, "4 x 4");
    EXPECT_EQ(A().Slots[0].TextureName, "Twill 1/3");
    EXPECT_EQ(A().Slots[0].Category, tcFound);
    EXPECT_EQ(A().Slots[0].SubCategory, tsTwill);
    ASSERT_TRUE(Take(tcDeriv, 0));
    EXPECT_EQ(A().Slots[1].GroupName, "Basket");
    const int steps = A().Undo.UndoCount();
    // A weave already in a slot is refused quietly: no message, no undo step.
    EXPECT_FALSE(Take(tcDeriv, 0));
    EXPECT_EQ(A().TextureCount, 2);
    EXPECT_EQ(A().Undo.UndoCount(), steps);
    EXPECT_TRUE(TestPrompter().shown().empty());
    // A weave whose shafts outnumber its ends is refused with the read status.
    EXPECT_FALSE(Take(tcDeriv, 2));
    EXPECT_EQ(A().TextureCount, 2);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    TestPrompter().Clear();
    // Setting the count is enough to make the arrangement full. The plain weave asked for next is
    // not in a slot yet, so the refusal is due to the count and not to a duplicate.
    A().TextureCount = 15;
    EXPECT_FALSE(Take(tcFound, 1));
    EXPECT_EQ(A().TextureCount, 15);
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].text, "All slots are in use.");
}

TEST_F(TextureArrangeFormTest, StarterLibraryWeavesGoIntoTheSlots) {
    TTexture starter;
    starter.LoadFromDirectory(QStringLiteral(QUILBA_TREE "/Texture"));
    const TTextureList* twills = starter.List(tcFound, tsTwill);
    ASSERT_TRUE(twills && !twills->empty());
    Open();
    ASSERT_TRUE(form_->AddTexture(starter, tcFound, tsTwill, 0, 0));
    // The slot has to hold the weave's cells exactly as the library read them from disk.
    const TVorBitData& w = *(*twills)[0]->Textures[0];
    EXPECT_EQ(A().Slots[0].Cells, w.Cells);
    EXPECT_EQ(A().Slots[0].GroupName, (*twills)[0]->Name + " x " + (*twills)[0]->Name);
}

// The slot menu's Add Weave: the chooser lists the starter library's groups
// and weaves with their sizes; OK takes the chosen weave into the next slot,
// a weave already chosen is refused, Cancel takes nothing.
TEST_F(TextureArrangeFormTest, SlotMenuChooserTakesAStarterLibraryWeave) {
    TextureDir = QStringLiteral(QUILBA_TREE "/Texture");
    TTexture starter;
    starter.LoadFromDirectory(TextureDir);
    const TTextureList* twills = starter.List(tcFound, tsTwill);
    ASSERT_TRUE(twills && !twills->empty() && !(*twills)[0]->Textures.empty());
    const TTextureItem& group = *(*twills)[0];
    const TVorBitData& weave = *group.Textures[0];
    // The chooser lists a Found group under this label, and the slot stores the same text as its
    // group name.
    const QString label = group.Name + " x " + group.Name;
    Open();
    ASSERT_TRUE(Take(tcDeriv, 0)); // slot 1 from the test library
    ASSERT_TRUE(form_->mnitmAddTexture->isEnabled());
    ASSERT_FALSE(form_->mnitmAddTexture->text().isEmpty());

    // Runs the chooser the menu opens: picks the weave, then OK or Cancel.
    auto choose = [&](bool ok) {
        QString size;
        bool okEnabledBefore = true;
        // The timer has to be set before the menu action is triggered: trigger returns when the
        // modal chooser has closed, and the zero timer fires in the chooser's own event loop. The
        // local variables it fills are still alive then.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<TTextureChooserForm*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            okEnabledBefore = chooser->OKBtn->isEnabled();
            ASSERT_TRUE(chooser->SelectWeave(label, weave.Name));
            size = chooser->Tree->currentItem()->text(1);
            (ok ? chooser->OKBtn : chooser->CancelBtn)->click();
        });
        form_->mnitmAddTexture->trigger();
        EXPECT_FALSE(okEnabledBefore); // nothing is taken before a weave is current
        EXPECT_EQ(size, QStringLiteral("%1 x %2").arg(weave.Width).arg(weave.Height));
    };

    // Grabs one cell of the slot row. Slot 3 stays empty throughout, so column 2 serves as the
    // picture of an empty slot to compare column 1 with.
    auto slotPicture = [&](int column) {
        QCoreApplication::processEvents();
        QTableWidget* grid = form_->ChoiceDataGrid;
        const QRect r(grid->columnViewportPosition(column), 0, grid->columnWidth(column),
                      grid->rowHeight(0));
        return grid->viewport()->grab(r).toImage();
    };
    // Cancel is tried first, with the weave already selected, to show that selecting alone takes
    // nothing.
    choose(false);
    EXPECT_EQ(A().TextureCount, 1);
    EXPECT_EQ(slotPicture(1), slotPicture(2));
    choose(true);
    ASSERT_EQ(A().TextureCount, 2);
    const TTextureChoice& slot = A().Slots[1];
    EXPECT_EQ(slot.Category, tcFound);
    EXPECT_EQ(slot.SubCategory, tsTwill);
    EXPECT_EQ(slot.GroupName, label);
    EXPECT_EQ(slot.TextureName, weave.Name);
    EXPECT_EQ(std::pair(int(slot.Width), int(slot.Height)),
              std::pair(int(weave.Width), int(weave.Height)));
    EXPECT_EQ(slot.Cells, weave.Cells);
    // The slot shows the weave: its cell is no longer drawn like an empty one.
    EXPECT_NE(slotPicture(1), slotPicture(2));
    const int steps = A().Undo.UndoCount();
    choose(true); // the same weave again
    EXPECT_EQ(A().TextureCount, 2);
    EXPECT_EQ(A().Undo.UndoCount(), steps);
    // Undo takes the chosen weave out again.
    form_->Undo();
    EXPECT_EQ(A().TextureCount, 1);
}

TEST_F(TextureArrangeFormTest, DeletingAWeaveRenumbersRowsAndUndoBringsItBack) {
    A().Slots[TTextureArrange::kPatternSlot] = {};
    Open();
    ASSERT_TRUE(Take(tcFound, 0)); // 1: 4 x 4
    ASSERT_TRUE(Take(tcFound, 1)); // 2: 2 x 2
    ASSERT_TRUE(Take(tcDeriv, 0)); // 3: 6 x 6
    Type(1, 1, "1");
    Type(1, 2, "2");
    Type(2, 1, "3");
    Type(2, 2, "1");
    ASSERT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(14, 12));
    form_->ChoiceDataGrid->setCurrentCell(0, 0);
    // Deleting weave 1 drops the row that used it. The later weaves move down one number, so the
    // row of weave 3 becomes {2, 1, 6} and the canvas shrinks to that one 6 x 6 repeat.
    form_->mnitmDeleteTextureClick();
    EXPECT_EQ(A().TextureCount, 2);
    EXPECT_EQ(A().Slots[0].TextureName, "Plain");
    EXPECT_EQ(A().Slots[1].TextureName, "Basket 3/3");
    ASSERT_EQ(A().ArrayRows.size(), 1u);
    EXPECT_EQ(A().ArrayRows[0], (TextureArrayRow{2, 1, 6}));
    // Grid row 2 has no entry behind it any more and has to be blanked.
    EXPECT_EQ(form_->ArrayDataGrid->item(2, 1)->text(), "");
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(6, 6));
    // A single undo restores the weave, its slot number, both rows and the canvas.
    Key(Qt::Key_Z);
    EXPECT_EQ(A().TextureCount, 3);
    EXPECT_EQ(A().Slots[0].TextureName, "Twill 1/3");
    ASSERT_EQ(A().ArrayRows.size(), 2u);
    EXPECT_EQ(A().ArrayRows[0], (TextureArrayRow{1, 2, 8}));
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(14, 12));
}

TEST_F(TextureArrangeFormTest, SlotMenuNewEmptiesEverythingAndTheHistory) {
    SetSettings(50, 50);
    Open();
    ASSERT_TRUE(Take(tcFound, 0));
    Type(1, 1, "1");
    Type(1, 2, "3");
    // Unlike deleting a weave, this also clears the history, so the Ctrl+Z below finds nothing to
    // bring back.
    form_->mnitmNewTextureClick();
    EXPECT_EQ(A().TextureCount, 0);
    EXPECT_TRUE(A().ArrayRows.empty());
    EXPECT_FALSE(A().CanUndo());
    EXPECT_EQ(Canvas(), TWeaveGrid(50, 50));
    EXPECT_FALSE(form_->mnitmDeleteTexture->isEnabled());
    Key(Qt::Key_Z);
    EXPECT_EQ(A().TextureCount, 0);
}

TEST_F(TextureArrangeFormTest, ArrayMenuDeleteInsertAndNewAreUndone) {
    A().Slots[TTextureArrange::kPatternSlot] = {};
    Open();
    ASSERT_TRUE(Take(tcFound, 0));
    Type(1, 1, "1");
    Type(1, 2, "1");
    // Deleting the only row leaves a blank canvas of the settings size.
    form_->ArrayDataGrid->setCurrentCell(1, 1);
    form_->mnitmDeleteArrayClick();
    EXPECT_TRUE(A().ArrayRows.empty());
    EXPECT_EQ(Canvas(), TWeaveGrid(50, 50));
    EXPECT_TRUE(form_->rgMode->isEnabled());
    Key(Qt::Key_Z);
    ASSERT_EQ(A().ArrayRows.size(), 1u);
    EXPECT_EQ(std::pair(Canvas().Width, Canvas().Height), std::pair(4, 4));
    // Insert on row 2 of three.
    Type(2, 1, "1");
    Type(2, 2, "2");
    Type(3, 1, "1");
    Type(3, 2, "3");
    const TWeaveGrid before = Canvas();
    form_->ArrayDataGrid->setCurrentCell(2, 1);
    // The new row goes in at the current grid row, and the old rows 2 and 3 move to 3 and 4, as
    // their repeats show. It has no repeats yet, so the canvas does not change.
    form_->mnitmInsertArrayClick();
    ASSERT_EQ(A().ArrayRows.size(), 4u);
    EXPECT_EQ(A().ArrayRows[1], (TextureArrayRow{1, 0, 0}));
    EXPECT_EQ(form_->InsertedRow, 2);
    EXPECT_EQ(form_->ArrayCellText(2, 3), "2");
    EXPECT_EQ(form_->ArrayCellText(2, 4), "3");
    // The stored row already holds weave number 1, but the grid leaves the cell of the inserted
    // row blank.
    EXPECT_EQ(form_->ArrayCellText(1, 2), "");
    EXPECT_EQ(Canvas(), before);
    // New and Ctrl+Z give every row back and rebuild the canvas.
    form_->mnitmNewArrayClick();
    EXPECT_TRUE(A().ArrayRows.empty());
    // Clearing the rows also empties the stored pattern, so undo has to rebuild the canvas from
    // the restored rows.
    EXPECT_FALSE(A().Slots[TTextureArrange::kPatternSlot].HoldsWeave());
    Key(Qt::Key_Z);
    EXPECT_EQ(A().ArrayRows.size(), 4u);
    EXPECT_EQ(Canvas(), before);
}

TEST_F(TextureArrangeFormTest, CanvasGoesIntoLibraryWeavesWithoutShafts) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(6, 4);
    Open();
    form_->SetDotIndex(0);
    Click(1, 1);
    Click(6, 4);
    const std::unique_ptr<TVorBitData> made = form_->GetVorBitData("Mine");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Name, "Mine");
    EXPECT_EQ(std::pair(int(made->Width), int(made->Height)), std::pair(6, 4));
    EXPECT_EQ(made->HasShafts, 0);
    EXPECT_EQ(made->Cells[0], 1); // the first stored row is the bottom row
    // Cell (6, 4) lies in the last row: 3 x 6 + 5 = 23.
    EXPECT_EQ(made->Cells[23], 1);
    // The target starts with another size and 4 shafts. Copying replaces the size and the cells
    // and drops the shaft data, but keeps the name.
    auto library = Weave("Old", 4, 4, {}, 4);
    ASSERT_TRUE(form_->CopyToVorBitData(*library));
    EXPECT_EQ(library->Name, "Old");
    EXPECT_EQ(std::pair(int(library->Width), int(library->Height)), std::pair(6, 4));
    EXPECT_EQ(library->HasShafts, 0);
    EXPECT_TRUE(library->LiftPlan.empty());
    EXPECT_EQ(library->Cells, made->Cells);
}

// ---------------------------------------------------------------- view

TEST_F(TextureArrangeFormTest, ZoomAndScrollBarsFollowTheCanvas) {
    A().ArrayMode = 0;
    A().Slots[TTextureArrange::kPatternSlot] = {};
    SetSettings(999, 999);
    Open();
    form_->sbZoomClick(true);
    EXPECT_EQ(form_->ZoomLevel, 5);
    EXPECT_EQ(form_->ZoomText->text(), "5");
    form_->sbZoomClick(true);
    // Level 5 is the highest, so a further click changes nothing.
    EXPECT_EQ(form_->ZoomLevel, 5);
    const int w = form_->TextureImage->width(), h = form_->TextureImage->height();
    // At level 5 a cell takes 16 pixels and the bars count in cells. A view 400 wide hides 15984 -
    // 400 = 15584 pixels, or 974 cells, and the added 1 makes the maximum 975, which covers a
    // partly hidden cell.
    EXPECT_EQ(form_->ScrollBarH->maximum(), (16 * 999 - w) / 16 + 1);
    EXPECT_EQ(form_->ScrollBarV->maximum(), (16 * 999 - h) / 16 + 1);
    // Row 1 is at the bottom, so the vertical bar stands at its maximum when the view shows the
    // start of the pattern.
    EXPECT_EQ(form_->ScrollBarV->value(), form_->ScrollBarV->maximum());
    // Six clicks are more than the four steps from level 5 to 1, so this also checks that the
    // level stops at 1.
    for (int i = 0; i < 6; ++i)
        form_->sbZoomClick(false);
    EXPECT_EQ(form_->ZoomLevel, 1);
    EXPECT_EQ(form_->TextureImage->GetZoomIn(), 1);
}

TEST_F(TextureArrangeFormTest, ThumbnailsShowRedRepeatLinesFromLevelFour) {
    Open();
    ASSERT_TRUE(Take(tcFound, 0)); // 4 x 4
    // Draws slot 1 into a plain image at the current zoom level, so exact pixels can be checked
    // without the grid widget.
    auto draw = [this] {
        QImage image(80, 90, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        form_->ChoiceDataGridDrawCell(p, 0, QRect(0, 0, 80, 90));
        return image;
    };
    QImage at4 = draw();
    EXPECT_EQ(at4.pixelColor(0, 10), QColor(Qt::red));
    // At this level a thumbnail cell is 4 pixels wide, so the 4-end weave repeats every 16 pixels
    // and the second red line falls at x = 16.
    EXPECT_EQ(at4.pixelColor(16, 10), QColor(Qt::red));
    EXPECT_EQ(at4.pixelColor(40, 69), QColor(Qt::red)); // the bottom edge
    form_->sbZoomClick(false);
    QImage at3 = draw();
    EXPECT_NE(at3.pixelColor(0, 10), QColor(Qt::red));
    // The diagonal weave: the bottom-left cell is black.
    EXPECT_EQ(at3.pixelColor(1, 68), QColor(Qt::black));
    // A slot of no width draws no lines and divides by nothing.
    A().Slots[0].Width = 0;
    // No expectation follows: the check is that the call returns.
    draw();
}

// The weave designer's whole story inside the main window: a weave drawn in
// Texture Design is saved into the weave library through the browser, the
// weave arrangement editor takes it from the browser into a slot, and the
// design woven afterwards shows that weave in its fabric.
#include "../design/DesignTestSupport.h"
#include "../frame/FrameTestSupport.h"
#include "Configuration.h"
#include "DesignBuilder.h"
#include "DesignerView.h"
#include "FullView.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "MakeMark_F.h"
#include "NumEdit.h"
#include "Plan.h"
#include "TPWeaveImage.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "TextureArrange_F.h"
#include "TextureDesign_F.h"
#include "Texture_F.h"
#include "WeaveLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace designtest;

namespace {

// A 2/2 twill of four ends, cells pick by pick with the first pick first:
// end e raised on pick p when (e - p) mod 4 is 0 or 1. It reads differently
// turned, mirrored or with ends and picks swapped, so any slip shows.
constexpr int kEnds = 4;
bool Raised(int end, int pick) {
    return ((end - pick) % kEnds + kEnds) % kEnds < 2;
}
std::vector<uint8_t> TwillCells() {
    std::vector<uint8_t> cells(size_t(kEnds * kEnds), 0);
    for (int p = 0; p < kEnds; ++p)
        for (int e = 0; e < kEnds; ++e)
            cells[size_t(p * kEnds + e)] = Raised(e, p) ? 1 : 0;
    return cells;
}

// Presses and releases the mouse over a cell of a designer view, as a user
// clicks it (the view counts rows from its top: the last pick first).
void ClickCell(TDesignerView* view, int column, int row) {
    for (int y = 0; y < view->height(); ++y)
        for (int x = 0; x < view->width(); ++x)
            if (view->CellAt(QPoint(x, y)) == QPoint(column, row)) {
                const QPointF at(x + 1, y + 1);
                QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view, &release);
                return;
            }
    ADD_FAILURE() << "no pixel of cell " << column << "," << row;
}

class WeaveStoryTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        LoadEnglishTexts(
            sandbox_.Install(),
            "[Message]\nLength=106\n4=This name already exists.\n"
            "[Common]\nLength=90\n7=OK\n8=Cancel\n21=Save As\n75=Name\n79=New Weave\n");
        ASSERT_TRUE(QDir().mkpath(TextureDir));
        RegisterFullView();
        RegisterTextureArrange();
        RegisterWeaveDesigner();
        RegisterWeaveLibrary();
    }
    void TearDown() override {
        FreeWeaveLibrary();
        FrameTest::TearDown();
    }

    // A small twill design of the frame, current and ready to weave.
    TMainImageForm* NewDesign(TMainForm& form) {
        // After the program's own first design, made once the window shows.
        Flush();
        TMainImageForm* design = OpenNewDesign(form, 48, 40);
        MakeTwillDesign(*design);
        return design;
    }
    // The frame shown with a design and Texture Design open on it.
    TTextureDesignForm* OpenDesigner(TMainForm& form) {
        EXPECT_TRUE(form.Created());
        form.show();
        NewDesign(form);
        form.TextureItemClick();
        Flush();
        EXPECT_NE(TextureDesignForm, nullptr);
        return TextureDesignForm;
    }
};

TEST_F(WeaveStoryTest, AWeaveDrawnAndSavedInTheDesignerIsWovenThroughTheArrangementEditor) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    TMainImageForm* design = NewDesign(form);
    ASSERT_EQ(CurrentMainImageForm(), design);
    design->Reweave();
    const std::vector<uint16_t> before = Pixels(*design->iMainImage->Bitmap);

    // Texture Design: a 4 x 4 weave drawn dot by dot.
    form.TextureItemClick();
    Flush();
    TTextureDesignForm* designer = TextureDesignForm;
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(form.MainMode, 3);
    designer->EditCol->SetValue(kEnds);
    designer->EditRow->SetValue(kEnds);
    designer->rzbtnRun->click();
    ASSERT_EQ(std::pair(designer->Weave.Width, designer->Weave.Height), std::pair(kEnds, kEnds));
    designer->sbDrawDot->click();
    for (int p = 0; p < kEnds; ++p)
        for (int e = 0; e < kEnds; ++e)
            if (Raised(e, p)) ClickCell(designer->Image, e, kEnds - 1 - p);
    for (int p = 0; p < kEnds; ++p)
        for (int e = 0; e < kEnds; ++e)
            ASSERT_EQ(designer->Weave.At(e, kEnds - 1 - p), Raised(e, p) ? 1 : 0) << e << "," << p;

    // The library button shows the browser; a new Found group of the
    // weave's size takes it through Save As.
    designer->sbReadSave->click();
    TTextureForm* browser = WeaveLibraryForm();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->OwnerEditor(), designer);
    browser->rzbtnFound->click();
    browser->rztbNewFolder->click();
    // The new group is highlighted in its list; a click shows it.
    QListWidget* list = nullptr;
    for (QListWidget* box : {browser->PlainListBox, browser->TwillListBox, browser->SatinListBox})
        if (box->count() > 0) list = box;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "  4 x 4");
    list->setCurrentRow(0);
    browser->ListBoxClick(list);
    ASSERT_NE(browser->SelectedItem(), nullptr);
    ASSERT_TRUE(browser->rztbSaveAs->isEnabled());
    TestPrompter().AnswerText("Story twill");
    browser->rztbSaveAs->click();
    TTexture onDisk;
    onDisk.LoadFromDirectory(TextureDir);
    const TTextureItem* group = onDisk.Item(tcFound, browser->SubCategory, browser->SelectedGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Textures.size(), 1u);
    EXPECT_EQ(group->Textures[0]->Name, "Story twill");
    EXPECT_EQ(group->Textures[0]->Cells, TwillCells());

    // The weave arrangement editor (tool mode 2) leaves Texture Design after
    // the warning; the browser now serves the editor.
    TestPrompter().Answer(IDOK);
    MainMenuForm->sbTexture->click();
    Flush();
    EXPECT_EQ(TextureDesignForm, nullptr);
    EXPECT_EQ(form.MainMode, 0);
    ASSERT_EQ(MainMenuForm->ToolMode, 2);
    ASSERT_NE(TextureArrangeForm, nullptr);
    ASSERT_EQ(WeaveLibraryForm(), browser);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->LibraryOwner, 1);

    // A double click on the saved weave takes it into the next slot.
    browser->TextureGrid->setCurrentCell(0, 0);
    browser->TextureGridDblClick();
    const TTextureArrange& arrange = *design->plan->textureArrange;
    ASSERT_EQ(arrange.TextureCount, 1);
    EXPECT_EQ(arrange.Slots[0].TextureName, "Story twill");
    EXPECT_EQ(design->weavesChanged, 1);

    // Closing the mode lays the weave as the pattern; the design weaves it.
    MainMenuForm->sbTexture->click();
    Flush();
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_EQ(TextureArrangeForm, nullptr);
    EXPECT_FALSE(browser->isVisible());
    const TTextureChoice& pattern = arrange.Slots[TTextureArrange::kPatternSlot];
    ASSERT_EQ(std::pair(int(pattern.Width), int(pattern.Height)), std::pair(kEnds, kEnds));
    EXPECT_EQ(pattern.Cells, TwillCells());
    ASSERT_TRUE(design->plan->IsReady());
    design->Reweave();
    const std::vector<uint16_t> woven = Pixels(*design->iMainImage->Bitmap);
    EXPECT_NE(woven, before);

    // The same twill set straight into a like design weaves alike.
    TMainImageForm* reference = NewDesign(form);
    testdesign::SetPattern(*reference->plan, kEnds, kEnds, TwillCells());
    reference->Reweave();
    EXPECT_EQ(woven, Pixels(*reference->iMainImage->Bitmap));
}

// The generator opened once from the designer's Common button: each OK puts
// its weave into the designer at once and the generator stays open for the
// next try; Cancel closes it, and the designer's undo takes the tries back
// one by one.
TEST_F(WeaveStoryTest, TheGeneratorStaysOpenAndEachOKReplacesTheDesignersWeave) {
    TMainForm form;
    TTextureDesignForm* designer = OpenDesigner(form);
    ASSERT_NE(designer, nullptr);
    const TWeaveGrid blank = designer->Weave;
    std::vector<TWeaveGrid> seen;
    bool openBetween = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(MarkForm, nullptr);
        // Plain 1/1 first.
        TypeIntoCell(MarkForm->WarpStringGrid, 0, 0, "1");
        TypeIntoCell(MarkForm->WeftStringGrid, 0, 0, "1");
        QTest::mouseClick(MarkForm->OKBtn, Qt::LeftButton);
        seen.push_back(designer->Weave);
        openBetween = MarkForm != nullptr && MarkForm->isVisible();
        // Then a 2/2 twill in the same visit.
        QTest::mouseClick(MarkForm->rbTwill, Qt::LeftButton);
        TypeIntoCell(MarkForm->WarpStringGrid, 0, 0, "2");
        TypeIntoCell(MarkForm->WeftStringGrid, 0, 0, "2");
        QTest::mouseClick(MarkForm->OKBtn, Qt::LeftButton);
        seen.push_back(designer->Weave);
        QTest::mouseClick(MarkForm->CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(designer->sbCommon, Qt::LeftButton);
    EXPECT_EQ(MarkForm, nullptr);
    EXPECT_TRUE(openBetween);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(std::pair(seen[0].Width, seen[0].Height), std::pair(2, 2));
    EXPECT_NE(seen[0].At(0, 0), seen[0].At(1, 0)); // plain: neighbours opposite
    EXPECT_EQ(seen[0].At(0, 0), seen[0].At(1, 1));
    ASSERT_EQ(std::pair(seen[1].Width, seen[1].Height), std::pair(4, 4));
    // The twill: two up, two down on every pick, each pick the one before
    // moved by one end, always the same way.
    const TWeaveGrid& twill = seen[1];
    auto movedBy = [&](int step) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (twill.At(x, y) != twill.At((x + step) % 4, (y + 1) % 4)) return false;
        return true;
    };
    EXPECT_TRUE(movedBy(1) || movedBy(3));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(twill.At(0, y) + twill.At(1, y) + twill.At(2, y) + twill.At(3, y), 2) << y;
    EXPECT_EQ(designer->Weave, seen[1]);
    EXPECT_EQ(designer->EditCol->GetIntValue(), 4);
    // Each OK was a step of its own.
    designer->UndoRedo(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(designer->Weave, seen[0]);
    designer->UndoRedo(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(designer->Weave, blank);
}

// Detail mode at the largest size: the weave, its threading and its lifting
// plan are all laid out inside the scroll box, which needs no bars of its
// own; the views' own bars scroll the weave and the plans.
TEST_F(WeaveStoryTest, DetailModeAtTheLargestSizeKeepsThePlansInView) {
    TMainForm form;
    form.resize(1600, 1000);
    TTextureDesignForm* designer = OpenDesigner(form);
    ASSERT_NE(designer, nullptr);
    for (TNumEdit* edit : {designer->EditCol, designer->EditRow}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "999");
    }
    QTest::mouseClick(designer->rgModeDetail, Qt::LeftButton);
    QTest::mouseClick(designer->rzbtnRun, Qt::LeftButton);
    Flush();
    ASSERT_EQ(std::pair(designer->DetailWeave.Width, designer->DetailWeave.Height),
              std::pair(999, 999));
    QScrollArea* box = designer->DetailScrollBox;
    ASSERT_TRUE(box->isVisible());
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    const QRect shown = box->viewport()->rect();
    for (QWidget* view :
         {static_cast<QWidget*>(designer->CenterImage), static_cast<QWidget*>(designer->LiftImage),
          static_cast<QWidget*>(designer->DrawImage), static_cast<QWidget*>(designer->CScrollBarH),
          static_cast<QWidget*>(designer->CScrollBarV),
          static_cast<QWidget*>(designer->DScrollBarV)}) {
        const QRect at(view->mapTo(box->viewport(), QPoint(0, 0)), view->size());
        EXPECT_TRUE(shown.contains(at)) << view->metaObject()->className() << " at " << at.x()
                                        << "," << at.y() << " " << at.width() << "x" << at.height()
                                        << " outside " << shown.width() << "x" << shown.height();
        EXPECT_GE(at.width(), 10);
        EXPECT_GE(at.height(), 10);
    }
    // The threading shows shafts enough to work on, the lifting plan too.
    EXPECT_GE(designer->DrawImage->height(), 60);
    EXPECT_GE(designer->LiftImage->width(), 60);
    // The weave view's bars reach every end and pick.
    EXPECT_TRUE(designer->CScrollBarH->isEnabled());
    EXPECT_EQ(designer->CScrollBarH->maximum(), (9990 - designer->CenterImage->width()) / 10);
    EXPECT_EQ(designer->CScrollBarV->maximum(), (9990 - designer->CenterImage->height()) / 10);
}

// Keys pressed over the design while Texture Design is open, and owned by no
// shortcut, are the designer's undo and redo; the canvas does not see them.
TEST_F(WeaveStoryTest, KeysOverTheDesignUndoAndRedoTheDesignersSteps) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    TMainImageForm* design = NewDesign(form);
    form.TextureItemClick();
    Flush();
    TTextureDesignForm* designer = TextureDesignForm;
    ASSERT_NE(designer, nullptr);
    designer->sbDrawDot->click();
    ClickCell(designer->Image, 2, 3);
    ASSERT_EQ(designer->Weave.At(2, 3), 1);
    auto zoom = [&] {
        return std::pair(design->iMainImage->GetZoomIn(), design->iMainImage->GetZoomOut());
    };
    const auto zoomBefore = zoom();
    auto press = [&](int key, Qt::KeyboardModifiers shift) {
        QKeyEvent event(QEvent::KeyPress, key, shift);
        QCoreApplication::sendEvent(design->iMainImage, &event);
    };
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(designer->Weave.At(2, 3), 0);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(designer->Weave.At(2, 3), 1);
    // The canvas's own zoom key stays with the designer while it is open.
    press(Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(zoom(), zoomBefore);
    EXPECT_EQ(designer->Weave.At(2, 3), 1);
}

// Closing a design from its tab leaves the designer on the design still
// open; closing the last one ends the mode and closes the designer.
TEST_F(WeaveStoryTest, ClosingTheLastDesignClosesTheDesigner) {
    TMainForm form;
    ASSERT_NE(OpenDesigner(form), nullptr);
    ASSERT_EQ(form.DesignWindows().size(), 2);
    auto closeCurrentTab = [&form] {
        TestPrompter().Answer(mrNo); // a modified design asks; its changes go
        QWidget* button = form.rztabctrlCanvas->tabButton(form.rztabctrlCanvas->currentIndex(),
                                                          QTabBar::RightSide);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        Flush();
        TestPrompter().Clear();
    };
    closeCurrentTab();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    EXPECT_NE(TextureDesignForm, nullptr);
    EXPECT_EQ(form.MainMode, 3);
    closeCurrentTab();
    EXPECT_TRUE(form.DesignWindows().isEmpty());
    EXPECT_EQ(TextureDesignForm, nullptr);
    EXPECT_EQ(form.MainMode, 0);
    EXPECT_FALSE(form.TextureItem->isEnabled());
}

} // namespace

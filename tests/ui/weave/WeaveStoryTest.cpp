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
#include "NumEdit.h"
#include "Plan.h"
#include "TPWeaveImage.h"
#include "Texture.h"
#include "TextureArrange.h"
#include "TextureArrange_F.h"
#include "TextureDesign_F.h"
#include "Texture_F.h"
#include "WeaveLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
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
        CanvasInfo info;
        SetCanvasInfo(info, cstUserDefined, 48, 40);
        auto* design = new TMainImageForm();
        EXPECT_EQ(design->InitForm(info), 0u);
        form.MdiArea()->setActiveSubWindow(design);
        form.UpdateMenuState();
        MakeTwillDesign(*design);
        return design;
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

} // namespace

// The design window and the Full View inside the main window: the Full View
// made at start follows the active design, the floating main menu takes the
// ruler's mark mode, and the recent files list a design that was closed.
#include "CanvasInfo.h"
#include "Configuration.h"
#include "FileHistory.h"
#include "FramePlugIns.h"
#include "FrameTestSupport.h"
#include "FullView.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace {

class DesignInFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        RegisterFullView();
        folder_ = sandbox_.Root() + "/designs";
        QDir().mkpath(folder_);
    }

    QString folder_;
};

TEST_F(DesignInFrameTest, FullViewFollowsTheActiveDesign) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    ASSERT_NE(FullViewForm, nullptr);
    EXPECT_EQ(form.FullViewForm.data(), FullViewForm);
    form.show();
    FullViewForm->show();
    form.FormActivate(); // the first design
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* first = form.DesignWindows()[0];
    form.UpdateMenuState();
    EXPECT_EQ(FullViewForm->docImage, first->iMainImage);

    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 300, 200);
    auto* second = new TMainImageForm();
    ASSERT_EQ(second->InitForm(info), 0u);
    form.MdiArea()->setActiveSubWindow(second);
    form.UpdateMenuState();
    EXPECT_EQ(CurrentMainImageForm(), second);
    EXPECT_EQ(FullViewForm->docImage, second->iMainImage);

    // The mark mode of the ruler is the floating main menu's mode 7.
    second->Visible1->setChecked(false);
    second->Visible1Click();
    second->vertIndexMarks[0] = 10;
    second->vertIndexCount = 1;
    second->iMainImageMouseMove(Qt::NoModifier, 11, 5);
    EXPECT_EQ(MainMenuForm->ToolMode, 7);
    second->iMainImageMouseMove(Qt::NoModifier, 100, 5);
    EXPECT_EQ(MainMenuForm->ToolMode, 0);

    second->close();
    Flush();
    form.UpdateMenuState();
    EXPECT_EQ(CurrentMainImageForm(), first);
    EXPECT_EQ(FullViewForm->docImage, first->iMainImage);
}

TEST_F(DesignInFrameTest, ASavedDesignClosedGoesFirstInTheRecentFiles) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 24, 16);
    auto* window = new TMainImageForm();
    ASSERT_EQ(window->InitForm(info), 0u);
    ASSERT_EQ(form.FMOnSave(folder_, "recent.trl", 1, 2), 0u);
    window->close();
    Flush();
    ASSERT_NE(FileHistory, nullptr);
    ASSERT_FALSE(FileHistory->Entries().empty());
    EXPECT_EQ(FileHistory->Entries()[0].FileName, "recent.trl");
    EXPECT_EQ(FileHistory->Entries()[0].BytesPerPixel, 16);
    // Picked from the list, it opens again.
    ASSERT_FALSE(FileHistory->Items().empty());
    FileHistory->Items()[0]->trigger();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    EXPECT_EQ(form.DesignWindows()[0]->designFileName, "recent.trl");
    EXPECT_TRUE(TestPrompter().shown().empty());
}

} // namespace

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
#include "Plan.h"
#include "StatusProgress.h"
#include "StringTable.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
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

// Where a design window may lie: inside the area, clear of the tool
// windows at its right.
void ExpectClearOfTheToolWindows(const QWidget* widget, const char* what) {
    const QRect shown(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    for (const QWidget* tool :
         {static_cast<const QWidget*>(FullViewForm), static_cast<const QWidget*>(MainMenuForm)})
        EXPECT_FALSE(shown.intersects(tool->frameGeometry()))
            << what << " under " << tool->objectName().toStdString();
}

void ExpectWhole(const TMainImageForm* design, const QMdiArea* area) {
    const QWidget* viewport = area->viewport();
    const QRect room = viewport->rect();
    EXPECT_TRUE(room.contains(QRect(design->mapTo(viewport, QPoint(0, 0)), design->size())))
        << design->designFileName.toStdString();
    // The bottom row and the right bar show in full.
    for (const QWidget* part :
         {static_cast<const QWidget*>(design->sbUnit), static_cast<const QWidget*>(design->sbHorz),
          static_cast<const QWidget*>(design->sbZoomIn)}) {
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(room.contains(QRect(part->mapTo(viewport, QPoint(0, 0)), part->size())))
            << part->objectName().toStdString();
    }
}

// A new design larger than the area fits inside it; Cascade keeps every
// window whole; a maximised window keeps its buttons clear of the Full View
// and the floating main menu.
TEST_F(DesignInFrameTest, DesignWindowsFitTheAreaCascadeAndMaximiseClearOfTheToolWindows) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    // As large as the screen lets it be: the tool windows stay on the screen.
    form.resize(QSize(1100, 800).boundedTo(form.screen()->availableGeometry().size()));
    form.show();
    form.FormActivate(); // an A4 canvas, larger than the area
    QCoreApplication::processEvents();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* big = form.DesignWindows()[0];
    ExpectWhole(big, form.MdiArea());
    ExpectClearOfTheToolWindows(big, "the new window");

    CanvasInfo info;
    SetCanvasInfo(info, cstUserDefined, 300, 200);
    auto* small = new TMainImageForm();
    ASSERT_EQ(small->InitForm(info), 0u);
    const QSize smallClient = small->widget()->size();
    form.WCascadeItemClick();
    QCoreApplication::processEvents();
    for (TMainImageForm* design : form.DesignWindows()) {
        ExpectWhole(design, form.MdiArea());
        EXPECT_GT(design->widget()->height(), 200) << design->designFileName.toStdString();
        EXPECT_TRUE(design->sbHorz->isVisible());
        EXPECT_TRUE(design->rect().contains(
            QRect(design->sbHorz->mapTo(design, QPoint(0, 0)), design->sbHorz->size())));
    }
    EXPECT_EQ(small->widget()->size(), smallClient);

    big->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(big->isMaximized());
    for (const QWidget* button :
         {static_cast<const QWidget*>(big->sbZoomIn), static_cast<const QWidget*>(big->sbZoomOut),
          static_cast<const QWidget*>(big->sbGrid), static_cast<const QWidget*>(big->sbRuler),
          static_cast<const QWidget*>(big->sbFrontBack)})
        ExpectClearOfTheToolWindows(button, button->objectName().toLatin1().constData());
    ExpectClearOfTheToolWindows(big, "the maximised window");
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

// The progress blocks of the status bar are gone when the work ends, on
// every road: after F turns the cloth over, and over again, the panel shows
// no block.
TEST_F(DesignInFrameTest, NoProgressBlockStaysAfterTheClothIsTurned) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.resize(1400, 1000);
    form.show();
    form.OpenFile(QStringLiteral(QUILBA_TREE "/Samples"), "Gingham.trl");
    ASSERT_EQ(form.DesignWindows().size(), 1);
    TMainImageForm* design = form.DesignWindows()[0];
    ASSERT_TRUE(design->plan->IsWoven());
    ASSERT_NE(MainProgress, nullptr);
    const QRect panel(MainProgress->PanelLeft(), 4, MainProgress->PanelWidth(), 13);
    const auto blocksShown = [&] {
        const QImage shot = form.StatusBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int navy = 0;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right() && x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (TStatusProgress::kBlockColor & 0xFFFFFF))
                    ++navy;
        return navy;
    };
    Flush();
    EXPECT_EQ(blocksShown(), 0) << "after the opening";
    for (int turn = 1; turn <= 3; ++turn) {
        // The user looks before turning: the work that showed last is long over.
        QTest::qWait(int(TStatusProgress::kFirstShowMs) + 50);
        QTest::mouseClick(design->sbFrontBack, Qt::LeftButton);
        EXPECT_EQ(design->ShownSide(), turn % 2);
        Flush();
        EXPECT_EQ(blocksShown(), 0) << "after turn " << turn;
    }
}

} // namespace

namespace {

// A design whose product data cannot be read opens without it, and one
// message, once the window is up, says so and names the file.
TEST_F(DesignInFrameTest, AnOpenThatLeavesProductDataOutSaysSoOnce) {
    const QString path = folder_ + "/cut.trl";
    QByteArray bytes = ReadTestFile(QStringLiteral(QUILBA_TREE "/Samples/Gingham.trl"));
    ASSERT_GT(bytes.size(), 100);
    bytes.chop(7);
    WriteTestFile(path, bytes);
    TMainForm form;
    ASSERT_TRUE(form.Created());
    TestPrompter().Clear();
    form.OpenFile(folder_, "cut.trl");
    Flush();
    ASSERT_EQ(form.DesignWindows().size(), 1);
    EXPECT_TRUE(form.DesignWindows()[0]->plan->IsWoven());
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    const QString text = TestPrompter().shown()[0].text;
    EXPECT_TRUE(text.startsWith(MessageTable().GetString(122))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(path)) << text.toStdString();
}

} // namespace

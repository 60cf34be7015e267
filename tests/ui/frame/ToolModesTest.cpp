// The floating main menu's tool modes in the main window: the transitions
// between the modes, the question of the main window's mode, requests that
// mode windows post, the colourway guard, the keys and the colour pick that
// reach the modes, and New.
#include "ToolModes.h"
#include "CanvasInfo.h"
#include "DesignBuilder.h"
#include "FramePlugIns.h"
#include "FrameTestSupport.h"
#include "FullView.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "MorvatBitmap.h"
#include "OneRepeat_F.h"
#include "Plan.h"
#include "Settings.h"
#include "SimpleWindow_F.h"
#include "TPWeaveImage.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "Weaving_F.h"
#include "WorkArea.h"
#include "YarnArrange.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

class ToolModesTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        RegisterFullView();
        // Every mode records what the menu asks of it.
        for (int mode = 1; mode <= 5; ++mode) {
            TToolModeEntry& entry = FramePlugIns().ToolModes[size_t(mode)];
            entry.Open = [this, mode](QWidget*) {
                log_.push_back("open " + std::to_string(mode));
                return opens_;
            };
            entry.Close = [this, mode] { log_.push_back("close " + std::to_string(mode)); };
            entry.Request = [this, mode](int code) {
                log_.push_back("request " + std::to_string(mode) + " " + std::to_string(code));
            };
            entry.KeyDown = [this, mode](int& key, Qt::KeyboardModifiers) {
                log_.push_back("key " + std::to_string(mode) + " " + std::to_string(key));
            };
        }
    }

    QToolButton* Button(int mode) const {
        switch (mode) {
        case 1:
            return MainMenuForm->sbYarn;
        case 2:
            return MainMenuForm->sbTexture;
        case 3:
            return MainMenuForm->sbWeaving;
        case 4:
            return MainMenuForm->sbWindow;
        default:
            return MainMenuForm->sbColor;
        }
    }

    std::vector<std::string> log_;
    bool opens_ = true;
};

TEST_F(ToolModesTest, TheModeButtonsFollowTheTransitionTable) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    form.FormActivate(); // a new design
    ASSERT_NE(CurrentMainImageForm(), nullptr);
    // Colourways need a woven design; the others open on any design.
    struct Step {
        int click;
        int modeAfter;
        std::vector<std::string> calls;
    };
    const Step steps[] = {
        {1, 1, {"open 1"}},
        {1, 0, {"close 1"}}, // a second click leaves the mode
        {2, 2, {"open 2"}},
        {3, 3, {"close 2", "open 3"}},
        {4, 4, {"close 3", "open 4"}},
        {1, 1, {"close 4", "open 1"}},
        {4, 4, {"close 1", "open 4"}},
        {4, 0, {"close 4"}},
    };
    for (const Step& step : steps) {
        log_.clear();
        Button(step.click)->click();
        EXPECT_EQ(MainMenuForm->ToolMode, step.modeAfter) << "click " << step.click;
        EXPECT_EQ(log_, step.calls) << "click " << step.click;
        for (int mode = 1; mode <= 5; ++mode)
            EXPECT_EQ(Button(mode)->isChecked(), mode == step.modeAfter) << "button " << mode;
    }

    // A mode whose windows do not open leaves no mode and no button down.
    opens_ = false;
    log_.clear();
    MainMenuForm->sbTexture->click();
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_FALSE(MainMenuForm->sbTexture->isChecked());
    // Without an entry the button says nothing and changes nothing.
    FramePlugIns().ToolModes[2] = TToolModeEntry{};
    MainMenuForm->sbTexture->click();
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_FALSE(MainMenuForm->sbTexture->isChecked());
    EXPECT_TRUE(TestPrompter().shown().empty());
}

TEST_F(ToolModesTest, CancellingTheMainModesQuestionKeepsEverything) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.FormActivate();
    MainMenuForm->sbYarn->click();
    ASSERT_EQ(MainMenuForm->ToolMode, 1);
    form.MainMode = 3; // the weave designer is open
    log_.clear();
    TestPrompter().Answer(IDCANCEL);
    MainMenuForm->sbWeaving->click();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(form.MainMode, 3);
    EXPECT_EQ(MainMenuForm->ToolMode, 1);
    EXPECT_TRUE(MainMenuForm->sbYarn->isChecked());
    EXPECT_FALSE(MainMenuForm->sbWeaving->isChecked());
    EXPECT_TRUE(log_.empty());
    form.MainMode = 0;
}

TEST_F(ToolModesTest, ARequestIsHandledAfterThePostingHandlerAndThenClosesTheMode) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.FormActivate();
    MainMenuForm->sbWeaving->click();
    ASSERT_EQ(MainMenuForm->ToolMode, 3);
    log_.clear();
    QMetaObject::invokeMethod(MainMenuForm, "WMUserCommand", Qt::QueuedConnection, Q_ARG(int, 6));
    // Nothing happens inside the posting handler.
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(MainMenuForm->ToolMode, 3);
    Flush();
    EXPECT_EQ(log_, (std::vector<std::string>{"request 3 6", "close 3"}));
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_FALSE(MainMenuForm->sbWeaving->isChecked());
}

TEST_F(ToolModesTest, ColourwaysNeedADesignWovenSinceItsLastEdit) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.FormActivate(); // a new canvas: nothing woven
    MainMenuForm->sbColor->click();
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(TestPrompter().shown()[0].text, MainMenuForm->MenuTexts.GetString(10));
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_FALSE(MainMenuForm->sbColor->isChecked());
    EXPECT_TRUE(log_.empty());
}

TEST_F(ToolModesTest, KeysReachTheOpenModeAndAAndSZoomInEveryMode) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.FormActivate();
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    MainMenuForm->sbTexture->click();
    log_.clear();
    int key = Qt::Key_Z;
    MainMenuForm->CanvasKeyDown(design, key, Qt::ControlModifier);
    EXPECT_EQ(log_, (std::vector<std::string>{"key 2 " + std::to_string(int(Qt::Key_Z))}));
    const int zoomIn = design->iMainImage->ZoomIn;
    key = Qt::Key_A;
    MainMenuForm->CanvasKeyDown(design, key, Qt::NoModifier);
    EXPECT_EQ(key, 0);
    EXPECT_GT(design->iMainImage->ZoomIn, zoomIn);
    EXPECT_EQ(log_.size(), 1u); // the zoom key does not reach the mode

    // With no mode, Ctrl+A takes the whole canvas as the work area and
    // Ctrl+D takes it away.
    MainMenuForm->CloseMode();
    key = Qt::Key_A;
    MainMenuForm->CanvasKeyDown(design, key, Qt::ControlModifier);
    ASSERT_NE(design->workArea->Mask, nullptr);
    EXPECT_EQ(design->workArea->Bounds,
              QRect(0, 0, design->iMainImage->Bitmap->Width, design->iMainImage->Bitmap->Height));
    key = Qt::Key_D;
    MainMenuForm->CanvasKeyDown(design, key, Qt::ControlModifier);
    EXPECT_EQ(design->workArea->Mask, nullptr);
    EXPECT_TRUE(design->workArea->CanUndo());
}

// Keys pressed in a tool window over the main window (an editor) reach the
// design as its own keys do; a text field keeps them; a click on a control
// that takes no text ends the typing.
TEST_F(ToolModesTest, KeysInAToolWindowReachTheDesignAndFieldsKeepTheirs) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    form.FormActivate();
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    MainMenuForm->sbTexture->click();
    log_.clear();
    QWidget editor(&form, Qt::Tool);
    auto* layout = new QVBoxLayout(&editor);
    auto* slot = new QPushButton(QStringLiteral("Slot"), &editor);
    auto* field = new QLineEdit(&editor);
    auto* caption = new QLabel(QStringLiteral("Name"), &editor);
    layout->addWidget(slot);
    layout->addWidget(field);
    layout->addWidget(caption);
    userinput::ShowActive(&editor);

    userinput::ClickOn(slot);
    const int zoom = design->iMainImage->ZoomIn;
    userinput::Press(Qt::Key_A);
    EXPECT_GT(design->iMainImage->ZoomIn, zoom);
    userinput::Press(Qt::Key_Z, Qt::ControlModifier); // the Ctrl key goes first, as it is pressed
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "key 2 " + std::to_string(int(Qt::Key_Z)));
    const size_t keys = log_.size();

    userinput::ClickOn(field);
    const int zoomed = design->iMainImage->ZoomIn;
    userinput::Type(QStringLiteral("AS"));
    EXPECT_EQ(field->text(), "AS");
    EXPECT_EQ(design->iMainImage->ZoomIn, zoomed);
    EXPECT_EQ(log_.size(), keys); // typed text reaches no mode

    userinput::ClickOn(caption);
    EXPECT_NE(userinput::Focused(), field);
    userinput::Press(Qt::Key_S);
    EXPECT_LT(design->iMainImage->ZoomIn, zoomed);
    EXPECT_EQ(field->text(), "AS");
}

TEST_F(ToolModesTest, TheColourPickTakesTheYarnUnderThePointerOrIndexOne) {
    ASSERT_TRUE(QFileInfo(kSampleFolder + "/Gingham.trl").isFile());
    std::vector<int> chosen;
    FramePlugIns().CreatePalette = [&](QWidget*) { return new QWidget(); };
    FramePlugIns().PaletteSetChoiceIndex = [&](QWidget*, uint8_t index) {
        chosen.push_back(index);
    };
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.OpenFile(kSampleFolder, QStringLiteral("Gingham.trl"));
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    ASSERT_TRUE(design->plan->IsWoven());
    const int expected = design->YarnPaletteIndexAt(5, 5);
    ASSERT_GE(expected, 0);

    chosen.clear();
    EXPECT_TRUE(MainMenuForm->CanvasMouseDown(design, Qt::MiddleButton, {}, 5, 5));
    EXPECT_TRUE(MainMenuForm->CanvasMouseDown(design, Qt::LeftButton, Qt::ShiftModifier, 5, 5));
    // A plain left click picks nothing; outside the canvas index 1.
    EXPECT_TRUE(MainMenuForm->CanvasMouseDown(design, Qt::LeftButton, {}, 5, 5));
    EXPECT_TRUE(MainMenuForm->CanvasMouseDown(design, Qt::MiddleButton, {}, -1, 5));
    EXPECT_TRUE(MainMenuForm->CanvasMouseDown(
        design, Qt::MiddleButton, {}, 5, design->iMainImage->Bitmap->Height));
    EXPECT_EQ(chosen, (std::vector<int>{expected, expected, 1, 1}));

    // A yarn map that outlived its yarns: the stale code picks index 1.
    design->plan->yarnArrange->ClearSlots();
    chosen.clear();
    MainMenuForm->CanvasMouseDown(design, Qt::MiddleButton, {}, 5, 5);
    EXPECT_EQ(chosen, std::vector<int>{1});

    // In a mode the pick still works and the design does not act itself.
    MainMenuForm->sbYarn->click();
    chosen.clear();
    EXPECT_FALSE(MainMenuForm->CanvasMouseDown(design, Qt::MiddleButton, {}, 5, 5));
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(ToolModesTest, NewGivesTheDesignAFreshPlanAndABlankCanvas) {
    ASSERT_TRUE(QFileInfo(kSampleFolder + "/Gingham.trl").isFile());
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.OpenFile(kSampleFolder, QStringLiteral("Gingham.trl"));
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    ASSERT_TRUE(design->plan->IsReady());
    design->SelectWholeCanvas();
    TestPrompter().Answer(mrOk);
    MainMenuForm->sbNew->click();
    ASSERT_NE(design->plan, nullptr);
    EXPECT_FALSE(design->plan->IsWoven());
    EXPECT_FALSE(design->plan->IsReady());
    EXPECT_EQ(design->workArea->Mask, nullptr);
    EXPECT_TRUE(design->workArea->CanUndo());
    // Every pixel takes the background colour of palette entry 1.
    TMorvatBitmap& body = *design->iMainImage->Bitmap;
    const uint32_t first = body.GetPixel(0, 0);
    EXPECT_EQ(body.GetPixel(body.Width - 1, body.Height - 1), first);
    EXPECT_EQ(body.GetPixel(body.Width / 2, body.Height / 3), first);
}

} // namespace

namespace {

// The weaving mode and the window tool as the program registers them.
class WeavingModeTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        RegisterFullView();
        RegisterWeavingToolModes();
    }
};

TEST_F(WeavingModeTest, WeavingThroughTheDialogReweavesTheDesignAndClosesTheMode) {
    ASSERT_TRUE(QFileInfo(kSampleFolder + "/Gingham.trl").isFile());
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.resize(1400, 1000);
    form.show();
    form.FormActivate(); // the first activation's new canvas comes first
    form.OpenFile(kSampleFolder, QStringLiteral("Gingham.trl"));
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    const std::vector<uint16_t> before = testdesign::Pixels(*design->iMainImage->Bitmap);

    MainMenuForm->sbWeaving->click();
    ASSERT_EQ(MainMenuForm->ToolMode, 3);
    QPointer<TWeavingForm> dialog = WeavingForm;
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    // Type B weaves another face of the same yarns.
    const int wovenEffect = design->plan->option.wovenEffect;
    dialog->rgWovenEffectItems->button(wovenEffect == 2 ? 0 : 2)->setChecked(true);
    dialog->btnOK->click();
    // The dialog is still there until the request runs.
    EXPECT_FALSE(dialog.isNull());
    Flush();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(WeavingForm, nullptr);
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_EQ(design->plan->option.wovenEffect, wovenEffect == 2 ? 0 : 2);
    EXPECT_TRUE(design->Modified());
    EXPECT_NE(testdesign::Pixels(*design->iMainImage->Bitmap), before);
}

// The paints of the fabric once it is woven anew, and the Weaving window
// hidden, in their order.
class PaintAndHideLog : public QObject {
public:
    PaintAndHideLog(QWidget* fabric, QWidget* dialog, std::function<bool()> woven)
        : fabric_(fabric), dialog_(dialog), woven_(std::move(woven)) {
        fabric->installEventFilter(this);
        dialog->installEventFilter(this);
    }
    std::vector<std::string> events;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fabric_ && event->type() == QEvent::Paint && woven_())
            events.push_back("new fabric painted");
        if (watched == dialog_ && event->type() == QEvent::Hide) events.push_back("dialog hidden");
        return false;
    }

private:
    QObject* fabric_;
    QObject* dialog_;
    std::function<bool()> woven_;
};

TEST_F(WeavingModeTest, TheNewFabricIsPaintedBeforeTheWeavingWindowCloses) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.resize(1400, 1000);
    form.show();
    form.FormActivate();
    form.OpenFile(kSampleFolder, QStringLiteral("Gingham.trl"));
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    userinput::ShowActive(MainMenuForm);
    userinput::ClickOn(MainMenuForm->sbWeaving);
    ASSERT_NE(WeavingForm, nullptr);
    QPointer<TWeavingForm> dialog = WeavingForm;
    userinput::ShowActive(dialog);
    const int32_t newTension = design->plan->option.tension == 30 ? 40 : 30;
    userinput::TypeOver(dialog->spTension, QString::number(newTension));
    Flush();
    PaintAndHideLog log(design->iMainImage, dialog,
                        [&] { return design->plan->option.tension == newTension; });

    userinput::ClickOn(dialog->btnOK);
    Flush();
    EXPECT_EQ(design->plan->option.tension, newTension);
    // Closing the window uncovers the main window and moves the pointer:
    // the new fabric is not kept waiting for that.
    log.events.resize(std::min<size_t>(log.events.size(), 2));
    EXPECT_EQ(log.events, (std::vector<std::string>{"new fabric painted", "dialog hidden"}));
}

TEST_F(WeavingModeTest, OneRepeatOpensItsWindowAndClosesTheWeavingMode) {
    ASSERT_TRUE(QFileInfo(kSampleFolder + "/Gingham.trl").isFile());
    WriteTestFile(StatusIniPath(), "[Printing]\nDPI=600\n");
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.resize(1400, 1000);
    form.show();
    form.FormActivate(); // the first activation's new canvas comes first
    form.OpenFile(kSampleFolder, QStringLiteral("Gingham.trl"));
    ASSERT_NE(CurrentMainImageForm(), nullptr);
    MainMenuForm->sbWeaving->click();
    ASSERT_NE(WeavingForm, nullptr);
    ASSERT_TRUE(WeavingForm->btnOneRepeat->isEnabled());
    WeavingForm->btnOneRepeat->click();
    Flush();
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    ASSERT_NE(OneRepeatForm, nullptr);
    EXPECT_TRUE(OneRepeatForm->isVisible());
    EXPECT_EQ(OneRepeatForm->windowTitle(), QStringLiteral("One Repeat  (600 DPI)"));
    EXPECT_EQ(OneRepeatForm->WarpImage->Bitmap->Height, 120);
    EXPECT_EQ(OneRepeatForm->WeftImage->Bitmap->Width, 120);
    const TMorvatBitmap& repeat = *OneRepeatForm->OneRepeatImage->Bitmap;
    EXPECT_GT(repeat.Width, 0);
    EXPECT_EQ(OneRepeatForm->WarpImage->Bitmap->Width, repeat.Width);
    // The vertical bar at its bottom end shows the repeat's bottom row.
    OneRepeatForm->sbVert->setValue(OneRepeatForm->sbVert->maximum());
    EXPECT_EQ(OneRepeatForm->OneRepeatImage->PositionY, 0);
    delete OneRepeatForm;
}

TEST_F(WeavingModeTest, TheWindowToolCutsACircleAndFullClosesTheMode) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    form.FormActivate();
    TMainImageForm* design = CurrentMainImageForm();
    ASSERT_NE(design, nullptr);
    MainMenuForm->sbWindow->click();
    ASSERT_EQ(MainMenuForm->ToolMode, 4);
    ASSERT_NE(SimpleWindowForm, nullptr);
    EXPECT_EQ(SimpleWindowForm->parentWidget(), MainMenuForm);
    EXPECT_GT(MainMenuForm->height(), MainMenuForm->NormalClientHeight);
    // After a click on the window tool's own button its keys still work:
    // they are the design's keys.
    userinput::ShowActive(MainMenuForm);
    userinput::ClickOn(SimpleWindowForm->sbShapeRectangle);
    userinput::Press(Qt::Key_4);
    EXPECT_EQ(SimpleWindowForm->ShapeKind, 3);
    const int zoom = design->iMainImage->ZoomIn;
    userinput::Press(Qt::Key_A);
    EXPECT_GT(design->iMainImage->ZoomIn, zoom);
    userinput::Press(Qt::Key_S);
    EXPECT_FALSE(MainMenuForm->CanvasMouseDown(design, Qt::LeftButton, {}, 10, 10));
    EXPECT_FALSE(MainMenuForm->CanvasMouseMove(design, {}, 40, 30));
    EXPECT_FALSE(MainMenuForm->CanvasMouseDown(design, Qt::LeftButton, {}, 40, 30));
    ASSERT_NE(design->workArea->Mask, nullptr);
    EXPECT_EQ(design->workArea->Bounds.width(), 21);
    userinput::Press(Qt::Key_A, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(MainMenuForm->ToolMode, 0);
    EXPECT_EQ(SimpleWindowForm, nullptr);
    EXPECT_EQ(MainMenuForm->height(), MainMenuForm->NormalClientHeight);
    EXPECT_EQ(design->workArea->Bounds,
              QRect(0, 0, design->iMainImage->Bitmap->Width, design->iMainImage->Bitmap->Height));
}

} // namespace

// The windows of the main window's modes (the yarn maker, the weave
// designer) closed by their close boxes: the program asks first, as every
// other road out of a mode does, and Cancel keeps the window and the work
// in it; the mode's menu item brings its window back to the front.
#include "ProgramWindowsSetUp.h"
#include "Configuration.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "Main.h"
#include "MainMenu.h"
#include "Palette.h"
#include "ProgramWindows.h"
#include "TestEnvironment.h"
#include "TextureDesign_F.h"
#include "UserInput.h"
#include "YarnDesign_F.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace {

void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The close box of a window's frame: the window system asks the window
// to close.
bool CloseBox(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window, &close); // as the toolkit delivers it, spontaneous
    Flush();
    return close.isAccepted();
}

// The scripted answers, given as the program's question box gives them: the
// box belongs to the main window, which is the active one when it goes.
class MainWindowQuestions : public ScriptedPrompter {
public:
    QWidget* main = nullptr;
    int MessageBox(const QString& text, const QString& caption, uint32_t flags) override {
        main->activateWindow();
        Flush();
        return ScriptedPrompter::MessageBox(text, caption, flags);
    }
};

class ModeWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        SetUpProgramWindows(sandbox_, QStringLiteral("English"));
    }
    void TearDown() override {
        SetPrompter(&TestPrompter());
        FramePlugIns() = TFramePlugIns{};
        TestPrompter().Clear();
        Flush();
    }

    TestSandbox sandbox_;
};

} // namespace

TEST_F(ModeWindowsTest, TheCloseBoxOfAModesWindowAsksAndCancelKeepsTheWork) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    MainWindowQuestions questions;
    questions.main = &form;
    SetPrompter(&questions);
    form.show();
    form.FormActivate(); // a new design
    Flush();
    struct Mode {
        const char* name;
        QAction* TMainForm::*item;
        int mode;
        std::function<QWidget*()> window;
    };
    const Mode modes[] = {
        {"yarn maker", &TMainForm::YYarnMakerItem, 1, [] { return YarnDesignForm; }},
        {"weave designer", &TMainForm::TextureItem, 3, [] { return TextureDesignForm; }},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        questions.Clear();
        (form.*m.item)->trigger();
        Flush();
        QWidget* window = m.window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        ASSERT_EQ(form.MainMode, m.mode);

        questions.Answer(IDCANCEL);
        EXPECT_FALSE(CloseBox(window));
        ASSERT_EQ(questions.shown().size(), 1u);
        EXPECT_EQ(questions.shown()[0].text, form.MainTexts.GetString(m.mode == 1 ? 0x4A : 0x3D));
        EXPECT_EQ(m.window(), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(form.MainMode, m.mode);
        // The question belonged to the main window: the kept one is in front.
        EXPECT_EQ(QApplication::activeWindow(), window);

        // Left behind the main window, the menu brings it back, asking nothing.
        form.activateWindow();
        Flush();
        ASSERT_EQ(QApplication::activeWindow(), &form);
        (form.*m.item)->trigger();
        Flush();
        EXPECT_EQ(m.window(), window);
        EXPECT_EQ(QApplication::activeWindow(), window);
        EXPECT_EQ(questions.shown().size(), 1u);

        questions.Answer(IDOK);
        EXPECT_TRUE(CloseBox(window));
        Flush();
        EXPECT_EQ(form.MainMode, 0);
        EXPECT_EQ(m.window(), nullptr);
        EXPECT_EQ(questions.shown().size(), 2u);
    }
    // Leaving from the menus asks once, not again at the windows' closing.
    questions.Clear();
    form.YYarnMakerItem->trigger();
    Flush();
    questions.Answer(IDOK);
    EXPECT_TRUE(form.LeaveMode(false));
    Flush();
    EXPECT_EQ(YarnDesignForm, nullptr);
    EXPECT_EQ(questions.shown().size(), 1u);
}

// The floating tool windows' buttons are single letters: their hints show
// while a mode's window is the active one, as while the main window is.
TEST_F(ModeWindowsTest, TheToolWindowsHintsShowWhileAModesWindowIsActive) {
    TMainForm form;
    ASSERT_TRUE(form.Created());
    form.show();
    form.FormActivate();
    Flush();
    ASSERT_NE(MainMenuForm, nullptr);
    ASSERT_NE(PaletteForm, nullptr);
    form.YYarnMakerItem->trigger();
    Flush();
    ASSERT_NE(YarnDesignForm, nullptr);
    // The pointer finds the tool windows where no other window lies.
    form.setGeometry(0, 0, 400, 300);
    YarnDesignForm->move(0, 0);
    YarnDesignForm->activateWindow();
    Flush();
    ASSERT_EQ(QApplication::activeWindow(), YarnDesignForm);
    for (QToolButton* button : {MainMenuForm->sbYarn, PaletteForm->sbCMYHLS}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QTest::mouseMove(button, button->rect().center());
        EXPECT_TRUE(QTest::qWaitFor(
            [button] { return QToolTip::isVisible() && QToolTip::text() == button->toolTip(); },
            3000));
        QTest::mouseMove(&form, QPoint(5, 5));
    }
    QToolTip::hideText();
    form.LeaveMode(true);
    Flush();
}

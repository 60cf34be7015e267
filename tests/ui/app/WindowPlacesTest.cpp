// Where the program's windows and questions open, on a laptop's 1366 x 768
// screen and on a full HD one: a question or a dialog opens centred on the
// main window whichever tool window the user clicked last; the tool windows
// stand in their column before a message about a damaged design shows; and
// the editors' windows open clear of the menu bar, the status bar and the
// windows beside them.
#include "Configuration.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "FullView.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "OwnDisplay.h"
#include "Palette.h"
#include "Printer_F.h"
#include "ProgramWindows.h"
#include "ProgramWindowsSetUp.h"
#include "QtPrompter.h"
#include "TestEnvironment.h"
#include "TextureArrange_F.h"
#include "TextureDesign_F.h"
#include "UserInput.h"
#include "YarnAccount_F.h"
#include "YarnArrange_F.h"
#include "YarnTable_F.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the events until done() holds, for five seconds at most.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Flush();
    }
    return done();
}

QRect ScreenArea(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// What the user sees of the modal window that comes while `act` runs: its
// class and its frame on the screen. Escape then closes it, as Cancel.
struct SeenModal {
    QString className;
    QRect frame;
};
SeenModal FirstModal(const std::function<void()>& act) {
    SeenModal seen;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (seen.className.isEmpty()) {
            seen.className = modal->metaObject()->className();
            seen.frame = modal->frameGeometry();
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    user.start();
    act();
    user.stop();
    Flush();
    return seen;
}

// Under the offscreen platform of the test run, a test that needs a window
// manager runs itself again on an Xvfb display with openbox; true when it
// did, its outcome checked here.
bool RanOnOwnDisplay(const char* test) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return false;
    int exitCode = -1;
    QString output;
    EXPECT_TRUE(RunOnOwnDisplay(QString::fromLatin1(test), exitCode, output, true))
        << "Xvfb or openbox could not be started (scripts/deps.sh installs them)";
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    return true;
}

void ExpectCentredOn(const QRect& inner, const QRect& outer, const std::string& what) {
    EXPECT_NEAR(inner.center().x(), outer.center().x(), 2) << what;
    EXPECT_NEAR(inner.center().y(), outer.center().y(), 2) << what;
}

// A scripted prompter that notes where the tool windows stand when it is
// asked.
class NotingPrompter : public ScriptedPrompter {
public:
    std::function<void()> OnAsked;
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption) override {
        if (OnAsked) OnAsked();
        return ScriptedPrompter::MessageDlg(text, type, buttons, caption);
    }
    int MessageBox(const QString& text, const QString& caption, uint32_t flags) override {
        if (OnAsked) OnAsked();
        return ScriptedPrompter::MessageBox(text, caption, flags);
    }
};

class WindowPlacesTest : public testing::Test {
protected:
    void SetUp() override {
        SetUpProgramWindows(sandbox_, QStringLiteral("English"));
        design_ = sandbox_.Root() + "/Gingham.trl";
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILBA_TREE "/Samples/Gingham.trl"), design_));
        QFile::setPermissions(design_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SetCommandLineArgument(design_);
    }
    void TearDown() override {
        SetPrompter(&TestPrompter());
        FramePlugIns() = TFramePlugIns{};
        SetCommandLineArgument(QString());
        TestPrompter().Clear();
        Flush();
    }

    // The program started as the user starts it, the sample open: the
    // frame is drawn, then its tool windows and the design follow.
    void Start(TMainForm& form) {
        ASSERT_TRUE(form.Created());
        form.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Flush();
        ASSERT_TRUE(WaitUntil([&] { return form.DesignWindows().size() == 1; }))
            << "the sample did not open";
        Flush();
    }

    // What a window covers that it must leave in view: the main window's
    // menu bar and status bar, and the other windows shown.
    static std::string Covered(QWidget* window, TMainForm& form) {
        QStringList covered;
        const QRect frame = window->frameGeometry();
        if (frame.intersects(ScreenArea(form.menuBar()))) covered << "the menu bar";
        if (frame.intersects(ScreenArea(form.statusBar()))) covered << "the status bar";
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other != &form && other->isVisible() &&
                !qobject_cast<QMenu*>(other) && other->windowType() != Qt::ToolTip &&
                frame.intersects(other->frameGeometry()))
                covered << other->metaObject()->className();
        return covered.join(", ").toStdString();
    }

    TestSandbox sandbox_;
    QString design_;
};

// The user changes a colour in the palette, clicks a tool window and closes
// the design or the program: the question comes up in the middle of the
// main window, not over the tool column, and Cancel keeps the design.
TEST_F(WindowPlacesTest, TheQuestionOnAChangedDesignOpensCentredOnTheMainWindow) {
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    Start(form);
    ASSERT_NE(PaletteForm, nullptr);
    userinput::ShowActive(PaletteForm);
    userinput::ClickOn(PaletteForm->sbCMYHLS);
    userinput::ClickOn(PaletteForm->rzSpinEditA);
    ASSERT_EQ(userinput::Focused(), PaletteForm->rzSpinEditA);
    userinput::TypeOver(PaletteForm->rzSpinEditA, "0");
    userinput::Press(Qt::Key_Tab);
    userinput::ClickOn(PaletteForm->sbCMYHLS);
    ASSERT_TRUE(form.DesignWindows()[0]->Modified());

    QtPrompter real;
    SetPrompter(&real);
    for (QWidget* tool : {static_cast<QWidget*>(FullViewForm), static_cast<QWidget*>(PaletteForm)})
        for (QAction* road : {form.FCloseItem, form.FExitItem}) {
            const std::string what = std::string(tool->metaObject()->className()) + ", " +
                                     road->text().remove('&').toStdString();
            userinput::ShowActive(tool);
            userinput::ClickOn(tool);
            const SeenModal question = FirstModal([&] { road->trigger(); });
            ASSERT_EQ(question.className, "QMessageBox") << what;
            ExpectCentredOn(question.frame, form.frameGeometry(), what);
            EXPECT_FALSE(question.frame.intersects(tool->frameGeometry())) << what;
            ASSERT_EQ(form.DesignWindows().size(), 1) << what << ": Cancel closed the design";
        }

    SetPrompter(&TestPrompter());
    TestPrompter().Answer(mrNo);
    form.FCloseItem->trigger();
    Flush();
    EXPECT_TRUE(form.DesignWindows().isEmpty());
}

// Ctrl+N, Ctrl+O and Ctrl+P pressed while the Full View has the focus open
// their dialogs in the middle of the main window.
TEST_F(WindowPlacesTest, DialogsOpenedFromTheFullViewOpenCentredOnTheMainWindow) {
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    Start(form);
    ASSERT_NE(FullViewForm, nullptr);
    const struct {
        Qt::Key key;
        const char* dialog;
    } cases[] = {
        {Qt::Key_N, "TNewCanvasForm"}, {Qt::Key_O, "TFileManagerForm"}, {Qt::Key_P, "TPrintForm"}};
    for (const auto& c : cases) {
        userinput::ShowActive(FullViewForm);
        userinput::ClickOn(FullViewForm->LabelZoom);
        const SeenModal dialog = FirstModal([&] { userinput::Press(c.key, Qt::ControlModifier); });
        ASSERT_EQ(dialog.className, c.dialog);
        ExpectCentredOn(dialog.frame, form.frameGeometry(), c.dialog);
    }
    EXPECT_EQ(form.DesignWindows().size(), 1);
}

// Started with a damaged design named on the command line, the program
// shows its message with the tool windows already in their column at the
// main window's right side, where they stay.
TEST_F(WindowPlacesTest, AMessageAtStartFindsTheToolWindowsInTheirColumn) {
    QFile damaged(design_);
    ASSERT_TRUE(damaged.resize(damaged.size() / 3));
    NotingPrompter noting;
    QRect fullViewAsked, paletteAsked, menuAsked;
    noting.OnAsked = [&] {
        if (!fullViewAsked.isNull()) return;
        fullViewAsked = FullViewForm->frameGeometry();
        paletteAsked = PaletteForm->frameGeometry();
        menuAsked = MainMenuForm->frameGeometry();
    };
    SetPrompter(&noting);
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    ASSERT_TRUE(form.Created());
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(WaitUntil([&] { return !noting.shown().empty(); }))
        << "no message about the damaged design";
    Flush();
    ASSERT_TRUE(form.DesignWindows().isEmpty());
    EXPECT_EQ(fullViewAsked, FullViewForm->frameGeometry());
    EXPECT_EQ(paletteAsked, PaletteForm->frameGeometry());
    EXPECT_EQ(menuAsked, MainMenuForm->frameGeometry());
    const QRect main = form.frameGeometry();
    EXPECT_NEAR(fullViewAsked.right(), main.right(), 8);
    EXPECT_FALSE(fullViewAsked.intersects(ScreenArea(form.menuBar())));
    EXPECT_NEAR(paletteAsked.right(), main.right(), 8);
}

// Under a window manager, which frames a window a moment after it shows,
// the tool column opens where arranging the tools puts it later: under the
// menu bar, not a title bar higher over it.
TEST_F(WindowPlacesTest, UnderAWindowManagerTheToolsOpenWhereRearrangingPutsThem) {
    if (RanOnOwnDisplay("WindowPlacesTest.UnderAWindowManagerTheToolsOpenWhereRearrangingPutsThem"))
        return;
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    Start(form);
    const std::array<QWidget*, 3> tools{FullViewForm, PaletteForm, MainMenuForm};
    const auto framed = [&] {
        for (QWidget* tool : tools)
            if (!tool || tool->frameGeometry() == tool->geometry()) return false;
        return form.frameGeometry() != form.geometry();
    };
    ASSERT_TRUE(WaitUntil(framed)) << "the window manager framed no window";
    const QRect menuBar = ScreenArea(form.menuBar());
    // The column settles once the windows have their frames.
    const auto clearOfTheMenuBar = [&] {
        for (QWidget* tool : tools)
            if (tool->frameGeometry().intersects(menuBar)) return false;
        return true;
    };
    EXPECT_TRUE(WaitUntil(clearOfTheMenuBar))
        << "the full view's frame lies at " << FullViewForm->frameGeometry().y()
        << ", the menu bar at " << menuBar.y() << " to " << menuBar.bottom();
    std::array<QRect, 3> opened;
    for (size_t i = 0; i < tools.size(); ++i)
        opened[i] = tools[i]->frameGeometry();
    form.VToolsRearrangeItem->trigger();
    QTest::qWait(500); // the window manager moves what it is asked to move
    Flush();
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools[i]->frameGeometry(), opened[i]) << tools[i]->metaObject()->className();
}

// Under a window manager, a window that keeps its place opens again where it
// was closed. The weave designer, shown before it was placed, took the
// corner kept for its frame as its inside's: it crept up by its title bar
// at each opening, over the main window's menu bar at last. The yarn
// browser kept the corner of its inside and crept down.
TEST_F(WindowPlacesTest, UnderAWindowManagerWindowsOpenAgainWhereTheyWereClosed) {
    if (RanOnOwnDisplay("WindowPlacesTest.UnderAWindowManagerWindowsOpenAgainWhereTheyWereClosed"))
        return;
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    Start(form);
    ASSERT_TRUE(WaitUntil([&] { return form.frameGeometry() != form.geometry(); }))
        << "the window manager framed no window";
    const QRect menuBar = ScreenArea(form.menuBar());
    // A window's frame once the window manager has framed it and the
    // program has placed it, and it has stood still for 600 ms, longer than
    // the program waits before it looks at a framed window again.
    const auto settled = [](const std::function<QWidget*()>& window) {
        QRect frame;
        EXPECT_TRUE(WaitUntil([&] {
            QWidget* w = window();
            return w && w->isVisible() && w->frameGeometry() != w->geometry();
        })) << "the window was not framed";
        for (int still = 0; still < 10;) {
            QTest::qWait(60);
            Flush();
            QWidget* w = window();
            if (!w) return QRect();
            still = w->frameGeometry() == frame ? still + 1 : 0;
            frame = w->frameGeometry();
        }
        return frame;
    };
    std::vector<QRect> designer, browser;
    for (int i = 0; i < 3; ++i) {
        form.TextureItem->trigger();
        designer.push_back(settled([] { return TextureDesignForm; }));
        form.LeaveMode(true);
        Flush();
        QTest::mouseClick(MainMenuForm->sbYarn, Qt::LeftButton);
        browser.push_back(settled([] { return YarnTableForm; }));
        QTest::mouseClick(MainMenuForm->sbYarn, Qt::LeftButton);
        Flush();
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(designer[size_t(i)].topLeft(), designer[0].topLeft()) << "opening " << i + 1;
        EXPECT_EQ(browser[size_t(i)].topLeft(), browser[0].topLeft()) << "opening " << i + 1;
    }
    for (const QRect& frame : designer)
        EXPECT_FALSE(frame.intersects(menuBar)) << "the designer's frame lies at " << frame.y();
}

// The program's frame is drawn before its tool windows are made, so that it
// shows sooner; the tool windows and the design follow at once, in their
// places, and the frame keeps the activation.
TEST_F(WindowPlacesTest, TheFrameIsDrawnFirstAndItsToolsAndDesignFollow) {
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    ASSERT_TRUE(form.Created());
    struct FirstDrawing : QObject {
        TMainForm* form = nullptr;
        bool seen = false, toolsOrDesign = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !seen) {
                seen = true;
                toolsOrDesign = form->PaletteWindow() || !form->DesignWindows().isEmpty();
            }
            return false;
        }
    } watch;
    watch.form = &form;
    form.installEventFilter(&watch);
    form.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(WaitUntil([&] { return form.DesignWindows().size() == 1; }));
    form.removeEventFilter(&watch);
    ASSERT_TRUE(watch.seen);
    EXPECT_FALSE(watch.toolsOrDesign) << "the frame waited for its tool windows";

    ASSERT_NE(PaletteForm, nullptr);
    ASSERT_NE(FullViewForm, nullptr);
    ASSERT_NE(MainMenuForm, nullptr);
    EXPECT_TRUE(PaletteForm->isVisible());
    EXPECT_TRUE(FullViewForm->isVisible());
    EXPECT_TRUE(MainMenuForm->isVisible());
    EXPECT_TRUE(form.VPaletteItem->isChecked());
    const QRect main = form.frameGeometry();
    EXPECT_NEAR(FullViewForm->frameGeometry().right(), main.right(), 8);
    EXPECT_NEAR(PaletteForm->frameGeometry().right(), main.right(), 8);
    Flush();
    EXPECT_EQ(QApplication::activeWindow(), &form);
    // The sample's design is ready to weave.
    EXPECT_TRUE(form.PWeavingItem->isEnabled());
}

// The weave arrangement editor, the yarn arrangement editor and its
// consumption table open where they cover neither bar of the main window,
// nor the tool column, nor each other.
TEST_F(WindowPlacesTest, TheEditorsWindowsOpenClearOfTheBarsAndOfEachOther) {
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    Start(form);
    ASSERT_NE(MainMenuForm, nullptr);
    QTest::mouseClick(MainMenuForm->sbTexture, Qt::LeftButton);
    Flush();
    ASSERT_NE(TextureArrangeForm, nullptr);
    EXPECT_EQ(Covered(TextureArrangeForm, form), "");
    QTest::mouseClick(MainMenuForm->sbTexture, Qt::LeftButton);
    Flush();

    QTest::mouseClick(MainMenuForm->sbYarn, Qt::LeftButton);
    Flush();
    ASSERT_NE(YarnArrangeForm, nullptr);
    EXPECT_EQ(Covered(YarnArrangeForm, form), "");
    QTest::mouseClick(YarnArrangeForm->rzchkbxAccount, Qt::LeftButton);
    Flush();
    ASSERT_TRUE(YarnAccountForm && YarnAccountForm->isVisible());
    EXPECT_EQ(Covered(YarnAccountForm, form), "");
    QTest::mouseClick(MainMenuForm->sbYarn, Qt::LeftButton);
    Flush();
}

// The product data sheet, sized to its tables or to the screen when they
// are taller, opens between the main window's menu bar and status bar.
TEST_F(WindowPlacesTest, TheProductDataSheetOpensBetweenTheBars) {
    TMainForm form(nullptr, TMainForm::TToolWindowsAt::FirstDrawing);
    Start(form);
    QRect sheet;
    bool asked = false;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* print = qobject_cast<TPrintForm*>(modal)) {
            if (asked) {
                QTest::keyClick(print, Qt::Key_Escape);
                return;
            }
            asked = true;
            // The sheet opens modally from the click: outside this timer's
            // own call, which would otherwise not come again while it is up.
            QTimer::singleShot(0, print, [print] {
                userinput::ClickOn(print->rgA4HeaderItems->button(5));
            });
        } else if (sheet.isNull()) {
            EXPECT_STREQ(modal->metaObject()->className(), "TProductDataTypeCForm");
            sheet = modal->frameGeometry();
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    user.start();
    userinput::Press(Qt::Key_P, Qt::ControlModifier);
    user.stop();
    Flush();
    ASSERT_FALSE(sheet.isNull()) << "the sheet did not open";
    EXPECT_FALSE(sheet.intersects(ScreenArea(form.menuBar())));
    EXPECT_FALSE(sheet.intersects(ScreenArea(form.statusBar())));
    EXPECT_TRUE(form.screen()->geometry().contains(sheet));
}

} // namespace

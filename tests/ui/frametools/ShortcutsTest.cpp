/*
 * Checks how shortcuts are read from files, looked up, run by key presses and shown in the menus,
 * and that the program icon reaches the About box. The fixture writes a shortcut file and a hint
 * file into a temporary folder and gathers what the manager reports and runs in two lists, so
 * those tests need no dialog and no real command. Key events go straight to widgets while the
 * manager filters the events of the whole application. The last two tests build the main form in a
 * sandbox and share the global plug-in record, which each resets before it creates the form.
 */
#include "About.h"
#include "FramePlugIns.h"
#include "Hotkey.h"
#include "Main.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class ShortcutsTest : public testing::Test {
protected:
    void SetUp() override {
        hkf = dir.filePath("Trelin.hkf");
        kqa = dir.filePath("English.kqa");
        // Shortcuts are decimal numbers with the modifier in the high bits: 16462 is 0x404E,
        // 0x4000 for Ctrl plus 0x4E for N, and 8257 is 0x2041, 0x2000 for Shift plus 0x41 for A.
        // New and CtrlPlusZoomIn share 16462, which the duplicate lookup relies on.
        WriteTestFile(hkf, "[Main]\nNew=16462\nOpen=16463\n[Normal]\nZoomIn=8257\n"
                           "[Trelin]\nCtrlPlusZoomIn=16462\n"
                           "[ExcludedShortCuts]\nCount=2\n0=16470\n1=16474\n");
        // A display row is a pair of keys with the number first: 1V=S gives the caption and
        // 1T=Zoom out the hint. T0 has the letter first and must not count as a row.
        WriteTestFile(kqa, "[Main]\nNew=New canvas\n[DisplayOnly]\nCount=2\n0T=Zoom in\n0V=A\n"
                           "1T=Zoom out\n1V=S\nT0=not read\n");
        manager.ShowError = [this](const QString& m) { errors << m; };
        manager.OnExecute = [this](const TShortcutAction& a) { ran << a.Category + "/" + a.Caption; };
    }
    void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        // sendEvent delivers before it returns, so the event may live on the stack and a test can
        // check the list of run actions on its next line.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &event);
    }
    QTemporaryDir dir;
    QString hkf, kqa;
    TQbActionManager manager{nullptr};
    QStringList errors, ran;
};

TEST_F(ShortcutsTest, FilesGiveKeysHintsAndRows) {
    ASSERT_EQ(manager.Actions.size(), 15u);
    ASSERT_TRUE(manager.LoadFromFile(hkf, kqa));
    EXPECT_EQ(manager.Actions[0].ShortCut, 0x404E);
    EXPECT_EQ(manager.Actions[0].Hint, "New canvas");
    EXPECT_EQ(manager.Actions[4].ShortCut, 0x2041); // Normal/ZoomIn: Shift+A
    EXPECT_EQ(manager.Actions[5].ShortCut, 0);      // missing: none
    EXPECT_EQ(manager.Actions[14].Tag, 14);
    EXPECT_EQ(manager.ExcludedShortCuts, (std::vector<int>{16470, 16474}));
    ASSERT_EQ(manager.DisplayOnly.size(), 2u);
    EXPECT_EQ(manager.DisplayOnly[1].Caption, "S");
    EXPECT_EQ(manager.DisplayOnly[1].Hint, "Zoom out");
    // Two actions with one shortcut: the first in table order.
    EXPECT_EQ(manager.FindActionByShortCut(0x404E)->Caption, "New");
    // Actions without a key hold 0, so a lookup of 0 must find nothing instead of the first
    // keyless action.
    EXPECT_EQ(manager.FindActionByShortCut(0), nullptr);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ShortcutsTest, MissingFilesKeepTheActionsWithoutKeys) {
    EXPECT_FALSE(manager.LoadFromFile(dir.filePath("none.hkf"), kqa));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(manager.FindActionByShortCut(0x404E), nullptr);
    // The section claims two billion entries but holds two keys, Count and 0, so the list ends up
    // with two.
    WriteTestFile(dir.filePath("huge.hkf"), "[ExcludedShortCuts]\nCount=2000000000\n0=5\n");
    EXPECT_TRUE(manager.LoadFromFile(dir.filePath("huge.hkf"), kqa));
    EXPECT_EQ(manager.ExcludedShortCuts.size(), 2u); // the keys present bound the count
}

TEST_F(ShortcutsTest, KeysRunActionsExceptInTextFields) {
    ASSERT_TRUE(manager.LoadFromFile(hkf, kqa));
    QWidget window;
    auto* button = new QPushButton("x", &window);
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    button->setFocus();
    // Activation and focus changes may still be queued; the manager's decision depends on the
    // focused widget, so they are handled before a key is sent.
    QCoreApplication::processEvents();
    qApp->installEventFilter(&manager);
    manager.SetEnabled(true);
    Press(button, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList({"Main/New"}));
    edit->setFocus();
    QCoreApplication::processEvents();
    Press(edit, Qt::Key_N, Qt::ControlModifier); // the field keeps its keys, also on their way up
    EXPECT_EQ(ran.size(), 1);
    button->setFocus();
    QCoreApplication::processEvents();
    Press(button, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(ran.last(), "Normal/ZoomIn");
    Press(button, Qt::Key_B, Qt::ShiftModifier); // no action: the key goes on
    EXPECT_EQ(ran.size(), 2);
    manager.SetActive(false); // the application lost the focus, or a field has it
    Press(button, Qt::Key_N, Qt::ControlModifier);
    manager.SetEnabled(false); // a modal dialog
    // Enabled and active are separate conditions. Becoming active again does not bring the keys
    // back while the manager is disabled, and Active() reports false.
    manager.SetActive(true);
    Press(button, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ran.size(), 2);
    EXPECT_FALSE(manager.Active());
    // The application object outlives this test, so the filter comes off while the manager still
    // exists.
    qApp->removeEventFilter(&manager);
}

// The menus show the keys the shortcut file gives; the keys themselves stay
// with the shortcut manager, so that no item takes a key of its own.
TEST(ShortcutMenuTest, MenusShowTheKeysOfTheShortcutFile) {
    TestSandbox sandbox;
    const QString keys = sandbox.Root() + "/Bin/Trelin/HotKey/";
    sandbox.SetRegistryValue("Directory", "Bin", sandbox.Root() + "/Bin");
    // Print moved to Ctrl+Q, Copy without a key.
    WriteTestFile(keys + "Trelin.hkf", "[Main]\nNew=16462\nOpen=16463\nPrint=16465\nCopy=0\n"
                                       "[System]\nCtrlF4Close=16499\nAltF4Exit=32883\n");
    // The same hints are written under both language names, so the outcome does not hang on which
    // of the two is read.
    for (const char* language : {"English", "Korean"})
        WriteTestFile(keys + language + ".kqa", "[Main]\nNew=New canvas\n");
    sandbox.LoadFolders();
    FramePlugIns() = TFramePlugIns{};
    RegisterShortcuts();
    {
        TMainForm form;
        ASSERT_TRUE(form.Created());
        const struct {
            QAction* item;
            const char* key;
        } rows[] = {{form.FNewCanvasItem, "Ctrl+N"}, {form.FFileManagerItem, "Ctrl+O"},
                    {form.FPrintingItem, "Ctrl+Q"},  {form.ECopyItem, ""},
                    {form.FCloseItem, "Ctrl+F4"},    {form.FExitItem, "Alt+F4"}};
        for (const auto& row : rows) {
            // An item text is the caption, a tab and the key. Without a key, section returns an
            // empty string, which is what Copy with its value 0 must give.
            const QString text = row.item->text();
            EXPECT_EQ(text.section('\t', 1), row.key) << text.toStdString();
            EXPECT_FALSE(text.section('\t', 0, 0).isEmpty());
            EXPECT_TRUE(row.item->shortcut().isEmpty()) << text.toStdString();
        }
    }
    FramePlugIns() = TFramePlugIns{};
}

// The icon drawn at build time is the program's: every window carries it
// and the About box shows it.
TEST(ProgramIconTest, TheAboutBoxShowsTheIconDrawnAtBuildTime) {
    TestSandbox sandbox;
    sandbox.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
    sandbox.LoadFolders();
    FramePlugIns() = TFramePlugIns{};
    const QImage drawn =
        QImage(QUILBA_TREE "/Bin/Trelin/Trelin.png").convertToFormat(QImage::Format_ARGB32);
    // An image that could not be loaded has size 0 x 0, so this also stops the test before any
    // pixel is read.
    ASSERT_EQ(drawn.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);             // rounded corners
    EXPECT_NE(drawn.pixel(22, 28), drawn.pixel(36, 28)); // floats of two yarns
    TMainForm form;
    ASSERT_TRUE(form.Created());
    EXPECT_FALSE(form.windowIcon().isNull());
    TAboutBox box(&form);
    const QImage shown = box.ProgramIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(32, 32));
    const QImage expected = drawn.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            // A running maximum over all four channels. The box may scale the icon in its own way,
            // so up to 8 levels of difference are accepted.
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(worst, 8);
}

} // namespace

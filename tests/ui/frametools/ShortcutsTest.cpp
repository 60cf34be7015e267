#include "Hotkey.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ShortcutsTest : public testing::Test {
protected:
    void SetUp() override {
        hkf = dir.filePath("Trelin.hkf");
        kqa = dir.filePath("English.kqa");
        WriteTestFile(hkf, "[Main]\nNew=16462\nOpen=16463\n[Normal]\nZoomIn=8257\n"
                           "[Trelin]\nCtrlPlusZoomIn=16462\n"
                           "[ExcludedShortCuts]\nCount=2\n0=16470\n1=16474\n");
        WriteTestFile(kqa, "[Main]\nNew=New canvas\n[DisplayOnly]\nCount=2\n0T=Zoom in\n0V=A\n"
                           "1T=Zoom out\n1V=S\nT0=not read\n");
        manager.ShowError = [this](const QString& m) { errors << m; };
        manager.OnExecute = [this](const TShortcutAction& a) { ran << a.Category + "/" + a.Caption; };
    }
    void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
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
    EXPECT_EQ(manager.FindActionByShortCut(0), nullptr);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ShortcutsTest, MissingFilesKeepTheActionsWithoutKeys) {
    EXPECT_FALSE(manager.LoadFromFile(dir.filePath("none.hkf"), kqa));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(manager.FindActionByShortCut(0x404E), nullptr);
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
    manager.SetActive(true);
    Press(button, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ran.size(), 2);
    EXPECT_FALSE(manager.Active());
    qApp->removeEventFilter(&manager);
}

} // namespace

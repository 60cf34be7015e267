// The window a question belongs to: the main window, whichever of its tool
// windows is active, or the modal dialog the user is answering. The
// question opens centred on it.
#include "DialogOwner.h"
#include "QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The frame of the message box that comes next; Escape then answers it.
void NoteFrameWhenShown(QRect& frame) {
    QTimer::singleShot(0, [&frame] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        frame = box->frameGeometry();
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

void ExpectCentredOn(const QRect& inner, const QRect& outer) {
    EXPECT_NEAR(inner.center().x(), outer.center().x(), 2);
    EXPECT_NEAR(inner.center().y(), outer.center().y(), 2);
}

void MakeActive(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 2000));
}

class DialogOwnerTest : public testing::Test {
protected:
    void SetUp() override {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        main_.setGeometry(screen.adjusted(20, 20, -20, -20));
        main_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_));
        // A narrow tool window at the main window's top right corner.
        tool_.setGeometry(main_.geometry().right() - 200, main_.geometry().top() + 10, 180, 240);
        tool_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool_));
    }

    QMainWindow main_;
    QWidget tool_{&main_, Qt::Tool};
    QtPrompter prompter_;
};

TEST_F(DialogOwnerTest, AQuestionAskedWhileAToolWindowIsActiveOpensOnTheMainWindow) {
    for (QWidget* active : {static_cast<QWidget*>(&tool_), static_cast<QWidget*>(&main_)}) {
        MakeActive(active);
        EXPECT_EQ(DialogOwner(), &main_);
        QRect frame;
        NoteFrameWhenShown(frame);
        EXPECT_EQ(prompter_.MessageDlg("Save?", mtConfirmation, mbYes | mbNo | mbCancel, ""),
                  mrCancel);
        ExpectCentredOn(frame, main_.frameGeometry());
        EXPECT_FALSE(frame.intersects(tool_.frameGeometry()));
        NoteFrameWhenShown(frame);
        prompter_.MessageBox("Done.", "Trelin", MB_OK);
        ExpectCentredOn(frame, main_.frameGeometry());
    }
}

TEST_F(DialogOwnerTest, AQuestionAskedInAModalDialogOpensOnTheDialog) {
    MakeActive(&tool_);
    QDialog dialog(&tool_);
    dialog.setGeometry(main_.geometry().left() + 30, main_.geometry().top() + 40, 400, 300);
    QRect frame, dialogFrame;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        owner = DialogOwner();
        dialogFrame = dialog.frameGeometry();
        NoteFrameWhenShown(frame);
        prompter_.MessageDlg("Replace?", mtWarning, mbOK, "");
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(owner, &dialog);
    ExpectCentredOn(frame, dialogFrame);
}

} // namespace

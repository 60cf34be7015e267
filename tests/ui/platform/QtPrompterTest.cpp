// The message boxes the user answers: each button the caller asks for is
// there, and the one clicked comes back as its own result.
#include "QtPrompter.h"
#include "StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Clicks the button with the given text in the message box once it shows,
// noting the texts of all its buttons.
void ClickWhenShown(const QString& text, QStringList& seen) {
    QTimer::singleShot(0, [text, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            seen << button->text().remove('&');
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == text) return button->click();
        box->reject();
    });
}

TEST(QtPrompterTest, AllAndYesToAllAreTwoButtonsWithTheirOwnResults) {
    QtPrompter prompter;
    for (const auto& [text, result] :
         {std::pair{"All", int(mrAll)}, std::pair{"Yes to All", int(mrYesToAll)},
          std::pair{"No", int(mrNo)}}) {
        QStringList seen;
        ClickWhenShown(text, seen);
        EXPECT_EQ(
            prompter.MessageDlg("Replace?", mtConfirmation, mbYes | mbNo | mbAll | mbYesToAll, ""),
            result)
            << text;
        EXPECT_EQ(seen.size(), 4) << seen.join(", ").toStdString();
        EXPECT_TRUE(seen.contains("All"));
        EXPECT_TRUE(seen.contains("Yes to All"));
    }
}

// The title a box shows, taken once it is up; the box is then closed.
QString TitleShown(const std::function<void()>& show) {
    QString title;
    QTimer::singleShot(0, [&title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        box->buttons().first()->click();
    });
    show();
    return title;
}

// In the Korean program a message box's own title is Korean too: the title
// of its kind, or the program's name where the caller gives none.
TEST(QtPrompterTest, TitlesSpeakTheProgramsLanguage) {
    ASSERT_TRUE(MessageTable().LoadFromFile(QUILBA_TREE "/Bin", "Korean", "Message"));
    QtPrompter prompter;
    const QString program = QString::fromUtf8("퀼바 디자인 CAD 시스템 - 트렐린 (프로페셔널)");
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { prompter.MessageDlg("?", mtWarning, mbOK, ""); }, QString::fromUtf8("경고")},
        {[&] { prompter.MessageDlg("?", mtError, mbOK, ""); }, QString::fromUtf8("오류")},
        {[&] { prompter.MessageDlg("?", mtInformation, mbOK, ""); }, QString::fromUtf8("정보")},
        {[&] { prompter.MessageDlg("?", mtConfirmation, mbYes | mbNo, ""); },
         QString::fromUtf8("확인")},
        {[&] { prompter.MessageBox("?", "", MB_OK); }, program},
        {[&] { prompter.MessageBox("?", DefaultDialogCaption(mtWarning), MB_OKCANCEL); },
         QString::fromUtf8("경고")},
    };
    for (const auto& [show, title] : cases)
        EXPECT_EQ(TitleShown(show), title);
    // The scripted prompter of the tests records the same titles.
    ScriptedPrompter scripted;
    scripted.MessageBox("?", "", MB_OK);
    scripted.MessageDlg("?", mtError, mbOK, "");
    EXPECT_EQ(scripted.shown()[0].caption, program);
    EXPECT_EQ(scripted.shown()[1].caption, QString::fromUtf8("오류"));

    ASSERT_TRUE(MessageTable().LoadFromFile(QUILBA_TREE "/Bin", "English", "Message"));
    EXPECT_EQ(TitleShown([&] { prompter.MessageDlg("?", mtWarning, mbOK, ""); }), "Warning");
}

} // namespace

// A box, of either kind, opens above a window that stays on top, where it
// can be seen and answered.
TEST(QtPrompterTest, BoxesOpenAboveTheWindowsThatStayOnTop) {
    QWidget palette(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    palette.show();
    QtPrompter prompter;
    const auto onTop = [](const std::function<void()>& show) {
        bool above = false;
        QTimer::singleShot(0, [&above] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            above = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            box->buttons().first()->click();
        });
        show();
        return above;
    };
    EXPECT_TRUE(onTop([&] { prompter.MessageDlg("Written.", mtInformation, mbOK, ""); }));
    EXPECT_TRUE(onTop([&] { prompter.MessageBox("Written.", "", MB_OK); }));
}

// The message boxes the user answers: each button the caller asks for is
// there, and the one clicked comes back as its own result.
#include "QtPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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

} // namespace

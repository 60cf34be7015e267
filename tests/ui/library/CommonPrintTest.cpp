/*
 * Checks that the print form keeps its method between openings and holds its copy count within
 * range. Each test points the global ModuleConfigDir at a fresh temporary folder before it builds
 * a form and puts the old folder back at the end. The first test passes state from one form to the
 * next only through status.ini, and the second types into the page field.
 */
#include "CommonPrint.h"
#include "Configuration.h"
#include "UserInput.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The method survives every close, OK or Cancel, in the module's status.ini.
TEST(CommonPrintTest, MethodIsRememberedOnEveryClose) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString oldConfig = ModuleConfigDir;
    // The validity check comes first because a failed ASSERT returns at once and would skip the
    // line that restores this global.
    ModuleConfigDir = dir.path();

    {
        TCommonPrintForm form;
        EXPECT_EQ(form.Method(), 0); // no status.ini yet
        EXPECT_EQ(form.Copies(), 1);
        EXPECT_EQ(form.PageEdit->minimum(), 1);
        EXPECT_EQ(form.PageEdit->maximum(), 100);
        form.cbMethod->setCurrentIndex(1);
        form.reject();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("status.ini")));
    {
        TCommonPrintForm form;
        EXPECT_EQ(form.Method(), 1);
        form.cbMethod->setCurrentIndex(0);
        form.PageEdit->setValue(250); // clamped to the range
        EXPECT_EQ(form.Copies(), 100);
        form.accept();
    }
    {
        TCommonPrintForm form;
        EXPECT_EQ(form.Method(), 0);
    }
    ModuleConfigDir = oldConfig;
}

// The page count takes what is typed and goes to 1 to 100.
TEST(CommonPrintTest, ThePageCountTakesWhatIsTyped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString oldConfig = ModuleConfigDir;
    ModuleConfigDir = dir.path();
    {
        TCommonPrintForm form;
        userinput::ShowActive(&form);
        userinput::ExpectTypedValuesCommitInRange(
            {"copies", [&] { return form.PageEdit; }, 1, 100});
        // Enter commits the 7 but must leave the form open.
        userinput::TypeOver(form.PageEdit, QStringLiteral("7"));
        userinput::Press(Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.Copies(), 7);
    }
    ModuleConfigDir = oldConfig;
}

} // namespace

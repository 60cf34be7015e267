/*
 * Checks how an exception is reported: the text naming its sender, and whether it goes to the
 * error log, to the prompter or to both. The tests call the reporting functions directly, then
 * read back the log file and the messages the shared test prompter recorded.
 */
#include "Configuration.h"
#include "ErrorLog.h"
#include "QbApplication.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString LogText() {
    const QByteArray bytes = ReadTestFile(ErrorLogFilePath());
    // The log is read as two-byte UTF-16 units, so the byte count is halved; the QString copies
    // them before the buffer goes.
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

class AppExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.LoadFolders();
        // Messages left by an earlier test would upset the count of two below.
        TestPrompter().Clear();
    }
    TestSandbox sandbox;
};

TEST_F(AppExceptionTest, SenderTextsNameTheChainOfControls) {
    QWidget form;
    form.setObjectName("MainForm");
    QWidget panel(&form);
    panel.setObjectName("Panel1");
    QPushButton button(&panel);
    button.setObjectName("Button1");
    EXPECT_EQ(ExceptionSenderText(&button), "[Control]MainForm->Panel1->Button1->");
    QTimer timer(&form);
    timer.setObjectName("Timer1");
    // Unlike a widget's chain, a plain component's ends without an arrow.
    EXPECT_EQ(ExceptionSenderText(&timer), "[Component]MainForm->Timer1");
    EXPECT_EQ(ExceptionSenderText(nullptr), "");
}

TEST_F(AppExceptionTest, LoggedAndShownButConversionErrorsOnlyShown) {
    QWidget form;
    form.setObjectName("MainForm");
    AppException(&form, std::runtime_error("broken"));
    AppException(&form, EConvertError("'x' is not a number"));
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Type     : EXCEPTION\r\n"));
    EXPECT_TRUE(log.contains("[Control]MainForm->\r\nAddress : 0x"));
    EXPECT_TRUE(log.contains("Message  : broken\r\n"));
    EXPECT_FALSE(log.contains("not a number"));
    ASSERT_EQ(TestPrompter().shown().size(), 2u);
    // Index 1 is the second call, the conversion error.
    EXPECT_EQ(TestPrompter().shown()[1].text, "'x' is not a number");
    EXPECT_EQ(TestPrompter().shown()[1].type, mtError);
}

} // namespace

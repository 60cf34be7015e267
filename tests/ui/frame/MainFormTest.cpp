#include "Configuration.h"
#include "ErrorCode.h"
#include "Main.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(MainForm, FrameTitleAndTables) {
    TestSandbox sandbox;
    WriteTestFile(sandbox.Install() + "/Bin/English.lqa", "[Message]\nLength=30\n29=Read failed.\n");
    sandbox.LoadFolders();
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Quilba Design CAD System - Trelin (Professional)");
    EXPECT_EQ(MainForm, &form);
    ASSERT_NE(form.MdiArea(), nullptr);
    EXPECT_EQ(GetErrorMessage(0x40000104), "Read failed.");
}

// The program itself starts under the offscreen platform and stays up until
// it is told to end.
TEST(ProgramStart, StartsAndStaysUp) {
    TestSandbox sandbox;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILBA_APPDATA", sandbox.AppData());
    env.insert("QUILBA_REGISTRY", sandbox.MachineRegistry());
    env.insert("QUILBA_TEMP", sandbox.Root() + "/Temp");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUILBA_TREE "/Bin/quilba-trelin"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_FALSE(program.waitForFinished(2500)) << "the program ended by itself";
    EXPECT_TRUE(QFileInfo(sandbox.AppData() + "/Drevanic/Quilba11.0/Trelin").isDir());
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

} // namespace

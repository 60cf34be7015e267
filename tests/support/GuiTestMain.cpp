// Test programs of windows: one application under the offscreen platform,
// the scripted prompter, and a sandbox for the whole run.
#include "ProgramModule.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const RunTemporaryFolder temporary;
    const QTemporaryDir userFolders;
    KeepUserFoldersIn(userFolders.path());
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // The program's modules are built beside the program, not beside the tests.
    SetProgramModuleFolder(QStringLiteral(QUILBA_TREE "/Bin"));
    SetPrompter(&TestPrompter());
    // Folders resolved inside the sandbox, so that anything a test logs or
    // writes stays there.
    TestSandbox sandbox;
    sandbox.LoadFolders();
    return RUN_ALL_TESTS();
}

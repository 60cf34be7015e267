// Test programs of the core: an application object for Qt's services, the
// scripted prompter, and a sandbox for the whole run.
#include "ProgramModule.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const RunTemporaryFolder temporary;
    const QTemporaryDir userFolders;
    KeepUserFoldersIn(userFolders.path());
    QCoreApplication app(argc, argv);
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

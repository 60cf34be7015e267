#pragma once
// The program's windows as its start registers them, in a sandbox that
// reads the program's own language files from its tree.
#include "Configuration.h"
#include "FramePlugIns.h"
#include "FrameTools.h"
#include "ProgramWindows.h"
#include "TestEnvironment.h"

inline void SetUpProgramWindows(TestSandbox& sandbox, const QString& language) {
    sandbox.SetRegistryValue("Directory", "Bin", QUILBA_TREE "/Bin");
    sandbox.LoadFolders();
    LanguageName = language;
    FramePlugIns() = TFramePlugIns{};
    TestPrompter().Clear();
    RegisterFrameTools();
    RegisterProgramWindows();
}

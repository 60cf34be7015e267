/*
 * Gathers the registration calls of the separate window modules into one function, which main runs
 * once, after the splash has loaded the configuration and no other running program has taken over
 * the start, and before it constructs TMainForm.
 */
#include "ProgramWindows.h"

#include "ColourLibraries.h"
#include "ColourTools.h"
#include "EnlargeCanvas.h"
#include "FileManager_F.h"
#include "FullView.h"
#include "NewCanvas.h"
#include "Palette.h"
#include "PrintCommand.h"
#include "ProductDataSheet.h"
#include "SimpleAPTable_F.h"
#include "TextureArrange_F.h"
#include "TextureDesign_F.h"
#include "ToolModes.h"
#include "WeaveLibrary.h"
#include "YarnArrangeMode.h"
#include "YarnDesignMode.h"

// Returns nothing, so main goes on to build the main window without learning how any of these
// calls went.
void RegisterProgramWindows() {
    RegisterFullView();
    RegisterPalette();
    RegisterWeavingToolModes();
    RegisterYarnArrange();
    RegisterYarnDesign();
    RegisterTextureArrange();
    RegisterWeaveDesigner();
    RegisterWeaveLibrary();
    RegisterNewCanvas();
    RegisterEnlargeCanvas();
    RegisterFileManager();
    RegisterSimpleAPTable();
    RegisterProductData();
    RegisterColourTools();
    RegisterPrint();
    RegisterColourLibraries();
}

#include "ColourLibraries.h"
#include "ColourBookSheets.h"
#include "DTPColorLibrary_F.h"
#include "FramePlugIns.h"
#include "UserColorData_F.h"
#include "UserColorLib_F.h"

#include <QLineEdit>

void RegisterColourLibraries() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.CreateUserColorLib = [](QWidget* owner) -> QWidget* {
        UserColorLibForm = new TUserColorLibForm(owner);
        return UserColorLibForm;
    };
    plugIns.VerifyUserColorFiles = [](QWidget* window, TPalette& palette) {
        if (auto* form = dynamic_cast<TUserColorLibForm*>(window)) form->VerifyUserColorFiles(palette);
    };
    plugIns.VerifyPaletteUserColors = [](QWidget* window, TPalette& palette) {
        if (auto* form = dynamic_cast<TUserColorLibForm*>(window)) form->VerifyPaletteUserColors(palette);
    };
    plugIns.CreatePantoneLibrary = [](QWidget* owner) -> QWidget* {
        return PantoneLibraryWindow(owner);
    };
    plugIns.PrintUserLibrary = [](int size, int copies, int method) {
        return UserColorLibForm && UserColorLibForm->PrintUserLibrary(size, copies, method != 0);
    };
    plugIns.PrintLibrary = [](int size, int firstPage, int sheetCount, int copies, int output) {
        return DTPColorLibraryForm &&
               DTPColorLibraryForm->PrintLibrary(size, firstPage, sheetCount, copies, output);
    };
    plugIns.StartLibraryPrint = [](QWidget* owner, int bookKind, int chipSize, int start, int count) {
        StartLibraryPrint(owner, bookKind, chipSize, start, count);
    };
    plugIns.UserLibraryPrintFile = [](const QString& file) {
        if (UserColorLibForm) UserColorLibForm->LocatePrint = file;
    };
}

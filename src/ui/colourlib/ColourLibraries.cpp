/*
 * Connects the colour library windows to the rest of the program in both directions.
 * RegisterColourLibraries fills the plug-in table with lambdas, so that callers holding a plain
 * QWidget can search, verify and print without knowing the form classes. The free functions go the
 * other way: they reach the palette window through the design host and the same table. A library
 * window dropping one colour records the undo step first, writes the entry through the control and
 * recolours last.
 */
#include "ColourLibraries.h"
#include "ColourBookSheets.h"
#include "DIB256Palette.h"
#include "DTPColorLibrary_F.h"
#include "DesignHost.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "UserColorData_F.h"
#include "UserColorLib_F.h"

#include <QLineEdit>

namespace {

QWidget* PaletteWindow() {
    return DesignHost() ? DesignHost()->PaletteWindow() : nullptr;
}

} // namespace

// Null when there is no design host, no palette window or no hook for it yet, so callers test the
// result before they write.
TDIB256Palette* ShownPaletteControl() {
    QWidget* palette = PaletteWindow();
    return palette && FramePlugIns().PaletteControl ? FramePlugIns().PaletteControl(palette)
                                                    : nullptr;
}

int ChosenPaletteEntry() {
    const TDIB256Palette* control = ShownPaletteControl();
    return control ? control->GetChoiceIndex() : 1;
}

// The entry is narrowed to a byte for the hook: 256 would be recorded as entry 0.
void RecordPaletteEntry(int entry) {
    QWidget* palette = PaletteWindow();
    if (palette && FramePlugIns().PaletteRecordUndo)
        FramePlugIns().PaletteRecordUndo(palette, uint8_t(entry));
}

void RecolourAfterDrop() {
    const TFramePlugIns& plugIns = FramePlugIns();
    // An open colourway window takes the drop alone; the return keeps the design from being
    // recoloured, even when the drop hook is not set.
    if (plugIns.ColourwayWindowExists && plugIns.ColourwayWindowExists()) {
        if (plugIns.ColourwayDropColor) plugIns.ColourwayDropColor();
        return;
    }
    RecolourCurrentDocument();
}

void RegisterColourLibraries() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.CreateUserColorLib = [](QWidget* owner) -> QWidget* {
        // The global is set along with the result because the printing hooks below get no window
        // argument and find the form only through it.
        UserColorLibForm = new TUserColorLibForm(owner);
        return UserColorLibForm;
    };
    // A null window and a window of another class both come out of the cast as null, so one test
    // in each hook covers both.
    auto user = [](QWidget* window) { return dynamic_cast<TUserColorLibForm*>(window); };
    plugIns.UserColorFindByName = [user](QWidget* window, const QString& name,
                                         const QString& folder, bool subFolders) {
        auto* form = user(window);
        return form && form->FindUserColorByName(name, folder, subFolders);
    };
    plugIns.UserColorFindNearest = [user](QWidget* window, uint32_t rgb, const QString& folder,
                                          bool subFolders, TColorData& found) {
        auto* form = user(window);
        return form && form->FindNearestInLibraries(rgb, folder, subFolders, found);
    };
    plugIns.UserColorGetFound = [user](QWidget* window, TColorData& found) {
        auto* form = user(window);
        // SelectedCell counts from 1: with 12 colours, cells 1 to 12 are accepted, while 0 and 13
        // give false and leave found untouched.
        if (!form || form->SelectedCell < 1 || form->SelectedCell > int(form->Colors.size()))
            return false;
        form->GetFoundUserColor(found);
        return true;
    };
    plugIns.VerifyUserColorFiles = [](QWidget* window, TPalette& palette) {
        if (auto* form = dynamic_cast<TUserColorLibForm*>(window))
            form->VerifyUserColorFiles(palette);
    };
    plugIns.VerifyPaletteUserColors = [](QWidget* window, TPalette& palette) {
        if (auto* form = dynamic_cast<TUserColorLibForm*>(window))
            form->VerifyPaletteUserColors(palette);
    };
    plugIns.CreatePantoneLibrary = [](QWidget* owner) -> QWidget* {
        // The user colour library, built when first needed, makes the
        // PANTONE window (its first book chosen): built first, it makes the
        // window the same whoever asks for it first.
        if (!DTPColorLibraryForm && DesignHost()) DesignHost()->UserColorLibWindow();
        return PantoneLibraryWindow(owner);
    };
    auto pantone = [](QWidget* window) { return dynamic_cast<TDTPColorLibraryForm*>(window); };
    plugIns.PantoneLoadCurrentBook = [pantone](QWidget* window) {
        if (auto* form = pantone(window)) form->LibraryNameComboBxCloseUp();
    };
    plugIns.PantoneFindByText = [pantone](QWidget* window, const QString& text, int direction,
                                          TColorData& found) {
        auto* form = pantone(window);
        // Direction 0 searches the whole book from its start, a positive one goes on after the
        // selection and a negative one goes back before it.
        return form && form->FindByText(text, found, direction != 0, direction < 0);
    };
    plugIns.PantoneFindNearestColor = [pantone](QWidget* window, uint32_t rgb, TColorData& found,
                                                QString& code) {
        auto* form = pantone(window);
        uint32_t colorref = 0;
        // Red is in bits 16 to 23, so 0xFF8000 is searched as 255, 128, 0. The colorref result is
        // dropped, as the caller gets the full record.
        return form && form->FindNearestColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb),
                                              colorref, code, &found);
    };
    plugIns.PrintUserLibrary = [](int size, int copies, int method) {
        return UserColorLibForm && UserColorLibForm->PrintUserLibrary(size, copies, method != 0);
    };
    plugIns.PrintLibrary = [](int size, int firstPage, int sheetCount, int copies, int output) {
        return DTPColorLibraryForm &&
               DTPColorLibraryForm->PrintLibrary(size, firstPage, sheetCount, copies, output);
    };
    // Must be called before PrintLibrary with output 2, which adds the extension chosen by
    // filterIndex to this path.
    plugIns.PantonePictureFile = [](const QString& path, int filterIndex) {
        if (!DTPColorLibraryForm) return;
        DTPColorLibraryForm->PicturePath = path;
        DTPColorLibraryForm->PictureFilterIndex = filterIndex;
    };
    plugIns.StartLibraryPrint = [](QWidget* owner, int bookKind, int chipSize, int start,
                                   int count) {
        StartLibraryPrint(owner, bookKind, chipSize, start, count);
    };
    plugIns.UserLibraryPrintFile = [](const QString& file) {
        if (UserColorLibForm) UserColorLibForm->LocatePrint = file;
    };
}

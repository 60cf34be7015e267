// Colourway mode of the floating main menu and its colour files: the
// mode's window, its Print button, and the File button's file manager over
// ".trc" files.
#include "ColourTools.h"

#include "BusyCursor.h"
#include "ColorChange_F.h"
#include "ColorChart_F.h"
#include "ColorFile.h"
#include "ColorLibrary_F.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "File.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "TPWeaveImage.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <array>
#include <optional>

namespace {

// The part before the bar is the label the user reads, the part after it the file pattern.
const QString kColorFilter = QStringLiteral("Quilba Trelin Color File (*.trc)|*.trc");
const QString kFileManager = QStringLiteral("FileManager");
// Key in the FileManager section of Main.ini where FMColorItem keeps the folder chosen last.
const QString kColorDirectory = QStringLiteral("ColorDirectoryName");

// The colourways of a colour file just read, waiting for the mode to open.
std::optional<std::array<TPalette, 4>>& PendingColorways() {
    // One slot shared by FMColorOnRead, which fills it, and OpenColorways, which empties it. An
    // empty optional means the mode opens on the design itself and not on a file.
    static std::optional<std::array<TPalette, 4>> pending;
    return pending;
}

// Searches by object name below the window that holds the design area. The result is null when the
// host, the area or the menu is absent, so callers need a path without the menu.
QWidget* MainMenuWidget() {
    QMdiArea* area = (DesignHost() ? DesignHost()->DesignArea() : nullptr);
    QWidget* main = area ? area->window() : nullptr;
    return main ? main->findChild<QWidget*>(QStringLiteral("MainMenuForm")) : nullptr;
}

// Creates the colourway window and gives it palettes from one of two sources: those waiting from a
// colour file, or InitColorways. Without a current design it returns false before anything is
// created. The menu may be null, as FMColorOnRead passes it when no main menu is found; then there
// is no Print button to set.
bool OpenColorways(QWidget* menu) {
    if (!CurrentMainImageForm()) return false;
    auto* form = new TColorChangeForm(menu);
    ColorChangeForm = form;
    bool printable = false;
    if (auto& pending = PendingColorways()) {
        for (int k = 0; k < TColorways::kCount; ++k)
            *form->Palette(k) = (*pending)[size_t(k)];
        // Emptied once copied, so that the next opening starts from the design and not from this
        // file again.
        pending.reset();
        form->RefreshColorways();
        printable = true;
    } else {
        printable = form->InitColorways();
    }
    // The button follows the outcome: on after a file's palettes, otherwise whatever InitColorways
    // reported.
    if (menu)
        if (auto* print = menu->findChild<QPushButton*>(QStringLiteral("sbColorPrint")))
            print->setEnabled(printable);
    // The window placed itself near the main window's client corner.
    form->show();
    return true;
}

// ApplyColorway runs while ColorChangeForm still points to the window. The pointer is cleared
// before hiding, so the hooks that test it already see the mode as closed. deleteLater leaves the
// deletion to the event loop, because a handler of the window may still be running.
void CloseColorways() {
    if (!ColorChangeForm) return;
    TColorChangeForm* form = ColorChangeForm;
    form->ApplyColorway();
    ColorChangeForm = nullptr;
    form->hide();
    form->deleteLater();
}

// Reads a colour file into a new design window and then opens colourway mode on it. The palettes
// go into a local array first, so a failed read returns its error without touching the pending
// slot.
ErrorCode FMColorOnRead(const TFMReadParameter& parameter) {
    std::array<TPalette, 4> colorways;
    TMainImageForm* opened = nullptr;
    const ErrorCode status = OpenInNewDesignWindow(
        [&](TMainImageForm& window) -> ErrorCode {
            QFile file(JoinPath(parameter.DirectoryName, parameter.FileName));
            // The isFile test turns away folders and missing names before the open; both cases end
            // in the same logged error code.
            if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) {
                QB_LOG(0x40000101, "TMainForm::FMColorOnRead");
                return 0x40000101;
            }
            TMorvatFileHeader header;
            ErrorCode read = window.InitFormColorFile(file, header);
            // Never saved as a design, it is at home in the colour file's
            // folder: its save dialog starts there.
            if (read == 0) window.designFolder = parameter.DirectoryName;
            // Goes on with the same open file and header, so it may run only after
            // InitFormColorFile has succeeded.
            if (read == 0)
                read = ReadColorwayPalettes(
                    file, header, {&colorways[0], &colorways[1], &colorways[2], &colorways[3]});
            // Hands the window out to the code after the call, which uses it only when the status
            // is 0.
            opened = &window;
            return read;
        },
        "TMainForm::FMColorOnRead");
    if (status != 0) return status;
    const TBusyCursor busy;
    // The colourways are rendered from a weaving of this run: the maps of
    // the file alone colour nothing.
    opened->Reweave();
    // Has to be filled before the menu is called: a direct connection runs the slot inside
    // invokeMethod, so the palettes must already be waiting at that moment.
    PendingColorways() = std::move(colorways);
    if (QWidget* menu = MainMenuWidget())
        QMetaObject::invokeMethod(menu, "EnterColorFileMode", Qt::DirectConnection);
    else
        OpenColorways(nullptr);
    // Drops palettes nobody took, for example when OpenColorways found no current design. Left in
    // place, they would turn up in the next ordinary opening of the mode.
    PendingColorways().reset();
    return 0;
}

// Writes the current design together with the four palettes of the colourway window. It needs a
// design, its plan and the open window, and reports an error code if one is absent. The third
// argument is ignored, since the bit depth comes from the design's own canvas.
ErrorCode FMColorOnSave(const QString& folder, const QString& fileName, int, int compression) {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->plan || !ColorChangeForm) {
        QB_LOG(0x40000200, "TMainForm::FMColorOnSave");
        return 0x40000200;
    }
    TMorvatBitmap* body = design->iMainImage->Bitmap;
    TMorvatFileHeader header;
    header.Version = QbVersion('P', 'T', kMorvatFileVersion);
    header.Canvas = design->canvasInfo;
    header.BitsPerPixel = body->BitsPerPixel;
    header.Packing = uint8_t(compression);
    TMorvatBitmap thumbnail;
    TColorwayPictures pictures{};
    TColorwayPalettes palettes{};
    // Both arrays hold pointers into the colourway window and copy nothing, so the window has to
    // stay alive until the save returns. The pictures serve the thumbnail only; the palettes go
    // into the file.
    for (int k = 0; k < TColorways::kCount; ++k) {
        pictures[size_t(k)] = ColorChangeForm->Image(k)->Bitmap;
        palettes[size_t(k)] = ColorChangeForm->Palette(k);
    }
    // A thumbnail error ends the save before SaveColorFile is reached.
    if (ErrorCode status = MakeColorFileThumbnail(thumbnail, pictures)) return status;
    // The design window keeps its own name: a later save of the design must
    // not write a plain design over the colour file.
    return SaveColorFile(JoinPath(folder, fileName), *design->palette, header, *body, *design->plan,
                         thumbnail, palettes);
}

// Fills a request for the file manager plug-in and does nothing when none is registered. Reading
// is offered in each case, saving only for a design whose plan is woven. Without a host,
// compression is on.
void FMColorItem() {
    if (!FramePlugIns().FileManager) return;
    TFileManagerRequest request;
    request.ColorDepth = 0;
    request.Filter = kColorFilter;
    request.Compress = !DesignHost() || DesignHost()->PackingChoice() != 0;
    TMainImageForm* design = CurrentMainImageForm();
    request.SaveEnabled = design && design->plan && design->plan->IsWoven();
    if (request.SaveEnabled) request.OnSave = FMColorOnSave;
    request.OnRead = FMColorOnRead;
    request.OnFileName = [](const QString& typed, int) { return ColorFileName(typed); };
    // A false result leaves the remembered folder in Main.ini as it was.
    if (!FramePlugIns().FileManager(request)) return;
    TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")));
    ini.WriteString(kFileManager, kColorDirectory, request.SelectedDirectory);
    ini.UpdateFile();
}

// The hooks receive plain widgets. The cast gives null for a null pointer or another class, and
// the hook then does nothing.
TColorLibraryForm* LibraryForm(QWidget* window) {
    return qobject_cast<TColorLibraryForm*>(window);
}

TMorvatBitmap* CanvasOf(TMainImageForm* design) {
    return design && design->iMainImage ? design->iMainImage->Bitmap : nullptr;
}

// What the palette window's library panel and redraw timer ask of the
// colour library window, the colour chart and the colourway window.
void RegisterColorLibraryEntries() {
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.ColorLibrarySetViewMode = [](QWidget* window, int mode, TMainImageForm* design) {
        if (auto* library = LibraryForm(window)) library->SetViewMode(mode, CanvasOf(design));
    };
    plugIns.ColorLibraryInitForm = [](QWidget* window, TMainImageForm* design) {
        // The earlier view is cleared before InitForm builds the one for this design.
        if (auto* library = LibraryForm(window)) {
            library->ClearView();
            library->InitForm(CanvasOf(design));
        }
    };
    plugIns.ColorLibraryClearView = [](QWidget* window) {
        if (auto* library = LibraryForm(window)) library->ClearView();
    };
    plugIns.ColorLibraryShowPrinterCell = [](QWidget* window, int page, int row, int column) {
        if (auto* library = LibraryForm(window)) library->ShowPrinterCell(page, row, column);
    };
    plugIns.ColorLibrarySetBookPage = [](QWidget* window, int first) {
        if (auto* library = LibraryForm(window)) library->ShowBookPage(first);
    };
    plugIns.ColorLibrarySetTableRow = [](QWidget* window, int row) {
        if (auto* library = LibraryForm(window)) library->SetTableRow(row);
    };
    plugIns.ColorLibraryStartPage = [](QWidget* window) {
        auto* library = LibraryForm(window);
        // Without a library window, printing starts at page 1.
        return library ? library->PrintStartPage() : 1;
    };
    plugIns.ColorChartSelectEntry = [](QWidget* window, int index) {
        if (auto* chart = qobject_cast<TColorChartForm*>(window)) chart->SelectEntry(index);
    };
    plugIns.ColourwayWindowExists = [] { return ColorChangeForm != nullptr; };
    plugIns.ColourwayPaletteChanged = [](int index) {
        if (ColorChangeForm) ColorChangeForm->PaletteChanged(index);
    };
    plugIns.ColourwayDropColor = [] { TColorChangeForm::DropColor(); };
}

} // namespace

// Fills the plug-in table through which other windows reach the colour windows. Each call wraps
// DisplayChanged once more, so a second call would arrange the colourway window twice per screen
// change.
void RegisterColourTools() {
    // Colourway mode sits in slot 5 of the tool modes; the other slots are left alone.
    TToolModeEntry& colorways = FramePlugIns().ToolModes[5];
    colorways.Open = OpenColorways;
    colorways.Close = CloseColorways;
    FramePlugIns().CreateColorLibrary = [](QWidget* owner) -> QWidget* {
        return new TColorLibraryForm(owner);
    };
    FramePlugIns().ColorLibraryRefreshView = [](QWidget* window) {
        if (auto* library = qobject_cast<TColorLibraryForm*>(window)) library->RefreshView();
    };
    FramePlugIns().CreateColorChart = [](QWidget* owner) -> QWidget* {
        return new TColorChartForm(owner);
    };
    RegisterColorLibraryEntries();
    FramePlugIns().ColorFileItem = FMColorItem;
    // A new screen size scales the colourway window with it.
    FramePlugIns().DisplayChanged = [earlier = FramePlugIns().DisplayChanged] {
        // The handler registered before was copied into the capture, so it still runs, and it runs
        // first.
        if (earlier) earlier();
        if (ColorChangeForm) ColorChangeForm->ArrangeLayout();
    };
    FramePlugIns().ColorwayPrint = [] {
        if (ColorChangeForm) ColorChangeForm->Printing();
    };
}

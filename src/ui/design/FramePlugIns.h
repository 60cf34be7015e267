#pragma once
// The windows that other parts of the program add to the main window: the
// tool windows made at start, the dialogs of the menu commands, the editing
// modes, the update check and the error report. The part that builds a
// window sets its entries before the main window is made; a command whose
// entry is empty does nothing, and a start-up window whose entry is empty
// is simply not there.
#include "CanvasInfo.h"
#include "ErrorCode.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QFont;
class QLineEdit;
class QObject;
class QUrl;
class QWidget;
class TMainImageForm;
class TMorvatBitmap;
class TColorData;
class TDIB256Palette;
class TPalette;
class TTexture;
class TTextureOwner;
enum class TWeaveLibraryMode;
struct TWeaveGeneratorResult;
struct TWeaveSheetData;
class TProductDataCtype;

// What the file manager's read callback is given.
struct TFMReadParameter {
    QString DirectoryName;
    QString FileName;
    int FileKind = 0;
    int ColorDepth = 0;
};

// How the main window sets up the file manager, and what it reads back.
struct TFileManagerRequest {
    bool FirstOpen = false; // start in the module's document folder
    int ColorDepth = 8;     // of the current design, 8 without one
    QString Filter;         // "Text|*.ext|Text|*.ext|..."
    bool Compress = true;
    bool SaveEnabled = false; // the Save and Save As buttons
    std::function<ErrorCode(const TFMReadParameter&)> OnRead;
    std::function<QString(const QString& typedName, int fileKind)> OnFileName;
    // Folder, name, save kind, compression; none when saving is off.
    std::function<ErrorCode(const QString&, const QString&, int, int)> OnSave;
    QString SelectedDirectory; // after OK
};

// What the floating main menu calls on one of its tool modes. Open makes
// and shows the mode's windows (false: the mode does not open, nothing
// stays made); Close applies the mode's result and frees its windows;
// Request acts on a request a mode window posted (its code) before the
// menu closes the mode. The others receive, while the mode is open, the
// keys no shortcut took and the current design's canvas events.
struct TToolModeEntry {
    std::function<bool(QWidget* menu)> Open;
    std::function<void()> Close;
    std::function<void(int code)> Request;
    std::function<void(int& key, Qt::KeyboardModifiers shift)> KeyDown;
    std::function<void(TMainImageForm* window, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                       int x, int y)>
        MouseDown;
    std::function<void(TMainImageForm* window, Qt::KeyboardModifiers shift, int x, int y)>
        MouseMove;
    std::function<void(TMainImageForm* window)> Paint;
    // The current design's length unit changed.
    std::function<void()> UnitChanged;
};

// What product data dialog A leaves for the page header after it closed:
// the six texts (empty after Cancel) and the repeat totals of both sides.
struct TProductDataAResult {
    QString ReedWidthText;
    QString WeftDensityText;
    QString WarpCountText;
    QString LengthText;
    QString WeightText;
    QString TotalWeightText;
    int32_t WarpThreads = 0;
    int32_t WeftThreads = 0;
    double WarpWidth = 0.0; // inches
    double WeftWidth = 0.0;
};

// The pieces of the C-type product sheet, top to bottom.
enum class TProductSheetPiece {
    Header,
    TopTable,
    WarpTable,
    WeftTable,
    YarnWeightTable,
    DraftPegNote,
    Footer
};

struct TFramePlugIns {
    // Tool windows made at start, owned by and inside the main window (the
    // owner passed). A factory that makes nothing fails the start.
    std::function<QWidget*(QWidget* owner)> CreateFullView;
    std::function<QWidget*(QWidget* owner)> CreatePalette;
    std::function<QWidget*(QWidget* owner)> CreateColorChart;
    std::function<QWidget*(QWidget* owner)> CreateColorLibrary;
    std::function<QWidget*(QWidget* owner)> CreateUserColorLib;
    // The Full View follows a design's body (none: no design).
    std::function<void(QWidget* fullView, TMainImageForm* design)> FullViewUpdateView;
    std::function<void(QWidget* fullView)> FullViewUpdateFont;
    // The palette window shows a design's palette (none: no design).
    std::function<void(QWidget* palette, TPalette* documentPalette)> PaletteShowDocument;
    std::function<void(QWidget* palette)> PaletteCloseAllPanels;
    std::function<void(QWidget* palette)> PaletteApplyFont;
    // What a design window asks of the palette window: a design became the
    // active one; the cell under the hover cursor and the chosen cell; the
    // paint hook of the design's body in tool mode 0 (it takes the body's
    // one-shot overlay painter away); and a repaint of the cells.
    std::function<void(QWidget* palette)> PaletteDocumentActivated;
    std::function<void(QWidget* palette, uint8_t index)> PaletteSetCursorIndex;
    std::function<int(QWidget* palette)> PaletteChoiceIndex;
    std::function<void(QWidget* palette, uint8_t index)> PaletteSetChoiceIndex;
    std::function<void(QWidget* palette, TMainImageForm* design)> PaletteImagePaint;
    std::function<void(QWidget* palette)> PaletteRefresh;
    // The colour library window shows again what it shows.
    std::function<void(QWidget* colorLibrary)> ColorLibraryRefreshView;
    // What the palette window's library panel asks of the colour library
    // window: its view mode (0 the palette table, 1 the printer guide, 2 QB
    // Standard, 3 QB Textile) for a design's picture (none: no design), its
    // view built anew or cleared, a printer guide page with its grid cell
    // (row and column 1-based), the first of the book pages shown and the
    // palette table's row.
    std::function<void(QWidget* colorLibrary, int viewMode, TMainImageForm* design)>
        ColorLibrarySetViewMode;
    std::function<void(QWidget* colorLibrary, TMainImageForm* design)> ColorLibraryInitForm;
    std::function<void(QWidget* colorLibrary)> ColorLibraryClearView;
    std::function<void(QWidget* colorLibrary, int pageIndex, int row, int column)>
        ColorLibraryShowPrinterCell;
    std::function<void(QWidget* colorLibrary, int firstPage)> ColorLibrarySetBookPage;
    std::function<void(QWidget* colorLibrary, int row)> ColorLibrarySetTableRow;
    // What the colour library window reads of the palette window: the book
    // place of the last code or nearest colour found (page index -1: none).
    std::function<void(QWidget* palette, int& pageIndex, int& entryIndex)> PaletteFoundEntry;
    // The colour library window's paging sets the first page its print
    // would start at in the palette window's library panel; the print page
    // asks for that page when it opens over a shown book (1-based: the guide
    // page, or the number of the first book page shown).
    std::function<void(QWidget* palette, int page)> PaletteSetStartPage;
    std::function<int(QWidget* colorLibrary)> ColorLibraryStartPage;
    // The palette window's palette control: the library windows put colours
    // on its chosen entry and after it through its setters, so that they
    // land in the palette it shows (a colourway's in colourway mode).
    std::function<TDIB256Palette*(QWidget* palette)> PaletteControl;
    // The colour chart: the palette window's chart button shows it, a chosen
    // entry is marked in it; its own close tells the palette window.
    std::function<void(QWidget* colorChart, int index)> ColorChartSelectEntry;
    std::function<void(QWidget* palette)> PaletteChartClosed;
    // The colourway window while it is open (Exists true): a palette entry
    // changed (the redraw countdown ran out), or colours were dropped or
    // read into its colourway palette.
    std::function<bool()> ColourwayWindowExists;
    std::function<void(int index)> ColourwayPaletteChanged;
    std::function<void()> ColourwayDropColor;
    // The user colour library window seen from the palette window: a
    // colour found by name or nearest colour in the libraries of a folder
    // (the library is opened and the colour selected); the selected colour.
    std::function<bool(QWidget* userColorLib, const QString& name, const QString& folder,
                       bool subFolders)>
        UserColorFindByName;
    std::function<bool(QWidget* userColorLib, uint32_t rgb, const QString& folder,
                       bool subFolders, TColorData& found)>
        UserColorFindNearest;
    std::function<bool(QWidget* userColorLib, TColorData& found)> UserColorGetFound;
    // The PANTONE library window, made on first use by the palette window
    // (owner: the main window): its current book loaded, a text search from
    // the start (direction 0) or from the selected record backward (-1) or
    // forward (1), and the nearest colour of its current book with its code
    // text.
    std::function<QWidget*(QWidget* owner)> CreatePantoneLibrary;
    std::function<void(QWidget* pantone)> PantoneLoadCurrentBook;
    std::function<bool(QWidget* pantone, const QString& text, int direction, TColorData& found)>
        PantoneFindByText;
    std::function<bool(QWidget* pantone, uint32_t rgb, TColorData& found, QString& code)>
        PantoneFindNearestColor;
    // The user colour library window checks a palette's user colours
    // against their library files.
    std::function<void(QWidget* userColorLib, TPalette& palette)> VerifyUserColorFiles;

    // The PANTONE and user colour libraries (the PANTONE window itself is
    // CreatePantoneLibrary above). The palette window records an entry on its undo list
    // before a library window writes it. The library panel's print page:
    // the user library named by UserLibraryPrintFile printed at a chip size
    // (0 small, 1 medium, 2 large) with copies and print method; the
    // current PANTONE book printed (size 0 small, else large) from a page
    // for a number of sheets, output 0/1 the print method, 2 a picture file.
    // After a colour file is read: the palette's user colours looked up by
    // name in their libraries (VerifyUserColorFiles when empty). The user
    // colour library window names every library it opens in the print
    // page's Location (PaletteSetPrintFile).
    std::function<void(QWidget* userColorLib, TPalette& palette)> VerifyPaletteUserColors;
    std::function<void(QWidget* palette, uint8_t index)> PaletteRecordUndo;
    std::function<void(const QString& file)> UserLibraryPrintFile;
    std::function<void(QWidget* palette, const QString& file)> PaletteSetPrintFile;
    std::function<bool(int size, int copies, int method)> PrintUserLibrary;
    std::function<bool(int size, int firstPage, int sheetCount, int copies, int output)>
        PrintLibrary;
    // Where output 2 saves the PANTONE sheets: the path without extension
    // and the picture format's filter index (1 to 9).
    std::function<void(const QString& path, int filterIndex)> PantonePictureFile;
    // The print page's Start for a book kind (1 printer guide, 2 QB Standard,
    // 3 QB Textile, 4 user colours, 5 PANTONE): the combined print dialog,
    // then the sheets from a start page for a number of sheets.
    std::function<void(QWidget* owner, int bookKind, int chipSize, int start, int count)>
        StartLibraryPrint;

    // Dialogs of the menu commands; each true when closed with OK.
    std::function<bool(CanvasInfo& info)> NewCanvasDialog;
    std::function<bool(TFileManagerRequest& request)> FileManager;
    // The after-processing picture table of the weaving dialog: made hidden
    // on a folder, a double-clicked picture's path handed to the callback;
    // the folder it shows now.
    std::function<QWidget*(QWidget* owner, const QString& folder,
                           std::function<void(const QString& path)> picked)>
        CreatePictureTable;
    std::function<QString(QWidget* table)> PictureTableFolder;
    std::function<bool(const CanvasInfo& current, int32_t& width, int32_t& height)>
        EnlargeCanvasDialog;
    std::function<bool()> EnvironmentDialog;
    std::function<void()> AboutBox;
    std::function<void()> AboutBoxUpdateFont; // while the About box is open
    std::function<void()> PrintCommand;
    // The product data of the current design: the sheet C editor (modal),
    // dialog A (true when closed with OK; the result is filled either way)
    // and dialog B (true when closed with OK).
    std::function<void(QWidget* owner)> ProductDataEditor;
    std::function<bool(QWidget* owner, TProductDataAResult& result)> ProductDataDialogA;
    std::function<bool(QWidget* owner)> ProductDataDialogB;
    // One piece of the C-type sheet drawn into a 24-bit bitmap made at the
    // piece's size, which is also given back in pixels.
    std::function<void(TProductSheetPiece piece, TProductDataCtype& model, TMorvatBitmap& bitmap,
                       int32_t& width, int32_t& height)>
        DrawProductSheet;
    // The font dialog (the program's own when empty).
    std::function<bool(QFont& font)> FontDialog;
    // The save dialog of a design's close question (the program's own when
    // empty): true with a chosen path.
    std::function<bool(const QString& filter, QString& path)> SaveDialog;

    // The main window's editing modes, 1 Yarn Maker, 2 Yarn Scan, 3 Texture
    // Design: make and free the mode's windows, and the mode's main window
    // while it is open (none otherwise).
    std::function<void(int mode, QWidget* owner)> OpenModeWindows;
    std::function<void(int mode)> FreeModeWindows;
    std::function<QWidget*(int mode)> ModeWindow;
    // While a mode's window is open, the keys pressed in the main window
    // that no shortcut took (Texture Design: the designer's undo and redo).
    std::function<void(int mode, int& key, Qt::KeyboardModifiers shift)> ModeKeyDown;

    // The floating main menu's tool modes, one entry each (index 1 yarn
    // arrangement, 2 weave arrangement, 3 weaving, 4 window tool, 5
    // colourways; 0 and 6 unused). The part that builds a mode's windows
    // fills its entry; a mode without Open does not open.
    std::array<TToolModeEntry, 6> ToolModes;
    // The File and Print buttons of colourway mode.
    std::function<void()> ColorFileItem;
    std::function<void()> ColorwayPrint;
    // The grid dialog's calculator: takes the edit's text and writes its
    // result back.
    std::function<void(QLineEdit* edit, QWidget* owner)> Calculator;

    // Weave editors (types in WeaveLink.h). The library browser shown for an
    // owner or hidden (show false); its current mode (None without browser);
    // the owner's design size changed (the browser's Save buttons).
    std::function<void(TTextureOwner* owner, bool show)> WeaveLibraryShow;
    std::function<TWeaveLibraryMode()> WeaveLibraryMode;
    std::function<void()> WeaveLibraryOwnerChanged;
    // The browser's library and where the weave under its grid's current
    // cell lies (none without a browser or a weave there): the weave
    // arrangement editor takes its slots' library places from it.
    std::function<const TTexture*(int& category, int& subCategory, int& groupIndex,
                                  int& weaveIndex)>
        WeaveLibrarySelection;
    // The weave generator, modal: every OK whose rule succeeds hands its
    // weave to place at once, and the dialog stays open for further tries
    // until Cancel.
    std::function<void(QWidget* owner, std::function<void(const TWeaveGeneratorResult&)> place)>
        WeaveGenerator;
    // The designer's print button: the print options dialog, then the sheet
    // printed (OK) or saved as a picture (Save).
    std::function<void(QWidget* owner, const TWeaveSheetData& data)> WeaveSheetPrint;

    // The update check at start, once the main window shows; it runs in
    // the background.
    std::function<void(QWidget* owner)> UpdateCheckAtStart;
    // Help > Program Update: the update check asked for by the user.
    std::function<void(QWidget* owner)> ProgramUpdate;
    // The error report offered at shut-down.
    std::function<void(QWidget* owner)> ErrorReport;
    // Whether a network is up (the error report needs one).
    std::function<bool()> IsNetworkAlive;
    // The shortcut actions: on or off with the application's activation
    // and the focused control, and off while a modal dialog runs.
    std::function<void(bool)> SetShortcutsActive;
    std::function<void(bool)> SetShortcutsEnabled;
    // The screen's size or depth changed.
    std::function<void()> DisplayChanged;
    // Opens the maker's home page (the browser when empty).
    std::function<void(const QUrl& address)> OpenHomePage;
};

// The one set of entries of the run.
TFramePlugIns& FramePlugIns();

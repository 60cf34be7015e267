#pragma once
// The palette window: the program's one colour picker. It shows the 256
// entries of the current design's palette (or of a colourway) in a palette
// control whose chosen entry is the program's current colour, three
// swatches, a toolbar and one side panel at a time: the colour editors
// (CMY, HLS, RGB), the library panel over the colour books, or the colour
// chart. It keeps the undo of palette edits, one list per palette, and the
// 300 ms countdown after which the design is recoloured once.
#include "StringTable.h"
#include "Tclrutil.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class TDIB256Palette;
class TKShape;
class TMainImageForm;
class TNumEdit;
class TPGauge;
class TPHLS;
class TPalette;

// One palette edit: the entry and a whole copy of it from before the change.
struct TPaletteUndoRecord {
    uint32_t Index = 0;
    TColorData Color;
};

class TPaletteForm : public QWidget {
    Q_OBJECT
public:
    explicit TPaletteForm(QWidget* owner = nullptr);
    ~TPaletteForm() override;

    // ---- what other windows call
    void ShowDocumentPalette(TPalette* palette);
    void DocumentActivated(int unused = 0);
    void CloseAllPanels();
    void ApplyFont();
    void HandleProtectEnter(int& key, Qt::KeyboardModifiers shift);
    void ImagePaint(TMainImageForm* design);
    void RefreshColorEditor();
    // Records an entry (the chosen one when -1) before it is written.
    void RecordPaletteUndo(int index = -1);
    void RestartRedrawTimer();
    void ClosePanel();
    void FitLibraryPanel();
    void SetExitButtonGlyph(int image);
    // A palette that is going away is shown no more; the undo steps of the
    // palettes that are gone are dropped.
    void ForgetPalette(const TPalette* palette);
    // The undo steps of the bound palette, newest last.
    const std::vector<TPaletteUndoRecord>& UndoList() const;
    // Writes dropped library colours from entry `target` on, one undo step
    // and one recolour each, stopping after entry 251. Returns how many.
    int DropUserColors(int target, const std::vector<TColorData>& colors);

    // ---- colour editors
    void ShowCmyEditor();
    void ShowHlsEditor();
    void ShowRgbEditor();
    void RefreshCmyEditor();
    void RefreshHlsEditor();
    void RefreshRgbEditor();
    void ApplyCmyEdit(int r, int g, int b);
    void ApplyHlsEdit(int h, int l, int s);
    void ApplyRgbEdit(int r, int g, int b);
    void SaveColorMode();
    void ShowColorName();
    QString EntryNameText(int index) const;

    // ---- library panel and matching
    void SelectLibraryBook(int item);
    void SelectPantoneBook();
    void SelectPrinterBook();
    void SelectStandardBook();
    void SelectTextileBook();
    void SelectUserBook();
    void SelectColorGuide();
    // What the colour library window hands back: the first page it shows,
    // as the print page's start.
    void SetPrintStartPage(int page);
    void ShowColorGuide(bool down);
    void FindInLibrary(int index);
    static int ColorDistance(uint32_t a, uint32_t b);
    uint32_t MatchToLibrary(uint32_t color, int mode);

    // ---- controls
    TDIB256Palette* DIB256Palette = nullptr;
    QFrame* Panel1 = nullptr;
    TKShape* BGColor = nullptr;
    TKShape* FGColor = nullptr;
    TKShape* CursorColor = nullptr;
    QToolButton* sbCMYHLS = nullptr;
    QToolButton* sbLibrary = nullptr;
    QToolButton* sbFile = nullptr;
    QToolButton* sbChart = nullptr;
    QToolButton* sbProtect = nullptr;
    QToolButton* sbUndo = nullptr;
    QToolButton* sbRearrange = nullptr;
    QToolButton* SpeedButtonExit = nullptr;
    QWidget* pnCMYHLS = nullptr;
    QWidget* PanelLibrary = nullptr;
    QWidget* PanelProtect = nullptr;
    QTimer* Timer300 = nullptr;

    // editor page
    QWidget* PanelCMY = nullptr;
    QWidget* PanelRGB = nullptr;
    QWidget* PanelHLS = nullptr;
    TPGauge* PGaugeCyan = nullptr;
    TPGauge* PGaugeMagenta = nullptr;
    TPGauge* PGaugeYellow = nullptr;
    TPGauge* PGaugeRed = nullptr;
    TPGauge* PGaugeGreen = nullptr;
    TPGauge* PGaugeBlue = nullptr;
    TPHLS* PHLS = nullptr;
    TKShape* ShapeColor = nullptr;
    TKShape* ShapeOriginColor = nullptr;
    QToolButton* rzmenubtCMYHLS = nullptr;
    QMenu* popmenuCMYHLS = nullptr;
    QAction* menuitemCMY = nullptr;
    QAction* menuitemHLS = nullptr;
    QAction* menuitemRGB = nullptr;
    QWidget* rzpnlEditCmyHls = nullptr;
    QWidget* rzpnlEditRgb = nullptr;
    QLabel* lbCHA = nullptr;
    QLabel* lbCHB = nullptr;
    QLabel* lbCHC = nullptr;
    QSpinBox* rzSpinEditA = nullptr;
    QSpinBox* rzSpinEditB = nullptr;
    QSpinBox* rzSpinEditC = nullptr;
    QSpinBox* rzSpinEditRed = nullptr;
    QSpinBox* rzSpinEditGreen = nullptr;
    QSpinBox* rzSpinEditBlue = nullptr;
    QLabel* lbColorName = nullptr;
    QPushButton* rzbtToLibrary = nullptr;
    QPushButton* rzbtToPantone = nullptr;

    // library panel
    QComboBox* rzcomboboxLibrary = nullptr;
    QToolButton* sbColorGuide = nullptr;
    QToolButton* sbDisplayLibrary = nullptr;
    QTabWidget* PageControlLibrary = nullptr;
    QWidget* TabSheetLibrarySearch = nullptr;
    QWidget* TabSheetLibraryFinder = nullptr;
    QWidget* TabSheetLibraryPrint = nullptr;
    QLineEdit* rzedLibrarySearch = nullptr;
    QLabel* LabelLibrarySearch = nullptr;
    TKShape* ShapeLibrarySearch = nullptr;
    QPushButton* rzbtLibrarySearchOK = nullptr;
    QLineEdit* rzedLocateSearch = nullptr;
    QPushButton* rzbitbtnLocateSearch = nullptr;
    QCheckBox* CheckBoxSearch = nullptr;
    QLabel* LabelLibraryFinder = nullptr;
    TKShape* ShapeLibraryFinder = nullptr;
    QLineEdit* rzedLocateFinder = nullptr;
    QPushButton* rzbitbtnLocateFinder = nullptr;
    QCheckBox* CheckBoxFinder = nullptr;
    QLineEdit* rzedLocatePrint = nullptr;
    QPushButton* rzbitbtnLocatePrint = nullptr;
    QComboBox* ChipSizeCombo = nullptr;
    QPushButton* rzbtLibraryPrintStart = nullptr;
    TNumEdit* NumEditStart = nullptr;
    TNumEdit* NumEditNumber = nullptr;

    // ---- state
    int PanelMode = 0; // 0 none, 1 CMY, 2 HLS, 3 library, 5 chart, 7 RGB
    bool EditorOpen = false;
    bool EditUndoRecorded = false;
    bool UndoRunning = false;
    bool EditorEventsOn = true;
    bool EditedSinceMatch = true;
    bool CyanDragging = false, MagentaDragging = false, YellowDragging = false;
    bool RgbDragging = false;
    uint32_t EditColor = 0; // 0x00RRGGBB
    int EditHue = 0, EditLig = 0, EditSat = 0;
    int OriginCyan = 0, OriginMagenta = 0, OriginYellow = 0;
    int OriginRed = 0, OriginGreen = 0, OriginBlue = 0;
    int OriginHue = 0, OriginLig = 0, OriginSat = 0;
    int BookKind = 0;
    int PrinterPage = 0, PrinterRow = 0, PrinterColumn = 0;
    int FoundPageIndex = -1, FoundEntryIndex = -1;
    TColorData PantoneResult;
    // The PANTONE library window, none until the PANTONE book is chosen.
    QPointer<QWidget> DTPColorLibraryForm;
    std::function<void()> OnPaletteClose;

    // ---- handlers
    void DIB256PaletteChoiceIndexChange();
    void DIB256PaletteColorChange();
    void DIB256PaletteCursorIndexChange();
    void DIB256PaletteUseColorChange();
    void DIB256PaletteMouseDown(Qt::MouseButton button, int x, int y);
    void BGColorClick();
    void BGColorMouseMove();
    void SpeedButtonExitClick();
    void sbCMYHLSClick();
    void sbLibraryClick();
    void sbFileClick();
    void sbChartClick();
    void sbUndoClick();
    void Timer300Timer();
    void ChartClosed();
    void rzbtToLibraryClick();
    void rzbtToPantoneClick();
    void rzcomboboxLibraryChange();
    void sbColorGuideClick();
    void sbDisplayLibraryClick();
    void PageControlLibraryChange();
    void rzedLibrarySearchChange();
    void rzedLibrarySearchKeyDown(int key);
    void rzbtLibrarySearchOKClick();
    void rzbitbtnLocateClick(QLineEdit* edit);
    void rzbtLibraryPrintStartClick();
    // The Print page's chip sizes and page fields for the book kind.
    void PreparePrintPage();
    // The print location: a user library to print, or for PANTONE books the
    // picture file the sheets are saved as (filter index 1 to 9) at once.
    void rzbitbtnLocatePrintClick();
    void SetPrintLocation(const QString& path);
    void SavePantonePictures(const QString& path, int filterIndex);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateEditorPage();
    void CreateLibraryPanel();
    void ApplyTexts();
    void UpdateFGColor();
    void SetClientHeight(int height);
    void FinishApply(bool changed);
    void GaugeEvent(TPGauge* gauge, int phase, int y);
    void SpinEditChange(QSpinBox* edit);
    void ShapeOriginColorMouseDown();
    void ShowSearchResult(bool found, uint32_t rgb);
    void ScrollBookPages(int pageIndex, int pageCount);
    void MatchButtonClick(int mode);
    void RecolourAtOnce();
    void HideCompanionWindows();
    QWidget* ColorLibraryWindow() const;
    QWidget* UserColorLibWindow() const;
    void HideUserColorLib() const;
    QWidget* ColorChartWindow() const;
    TMainImageForm* DesignOrNone() const;
    TPalette* BoundPalette() const;

    TStringTable texts;
    // The undo steps of each palette by its identity, not its address, so
    // that a palette made where a freed one lay starts with none.
    using TUndoLists = std::map<std::weak_ptr<const void>, std::vector<TPaletteUndoRecord>,
                                std::owner_less<std::weak_ptr<const void>>>;
    // The bound palette's list; null when it has none.
    std::vector<TPaletteUndoRecord>* BoundUndoList();
    void DropListsOfPalettesGone();
    TUndoLists undoLists_;
    std::map<const TPalette*, QMetaObject::Connection> watches_;
    bool chartClosedByItself_ = false;
};

// The one palette window of the program; none until it is made.
extern TPaletteForm* PaletteForm;

// Registers the palette window's entries in FramePlugIns().
void RegisterPalette();

#pragma once
// The weave arrangement editor: the tool window of the floating main menu's
// weave arrangement mode. It edits the weave arrangement of the current
// design's plan: up to fifteen weave slots taken from the weave library, and
// the pattern, built from array rows (Normal) or drawn on a canvas
// (Advanced). The window keeps no copy of the arrangement: slots and rows
// change in it at once, the canvas is the working copy of the pattern and
// is stored when the window goes. It never weaves; it marks the design for
// weaving again.
#include "ErrorCode.h"
#include "ImagingKit.h"
#include "MorvatBitmap.h"
#include "StringTable.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class TMainImageForm;
class TNumEdit;
class TPRuler2D;
class TPWeaveImage;
class TTexture;
class TTextureOwner;
class TTextureArrange;
class TVorBitData;
struct TWeaveGrid;
struct TextureArrayRow;

class TTextureArrangeForm : public QWidget {
    Q_OBJECT
public:
    // Made for its owner (the floating main menu) as a tool window over
    // parentWindow; the form's creation runs FormCreate.
    TTextureArrangeForm(QWidget* owner, QWidget* parentWindow = nullptr);
    // Runs FormDestroy: stores the pattern and writes the settings file.
    ~TTextureArrangeForm() override;

    // ---- controls
    QLabel* Label3 = nullptr;
    QCheckBox* rzchbxTableView = nullptr;
    QToolButton* sbZoomIn = nullptr;
    QLabel* ZoomText = nullptr;
    QToolButton* sbZoomOut = nullptr;
    QTableWidget* ChoiceDataGrid = nullptr;
    QMenu* pumnTexture = nullptr;
    QAction* mnitmAddTexture = nullptr;
    QAction* mnitmNewTexture = nullptr;
    QAction* mnitmDeleteTexture = nullptr;
    QStackedWidget* ModePanels = nullptr;
    QWidget* pnNormal = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* ArrayDataGrid = nullptr;
    QMenu* pumnTextureArray = nullptr;
    QAction* mnitmNewArray = nullptr;
    QAction* mnitmInsertArray = nullptr;
    QAction* mnitmDeleteArray = nullptr;
    QWidget* pnAdvanced = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* rgDot = nullptr;
    std::array<QRadioButton*, 2> rgDotItems{}; // Yes, No
    QToolButton* sbNew = nullptr;
    QToolButton* sbMinShaft = nullptr;
    QToolButton* sbUndo = nullptr; // hidden
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    TNumEdit* EditCol = nullptr;
    TNumEdit* EditRow = nullptr;
    QLabel* ColLabel = nullptr;
    QLabel* RowLabel = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnCancel = nullptr;
    QGroupBox* rgMode = nullptr;
    std::array<QRadioButton*, 2> rgModeItems{}; // Normal, Advanced
    QGroupBox* GroupBox1 = nullptr;
    QToolButton* sbUpdown = nullptr;
    QToolButton* sbMirror = nullptr;
    QToolButton* sbRotateL = nullptr;
    QToolButton* sbRotateR = nullptr;
    QWidget* CanvasPanel = nullptr;
    TPRuler2D* Ruler = nullptr;
    TPWeaveImage* TextureImage = nullptr;
    QScrollBar* ScrollBarH = nullptr;
    QScrollBar* ScrollBarV = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QLabel*, 2> StatusPanels{};

    // ---- fields
    TStringTable Texts; // section "TextureArrange"
    std::array<RGBQUAD, 256> EditorPalette{};
    QImage ThumbBitmap;
    int32_t ZoomLevel = 4;
    int32_t InsertedRow = -1;
    int32_t RangeState = 0;
    int32_t DotValue = 1;
    uint8_t RangeShown = 0;
    uint8_t DotDrawing = 0;
    uint8_t SizesPending = 1;
    QPoint RangeStart;
    QPoint RangeEnd;
    std::unique_ptr<TMorvatBitmap> WorkBitmap;
    uint8_t UndoEnabled = 0;

    // The rgMode item (0 Normal, 1 Advanced) and the rgDot item (0 Yes, 1 No).
    int ModeIndex() const;
    int DotIndex() const;
    void SetModeIndex(int item);
    void SetDotIndex(int item);
    // The canvas: the bitmap of TextureImage.
    TMorvatBitmap& Canvas() const;
    // The library browser the Table View box shows and hides (none until the
    // browser exists).
    void SetLibraryBrowser(QWidget* browser) { libraryBrowser_ = browser; }

    // ---- the window
    void SetCanvasSize(int32_t ends, int32_t picks);
    // Status panel 1: the pattern size caption and ends x picks.
    void ShowCanvasSize(int64_t ends, int64_t picks);
    void UpdateScrollBars();
    void ShowPatternSize();
    void PatternDataToBitmap();
    void BitmapToData();
    bool IsPatternDrawn() const;
    void sbZoomClick(bool zoomIn);
    void ScrollBarHScroll();
    void ScrollBarVScroll();
    void rgModeClick();

    // ---- Normal mode
    void ArrayToBitmap();
    int32_t CalcArrayEnds(const TextureArrayRow& row) const;
    bool IsValidArrayCell(int column, const QString& text) const;
    void EnableArrayMenu(int flag);
    void RefreshArrayGrid(int slot);
    void ArrayDataGridClick();
    void ArrayDataGridSelectCell(int column, int row);
    // Enter on the current cell whose text is the one given (the open cell
    // editor's); true when the key was taken.
    bool ArrayDataGridKeyDown(int key, const QString& text);
    bool ArrayEditorOpen() const;
    void CloseArrayEditor();
    // The text drawn in a cell of the array grid.
    QString ArrayCellText(int column, int row) const;

    // ---- Advanced mode (canvas pixels of TextureImage)
    void TextureImageMouseDown(Qt::MouseButton button, int x, int y);
    void TextureImageMouseMove(int x, int y);
    void TextureImageMouseUp();
    void DrawDot(int32_t column, int32_t row);
    void RangeDraw();
    void FillRange();
    void sbNewClick();
    void sbMinShaftClick();
    void btnRunClick();
    void btnCancelClick();
    void EditChange();
    void EditKeyDown(TNumEdit* edit, int key);

    // ---- slots and the library
    // Takes weave weaveIndex of group groupIndex of the library's list into
    // the next slot. False when nothing was taken.
    bool AddTexture(const TTexture& library, int category, int subCategory, int groupIndex,
                    int weaveIndex);
    bool IsTextureChosen(int category, int subCategory, const QString& groupLabel,
                         const QString& name) const;
    void RemoveTexture(int slot);
    void EnableTextureMenu(bool on);
    bool CopyToVorBitData(TVorBitData& weave);
    void TextureFormClosed();
    void ChoiceDataGridClick();
    void ChoiceDataGridDrawCell(QPainter& painter, int column, const QRect& rect);

    // ---- transforms
    void sbUpdownClick();
    void sbMirrorClick();
    void sbRotateLClick();
    void sbRotateRClick();
    void FormResize();

    // ---- undo and menus
    void RecordPatternUndo();
    void SaveStateForUndo(uint8_t kind, int32_t slot);
    void RecordArrayUndo(uint8_t kind, int32_t rowIndex);
    void UndoRedo(int key, Qt::KeyboardModifiers shift);
    void Undo();
    void Redo();
    // Until the library browser exists, slots take weaves from the library's
    // group files through a chooser: the chosen weave goes to AddTexture.
    void mnitmAddTextureClick();
    void mnitmNewTextureClick();
    void mnitmDeleteTextureClick();
    void mnitmNewArrayClick();
    void mnitmInsertArrayClick();
    void mnitmDeleteArrayClick();
    void rzchbxTableViewClick();
    // A new weave of the canvas for the library's Save As; none (already
    // reported) when memory is short.
    std::unique_ptr<TVorBitData> GetVorBitData(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The close box closes the mode, which stores the pattern.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormDestroy();
    TTextureArrange* Arrange() const;
    // Every edit of the arrangement or of the canvas it keeps: the design
    // is marked modified at once.
    void MarkDesignModified() const;
    // An edit after which the design must be woven again; it is modified too.
    void MarkReweaveNeeded() const;
    // The canvas as a grid, and a grid written back (resizing the canvas
    // when the sizes differ); false when the canvas has no pixels.
    bool ReadCanvas(TWeaveGrid& grid) const;
    void WriteCanvas(const TWeaveGrid& grid);
    // A canvas transform through the work bitmap; false when it could not run.
    bool Transform(const char* routine, bool (*mapping)(TWeaveGrid&));
    // A range anchor left pending is dropped with its outline, so that
    // nothing of it reaches a stored pattern or acts outside a new canvas.
    void DropRange();
    void SettingsCanvas();
    void StepHistory(bool undo);
    void RebuildAfterUndo();
    void AfterSlotUndo();
    void AfterArrayUndo();
    void AfterPatternUndo(bool enableMode);
    void SetArrayGridText(int column, int row, const QString& text);
    void ReadSettings();
    void WriteSettings();
    void LayoutCanvasPanel();

    QWidget* libraryBrowser_ = nullptr;
    // What the weave library browser calls back into while it serves this
    // editor.
    std::unique_ptr<TTextureOwner> libraryOwner_;
    QWidget* openEditor_ = nullptr;
    bool created_ = false;
    int32_t settingsWarp_ = 50;
    int32_t settingsWeft_ = 50;
    int dotSetting_ = 1;
    friend class TArrayGridDelegate;
};

// The window while the weave arrangement mode is open; none otherwise.
extern TTextureArrangeForm* TextureArrangeForm;

// Opens the weave arrangement mode on the current design: the editor beside
// its owner (the floating main menu). False when no design is open.
bool OpenTextureArrangeMode(TMainImageForm* design, QWidget* owner);
// Closes it: the editor stores the pattern as it goes.
void CloseTextureArrangeMode();
// Enters the mode into the floating main menu's tool modes (mode 2), leaving
// the other modes to the entries set before.
void RegisterTextureArrange();

#pragma once
// The yarn arrangement editor: the tool window of the floating main menu's
// mode 1 in which the designer puts yarns into the eight yarn slots, gives
// them colourways, and lays the warp and weft stripes in the rows grid. It
// edits the arrangement of the current design's plan in place: every
// command changes the model at once, records its undo step in the
// arrangement, and has the design window show the change.
#include "StringTable.h"

#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
class QRadioButton;
class QScrollBar;
class QTableWidget;
class QToolButton;
class TDyeGrid;
class TMainImageForm;
class TPColorGrid;
class TPHLS;
class TYarnArrange;

class TYarnArrangeForm : public QWidget {
    Q_OBJECT
public:
    explicit TYarnArrangeForm(QWidget* owner = nullptr);
    ~TYarnArrangeForm() override;

    // ---- state
    int NextColorIndex = 2;
    int InsertedRow = -1;                    // grid row of a row just inserted, -1 none
    int Side = -1;                           // -1 none, 0 warp, 1 weft
    int InputMode = 0;                       // 0 Yarns, 1 Length
    std::array<uint32_t, 8> DyeSourceMean{}; // COLORREF
    std::array<std::vector<uint16_t>, 8> DyeSourcePixels; // empty: no source

    // What the window asks outside: the palette window's chosen entry and
    // hover entry (the palette plug-ins when empty), and the yarn file to
    // load into a slot when no browser hands one (a file dialog when empty;
    // an empty name cancels).
    std::function<int()> ChosenPaletteEntry;
    std::function<void(int)> SetPaletteChoice;
    std::function<void(int)> SetPaletteHover;
    std::function<QString()> ChooseYarnFile;
    // Whether the yarn consumption window is visible and its refresh; set by
    // the mode that makes both windows.
    std::function<bool()> AccountVisible;
    std::function<void()> AccountRefresh;
    std::function<void(bool)> ShowAccount;

    // ---- controls
    QCheckBox* rzchkbxTableView = nullptr;
    QToolButton* sbYarnDye = nullptr;
    TDyeGrid* DyeGrid = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QScrollBar* ScrollBarX = nullptr;
    QMenu* popupmenuYarnDye = nullptr;
    QAction* miDyeNew = nullptr;
    QAction* miDyeDelete = nullptr;
    QAction* miDyeChange = nullptr;
    QMenu* popupmenuColorGrid = nullptr;
    QAction* miColorGridDelete = nullptr;
    std::array<QWidget*, 8> RzPanel{};
    std::array<QWidget*, 8> Panel16{};
    std::array<QWidget*, 8> Panel8{};
    std::array<TPHLS*, 8> PHLS{};
    std::array<QScrollBar*, 8> ScrollBar{};
    std::array<TPColorGrid*, 64> ColorGrid{}; // ColorGrid[t - 1] is strip t
    QToolButton* sbWarp = nullptr;
    QToolButton* sbWeft = nullptr;
    QRadioButton* rbYarns = nullptr;
    QRadioButton* rbLength = nullptr;
    QTableWidget* ArrayGrid = nullptr;
    QToolButton* sbSelectAll = nullptr;
    QToolButton* sbDeselectAll = nullptr;
    QCheckBox* rzchkbxAccount = nullptr;
    QCheckBox* rzchkbxSucker = nullptr;
    QToolButton* sbSameWarp = nullptr;
    QToolButton* sbArrayNew = nullptr;
    QToolButton* sbArrayInsert = nullptr;
    QToolButton* sbArrayDelete = nullptr;
    std::array<QLabel*, 3> StatusPanels{};

    // ---- the window and its slots
    void InitForm();
    void YarnChosen(const QString& fileName);
    void TableViewClosed();
    void AccountClosed();
    void YarnColorChanged(int slot, int colorway, int colorIndex, int paletteIndex);
    void LoadSlot(const QString& fileName, int slot);
    void ShowSlots();
    void DeleteSlot(int slot);
    void FillColorway(int slot, int colorway, const std::vector<int32_t>* entries);
    void SetColorwayColor(int slot, int colorway, int colorIndex);
    void RedrawColorway(int index);
    void UpdateSlotScrollBar(int slot);
    int FindFreeSlot() const;
    void EnableDyeMenu(bool enable);
    bool IsSideReady(int side) const;
    bool IsStripInUse(int strip) const; // strip 1 ... 64

    // A yarn file dropped on the slot strip at a point of DyeGrid: the entry
    // the yarn browser's drag uses too.
    void DropYarnFile(const QString& fileName, const QPoint& point);
    void ChangeSlotYarn(const QString& fileName);
    void ReplaceSlotYarn(const QString& fileName, int slot);
    void PrepareDyeSource(int slot);
    void ScrollSlotIntoView(int slot);

    // ---- rows grid
    void RefreshArrayGrid(int oldCount, int side);
    void ShowTotals();
    void ResetRowButtons(bool enable);
    bool IsValidYarnCode(const QString& text, int column) const;
    void RecalcRow(int field, int gridRow);
    // The shown text of a grid cell (what ArrayGridDrawCell draws).
    QString CellText(int column, int row) const;
    // The cell editor's text becomes the current cell's own text.
    void TakeEditorText(const QString& text);
    void MoveCurrentCell(int row, int column);
    void UnitChanged();

    // ---- selection and undo
    void SaveStateForUndo(int slot, int kind);
    void RecordColorwayUndo(int slot, int colorway, int kind);
    void RecordColorUndo(int slot, int colorway, int colorIndex, int kind);
    void RecordSideUndo(int action, int side);
    void RecordRowUndo(int action, int side, int row);
    void RecordFieldUndo(int action, int side, int field, int row);
    void UndoRedo(int key, Qt::KeyboardModifiers shift);
    void Undo();
    void Redo();
    bool IsRowSelected(int gridRow) const;
    // True for the Yarn cell of a row whose code names no yarn in use (an
    // inserted row not yet typed, a deleted colourway): the side cannot weave.
    bool LacksYarn(int column, int gridRow) const;

    // ---- event handlers
    void rzchkbxAccountClick();
    void rzchkbxSuckerClick();
    void rzchkbxTableViewClick();
    void DyeGridMouseDown(Qt::MouseButton button, int x, int y);
    void miDyeNewClick();
    void miDyeDeleteClick();
    void miDyeChangeClick();
    void miColorGridDeleteClick();
    void ScrollBarScroll(int slot);
    void ColorGridMouseDown(int strip, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                            int y);
    void ColorGridMouseMove(int strip, int x, int y);
    void PHLSColorChange(int slot);
    void ScrollBarXScroll();
    void sbWORWClick();
    void rbClick(int tag);
    void ArrayGridSelectCell(int column, int row);
    void ArrayGridKeyDown(int key);
    // True when the click deleted a row.
    bool ArrayGridClick();
    void ArrayGridMouseDown(int column, int row);
    void sbArrayNewClick();
    void sbSameWarpClick();
    void sbSelectAllClick();
    void sbDeselectAllClick();

    // The current design and its arrangement; none without a design.
    static TMainImageForm* Design();
    static TYarnArrange* Arrange();
    int CurrentSlot() const;
    int ContextStrip() const { return contextStrip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The close box closes the mode, with the browser and the consumption table.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildArrayGrid();
    void ReadSettings();
    void WriteSettings();
    void FreeDyeSource(int slot);
    void ClearStrips(int slot);
    void SetColumnLayout(bool sucker);
    // Every change of the arrangement: the design is marked modified at once
    // and woven again at the next redraw once both sides are ready.
    void ArrangementChanged();
    // The epilogue after a change of the arrangement.
    void AfterChange(bool slotsChanged, bool bothBars = false);
    // Redraws the shown side's bar, or both; the design is woven again when
    // both sides are ready.
    void RedrawDesign(bool bothBars);
    void SetEditorOn(bool on);
    void SetCell(int row, int column, const QString& text);
    QString Cell(int row, int column) const;
    void EnsureGridRows(int count);
    void RestoreColorwayColors(int slot, int colorway);
    void ShowSlotStrips(int slot);
    void UndoSlotState(bool undo);
    void UndoColorway(bool undo, int kind);
    // False when the key only showed the step's side.
    bool UndoRows(bool undo);
    void CommitEnter();
    bool UseCentimetres() const;

    TStringTable texts_;
    int contextStrip_ = 0;
    bool editorOn_ = false;
    bool mousePressing_ = false;
    // The arrangement changed since the design was last woven here.
    bool arrangementChanged_ = false;
    // A dyed slot's picker is being set to the yarn's own mean colour, as
    // the slot is shown: the picture and the design stay as they are.
    bool showingDyeColour_ = false;
    bool moving_ = false;
};

// The one editor while the yarn arrangement mode is open, else none.
extern TYarnArrangeForm* YarnArrangeForm;

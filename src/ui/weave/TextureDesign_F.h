#pragma once
// The weave designer: the tool window of the main window's Texture Design
// mode, in which one weave is drawn cell by cell. In normal mode the weave
// itself is drawn with dots, lines and the selection window's functions and
// transformed; in detail mode it is shown with its threading and lifting
// plan, which are edited while the weave follows them. Weaves go to and come
// from the weave library through the library browser, which serves the
// designer as its owner 2; the generator and the print sheet are reached
// through FramePlugIns().
//
// Every grid counts its rows from the top of the view: row 0 is the last
// pick, row H - 1 the first (DesignerDrawing.h).
#include "DesignerDrawing.h"
#include "StringTable.h"
#include "Undo.h"
#include "WeaveLink.h"

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QTimer;
class QToolButton;
class TDesignerView;
class TNumEdit;
class TPRuler2D;
class TRuler;

class TTextureDesignForm : public QWidget, public TTextureOwner {
    Q_OBJECT
public:
    // A tool window over its owner (the main window).
    explicit TTextureDesignForm(QWidget* owner);
    ~TTextureDesignForm() override;

    // ---- controls
    QGroupBox* rgMode = nullptr;
    QRadioButton* rgModeNormal = nullptr;
    QRadioButton* rgModeDetail = nullptr;
    TNumEdit* EditCol = nullptr;
    TNumEdit* EditRow = nullptr;
    TNumEdit* EditShaft = nullptr;
    QLabel* ShaftLabel = nullptr;
    QPushButton* rzbtnRun = nullptr;
    QPushButton* rzbtnCancel = nullptr;
    QToolButton* sbZoomIn = nullptr;
    QToolButton* sbZoomOut = nullptr;
    QLabel* ZoomText = nullptr;
    QToolButton* sbDrawDot = nullptr;
    QToolButton* sbDrawCLine = nullptr;
    QToolButton* sbDrawSLine = nullptr;
    QToolButton* sbReadSave = nullptr;
    QToolButton* sbPrint = nullptr;
    QToolButton* sbCommon = nullptr;
    QToolButton* sbWinOn = nullptr;
    QToolButton* sbClear = nullptr;
    QToolButton* sbMove = nullptr;
    QToolButton* sbCopy = nullptr;
    QToolButton* sbRepeat = nullptr;
    QToolButton* sbFill = nullptr;
    QToolButton* sbReverse = nullptr;
    QToolButton* sbDesign = nullptr;
    QToolButton* sbSpread = nullptr;
    QToolButton* sbMinShaft = nullptr;
    QToolButton* sbUpdown = nullptr;
    QToolButton* sbMirror = nullptr;
    QToolButton* sbRotateL = nullptr;
    QToolButton* sbRotateR = nullptr;
    QToolButton* sbShiftU = nullptr;
    QToolButton* sbShiftD = nullptr;
    QToolButton* sbShiftL = nullptr;
    QToolButton* sbShiftR = nullptr;
    QLabel* BlackShape = nullptr; // shows the value drawing writes
    QLabel* TextX = nullptr;
    QLabel* TextY = nullptr;
    QWidget* ClientArea = nullptr;
    QWidget* NormalPanel = nullptr;
    TPRuler2D* Ruler = nullptr;
    TDesignerView* Image = nullptr;
    QScrollBar* ScrollBarV = nullptr;
    QScrollBar* ScrollBarH = nullptr;
    QScrollArea* DetailScrollBox = nullptr;
    QWidget* DetailPanel = nullptr;
    TDesignerView* CenterImage = nullptr;
    TDesignerView* LiftImage = nullptr;
    TDesignerView* DrawImage = nullptr;
    QLabel* LineImage = nullptr;
    TRuler* CRulerH = nullptr;
    TRuler* CRulerV = nullptr;
    TRuler* LRulerH = nullptr;
    TRuler* DRulerV = nullptr;
    QScrollBar* CScrollBarH = nullptr;
    QScrollBar* CScrollBarV = nullptr;
    QScrollBar* LScrollBarH = nullptr;
    QScrollBar* DScrollBarV = nullptr;
    QTimer* Timer = nullptr;

    // ---- state
    TStringTable DesignerTexts; // section "TextureDesign"
    int32_t ZoomLevel = 5;
    int32_t CurrentMode = 0;  // 0 normal, 1 detail
    uint8_t DrawFunction = 0; // 0 dot, 1 continuous line, 2 separate line
    // 0 drawing, 1 selection window tool, 2 Move, 3 Copy, 4 Repeat, 5 Fill,
    // 6 library open
    uint8_t ToolState = 0;
    int32_t DrawValue = 0;
    uint8_t DotDrawing = 0;
    uint8_t LinePreview = 0;
    uint8_t FunctionPreview = 0;
    uint8_t MergePending = 0;
    uint8_t BandShown = 0;
    int32_t StartSet = 0;
    QPoint StartPoint;
    QPoint EndPoint;
    uint8_t UndoKeysEnabled = 1;
    // The weave of normal mode (the cells of Image), the detail weave, the
    // lifting plan (shafts x picks) and the threading (ends x shafts).
    TWeaveGrid Weave;
    TWeaveGrid DetailWeave;
    TWeaveGrid LiftPlan;
    TWeaveGrid Threading;
    TWeaveGrid TempBitmap;
    TWeaveGrid BaseBitmap;
    // The selection window; Width() 0 when there is none.
    TCellRect WindowRect;
    std::unique_ptr<TUndo> Undo;

    bool HasWindow() const { return WindowRect.Width() > 0 && WindowRect.Height() > 0; }
    // The grid the designer's drawing and library exchange act on.
    TWeaveGrid& CurrentWeave() { return CurrentMode == 1 ? DetailWeave : Weave; }

    // ---- window and state
    void InitForm();
    void CancelFunction();
    void FinishLine();
    void SetWindowFunctions(bool on);
    void EnableRotate(bool on);
    void UpdateScrollBars();
    void ClearImage(TWeaveGrid& grid);
    void CommitSettings();
    bool ApplySettings();
    void EditChange(TNumEdit* edit);
    void rgModeClick();
    void sbZoomClick(bool zoomIn);
    void sbDesignClick();
    void sbSpreadClick();
    void sbClearClick();
    void ScrollBarHScroll();
    void ScrollBarVScroll();
    void TimerTimer();

    // ---- drawing tools
    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseUp(int x, int y);
    void sbDrawFunctionClick(int tag);
    void FunctionClick(QToolButton* sender);
    void DrawDot(TWeaveGrid& grid, int x, int y);
    void DrawLine(TWeaveGrid& grid, int value);
    void CopyToTempBitmap(const TWeaveGrid& grid);
    void WorkAreaDraw();
    void WindowMouseDown(int x, int y);
    void WindowMouseMove(int x, int y);
    void MoveCopyMouseDown(int x, int y);
    void FunctionMouseMove(int x, int y);
    void FillMouseDown(int x, int y);
    void RepeatMouseDown(int x, int y);
    void RepeatMouseMove(int x, int y);
    void CancelWindowPreview();

    // ---- transforms
    void sbReverseClick();

    // ---- the library (owner 2 of the browser)
    void sbReadSaveClick();
    void ShowLibrary();
    int OwnerKind() const override { return 2; }
    int DesignWidth() const override { return Weave.Width; }
    int DesignHeight() const override { return Weave.Height; }
    void ReadNormal(const TVorBitData& weave) override;
    void ReadWindow(const TVorBitData& weave) override;
    void CopyToVorBitData(TVorBitData& weave) override;
    void LibraryClosed() override;
    void MergeMouseMove(int x, int y);
    void MergeMouseDown(int x, int y);
    // A new library weave of the design for Save As; none (already shown)
    // when memory is short.
    std::unique_ptr<TVorBitData> GetVorBitData(const QString& name);

    // ---- detail mode and views
    int32_t SetDetailImage();
    void CenterImageChange();
    void sbMinShaftClick();
    void DrawImageMouseDown(Qt::MouseButton button, int x, int y);
    void LiftImageMouseDown(Qt::MouseButton button, int x, int y);
    void LiftImageMouseMove(int x, int y);
    void LiftImageMouseUp(int x, int y);
    void LiftImageMouseLeave();
    void CenterImageMouseDown(Qt::MouseButton button, int x, int y);
    void CenterImageMouseMove(int x, int y);
    void SetNormalImage();
    void SetLocateImage();
    void SetCenterImage(const TWeaveGrid& source);
    void RepaintDetailImages();
    void EnableNormalTools(bool normal);
    void ViewNormalPanel();
    void ViewDetailScrollBox();
    void KeepDetailCopies();
    void RestoreDetailCopies();

    // ---- undo, Run and Cancel
    void UndoRedo(int key, Qt::KeyboardModifiers shift);
    void UndoStep(bool undo);
    // kind: normal mode the weave whatever the kind; detail mode 1 the
    // lifting plan, 2 the threading, 3 both.
    void SaveUndo(uint8_t kind);
    void SaveUndoAll();
    void ClearUndoLists();
    void rzbtnRunClick();
    void rzbtnCancelClick();
    void EditKeyDown(TNumEdit* edit, int key);
    void sbWinOnClick();

    // ---- generator and print sheet
    void sbCommonClick();
    // The generator's result replaces the weave; false, with nothing
    // changed, for a result without cells or beyond 999 ends or picks.
    bool RunMakeMark(const TWeaveGeneratorResult& result);
    void sbPrintClick();
    // The sheet's data: the weave, and in normal mode the shafts derived
    // (alike ends share one, numbered by their first end).
    bool PrepareSheetData(TWeaveSheetData& data) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ReadPlace();
    void WritePlace();
    void RepaintImage();
    void ShowPosition(int x, int y, int height);
    void DropPendingLine();
    void SetDrawValue(Qt::MouseButton button);
    void Transform(int transform);
    int32_t EditValue(const TNumEdit* edit) const;
    // The shafts box takes 2 up to the ends in the ends box, 20 at most; its
    // label shows that range.
    void ShowShaftRange();
    void ShowWindowOutline();
    void ReleaseFunctionButtons();
    // The detail views' data and layout after the three sizes changed.
    void LayoutDetail();

    QWidget* owner_ = nullptr;
    int32_t outlinePhase_ = 0;
    bool keepLift_ = false;
    TWeaveGrid keptLift_;
    TWeaveGrid keptThreading_;
};

// The designer while the Texture Design mode is open; none otherwise.
extern TTextureDesignForm* TextureDesignForm;

// Opens and closes the designer of the Texture Design mode (main mode 3).
void OpenTextureDesignMode(QWidget* owner);
void CloseTextureDesignMode();
// Enters the designer into the main window's modes (mode 3), keeping the
// entries set before for the other modes.
void RegisterWeaveDesigner();

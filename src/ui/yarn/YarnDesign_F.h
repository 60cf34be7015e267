#pragma once
// The yarn designer: a yarn of one to four component yarns with a count,
// a twist and a hair effect, rendered with Make into an 80-row strip shown
// whole above and zoomed below, edited with the pen and kept in yarn files
// through the yarn file browser.
#include "StringTable.h"
#include "Yarn.h"
#include "YarnRender.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTimer;
class QToolButton;
class TRuler;
class TYarnRepeatForm;

// A view of the strip picture: zoom 1 (the full view) or 8 (the part view),
// scrolled by whole strip columns. The full view draws the part frame.
class TYarnStripView : public QWidget {
    Q_OBJECT
public:
    TYarnStripView(int zoom, QWidget* parent);

    const QImage* Picture = nullptr;
    int Zoom = 1;
    int PositionX = 0;
    bool Grid = false;
    // The window (selection) and the band being drawn, in picture cells.
    QRect Window, Band;
    int OutlinePhase = 0;                                // step of the window's running outline
    int FrameLeft = -1;                                  // first column of the part frame, -1 none
    std::function<void(QMouseEvent*, int kind)> OnMouse; // kind 0 press, 1 move, 2 release

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TYarnDesignForm : public QWidget {
    Q_OBJECT
public:
    explicit TYarnDesignForm(QWidget* owner = nullptr);
    ~TYarnDesignForm() override;

    // Set up each time the mode opens; false when the window cannot work.
    bool InitForm();

    // ---- Make and the yarn
    void MakeButtonClick();
    void MakeYarnInfor();
    void Simulation();
    void rzbtnDeleteClick();
    void sbUndoClick();
    void rzchbxYarnClick(QCheckBox* sender);
    void sbYarnClick(int ply);
    void sbYarnUnitClick();
    void ShowYarnInfo();
    void ClearFancy();
    void UnitChanged();
    // Both rulers in the length unit and at the yarn's resolution.
    void ShowRulerUnits();

    // ---- file commands (the browser calls these with full paths)
    void FileRead(const QString& path);
    void OverwriteYarn(const QString& path);
    void SaveAs();
    void DeleteYarnFile(const QString& path);
    void RenameYarnFile(const QString& path);
    void NewFolder();
    void ShowFileTable();
    void HideFileTable();

    // ---- repeats
    void RepeatImageMouseDown(int x);
    void RepeatImageMouseMove(int x);
    void sbRepeatClick();
    // Opens the repeat editor made for one use; tests replace it.
    std::function<int(TYarnRepeatForm& editor)> RunRepeatEditor;

    // ---- window, move and copy tools (c the cell column, r its row from 1)
    void sbWindowClick(bool down);
    void sbMoveCopyClick(QToolButton* sender, bool down);
    void WindowMouseDown(int c, int r);
    void WindowMouseMove(int c, int r);
    void MoveCopyMouseDown(int c, int r);
    void MoveCopyMouseMove(int c, int r);
    void EnableMoveCopy(bool enabled);
    void ResetTool();
    void CancelMoveCopy();
    void RemoveWindow();
    // The next phase of the window's outline (the timer's tick).
    void Timer1Timer();
    QTimer* Timer1 = nullptr;
    int ToolMode = 0;   // 0 pen, 1 window, 2 move pending, 3 copy pending
    QRect Window, Band; // picture pixels
    int WindowState = 0;
    QPoint WindowCorner1, WindowCorner2;
    QImage MoveBackup, MovePiece;

    // ---- views
    void RefreshViews(bool reset);
    void SetPartPosition(int x);

    // Where the browser's commands happen when no browser is open.
    QString FileFolder() const;

    // State other parts and tests read.
    TYarnData DesignedYarn;
    std::array<std::unique_ptr<TYarnInfor>, 4> PlyRecords;
    uint8_t CountUnit = 0;
    uint8_t LengthUnit = 2;
    uint8_t TwistZ = 0;
    uint8_t Updating = 0;
    uint8_t Made = 0;
    uint8_t Reading = 0;
    uint8_t PlyCount = 1;
    uint8_t LastPlyCount = 0;
    int CoreTop = 0;
    int CoreBottom = kYarnStripHeight;
    int ImageDepth = 8;
    double TwistSlope = 0.0;
    uint16_t PenColor = 1;
    uint16_t Dpi = 160;
    int PartOffset = 0;
    YarnGeometry Geometry;
    std::array<uint32_t, 256> PaletteQuads{};
    // The part view's picture (8-bit indexed or RGB555) and the full view's copy.
    QImage PartBitmap, FullBitmap;
    // Draws the hairs and Melange mixes; the program's sequence by default.
    YarnRandom RandomSource;
    // The leave-mode request to the main window.
    std::function<void()> OnLeaveMode;

    // Controls (named as the window's form names them).
    QLabel *lbYarnUnit = nullptr, *lbLengthUnit = nullptr, *lbCount = nullptr, *lbUnit = nullptr,
           *XLabel = nullptr, *YLabel = nullptr;
    QToolButton* sbYarnUnit = nullptr;
    QDoubleSpinBox* seLength = nullptr;
    std::array<QCheckBox*, 4> rzchbxYarn{};
    std::array<QLabel*, 4> lbYarn{};
    std::array<QToolButton*, 4> sbYarn{};
    QSpinBox *seCount = nullptr, *seTPI = nullptr, *seHairLength = nullptr,
             *seHairDensity = nullptr, *spPenWidth = nullptr;
    QRadioButton *rzrdobtnTwistS = nullptr, *rzrdobtnTwistZ = nullptr;
    QCheckBox *cbHair = nullptr, *cbFancy = nullptr, *cbSuper = nullptr;
    QPushButton *MakeButton = nullptr, *rzbtnDelete = nullptr;
    QToolButton *sbFile = nullptr, *sbGrid = nullptr, *sbUndo = nullptr, *sbRepeat = nullptr,
                *sbWindow = nullptr, *sbMove = nullptr, *sbCopy = nullptr;
    QWidget* RepeatImage = nullptr;
    int RepeatPicking = 0, RepeatFirstX = 0, RepeatStart = 0, RepeatEnd = 0, RepeatFirstScroll = 0;
    int RepeatBandX = -1;
    QWidget* Shape = nullptr;
    QScrollBar* ScrollBar = nullptr;
    TYarnStripView *FullImage = nullptr, *PartImage = nullptr;
    // Above the full view at zoom 1 and above the part view at zoom 8.
    TRuler *Ruler = nullptr, *RulerZoom = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SyncPlyRecords();
    void InitImage();
    void SetPalette();
    void DrawYarnImage(const YarnStrip& strip);
    void DrawScanData();
    void YarnSave(const QString& fileName);
    void WriteTotalCount();
    void seCountChange();
    void seLengthChange();
    void PartImageMouse(QMouseEvent* e, int kind);
    void EndPendingTools();
    void FullImageMouse(QMouseEvent* e, int kind);
    void PenDab(int c, int r);
    void ColourPick(int c, int r);
    void PaintShape();
    void SaveUndo();
    void ReadFormPlace();
    // Tiles a block of columns (80 rows of the picture's depth) over the strip.
    void TileRepeat(const QImage& block);
    QImage RepeatBlock(const QImage& from) const;

    TStringTable Texts;
    // The browser's own place, given back when the designer lets it go, so
    // that the place it takes beside the designer is not kept for the
    // yarn arrangement's browser.
    QRect tablePlace_;
    QImage undoImage_;
    bool undoHeld_ = false;
    // The repeat as the repeat editor last gave it back; the next opening
    // starts from it while no other change has taken a snapshot since.
    QImage editedRepeat_;
    bool dragging_ = false;
    bool partDragging_ = false;
    double penBefore_ = 0, penAfter_ = 1;
    std::array<uint16_t, 9> recentColors_{};
};

// The designer while the Yarn Maker mode is open.
extern TYarnDesignForm* YarnDesignForm;

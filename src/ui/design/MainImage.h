#pragma once
// The design window: the MDI child of the main window that shows one design.
// It owns the design's plan, palette and work area (its record), shows the
// simulated fabric in the body with the warp strip above it, the weft strip
// beside it and a two-axis ruler around it, a bottom bar with the unit
// button and the horizontal scroll bar, and a right bar with the zoom, grid,
// ruler, front/back and cross-line buttons and the vertical scroll bar.
//
// The window talks to the main window only through DesignHost(), and to the
// tool windows (Full View, palette) through their globals and FramePlugIns().
#include "CanvasInfo.h"
#include "ErrorCode.h"
#include "MainImageRecord.h"
#include "Tputils.h"

#include <QMdiSubWindow>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QIODevice;
class QLabel;
class QMenu;
class QByteArray;
class QImage;
class QPainter;
class TPWorkArea;
class QRegion;
class QScrollBar;
class QToolButton;
class TMorvatBitmap;
class TPRuler2D;
class TPSelectImage;
class TPWeaveImage;
struct TMorvatFileHeader;

class TMainImageForm : public QMdiSubWindow, public TMainImageRecord {
    Q_OBJECT
public:
    // Placed in the host's design area when there is a host. The window
    // counts itself (windowIndex) and becomes the current design.
    explicit TMainImageForm(QWidget* owner = nullptr);
    ~TMainImageForm() override;

    static constexpr int kBarThickness = 32;
    // The design's palette, not the widget's colours.
    using TMainImageRecord::palette;

    // ---- controls
    TPSelectImage* ImageWarp = nullptr; // canvas width x 32
    TPSelectImage* ImageWeft = nullptr; // 32 x canvas height
    TPRuler2D* Ruler = nullptr;
    QFrame* PanelHorz = nullptr;
    QToolButton* sbUnit = nullptr;
    QScrollBar* sbHorz = nullptr;
    QFrame* PanelVert = nullptr;
    QToolButton* sbZoomIn = nullptr;
    QToolButton* sbZoomOut = nullptr;
    QToolButton* sbGrid = nullptr;
    QToolButton* sbFrontBack = nullptr; // down: the back is shown
    QToolButton* sbCrossLine = nullptr;
    QToolButton* sbRuler = nullptr;     // down: the ruler is shown
    QToolButton* sbSnapRuler = nullptr; // in sbRuler's place while snapping
    QScrollBar* sbVert = nullptr;
    QWidget* Panel = nullptr;
    TPWeaveImage* iMainImage = nullptr; // the body: the canvas bitmap
    QLabel* TempLabel = nullptr;        // the measuring tool's length
    QMenu* PopupMenu1 = nullptr;
    // Zoom1161, Zoom181, Zoom141, Zoom121, Zoom11, Zoom21, Zoom41, Zoom81,
    // Zoom161 in this order.
    std::array<QAction*, 9> ZoomItems{};
    QMenu* PopupIndex = nullptr;
    QAction* N1 = nullptr;         // Index Color
    QAction* Visible1 = nullptr;   // Visible
    QAction* N2 = nullptr;         // Index Reset
    QAction* IndexLock1 = nullptr; // Lock

    // The body's index-mark painter slot: the body never calls it itself;
    // the window's paint of the marks does.
    std::function<void(QPainter&)> OnPaintIndexPoint;

    // ---- set-up: 0 or a status, logged by whoever raised it
    // A new canvas of the palette's background colour; the record gets the
    // canvas's size in dots.
    ErrorCode InitForm(CanvasInfo& info);
    // A design file: the window takes its picture or weaves it again, and
    // its name with the extension ".trl".
    ErrorCode InitFormFile(const QString& folder, const QString& name);
    // A colour file open at its start: the container and the plan block
    // are read, the file is left after the plan block; the window is named
    // as a new one.
    ErrorCode InitFormColorFile(QIODevice& file, TMorvatFileHeader& header);
    // Sizes the canvas and its bars for a record; false for a record that
    // describes no usable canvas or when a bitmap cannot be made.
    bool SetupCanvas(CanvasInfo& info);
    // Reads a design file into the bitmap and the palette, its plan block
    // into the plan, and its canvas record into info.
    ErrorCode LoadFromFile(const QString& path, TMorvatBitmap& bitmap, TPalette& filePalette,
                           CanvasInfo& info);
    // Writes the design to folder/name; on success the window takes the
    // name and is no longer modified. Save kind 2 writes the older form.
    ErrorCode SaveToFile(const QString& folder, const QString& name, uint8_t saveKind,
                         uint8_t packing);

    // ---- state shown elsewhere
    void SetModified(bool value);
    bool Modified() const { return modified != 0; }
    // The window agreed to close and goes once the events pending are done.
    bool CloseAccepted() const { return closeAccepted_; }
    void SetFileCaption();
    void UpdateStatusBar();
    void SetUnit(TUnit unit);
    void FitWindowToImage();
    // The name of the design while it was never saved.
    QString UnsavedFileName() const;
    // The side shown: 1 the back, 0 the front.
    int ShownSide() const;

    // ---- what the main window calls
    // Makes the window the current design and refreshes what shows it.
    void FormActivate();
    // The close question; false keeps the window open.
    void FormCloseQuery(bool& canClose);
    // Whether the plan behind the design is ready to be woven, and whether
    // it came from an old-format file.
    bool PlanIsReady() const;
    bool PlanIsOldFormat() const;
    // Timers of the main window while a design is open.
    void ShowCursorPosition();
    void AnimateWorkArea();
    // The work-area history limit from the settings.
    void ReadMaxUndo();
    // Edit > Copy is enabled while the work area holds a region.
    void UpdateMenuState();
    // The clipboard copy of the Edit menu.
    void EditCopy();
    // A larger canvas; the old pixels stay at the top left.
    void EnlargeCanvas(int32_t width, int32_t height);

    // ---- zoom and scrolling
    // The body and both strips take the zoom about a screen point (none:
    // their centres); the ruler and the Full View follow.
    void SetZoom(int32_t zoomIn, int32_t zoomOut, const QPoint* screenPoint = nullptr);
    // ZoomIn x 100 + ZoomOut, about the mouse pointer.
    void ZoomByCode(int32_t code);
    // 'A' zooms in and 'S' out about the pointer; both are consumed (0).
    void ZoomAtCursor(int& key);
    void UpdateScrollBars();
    // Ends the Full View's measurement in progress on screen.
    void CancelMeasure();
    // The measuring tool's line: n segments make one line; 0 removes it.
    void SetMeasureLine(int32_t n, QPoint from, QPoint to);

    // ---- bars, weaving, recolouring
    ErrorCode RedrawWarpBar();
    ErrorCode RedrawWeftBar();
    void Reweave();
    void ApplyPaletteChange(int index);
    void RecolourYarns();
    void RefreshColorViews() override;

    // ---- tools of the floating main menu
    // The palette index of the yarn colour under a body point (x, y as the
    // body reports them); -1 off the canvas, on an empty cell, or for a
    // code whose yarn, colourway or colour the plan no longer has.
    int YarnPaletteIndexAt(int x, int y) const;
    // New: a new empty plan of the canvas size replaces the design's, and
    // the canvas and both strips take the background colour; the work area
    // is saved for undo and removed.
    void ClearDesign();
    // The work area becomes the whole canvas (the old one saved for undo).
    void SelectWholeCanvas();

    // ---- overlays and index marks
    void PaintIndexPoints();
    void DrawCrossCursor();
    void Visible1Click();
    void sbCrossLineClick();
    void RulerMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void N1Click();
    void N2Click();
    // Ends a mark placement: marks lifted off the canvas are dropped.
    void FinishIndexMarkDrag();
    // A point pulled onto an index mark or the canvas edge within 10
    // cells while Snap to Ruler is down.
    QPoint SnapToIndexMarks(int x, int y) const;
    // The window tool's band over the body, in bitmap cells from corner to
    // corner (both inside); shown false takes it away.
    void SetRubberBandRect(bool show, QRect cells);
    void SetRubberBandEllipse(bool show, QRect cells);

    // ---- handlers of the body, buttons, scroll bars and zoom menu
    void iMainImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void iMainImageMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void iMainImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void iMainImagePaint();
    void iMainImageMouseEnter();
    void iMainImageMouseLeave();
    void iMainImagePositionChange();
    void sbUnitClick();
    void sbZoomInClick();
    void sbZoomOutClick();
    void sbGridClick();
    void sbRulerClick();
    void sbFrontBackClick();
    void sbHorzScroll();
    void sbVertScroll();
    void PopupMenu1Popup();
    void ZoomClick(int item);
    // Lays the controls out for the client size.
    void FormResize();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The wheel scrolls the fabric (with Shift, or sideways, across); it
    // never reaches the frame, which would move the window itself.
    void wheelEvent(QWheelEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    void FormDestroy();
    bool SaveForClose();
    bool IsActiveForm() const;
    // Draws the shown side: straight from the yarn map for an old design,
    // else from the pattern bitmap (rebuilt first when the colours changed).
    void DrawShownSide();
    // Fills the body, or the strips too, with a colour and repaints them.
    void FillViews(uint32_t colorRef, bool strips);
    // The colour of palette entry 1 as 0x00RRGGBB.
    uint32_t BackgroundRgb() const;
    bool WriteJpegCopy(const QString& folder, const QString& name);
    void PaintOverlays(QPainter& painter);
    void PaintMeasureLine(QPainter& painter);
    void PaintIndexMarks(QPainter& painter);
    void PaintCrossLine(QPainter& painter);
    void PaintRubberBand(QPainter& painter);
    // Body pixels the band covers, for repainting its outline.
    QRegion RubberBandStrips() const;
    void SetRubberBand(bool show, QRect cells, bool ellipse);

    bool closeAccepted_ = false;
    QRect measureArea_; // canvas pixels of the line last shown
    int32_t measureCalls_ = 0;
    QPoint guidePos_; // where the placement guide is shown
    bool guideShown_ = false;
    QRect bandCells_; // the window tool's band, bitmap cells; empty: none
    bool bandEllipse_ = false;
};

// The current design window as a window; none while no design is open.
TMainImageForm* CurrentMainImageForm();

// Every road that opens a file into a new design window goes through here:
// the tool mode is closed, a window is made and `fill` reads the file into
// it. On success the new window is the active design. On failure the window
// goes again and the designs open before, the active one and its maximised
// state, are as they were; the status is returned for ReportFailedOpen.
ErrorCode OpenInNewDesignWindow(const std::function<ErrorCode(TMainImageForm&)>& fill,
                                const char* routine);
// The one message of a failed open: why, and the file's path below.
void ReportFailedOpen(ErrorCode status, const QString& path);

// The name of a design's JPEG copy in its folder: design.trl gives
// design.jpg; the name is cut where its extension text first occurs.
QString JpegCopyName(const QString& name);

// What Edit > Copy puts on the clipboard for a body and its work area (none:
// the whole body): the picture, outside the region black, and the private
// block of the header, the stored 16-bit rows of the box and the inverted
// mask rows. The block fails with 0x40000010 when it cannot be made.
QImage CanvasClipboardImage(const TMorvatBitmap& body, const TPWorkArea* area);
ErrorCode CanvasClipboardBlock(const TMorvatBitmap& body, const TPWorkArea* area,
                               uint32_t backgroundColorRef, uint32_t timeStamp, QByteArray& block);

// Repaints the current design's body and refreshes the Full View.
void RedrawAll();
// After a palette replacement: the current design's body, the Full View,
// the palette window and the colour library window are shown again.
void RefreshColorViews();
// After the current design's palette changed outside the palette window:
// the design is marked modified, its yarns take their colours again, then
// the views are refreshed.
void RecolourCurrentDocument();

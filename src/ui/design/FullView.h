#pragma once
// The Full View: one tool window for the whole program that shows the
// current design reduced or enlarged to fit a small panel, with a white
// exclusive-or rectangle over the part the design's body shows. Dragging on
// the thumbnail scrolls the body; the track bar zooms it through the
// seventeen steps; the grid button sets the grid gaps (kept for every
// design, shown in the design's unit); the ruler button holds the measuring
// tool, which measures along a row, a column or straight between two
// points clicked on the body.
#include "Grid_F.h"
#include "StringTable.h"
#include "TPImage.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TPWeaveImage;

// The thumbnail: the design painted at its zoom, then the view rectangle
// in exclusive-or over it.
class TFullViewThumbnail : public TPStretchImage {
    Q_OBJECT
public:
    explicit TFullViewThumbnail(QWidget* parent) : TPStretchImage(parent) {}
    std::function<void(QPainter&)> Overlay;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TFullViewForm : public QWidget {
    Q_OBJECT
public:
    explicit TFullViewForm(QWidget* owner = nullptr);
    ~TFullViewForm() override;

    // ---- controls
    QFrame* Panel = nullptr;
    TFullViewThumbnail* Image = nullptr;
    QToolButton* sbGrid = nullptr;
    QLabel* stGridX = nullptr;
    QLabel* stGridY = nullptr;
    QToolButton* rzmenuBtnRuler = nullptr;
    QLabel* LabelZoom = nullptr;
    QSlider* TrackBar = nullptr;
    QMenu* RulerPopupMenu = nullptr;
    QAction* itemOBLIQUE = nullptr;
    QAction* itemHORIZONTAL = nullptr;
    QAction* itemVERTICAL = nullptr;
    QAction* itemROff = nullptr;

    // ---- fields
    TStringTable texts;              // section "FullView"
    QPointer<TPWeaveImage> docImage; // not owned; none when no design is shown
    QPoint viewSize;
    uint8_t magnified = 0;
    int32_t thumbScale = 1;
    uint8_t dragging = 0;
    uint8_t viewRectDrawn = 0;
    int32_t gridColor = 0; // class-library colour value 0x00BBGGRR
    GridGap gridGap;
    int32_t linesPerSection = 0;
    int32_t sectionColor = 0;
    int32_t dialogLinesPerSection = 0;
    int32_t measureMode = 0; // 0 off, 1 horizontal, 2 vertical, 3 oblique
    int32_t measureState = 0;
    uint8_t measuring = 0;
    QPoint measureFrom;
    QPoint measureTo;
    QRect viewRect;
    std::function<void(QWidget*)> onClosed;
    // The grid dialog's modal run (a real one when empty): true after OK.
    std::function<bool(TGridForm& dialog)> RunGridDialog;

    // ---- what the design windows and the main window call
    void UpdateView(TPWeaveImage* body);
    void SetViewX(int32_t x);
    void SetViewY(int32_t y);
    void SyncViewRect();
    void ZoomChanged();
    void DesignResized();
    void UnitChanged();
    void UpdateFont();
    void ResetMeasure();
    void MeasureMouseDown(int x, int y);
    void MeasureMouseMove(int x, int y);

    // ---- handlers
    void FormResize();
    void ImageMouseDown(Qt::MouseButton button, int x, int y);
    void ImageMouseMove(int x, int y);
    void ImageMouseUp(int x, int y);
    void ImagePaintEnd();
    void sbGridClick();
    void sbGridMouseDown();
    void TrackBarChange(int position);
    void itemOBLIQUEClick(QAction* item);

    // ---- steps
    void FitThumbnail();
    void MoveViewTo(int x, int y);
    void ApplyGrid();
    void ClearMeasure();
    void MeasureOff();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // Thumbnail area of the panel: its width and height less 8.
    int AvailWidth() const;
    int AvailHeight() const;
    // visW, visH: the bitmap pixels the body shows.
    QPoint VisibleSize() const;
    void ComputeViewSize();
    int32_t Scaled(int32_t c) const;
    // The rectangle for scaled positions as the thumbnail shows it.
    QRect ViewRectAt(int32_t tx, int32_t ty) const;
    void EraseViewRect();
    void DrawViewRect(const QRect& rect);
};

// The Full View of the run, none before the main window makes it.
extern TFullViewForm* FullViewForm;

// Gives the main window the Full View's entries (FramePlugIns): made at
// start, following a design, taking the program font.
void RegisterFullView();

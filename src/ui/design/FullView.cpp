/*
 * Shows a design in a small tool window as a reduced or enlarged thumbnail, with a rectangle over
 * the part its canvas has in view, beside a zoom slider, a grid dialog and a measuring tool.
 * UpdateView binds a design's body as docImage, and FitThumbnail then picks thumbScale and
 * magnified, which the rectangle's arithmetic relies on. Positions from the body are bitmap
 * pixels, turned into thumbnail pixels on the way in; dragging takes the reverse path through
 * MoveViewTo to the body's SetPosition. The measuring tool keeps its mode and progress here but
 * draws through the current TMainImageForm. RegisterFullView hands the window to the main frame as
 * callbacks.
 */
#include "FullView.h"

#include "Configuration.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "FramePlugIns.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Prompter.h"
#include "Registry.h"
#include "Settings.h"
#include "StringTable.h"
#include "TPImage.h"
#include "TPWeaveImage.h"
#include "Tclrutil.h"
#include "WindowPlace.h"
#include "ZoomSteps.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>
#include <new>
#include <optional>

// Set by the constructor to the newest window; the destructor of that same window resets it to
// null.
TFullViewForm* FullViewForm = nullptr;

namespace {

// Both follow from the geometry in the constructor: the track bar ends at 102 + 101 = 203 and the
// panel at 137. Moving or widening either control needs a matching change here.
constexpr int kClientWidth = 206;  // the track bar's right edge and a border
constexpr int kClientHeight = 139; // the thumbnail panel's bottom and a border

// The measuring button's pictures: a ruler while no direction is chosen,
// else a measuring line in the chosen direction (1 across, 2 up and down,
// 3 oblique) with a stop at either end.
QIcon MeasureIcon(int mode) {
    QPixmap picture(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before any line is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(60, 60, 60));
    switch (mode) {
    case 1:
        painter.drawLine(1, 8, 14, 8);
        painter.drawLine(1, 5, 1, 11);
        painter.drawLine(14, 5, 14, 11);
        break;
    case 2:
        painter.drawLine(8, 1, 8, 14);
        painter.drawLine(5, 1, 11, 1);
        painter.drawLine(5, 14, 11, 14);
        break;
    case 3:
        painter.drawLine(2, 13, 13, 2);
        painter.drawLine(0, 11, 4, 15);
        painter.drawLine(11, 0, 15, 4);
        break;
    default:
        painter.setBrush(QColor(250, 226, 140));
        painter.drawRect(0, 4, 15, 7);
        // Ticks stand at the even columns 2 to 14; those at 4, 8 and 12 are the long ones.
        for (int x = 2; x < 15; x += 2)
            painter.drawLine(x, 5, x, x % 4 == 0 ? 8 : 6);
        break;
    }
    return QIcon(picture);
}

// The scroll position for a point `v` along a thumbnail side `t` long,
// from 0 to `range`: the 10 pixels at either end reach the ends.
int32_t ThumbToPosition(int v, int t, int32_t range) {
    // With t = 100 and range = 400, v = 5 gives 0, v = 95 gives 400 and v = 55 gives 400 * 45 / 80
    // = 225.
    if (v < 10) return 0;
    if (v > t - 10) return range;
    // The product is taken in 64 bits because range times v can exceed 32. The divisor is never
    // negative: with t below 20, each v has already returned at one of the two tests above, and t
    // == 20 gets here with v == 10 alone.
    return t == 20 ? 0 : int32_t(int64_t(range) * (v - 10) / (t - 20));
}

// One divided by 2.54; ApplyGrid uses it to bring a gap in centimetres to inches before
// multiplying by the dots per inch.
constexpr double kInchesPerCm = 0.39370078740157477;

QColor ColorOfRef(int32_t colorRef) {
    uint8_t r = 0, g = 0, b = 0;
    UnpackRGB(uint32_t(colorRef), r, g, b);
    return QColor(r, g, b);
}

// The inverse of ColorOfRef; an alpha value in the colour is dropped.
int32_t RefOfColor(const QColor& color) {
    return int32_t(PackRGB(uint8_t(color.red()), uint8_t(color.green()), uint8_t(color.blue())));
}

// The outline of a rectangle as the view rectangle covers it.
QRegion Outline(const QRect& r) {
    // An empty rectangle gives an empty region, so nothing is repainted for it. One that is 1 or 2
    // pixels thin has no inside to subtract and is returned whole.
    if (r.width() <= 0 || r.height() <= 0) return QRegion();
    return QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1));
}

} // namespace

// The overlay comes after the base class has painted, because its pen combines with the pixels
// already there.
void TFullViewThumbnail::paintEvent(QPaintEvent* event) {
    TPStretchImage::paintEvent(event);
    if (!Overlay) return;
    QPainter painter(this);
    Overlay(painter);
}

TFullViewForm::TFullViewForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("FullViewForm"));
    // Its hints show whichever of the program's windows is the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // A second window takes the global over from the first, which is why the destructor checks
    // before clearing it.
    FullViewForm = this;
    texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("FullView"));

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setLineWidth(2);
    Panel->setGeometry(0, 0, 100, 137);
    Image = new TFullViewThumbnail(Panel);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(4, 4, 0, 0);
    Image->Overlay = [this](QPainter& painter) {
        if (!viewRectDrawn || viewRect.width() <= 0 || viewRect.height() <= 0) return;
        // XOR with white inverts the pixels underneath, so the frame does not depend on one pen
        // colour standing out from the design.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 pixel pen makes drawRect cover one column and row more than the size given. Taking 1
        // off keeps the frame inside viewRect and so inside the region Outline invalidates;
        // otherwise its right and bottom edges would be left behind when it moves.
        painter.drawRect(viewRect.adjusted(0, 0, -1, -1));
    };
    connect(Image, &TPStretchImage::OnMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                ImageMouseDown(b, x, y);
            });
    connect(
        Image, &TPStretchImage::OnMouseMove, this,
        [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) { ImageMouseMove(x, y); });
    connect(Image, &TPStretchImage::OnMouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { ImageMouseUp(x, y); });
    connect(Image, &TPStretchImage::OnPaintEnd, this, &TFullViewForm::ImagePaintEnd);

    sbGrid = new QToolButton(this);
    sbGrid->setObjectName(QStringLiteral("sbGrid"));
    sbGrid->setText(QStringLiteral("#"));
    sbGrid->setAutoRaise(true);
    sbGrid->setGeometry(105, 11, 20, 20);
    // Lets eventFilter see mouse presses before the button does.
    sbGrid->installEventFilter(this);
    connect(sbGrid, &QToolButton::clicked, this, &TFullViewForm::sbGridClick);
    stGridX = new QLabel(QStringLiteral("1"), this);
    stGridX->setObjectName(QStringLiteral("stGridX"));
    stGridY = new QLabel(QStringLiteral("1"), this);
    stGridY->setObjectName(QStringLiteral("stGridY"));
    for (QLabel* label : {stGridX, stGridY}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Plain);
    }
    stGridX->setGeometry(131, 4, 37, 17);
    stGridY->setGeometry(131, 24, 37, 17);

    RulerPopupMenu = new QMenu(this);
    itemOBLIQUE = RulerPopupMenu->addAction(QString());
    // These numbers identify the menu entries and are not measureMode values: itemOBLIQUEClick
    // turns 0 into mode 3 and 3 into mode 0, while 1 and 2 stay the same.
    itemOBLIQUE->setData(0);
    itemHORIZONTAL = RulerPopupMenu->addAction(QString());
    itemHORIZONTAL->setData(1);
    itemVERTICAL = RulerPopupMenu->addAction(QString());
    itemVERTICAL->setData(2);
    itemROff = RulerPopupMenu->addAction(QString());
    itemROff->setData(3);
    connect(RulerPopupMenu, &QMenu::triggered, this, &TFullViewForm::itemOBLIQUEClick);
    rzmenuBtnRuler = new QToolButton(this);
    rzmenuBtnRuler->setObjectName(QStringLiteral("rzmenuBtnRuler"));
    rzmenuBtnRuler->setCheckable(true);
    rzmenuBtnRuler->setAutoRaise(true);
    rzmenuBtnRuler->setIcon(MeasureIcon(0));
    rzmenuBtnRuler->setIconSize(QSize(16, 16));
    // The button is too small for an arrow beside its picture.
    rzmenuBtnRuler->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    rzmenuBtnRuler->setMenu(RulerPopupMenu);
    rzmenuBtnRuler->setPopupMode(QToolButton::InstantPopup);
    rzmenuBtnRuler->setGeometry(177, 11, 20, 20);

    for (const QRect& r : {QRect(101, 47, 99, 1), QRect(101, 98, 99, 1)}) {
        auto* separator = new QFrame(this);
        separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        separator->setGeometry(r);
    }
    LabelZoom = new QLabel(this);
    LabelZoom->setObjectName(QStringLiteral("LabelZoom"));
    LabelZoom->setGeometry(108, 105, 84, 13);
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    // The slider's value is used directly as an index into kZoomSteps.
    TrackBar->setRange(0, int(kZoomSteps.size()) - 1);
    // Set before valueChanged is connected, so opening the window does not change the design's
    // zoom.
    TrackBar->setValue(8);
    TrackBar->setGeometry(102, 119, 101, 16);
    connect(TrackBar, &QSlider::valueChanged, this, &TFullViewForm::TrackBarChange);

    UpdateFont();
    const QString caption = texts.GetString(0);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Full View") : caption);
    LabelZoom->setText(CommonTable().GetString(2));
    itemOBLIQUE->setText(CommonTable().GetString(6));
    itemHORIZONTAL->setText(CommonTable().GetString(4));
    itemVERTICAL->setText(CommonTable().GetString(5));
    itemROff->setText(texts.GetString(3));
    sbGrid->setToolTip(CommonTable().GetString(3));
    rzmenuBtnRuler->setToolTip(texts.GetString(1));
    // 210 x 161 is the window's outer size with a tool window's frame and
    // caption; the client area inside it just holds the controls.
    setFixedSize(kClientWidth, kClientHeight);
    // Runs last and resets onClosed, so whoever wants the close callback must set it after
    // construction.
    FormCreate();
}

TFullViewForm::~TFullViewForm() {
    // Another window may have taken over the global since; its pointer must stay.
    if (FullViewForm == this) FullViewForm = nullptr;
}

// Loads the stored grid settings and puts the thumbnail and measuring state at rest. A thumbScale
// of 1 matters even with no design, since ComputeViewSize and Scaled divide by it.
void TFullViewForm::FormCreate() {
    const TGridSettings grid = StatusSettings::Grid();
    gridColor = grid.Color;
    gridGap.unit = uint8_t(grid.Unit);
    gridGap.gapX = StatusSettings::GridGapXValue();
    gridGap.gapY = StatusSettings::GridGapYValue();
    linesPerSection = grid.LinesPerSection;
    sectionColor = grid.SectionColor;
    dialogLinesPerSection = 0;
    measureMode = 0;
    magnified = 0;
    thumbScale = 1;
    viewRectDrawn = 0;
    onClosed = nullptr;
}

void TFullViewForm::UpdateFont() {
    ApplyFormFont(this);
}

// Ends the measurement while the window is still up, then hides it, so onClosed finds it already
// hidden.
void TFullViewForm::closeEvent(QCloseEvent* event) {
    MeasureOff();
    hide();
    event->accept();
    if (onClosed) onClosed(this);
}

void TFullViewForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TFullViewForm::FormResize() {
    // A bitmap of zero width and height must not reach FitThumbnail: its enlarging loop would find
    // 0 times any scale still fitting and never end.
    if (!docImage || !docImage->Bitmap || docImage->Bitmap->Width < 1 ||
        docImage->Bitmap->Height < 1)
        return;
    FitThumbnail();
    SyncViewRect();
}

// ---------------------------------------------------------------- following a design

void TFullViewForm::UpdateView(TPWeaveImage* body) {
    // A body going away is let go even while the window is hidden, so the
    // Full View never holds a body that no longer exists.
    if (!isVisible() && body) return;
    // Showing the same body again (after a recolouring, or when the frame
    // refreshes its views) keeps a measurement in progress; another body
    // ends it.
    if (body != docImage) {
        MeasureOff();
        // A drag begun on the previous body must not go on to scroll the new one.
        dragging = 0;
        measureMode = 0;
    }
    docImage = body;
    if (body) {
        // Captures the bare pointer. The null branch below has to clear this callback, or a later
        // paint would call into a body that is gone.
        Image->OnPaintImage = [body](QPainter& p, int32_t in, int32_t out) {
            body->FullViewPaint(p, in, out);
        };
        // The fit comes first because ZoomChanged computes the view rectangle from the scale
        // chosen there.
        FormResize();
        ZoomChanged();
        ApplyGrid();
    } else {
        Image->OnPaintImage = nullptr;
        viewRectDrawn = 0;
    }
    Image->update();
}

// The thumbnail keeps 4 pixels free on either side, so the 100 x 137 panel leaves 92 x 129 for it,
// counting AvailHeight too.
int TFullViewForm::AvailWidth() const {
    return Panel->width() - 8;
}

int TFullViewForm::AvailHeight() const {
    return Panel->height() - 8;
}

// The size, in bitmap pixels, that the canvas has room for at its zoom: a canvas 800 wide covers
// 400 at zoom 2:1 and 1600 at 1:2. It may exceed the bitmap. Needs a docImage, which the callers
// check; the lower bound of 1 keeps a zero zoom from dividing by zero.
QPoint TFullViewForm::VisibleSize() const {
    const int32_t in = std::max(1, docImage->GetZoomIn());
    const int32_t out = std::max(1, docImage->GetZoomOut());
    return QPoint(int32_t(int64_t(out) * docImage->width() / in),
                  int32_t(int64_t(out) * docImage->height() / in));
}

// Turns the visible size into thumbnail pixels. It must run again after each change of the scale,
// the zoom or the canvas size, because ViewRectAt and SetViewX read the stored viewSize.
void TFullViewForm::ComputeViewSize() {
    const QPoint visible = VisibleSize();
    viewSize = magnified ? QPoint(visible.x() * thumbScale, visible.y() * thumbScale)
                         : QPoint(visible.x() / thumbScale, visible.y() / thumbScale);
}

// Converts a bitmap coordinate to thumbnail pixels, rounding towards zero when reduced: 100
// becomes 16 at a reduction of 6 and 400 at an enlargement of 4.
int32_t TFullViewForm::Scaled(int32_t c) const {
    return magnified ? c * thumbScale : c / thumbScale;
}

// Takes thumbnail coordinates. For a bottom-up bitmap ty counts from the lower edge: in a
// thumbnail 90 high, ty = 20 with a view 30 high gives a top of 90 - 20 - 30 = 40.
QRect TFullViewForm::ViewRectAt(int32_t tx, int32_t ty) const {
    const bool bottomUp = docImage && docImage->Bitmap && docImage->Bitmap->BottomUp;
    const int32_t top = bottomUp ? Image->height() - ty - viewSize.y() : ty;
    return QRect(tx, top, viewSize.x(), viewSize.y());
}

// Finds the smallest whole reduction, or the largest whole enlargement, at which both sides fit
// the panel. With 92 x 129 available, a 500 x 300 bitmap is reduced by 6 to 83 x 50, and a 20 x 30
// one is enlarged by 4 to 80 x 120.
void TFullViewForm::FitThumbnail() {
    if (!docImage) return;
    const int32_t bmpW = docImage->Bitmap->Width, bmpH = docImage->Bitmap->Height;
    const int availW = AvailWidth(), availH = AvailHeight();
    thumbScale = 1;
    if (bmpW > availW || bmpH > availH) {
        while (bmpW / thumbScale > availW || bmpH / thumbScale > availH)
            ++thumbScale;
        magnified = 0;
        Image->SetZoom(1, thumbScale);
        Image->resize(bmpW / thumbScale, bmpH / thumbScale);
    } else {
        while (int64_t(bmpW) * thumbScale <= availW && int64_t(bmpH) * thumbScale <= availH)
            ++thumbScale;
        // The loop stops at the first scale that no longer fits, so one step is taken back.
        thumbScale = std::max(1, thumbScale - 1);
        magnified = 1;
        Image->SetZoom(thumbScale, 1);
        Image->resize(bmpW * thumbScale, bmpH * thumbScale);
    }
    ComputeViewSize();
    // A bottom-up design rests on the panel's lower edge: a thumbnail 50 high in the 137 high
    // panel starts at 83.
    const int top = docImage->Bitmap->BottomUp ? Panel->height() - Image->height() - 4 : 4;
    Image->move(4, top);
}

// Must be called before viewRect changes, since it invalidates the outline at the old place. The
// update is merely queued; the overlay draws whatever rectangle is current when the paint arrives.
void TFullViewForm::EraseViewRect() {
    if (viewRectDrawn) Image->update(Outline(viewRect));
    viewRectDrawn = 0;
}

// An empty rectangle is remembered but not marked as drawn, so after EraseViewRect nothing is
// shown.
void TFullViewForm::DrawViewRect(const QRect& rect) {
    viewRect = rect;
    if (rect.width() <= 0 || rect.height() <= 0) return;
    viewRectDrawn = 1;
    Image->update(Outline(rect));
}

// Moves the rectangle to the place in proportion to the pointer, and scrolls the design too while
// a drag is on.
void TFullViewForm::MoveViewTo(int x, int y) {
    if (!docImage) return;
    EraseViewRect();
    const int tw = Image->width(), th = Image->height();
    // During a drag the pointer can leave the thumbnail; its position is held to the edges.
    x = std::clamp(x, 0, std::max(0, tw));
    y = std::clamp(y, 0, std::max(0, th));
    const int32_t bmpW = docImage->Bitmap->Width, bmpH = docImage->Bitmap->Height;
    const QPoint visible = VisibleSize();
    // When the canvas has room for more than the bitmap, this makes the scroll range 0 instead of
    // negative.
    const int32_t viewW = std::min(visible.x(), bmpW), viewH = std::min(visible.y(), bmpH);
    const int32_t px = ThumbToPosition(x, tw, bmpW - viewW);
    int32_t py;
    // The bottom-up branch is ThumbToPosition mirrored. With th = 100 and a range of 400, y = 30
    // gives 400 * 60 / 80 = 300, y = 10 gives 400 and y = 90 gives 0.
    if (!docImage->Bitmap->BottomUp) {
        py = ThumbToPosition(y, th, bmpH - viewH);
    } else {
        // Positions count from the bottom row.
        if (y < 10)
            py = bmpH - viewH;
        else if (y > th - 10)
            py = 0;
        else
            py = th == 20 ? 0 : int32_t(int64_t(bmpH - viewH) * (th - y - 10) / (th - 20));
    }
    DrawViewRect(ViewRectAt(Scaled(px), Scaled(py)));
    if (dragging) docImage->SetPosition(px, py);
}

void TFullViewForm::ImageMouseDown(Qt::MouseButton button, int x, int y) {
    // Comes before the button test, so a press of any button on the thumbnail cancels a
    // measurement.
    if (TMainImageForm* design = CurrentMainImageForm()) design->CancelMeasure();
    if (button != Qt::LeftButton) return;
    MoveViewTo(x, y);
    // Set after MoveViewTo, so the press itself moves just the rectangle; the design starts
    // scrolling with the first move or the release.
    dragging = 1;
}

void TFullViewForm::ImageMouseMove(int x, int y) {
    if (dragging) MoveViewTo(x, y);
}

// The last MoveViewTo runs while dragging is still set, so the design ends up at the point of
// release before it is repainted.
void TFullViewForm::ImageMouseUp(int x, int y) {
    if (!dragging) return;
    MoveViewTo(x, y);
    if (docImage) docImage->repaint();
    dragging = 0;
}

// Marks the rectangle as drawn, so that the next EraseViewRect has its outline repainted.
void TFullViewForm::ImagePaintEnd() {
    viewRectDrawn = 1;
}

// Places the rectangle from the body's own scroll position, which overrides whatever was drawn
// before.
void TFullViewForm::SyncViewRect() {
    if (!docImage) return;
    EraseViewRect();
    const int32_t bmpW = docImage->Bitmap->Width, bmpH = docImage->Bitmap->Height;
    const int availW = AvailWidth(), availH = AvailHeight();
    // Refits when the bitmap has grown past the panel at the present scale. One that has shrunk
    // keeps its scale until FormResize runs.
    const bool outgrown =
        magnified ? int64_t(bmpW) * thumbScale > availW || int64_t(bmpH) * thumbScale > availH
                  : bmpW / thumbScale > availW || bmpH / thumbScale > availH;
    if (outgrown) FitThumbnail();
    // Has to follow the refit, which may change both the scale and viewSize.
    DrawViewRect(ViewRectAt(Scaled(docImage->PositionX), Scaled(docImage->PositionY)));
    // Repaints the whole thumbnail, since DrawViewRect invalidates no more than the outline.
    Image->update();
}

// Follows a horizontal scroll given in bitmap pixels; the top and height stay as they are.
void TFullViewForm::SetViewX(int32_t x) {
    if (!docImage) return;
    EraseViewRect();
    QRect r = viewRect;
    r.moveLeft(Scaled(x));
    r.setWidth(viewSize.x());
    DrawViewRect(r);
}

// The vertical counterpart of SetViewX. It goes through ViewRectAt so that bottom-up designs are
// flipped, and keeps the left edge and width already drawn.
void TFullViewForm::SetViewY(int32_t y) {
    if (!docImage) return;
    EraseViewRect();
    QRect r = ViewRectAt(viewRect.left(), Scaled(y));
    r.setWidth(viewRect.width());
    DrawViewRect(r);
}

void TFullViewForm::DesignResized() {
    if (!docImage) return;
    // The canvas size enters into VisibleSize, and SyncViewRect does not recompute viewSize unless
    // it refits.
    ComputeViewSize();
    SyncViewRect();
}

// ---------------------------------------------------------------- zoom

void TFullViewForm::TrackBarChange(int position) {
    // Also runs when ZoomChanged moves the slider. That does not go round endlessly, because
    // QSlider emits valueChanged just when the value really changes.
    if (position < 0 || position >= int(kZoomSteps.size())) return;
    const TZoomStep& step = kZoomSteps[size_t(position)];
    if (TMainImageForm* design = CurrentMainImageForm()) design->SetZoom(step.zoomIn, step.zoomOut);
    LabelZoom->setText(CommonTable().GetString(2) + QStringLiteral(" : ") +
                       QString::fromLatin1(step.text));
}

void TFullViewForm::ZoomChanged() {
    if (!docImage) return;
    ComputeViewSize();
    const int step = ZoomStepIndex(docImage->GetZoomIn(), docImage->GetZoomOut());
    // A zoom that matches no step leaves the slider where it was.
    if (step >= 0) TrackBar->setValue(step);
    SyncViewRect();
}

// ---------------------------------------------------------------- grid

void TFullViewForm::UnitChanged() {
    // The gap is stored in its own unit, so a new display unit alters the two labels and not the
    // grid spacing.
    ApplyGrid();
}

// Converts the stored gap to pixels for the body, then pixels to the display unit for the labels.
// A gap of 0.5 in unit 1 at 160 dots per inch is 80 pixels, shown as 80 in dots, 0.5 in inches or
// 1.27 in centimetres.
void TFullViewForm::ApplyGrid() {
    if (!docImage) return;
    TMainImageForm* design = CurrentMainImageForm();
    const double dpi = design ? design->canvasInfo.DPI : 160.0;
    const auto pixels = [&](double gap) {
        if (gridGap.unit == 1) return dpi * gap;
        if (gridGap.unit == 2) return dpi * gap * kInchesPerCm;
        return gap;
    };
    const double gapX = pixels(gridGap.gapX), gapY = pixels(gridGap.gapY);
    docImage->SetGridColor(ColorOfRef(gridColor));
    docImage->SetGridGapX(gapX);
    docImage->SetGridGapY(gapY);
    docImage->SetGridMark(linesPerSection);
    docImage->SetGridMarkColor(ColorOfRef(sectionColor));
    // With no design there is no display unit, and a resolution of 0 cannot be divided by, so the
    // labels keep their text.
    if (!design || dpi <= 0) return;
    const auto shown = [&](double gap) -> std::optional<QString> {
        switch (design->displayUnit) {
        case uDot:
            return FormatFixed(gap);
        case uInch:
            return FormatFixed(gap / dpi);
        case uCm:
            return FormatFixed(2.54 * gap / dpi);
        }
        // Any other display unit leaves the labels unchanged.
        return std::nullopt;
    };
    if (const auto x = shown(gapX)) stGridX->setText(*x);
    if (const auto y = shown(gapY)) stGridY->setText(*y);
}

void TFullViewForm::sbGridClick() {
    std::unique_ptr<TGridForm> dialog;
    try {
        dialog = std::make_unique<TGridForm>(this);
    } catch (const std::bad_alloc&) {
        QB_LOG(0x40000010, "TFullViewForm::sbGridClick");
        ShowErrorMessage(0x40000010);
        return;
    }
    // Centred on the screen, not over the corner of this window.
    CentreWhenShown(dialog.get());
    TMainImageForm* design = CurrentMainImageForm();
    dialog->designDpi = design ? design->canvasInfo.DPI : 160;
    if (FramePlugIns().Calculator) dialog->RunCalculator = FramePlugIns().Calculator;
    // The body's present grid takes precedence over the values held here, which serve when no body
    // is bound.
    dialog->SetGridColor(docImage ? RefOfColor(docImage->GridColor) : gridColor);
    dialog->SetGap(gridGap);
    dialog->SetLinesPerSection(docImage ? docImage->GridMark : linesPerSection);
    dialog->SetSectionColor(docImage ? RefOfColor(docImage->GridMarkColor) : sectionColor);
    dialog->SetUnit(design ? uint8_t(design->displayUnit) : uint8_t(0));
    dialog->seSectionNumber->setValue(dialogLinesPerSection);
    dialog->View();
    // RunGridDialog, when set, replaces the modal exec and its result decides whether the values
    // are taken over.
    const bool ok = RunGridDialog ? RunGridDialog(*dialog) : dialog->exec() == QDialog::Accepted;
    if (ok) {
        gridColor = dialog->GetGridColor();
        gridGap = dialog->GetGap();
        linesPerSection = dialog->GetLinesPerSection();
        sectionColor = dialog->GetSectionColor();
        // Kept apart from linesPerSection so that the spin box shows the same number when the
        // dialog is next opened.
        dialogLinesPerSection = dialog->seSectionNumber->value();
        ApplyGrid();
        if (design) design->CancelMeasure();
    }
}

// Returning true consumes the press, so the button does not react to it; other events take their
// normal course.
bool TFullViewForm::eventFilter(QObject* watched, QEvent* event) {
    // Shift and the right button on the grid button play the help movie.
    if (watched == sbGrid && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && (mouse->modifiers() & Qt::ShiftModifier)) {
            sbGridMouseDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A folder that is not absolute and a player that fails to start both end in the same message. The
// player is started detached, so it does not depend on this program staying open.
void TFullViewForm::sbGridMouseDown() {
    const TRegistryIniFile registry(RegistryRoot::LocalMachine, RegistryKeyText);
    const QString folder =
        registry.ReadString(QStringLiteral("Directory"), QStringLiteral("screencam"), QString());
    const QString movie = JoinPath(folder, QStringLiteral("textile/view1.scm"));
    // Only a player at an absolute place is started, never one found
    // relative to wherever the program was started.
    if (!QFileInfo(folder).isAbsolute() ||
        !QProcess::startDetached(JoinPath(folder, QStringLiteral("scplayer.exe")), {movie}, folder))
        ShowMessageBox(MessageTable().GetString(149), QString(), MB_OK);
}

// ---------------------------------------------------------------- measuring tool

void TFullViewForm::itemOBLIQUEClick(QAction* item) {
    if (TMainImageForm* design = CurrentMainImageForm()) design->CancelMeasure();
    // Must run before measureMode is reassigned, because ClearMeasure does nothing once the mode
    // is 0.
    ClearMeasure();
    rzmenuBtnRuler->setChecked(true);
    // Handles all four menu entries; a null item counts as switching off.
    switch (item ? item->data().toInt() : 3) {
    case 0:
        measureMode = 3;
        break;
    case 1:
        measureMode = 1;
        break;
    case 2:
        measureMode = 2;
        break;
    default:
        measureMode = 0;
        rzmenuBtnRuler->setChecked(false);
        break;
    }
    rzmenuBtnRuler->setIcon(MeasureIcon(measureMode));
}

// Drops a measurement that has its start point but no end yet. After the second click measureState
// is 0 again, so a finished line is left alone here.
void TFullViewForm::ClearMeasure() {
    if (measureMode <= 0 || measureState <= 0) return;
    if (TMainImageForm* design = CurrentMainImageForm()) {
        design->SetMeasureLine(0, measureFrom, measureTo);
        design->TempLabel->hide();
        design->iMainImage->OnPaintLocate = nullptr;
    }
    measuring = 0;
    measureState = 0;
}

void TFullViewForm::MeasureOff() {
    ClearMeasure();
    measureMode = 0;
    // Goes through the menu handler so that the button's checked state and picture return to rest
    // along with the mode.
    itemOBLIQUEClick(itemROff);
}

// Takes away the label's text and the measuring flag but leaves measureState, so the next mouse
// move resumes from the same start point.
void TFullViewForm::ResetMeasure() {
    if (!measuring) return;
    if (TMainImageForm* design = CurrentMainImageForm()) {
        design->TempLabel->move(0, 0);
        design->TempLabel->clear();
        design->iMainImage->OnPaintLocate = nullptr;
    }
    measuring = 0;
}

// The first click fixes the start and the second the end, both in bitmap pixels. In mode 1 the end
// keeps the start's y: from (10, 20), a click at (50, 90) ends at (50, 20). Mode 2 likewise keeps
// x.
void TFullViewForm::MeasureMouseDown(int x, int y) {
    TMainImageForm* design = CurrentMainImageForm();
    if (measureMode == 0 || !design) return;
    if (measureState == 0) {
        measureFrom = measureTo = QPoint(x, y);
        design->SetMeasureLine(1, measureFrom, measureTo);
        design->TempLabel->show();
        measuring = 1;
        measureState = 1;
        return;
    }
    if (measureMode == 1)
        measureTo = QPoint(x, measureFrom.y());
    else if (measureMode == 2)
        measureTo = QPoint(measureFrom.x(), y);
    else
        measureTo = QPoint(x, y);
    design->SetMeasureLine(1, measureFrom, measureTo);
    design->TempLabel->hide();
    measuring = 0;
    design->iMainImage->OnPaintLocate = nullptr;
    measureState = 0;
}

void TFullViewForm::MeasureMouseMove(int x, int y) {
    TMainImageForm* design = CurrentMainImageForm();
    if (!docImage || !design || measureMode == 0 || measureState == 0) return;
    // measureTo still holds the previous end here; the call at the bottom passes the new one.
    // After ResetMeasure the flag is 0 and this step is skipped.
    if (measuring) design->SetMeasureLine(1, measureFrom, measureTo);
    double length = 0.0;
    if (measureMode == 1)
        measureTo = QPoint(x, measureFrom.y());
    else if (measureMode == 2)
        measureTo = QPoint(measureFrom.x(), y);
    else
        measureTo = QPoint(x, y);
    // From (10, 20) to (40, 60) an oblique line has dx = 30 and dy = 40, so 50 pixels; at 100 dots
    // per inch that is 0.5 inch or 1.27 cm. Without a usable resolution the length stays in
    // pixels.
    const int32_t dx = measureTo.x() - measureFrom.x(), dy = measureTo.y() - measureFrom.y();
    if (measureMode == 1)
        length = std::abs(dx);
    else if (measureMode == 2)
        length = std::abs(dy);
    else
        length = std::sqrt(double(dx) * dx + double(dy) * dy);
    const double dpi = design->canvasInfo.DPI;
    if (dpi > 0 && design->displayUnit == uInch)
        length = length / dpi;
    else if (dpi > 0 && design->displayUnit == uCm)
        length = 2.54 * length / dpi;
    QLabel* label = design->TempLabel;
    label->setText(FormatFixed(length));
    // The label must take its new size before width and height are read for placing it.
    label->adjustSize();
    const int lx = docImage->BitmapToCanvasX(measureTo.x());
    const int ly = docImage->BitmapToCanvasY(measureTo.y());
    const int w = label->width(), h = label->height();
    const int bodyW = docImage->width(), bodyH = docImage->height();
    int left, top;
    // The label sits 5 pixels from the end point, back towards the start along each measured
    // direction. Mode 1 has no dy to go by, so it picks the side facing the canvas's middle: with
    // bodyH = 400 and ly = 300 the label goes above the line. Mode 2 does the same with the width.
    if (measureMode == 1) {
        left = dx > 0 ? lx - 5 - w : lx + 5;
        top = bodyH / 2 < ly ? ly - 5 - h : ly + 5;
    } else if (measureMode == 2) {
        left = bodyW / 2 < lx ? lx - 5 - w : lx + 5;
        top = dy > 0 ? ly - 5 - h : ly + 5;
    } else {
        left = dx > 0 ? lx - 5 - w : lx + 5;
        top = dy > 0 ? ly - 5 - h : ly + 5;
    }
    label->move(left, top);
    label->raise();
    label->repaint();
    design->SetMeasureLine(1, measureFrom, measureTo);
    measuring = 1;
}

// ---------------------------------------------------------------- the main window's entries

void RegisterFullView() {
    // Has to run before the main window uses these callbacks. The window arrives as a plain
    // QWidget, and qobject_cast makes the two update calls do nothing for any other kind. A null
    // design is passed on as a null body, which makes UpdateView let go of the old one.
    TFramePlugIns& plugIns = FramePlugIns();
    plugIns.CreateFullView = [](QWidget* owner) -> QWidget* { return new TFullViewForm(owner); };
    plugIns.FullViewUpdateView = [](QWidget* window, TMainImageForm* design) {
        if (auto* fullView = qobject_cast<TFullViewForm*>(window))
            fullView->UpdateView(design ? design->iMainImage : nullptr);
    };
    plugIns.FullViewUpdateFont = [](QWidget* window) {
        if (auto* fullView = qobject_cast<TFullViewForm*>(window)) fullView->UpdateFont();
    };
}

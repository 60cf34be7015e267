/*
 * Builds and runs the window of one design: the body between its warp and weft bars, with ruler,
 * scroll bars and buttons around it. The constructor makes the controls first, because FormCreate
 * ties the work area to the body's bitmap, and then makes this design the current one. Resizes of
 * the client area reach FormResize through the event filter. Closing first asks through
 * FormCloseQuery and, once accepted, destroys the window, where FormDestroy undoes what FormCreate
 * set up before the views are deleted. Tabs, status texts and tool modes belong to the program's
 * frame and are reached through DesignHostOrNone.
 */
#include "MainImage.h"

#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "FileHistory.h"
#include "FormHelpers.h"
#include "Formats.h"
#include "FramePlugIns.h"
#include "FullView.h"
#include "IniFile.h"
#include "MainImageInternal.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "Prompter.h"
#include "Ruler.h"
#include "Settings.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <new>

namespace {

constexpr int kPanelThickness = 22; // PanelHorz's height, PanelVert's width
constexpr int kBodyTop = 36;        // ruler, body panel and weft strip
constexpr int kHorzBarLeft = 80;    // sbHorz's left in PanelHorz
constexpr int kButtonSize = 22;
// Six buttons of 22 and a gap of 2 put the scroll bar at 134. The seventh button, sbSnapRuler,
// shares the place of sbRuler and needs no room.
constexpr int kVertBarTop = 6 * kButtonSize + 2;

const QString kDesignExtension = QStringLiteral(".trl");

// The client area of the design window. Its size hint is the size the
// window was last fitted to, so that cascading, which sizes each window by
// its hint, keeps the design in view.
class TDesignClient : public QWidget {
public:
    using QWidget::QWidget;
    QSize hint{400, 380};
    QSize sizeHint() const override { return hint; }
};

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, bool toggle) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(true);
    button->setCheckable(toggle);
    // Clicking a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TDesignHost& DesignHostOrNone() {
    // A plain TDesignHost stands in while no host is set, so callers can use the result without a
    // null test. What it returns, such as the design area, can still be null and is tested where
    // it is used.
    static TDesignHost none;
    TDesignHost* host = DesignHost();
    return host ? *host : none;
}

TMainImageForm* CurrentMainImageForm() {
    // MainImageForm may be none or a form of another class; both give null.
    return dynamic_cast<TMainImageForm*>(MainImageForm);
}

// ---------------------------------------------------------------- lifetime

TMainImageForm::TMainImageForm(QWidget* owner) : QMdiSubWindow(owner) {
    setObjectName(QStringLiteral("MainImageForm"));
    // An accepted close deletes the window, so the destructor does the final cleaning up and no
    // pointer to the form may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The same call in SaveForClose tells whether the design still has its made-up name.
    designFileName = UnsavedFileName();

    // New windows show the unit chosen for new canvases.
    if (UnitsName == QLatin1String("uCm"))
        StatusSettings::WriteMainImageUnit(kStatusUnitCm);
    else if (UnitsName == QLatin1String("uInch"))
        StatusSettings::WriteMainImageUnit(kStatusUnitInch);
    // The texts must be loaded before BuildControls, which takes menu captions and tool tips from
    // them.
    texts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("MainImage"));
    ApplyFormFont(this);
    BuildControls();
    ApplyFormFont(TempLabel);
    ApplyFormFont(sbUnit);
    sbZoomIn->setToolTip(texts.GetString(0));
    sbZoomOut->setToolTip(texts.GetString(1));
    sbRuler->setToolTip(texts.GetString(2));
    sbFrontBack->setToolTip(texts.GetString(3));
    sbGrid->setToolTip(CommonTable().GetString(3));
    // The window menu speaks the program's language, as the system's own
    // menu of the window would.
    for (QAction* action : systemMenu()->actions()) {
        // Entries are found by comparing with the captions Qt itself translates, ampersands
        // included. One that matches none of them keeps its text.
        if (action->text() == QMdiSubWindow::tr("&Move"))
            action->setText(CommonTable().GetString(64));
        else if (action->text() == QMdiSubWindow::tr("&Size"))
            action->setText(CommonTable().GetString(31));
        else if (action->text() == QMdiSubWindow::tr("&Close"))
            action->setText(CommonTable().GetString(24));
        else if (action->text() == QMdiSubWindow::tr("&Restore"))
            action->setText(texts.GetString(32));
        else if (action->text() == QMdiSubWindow::tr("Mi&nimize"))
            action->setText(texts.GetString(33));
        else if (action->text() == QMdiSubWindow::tr("Ma&ximize"))
            action->setText(texts.GetString(34));
        else if (action->text() == QMdiSubWindow::tr("Stay on &Top"))
            action->setText(texts.GetString(35));
    }
    SetModified(false);
    indexMarksSuppressed = 0;
    rulerMode = 1;
    resize(409, 419);

    QMdiArea* area = DesignHostOrNone().DesignArea();
    if (area) area->addSubWindow(this);
    FormCreate();
    // FormCreate leaves palette empty when memory ran out, and such a window is neither shown nor
    // activated.
    if (area && palette) {
        show();
        area->setActiveSubWindow(this);
    }
}

TMainImageForm::~TMainImageForm() {
    FormDestroy();
    // The views go before the record they report to.
    if (QWidget* client = widget()) {
        // Left to Qt, the client would be deleted in the base class destructor, after the members
        // of this class are gone. It is detached and deleted here while they still exist.
        setWidget(nullptr);
        delete client;
    }
    iMainImage = nullptr;
    ImageWarp = nullptr;
    ImageWeft = nullptr;
}

void TMainImageForm::BuildControls() {
    auto* client = new TDesignClient(this);
    client->setObjectName(QStringLiteral("Client"));
    // This filter tells the form when the client area changes size, which starts FormResize.
    client->installEventFilter(this);

    ImageWarp = new TPSelectImage(client);
    ImageWarp->setObjectName(QStringLiteral("ImageWarp"));
    ImageWarp->SetGridGapX(1);
    ImageWarp->SetGridGapY(1);
    ImageWeft = new TPSelectImage(client);
    ImageWeft->setObjectName(QStringLiteral("ImageWeft"));
    ImageWeft->SetGridGapX(1);
    ImageWeft->SetGridGapY(1);
    // Zoomed out, a strip covers less than its control: the rest is filled,
    // not left with what was drawn there before.
    ImageWarp->SetColorEnable(true);
    ImageWeft->SetColorEnable(true);
    // The lengths are placeholders that FormResize replaces. The thickness set here lasts, because
    // FormResize reads it back from the bars.
    ImageWarp->setGeometry(0, 0, 100, kBarThickness);
    ImageWeft->setGeometry(104, kBodyTop, kBarThickness, 100);

    Ruler = new TPRuler2D(client);
    Ruler->setObjectName(QStringLiteral("Ruler"));
    Ruler->SetUnit(uCm);
    Ruler->SetCoordinateSystem(csBottomLeft);
    Ruler->move(0, kBodyTop);
    PopupIndex = new QMenu(this);
    N1 = PopupIndex->addAction(texts.GetString(28));
    Visible1 = PopupIndex->addAction(texts.GetString(29));
    Visible1->setCheckable(true);
    Visible1->setChecked(true);
    N2 = PopupIndex->addAction(texts.GetString(30));
    IndexLock1 = PopupIndex->addAction(texts.GetString(31));
    IndexLock1->setCheckable(true);
    connect(Visible1, &QAction::triggered, this, [this] {
        // The item ticks itself first; the handler decides by the old tick.
        Visible1->setChecked(!Visible1->isChecked());
        Visible1Click();
    });
    connect(N1, &QAction::triggered, this, &TMainImageForm::N1Click);
    connect(N2, &QAction::triggered, this, &TMainImageForm::N2Click);
    connect(Ruler, &TPRuler2D::OnMouseDown, this, &TMainImageForm::RulerMouseDown);
    Ruler->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Ruler, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupIndex->popup(Ruler->mapToGlobal(p)); });

    Panel = new QWidget(client);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->installEventFilter(this);
    Panel->move(Ruler->Thick, kBodyTop);
    iMainImage = new TPWeaveImage(Panel);
    iMainImage->setObjectName(QStringLiteral("iMainImage"));
    iMainImage->CoordinationTransfer = true;
    iMainImage->SetGridGapX(1);
    iMainImage->SetGridGapY(1);
    iMainImage->SetGridMarkColor(Qt::red);
    iMainImage->setCursor(Qt::CrossCursor);
    iMainImage->OnPaintZoom = [this](QPainter& p) { PaintOverlays(p); };
    TempLabel = new QLabel(Panel);
    TempLabel->setObjectName(QStringLiteral("TempLabel"));
    TempLabel->setAutoFillBackground(true);
    QPalette labelColors = TempLabel->palette();
    labelColors.setColor(QPalette::Window, Qt::white);
    TempLabel->setPalette(labelColors);
    QFont labelFont = TempLabel->font();
    labelFont.setPointSize(13);
    labelFont.setBold(true);
    TempLabel->setFont(labelFont);
    TempLabel->hide();

    PopupMenu1 = new QMenu(this);
    static const char* const kZoomNames[9] = {"Zoom1161", "Zoom181", "Zoom141", "Zoom121", "Zoom11",
                                              "Zoom21",   "Zoom41",  "Zoom81",  "Zoom161"};
    static const char* const kZoomCaptions[9] = {"Zoom : 1/16", "Zoom : 1/8", "Zoom : 1/4",
                                                 "Zoom : 1/2",  "Zoom : 1",   "Zoom : 2",
                                                 "Zoom : 4",    "Zoom : 8",   "Zoom : 16"};
    for (int i = 0; i < 9; ++i) {
        QAction* item = PopupMenu1->addAction(QString::fromLatin1(kZoomCaptions[i]));
        item->setObjectName(QString::fromLatin1(kZoomNames[i]));
        // The index is the position in both tables above: 0 is 1/16, 4 is 1 and 8 is 16. The
        // names, the captions and ZoomClick must keep the same order.
        connect(item, &QAction::triggered, this, [this, i] { ZoomClick(i); });
        ZoomItems[size_t(i)] = item;
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TMainImageForm::PopupMenu1Popup);
    iMainImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(iMainImage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(iMainImage->mapToGlobal(p)); });

    PanelHorz = new QFrame(client);
    PanelHorz->setObjectName(QStringLiteral("PanelHorz"));
    PanelHorz->setFixedHeight(kPanelThickness);
    sbUnit = MakeButton(PanelHorz, "sbUnit", QStringLiteral("Unit : Cm"), false);
    sbUnit->setGeometry(0, 0, kHorzBarLeft - 2, kPanelThickness);
    sbHorz = new QScrollBar(Qt::Horizontal, PanelHorz);
    sbHorz->setObjectName(QStringLiteral("sbHorz"));
    sbHorz->setPageStep(0);
    sbHorz->setGeometry(kHorzBarLeft, 2, 100, kPanelThickness - 4);

    PanelVert = new QFrame(client);
    PanelVert->setObjectName(QStringLiteral("PanelVert"));
    PanelVert->setFixedWidth(kPanelThickness);
    sbZoomIn = MakeButton(PanelVert, "sbZoomIn", QStringLiteral("+"), false);
    sbZoomOut = MakeButton(PanelVert, "sbZoomOut", QStringLiteral("-"), false);
    sbGrid = MakeButton(PanelVert, "sbGrid", QStringLiteral("#"), true);
    sbRuler = MakeButton(PanelVert, "sbRuler", QStringLiteral("R"), true);
    sbRuler->setChecked(true);
    sbSnapRuler = MakeButton(PanelVert, "sbSnapRuler", QStringLiteral("S"), true);
    sbSnapRuler->setToolTip(texts.GetString(27));
    sbSnapRuler->hide();
    sbFrontBack = MakeButton(PanelVert, "sbFrontBack", QStringLiteral("F"), true);
    sbCrossLine = MakeButton(PanelVert, "sbCrossLine", QStringLiteral("X"), true);
    sbCrossLine->setToolTip(texts.GetString(26));
    int top = 0;
    // The order of this list is the order from top to bottom, 22 pixels apart.
    for (QToolButton* b : {sbZoomIn, sbZoomOut, sbGrid, sbRuler, sbFrontBack, sbCrossLine}) {
        b->setGeometry(0, top, kButtonSize, kButtonSize);
        top += kButtonSize;
    }
    // Both ruler buttons lie in the same spot and lead to the same handler, so they are meant to
    // be visible one at a time; this one starts hidden.
    sbSnapRuler->setGeometry(sbRuler->geometry());
    sbVert = new QScrollBar(Qt::Vertical, PanelVert);
    sbVert->setObjectName(QStringLiteral("sbVert"));
    sbVert->setPageStep(0);
    sbVert->setGeometry(2, kVertBarTop, kPanelThickness - 4, 100);

    connect(sbUnit, &QToolButton::clicked, this, &TMainImageForm::sbUnitClick);
    connect(sbZoomIn, &QToolButton::clicked, this, &TMainImageForm::sbZoomInClick);
    connect(sbZoomOut, &QToolButton::clicked, this, &TMainImageForm::sbZoomOutClick);
    connect(sbGrid, &QToolButton::clicked, this, &TMainImageForm::sbGridClick);
    connect(sbRuler, &QToolButton::clicked, this, &TMainImageForm::sbRulerClick);
    connect(sbSnapRuler, &QToolButton::clicked, this, &TMainImageForm::sbRulerClick);
    connect(sbFrontBack, &QToolButton::clicked, this, &TMainImageForm::sbFrontBackClick);
    connect(sbCrossLine, &QToolButton::clicked, this, &TMainImageForm::sbCrossLineClick);
    // The bars are set without signals when they follow the body, so a
    // change of value is always the user's scrolling.
    connect(sbHorz, &QScrollBar::valueChanged, this, &TMainImageForm::sbHorzScroll);
    connect(sbVert, &QScrollBar::valueChanged, this, &TMainImageForm::sbVertScroll);

    connect(iMainImage, &TPImage::OnMouseDown, this, &TMainImageForm::iMainImageMouseDown);
    connect(iMainImage, &TPImage::OnMouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers shift, int x, int y) {
                iMainImageMouseMove(shift, x, y);
            });
    connect(iMainImage, &TPImage::OnMouseUp, this, &TMainImageForm::iMainImageMouseUp);
    connect(iMainImage, &TPImage::OnPaint, this, &TMainImageForm::iMainImagePaint);
    connect(iMainImage, &TPImage::OnMouseEnter, this, &TMainImageForm::iMainImageMouseEnter);
    connect(iMainImage, &TPImage::OnMouseLeave, this, &TMainImageForm::iMainImageMouseLeave);
    connect(iMainImage, &TPImage::OnPositionChange, this,
            &TMainImageForm::iMainImagePositionChange);

    // The ruler lies under the body panel, which covers all of it but its
    // bands.
    Ruler->lower();
    Panel->raise();
    setWidget(client);

    canvasBitmap = iMainImage->Bitmap;
    warpBarBitmap = ImageWarp->Bitmap;
    weftBarBitmap = ImageWeft->Bitmap;
}

void TMainImageForm::FormCreate() {
    const int unit = StatusSettings::MainImageUnit();
    try {
        // The work area gets the address of the body's Bitmap pointer, not the bitmap itself. The
        // body must therefore outlive the work area, an order FormDestroy and the destructor keep.
        workArea = std::make_unique<TPWorkArea>(&iMainImage->Bitmap);
        palette = std::make_unique<TPalette>();
        plan = std::make_unique<TPlan>();
    } catch (const std::bad_alloc&) {
        // The window stays unregistered; its set-up reports the failure.
        plan.reset();
        // If one of the three could not be made the others go too, so there is never half a
        // design. The constructor tests palette to see how this ended.
        palette.reset();
        workArea.reset();
        return;
    }
    // The design becomes the current one only after its work area, palette and plan exist.
    SetMainImageForm(this);
    // The resolution comes before SetUnit, which writes the size and DPI to the status bar from
    // canvasInfo.
    canvasInfo.DPI = 160;
    // A stored unit other than centimetres is shown as inches.
    SetUnit(unit == kStatusUnitCm ? uCm : uInch);
    ReadMaxUndo();
    SetZoom(1, 1);
    TDesignHost& host = DesignHostOrNone();
    // The palette window gets a plain pointer; the form keeps ownership of the palette.
    if (FramePlugIns().PaletteShowDocument && host.PaletteWindow())
        FramePlugIns().PaletteShowDocument(host.PaletteWindow(), palette.get());
    UpdateStatusBar();
    yarnsChanged = 0;
    colorsChanged = 1;
    weavesChanged = 0;
    host.AddCanvasTab(this, designFileName);
}

void TMainImageForm::FormDestroy() {
    TDesignHost& host = DesignHostOrNone();
    // The tool mode ends before the plan, palette and work area are destroyed.
    host.CloseToolMode();
    plan.reset();
    palette.reset();
    workArea.reset();
    // The Full View lets go of this body; another design it shows stays.
    if (FullViewForm && FullViewForm->docImage == iMainImage) FullViewForm->UpdateView(nullptr);
    measureLines.clear();
    host.PostRefreshMenus();
    // closeEvent may have cleared this already, and by now another design can be the current one,
    // which must stay registered.
    if (MainImageForm == this) SetMainImageForm(nullptr);
    host.DeleteCanvasTab(this);
}

void TMainImageForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        // An ignored close event keeps the window open, and neither the current design nor
        // closeAccepted_ is touched.
        event->ignore();
        return;
    }
    if (MainImageForm == this) SetMainImageForm(nullptr);
    closeAccepted_ = true;
    QMdiSubWindow::closeEvent(event);
}

bool TMainImageForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The layout depends on the size of the client, not of the outer window. The event is only
        // watched here and still reaches the widget.
        if (watched == widget()) FormResize();
        if (watched == Panel) iMainImage->setGeometry(Panel->rect());
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

bool TMainImageForm::IsActiveForm() const {
    const QMdiArea* area = mdiArea();
    // The current subwindow stays set while the program itself is inactive, unlike the active one.
    // Without an area the registered design decides.
    if (area) return area->currentSubWindow() == this;
    return MainImageForm == this;
}

// ---------------------------------------------------------------- layout

void TMainImageForm::FormResize() {
    const QWidget* client = widget();
    if (!client) return;
    const int w = client->width(), h = client->height();
    const int t = Ruler->Thick;
    // The ruler takes what is left beside the weft bar and the right panel; the 8 is two gaps of
    // 4, one on each side of the weft bar. The height is worked out the same way, and fits the
    // client exactly when the warp bar is kBodyTop less 4, or 32, high. A very small window gives
    // 0 rather than a negative size.
    Ruler->setGeometry(0, kBodyTop, std::max(0, w - ImageWeft->width() - PanelVert->width() - 8),
                       std::max(0, h - ImageWarp->height() - PanelHorz->height() - 8));
    const bool shown = sbRuler->isChecked();
    const int inset = shown ? t : 0;
    // With the ruler on, the panel starts one band further right and ends one band higher, which
    // leaves the bands at the left and bottom in sight. With the ruler off the inset is 0 and the
    // panel covers the ruler completely, so the ruler need not be hidden.
    Panel->setGeometry(inset, kBodyTop, std::max(0, Ruler->width() - inset),
                       std::max(0, Ruler->height() - inset));
    // The warp bar takes the panel's left edge and width, and the weft bar below its top and
    // height, so that both stay in line with the body.
    ImageWarp->setGeometry(inset, 0, Panel->width(), ImageWarp->height());
    ImageWeft->setGeometry(Ruler->width() + 4, kBodyTop, ImageWeft->width(), Panel->height());
    PanelHorz->setGeometry(0, Ruler->y() + Ruler->height() + 4, std::max(0, w - PanelVert->width()),
                           PanelHorz->height());
    PanelVert->setGeometry(ImageWeft->x() + ImageWeft->width() + 4, 0, PanelVert->width(),
                           std::max(0, h - PanelHorz->height()));
    sbHorz->setGeometry(sbHorz->x(), sbHorz->y(), std::max(0, PanelHorz->width() - sbHorz->x() - 2),
                        sbHorz->height());
    sbVert->setGeometry(sbVert->x(), sbVert->y(), sbVert->width(),
                        std::max(0, PanelVert->height() - sbVert->y() - 2));
    // Qt holds back the resize event of a hidden widget, so the event filter alone might not have
    // fitted the body to the panel yet.
    iMainImage->setGeometry(Panel->rect());
    iMainImage->SetPosition();
    ImageWarp->SetPosition();
    ImageWeft->SetPosition();
    // The Full View is told only when it shows this design, since it may be following another
    // window.
    if (FullViewForm && FullViewForm->docImage == iMainImage) FullViewForm->DesignResized();
}

void TMainImageForm::FitWindowToImage() {
    // The cast holds because BuildControls sets a TDesignClient as the window's widget.
    auto* client = static_cast<TDesignClient*>(widget());
    // A maximized or minimized window keeps its size.
    if (!client || isMaximized() || isMinimized()) return;
    const TMorvatBitmap* body = iMainImage->Bitmap;
    int width = body->Width + ImageWeft->width() + PanelVert->width() + 4;
    int height = body->Height + ImageWarp->height() + PanelHorz->height() + 4;
    // The ruler takes room for its bands at the left and bottom only while its button is down, as
    // in FormResize.
    if (sbRuler->isChecked()) {
        width += Ruler->Thick;
        height += Ruler->Thick;
    }
    // The frame and title bar come on top of the client size, and the whole
    // window stays inside the room the frame gives its designs.
    const QSize frame = (QMdiSubWindow::sizeHint() - client->sizeHint()).expandedTo(QSize(0, 0));
    QSize outer(width + frame.width(), height + frame.height());
    const QSize room = DesignHostOrNone().DesignRoom();
    // An invalid room means no limit is known. Otherwise the window is cut to it, and the hint
    // below shrinks as well: with a frame of 8 by 30, an outer size cut to 800 by 600 leaves a
    // hint of 792 by 570.
    if (room.isValid()) outer = outer.boundedTo(room);
    client->hint = (outer - frame).expandedTo(QSize(0, 0));
    client->updateGeometry();
    resize(outer);
    move(0, 0);
}

// ---------------------------------------------------------------- names, state

QString TMainImageForm::UnsavedFileName() const {
    // Window index 0 gives "Noname1.trl". SaveForClose compares against this name, so a change of
    // the pattern must stay in this one place.
    return QStringLiteral("Noname%1").arg(windowIndex + 1) + kDesignExtension;
}

int TMainImageForm::ShownSide() const {
    // 1 while the button is down. Before BuildControls has made the button the answer is 0.
    return sbFrontBack && sbFrontBack->isChecked() ? 1 : 0;
}

void TMainImageForm::SetModified(bool value) {
    // Returning early on an unchanged state keeps the tab from being renamed at each further edit.
    if (uint8_t(value) == modified) return;
    modified = value ? 1 : 0;
    DesignHostOrNone().RenameCanvasTab(this, designFileName, value);
}

void TMainImageForm::SetFileCaption() {
    QString name = designFileName;
    // Either kind of slash may separate folders, and the later one wins: "a/b\c.trl" becomes
    // "c.trl". With neither, both searches give -1 and the name stays whole.
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    setWindowTitle(designFolder.isEmpty() ? name : JoinPath(designFolder, name));
    // The tab gets designFileName as it is stored, not the shortened name used in the title.
    DesignHostOrNone().RenameCanvasTab(this, designFileName, Modified());
}

void TMainImageForm::UpdateStatusBar() {
    // Without a body the size is shown as 0 by 0.
    const TMorvatBitmap* body = iMainImage ? iMainImage->Bitmap : nullptr;
    const int32_t width = body ? body->Width : 0;
    const int32_t height = body ? body->Height : 0;
    TDesignHost& host = DesignHostOrNone();
    host.SetStatusText(0, QStringLiteral("Size : ") +
                              PaperSizeText(canvasInfo, displayUnit, width, height));
    host.SetStatusText(1, QStringLiteral("DPI : %1").arg(canvasInfo.DPI));
}

void TMainImageForm::SetUnit(TUnit unit) {
    // The unit is stored first, because UpdateStatusBar at the end works out the size text from
    // displayUnit.
    displayUnit = unit;
    Ruler->SetUnit(unit);
    if (unit == uInch)
        sbUnit->setText(CommonTable().GetString(58) + QStringLiteral(" : Inch"));
    else if (unit == uCm)
        sbUnit->setText(CommonTable().GetString(58) + QStringLiteral(" : Cm"));
    if (FullViewForm) FullViewForm->UnitChanged();
    DesignHostOrNone().NotifyUnitChanged();
    UpdateStatusBar();
}

bool TMainImageForm::PlanIsReady() const {
    return plan && plan->IsReady();
}

bool TMainImageForm::PlanIsOldFormat() const {
    return plan && plan->oldFileFlag != 0;
}

// ---------------------------------------------------------------- activation, closing

void TMainImageForm::FormActivate() {
    TDesignHost& host = DesignHostOrNone();
    // The old design's tool mode is closed while that design is still the current one. Activating
    // the same design again leaves its tool mode open, but the menus, status bar and tab are still
    // brought up to date.
    if (MainImageForm != this) {
        host.CloseToolMode();
        SetMainImageForm(this);
    }
    if (FramePlugIns().PaletteDocumentActivated && host.PaletteWindow())
        FramePlugIns().PaletteDocumentActivated(host.PaletteWindow());
    UpdateMenuState();
    UpdateStatusBar();
    host.SelectCanvasTab(this);
}

namespace {

// Shared by the design windows for as long as the program runs; NoteDesignFolder sets it and
// ignores an empty folder.
QString lastDesignFolder;

// Where the save dialog starts: the design's own folder, else the folder
// designs were last opened from or saved into, else the file manager's,
// else home; never the folder the program was started from.
QString SaveDialogFolder(const QString& designFolder) {
    const QString fileManagerFolder =
        TIniFile(JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")))
            .ReadString(QStringLiteral("FileManager"), QStringLiteral("DirectoryName"), QString());
    for (const QString& folder : {designFolder, lastDesignFolder, fileManagerFolder})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return QDir::homePath();
}

} // namespace

void NoteDesignFolder(const QString& folder) {
    if (!folder.isEmpty()) lastDesignFolder = folder;
}

bool TMainImageForm::SaveForClose() {
    if (designFileName == UnsavedFileName()) {
        // The path goes in as the folder to start from and comes back as the chosen file.
        QString path = SaveDialogFolder(designFolder);
        if (!DesignHostOrNone().RunSaveDialog(QStringLiteral("Quilba Trelin File (*.trl)|*.trl"),
                                              path) ||
            path.isEmpty())
            return false; // the save dialog was cancelled: the window stays
        // The ending is compared without regard to case: "flower.TRL" stays as it is, while
        // "flower.v2" becomes "flower.v2.trl".
        if (QFileInfo(path).suffix().toLower() != QLatin1String("trl")) path += kDesignExtension;
        const QFileInfo chosen(path);
        // The folder and name are taken over before saving, because SaveToFile and the error
        // message below use them.
        designFolder = chosen.absolutePath();
        designFileName = chosen.fileName();
    }
    const ErrorCode status =
        SaveToFile(designFolder, designFileName, 1, DesignHostOrNone().PackingChoice());
    if (status != 0) {
        // The design was not written: it stays open rather than being lost.
        const QString path = JoinPath(designFolder, designFileName);
        ShowErrorMessage(status, mbOK, &path);
        return false;
    }
    return true;
}

void TMainImageForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    // A design with an old-format plan closes without the question, even when it was changed.
    if (!PlanIsOldFormat() && Modified()) {
        const int answer =
            MessageDlg(MessageTable().GetString(11) + QLatin1Char(' ') + designFileName, mtWarning,
                       mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            // A cancelled save dialog or a failed save turns the Yes into a refusal to close, so
            // the changes are not lost.
            canClose = SaveForClose();
            if (canClose) SetModified(false);
        } else if (answer != mrNo) {
            // Cancel, or an answer that is neither Yes nor No, keeps the window open.
            canClose = false;
        }
    }
    // The path is built after the save, which may just have given the design its folder and name.
    const QString path = JoinPath(designFolder, designFileName);
    // The history takes designs that exist as a file on disk. One that was never saved, or whose
    // file is gone, is left out.
    if (canClose && !designFolder.isEmpty() && QFileInfo(path).isFile() && FileHistory)
        FileHistory->Add(designFolder, designFileName, 1, iMainImage->Bitmap->BitsPerPixel);
    // The tool mode ends even when the user decides to keep the window open.
    DesignHostOrNone().CloseToolMode();
}

// ---------------------------------------------------------------- chores

void TMainImageForm::ShowCursorPosition() {
    // Taken as a double so that the divisions keep their fractions. At 160 dpi, pointer position
    // 320 shows as 2 inches or 5.08 centimetres. With a resolution of 0 the text is left alone,
    // while the ruler mark and the index points are still updated.
    const double dpi = canvasInfo.DPI;
    if (dpi > 0) {
        if (displayUnit == uInch)
            DesignHostOrNone().SetStatusText(3, FormatFixed(pointerX / dpi) +
                                                    QStringLiteral(" : ") +
                                                    FormatFixed(pointerY / dpi));
        else if (displayUnit == uCm)
            DesignHostOrNone().SetStatusText(3, FormatFixed(pointerX * 2.54 / dpi) +
                                                    QStringLiteral(" : ") +
                                                    FormatFixed(pointerY * 2.54 / dpi));
    }
    if (sbRuler->isChecked()) Ruler->PositionBar(QPoint(pointerX, pointerY));
    PaintIndexPoints();
}

void TMainImageForm::AnimateWorkArea() {
    // Nothing is outlined while the body has no region.
    if (iMainImage && iMainImage->Bitmap && iMainImage->Bitmap->HasRegion())
        iMainImage->OutlineBitmapRgn();
}

void TMainImageForm::ReadMaxUndo() {
    // There is no work area when FormCreate ran out of memory or after FormDestroy, and then the
    // limit is not read.
    if (workArea) workArea->Limit = StatusSettings::MaxUndo();
}

void TMainImageForm::UpdateMenuState() {
    // Copy is offered only while the work area holds a mask. FormActivate calls this, so the state
    // follows a switch to another design.
    DesignHostOrNone().SetCopyEnabled(workArea && workArea->Mask != nullptr);
}

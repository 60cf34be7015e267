#include "Main.h"

#include "CanvasCheck.h"
#include "CanvasInfo.h"
#include "ColorLibrary.h"
#include "Configuration.h"
#include "DY_file.h"
#include "DesignLogFacts.h"
#include "ErrorLog.h"
#include "File.h"
#include "FileHistory.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "IniFile.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Prompter.h"
#include "Registry.h"
#include "Settings.h"
#include "SystemFacts.h"
#include "TPWeaveImage.h"
#include "Tablet.h"
#include "WindowPlace.h"
#include "Yarn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QProcess>
#include <QResizeEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStatusTipEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <utility>

TMainForm* MainForm = nullptr;
std::array<double, 7>& YarnBrightnessCurve = YarnBrightnessOffsets;

namespace {

// Paths handed over closer together than this are opened as one batch.
constexpr int kHandOverPauseMs = 200;
// The failed paths a hand-over message names before it counts the rest.
constexpr int kNamedFailures = 20;
// The update check at start follows the first drawing of the window.
constexpr int kUpdateCheckDelayMs = 1000;

// Runs `pressed` at a mouse press, before the press reaches its window.
class TPressFilter : public QObject {
public:
    TPressFilter(QObject* parent, std::function<void()> pressed)
        : QObject(parent), pressed_(std::move(pressed)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            pressed_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

SystemFacts g_systemFacts;
QString g_commandLineArgument;
std::unique_ptr<TTablet> g_tablet;

// The file name and the folder of a path, the folder without a trailing "/".
void SplitPath(const QString& path, QString& folder, QString& name) {
    const QFileInfo info(path);
    folder = info.path();
    name = info.fileName();
}

int KindOfName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? mfkOther : GetFileKind(name.mid(dot));
}

// The area of the design windows. It leaves the column of the tool windows
// on its right free, so that no design window, a maximised one included,
// lies under them.
class TDesignArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    void ReserveRight(int width) {
        if (viewportMargins().right() != width) setViewportMargins(0, 0, width, 0);
    }
};

// Keeps the screen cursor and shows the hourglass for one scope.
class HourGlass {
public:
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
    HourGlass(const HourGlass&) = delete;
    HourGlass& operator=(const HourGlass&) = delete;
};

// The maker's logo of the status bar, drawn once.
QImage MakeLogo() {
    QImage logo(97, 16, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(0x1F, 0x3A, 0x8A));
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("DREVANIC"));
    return logo;
}

const QString kDesignFilter =
    QStringLiteral("Quilba Trelin File (*.trl)|*.trl|Quilba Trelin File - V10.0 (*.trl)|*.trl|"
                   "Quilba Trelin File - V7.01 (*.trv)|*.trv|DY File (*.dy)|*.dy|");

// A filter of the class library ("Text|*.ext|...") as a file dialog takes it.
QString DialogFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i];
    return entries.join(QStringLiteral(";;"));
}

} // namespace

QString ApplicationTitle() {
    return QStringLiteral("Quilba Design CAD System - Trelin (Professional)");
}
QString CommandLineArgument() {
    return g_commandLineArgument;
}
void SetCommandLineArgument(const QString& argument) {
    g_commandLineArgument = argument;
}

int PaperTypeOfName(const QString& name) {
    return CanvasSizeTypeFromName(name);
}

CanvasInfo StartCanvasInfo(const QString& paperSizeName) {
    CanvasInfo info;
    const int type = PaperTypeOfName(paperSizeName);
    info.Landscape = 0;
    info.DPI = 160;
    // An unknown name gives the configuration's own default paper.
    SetCanvasInfo(info, static_cast<uint8_t>(type < 0 ? cstA4 : type), 0, 0);
    return info;
}

namespace {

// The form a control belongs to: its window, or the design window inside
// the frame that holds it.
const QWidget* OwnerForm(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w->parentWidget())) return w;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- tabs

TCanvasTabBar::TCanvasTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("rztabctrlCanvas"));
    setShape(QTabBar::RoundedSouth);
    setMovable(true);
    setTabsClosable(true);
    // A caption fitted for the plain font may still be too wide in bold
    // beside the close button: cut it at its end, never at its start.
    setElideMode(Qt::ElideRight);
    setExpanding(false);
    setFocusPolicy(Qt::NoFocus);
    // The bar's own font is the bold one of the current tab, so Qt fits every
    // caption to the widest way it is drawn; the other tabs draw plain.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setStyleSheet(QStringLiteral("QTabBar::tab { padding: 0px 4px; height: %1px; width: %2px; }"
                                 "QTabBar::tab:!selected { font-weight: normal; }")
                      .arg(fontMetrics().height() + 4)
                      .arg(kTabWidth - 8));
    // Only the current tab shows its close button.
    connect(this, &QTabBar::currentChanged, this, &TCanvasTabBar::ShowCloseButtons);
}

void TCanvasTabBar::ShowCloseButtons() {
    for (int i = 0; i < count(); ++i)
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabButton(i, side)) button->setVisible(i == currentIndex());
}

void TCanvasTabBar::tabInserted(int index) {
    QTabBar::tabInserted(index);
    // The close button's hint speaks the program's language, not the
    // toolkit's English.
    const QString close = CommonTable().GetString(24);
    if (!close.isEmpty())
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* button = tabButton(index, side)) button->setToolTip(close);
    ShowCloseButtons();
}

QSize TCanvasTabBar::tabSizeHint(int index) const {
    return QSize(kTabWidth, QTabBar::tabSizeHint(index).height());
}

void TCanvasTabBar::SetTabModified(int index, bool modified) {
    if (index < 0 || index >= count()) return;
    setTabData(index, QVariant::fromValue(QPair<QObject*, bool>(
                          tabData(index).value<QPair<QObject*, bool>>().first, modified)));
    update();
}

bool TCanvasTabBar::TabModified(int index) const {
    return tabData(index).value<QPair<QObject*, bool>>().second;
}

void TCanvasTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    // Modified designs get a light blue tab under their text.
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!TabModified(i)) continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.fillRect(tabRect(i).adjusted(2, 2, -2, -2), QColor::fromRgba(kModifiedColor));
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

// ---------------------------------------------------------------- status bar

TMainStatusBar::TMainStatusBar(QWidget* parent) : TStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setMouseTracking(true);
}

void TMainStatusBar::paintEvent(QPaintEvent* event) {
    TStatusBar::paintEvent(event);
    if (PanelCount() < 6 || Logo.isNull()) return;
    const QRect panel(PanelLeft(5), 0, PanelWidth(5), height());
    // Halves of signed differences, truncated toward zero.
    const int left = panel.left() + (panel.width() - Logo.width()) / 2;
    const int top = panel.top() + (panel.height() - Logo.height()) / 2;
    LogoRect = QRect(left, top, Logo.width(), Logo.height());
    QPainter painter(this);
    painter.drawImage(LogoRect, Logo);
}

void TMainStatusBar::mousePressEvent(QMouseEvent* event) {
    if (LogoRect.contains(event->position().toPoint()) && OnLogoClick) OnLogoClick();
    TStatusBar::mousePressEvent(event);
}

void TMainStatusBar::mouseMoveEvent(QMouseEvent* event) {
    setCursor(LogoRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor
                                                             : Qt::ArrowCursor);
    TStatusBar::mouseMoveEvent(event);
}

void TMainStatusBar::leaveEvent(QEvent* event) {
    unsetCursor();
    TStatusBar::leaveEvent(event);
}

// ---------------------------------------------------------------- main window

TMainForm::TMainForm(QWidget* parent, TToolWindowsAt toolWindowsAt)
    : QMainWindow(parent), toolWindowsAt_(toolWindowsAt) {
    setObjectName(QStringLiteral("MainForm"));
    MainForm = this;
    SetErrorLogSystemSource(&g_systemFacts);
    logSource_ = std::make_unique<TDesignErrorLogSource>(*this);
    SetErrorLogDesignSource(logSource_.get());
    SetDesignHost(this);

    // The window fills the screen; small screens scroll it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    FileManagerFirstOpen = 1;
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdiArea_ = new TDesignArea(central);
    mdiArea_->setObjectName(QStringLiteral("MdiArea"));
    // Below 1280 x 1024 the design windows may lie beyond the frame: both
    // scroll bars stay; on larger screens there are none.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool smallScreen =
        screen && (screen->size().width() < 1280 || screen->size().height() < 1024);
    const Qt::ScrollBarPolicy scrollBars =
        smallScreen ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    mdiArea_->setHorizontalScrollBarPolicy(scrollBars);
    mdiArea_->setVerticalScrollBarPolicy(scrollBars);
    layout->addWidget(mdiArea_);
    rztabctrlCanvas = new TCanvasTabBar(central);
    // Twenty pixels with the original's small font; as tall as a tab here.
    rztabctrlCanvas->setFixedHeight(qMax(20, rztabctrlCanvas->fontMetrics().height() + 8));
    rztabctrlCanvas->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(rztabctrlCanvas);
    setCentralWidget(central);

    StatusBar = new TMainStatusBar(this);
    // Panels 1, 2, 3 and 5 (resolution, zoom, pointer, logo) are centred.
    const int panelWidths[] = {160, 80, 100, 100, 150, 150};
    for (int i = 0; i < 6; ++i)
        StatusBar->AddPanel(panelWidths[i], QString(), i == 1 || i == 2 || i == 3 || i == 5);
    StatusBar->Logo = MakeLogo();
    StatusBar->OnLogoClick = [this] { StatusBarLogoClick(); };
    setStatusBar(StatusBar);

    Timer200ms = new QTimer(this);
    Timer200ms->setInterval(200);
    connect(Timer200ms, &QTimer::timeout, this, &TMainForm::Timer200msTimer);
    Timer1000ms = new QTimer(this);
    Timer1000ms->setInterval(1000);
    connect(Timer1000ms, &QTimer::timeout, this, &TMainForm::Timer1000msTimer);

    pumnCanvasTab = new QMenu(this);
    mnitmCloseTab =
        pumnCanvasTab->addAction(QStringLiteral("Close"), this, &TMainForm::mnitmCloseTabClick);
    mnitmPrintTab =
        pumnCanvasTab->addAction(QStringLiteral("Print"), this, &TMainForm::mnitmPrintTabClick);
    connect(rztabctrlCanvas, &QTabBar::currentChanged, this, &TMainForm::rztabctrlCanvasChanging);
    connect(rztabctrlCanvas, &QTabBar::tabCloseRequested, this, &TMainForm::rztabctrlCanvasClose);
    connect(rztabctrlCanvas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) {
                rztabctrlCanvasContextPopup();
                pumnCanvasTab->popup(rztabctrlCanvas->mapToGlobal(point));
            });
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (auto* design = qobject_cast<TMainImageForm*>(window)) design->FormActivate();
        UpdateMenuState();
    });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, &TMainForm::WMDisplayChange);

    // At logout the designs are asked about, as at File > Exit.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitData,
            Qt::DirectConnection);

    BuildMenus();
    if (!FormCreate()) FreeCreated();
}

TMainForm::~TMainForm() {
    FormDestroy();
    // The design windows go while the frame still answers them.
    for (TMainImageForm* window : DesignWindows())
        delete window;
    SetDesignHost(nullptr);
    SetErrorLogDesignSource(nullptr);
    SetErrorLogSystemSource(nullptr);
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildMenus() {
    // The keys of the commands come from the shortcut files, not from here.
    QMenuBar* bar = menuBar();
    FileItem = bar->addMenu(QStringLiteral("&File"));
    FNewCanvasItem = FileItem->addAction(QStringLiteral("&New Canvas..."), this,
                                         &TMainForm::FNewCanvasItemClick);
    FFileManagerItem = FileItem->addAction(QStringLiteral("&File Manager..."), this,
                                           &TMainForm::FFileManagerItemClick);
    FReopenItem = FileItem->addMenu(QStringLiteral("Reopen"));
    FCloseItem = FileItem->addAction(QStringLiteral("&Close"), this, &TMainForm::FCloseItemClick);
    FileItem->addSeparator();
    FEnlargeCanvasItem = FileItem->addAction(QStringLiteral("Enlarge Canvas..."), this,
                                             &TMainForm::FEnlargeCanvasItemClick);
    FileItem->addSeparator();
    FPrinterSetupItem = FileItem->addAction(QStringLiteral("Printer Setup..."), this,
                                            &TMainForm::FPrinterSetupItemClick);
    FPrintingItem =
        FileItem->addAction(QStringLiteral("&Printing..."), this, &TMainForm::FPrintingItemClick);
    FileItem->addSeparator();
    FFontItem = FileItem->addAction(QStringLiteral("Font..."), this, &TMainForm::FFontItemClick);
    FEnvironmentItem = FileItem->addAction(QStringLiteral("Environment..."), this,
                                           &TMainForm::FEnvironmentItemClick);
    FileItem->addSeparator();
    FExitItem = FileItem->addAction(QStringLiteral("E&xit"), this, &TMainForm::FExitItemClick);

    EditItem = bar->addMenu(QStringLiteral("&Edit"));
    ECopyItem = EditItem->addAction(QStringLiteral("&Copy"), this, &TMainForm::ECopyItemClick);
    ECopyItem->setEnabled(false);

    YarnItem = bar->addMenu(QStringLiteral("&Yarn Design"));
    YYarnMakerItem = YarnItem->addAction(QStringLiteral("Yarn &Maker..."), this,
                                         &TMainForm::YYarnMakerItemClick);
    YYarnScanItem =
        YarnItem->addAction(QStringLiteral("Yarn &Scan..."), this, &TMainForm::YYarnScanItemClick);

    TextureItem =
        bar->addAction(QStringLiteral("&Texture Design"), this, &TMainForm::TextureItemClick);

    PatternDesignItem = bar->addMenu(QStringLiteral("&Pattern Design"));
    PYarnItem =
        PatternDesignItem->addAction(QStringLiteral("&Yarn"), this, &TMainForm::PYarnItemClick);
    PTextureItem = PatternDesignItem->addAction(QStringLiteral("&Texture"), this,
                                                &TMainForm::PTextureItemClick);
    PWeavingItem = PatternDesignItem->addAction(QStringLiteral("&Weaving"), this,
                                                &TMainForm::PWeavingItemClick);

    ViewItem = bar->addMenu(QStringLiteral("&View"));
    auto checked = [](QAction* item) {
        item->setCheckable(true);
        item->setChecked(true);
        return item;
    };
    VFullViewItem = checked(
        ViewItem->addAction(QStringLiteral("&Full View"), this, &TMainForm::VFullViewItemClick));
    VPaletteItem = checked(
        ViewItem->addAction(QStringLiteral("&Palette"), this, &TMainForm::VPaletteItemClick));
    VMainMenuItem = checked(
        ViewItem->addAction(QStringLiteral("&Main Menu"), this, &TMainForm::VMainMenuItemClick));
    VStatusBarItem = checked(
        ViewItem->addAction(QStringLiteral("&Status Bar"), this, &TMainForm::VStatusBarItemClick));
    VCanvasTabItem = checked(
        ViewItem->addAction(QStringLiteral("Canvas Tab"), this, &TMainForm::VCanvasTabItemClick));
    ViewItem->addSeparator();
    VToolsRearrangeItem = ViewItem->addAction(QStringLiteral("&Tools Rearrange"), this,
                                              &TMainForm::VToolsRearrangeItemClick);

    WindowItem = bar->addMenu(QStringLiteral("&Window"));
    WCascadeItem =
        WindowItem->addAction(QStringLiteral("&Cascade"), this, &TMainForm::WCascadeItemClick);
    WTileItem = WindowItem->addAction(QStringLiteral("&Tile"), this, &TMainForm::WTileItemClick);
    WArrangeItem = WindowItem->addAction(QStringLiteral("&Arrange Icons"), this,
                                         &TMainForm::WArrangeItemClick);
    WMinimizeItem = WindowItem->addAction(QStringLiteral("&Minimize All"), this,
                                          &TMainForm::WMinimizeItemClick);
    connect(WindowItem, &QMenu::aboutToShow, this, &TMainForm::FillWindowList);

    HelpItem = bar->addMenu(QStringLiteral("&Help"));
    HAboutItem = HelpItem->addAction(QStringLiteral("&About"), this, &TMainForm::HAboutItemClick);
    Education1 = HelpItem->addMenu(QStringLiteral("Education"));
    AddTutorialItems(Education1);
    // The movies need their player: the submenu shows where one is set up.
    Education1->menuAction()->setVisible(QFileInfo(TutorialPlayerPath()).isExecutable());
    HelpRow3 = HelpItem->addSeparator();
    HelpRow3->setVisible(false);
    ProgramUpdate =
        HelpItem->addAction(QStringLiteral("Program Update"), this, &TMainForm::ProgramUpdateClick);
    ProgramUpdate->setVisible(false);
}

namespace {

// The tutorial movies by submenu ("" for the top level), caption and file.
struct TutorialItem {
    const char* group;
    const char* caption;
    const char* movie;
};
const TutorialItem kTutorials[] = {
    {"", "Trelin 교육1", "all_trelin1.scm"},
    {"", "Trelin 교육2", "all_trelin2.scm"},
    {"실설계", "실만들기 I", "yarn_making1.scm"},
    {"실설계", "실만들기 II", "yarn_making2.scm"},
    {"실설계", "실만들기 III", "yarn_making3.scm"},
    {"실설계", "실스캔", "yarn_scan.scm"},
    {"조직설계", "방식", "setting.scm"},
    {"조직설계", "스케치", "sketch.scm"},
    {"조직설계", "작업구역(조직설계)", "selection(trelin).scm"},
    {"조직설계", "미리보기", "preview(trelin).scm"},
    {"조직설계", "회전이동", "rotate(trelin).scm"},
    {"직물설계", "실목록", "yarn_table.scm"},
    {"직물설계", "실염색", "yarn_dye.scm"},
    {"직물설계", "실배열", "yarn_arrange.scm"},
    {"직물설계", "조직목록", "texture_table.scm"},
    {"직물설계", "조직선택", "texture_selection.scm"},
    {"직물설계", "직물짜기", "weaving.scm"},
    {"직물설계", "출력(선염)", "printer(trelin).scm"},
    {"직물설계", "실 밝기", "yarn_brightness.scm"},
    {"직물설계", "새로만들기&&작업구역", "weaving_window_file(trelin).scm"},
};

} // namespace

QString TutorialPlayerFolder() {
    const QString key = RegistryKeyText.mid(RegistryKeyText.startsWith(QLatin1Char('\\')) ? 1 : 0);
    const TRegistryIniFile registry(RegistryRoot::LocalMachine, key + QLatin1Char('\\'));
    const QString folder =
        registry.ReadString(QStringLiteral("Directory"), QStringLiteral("screencam"), QString());
    // A relative folder would name a player wherever the program was started.
    return QFileInfo(folder).isAbsolute() ? folder : QString();
}

QString TutorialPlayerPath() {
    const QString folder = TutorialPlayerFolder();
    return folder.isEmpty() ? QString() : JoinPath(folder, QStringLiteral("scplayer"));
}

void TMainForm::AddTutorialItems(QMenu* menu) {
    QHash<QString, QMenu*> groups;
    for (const TutorialItem& item : kTutorials) {
        QMenu* target = menu;
        const QString group = QString::fromUtf8(item.group);
        if (!group.isEmpty()) {
            if (!groups.contains(group)) groups.insert(group, menu->addMenu(group));
            target = groups.value(group);
        }
        const QString movie = QString::fromLatin1(item.movie);
        target->addAction(QString::fromUtf8(item.caption), this,
                          [this, movie] { PlayTutorial(movie); });
    }
}

bool TMainForm::PlayTutorial(const QString& movie) {
    // The player by its configured absolute path, the movie as one argument:
    // no shell between them.
    const QString folder = TutorialPlayerFolder();
    const QString path = JoinPath(folder, QStringLiteral("trelin/") + movie);
    const QString player = TutorialPlayerPath();
    const bool started = !player.isEmpty() && QFileInfo(player).isAbsolute() &&
                         (StartTutorialPlayer ? StartTutorialPlayer(player, {path}, folder)
                                              : QProcess::startDetached(player, {path}, folder));
    if (!started)
        ShowMessageBox(MessageTable().GetString(149), ProgramCaption(), MB_OK);
    return started;
}

void TMainForm::ProgramUpdateClick() {
    if (FramePlugIns().ProgramUpdate) FramePlugIns().ProgramUpdate(this);
}

void TMainForm::ApplyMenuTexts() {
    auto text = [this](int index) { return MainTexts.GetString(index); };
    auto setText = [&text](QAction* item, int index) {
        if (item && !text(index).isEmpty()) item->setText(text(index));
    };
    auto setMenu = [&setText](QMenu* menu, int index) {
        if (menu) setText(menu->menuAction(), index);
    };
    setMenu(FileItem, 0);
    setText(FNewCanvasItem, 1);
    setText(FFileManagerItem, 2);
    setMenu(FReopenItem, 3);
    setText(FCloseItem, 4);
    setText(FEnlargeCanvasItem, 6);
    setText(FPrinterSetupItem, 7);
    setText(FPrintingItem, 8);
    setText(FFontItem, 10);
    setMenu(EditItem, 12);
    setText(ECopyItem, 13);
    setMenu(YarnItem, 14);
    setText(YYarnMakerItem, 15);
    setText(YYarnScanItem, 16);
    setText(TextureItem, 17);
    setMenu(PatternDesignItem, 18);
    setText(PYarnItem, 19);
    setText(PTextureItem, 20);
    setText(PWeavingItem, 21);
    setMenu(ViewItem, 22);
    setText(VFullViewItem, 23);
    setText(VPaletteItem, 24);
    setText(VMainMenuItem, 25);
    setText(VStatusBarItem, 26);
    setText(VToolsRearrangeItem, 27);
    setMenu(WindowItem, 28);
    setText(WCascadeItem, 29);
    setText(WTileItem, 30);
    setText(WArrangeItem, 31);
    setText(WMinimizeItem, 32);
    setMenu(HelpItem, 33);
    setText(HAboutItem, 34);
    setMenu(FileItem, 35);
    setText(FExitItem, 36);
    // Texts 37 to 59: the tutorial movies, the two at the top first, then
    // the three groups, then the movies of each group in turn.
    if (Education1) {
        setMenu(Education1, 76);
        int index = 37;
        QList<QMenu*> groups;
        for (QAction* item : Education1->actions())
            if (!item->menu())
                setText(item, index++);
            else
                groups << item->menu();
        for (QMenu* group : groups)
            setMenu(group, index++);
        for (QMenu* group : groups)
            for (QAction* item : group->actions())
                setText(item, index++);
    }
    if (!CommonTable().GetString(83).isEmpty())
        FEnvironmentItem->setText(CommonTable().GetString(83));
    // The canvas tabs' menu: Close and Print as every window says them.
    if (!CommonTable().GetString(24).isEmpty()) mnitmCloseTab->setText(CommonTable().GetString(24));
    if (!CommonTable().GetString(27).isEmpty()) mnitmPrintTab->setText(CommonTable().GetString(27));
    if (LanguageName == QLatin1String("Korean")) {
        HelpRow3->setVisible(true);
        ProgramUpdate->setVisible(true);
        setText(ProgramUpdate, 60);
    }
    setText(VCanvasTabItem, 62);
}

namespace {

// The toolkit's own dialogs and buttons (colours, files, OK and Cancel)
// speak the program's language, from the toolkit's translations installed
// with it; one translator for the whole run, changed with the language.
void InstallToolkitTranslation(const QString& language) {
    static QTranslator* installed = nullptr;
    static QString installedFor;
    if (!qApp || (installed && installedFor == language)) return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    installedFor = language;
    if (language != QLatin1String("Korean")) return;
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Korean), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        installed = translator;
    } else {
        delete translator;
    }
}

} // namespace

bool TMainForm::FormCreate() {
    ErrorCode status = 0;
    InstallToolkitTranslation(LanguageName);
    MessageTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Message"));
    CommonTable().LoadFromFile(BinDir, LanguageName, QStringLiteral("Common"));

    ProgramFont = std::make_unique<QFont>();
    {
        const TIniFile status(StatusIniPath());
        ProgramFont->setFamily(LoadDefaultFontName(status, QStringLiteral("Font")));
        ProgramFont->setPointSize(8);
    }
    YarnBrightnessCurve = StatusSettings::YarnBrightness();
    AutoSaveJpg = StatusSettings::AutoSaveJpg() ? 1 : 0;

    g_tablet = std::make_unique<TTablet>();
    if (!g_tablet->Open(this, RegistryKeyText)) g_tablet.reset();

    // Books of files that exist but cannot be read stop the start.
    status = CreateColorBooks(ColorDir);
    if (status != 0) {
        ShowErrorMessage(status);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }

    if (toolWindowsAt_ == TToolWindowsAt::Creation && !MakeToolWindows()) return false;

    ClipboardFormat = QStringLiteral("Quilba");
    CreateMainProgress(StatusBar, 4);
    FileHistory = new TFileHistory(
        JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")), 8, FReopenItem,
        [this](const QString& folder, const QString& name, int32_t, uint16_t) {
            OpenFile(folder, name);
        },
        this);

    ActivationState = 1;
    MainMode = 0;
    ThicknessFactor = 0.4;
    SaveCompression = 2;
    MainTexts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("Main"));
    ApplyFormFont(this);
    ApplyFormFont(StatusBar);
    setWindowTitle(ApplicationTitle());
    ApplyMenuTexts();

    FocusHolder = new QWidget(this);
    FocusHolder->setObjectName(QStringLiteral("FocusHolder"));
    FocusHolder->setFocusPolicy(Qt::StrongFocus);
    FocusHolder->setFixedSize(0, 0);

    // The window system tells the program it has become the active one
    // only after the press that made it so has been delivered: activating
    // then (which closes the palette's editor page, among others) would undo
    // what that click has just done. So a press while the program is not
    // the active one activates it first, and the late news changes nothing.
    pressActivates_ = new TPressFilter(this, [this] {
        qApp->removeEventFilter(pressActivates_);
        activatedOnPress_ = true;
        QTimer::singleShot(1000, this, [this] { activatedOnPress_ = false; });
        AppActivate();
    });
    const auto watchPresses = [this](bool on) {
        on ? qApp->installEventFilter(pressActivates_) : qApp->removeEventFilter(pressActivates_);
    };
    watchPresses(QGuiApplication::applicationState() != Qt::ApplicationActive);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this, watchPresses](Qt::ApplicationState state) {
                const bool active = state == Qt::ApplicationActive;
                watchPresses(!active);
                if (!active) {
                    activatedOnPress_ = false;
                    AppDeactivate();
                } else if (!std::exchange(activatedOnPress_, false)) {
                    AppActivate();
                }
            });
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        if (!now || !FramePlugIns().SetShortcutsActive) return;
        if (OwnerForm(now) == QApplication::activeWindow())
            FramePlugIns().SetShortcutsActive(true);
        else
            FramePlugIns().SetShortcutsActive(!IsTextInputControl(now));
    });
    // Another window becoming active changes what the menus can do.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { UpdateMenuState(); });
    // Its key filter comes before the main menu's: on with the tool windows.
    if (toolWindowsMade_ && FramePlugIns().SetShortcutsEnabled)
        FramePlugIns().SetShortcutsEnabled(true);
    UpdateMenuState();
    return true;
}

bool TMainForm::MakeToolWindows() {
    if (toolWindowsMade_) return true;
    toolWindowsMade_ = true;
    // The program's icon, drawn at build time beside the program; every
    // window of the program shows it. Reading it loads the toolkit's
    // picture modules: with the tool windows, after the frame is drawn.
    const QString icon = FindFileIgnoringCase(ModuleBinDir, QStringLiteral("Trelin.png"));
    if (!icon.isEmpty()) QApplication::setWindowIcon(QIcon(icon));
    ErrorCode status = 0;
    // Made after the frame has been drawn, they show without taking the
    // activation from it, as when they were shown before it.
    const bool behindFrame = isVisible();
    const bool frameActive = behindFrame && isActiveWindow();
    auto showTool = [behindFrame](QWidget* window) {
        window->setAttribute(Qt::WA_ShowWithoutActivating, behindFrame);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    };
    TFramePlugIns& plugIns = FramePlugIns();
    auto makeToolWindow = [this, &status,
                           &showTool](const std::function<QWidget*(QWidget*)>& factory,
                                      QPointer<QWidget>& cell, bool shown) {
        if (status != 0 || !factory) return;
        cell = factory(this);
        if (!cell) {
            status = 0x40000200;
            return;
        }
        // Closing the window updates the View menu's ticks.
        cell->installEventFilter(this);
        if (shown) showTool(cell);
    };
    MainMenuForm = new TMainMenuForm(this);
    MainMenuForm->OnMenuClose = [this] { UpdateMenuState(); };
    MainMenuForm->installEventFilter(this);
    KeepWindowClear(MainMenuForm);
    showTool(MainMenuForm);
    makeToolWindow(plugIns.CreateFullView, FullViewForm, true);
    makeToolWindow(plugIns.CreatePalette, PaletteForm, true);
    // The column of tool windows that the other windows open beside.
    KeepWindowClear(FullViewForm);
    KeepWindowClear(PaletteForm);
    if (status == 0) ArrangeToolWindows();
    makeToolWindow(plugIns.CreateColorChart, ColorChartForm, false);
    makeToolWindow(plugIns.CreateColorLibrary, ColorLibraryForm, false);
    // A system that activates every window it shows gives it back.
    if (frameActive) activateWindow();
    if (status != 0) {
        ShowErrorMessage(status);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
    if (ActivationState >= 1 && FramePlugIns().SetShortcutsEnabled)
        FramePlugIns().SetShortcutsEnabled(true);
    return true;
}

void TMainForm::FreeCreated() {
    delete FileHistory; // writes the recent files
    FileHistory = nullptr;
    FreeMainProgress();
    for (QPointer<QWidget>* cell :
         {&UserColorLibForm, &ColorLibraryForm, &ColorChartForm, &PaletteForm, &FullViewForm}) {
        delete cell->data();
        *cell = nullptr;
    }
    delete MainMenuForm;
    MainMenuForm = nullptr;
    FreeColorBooks();
    g_tablet.reset();
    ProgramFont.reset();
}

QWidget* TMainForm::UserColorLibWindow() const {
    // Built once, while the frame lives, the first time anything needs it.
    if (!userColorLibMade_ && ActivationState != 0 && !destroyed_ &&
        FramePlugIns().CreateUserColorLib) {
        userColorLibMade_ = true;
        auto* self = const_cast<TMainForm*>(this);
        UserColorLibForm = FramePlugIns().CreateUserColorLib(self);
        // Closing the window updates the View menu's ticks.
        if (UserColorLibForm) UserColorLibForm->installEventFilter(self);
    }
    return UserColorLibForm;
}

void TMainForm::FormShow() {
    if (!DesignWindows().isEmpty()) ArrangeToolWindows();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
    // The first activation follows the showing, once the window is up:
    // drawn, when the tool windows wait for that.
    if (toolWindowsAt_ == TToolWindowsAt::Creation)
        QMetaObject::invokeMethod(this, &TMainForm::FormActivate, Qt::QueuedConnection);
}

void TMainForm::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (toolWindowsAt_ == TToolWindowsAt::FirstDrawing && !firstDrawn_) {
        firstDrawn_ = true;
        QMetaObject::invokeMethod(this, &TMainForm::FormActivate, Qt::QueuedConnection);
    }
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Waiting for its first drawing, the window is activated after it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        (toolWindowsAt_ == TToolWindowsAt::Creation || firstDrawn_))
        FormActivate();
}

void TMainForm::FormActivate() {
    if (ActivationState != 1) return;
    ActivationState = 2;
    // Activated before its first drawing, the window makes them now.
    if (!MakeToolWindows()) return;
    // The tool windows take their places in the window now shown, before
    // the design opens: a message about it shows with the column in place.
    ArrangeToolWindows();
    const QString argument = CommandLineArgument();
    if (argument.isEmpty()) {
        ErrorCode status = 0;
        TMainImageForm* window = nullptr;
        try {
            window = new TMainImageForm();
        } catch (const std::bad_alloc&) {
            window = nullptr;
        }
        if (!window) {
            status = 0x40000200;
            QB_LOG(status, "TMainForm::FormActivate");
        } else {
            const int type = PaperTypeOfName(PaperSizeName);
            CanvasInfo info = StartCanvasInfo(PaperSizeName);
            if (type >= 0) StatusSettings::WriteMainImageSize(type);
            status = window->InitForm(info);
        }
        if (status != 0) {
            delete window;
            ShowErrorMessage(status);
            return;
        }
    } else if (KindOfName(argument) != mfkOther) {
        QString folder, name;
        SplitPath(QFileInfo(argument).absoluteFilePath(), folder, name);
        OpenFile(folder, name);
    }
    ArrangeToolWindows();
    // The window is up: the update check may talk to the network now, in
    // the background. It loads the network module, so it waits until the
    // window has been drawn rather than slow the first drawing down.
    QTimer::singleShot(kUpdateCheckDelayMs, this, [this] {
        if (FramePlugIns().UpdateCheckAtStart) FramePlugIns().UpdateCheckAtStart(this);
    });
}

// ---------------------------------------------------------------- documents

ErrorCode TMainForm::OpenDesign(const QString& folder, const QString& fileName,
                                const char* routine) {
    // A design handed over before the first drawing finds its tool windows.
    if (!MakeToolWindows()) return 0;
    HourGlass hourGlass;
    return OpenInNewDesignWindow(
        [&](TMainImageForm& window) { return window.InitFormFile(folder, fileName); }, routine);
}

void TMainForm::OpenFile(const QString& folder, const QString& fileName) {
    // A failed open leaves the designs as they were, the active one included,
    // and every road says which file failed, and why.
    const ErrorCode status = OpenDesign(folder, fileName, "TMainForm::OpenFile");
    if (status != 0) ReportFailedOpen(status, JoinPath(folder, fileName));
}

ErrorCode TMainForm::FMOnRead(const TFMReadParameter& parameter) {
    return OpenDesign(parameter.DirectoryName, parameter.FileName, "TMainForm::FMOnRead");
}

QString TMainForm::FMOnFileName(const QString& typedName, int fileKind) {
    const QString extension = fileKind == 1   ? QStringLiteral(".trl")
                              : fileKind == 4 ? QStringLiteral(".dy")
                                              : QStringLiteral(".trv");
    const qsizetype dot = typedName.lastIndexOf(QLatin1Char('.'));
    const QString typed = dot < 0 ? QString() : typedName.mid(dot).toLower();
    if (typed == extension) return typedName;
    // A design of the older format is saved in the current one under its
    // own name: "old.trv" becomes "old.trl", not "old.trv.trl".
    if (fileKind == 1 && typed == QLatin1String(".trv")) return typedName.left(dot) + extension;
    return typedName + extension;
}

ErrorCode TMainForm::FMOnSave(const QString& folder, const QString& fileName, int saveKind,
                              int compression) {
    // The DY loom file of the current design; a failure goes back to the
    // file manager, which shows it and puts its backup copy back.
    if (saveKind == 4) return ExportDYFile(folder, fileName);
    if (!CurrentMainImageForm()) {
        QB_LOG(0x40000200, "TMainForm::FMOnSave");
        return 0x40000200;
    }
    return CurrentMainImageForm()->SaveToFile(folder, fileName, static_cast<uint8_t>(saveKind),
                                              static_cast<uint8_t>(compression));
}

void TMainForm::WMDropFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        QString folder, name;
        SplitPath(path, folder, name);
        if (KindOfName(name) == mfkOther) continue;
        OpenFile(folder, name);
    }
}

void TMainForm::WMCopyData(const QString& path) {
    // The path comes from another process: only an absolute path of a kind
    // the program reads is taken. Opening reads regular files only, so a
    // pipe, a device or a folder is reported like a missing file.
    if (path.isEmpty() || path.contains(QChar(0))) return;
    const QFileInfo info(path);
    if (!info.isAbsolute() || KindOfName(info.fileName()) == mfkOther) return;
    if (handedOver_.size() >= kMaxHandedOver) {
        ++refusedHandOvers_;
    } else {
        handedOver_ << info.absoluteFilePath();
    }
    // Each path of a flood would otherwise show its own message, every box
    // waiting inside the last; the paths are opened once the flood pauses.
    if (!handOverTimer_) {
        handOverTimer_ = new QTimer(this);
        handOverTimer_->setSingleShot(true);
        handOverTimer_->setInterval(kHandOverPauseMs);
        connect(handOverTimer_, &QTimer::timeout, this, &TMainForm::OpenHandedOver);
    }
    if (!openingHandedOver_) handOverTimer_->start();
}

void TMainForm::OpenHandedOver() {
    openingHandedOver_ = true;
    QStringList failed;
    ErrorCode firstStatus = 0;
    // Paths handed over while a design opens join the ones being opened.
    while (!handedOver_.isEmpty()) {
        const QString path = handedOver_.takeFirst();
        QString folder, name;
        SplitPath(path, folder, name);
        const ErrorCode status = OpenDesign(folder, name, "TMainForm::OpenFile");
        if (status == 0) continue;
        if (firstStatus == 0) firstStatus = status;
        failed << path;
    }
    const int refused = std::exchange(refusedHandOvers_, 0);
    if (failed.size() == 1 && refused == 0) {
        ReportFailedOpen(firstStatus, failed.front());
    } else if (!failed.isEmpty() || refused > 0) {
        const int named = std::min<int>(int(failed.size()), kNamedFailures);
        QString list = failed.mid(0, named).join(QLatin1Char('\n'));
        const int more = int(failed.size()) - named + refused;
        if (more > 0) list += QStringLiteral("\n\u2026 (%1)").arg(more);
        ShowErrorMessage(firstStatus != 0 ? firstStatus : 0x40000101, mbOK, &list);
    }
    // Paths that came while the message was up make the next round.
    openingHandedOver_ = false;
    if (!handedOver_.isEmpty() || refusedHandOvers_ > 0) handOverTimer_->start();
}

void TMainForm::WMLeaveMode() {
    LeaveMode(true);
}

void TMainForm::WMRefreshMenus() {
    // The main window's modes work on a design: the last one closed ends
    // the mode, as its menu items go off.
    if (MainMode != 0 && DesignWindows().isEmpty()) LeaveMode(true);
    UpdateMenuState();
    SetMainImageForm(ActiveDesignWindow());
}

void TMainForm::PostRefreshMenus() {
    QMetaObject::invokeMethod(this, &TMainForm::WMRefreshMenus, Qt::QueuedConnection);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    WMDropFiles(paths);
}

// ---------------------------------------------------------------- modes

bool TMainForm::ConfirmLeaveMode() {
    if (MainMode == 0) return true;
    const int text = MainMode == 1 ? 0x4A : MainMode == 2 ? 0x4B : 0x3D;
    return ShowMessageBox(MainTexts.GetString(text), DefaultDialogCaption(mtWarning),
                          MB_OKCANCEL) == IDOK;
}

bool TMainForm::LeaveMode(bool force) {
    if (MainMode == 0) return true;
    if (!force && !ConfirmLeaveMode()) return false;
    if (FramePlugIns().FreeModeWindows) FramePlugIns().FreeModeWindows(MainMode);
    MainMode = 0;
    return true;
}

void TMainForm::OpenToolWindow(int mode) {
    // Without the mode's windows there is no mode to open.
    if (!FramePlugIns().OpenModeWindows) return;
    MainMode = static_cast<uint8_t>(mode);
    FramePlugIns().OpenModeWindows(mode, this);
}

void TMainForm::OpenModeFromMenu(int mode) {
    const TFramePlugIns& plugIns = FramePlugIns();
    // The mode open already: its window comes to the front, wherever it was
    // left behind the others.
    QWidget* open = MainMode == mode && plugIns.ModeWindow ? plugIns.ModeWindow(mode) : nullptr;
    if (open) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    if (!LeaveAndCloseModes()) return;
    OpenToolWindow(mode);
}

bool TMainForm::LeaveAndCloseModes() {
    if (!LeaveMode(false)) return false;
    if (MainMenuForm) MainMenuForm->CloseMode();
    return true;
}

void TMainForm::CloseToolMode() {
    if (MainMenuForm) MainMenuForm->CloseMode();
}

int TMainForm::ToolMode() const {
    return MainMenuForm ? MainMenuForm->ToolMode : 0;
}

void TMainForm::SetToolMode(int mode) {
    if (MainMenuForm) MainMenuForm->ToolMode = static_cast<int8_t>(mode);
}

void TMainForm::NotifyUnitChanged() {
    if (MainMenuForm) MainMenuForm->NotifyUnitChanged();
}

void TMainForm::SetCopyEnabled(bool enabled) {
    if (ECopyItem) ECopyItem->setEnabled(enabled);
}

bool TMainForm::CanvasMouseDown(TMainImageForm* w, Qt::MouseButton b, Qt::KeyboardModifiers s,
                                int x, int y) {
    return !MainMenuForm || MainMenuForm->CanvasMouseDown(w, b, s, x, y);
}

bool TMainForm::CanvasMouseMove(TMainImageForm* w, Qt::KeyboardModifiers s, int x, int y) {
    return !MainMenuForm || MainMenuForm->CanvasMouseMove(w, s, x, y);
}

bool TMainForm::CanvasMouseUp(TMainImageForm* w, Qt::MouseButton b, Qt::KeyboardModifiers s, int x,
                              int y) {
    return !MainMenuForm || MainMenuForm->CanvasMouseUp(w, b, s, x, y);
}

bool TMainForm::CanvasPaint(TMainImageForm* w) {
    return !MainMenuForm || MainMenuForm->CanvasPaint(w);
}

// ---------------------------------------------------------------- commands

void TMainForm::FNewCanvasItemClick() {
    if (!LeaveAndCloseModes()) return;
    if (!FramePlugIns().NewCanvasDialog) return;
    CanvasInfo info;
    if (!FramePlugIns().NewCanvasDialog(info)) return;
    if (!MakeToolWindows()) return;
    HourGlass hourGlass;
    TMainImageForm* window = new TMainImageForm();
    const ErrorCode status = window->InitForm(info);
    if (status != 0) {
        delete window;
        ShowErrorMessage(status);
    }
}

void TMainForm::FFileManagerItemClick() {
    if (!LeaveAndCloseModes()) return;
    if (!FramePlugIns().FileManager) return;
    TFileManagerRequest request;
    request.FirstOpen = FileManagerFirstOpen != 0;
    TMainImageForm* design = CurrentMainImageForm();
    request.ColorDepth =
        design && design->iMainImage->Bitmap ? design->iMainImage->Bitmap->BitsPerPixel : 8;
    request.SaveEnabled = design && !design->PlanIsOldFormat();
    if (request.SaveEnabled)
        request.OnSave = [this](const QString& folder, const QString& name, int kind,
                                int compression) {
            return FMOnSave(folder, name, kind, compression);
        };
    request.Compress = SaveCompression != 0;
    request.Filter = kDesignFilter;
    request.OnRead = [this](const TFMReadParameter& parameter) { return FMOnRead(parameter); };
    request.OnFileName = [this](const QString& name, int kind) { return FMOnFileName(name, kind); };
    const bool ok = FramePlugIns().FileManager(request);
    FileManagerFirstOpen = 0;
    if (ok) {
        TIniFile ini(JoinPath(ModuleConfigDir, QStringLiteral("Main.ini")));
        ini.WriteString(QStringLiteral("FileManager"), QStringLiteral("DirectoryName"),
                        request.SelectedDirectory);
        UpdateSettingsFile(ini);
    }
}

void TMainForm::FCloseItemClick() {
    if (!LeaveAndCloseModes()) return;
    if (TMainImageForm* window = ActiveDesignWindow()) window->close();
}

void TMainForm::FEnlargeCanvasItemClick() {
    if (!LeaveAndCloseModes()) return;
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !FramePlugIns().EnlargeCanvasDialog) return;
    int32_t width = 0, height = 0;
    if (!FramePlugIns().EnlargeCanvasDialog(design->canvasInfo, width, height)) return;
    HourGlass hourGlass;
    if (PaletteForm) PaletteForm->update();
    design->EnlargeCanvas(width, height);
}

void TMainForm::FPrinterSetupItemClick() {
    if (!IsPrinterInstalled()) {
        ShowMessageBox(MessageTable().GetString(103), DefaultDialogCaption(mtWarning), MB_OK);
        return;
    }
    QPageSetupDialog dialog(&Printer(), this);
    dialog.exec();
}

void TMainForm::FPrintingItemClick() {
    if (!LeaveAndCloseModes()) return;
    if (FramePlugIns().PrintCommand) FramePlugIns().PrintCommand();
}

void TMainForm::FFontItemClick() {
    if (!LeaveAndCloseModes()) return;
    QFont font = ProgramFont ? *ProgramFont : QFont();
    bool ok = false;
    if (FramePlugIns().FontDialog)
        ok = FramePlugIns().FontDialog(font);
    else
        font = QFontDialog::getFont(&ok, font, this);
    if (!ok) return;
    font.setPointSize(8); // the program's windows keep size 8
    if (ProgramFont) *ProgramFont = font;
    SaveDefaultFontName(font.family());
    if (FullViewForm && FramePlugIns().FullViewUpdateFont)
        FramePlugIns().FullViewUpdateFont(FullViewForm);
    if (PaletteForm && FramePlugIns().PaletteApplyFont)
        FramePlugIns().PaletteApplyFont(PaletteForm);
    if (FramePlugIns().AboutBoxUpdateFont) FramePlugIns().AboutBoxUpdateFont();
}

void TMainForm::FEnvironmentItemClick() {
    if (!LeaveAndCloseModes()) return;
    if (!FramePlugIns().EnvironmentDialog) return;
    if (FramePlugIns().EnvironmentDialog()) {
        YarnBrightnessCurve = StatusSettings::YarnBrightness();
        const int unit = StatusSettings::MainImageUnit();
        if (CurrentMainImageForm())
            CurrentMainImageForm()->SetUnit(unit == kStatusUnitCm ? uCm : uInch);
    }
    if (CurrentMainImageForm()) CurrentMainImageForm()->ReadMaxUndo();
}

void TMainForm::FExitItemClick() {
    if (!LeaveAndCloseModes()) return;
    close();
}

void TMainForm::CommitData(QSessionManager& manager) {
    const bool mayAsk =
        SessionAllowsInteraction ? SessionAllowsInteraction(manager) : manager.allowsInteraction();
    if (!mayAsk) return;
    // The error report waits for a later shut-down: the session is ending.
    endingSession_ = true;
    const bool closed = LeaveAndCloseModes() && close();
    endingSession_ = false;
    if (!closed) {
        if (CancelSessionEnd)
            CancelSessionEnd(manager);
        else
            manager.cancel();
    }
    manager.release();
}

void TMainForm::ECopyItemClick() {
    if (CurrentMainImageForm()) CurrentMainImageForm()->EditCopy();
}

void TMainForm::YYarnMakerItemClick() {
    OpenModeFromMenu(1);
}

void TMainForm::YYarnScanItemClick() {
    OpenModeFromMenu(2);
}

void TMainForm::TextureItemClick() {
    OpenModeFromMenu(3);
}

void TMainForm::PYarnItemClick() {
    if (MainMenuForm) MainMenuForm->sbYarnClick();
}

void TMainForm::PTextureItemClick() {
    if (MainMenuForm) MainMenuForm->sbTextureClick();
}

void TMainForm::PWeavingItemClick() {
    if (MainMenuForm) MainMenuForm->sbWeavingClick();
}

void TMainForm::ToggleToolWindow(QAction*, QWidget* window) {
    // The item's tick follows the window in UpdateMenuState.
    if (window) window->setVisible(!window->isVisible());
    UpdateMenuState();
}

void TMainForm::VFullViewItemClick() {
    const bool wasShown = FullViewForm && FullViewForm->isVisible();
    ToggleToolWindow(VFullViewItem, FullViewForm);
    if (!wasShown && FullViewForm && FramePlugIns().FullViewUpdateView)
        FramePlugIns().FullViewUpdateView(FullViewForm, CurrentMainImageForm());
}

void TMainForm::VPaletteItemClick() {
    const bool wasShown = PaletteForm && PaletteForm->isVisible();
    ToggleToolWindow(VPaletteItem, PaletteForm);
    if (!wasShown && PaletteForm && FramePlugIns().PaletteShowDocument)
        FramePlugIns().PaletteShowDocument(
            PaletteForm, CurrentMainImageForm() ? CurrentMainImageForm()->palette.get() : nullptr);
}

void TMainForm::VMainMenuItemClick() {
    if (MainMenuForm) MainMenuForm->CloseMode();
    ToggleToolWindow(VMainMenuItem, MainMenuForm);
}

void TMainForm::VStatusBarItemClick() {
    StatusBar->setVisible(!StatusBar->isVisible());
    UpdateMenuState();
}

void TMainForm::VToolsRearrangeItemClick() {
    ArrangeToolWindows();
}

void TMainForm::WCascadeItemClick() {
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (w->isMinimized()) w->showNormal();
    mdiArea_->cascadeSubWindows();
    // Each window steps down by a title bar: the later ones are cut to the
    // area, so that every window keeps its bottom row in view.
    const QSize area = mdiArea_->viewport()->size();
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (!w->isMinimized() && !w->isMaximized())
            w->resize(w->size().boundedTo(area - QSize(w->x(), w->y())));
}

void TMainForm::WTileItemClick() {
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (w->isMinimized()) w->showNormal();
    mdiArea_->tileSubWindows();
}

void TMainForm::WArrangeItemClick() {
    // Minimised windows in a row along the bottom of the area.
    int x = 0;
    const int bottom = mdiArea_->viewport()->height();
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (!w->isMinimized()) continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

void TMainForm::WMinimizeItemClick() {
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        windows[i]->showMinimized();
}

void TMainForm::FillWindowList() {
    qDeleteAll(WindowListItems);
    WindowListItems.clear();
    const QList<TMainImageForm*> windows = DesignWindows();
    if (windows.isEmpty()) return;
    WindowListItems << WindowItem->addSeparator();
    const TMainImageForm* active = ActiveDesignWindow();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        TMainImageForm* window = windows[i];
        // The first nine are numbered for the keyboard; "&" in a name shows.
        QString caption = window->windowTitle();
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (i < 9) caption = QStringLiteral("&%1 ").arg(i + 1) + caption;
        QAction* item = WindowItem->addAction(caption);
        item->setCheckable(true);
        item->setChecked(window == active);
        const QPointer<TMainImageForm> target(window);
        connect(item, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            mdiArea_->setActiveSubWindow(target);
        });
        WindowListItems << item;
    }
}

void TMainForm::HAboutItemClick() {
    if (FramePlugIns().AboutBox) FramePlugIns().AboutBox();
}

// ---------------------------------------------------------------- state

QList<TMainImageForm*> TMainForm::DesignWindows() const {
    QList<TMainImageForm*> windows;
    if (!mdiArea_) return windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* design = qobject_cast<TMainImageForm*>(w)) windows << design;
    return windows;
}

TMainImageForm* TMainForm::ActiveDesignWindow() const {
    return mdiArea_ ? qobject_cast<TMainImageForm*>(mdiArea_->currentSubWindow()) : nullptr;
}

void TMainForm::ActiveCanvasChanged() {
    SetMainImageForm(ActiveDesignWindow());
    if (CurrentMainImageForm()) {
        // The colourways show their own colours while they are open.
        if (!MainMenuForm || MainMenuForm->ToolMode != 5) RefreshColorViews();
    } else if (PaletteForm && FramePlugIns().PaletteShowDocument) {
        FramePlugIns().PaletteShowDocument(PaletteForm, nullptr);
    }
}

void TMainForm::UpdateMenuState() {
    if (ActivationState == 0 || destroyed_) return;
    const bool any = !DesignWindows().isEmpty();
    ActiveCanvasChanged();
    for (QAction* item : {FCloseItem, FEnlargeCanvasItem, FPrintingItem, TextureItem})
        item->setEnabled(any);
    for (QMenu* menu : {EditItem, YarnItem, PatternDesignItem, ViewItem})
        menu->setEnabled(any);
    PWeavingItem->setEnabled(CurrentMainImageForm() && CurrentMainImageForm()->PlanIsReady());
    VFullViewItem->setChecked(FullViewForm && FullViewForm->isVisible());
    VPaletteItem->setChecked(PaletteForm && PaletteForm->isVisible());
    VMainMenuItem->setChecked(MainMenuForm && MainMenuForm->isVisible());
    VStatusBarItem->setChecked(StatusBar->isVisible());
    for (QAction* item : {WCascadeItem, WTileItem, WArrangeItem, WMinimizeItem})
        item->setEnabled(any);
    if (any) {
        Timer200ms->start();
        Timer1000ms->start();
    } else {
        Timer200ms->stop();
        Timer1000ms->stop();
        // Size, resolution, zoom and pointer belong to a design.
        for (int panel = 0; panel < 4; ++panel)
            SetStatusText(panel, QString());
    }
    ReserveToolColumn();
    if (FullViewForm) FullViewForm->setEnabled(any);
    if (PaletteForm) PaletteForm->setEnabled(any);
    if (!any && PaletteForm && FramePlugIns().PaletteCloseAllPanels)
        FramePlugIns().PaletteCloseAllPanels(PaletteForm);
    if (MainMenuForm) MainMenuForm->SetDocumentButtonsEnabled(any);
}

void TMainForm::ArrangeToolWindows() {
    if (!mdiArea_) return;
    const int width = centralWidget()->width();
    const QPoint origin = centralWidget()->mapToGlobal(QPoint(0, 0));
    // A tool window shown a moment ago may not have its frame from the
    // window manager yet: it is taken to get one like the main window's, so
    // that the column's windows do not overlap by their title bars.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    auto outer = [&frame](const QWidget* w) {
        if (!w) return QSize(0, -1);
        if (w->frameGeometry() != w->geometry()) return w->frameGeometry().size();
        return w->geometry().marginsAdded(frame).size();
    };
    const QSize fullView = outer(FullViewForm);
    const QSize palette = outer(PaletteForm);
    const QSize mainMenu = outer(MainMenuForm);
    ToolWindowPlaces[0] = QPoint(width - fullView.width() - 2, 2);
    ToolWindowPlaces[1] =
        QPoint(width - palette.width() - 2, ToolWindowPlaces[0].y() + fullView.height() + 1);
    ToolWindowPlaces[2] =
        QPoint(width - mainMenu.width() - 2, ToolWindowPlaces[1].y() + palette.height() + 1);
    // The column stays on the screen; a menu that finds no room under the
    // palette goes beside it.
    const std::array<QWidget*, 3> windows{FullViewForm.data(), PaletteForm.data(), MainMenuForm};
    for (size_t i = 0; i < windows.size(); ++i) {
        if (!windows[i]) continue;
        if (windows[i] == MainMenuForm)
            PlaceWindow(windows[i], origin + ToolWindowPlaces[i]);
        else
            windows[i]->move(KeepOnScreen(windows[i], origin + ToolWindowPlaces[i]));
        // Shown a moment ago, a window without its frame yet has its inside
        // where its frame belongs, a title bar higher than the column after
        // any later arranging: it is placed again once it has its frame.
        if (AwaitsFrame(windows[i])) PlaceWhenFramed(windows[i], [this] { ArrangeToolWindows(); });
    }
    ReserveToolColumn();
}

void TMainForm::ReserveToolColumn() {
    if (!mdiArea_) return;
    int column = 0;
    for (const QWidget* w : {static_cast<const QWidget*>(FullViewForm.data()),
                             static_cast<const QWidget*>(PaletteForm.data()),
                             static_cast<const QWidget*>(MainMenuForm)})
        if (w && !w->isHidden()) column = std::max(column, w->frameGeometry().width() + 4);
    static_cast<TDesignArea*>(mdiArea_)->ReserveRight(column);
}

void TMainForm::Timer200msTimer() {
    if (CurrentMainImageForm()) CurrentMainImageForm()->ShowCursorPosition();
}

void TMainForm::Timer1000msTimer() {
    if (CurrentMainImageForm()) CurrentMainImageForm()->AnimateWorkArea();
}

void TMainForm::AppActivate() {
    if (g_tablet) g_tablet->Overlap();
    if (TMainImageForm* active = ActiveDesignWindow()) active->FormActivate();
    if (FramePlugIns().SetShortcutsActive) FramePlugIns().SetShortcutsActive(true);
}

void TMainForm::AppDeactivate() {
    if (FramePlugIns().SetShortcutsActive) FramePlugIns().SetShortcutsActive(false);
}

void TMainForm::FormResize() {
    if (!StatusBar || StatusBar->PanelCount() < 5) return;
    StatusBar->SetPanelWidth(4, std::max(StatusBar->width() - 640, 100));
    if (MainProgress) MainProgress->UpdateBounds();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::event(QEvent* event) {
    // A modal dialog blocks the main window: no shortcuts until it ends.
    if ((event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) &&
        FramePlugIns().SetShortcutsEnabled)
        FramePlugIns().SetShortcutsEnabled(event->type() == QEvent::WindowUnblocked);
    if (event->type() == QEvent::StatusTip && StatusBar) {
        // Hints show in the fifth panel.
        StatusBar->SetPanelText(4, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The floating menu stays below the palette window while the palette's
    // side panels open and close, never hidden under it.
    if (event->type() == QEvent::Resize && PaletteForm && watched == PaletteForm.data() &&
        MainMenuForm) {
        const QRect palette = PaletteForm->frameGeometry();
        const int oldBottom = palette.top() +
                              static_cast<QResizeEvent*>(event)->oldSize().height() +
                              (palette.height() - PaletteForm->height());
        const QRect menu = MainMenuForm->frameGeometry();
        if (std::abs(menu.top() - (oldBottom + 1)) <= 2 || menu.intersects(palette))
            PlaceWindow(MainMenuForm, QPoint(menu.left(), palette.top() + palette.height() + 1));
    }
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        QMetaObject::invokeMethod(this, &TMainForm::UpdateMenuState, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SetStatusText(int panel, const QString& text) {
    if (StatusBar && panel < StatusBar->PanelCount()) StatusBar->SetPanelText(panel, text);
}

QSize TMainForm::DesignRoom() const {
    // The area's viewport already leaves out the tool windows' column and,
    // shown or not, the canvas tabs.
    const QSize client = mdiArea_->viewport()->size();
    return QSize(client.width() - 4, client.height() - 4);
}

bool TMainForm::RunSaveDialog(const QString& filter, QString& path) {
    if (FramePlugIns().SaveDialog) return FramePlugIns().SaveDialog(filter, path);
    path = QFileDialog::getSaveFileName(this, QString(), path, DialogFilter(filter));
    return !path.isEmpty();
}

// ---------------------------------------------------------------- tabs

QString TMainForm::FitTabCaption(const QString& caption) const {
    const int room = TCanvasTabBar::kTabWidth - 40;
    const int width = QFontMetrics(font()).horizontalAdvance(caption);
    if (width <= room) return caption;
    const qsizetype n = (caption.size() * room) / width - 3;
    return (n > 0 ? caption.left(n) : QString()) + QStringLiteral("...");
}

int TMainForm::TabIndexOf(const TMainImageForm* window) const {
    for (int i = 0; i < rztabctrlCanvas->count(); ++i)
        if (rztabctrlCanvas->tabData(i).value<QPair<QObject*, bool>>().first == window) return i;
    return -1;
}

TMainImageForm* TMainForm::TabWindow(int index) const {
    if (index < 0 || index >= rztabctrlCanvas->count()) return nullptr;
    return qobject_cast<TMainImageForm*>(
        rztabctrlCanvas->tabData(index).value<QPair<QObject*, bool>>().first);
}

void TMainForm::AddCanvasTab(TMainImageForm* window, const QString& caption) {
    const QSignalBlocker blocker(rztabctrlCanvas);
    const int index = rztabctrlCanvas->addTab(FitTabCaption(caption));
    rztabctrlCanvas->setTabToolTip(index, caption);
    rztabctrlCanvas->setTabData(index, QVariant::fromValue(QPair<QObject*, bool>(window, false)));
}

void TMainForm::RenameCanvasTab(TMainImageForm* window, const QString& caption, bool modified) {
    const int index = TabIndexOf(window);
    if (index < 0) return;
    rztabctrlCanvas->setTabText(index, FitTabCaption(caption));
    rztabctrlCanvas->setTabToolTip(index, caption);
    rztabctrlCanvas->SetTabModified(index, modified);
}

void TMainForm::SelectCanvasTab(TMainImageForm* window) {
    const int index = TabIndexOf(window);
    if (index < 0) return;
    const QSignalBlocker blocker(rztabctrlCanvas);
    rztabctrlCanvas->setCurrentIndex(index);
    rztabctrlCanvas->ShowCloseButtons();
}

void TMainForm::DeleteCanvasTab(TMainImageForm* window) {
    const int index = TabIndexOf(window);
    if (index < 0) return;
    const QSignalBlocker blocker(rztabctrlCanvas);
    rztabctrlCanvas->removeTab(index);
    if (rztabctrlCanvas->count() == 0) rztabctrlCanvas->setCurrentIndex(-1);
}

void TMainForm::VCanvasTabItemClick() {
    // The item ticks itself before this runs.
    if (!VCanvasTabItem->isChecked()) {
        rztabctrlCanvas->hide();
        return;
    }
    rztabctrlCanvas->show();
    {
        const QSignalBlocker blocker(rztabctrlCanvas);
        while (rztabctrlCanvas->count() > 0)
            rztabctrlCanvas->removeTab(0);
    }
    const QList<TMainImageForm*> windows = DesignWindows();
    for (TMainImageForm* window : windows) {
        AddCanvasTab(window, window->designFileName);
        rztabctrlCanvas->SetTabModified(TabIndexOf(window), window->Modified());
    }
    if (!windows.isEmpty())
        if (TMainImageForm* active = ActiveDesignWindow()) SelectCanvasTab(active);
}

void TMainForm::rztabctrlCanvasChanging(int index) {
    TMainImageForm* window = TabWindow(index);
    if (!window) return;
    if (window->isMinimized()) window->showNormal();
    window->show();
    mdiArea_->setActiveSubWindow(window);
}

void TMainForm::rztabctrlCanvasClose(int index) {
    // The tab goes with its window; a close the window refuses keeps both.
    if (TMainImageForm* window = TabWindow(index)) window->close();
}

void TMainForm::mnitmCloseTabClick() {
    if (rztabctrlCanvas->count() > 0) rztabctrlCanvasClose(rztabctrlCanvas->currentIndex());
}

void TMainForm::mnitmPrintTabClick() {
    if (rztabctrlCanvas->count() > 0) FPrintingItemClick();
}

void TMainForm::rztabctrlCanvasContextPopup() {
    const bool any = rztabctrlCanvas->count() > 0;
    mnitmCloseTab->setEnabled(any);
    mnitmPrintTab->setEnabled(any);
}

void TMainForm::StatusBarLogoClick() {
    const QUrl address(QStringLiteral("https://www.drevanic.com/"));
    if (FramePlugIns().OpenHomePage)
        FramePlugIns().OpenHomePage(address);
    else
        QDesktopServices::openUrl(address);
}

void TMainForm::WMDisplayChange() {
    if (FramePlugIns().DisplayChanged) FramePlugIns().DisplayChanged();
}

// ---------------------------------------------------------------- error log

QString TMainForm::CurrentFileName() const {
    return CurrentMainImageForm() ? CurrentMainImageForm()->designFileName : QString();
}

std::optional<TDesignLogFacts> TMainForm::CurrentDesign() const {
    const TMainImageForm* w = CurrentMainImageForm();
    if (!w) return std::nullopt;
    return DesignLogFactsOf(w->windowTitle(), w->iMainImage, w->canvasInfo, w->palette.get(),
                            w->workArea.get());
}

int TMainForm::ChildCount() const {
    return mdiArea_ ? static_cast<int>(mdiArea_->subWindowList().size()) : 0;
}

std::optional<TDesignLogFacts> TMainForm::ChildDesign(int index) const {
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    if (index < 0 || index >= windows.size()) return std::nullopt;
    const auto* w = qobject_cast<const TMainImageForm*>(windows[index]);
    if (!w) return std::nullopt;
    return DesignLogFactsOf(w->windowTitle(), w->iMainImage, w->canvasInfo, w->palette.get(),
                            w->workArea.get());
}

// ---------------------------------------------------------------- shut-down

void TMainForm::closeEvent(QCloseEvent* event) {
    // Every design is asked first; one that refuses keeps the program up.
    for (TMainImageForm* window : DesignWindows()) {
        if (window->CloseAccepted()) continue;
        if (!window->close()) {
            event->ignore();
            return;
        }
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    FormDestroy();
    event->accept();
}

void TMainForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    if (endingSession_ || !ConfigurationSettings::ErrorReportOn()) return;
    const QDir exceptions(JoinPath(ConfigDir, QStringLiteral("Exception")));
    if (!exceptions.exists()) return;
    const QStringList logs =
        exceptions.entryList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System);
    if (logs.isEmpty() || logs.first().isEmpty()) return;
    if (!FramePlugIns().IsNetworkAlive || !FramePlugIns().IsNetworkAlive()) return;
    if (FramePlugIns().ErrorReport) FramePlugIns().ErrorReport(this);
}

void TMainForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (ActivationState == 0) return; // nothing was made, or it was freed already
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, nullptr);
    LeaveMode(true);
    FreeCreated();
    if (FramePlugIns().SetShortcutsEnabled) FramePlugIns().SetShortcutsEnabled(false);
    delete FocusHolder;
    FocusHolder = nullptr;
}

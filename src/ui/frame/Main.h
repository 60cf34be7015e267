#pragma once
// The program's main window: the MDI frame that holds the design windows,
// with its menus, status bar, canvas tabs and timers. It makes every
// program-wide object at its creation, opens the design of the command line
// (or a new canvas) at its first activation, opens files dropped on it or
// handed over by a second start, and frees everything in order when it
// closes.
#include "CanvasInfo.h"
#include "DesignHost.h"
#include "DesignLog.h"
#include "ErrorCode.h"
#include "StatusProgress.h"
#include "StringTable.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QTabBar>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMdiArea;
class QMenu;
class QSessionManager;
class QTimer;
class TDesignErrorLogSource;
class TMainImageForm;
struct TFMReadParameter;

// The canvas tabs: one per design window, drawn light blue while the
// design is modified.
class TCanvasTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TCanvasTabBar(QWidget* parent = nullptr);
    static constexpr int kTabWidth = 120;
    static constexpr QRgb kModifiedColor = 0xFFC4E2FF; // light blue
    void SetTabModified(int index, bool modified);
    bool TabModified(int index) const;
    void ShowCloseButtons();

protected:
    QSize tabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void paintEvent(QPaintEvent* event) override;
};

// The status bar with the maker's logo in its last panel.
class TMainStatusBar : public TStatusBar {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* parent = nullptr);
    QImage Logo;
    QRect LogoRect; // where the logo was last drawn
    std::function<void()> OnLogoClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

class TMainForm : public QMainWindow, public TDesignHost, public TDesignLogProvider {
    Q_OBJECT
public:
    // When the tool windows (main menu, Full View, palette, colour chart and
    // library) are made: with the window, or once the window has first been
    // drawn, or a design opens before that. The program's start takes the
    // second, so that the frame shows without waiting for them.
    enum class TToolWindowsAt { Creation, FirstDrawing };
    explicit TMainForm(QWidget* parent = nullptr,
                       TToolWindowsAt toolWindowsAt = TToolWindowsAt::Creation);
    ~TMainForm() override;

    // ---- fields
    TStringTable MainTexts; // section "Main"
    // 0 after construction, 1 after a successful creation, 2 once the first
    // activation ran.
    int32_t ActivationState = 0;
    // The main window's editing mode: 0 none, 1 Yarn Maker, 2 Yarn Scan,
    // 3 Texture Design.
    uint8_t MainMode = 0;
    std::array<QPoint, 3> ToolWindowPlaces{}; // Full View, palette, main menu
    QString ClipboardFormat;                  // the private clipboard format
    uint8_t SaveCompression = 2;
    uint8_t FileManagerFirstOpen = 1;
    uint8_t AutoSaveJpg = 0;

    // ---- tool windows made at start (none when their part is missing)
    QPointer<QWidget> FullViewForm;
    QPointer<QWidget> PaletteForm;
    QPointer<QWidget> ColorChartForm;
    QPointer<QWidget> ColorLibraryForm;
    // Made when first asked for (UserColorLibWindow): hidden at start, it
    // costs the start nothing.
    mutable QPointer<QWidget> UserColorLibForm;
    QWidget* FocusHolder = nullptr;

    // ---- controls
    QMdiArea* MdiArea() const { return mdiArea_; }
    TMainStatusBar* StatusBar = nullptr;
    TCanvasTabBar* rztabctrlCanvas = nullptr;
    QTimer* Timer200ms = nullptr;
    QTimer* Timer1000ms = nullptr;
    QMenu* pumnCanvasTab = nullptr;
    QAction* mnitmCloseTab = nullptr;
    QAction* mnitmPrintTab = nullptr;
    // Menus and their items.
    QMenu *FileItem = nullptr, *EditItem = nullptr, *YarnItem = nullptr,
          *PatternDesignItem = nullptr, *ViewItem = nullptr, *WindowItem = nullptr,
          *HelpItem = nullptr, *FReopenItem = nullptr, *Education1 = nullptr;
    QAction *TextureItem = nullptr, *FNewCanvasItem = nullptr, *FFileManagerItem = nullptr,
            *FCloseItem = nullptr, *FEnlargeCanvasItem = nullptr, *FPrinterSetupItem = nullptr,
            *FPrintingItem = nullptr, *FFontItem = nullptr, *FEnvironmentItem = nullptr,
            *FExitItem = nullptr, *ECopyItem = nullptr, *YYarnMakerItem = nullptr,
            *YYarnScanItem = nullptr, *PYarnItem = nullptr, *PTextureItem = nullptr,
            *PWeavingItem = nullptr, *VFullViewItem = nullptr, *VPaletteItem = nullptr,
            *VMainMenuItem = nullptr, *VStatusBarItem = nullptr, *VToolsRearrangeItem = nullptr,
            *VCanvasTabItem = nullptr, *WCascadeItem = nullptr, *WTileItem = nullptr,
            *WArrangeItem = nullptr, *WMinimizeItem = nullptr, *HAboutItem = nullptr,
            *HelpRow3 = nullptr, *ProgramUpdate = nullptr;

    // ---- start and shut-down
    // True when creation succeeded (ActivationState 1).
    bool Created() const { return ActivationState >= 1; }
    void FormActivate();
    void FormShow();

    // ---- documents
    // Opens a design file in a new window; failures are shown.
    void OpenFile(const QString& folder, const QString& fileName);
    // The file manager's callbacks.
    ErrorCode FMOnRead(const TFMReadParameter& parameter);
    QString FMOnFileName(const QString& typedName, int fileKind);
    ErrorCode FMOnSave(const QString& folder, const QString& fileName, int saveKind,
                       int compression);
    // Files dropped on the window, in their order: each of a known kind in a
    // window of its own.
    void WMDropFiles(const QStringList& paths);
    // A path another start of the program handed over; only an existing
    // regular file of a known kind is opened. Paths handed over in a row are
    // opened together once they stop coming, and those that fail are named
    // in one message; at most kMaxHandedOver wait, later ones are refused.
    void WMCopyData(const QString& path);
    static constexpr int kMaxHandedOver = 256;
    // The private requests: leave the main window's mode without asking,
    // and refresh the menus and take the active child as current design.
    Q_INVOKABLE void WMLeaveMode();
    void WMRefreshMenus();

    // ---- modes
    bool LeaveMode(bool force);
    // The question LeaveMode asks, alone: true when no mode is open or the
    // user agrees to close it. The modes' windows ask it when the user
    // closes them by their close boxes.
    Q_INVOKABLE bool ConfirmLeaveMode();
    void OpenToolWindow(int mode);

    // ---- commands
    void FNewCanvasItemClick();
    void FFileManagerItemClick();
    void FCloseItemClick();
    void FEnlargeCanvasItemClick();
    void FPrinterSetupItemClick();
    void FPrintingItemClick();
    void FFontItemClick();
    void FEnvironmentItemClick();
    void FExitItemClick();
    // The session manager's request to save at logout: with its leave to
    // talk to the user, the program closes as File > Exit closes it, asking
    // about every changed design; a design kept open cancels the logout.
    // Without that leave nothing is asked and nothing closes.
    void CommitData(QSessionManager& manager);
    // Asks the session manager for that leave (QSessionManager::
    // allowsInteraction) and cancels the logout (QSessionManager::cancel)
    // when not empty: tests stand in for a session manager that grants it.
    std::function<bool(QSessionManager&)> SessionAllowsInteraction;
    std::function<void(QSessionManager&)> CancelSessionEnd;
    void ECopyItemClick();
    void ProgramUpdateClick();
    // Plays a tutorial movie with the configured player; false, after the
    // message, when the player could not be started.
    bool PlayTutorial(const QString& movie);
    // Starts the tutorial player (QProcess::startDetached when empty).
    std::function<bool(const QString&, const QStringList&, const QString&)> StartTutorialPlayer;
    void YYarnMakerItemClick();
    void YYarnScanItemClick();
    void TextureItemClick();
    void PYarnItemClick();
    void PTextureItemClick();
    void PWeavingItemClick();
    void VFullViewItemClick();
    void VPaletteItemClick();
    void VMainMenuItemClick();
    void VStatusBarItemClick();
    void VToolsRearrangeItemClick();
    void VCanvasTabItemClick();
    void WCascadeItemClick();
    void WTileItemClick();
    void WArrangeItemClick();
    void WMinimizeItemClick();
    // The Window menu's list of the open designs, below its four commands:
    // one item per design window, the active one ticked; choosing one
    // brings that window forward.
    void FillWindowList();
    QList<QAction*> WindowListItems;
    void HAboutItemClick();

    // ---- state
    void UpdateMenuState() override;
    void ActiveCanvasChanged();
    void ArrangeToolWindows();
    // Makes the tool windows, once; false (the error shown and the program
    // ending) when one cannot be made.
    bool MakeToolWindows();
    // Keeps the design area clear of the tool windows shown at its right.
    void ReserveToolColumn();
    void Timer200msTimer();
    void Timer1000msTimer();
    void AppActivate();
    void AppDeactivate();

    // ---- canvas tabs and status bar
    void AddCanvasTab(TMainImageForm* window, const QString& caption) override;
    void RenameCanvasTab(TMainImageForm* window, const QString& caption, bool modified) override;
    void SelectCanvasTab(TMainImageForm* window) override;
    void DeleteCanvasTab(TMainImageForm* window) override;
    int TabIndexOf(const TMainImageForm* window) const;
    TMainImageForm* TabWindow(int index) const;
    // The caption a tab shows: cut with "..." to fit the tab.
    QString FitTabCaption(const QString& caption) const;
    void rztabctrlCanvasChanging(int index);
    void rztabctrlCanvasClose(int index);
    void mnitmCloseTabClick();
    void mnitmPrintTabClick();
    void rztabctrlCanvasContextPopup();
    void StatusBarLogoClick();
    void WMDisplayChange();

    // ---- what design windows ask of the frame
    QMdiArea* DesignArea() override { return mdiArea_; }
    void PostRefreshMenus() override;
    void CloseToolMode() override;
    int ToolMode() const override;
    void SetToolMode(int mode) override;
    void NotifyUnitChanged() override;
    void SetCopyEnabled(bool enabled) override;
    QWidget* PaletteWindow() const override { return PaletteForm; }
    QString PrivateClipboardFormat() const override { return ClipboardFormat; }
    QWidget* ColorLibraryWindow() const override { return ColorLibraryForm; }
    QWidget* UserColorLibWindow() const override;
    QWidget* MadeUserColorLibWindow() const override { return UserColorLibForm; }
    QWidget* ColorChartWindow() const override { return ColorChartForm; }
    bool CanvasMouseDown(TMainImageForm* w, Qt::MouseButton b, Qt::KeyboardModifiers s, int x,
                         int y) override;
    bool CanvasMouseMove(TMainImageForm* w, Qt::KeyboardModifiers s, int x, int y) override;
    bool CanvasMouseUp(TMainImageForm* w, Qt::MouseButton b, Qt::KeyboardModifiers s, int x,
                       int y) override;
    bool CanvasPaint(TMainImageForm* w) override;
    bool RunSaveDialog(const QString& filter, QString& path) override;
    uint8_t PackingChoice() const override { return SaveCompression; }
    bool AutoSaveJpgChoice() const override { return AutoSaveJpg != 0; }
    void SetStatusText(int panel, const QString& text) override;
    QSize DesignRoom() const override;

    // ---- what the error log asks of the designs
    QString CurrentFileName() const override;
    std::optional<TDesignLogFacts> CurrentDesign() const override;
    int ChildCount() const override;
    std::optional<TDesignLogFacts> ChildDesign(int index) const override;

    // The design windows in the MDI area, in creation order.
    QList<TMainImageForm*> DesignWindows() const;
    // The active design window (the last active one while the program is
    // in the background), none without one.
    TMainImageForm* ActiveDesignWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddTutorialItems(QMenu* menu);
    bool FormCreate();
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    // Frees what FormCreate made, after a failed start and at the end.
    void FreeCreated();
    void BuildMenus();
    void ApplyMenuTexts();
    void FormResize();
    bool LeaveAndCloseModes();
    // A mode's menu item: nothing while the mode's windows are open, else
    // the mode in force is left (the user may refuse) and this one opened.
    void OpenModeFromMenu(int mode);
    ErrorCode OpenDesign(const QString& folder, const QString& fileName, const char* routine);
    void ToggleToolWindow(QAction* item, QWidget* window);
    void OpenHandedOver();

    QMdiArea* mdiArea_ = nullptr;
    QStringList handedOver_;
    QTimer* handOverTimer_ = nullptr;
    int refusedHandOvers_ = 0;
    bool openingHandedOver_ = false;
    bool endingSession_ = false; // closing for the session's end: no error report
    std::unique_ptr<TDesignErrorLogSource> logSource_;
    bool destroyed_ = false;
    mutable bool userColorLibMade_ = false;
    TToolWindowsAt toolWindowsAt_ = TToolWindowsAt::Creation;
    bool toolWindowsMade_ = false;
    bool firstDrawn_ = false;
    // While the program is not the active one, a press in any of its
    // windows activates it first (see AppActivate).
    QObject* pressActivates_ = nullptr;
    bool activatedOnPress_ = false;
};

// The main window of the run, null before it exists and after it is gone.
extern TMainForm* MainForm;

// The tutorial player's folder (the registry's Directory "screencam") and
// the player in it; empty when none is set up.
QString TutorialPlayerFolder();
QString TutorialPlayerPath();
// The seven lightness offsets of a yarn colour's shades.
extern std::array<double, 7>& YarnBrightnessCurve;

// The application title of the frame window.
QString ApplicationTitle();
// The first command-line argument; empty without one.
QString CommandLineArgument();
void SetCommandLineArgument(const QString& argument);

// The paper type named by a paper-size setting ("cstA4" ... "cstTabloid");
// -1 for any other text.
int PaperTypeOfName(const QString& name);
// The canvas of the design made at start: the configured paper in portrait
// at 160 dots per inch.
CanvasInfo StartCanvasInfo(const QString& paperSizeName);

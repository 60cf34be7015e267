/*
 * Runs the small tool window that opens and closes the editing modes of the current design and
 * hands the canvas's mouse, paint and key events to the open mode. ToolMode ties it together: 0
 * means no mode, 1 to 5 index the table FramePlugIns().ToolModes, and the canvas mouse and paint
 * handlers return true only while it is 0. A mode button first asks the main window to leave its
 * own mode, then closes the open tool mode, and only then opens the new one. A filter on the whole
 * application, in place from constructor to destructor, brings key presses made in the frame and
 * its tool windows to the design.
 */
#include "MainMenu.h"

#include "BusyCursor.h"
#include "Configuration.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "Main.h"
#include "MainImage.h"
#include "MorvatBitmap.h"
#include "Prompter.h"
#include "TPSelectImage.h"
#include "TPWeaveImage.h"
#include "WorkArea.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TMainMenuForm* MainMenuForm = nullptr;

namespace {
// Lies outside the table's range 1 to 5, so the range checks below skip it: the canvas handlers
// then call no plug-in but still return false.
constexpr int kIndexMarkMode = 7; // a ruler index mark is being placed
constexpr int kExitBarHeight = 7;
constexpr int kColourPanelHeight = 29;
} // namespace

TMainMenuForm::TMainMenuForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("MainMenuForm"));
    // Its buttons are single letters: their hints show whichever of the
    // program's windows is the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Loaded before any control is made, because the title, the hints and the colour panel's
    // captions are all read from it.
    MenuTexts.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("MainMenu"));
    ApplyFormFont(this);
    setWindowTitle(MenuTexts.GetString(7));

    rzMenuPanel = new QFrame(this);
    rzMenuPanel->setFixedHeight(30);
    auto* row = new QHBoxLayout(rzMenuPanel);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(4);
    struct ButtonText {
        QToolButton** button;
        const char* name;
        int hint;
        bool mode;
        const char* face; // stands in for the button's picture
    };
    // Each entry holds the address of a member pointer, so the loop below fills the members
    // themselves; the connections after it depend on that. The numbers are text indices in
    // MenuTexts, not mode numbers.
    const ButtonText buttons[] = {
        {&sbYarn, "sbYarn", 0, true, "Y"},       {&sbTexture, "sbTexture", 1, true, "T"},
        {&sbWeaving, "sbWeaving", 2, true, "W"}, {&sbColor, "sbColor", 8, true, "C"},
        {&sbNew, "sbNew", 3, false, "N"},        {&sbWindow, "sbWindow", 4, true, "\u25A1"},
        {&sbFile, "sbFile", 5, false, "F"},      {&sbPrint, "sbPrint", 6, false, "P"},
    };
    for (const ButtonText& b : buttons) {
        auto* button = new QToolButton(rzMenuPanel);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoRaise(true);
        button->setFixedSize(20, 20);
        button->setToolTip(MenuTexts.GetString(b.hint));
        // The window button's square is outside Latin-1, so the faces are read as UTF-8, unlike
        // the object names.
        button->setText(QString::fromUtf8(b.face));
        // Qt toggles a checkable button before it emits clicked, so ModeButtonClick has to set the
        // check mark itself on every path.
        button->setCheckable(b.mode);
        row->addWidget(button);
        *b.button = button;
    }
    row->addStretch();
    connect(sbYarn, &QToolButton::clicked, this, &TMainMenuForm::sbYarnClick);
    connect(sbTexture, &QToolButton::clicked, this, &TMainMenuForm::sbTextureClick);
    connect(sbWeaving, &QToolButton::clicked, this, &TMainMenuForm::sbWeavingClick);
    connect(sbColor, &QToolButton::clicked, this, &TMainMenuForm::sbColorClick);
    connect(sbNew, &QToolButton::clicked, this, &TMainMenuForm::sbNewClick);
    connect(sbWindow, &QToolButton::clicked, this, &TMainMenuForm::sbWindowClick);
    connect(sbFile, &QToolButton::clicked, this, &TMainMenuForm::sbFileClick);
    connect(sbPrint, &QToolButton::clicked, this, &TMainMenuForm::sbPrintClick);

    sbExit = new QToolButton(this);
    sbExit->setObjectName(QStringLiteral("sbExit"));
    sbExit->setAutoRaise(true);
    sbExit->setFixedHeight(kExitBarHeight);
    sbExit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar closes the tool mode directly, without the question LeaveMode may ask on a mode
    // button's click.
    connect(sbExit, &QToolButton::clicked, this, &TMainMenuForm::CloseMode);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(kColourPanelHeight);
    auto* colourRow = new QHBoxLayout(Panel1);
    colourRow->setContentsMargins(1, 3, 1, 3);
    sbColorFile = new QPushButton(MenuTexts.GetString(5), Panel1);
    sbColorPrint = new QPushButton(MenuTexts.GetString(6), Panel1);
    sbColorFile->setObjectName(QStringLiteral("sbColorFile"));
    sbColorPrint->setObjectName(QStringLiteral("sbColorPrint"));
    // The plug-in is looked up at each click, so it may be registered after this window is made;
    // an empty one makes the click do nothing.
    connect(sbColorFile, &QPushButton::clicked, this, [] {
        if (FramePlugIns().ColorFileItem) FramePlugIns().ColorFileItem();
    });
    connect(sbColorPrint, &QPushButton::clicked, this, [] {
        if (FramePlugIns().ColorwayPrint) FramePlugIns().ColorwayPrint();
    });
    colourRow->addWidget(sbColorFile);
    colourRow->addWidget(sbColorPrint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rzMenuPanel);
    layout->addWidget(sbExit);
    layout->addWidget(Panel1);
    layout->addStretch();
    // Only the button row shows while no mode is open.
    SetClientHeight(NormalClientHeight);
    // A filter on the application sees events before the widget they are meant for, whichever
    // window it is in.
    qApp->installEventFilter(this);
}

TMainMenuForm::~TMainMenuForm() {
    qApp->removeEventFilter(this);
    // The global is cleared only when it points to this window, so destroying another instance
    // leaves it intact.
    if (MainMenuForm == this) MainMenuForm = nullptr;
}

void TMainMenuForm::SetClientHeight(int height) {
    // The height alone decides which rows show. With N for NormalClientHeight, N shows just the
    // buttons, anything above N adds the exit bar, and N + 7 + 29 = N + 36 or more adds the colour
    // panel too.
    setFixedSize(NormalClientWidth, height);
    sbExit->setVisible(height > NormalClientHeight);
    Panel1->setVisible(height >= NormalClientHeight + kExitBarHeight + kColourPanelHeight);
}

// Null for 0, for the index mark mode and for any other number without a button, so callers must
// test the result.
QToolButton* TMainMenuForm::ModeButton(int mode) const {
    switch (mode) {
    case 1:
        return sbYarn;
    case 2:
        return sbTexture;
    case 3:
        return sbWeaving;
    case 4:
        return sbWindow;
    case 5:
        return sbColor;
    default:
        return nullptr;
    }
}

void TMainMenuForm::CloseMode() {
    if (ToolMode != 0) {
        // The window is shown again on closing a mode, which is why closeEvent hides it only after
        // calling CloseMode.
        show();
        const int mode = ToolMode;
        if (mode >= 1 && mode <= 5) {
            // ToolMode keeps its value until the end of this block, so code run by Close still
            // finds the mode marked as open.
            if (const auto& close = FramePlugIns().ToolModes[size_t(mode)].Close) close();
        } else if (mode == kIndexMarkMode && CurrentMainImageForm()) {
            CurrentMainImageForm()->FinishIndexMarkDrag();
        }
        // setChecked does not emit clicked, so this cannot lead back into ModeButtonClick.
        if (QToolButton* button = ModeButton(mode)) button->setChecked(false);
        // Leaving colourways writes the chosen colourway into the design.
        if (mode == 5 && CurrentMainImageForm()) CurrentMainImageForm()->SetModified(true);
        SetClientHeight(NormalClientHeight);
        ToolMode = 0;
    }
    // Done even when no mode was open, so each call hands the current design to the Full View.
    if (CurrentMainImageForm() && FramePlugIns().FullViewUpdateView && MainForm &&
        MainForm->FullViewForm)
        FramePlugIns().FullViewUpdateView(MainForm->FullViewForm, CurrentMainImageForm());
}

namespace {
bool ColourwaysMayOpen(const TMainImageForm* design) {
    // The colourways recolour a finished weaving: a design not woven, or
    // whose arrangements were edited since, has none to show.
    return design && design->PlanIsReady() && !design->yarnsChanged && !design->weavesChanged;
}

} // namespace

void TMainMenuForm::ModeButtonClick(int mode, QToolButton* button) {
    if (!MainForm || !MainForm->LeaveMode(false)) {
        // The user kept the main window's mode. Qt has already toggled the button, so it is put
        // back to what ToolMode says.
        button->setChecked(ToolMode == mode);
        return;
    }
    // Read before CloseMode, which sets ToolMode to 0. With mode 3 open, a click on its button
    // gives true and only closes it; a click on the button of mode 1 gives false, closes 3 and
    // goes on to open 1.
    const bool wasOpen = ToolMode == mode;
    CloseMode();
    if (wasOpen) return; // a second click closes the mode
    // The button stays up until OpenMode succeeds, so neither the warning below nor a failed
    // opening leaves it pressed.
    button->setChecked(false);
    if (mode == 5 && !ColourwaysMayOpen(CurrentMainImageForm())) {
        ShowMessageBox(MenuTexts.GetString(10), DefaultDialogCaption(mtWarning), MB_OK);
        return;
    }
    OpenMode(mode, button);
}

void TMainMenuForm::EnterColorFileMode() {
    // Unlike a click on the button, this way in asks no LeaveMode question, skips
    // ColourwaysMayOpen and does not toggle: with mode 5 already open, it is closed and opened
    // afresh.
    CloseMode();
    OpenMode(5, sbColor);
}

void TMainMenuForm::OpenMode(int mode, QToolButton* button) {
    // The table is indexed without a check, so mode must be 1 to 5. Both callers have run
    // CloseMode before, so no other mode is open here.
    const TToolModeEntry& entry = FramePlugIns().ToolModes[size_t(mode)];
    if (!entry.Open) return; // the mode's windows are not part of this program yet
    // Set before Open runs, so that whatever Open calls already finds the new mode in force; a
    // false result takes both this and the height back.
    ToolMode = static_cast<int8_t>(mode);
    if (mode == 5) SetClientHeight(NormalClientHeight + kExitBarHeight + kColourPanelHeight);
    if (!entry.Open(this)) {
        SetClientHeight(NormalClientHeight);
        ToolMode = 0;
        return;
    }
    button->setChecked(true);
}

void TMainMenuForm::sbYarnClick() {
    ModeButtonClick(1, sbYarn);
}
void TMainMenuForm::sbTextureClick() {
    ModeButtonClick(2, sbTexture);
}
void TMainMenuForm::sbWeavingClick() {
    ModeButtonClick(3, sbWeaving);
}
void TMainMenuForm::sbWindowClick() {
    // The mode numbers do not follow the row: the colour button stands before this one but is mode
    // 5.
    ModeButtonClick(4, sbWindow);
}
void TMainMenuForm::sbColorClick() {
    ModeButtonClick(5, sbColor);
}

void TMainMenuForm::sbNewClick() {
    if (!MainForm || !MainForm->LeaveMode(false)) return;
    // The mode is closed before the question is put, so it stays closed even if the user then
    // cancels.
    CloseMode();
    TMainImageForm* design = CurrentMainImageForm();
    if (!design) return;
    if (MessageDlg(MenuTexts.GetString(9), mtConfirmation, mbOK | mbCancel,
                   MenuTexts.GetString(3)) != mrOk)
        return;
    design->ClearDesign();
    if (FramePlugIns().FullViewUpdateView && MainForm->FullViewForm)
        FramePlugIns().FullViewUpdateView(MainForm->FullViewForm, design);
}

void TMainMenuForm::sbFileClick() {
    if (MainForm) MainForm->FFileManagerItemClick();
}

void TMainMenuForm::sbPrintClick() {
    if (MainForm) MainForm->FPrintingItemClick();
}

void TMainMenuForm::SetDocumentButtonsEnabled(bool enabled) {
    // sbFile is not in the list, so the file manager stays within reach while the other buttons
    // are disabled.
    for (QToolButton* b : {sbYarn, sbTexture, sbWeaving, sbColor, sbNew, sbWindow, sbPrint})
        b->setEnabled(enabled);
}

void TMainMenuForm::NotifyUnitChanged() {
    // Every editor that shows lengths follows, whichever mode is open.
    for (const TToolModeEntry& entry : FramePlugIns().ToolModes)
        if (entry.UnitChanged) entry.UnitChanged();
}

void TMainMenuForm::PickColor(TMainImageForm* window, int x, int y) {
    QWidget* paletteWindow = MainForm ? MainForm->PaletteWindow() : nullptr;
    if (!paletteWindow || !FramePlugIns().PaletteSetChoiceIndex) return;
    // A negative index means no yarn colour was found at the point, and entry 1 is chosen instead:
    // 12 selects 12, -1 selects 1. The window must not be null; CanvasMouseDown tests it.
    const int index = window->YarnPaletteIndexAt(x, y);
    FramePlugIns().PaletteSetChoiceIndex(paletteWindow, uint8_t(index >= 0 ? index : 1));
}

bool TMainMenuForm::CanvasMouseDown(TMainImageForm* window, Qt::MouseButton button,
                                    Qt::KeyboardModifiers shift, int x, int y) {
    // Picking comes before the test of the mode, so a middle click or Shift with the left button
    // picks a colour in every mode. The press still goes on to the open mode afterwards.
    if (window &&
        (button == Qt::MiddleButton || (button == Qt::LeftButton && (shift & Qt::ShiftModifier))))
        PickColor(window, x, y);
    if (ToolMode == 0) return true;
    if (ToolMode >= 1 && ToolMode <= 5)
        if (const auto& down = FramePlugIns().ToolModes[size_t(ToolMode)].MouseDown)
            down(window, button, shift, x, y);
    return false;
}

bool TMainMenuForm::CanvasMouseMove(TMainImageForm* window, Qt::KeyboardModifiers shift, int x,
                                    int y) {
    if (ToolMode == 0) return true;
    if (ToolMode >= 1 && ToolMode <= 5)
        if (const auto& move = FramePlugIns().ToolModes[size_t(ToolMode)].MouseMove)
            move(window, shift, x, y);
    return false;
}

bool TMainMenuForm::CanvasMouseUp(TMainImageForm*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                  int) {
    // The release is not passed to the open mode; the result only tells whether one is open.
    return ToolMode == 0;
}

bool TMainMenuForm::CanvasPaint(TMainImageForm* window) {
    if (ToolMode == 0) return true;
    if (ToolMode >= 1 && ToolMode <= 5)
        if (const auto& paint = FramePlugIns().ToolModes[size_t(ToolMode)].Paint) paint(window);
    return false;
}

void TMainMenuForm::CanvasKeyDown(TMainImageForm* window, int& key, Qt::KeyboardModifiers shift) {
    if (!window) return;
    // Other modifiers, such as the keypad's, are masked out, since they would make the comparison
    // with NoModifier fail.
    const Qt::KeyboardModifiers held =
        shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Zooming comes first and so works in every mode. Ctrl+A fails this test and goes on to the
    // selection below.
    if ((key == Qt::Key_A || key == Qt::Key_S) && held == Qt::NoModifier) {
        window->ZoomAtCursor(key);
        return;
    }
    if (ToolMode == 0) {
        // Only Ctrl is tested, so Ctrl+Shift+A selects the whole canvas as well. Setting key to 0
        // tells the caller that it was used.
        if (held & Qt::ControlModifier) {
            if (key == Qt::Key_A) {
                SelectWholeWorkArea();
                key = 0;
            } else if (key == Qt::Key_D) {
                ClearWorkArea();
                key = 0;
            }
        }
        return;
    }
    // Mode 5 is left out: the colourways get no keys from the canvas. The others receive the
    // modifiers unmasked.
    if (ToolMode >= 1 && ToolMode <= 4)
        if (const auto& keyDown = FramePlugIns().ToolModes[size_t(ToolMode)].KeyDown)
            keyDown(key, shift);
}

void TMainMenuForm::SelectWholeWorkArea() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->workArea) return;
    const TBusyCursor busy;
    design->SelectWholeCanvas();
    design->iMainImage->update();
    design->UpdateMenuState();
}

void TMainMenuForm::ClearWorkArea() {
    TMainImageForm* design = CurrentMainImageForm();
    if (!design || !design->workArea) return;
    // PushRegion must come before RemoveRegion, while the region is still there.
    design->workArea->PushRegion();
    design->workArea->RemoveRegion(nullptr);
    design->iMainImage->update();
    design->UpdateMenuState();
}

namespace {
// The main window and the tool windows that float over it; not dialogs,
// menus or windows of other owners, which keep their keys.
bool IsDesignKeyWindow(const QWidget* window) {
    if (!window || !MainForm || qobject_cast<const QDialog*>(window) ||
        window->windowType() == Qt::Popup || window->isModal())
        return false;
    // parentWidget also crosses from a window to its owner, so a tool window owned by the frame,
    // directly or through another window, counts, as does the frame itself.
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == MainForm) return true;
    return false;
}

// A list, a drop-down, a slider or a scroll bar with the focus walks its
// items with these keys; the design takes them only from other controls.
bool KeepsNavigationKey(const QWidget* focus, int key) {
    // QAbstractSlider covers sliders and scroll bars alike. Only the keys listed below are kept:
    // with a list focused, Up stays with the list, while the letter A gives false here.
    if (!focus ||
        !(qobject_cast<const QComboBox*>(focus) || qobject_cast<const QAbstractItemView*>(focus) ||
          qobject_cast<const QAbstractSlider*>(focus)))
        return false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
} // namespace

bool TMainMenuForm::eventFilter(QObject* watched, QEvent* event) {
    // Qt delivers input to the native window object first and then to the widget. Passing over
    // non-widgets keeps one press from being handled twice and makes the cast below valid.
    if (!MainForm || !watched->isWidgetType()) return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        // A press a control passed on to its parent (a spin field without
        // buttons does) still lands on that control.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The position is relative to the receiving widget, as childAt expects; null means no
        // child lies there, and the widget itself was pressed.
        QWidget* under = widget->childAt(at);
        HandOverFocus(under ? under : widget);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    TMainImageForm* design = CurrentMainImageForm();
    QWidget* window = widget->window();
    // Typed text stays with its field, Tab moves between the controls, and
    // dialogs, menus and other windows keep their keys.
    if (!design || !IsDesignKeyWindow(window) || IsTextInputControl(QApplication::focusWidget()) ||
        QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab ||
        KeepsNavigationKey(QApplication::focusWidget(), keyEvent->key()))
        return QWidget::eventFilter(watched, event);
    const TFramePlugIns& plugIns = FramePlugIns();
    // The yarn designer's window takes its own keys.
    if (window != MainForm && MainForm->MainMode == 1 && plugIns.ModeWindow &&
        plugIns.ModeWindow(1))
        return QWidget::eventFilter(watched, event);
    // A copy, because CanvasKeyDown takes the key by reference and may set it to 0; the event
    // keeps its own value.
    int key = keyEvent->key();
    // The weave designer of Texture Design takes them before the canvas.
    if (MainForm->MainMode == 3 && plugIns.ModeKeyDown && plugIns.ModeWindow &&
        plugIns.ModeWindow(3)) {
        plugIns.ModeKeyDown(3, key, keyEvent->modifiers());
        // Returning here keeps the canvas from acting on the same key, so A and S do not zoom
        // while the weave designer is open.
        return true;
    }
    CanvasKeyDown(design, key, keyEvent->modifiers());
    // The press ends here even if the canvas had no use for it, so the focused control does not
    // act on it too.
    return true;
}

void TMainMenuForm::HandOverFocus(QWidget* clicked) {
    // A click on a control that takes no typed text ends the typing in a
    // field that still has the focus, so that the design's keys work again.
    QWidget* focus = QApplication::focusWidget();
    // A control with ClickFocus takes the focus from the field by itself, and another text field
    // is meant to be typed in, so both are left alone.
    if (!clicked || !focus || clicked == focus || !IsTextInputControl(focus) ||
        IsTextInputControl(clicked) || (clicked->focusPolicy() & Qt::ClickFocus) ||
        !IsDesignKeyWindow(clicked->window()))
        return;
    // A press inside the field's own parts (a view's viewport, a memo's
    // scroll bar) is typing in the field.
    if (focus->isAncestorOf(clicked)) return;
    // In the frame the focus moves to FocusHolder; in a tool window the field merely loses it.
    // When the field and the click are in two different tool windows, the focus stays where it is.
    if (clicked->window() == MainForm && MainForm->FocusHolder)
        MainForm->FocusHolder->setFocus(Qt::MouseFocusReason);
    else if (focus->window() == clicked->window())
        focus->clearFocus();
}

void TMainMenuForm::PostUserCommand(int code) {
    // Queued, so the command runs from the event loop after the caller has returned, and a mode's
    // window can ask for its own closing from one of its handlers. With this as the context, Qt
    // drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, code] { WMUserCommand(code); }, Qt::QueuedConnection);
}

void TMainMenuForm::WMUserCommand(int code) {
    if (ToolMode >= 1 && ToolMode <= 5)
        if (const auto& request = FramePlugIns().ToolModes[size_t(ToolMode)].Request) request(code);
    CloseMode();
}

void TMainMenuForm::closeEvent(QCloseEvent* event) {
    CloseMode();
    // Comes after CloseMode, which may show the window again. Ignoring the event stops Qt from
    // closing it, so the window is only hidden and can be shown later.
    hide();
    event->ignore();
    if (OnMenuClose) OnMenuClose();
}

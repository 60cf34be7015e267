/*
 * Routes key presses to named actions through an event filter on the application. A press becomes
 * a shortcut value, is looked up in the manager's table, and the action found goes to OnExecute or
 * to ExecuteShortcutAction. The manager comes into being the first time the shortcuts are turned
 * on with a main window present; it then loads its keys and writes them into the menu. Two flags
 * gate the filter: active_ can be true only while enabled_ is.
 */
#include "Hotkey.h"
#include "Configuration.h"
#include "DialogOwner.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "Main.h"
#include "MainImage.h"
#include "MainMenu.h"
#include "Prompter.h"
#include "Settings.h"
#include "WinKeys.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>

namespace {

// Category and caption together identify an action: ShowShortcutKeys and ExecuteShortcutAction
// compare these very strings, so a spelling changed here must be changed there too.
const char* const kDefaultActions[][2] = {
    {"Main", "New"},
    {"Main", "Open"},
    {"Main", "Print"},
    {"Main", "Copy"},
    {"Normal", "ZoomIn"},
    {"Normal", "ZoomOut"},
    {"Normal", "Exit"},
    {"Trelin", "CtrlPlusZoomIn"},
    {"Trelin", "CtrlMinusZoomOut"},
    {"System", "CtrlF4Close"},
    {"System", "CtrlF6Next"},
    {"System", "CtrlTabNext"},
    {"System", "AltF4Exit"},
    {"Etc", "DefaultSize1"},
    {"Etc", "DefaultSize2"},
};

// The main window owns the manager as its QObject parent. The QPointer turns null when the manager
// is destroyed, so the hooks find null afterwards and not a dangling pointer.
QPointer<TQbActionManager> g_manager;

bool Is(const TShortcutAction& a, const char* category, const char* caption) {
    return a.Category == QLatin1String(category) && a.Caption == QLatin1String(caption);
}

// The menu item of each action that has one: the menu shows the action's
// key beside its caption, while the key itself stays with the manager.
void ShowShortcutKeys(const TQbActionManager& manager) {
    if (!MainForm) return;
    const struct {
        const char* category;
        const char* caption;
        QAction* item;
    } items[] = {
        {"Main", "New", MainForm->FNewCanvasItem},
        {"Main", "Open", MainForm->FFileManagerItem},
        {"Main", "Print", MainForm->FPrintingItem},
        {"Main", "Copy", MainForm->ECopyItem},
        {"System", "CtrlF4Close", MainForm->FCloseItem},
        {"System", "AltF4Exit", MainForm->FExitItem},
    };
    for (const auto& row : items) {
        if (!row.item) continue;
        QString key;
        // The first action of that name decides; without one, or with a key that has no text, the
        // item is left with its caption alone.
        for (const TShortcutAction& action : manager.Actions)
            if (Is(action, row.category, row.caption)) {
                key = ShortcutText(action.ShortCut);
                break;
            }
        // A tab parts the caption from the key column of the menu.
        const QString caption = row.item->text().section(QLatin1Char('\t'), 0, 0);
        // The old key was cut off at the tab, so a repeated call replaces the key and does not
        // append a second one.
        row.item->setText(key.isEmpty() ? caption : caption + QLatin1Char('\t') + key);
    }
}

// Hands a letter to the current design's ZoomAtCursor: the zoom-in actions pass 'A', the zoom-out
// actions 'S'. Without a current design nothing happens.
void Zoom(int key) {
    if (TMainImageForm* design = CurrentMainImageForm()) design->ZoomAtCursor(key);
}

} // namespace

TQbActionManager::TQbActionManager(QWidget* owner) : QObject(owner) {
    hotKeyTexts_.LoadFromFile(ModuleBinDir, LanguageName, QStringLiteral("HotKey"));
    AddDefaultActions();
}

TQbActionManager::~TQbActionManager() {
    ClearLists();
}

// Refilling the table also switches the keys off, because ClearLists calls SetActive(false); they
// stay off until SetEnabled or SetActive turns them on.
void TQbActionManager::AddDefaultActions() {
    ClearLists();
    for (const auto& row : kDefaultActions)
        AddAction(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
}

// The reference points into the Actions vector and may dangle once another action is added.
TShortcutAction& TQbActionManager::AddAction(const QString& category, const QString& caption) {
    TShortcutAction action;
    action.Category = category;
    action.Caption = caption;
    Actions.push_back(action);
    return Actions.back();
}

bool TQbActionManager::LoadFromFile(const QString& shortcutFile, const QString& descriptionFile) {
    auto fail = [this](int text) {
        const QString message = hotKeyTexts_.GetString(text);
        if (ShowError)
            ShowError(message);
        else
            QMessageBox::critical(DialogOwner(), ProgramCaption(), message);
        return false;
    };
    // Text 0 reports a missing file, text 1 a file that cannot be opened. Either way the table and
    // the stored paths stay as they were.
    if (!QFile::exists(shortcutFile) || !QFile::exists(descriptionFile)) return fail(0);
    {
        // Opened just to prove that both can be read; the block closes them again before
        // ReadShortcutFiles gets their paths.
        QFile a(shortcutFile), b(descriptionFile);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return fail(1);
    }
    ShortcutFilePath = shortcutFile;
    DescriptionFilePath = descriptionFile;
    ReadShortcutFiles(shortcutFile, descriptionFile, Actions, ExcludedShortCuts, DisplayOnly);
    return true;
}

// Turning the shortcuts on also makes them active, even if SetActive(false) was called before.
void TQbActionManager::SetEnabled(bool flag) {
    enabled_ = flag;
    SetActive(flag);
}

// A request to activate has no effect while the manager is disabled, and it is not remembered.
void TQbActionManager::SetActive(bool flag) {
    active_ = enabled_ && flag;
}

const TShortcutAction* TQbActionManager::FindActionByShortCut(int shortcut) const {
    // ShortcutOf gives 0 for an unknown key; without this test such a key would match an action
    // whose ShortCut is 0.
    if (shortcut <= 0) return nullptr;
    for (const TShortcutAction& action : Actions)
        if (action.ShortCut == shortcut) return &action;
    return nullptr;
}

void TQbActionManager::ClearLists() {
    SetActive(false);
    Actions.clear();
    ExcludedShortCuts.clear();
    DisplayOnly.clear();
}

bool TQbActionManager::eventFilter(QObject* watched, QEvent* event) {
    // An application-wide filter also sees events of objects that are not widgets; the
    // isWidgetType test is what makes the cast below valid.
    if (event->type() != QEvent::KeyPress || !active_ || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // A field that takes typed text keeps its keys, also when it lets one
    // go on to its parents; modal dialogs keep theirs.
    if (IsTextInputControl(widget) || IsTextInputControl(QApplication::focusWidget()) ||
        QApplication::activeModalWidget())
        return QObject::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Ctrl+N gives 78 + 0x4000 = 0x404E, the value the table is searched for.
    const int shortcut = ShortcutOf(WindowsKeyCode(*keyEvent), keyEvent->modifiers());
    const TShortcutAction* action = FindActionByShortCut(shortcut);
    if (!action) return QObject::eventFilter(watched, event);
    const TShortcutAction copy = *action; // the action may reload the table
    if (OnExecute)
        OnExecute(copy);
    else
        ExecuteShortcutAction(copy);
    // The key counts as used once an action owns it, even if the dispatcher then finds nothing to
    // do.
    return true;
}

void ExecuteShortcutAction(const TShortcutAction& a) {
    if (!MainForm) return;
    QMdiArea* area = MainForm->MdiArea();
    const bool anyDesign = area && !area->subWindowList().isEmpty();
    if (!anyDesign) {
        // Without a design only Open is carried out.
        if (Is(a, "Main", "Open")) MainForm->FFileManagerItemClick();
        return;
    }
    // In tool mode 5 the two "Trelin" zoom actions do nothing, while the "Normal" ones still zoom.
    const bool colourways = MainMenuForm && MainMenuForm->ToolMode == 5;
    if (Is(a, "Main", "New"))
        MainForm->FNewCanvasItemClick();
    else if (Is(a, "Main", "Open"))
        MainForm->FFileManagerItemClick();
    else if (Is(a, "Main", "Print"))
        MainForm->FPrintingItemClick();
    else if (Is(a, "Main", "Copy"))
        MainForm->ECopyItemClick();
    else if (Is(a, "Normal", "ZoomIn"))
        Zoom('A');
    else if (Is(a, "Normal", "ZoomOut"))
        Zoom('S');
    else if (Is(a, "Normal", "Exit")) {
        if (MainMenuForm) MainMenuForm->CloseMode();
    } else if (Is(a, "Trelin", "CtrlPlusZoomIn")) {
        if (!colourways) Zoom('A');
    } else if (Is(a, "Trelin", "CtrlMinusZoomOut")) {
        if (!colourways) Zoom('S');
    } else if (Is(a, "System", "CtrlF4Close")) {
        if (CurrentMainImageForm() && area->activeSubWindow()) area->activeSubWindow()->close();
    } else if (Is(a, "System", "CtrlF6Next") || Is(a, "System", "CtrlTabNext")) {
        if (CurrentMainImageForm()) area->activateNextSubWindow();
    } else if (Is(a, "System", "AltF4Exit")) {
        MainForm->close();
    }
}

void RegisterShortcuts() {
    // The main window turns the shortcuts on at the end of its creation: the
    // manager is made then, with the main window as its owner.
    FramePlugIns().SetShortcutsEnabled = [](bool on) {
        // Turning the shortcuts off before a manager exists creates none. If the load fails, the
        // default actions remain in the table and the filter is installed all the same.
        if (!g_manager && on && MainForm) {
            g_manager = new TQbActionManager(MainForm);
            const QString folder = ModuleBinDir + QStringLiteral("/HotKey/");
            g_manager->LoadFromFile(folder + StatusSettings::HotKeyFile() + QStringLiteral(".hkf"),
                                    folder + LanguageName + QStringLiteral(".kqa"));
            // Must follow the load, since the keys shown are taken from the loaded actions.
            ShowShortcutKeys(*g_manager);
            qApp->installEventFilter(g_manager);
        }
        if (g_manager) g_manager->SetEnabled(on);
    };
    FramePlugIns().SetShortcutsActive = [](bool on) {
        if (g_manager) g_manager->SetActive(on);
    };
}

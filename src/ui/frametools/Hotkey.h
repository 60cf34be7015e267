#pragma once
// Keyboard shortcuts: a fixed table of named actions whose keys come from a
// shortcut file (".hkf") with descriptions from a language file (".kqa"),
// and the key routing that runs them. Keys go to a focused text field first;
// a key that no action owns goes on to the open tool.
#include "ShortcutFiles.h"
#include "StringTable.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

class TQbActionManager : public QObject {
public:
    explicit TQbActionManager(QWidget* owner);
    ~TQbActionManager() override;

    void AddDefaultActions();
    TShortcutAction& AddAction(const QString& category, const QString& caption);
    // Reads both files; false, with the "HotKey" message shown, when one is
    // missing or cannot be read.
    bool LoadFromFile(const QString& shortcutFile, const QString& descriptionFile);
    void SetEnabled(bool flag);
    void SetActive(bool flag);
    bool Enabled() const { return enabled_; }
    bool Active() const { return active_; }
    // The first action with that shortcut; none for 0 or less.
    const TShortcutAction* FindActionByShortCut(int shortcut) const;
    void ClearLists();

    std::vector<TShortcutAction> Actions;
    std::vector<int> ExcludedShortCuts;
    std::vector<TShortcutAction> DisplayOnly;
    QString ShortcutFilePath;
    QString DescriptionFilePath;

    // Runs an action (the main window's dispatcher when empty).
    std::function<void(const TShortcutAction&)> OnExecute;
    // Shows a load failure (an error box when empty).
    std::function<void(const QString&)> ShowError;

protected:
    // Key presses of the program's windows: a shortcut runs its action.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStringTable hotKeyTexts_;
    bool enabled_ = false;
    bool active_ = false;
};

// The main window's dispatcher of the actions.
void ExecuteShortcutAction(const TShortcutAction& action);
// Sets up the shortcut entries of the main window.
void RegisterShortcuts();

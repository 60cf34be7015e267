#pragma once
// The two files behind the keyboard shortcuts: the keys of the named actions
// (".hkf") and their descriptions (".kqa"), both initialisation files that
// users edit. Read without any window, so that the key routing and the
// shortcut lists take what is read.
#include <QString>
#include <vector>

struct TShortcutAction {
    QString Category;
    QString Caption;
    QString Hint;
    int ShortCut = 0; // key code | 0x2000 Shift | 0x4000 Ctrl | 0x8000 Alt
    int Tag = 0;
};

// Gives each action (by its category and caption) its key, hint and its
// index as tag; replaces the excluded keys and the display-only rows with
// those of the files. Counts in the files are bounded by the entries present.
void ReadShortcutFiles(const QString& shortcutFile, const QString& descriptionFile,
                       std::vector<TShortcutAction>& actions, std::vector<int>& excludedShortCuts,
                       std::vector<TShortcutAction>& displayOnly);

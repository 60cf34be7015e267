/*
 * Fills the caller's actions in place from two initialisation files, one with key codes and one
 * with texts, then rebuilds the other two lists from nothing. The category and caption of each
 * action must be set beforehand, because they are the section and key of both lookups. Nothing is
 * kept between calls.
 */
#include "ShortcutFiles.h"

#include "IniFile.h"

void ReadShortcutFiles(const QString& shortcutFile, const QString& descriptionFile,
                       std::vector<TShortcutAction>& actions, std::vector<int>& excludedShortCuts,
                       std::vector<TShortcutAction>& displayOnly) {
    const TIniFile keys(shortcutFile);
    const TIniFile texts(descriptionFile);
    for (size_t i = 0; i < actions.size(); ++i) {
        TShortcutAction& action = actions[i];
        action.Tag = int(i);
        // An action the key file does not name gets 0, so a key from an earlier reading does not
        // linger.
        action.ShortCut = keys.ReadInteger(action.Category, action.Caption, 0);
        action.Hint = texts.ReadString(action.Category, action.Caption, QString());
    }
    excludedShortCuts.clear();
    const QString excludedSection = QStringLiteral("ExcludedShortCuts");
    const int excluded = keys.ReadInteger(excludedSection, QStringLiteral("Count"), 0);
    // The count comes from a file anyone may edit: the keys present bound it.
    const int presentKeys = int(keys.ReadSection(excludedSection).size());
    for (int i = 0; i < excluded && i < presentKeys; ++i)
        excludedShortCuts.push_back(keys.ReadInteger(excludedSection, QString::number(i), 0));
    displayOnly.clear();
    const QString display = QStringLiteral("DisplayOnly");
    const int rows = texts.ReadInteger(display, QStringLiteral("Count"), 0);
    const int presentRows = int(texts.ReadSection(display).size());
    // A row takes two keys, such as 0V for its caption and 0T for its hint; its key code and tag
    // stay 0.
    for (int i = 0; i < rows && i < presentRows; ++i) {
        TShortcutAction row;
        row.Category = display;
        row.Caption = texts.ReadString(display, QString::number(i) + QLatin1Char('V'), QString());
        row.Hint = texts.ReadString(display, QString::number(i) + QLatin1Char('T'), QString());
        displayOnly.push_back(row);
    }
}

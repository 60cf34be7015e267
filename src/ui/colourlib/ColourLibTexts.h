#pragma once
// The colour library windows' captions: the language text when the tables
// hold one, else the caption the window was designed with.
#include "StringTable.h"

inline QString LanguageText(const TStringTable& table, int index, const QString& design) {
    const QString text = table.GetString(index);
    return text.isEmpty() ? design : text;
}

#pragma once
// A text of a language section, or the English given when the installed
// language files predate it.
#include "StringTable.h"

#include <QString>

inline QString TextOr(const TStringTable& texts, int index, const QString& english) {
    const QString text = texts.GetString(index);
    return text.isEmpty() ? english : text;
}

inline QString TextOr(const TStringTable& texts, int index, const char* english) {
    return TextOr(texts, index, QString::fromLatin1(english));
}

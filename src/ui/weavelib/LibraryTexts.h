#pragma once
// A window's text by number, or the English text while the language files
// hold none for it.
#include "StringTable.h"

inline QString TextOr(const TStringTable& texts, int index, const QString& english) {
    const QString text = texts.GetString(index);
    return text.isEmpty() ? english : text;
}

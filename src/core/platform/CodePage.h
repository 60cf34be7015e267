#pragma once
// The 8-bit ("ANSI") texts of older files use one system code page. It is
// named here once; every conversion goes through these two helpers.
#include <QByteArray>
#include <QString>

// The code page of 8-bit texts (Korean: CP949).
const char* AnsiCodePage();
QString AnsiToText(const QByteArray& bytes);
QString AnsiToText(const char* bytes, qsizetype length);
QByteArray TextToAnsi(const QString& text);

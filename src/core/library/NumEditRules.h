#pragma once
// The rules of the numeric edit that do not need a window: which typed
// character may stay, whether a typed "0" may stay, whether the digits after
// the point fit, and the text a value is shown with.
#include <QChar>
#include <QString>

namespace NumEditRules {

inline constexpr QChar kBackspace = QChar(8);

// The verdict on one typed character. rest is the text with the selected
// characters removed, caret the selection start when the key was typed.
bool KeyAccepted(QChar key, const QString& rest, int caret, bool integerOnly);
// Whether a "0" typed at the caret may stay in front of rest.
bool AllowZeroInput(const QString& rest, int caret);
// Whether the digits after the point fit the decimals (0: no limit).
bool AllowData(const QString& text, bool integerOnly, int decimals);
// A value rounded to decimals places, halves to the even neighbour.
double RoundValue(double value, int decimals);
// The text a value is shown with: general format, up to 15 digits.
QString ValueText(double value);
// The text read as a whole number, or as a number (double precision).
bool ReadWhole(const QString& text, int& value);
bool ReadNumber(const QString& text, double& value);

} // namespace NumEditRules

#pragma once
// Number and text formats shared by every part of the program. They follow
// the program's own run-time conventions, not C's: "%f" means two decimals,
// rounding of RoundTo is half to even, general float text is the shortest
// form of at most 15 significant digits.
#include <QString>
#include <cstdint>

// "%f" of the program: fixed notation with the given number of decimals.
QString FormatFixed(double value, int decimals = 2);
// General float text: shortest form with at most 15 significant digits
// (3, 62.5, 0.1, 1E-5 as 1E-5).
QString FormatGeneral(double value);
// Rounds to a multiple of 10^digit (digit -2 rounds to hundredths), halves
// going to the even neighbour.
double RoundTo(double value, int digit);
// Rounds to the nearest integer, halves to even (the run-time's Round).
int64_t RoundHalfEven(double value);
// Reads a float written with "." or ",". False and *ok untouched on bad text.
bool TextToFloat(const QString& text, double& value);
// Reads a decimal integer (leading and trailing blanks allowed).
bool TextToInt(const QString& text, int& value);
// Integer text or the default, as StrToIntDef.
int StrToIntDef(const QString& text, int fallback);

#pragma once
// Small texts many windows share: the grid-catalogue entry of the grid
// dialog, file names with their extension, and the file lists' sort order.
#include <QString>
#include <cstdint>

// Units of a grid-catalogue entry.
inline constexpr uint8_t kGridGapDot = 0;
inline constexpr uint8_t kGridGapInch = 1;
inline constexpr uint8_t kGridGapCm = 2;

// "Dot) 4.00 x 4.00": the unit name and both gaps with two decimals. A unit
// outside 0-2 has no name; its text is empty.
QString FormatGridGap(uint8_t unit, double xGap, double yGap);
// The reverse: the text is split at ')', 'x' and blanks; "Cm" and "Inch" name
// their units, anything else dots; each gap is the leading number of its
// piece, 0 when it has none or is missing.
void ParseGridGap(const QString& text, uint8_t& unit, double& xGap, double& yGap);

// The file-name part of a path (after its last '/' or '\'), with the
// extension (".bmp") appended unless the name is longer than four characters
// and already ends in it, regardless of case.
QString AppendExtension(const QString& path, const QString& extension);

// Case-insensitive comparison in which only a-z fold to upper case:
// negative, zero or positive.
int CompareTextItems(const QString& a, const QString& b);

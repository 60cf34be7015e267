#pragma once
// The code text that names a palette colour: the inverted RGB of a plain
// colour, or the code of its colour book.
#include <QString>

class TColorData;

// By the colour's kind: "255-R-G-B" reversed as "C-M-Y" for a plain colour,
// the printer guide's code for a guide colour, the book's code of the
// colour's page and number for the four book kinds, the stored PANTONE code
// for a library colour, and the colour name (or nothing) for the rest and
// for every colour with a name, file or user bit. A book that is not loaded
// gives an empty text.
QString GetColorCode(const TColorData& color);
// As GetColorCode, but colours of the two own books are first matched in
// their book by RGB and named by the nearest entry found.
QString GetColorBookCode(const TColorData& color);

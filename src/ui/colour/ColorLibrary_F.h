#pragma once
// The colour library window: the design's palette as a table with each
// colour's share of the canvas pixels, the printer colour guide page by
// page, and the two own colour books five pages at a time. A double click
// puts a guide or book colour on the palette's chosen entry.
#include "StringTable.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QTableWidget;
class TMorvatBitmap;
class TNumEdit;
class TPShape;

// Called after a double click has put a colour on the palette: the
// design is recoloured, or, while colourway mode is open, the colourway.
using TPaletteChangedCallback = void (*)();
TPaletteChangedCallback& ColorLibraryPaletteChanged();

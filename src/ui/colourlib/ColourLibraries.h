#pragma once
// The colour library windows' entries in FramePlugIns(): the user colour
// library window made at start, the PANTONE library window on first use,
// user colour verification and the library sheet printing.
#include "Tclrutil.h"

class QWidget;
class TDIB256Palette;

void RegisterColourLibraries();

// What the PANTONE and user colour library windows share when they put a
// colour on the palette. They write through the palette window's control,
// so that the colour lands in the palette it shows: the colourway being
// edited while colourway mode is open, else the current design's.
TDIB256Palette* ShownPaletteControl();
// The control's chosen entry; 1 without a palette window.
int ChosenPaletteEntry();
// The palette window's undo step for an entry about to be written.
void RecordPaletteEntry(int entry);
// After a colour went on the palette: the colourway taken again while
// colourway mode is open, else the design recoloured.
void RecolourAfterDrop();

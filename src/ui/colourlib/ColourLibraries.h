#pragma once
// The colour library windows' entries in FramePlugIns(): the user colour
// library window made at start, the PANTONE library window on first use,
// user colour verification and the library sheet printing.
#include "Tclrutil.h"

class QWidget;

void RegisterColourLibraries();

// The user colour dialog on a book colour (name and plain colour); true with
// colour changed after O.K.
bool EditBookColour(QWidget* owner, TColorData& colour);

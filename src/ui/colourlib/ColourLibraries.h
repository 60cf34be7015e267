#pragma once
// The colour library windows' entries in FramePlugIns(): the user colour
// library window made at start, the PANTONE library window on first use,
// user colour verification and the library sheet printing.
#include "Tclrutil.h"

class QWidget;

void RegisterColourLibraries();


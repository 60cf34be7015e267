#pragma once
// The main window's smaller commands: the calculator, the About box, the
// Environment dialog, the update check and Program Update, the tutorial
// player, the shortcuts and the error report. Call before the main window
// is made.
void RegisterFrameTools();

#pragma once
// The colour windows' entries: colourway mode of the floating main menu with
// its colour files, the colour library window and the colour chart.
void RegisterColourTools();

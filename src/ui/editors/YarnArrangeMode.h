#pragma once
// Mode 1 of the floating main menu: the yarn arrangement editor with its
// yarn consumption table, made when the mode opens and freed when it closes.
class QWidget;
class TMainImageForm;

// Opens the mode on a design; false (nothing made) without a design.
bool OpenYarnArrangeMode(TMainImageForm* design, QWidget* owner);
// Frees the editor, then the consumption table.
void CloseYarnArrangeMode();
// The design's display unit switched between inch and centimetre.
void YarnArrangeUnitChanged();
// Adds the mode to the main menu's tool modes (the entries of other modes
// stay as they were).
void RegisterYarnArrange();

#pragma once
// The main window's Yarn Maker mode: the yarn designer with the yarn file
// browser, made when the mode opens and freed when it closes.
class QWidget;

bool OpenYarnMakerMode(QWidget* owner);
void CloseYarnMakerMode();
// The Yarn Scan mode: the yarn scanner with the browser.
bool OpenYarnScanMode(QWidget* owner);
void CloseYarnScanMode();
// The browser beside the yarn arrangement editor: thumbnails dragged onto
// its yarn slots, double-clicked ones handed to it.
bool OpenYarnBrowserForArrange(QWidget* owner);
void CloseYarnBrowserForArrange();
// Adds the mode to the main window's editing modes; the handlers of the
// other modes stay in place.
void RegisterYarnDesign();

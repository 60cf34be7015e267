#pragma once
// The print command: runs the print dialog for the current design, decides
// the print resolution, weaves the design again at it when asked, composes
// the page of the chosen kind and sends it to the current printer (a real
// printer, or the PDF file the dialog names when there is none).
#include <QString>
#include <cstdint>
#include <functional>

class TMorvatBitmap;

class QWidget;
class TPrintForm;

class TMainImageForm;

// The name of the PDF a design's page of a kind goes to when no printer is
// installed: the design's name and the page kind ("Gingham - Image").
QString DesignPdfTitle(const TMainImageForm& design, int32_t kind);
// The PDF file picked in Printer Setup for a design (empty when none): it
// holds for that design only, whatever page kind it prints.
QString ChosenDesignPdf(const TMainImageForm& design);
void SetChosenDesignPdf(const TMainImageForm& design, const QString& path);
// The PDF a design's page of a kind goes to when no printer takes it.
QString DesignPdfPath(const TMainImageForm& design, int32_t kind);

// Puts the command into FramePlugIns(): File > Printing and the canvas
// tab's Print reach it.
void RegisterPrint();

// The command on the current design; the dialog is owned by owner.
void PrintCurrentDesign(QWidget* owner);

// How the command shows its dialog: the dialog's result (exec() when
// empty). Tests set the choices here and answer Accepted.
extern std::function<int(TPrintForm&)> RunPrintDialog;

// Prints the current design's product data sheet C on the current printer,
// piece by piece, as wide as the printable area; false when nothing could
// be printed.
bool PrintProductDataC(const QString& title, int copies);
// Draws piece 0..6 of the current design's sheet C into an empty bitmap
// through the product data entry; false without a design or a drawing.
bool DrawCurrentSheetPiece(TMorvatBitmap& piece, int index, int32_t& width, int32_t& height);

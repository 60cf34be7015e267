#pragma once
// Sheets of the colour books printed from the palette window's print page:
// the printer colour guide page by page (hue pages in two halves, the grey
// page, the light pages) and the QB Standard and QB Textile books, 20
// (small chips) or 5 (large) book pages a sheet. Each sheet is painted into
// a white 24-bit picture of the printable area at 160 dots per inch.
#include <QString>

class QPainter;
class QWidget;
class TMorvatBitmap;
class TStandardColor;
class TTextileColor;

// Sheet kinds.
enum TColourBookSheetKind { skStandard = 0, skTextile = 1, skGuideHue = 2, skGuideLight = 3, skGuideGrey = 4 };

bool DrawStandardBookSheet(TMorvatBitmap& sheet, QPainter& canvas, const TStandardColor& book,
                           int first, int chipSize, int width, int height);
bool DrawTextileBookSheet(TMorvatBitmap& sheet, QPainter& canvas, const TTextileColor& book,
                          int first, int chipSize, int width, int height);
bool DrawPrinterHuePage(TMorvatBitmap& sheet, QPainter& canvas, int page, int half, int width,
                        int height);
bool DrawPrinterLightPage(TMorvatBitmap& sheet, QPainter& canvas, int page, int width, int height);
bool DrawPrinterGreyPage(TMorvatBitmap& sheet, QPainter& canvas, int page, int width, int height);

// One sheet with its title, painted by its kind's painter; the sub-page is
// the hue page's half or the QB chip size. False when the picture could not
// be made.
bool MakeColourBookSheet(TMorvatBitmap& sheet, int kind, int pageIndex, int subPage, int width,
                         int height, const TStandardColor* standard = nullptr,
                         const TTextileColor* textile = nullptr);

// The print loops: the sheets they print (or, with print false, only make)
// in order, each through sheet. Book kind 1 printer guide, 2 QB Standard,
// 3 QB Textile; start is the page number the user gave.
int PrintColourBookSheets(int bookKind, int chipSize, int start, int count, int copies,
                          int method, bool print = true);

// The print page's Start: book kinds 1 to 3 printed here, 4 the user colour
// library, 5 the PANTONE book (output = method); after the combined print
// dialog when owner is given, else with copies 1 and method 0.
void StartLibraryPrint(QWidget* owner, int bookKind, int chipSize, int start, int count);

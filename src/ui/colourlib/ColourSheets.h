#pragma once
// Colour sheets at 160 dots per inch: the PANTONE book sheets and the user
// colour library sheets composed into one tall picture, sheet 1 in the
// lowest band, and printed through the current printer. Without a printer
// the sheets go into a PDF file.
#include "PantoneBook.h"
#include "UserColorLibrary.h"

#include <QString>
#include <QStringList>

class TMorvatBitmap;

inline constexpr int kSheetDpi = 160;

// The printer's printable area in 160-dpi dots; false when it has none.
bool SheetPageSize(int& width, int& height);

// The PANTONE sheets of a book from firstPage (1-based): size 0 small (10
// columns, two blocks of pages, one text line), any other large (5
// columns, a text line per tag choice). The number of sheets drawn goes to
// sheets. False when the book cannot be read or the picture not made.
bool ComposePantoneSheets(const QString& bookPath, const std::vector<TPantoneTagChoice>& choices,
                          int currentChoice, const QString& bookLabel, int size, int firstPage,
                          int sheetCount, int width, int height, TMorvatBitmap& picture,
                          int* sheets = nullptr);

// The sheets of a user library: size 0 small (10 x 14), 1 medium (10 x 10),
// 2 large (5 x 7); file is the footer's text.
bool ComposeUserLibrarySheets(const TUserColorList& colors, const QString& file, int size,
                              int width, int height, TMorvatBitmap& picture, int* sheets = nullptr);

// Prints the picture at 160 dpi, page position 1. Without an installed
// printer the pages are written to a PDF file named after the title in the
// sheet PDF folder and its path goes to pdfPath; when the user keeps an
// existing file of that name nothing is printed (and true is returned).
bool PrintSheets(TMorvatBitmap& picture, const QString& title, int copies, int method,
                 QString* pdfPath = nullptr);
// While it lives, sheets printed without a printer go to the PDF file picked
// in Printer Setup for this print (none when empty): the first to the file
// itself, each further one to the next free numbered name beside it.
class TSheetPdfChoice {
public:
    explicit TSheetPdfChoice(const QString& chosen);
    ~TSheetPdfChoice();
    TSheetPdfChoice(const TSheetPdfChoice&) = delete;
    TSheetPdfChoice& operator=(const TSheetPdfChoice&) = delete;
};
// Tells the user where the sheets' PDF files went; nothing for none.
void ReportSheetPdfs(const QStringList& paths);
// Where sheets go without a printer (the documents folder unless set).
void SetSheetPdfFolder(const QString& folder);
QString SheetPdfFolder();

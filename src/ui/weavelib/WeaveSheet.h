#pragma once
// The weave designer's print sheet: point paper with a title line, the weave
// repeated across and down, its lifting plan beside it and its threading
// below it, on a white 16-bit sheet. The same sheet is printed (with the
// date and the registered organisation in its title) or saved as a JPEG or
// bitmap picture (the size line only).
#include <QPoint>
#include <QString>
#include <cstdint>

class QPainter;
class TMorvatBitmap;
struct TWeaveSheetData;

// Where everything lies on a sheet of repeats p across and q down, cells of
// b pixels, for a title of titleLength characters.
struct TWeaveSheetLayout {
    int64_t Width = 0;
    int64_t Height = 0;
    QPoint Title{15, 10};
    QPoint WeaveBlock;     // W x p columns by H x q rows
    QPoint LiftBlock;      // v columns by H x q rows
    QPoint ThreadingBlock; // W x p columns by v rows
};
TWeaveSheetLayout WeaveSheetLayout(const TWeaveSheetData& data, int p, int q, int b,
                                   int titleLength, bool header);

// "[ TEXTURE SIZE : W x H ]"; with the header, eight blanks, the date and time
// and ", " with the registered organisation follow.
QString WeaveSheetTitle(const TWeaveSheetData& data, bool header);
// The machine's registered organisation, empty when none is recorded.
QString RegisteredOrganization();

// The cell size of the size choice: 0 small 8, 1 medium 16, else 32.
int SheetCellSize(int sizeIndex);

// Draws the sheet into the bitmap (made anew at the sheet's size). False when
// the data do not match their sizes, the sheet would be larger than a picture
// may be, or memory is short.
bool ComposeWeaveSheet(TMorvatBitmap& sheet, const TWeaveSheetData& data, int p, int q, int b,
                       bool header);

// One block of point paper at (x, y): columns x rows of cells, bytes in rows
// of rowLength from the bottom row, repeated p across (kinds 0 and 2) and q
// down (kinds 0 and 1).
void DrawSheetBlock(QPainter& canvas, int x, int y, int columns, int rows, const uint8_t* bytes,
                    int rowLength, int rowCount, int b, int p, int q, int kind);

// The sheet saved as a picture: JPEG (24 bits, 160 dots per inch) or the
// 16-bit sheet as a Windows bitmap. False when the sheet or the file could
// not be made.
bool SaveWeaveSheetPicture(const QString& fileName, bool jpeg, const TWeaveSheetData& data, int p,
                           int q, int b);
// The sheet printed on the current printer at 160 dots per inch.
bool PrintWeaveSheet(const TWeaveSheetData& data, int p, int q, int b, int copies, int method);

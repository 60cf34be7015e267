/*
 * Draws pages of the colour books and the printer colour guide as 24 bit bitmaps and sends them to
 * the printer or into PDF files. StartLibraryPrint asks for the print options,
 * PrintColourBookSheets picks the pages, and MakeColourBookSheet prepares a white sheet with its
 * title and passes it to the drawing routine of its kind. Chips are filled straight into the
 * bitmap, while texts go through the painter of the same sheet. Chip and box positions are whole
 * pixels derived from the page size, so the drawing and centring offsets have to be changed
 * together.
 */
#include "ColourBookSheets.h"
#include "BitmapFill.h"
#include "ColorLibrary.h"
#include "ColourSheets.h"
#include "CommonPrint.h"
#include "Configuration.h"
#include "DTPColorLibrary_F.h"
#include "ErrorLog.h"
#include "FramePlugIns.h"
#include "MorvatBitmap.h"
#include "PrintBitmap.h"
#include "Prompter.h"
#include "StringTable.h"
#include "Tclrutil.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSpinBox>
#include <QComboBox>

namespace {

// Sizes are turned into sheet pixels, so 72 points are kSheetDpi pixels whatever the screen's
// resolution. The lower bound of 1 keeps the pixel size valid.
QFont SheetFont(int points) {
    QFont font;
    font.setPixelSize(std::max(1, points * kSheetDpi / 72));
    return font;
}

int TextWidth(int points, const QString& text) {
    return QFontMetrics(SheetFont(points)).horizontalAdvance(text);
}

// Text with its top-left corner at (x, y), as the sheets place texts.
void TextAt(QPainter& p, int x, int y, const QString& text, int points, QColor colour) {
    const QFont font = SheetFont(points);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(x, y + QFontMetrics(font).ascent(), text);
}

// The font of a size whose lines are at most `room` pixels high: smaller
// when the room between a text's place and the next chip is less.
QFont FittedFont(int points, int room) {
    QFont font = SheetFont(points);
    // Shrinks one pixel at a time and stops at 6, so in a very small or negative room the text may
    // still be higher than asked.
    while (font.pixelSize() > 6 && QFontMetrics(font).height() > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// A white code box with the text clipped to it, written small enough to end
// a few pixels above the box's bottom, where the next chip begins.
void CodeBox(QPainter& p, const QRect& box, int x, int y, const QString& text, int points) {
    p.fillRect(box, Qt::white);
    // The saved state is restored at the end; otherwise the clip would cut off the texts drawn
    // after this box.
    p.save();
    p.setClipRect(box);
    // On the sheets drawn here the room comes to 17 pixels: a box ending at 69 with its text at 50
    // gives 69 - 2 - 50.
    const QFont font = FittedFont(points, box.bottom() - 2 - y);
    // The caller centred x for the full size. If that is 60 wide and the fitted text 40, the text
    // moves right by 10.
    const int width = QFontMetrics(SheetFont(points)).horizontalAdvance(text);
    const int fitted = QFontMetrics(font).horizontalAdvance(text);
    p.setFont(font);
    p.setPen(Qt::black);
    // Centred where the text of the full size would be.
    p.drawText(std::max(0, x + (width - fitted) / 2), y + QFontMetrics(font).ascent(), text);
    p.restore();
}

// A page's title above its column of chips: it ends two pixels above the
// first chip.
void TitleAt(QPainter& p, int x, int y, const QString& text, int chipTop) {
    // The room is 13 pixels above small chips (15 - 2) and 23 above large ones (70 - 2 - 45).
    const QFont font = FittedFont(10, chipTop - 2 - y);
    const int width = QFontMetrics(SheetFont(10)).horizontalAdvance(text);
    p.setFont(font);
    p.setPen(Qt::red);
    p.drawText(x + (width - QFontMetrics(font).horizontalAdvance(text)) / 2,
               y + QFontMetrics(font).ascent(), text);
}

// Draws one column per book page, starting at page index first. A chipSize of 0 gives twenty pages
// in two bands of ten, any other value five pages in one band. The header is a printf format that
// takes the page's own number, not its index.
template <class Book>
bool DrawBookSheet(TMorvatBitmap& sheet, QPainter& p, const Book& book, int first, int chipSize,
                   int W, int H, const char* header) {
    const bool small = chipSize == 0;
    const int Wp = W - 48, Hp = small ? H - 150 : H - 70;
    // Whole division, so leftover pixels stay at the right and bottom. For large chips, a width of
    // 2048 gives cw = 400 and a height of 1470 gives ch = 200.
    const int cw = Wp / (small ? 10 : 5), ch = Hp / (small ? 14 : 7);
    const int columns = small ? 20 : 5;
    // Ends early at the end of the book, so the last sheet may have empty columns.
    for (int i = 0; i < columns && first + i < book.PageCount(); ++i) {
        const auto& page = book.Pages()[size_t(first + i)];
        const int c = small ? i % 10 : i;
        // The second band starts at 7 * ch + 100, which leaves 35 pixels below the first band's
        // last code box.
        const int y0 = small ? (i / 10 == 0 ? 50 : 7 * ch + 100) : 0;
        const QString title = QString::asprintf(header, int(page.Number));
        if (small)
            TitleAt(p, (cw - 15) / 2 + c * cw, y0, title, y0 + 15);
        else
            TitleAt(p, (cw - 20) / 2 + c * cw, 45, title, 70);
        // The layout has room for seven rows; further entries of a page are not drawn.
        const int entries = std::min<int>(7, int(page.Entries.size()));
        for (int j = 0; j < entries; ++j) {
            const auto& entry = page.Entries[size_t(j)];
            QRect chip, box;
            int limit, textY;
            if (small) {
                // QRect counts both corners as inside, hence the - 1 on the lower right. The width
                // comes to cw - 15, the same as limit, which centres the code under the chip.
                chip = QRect(QPoint(24 + c * cw, y0 + j * ch + 15),
                             QPoint(c * cw + cw + 9 - 1, y0 + (j + 1) * ch - 15 - 1));
                box = QRect(QPoint(chip.left(), y0 + (j + 1) * ch - 15),
                            QPoint(chip.right(), y0 + (j + 1) * ch + 15 - 1));
                limit = cw - 15;
                textY = y0 + (j + 1) * ch - 5;
            } else {
                // With cw = 400 and ch = 200 the first chip covers x 24 to 403 and y 70 to 239.
                // Its code box follows from 240 to 269, and the next chip starts at 270.
                chip = QRect(QPoint(24 + c * cw, 70 + j * ch), QPoint(c * cw + cw + 4 - 1, 40 + (j + 1) * ch - 1));
                box = QRect(QPoint(chip.left(), 40 + (j + 1) * ch), QPoint(chip.right(), 70 + (j + 1) * ch - 1));
                limit = cw - 20;
                textY = 50 + (j + 1) * ch;
            }
            FillBitmap24(sheet, chip, entry.R, entry.G, entry.B, nullptr);
            const QString code = book.CodeText(entry);
            CodeBox(p, box, 24 + c * cw + (limit - TextWidth(10, code)) / 2, textY, code, 10);
        }
    }
    return true;
}

// One half of a hue page or one band of the grey page: columns from first,
// rows of the page, every y moved down by yo.
void DrawGuideColumns(TMorvatBitmap& sheet, QPainter& p, int page, int first, int columns, int rows,
                      int cw, int ch, int yo, int rightPad, int cellPoints, const char* cellFormat,
                      int headerPad) {
    // Row numbers run from 1 down the left margin, each level with the middle of its chip.
    for (int r = 0; r < rows; ++r)
        TextAt(p, 0, (ch - 30) / 2 + r * ch + 65 + yo, QString::number(r + 1), 10, Qt::red);
    TPrinterColor guide;
    for (int c = 0; c < columns; ++c) {
        const QString header = QString::number(first + c + 1);
        TextAt(p, c * cw + 20 + (cw - headerPad - TextWidth(10, header)) / 2, 55 + yo, header, 10,
               Qt::red);
        for (int r = 0; r < rows; ++r) {
            // Page, column and row are passed counted from 0, while the printed column and row
            // numbers are one higher.
            guide.SetPosition(page, first + c, r);
            uint8_t R, G, B;
            HlsToRgb(guide.Hue, guide.Lightness, guide.Saturation, R, G, B);
            // The chip is cw - 20 + rightPad wide. Texts are centred over cw - headerPad, so the
            // two pads must add up to 20, as 15 with 5 and 10 with 10 do.
            const QRect chip(QPoint(20 + c * cw, 70 + r * ch + yo),
                             QPoint(c * cw + cw + rightPad - 1, 40 + (r + 1) * ch + yo - 1));
            FillBitmap24(sheet, chip, R, G, B, nullptr);
            const QRect box(QPoint(chip.left(), 40 + (r + 1) * ch + yo),
                            QPoint(chip.right(), 70 + (r + 1) * ch + yo - 1));
            // The code shows the complements of the colour: R 255, G 128, B 0 is written as 0,
            // 127, 255.
            const QString text = QString::asprintf(cellFormat, 255 - R, 255 - G, 255 - B);
            CodeBox(p, box, c * cw + 20 + (cw - headerPad - TextWidth(cellPoints, text)) / 2,
                    50 + (r + 1) * ch + yo, text, cellPoints);
        }
    }
}

void CentredAt(QPainter& p, int W, int y, const QString& text, int points, QColor colour) {
    TextAt(p, (W - TextWidth(points, text)) / 2, y, text, points, colour);
}

} // namespace

bool DrawStandardBookSheet(TMorvatBitmap& sheet, QPainter& canvas, const TStandardColor& book,
                           int first, int chipSize, int width, int height) {
    return DrawBookSheet(sheet, canvas, book, first, chipSize, width, height, "<  %d  >");
}

bool DrawTextileBookSheet(TMorvatBitmap& sheet, QPainter& canvas, const TTextileColor& book,
                          int first, int chipSize, int width, int height) {
    return DrawBookSheet(sheet, canvas, book, first, chipSize, width, height, "< %d >");
}

// A hue page has 36 columns and is split over two sheets: half 0 shows columns 1 to 18, any other
// half columns 19 to 36.
bool DrawPrinterHuePage(TMorvatBitmap& sheet, QPainter& canvas, int page, int half, int width,
                        int height) {
    const int cw = (width - 30) / 18, ch = (height - 100) / 15;
    DrawGuideColumns(sheet, canvas, page, half == 0 ? 0 : 18, 18, 15, cw, ch, 0, 15, 8,
                     "%d-%d-%d", 5);
    CentredAt(canvas, width, height - 20, QStringLiteral("Page %1").arg(page + 1), 12, Qt::blue);
    return true;
}

// Twelve columns fit on one sheet, and the wider cells leave room for 10 point codes with spaces.
bool DrawPrinterLightPage(TMorvatBitmap& sheet, QPainter& canvas, int page, int width, int height) {
    const int cw = (width - 50) / 12, ch = (height - 100) / 15;
    DrawGuideColumns(sheet, canvas, page, 0, 12, 15, cw, ch, 0, 10, 10, "%d - %d - %d", 10);
    CentredAt(canvas, width, height - 20, QStringLiteral("Page %1").arg(page + 1), 12, Qt::blue);
    return true;
}

// Puts all 36 columns on one sheet as two bands of seven rows. A height of 1540 gives hb = 700 and
// ch = 100, so the second band is moved down by 730 and the page line stands at 1520.
bool DrawPrinterGreyPage(TMorvatBitmap& sheet, QPainter& canvas, int page, int width, int height) {
    const int hb = (height - 140) / 2, cw = (width - 30) / 18, ch = hb / 7;
    for (int b = 0; b < 2; ++b) {
        DrawGuideColumns(sheet, canvas, page, b * 18, 18, 7, cw, ch, b == 0 ? 0 : hb + 30, 15, 8,
                         "%d-%d-%d", 5);
        CentredAt(canvas, width, 2 * hb + 120, QStringLiteral("Page %1").arg(page + 1), 12, Qt::blue);
    }
    return true;
}

// pageIndex counts from 0. subPage is the chip size for the two books and the half for a hue page;
// the other guide pages ignore it. False means the size was out of range or the bitmap or its
// painter could not be had. A null book leaves a sheet with the title only.
bool MakeColourBookSheet(TMorvatBitmap& sheet, int kind, int pageIndex, int subPage, int width,
                         int height, const TStandardColor* standard, const TTextileColor* textile) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        !sheet.Create(width, height, 24, nullptr)) {
        QB_LOG(0x40000010, "TPaletteForm::PBitmap");
        return false;
    }
    FillBitmap24(sheet, QRect(0, 0, width, height), 255, 255, 255, nullptr);
    QPainter* canvas = sheet.GetCanvas();
    if (!canvas) {
        QB_LOG(0x40000010, "TPaletteForm::PBitmap");
        return false;
    }
    const char* title = kind == skStandard  ? "<< QB  STANDARD  COLOR  LIBRARY >>"
                        : kind == skTextile ? "<< QB  TEXTILE  COLOR  LIBRARY >>"
                                            : "<<   PRINTER    COLOR    GUIDE   >>";
    CentredAt(*canvas, width, 15, QString::fromLatin1(title), 15, Qt::blue);
    switch (kind) {
    case skStandard:
        if (standard) DrawStandardBookSheet(sheet, *canvas, *standard, pageIndex, subPage, width, height);
        break;
    case skTextile:
        if (textile) DrawTextileBookSheet(sheet, *canvas, *textile, pageIndex, subPage, width, height);
        break;
    case skGuideHue: DrawPrinterHuePage(sheet, *canvas, pageIndex, subPage, width, height); break;
    case skGuideLight: DrawPrinterLightPage(sheet, *canvas, pageIndex, width, height); break;
    default: DrawPrinterGreyPage(sheet, *canvas, pageIndex, width, height); break;
    }
    // The painter is borrowed from the sheet and has to go back before the caller prints the
    // bitmap.
    sheet.ReleaseCanvas(canvas);
    return true;
}

// Returns the number of sheets made, or 0 for an unknown book or when there is no page size. start
// is a guide page counted from 1 or a page number of the book. count means guide pages for the
// guide, where a hue page makes two sheets, and sheets for the books. A failed sheet shows an
// error and the loop goes on with the next.
int PrintColourBookSheets(int bookKind, int chipSize, int start, int count, int copies,
                          int method, bool print) {
    int width = 0, height = 0;
    if (bookKind < 1 || bookKind > 3 || !SheetPageSize(width, height)) return 0;
    const QString book = QString::fromLatin1(bookKind == 1   ? "Printer Color Library"
                                             : bookKind == 2 ? "QB Standard Color Library"
                                                             : "QB Textile Color Library");
    int made = 0;
    QStringList pdfs;
    // Each sheet is a print of its own: without a printer each has its own
    // PDF, named after the book and the first page the sheet shows (a guide
    // page's two halves after their page and half).
    const auto one = [&](int kind, int page, int sub, const TStandardColor* s,
                         const TTextileColor* t) {
        TMorvatBitmap sheet;
        if (!MakeColourBookSheet(sheet, kind, page, sub, width, height, s, t)) {
            ShowErrorMessage(0x40000010);
            return;
        }
        // The second half of the guide's fourth page is named "Printer Color Library 4 - 2".
        QString name = book + QLatin1Char(' ');
        if (s)
            name += QString::number(s->Pages()[size_t(page)].Number);
        else if (t)
            name += QString::number(t->Pages()[size_t(page)].Number);
        else if (kind == skGuideHue)
            name += QStringLiteral("%1 - %2").arg(page + 1).arg(sub + 1);
        else
            name += QString::number(page + 1);
        QString pdf;
        // With print off the sheet is only drawn, but it still counts as made.
        if (print && !PrintSheets(sheet, name, copies, method, &pdf)) {
            QB_LOG(0x40000010, "TPaletteForm::PBitmap");
            ShowErrorMessage(0x40000010);
            return;
        }
        if (!pdf.isEmpty()) pdfs << pdf;
        ++made;
    };
    // Said once, whichever way the sheets below end.
    struct Report {
        // Held by reference, so the destructor sees the PDFs added later. The report is declared
        // after the list and is therefore destroyed before it.
        const QStringList& pdfs;
        ~Report() { ReportSheetPdfs(pdfs); }
    } report{pdfs};
    if (bookKind == 1) {
        const int first = std::max(0, start - 1);
        for (int i = 0; i < count; ++i) {
            const int p = first + i;
            // Indexes 0 to 35 are hue pages, 36 is the grey page and 37 to 72 are light pages. A
            // start of 36 with a count of 3 covers 35, 36 and 37 and makes 2 + 1 + 1 = 4 sheets.
            if (p > 72) break;
            if (p <= 35) {
                one(skGuideHue, p, 0, nullptr, nullptr);
                one(skGuideHue, p, 1, nullptr, nullptr);
            } else if (p == 36) {
                one(skGuideGrey, p, 0, nullptr, nullptr);
            } else {
                one(skGuideLight, p, 0, nullptr, nullptr);
            }
        }
        return made;
    }
    // Must equal the number of columns DrawBookSheet puts on a sheet, or pages would be skipped or
    // printed twice.
    const int step = chipSize == 0 ? 20 : 5;
    if (bookKind == 2) {
        const TStandardColor book(JoinPath(ColorDir, QStringLiteral("Standard.qbc")));
        // Clamped before narrowing, since 65537 would otherwise wrap round to page number 1. With
        // small chips and a first index of 10 the sheets begin at 10, 30, 50 and so on.
        const int first = book.PageOfNumber(uint16_t(std::clamp(start, 0, 65535)));
        for (int i = 0; i < count && first + i * step < book.PageCount(); ++i)
            one(skStandard, first + i * step, chipSize, &book, nullptr);
    } else {
        // The book lives until its loop has ended, because each sheet reads pages and codes from
        // it through the pointer.
        const TTextileColor book(JoinPath(ColorDir, QStringLiteral("Textile.qbc")));
        const int first = book.PageOfNumber(uint16_t(std::clamp(start, 0, 65535)));
        for (int i = 0; i < count && first + i * step < book.PageCount(); ++i)
            one(skTextile, first + i * step, chipSize, nullptr, &book);
    }
    return made;
}

// Without an owner no dialog appears and the print runs with one copy, method 0 and no chosen PDF.
// Cancelling the dialog returns before anything is drawn.
void StartLibraryPrint(QWidget* owner, int bookKind, int chipSize, int start, int count) {
    int copies = 1, method = 0;
    QString chosen;
    // Without a printer the sheets still go into a PDF file; the user is
    // told first that no printer is there.
    if (!IsPrinterInstalled())
        CurrentPrompter().MessageDlg(MessageTable().GetString(103), mtWarning, mbOK,
                                     DefaultDialogCaption(mtWarning));
    if (owner) {
        TCommonPrintForm dialog(owner);
        if (dialog.exec() != QDialog::Accepted) return;
        copies = dialog.Copies();
        method = dialog.Method();
        chosen = dialog.ChosenPdf();
    }
    // A named local, so it lasts until the function returns and covers whichever print the switch
    // starts.
    const TSheetPdfChoice sheetChoice(chosen);
    switch (bookKind) {
    case 1:
    case 2:
    case 3: PrintColourBookSheets(bookKind, chipSize, start, count, copies, method); break;
    case 4:
        // This library is printed through a plug-in hook and takes no start or count.
        if (FramePlugIns().PrintUserLibrary) FramePlugIns().PrintUserLibrary(chipSize, copies, method);
        break;
    case 5:
        // Needs the library's own window to exist; otherwise nothing is printed.
        if (DTPColorLibraryForm) DTPColorLibraryForm->PrintLibrary(chipSize, start, count, copies, method);
        break;
    default: break;
    }
}

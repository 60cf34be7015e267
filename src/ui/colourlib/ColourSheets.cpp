/*
 * Composes colour chips into one tall picture and sends it to the printer or to a PDF file. A
 * caller gets the page size from SheetPageSize, passes it to one of the Compose functions, which
 * gives each sheet a band of that height, and hands the picture to PrintSheets. ReportSheetPdfs
 * then names the files written. Two function-local statics are shared between the calls: the PDF
 * folder, and the file picked for the current print, which lasts as long as a TSheetPdfChoice
 * object.
 */
#include "ColourSheets.h"
#include "BitmapFill.h"
#include "MorvatBitmap.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Prompter.h"
#include "StringTable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Made on first use and shared by the setter and the getter; empty stands for the documents
// folder.
QString& PdfFolder() {
    static QString folder;
    return folder;
}

// Without an installed printer the current printer writes PDF files.
void UsePdfWithoutPrinter() {
    if (IsPrinterInstalled()) return;
    QPrinter& printer = Printer();
    if (printer.outputFormat() != QPrinter::PdfFormat) printer.setOutputFormat(QPrinter::PdfFormat);
}

void CentredText(QPainter& p, const QString& text, int width, int y, const QFont& font,
                 QColor colour) {
    p.setFont(font);
    p.setPen(colour);
    const QFontMetrics m(font);
    // The y passed in is the top of the line, but drawText wants the baseline, hence the added
    // ascent. Text wider than the sheet starts at a negative x and loses both ends equally.
    p.drawText((width - m.horizontalAdvance(text)) / 2, y + m.ascent(), text);
}

// A 15 point font becomes 15 * 160 / 72 = 33 pixels. The lower bound of 1 is there because Qt does
// not accept a pixel size of zero.
QFont PixelFont(const QString& family, int points) {
    QFont font(family);
    // Point sizes are meant at the sheet's 160 dots per inch.
    font.setPixelSize(std::max(1, points * kSheetDpi / 72));
    return font;
}

bool MakePicture(TMorvatBitmap& picture, int width, int height) {
    // The sizes are multiplied in 64 bits so that the test itself cannot overflow. For a page of
    // 1280 by 1760 dots the height limit is met first: 37 sheets make 65120 rows, and a 38th would
    // pass 65535.
    if (width <= 0 || height <= 0 || int64_t(width) * height * 3 > (int64_t(1) << 31) ||
        height > 65535 || width > 65535)
        return false;
    if (!picture.Create(width, height, 24, nullptr)) return false;
    FillBitmap24(picture, QRect(0, 0, width, height), 255, 255, 255, nullptr);
    return true;
}

} // namespace

void SetSheetPdfFolder(const QString& folder) {
    PdfFolder() = folder;
}

QString SheetPdfFolder() {
    if (!PdfFolder().isEmpty()) return PdfFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool SheetPageSize(int& width, int& height) {
    // Has to come before the layout is read, since the output format set here belongs to the
    // printer whose page is measured below.
    UsePdfWithoutPrinter();
    QPrinter& printer = Printer();
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const int rx = printer.logicalDpiX() > 0 ? printer.logicalDpiX() : printer.resolution();
    const int ry = printer.logicalDpiY() > 0 ? printer.logicalDpiY() : printer.resolution();
    if (rx <= 0 || ry <= 0) return false;
    // The area is in the printer's own pixels and is scaled to sheet dots: 4800 pixels at 600 dpi
    // become 4800 * 160 / 600 = 1280. The results are written even when the answer is false.
    width = static_cast<int>(int64_t(area.width()) * kSheetDpi / rx);
    height = static_cast<int>(int64_t(area.height()) * kSheetDpi / ry);
    return width > 0 && height > 0;
}

bool ComposePantoneSheets(const QString& bookPath, const std::vector<TPantoneTagChoice>& choices,
                          int currentChoice, const QString& bookLabel, int size, int firstPage,
                          int sheetCount, int width, int height, TMorvatBitmap& picture,
                          int* sheets) {
    const bool small = size == 0;
    // A small sheet holds 10 * 14 = 140 chips in two blocks of seven rows, a large one 5 * 7 = 35
    // in one block.
    const int cols = small ? 10 : 5, blocks = small ? 2 : 1, rows = 7 * blocks;
    const int perSheet = cols * rows, gap = small ? 10 : 20;
    TPantoneBookFile book;
    if (!book.Open(bookPath)) return false;
    const int64_t r0 = int64_t(firstPage - 1) * kPantoneColorsPerPage;
    if (r0 < 0 || !book.Skip(std::min<int64_t>(r0, book.Count))) return false;
    // Rounds up to whole sheets and stops at the end of the book: with 105 colours left a large
    // print has (105 - 1) / 35 + 1 = 3 sheets, with 106 it has 4.
    const int64_t n64 = std::min<int64_t>(sheetCount, (book.Count - r0 - 1) / perSheet + 1);
    // Tested by division before height * n is formed, so that the product stays in range.
    if (n64 <= 0 || n64 > 65535 / std::max(1, height)) return false;
    const int n = static_cast<int>(n64);
    if (!MakePicture(picture, width, height * n)) return false;
    if (sheets) *sheets = n;
    QPainter* canvas = picture.GetCanvas();
    if (!canvas) return false;
    QPainter& p = *canvas;

    const QFont chipFont = PixelFont(QStringLiteral("Small Fonts"), 7);
    const int lineHeight = 7 * kSheetDpi / 72;
    // T is the height of one text line, 15 * 3 / 2 = 22 dots. B is the text space under a chip:
    // one line on small sheets, one for each tag choice on large ones, so four choices take 88.
    const int T = lineHeight * 3 / 2;
    const int choiceCount = static_cast<int>(choices.size());
    const int B = small ? T : T * std::max(1, choiceCount);
    const int chipW = (width - 2 * 24 - (cols - 1) * gap) / cols;
    // What remains after the margins, the text under each row and one more text space per block
    // for page numbers is shared among the rows. A small sheet of 1280 by 1760 gets chips of 114
    // by 93 dots: (1760 - 100 - 16 * 22) / 14 = 93.
    const int chipH = (height - 2 * 50 - (rows + blocks) * B) / rows;
    const int stepX = chipW + gap, stepY = chipH + B;
    const QFont titleFont = PixelFont(QStringLiteral("MS Serif"), 15);
    const QFont pageFont = PixelFont(QStringLiteral("MS Serif"), 9);
    const QString caption = currentChoice >= 0 && currentChoice < choiceCount
                                ? choices[size_t(currentChoice)].Caption
                                : QString();
    const auto label = [&](QRect r, const QString& text, const QFont& font, QColor colour) {
        p.fillRect(r, Qt::white);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    };

    TColorData record;
    bool readable = true;
    for (int s = 1; s <= n && readable; ++s) {
        // With three sheets of 1760 rows, sheet 1 starts at row 3520 and sheet 3 at row 0.
        const int y0 = (n - s) * height;
        CentredText(p, QStringLiteral("DTP  COLOR  LIBRARY - ") + caption, width, y0 + 15,
                    titleFont, Qt::blue);
        for (int j = 0; j < cols * blocks; ++j) {
            const int c = j % cols, b = j / cols;
            // Index of the column's first colour, used for the page number and the end test only;
            // Read simply takes the next record. The loops must therefore run in file order, down
            // each column and then to the next. Starting from record 0, column 3 of small sheet 2
            // has f = 140 + 21 = 161 and is labelled <24>.
            const int64_t f = r0 + int64_t(s - 1) * perSheet + 7 * j;
            if (f >= book.Count) break;
            const int x = 24 + stepX * c;
            label(QRect(x, y0 + 50 + 7 * stepY * b + T * b, chipW, T),
                  QStringLiteral("<%1>").arg(f / 7 + 1), pageFont, Qt::red);
            bool sheetEnds = false;
            for (int k = 0; k < 7; ++k) {
                if (f + k >= book.Count) {
                    sheetEnds = true;
                    break;
                }
                if (!book.Read(record)) {
                    readable = false;
                    break;
                }
                // Above this chip lie 7 * b + k chip rows and b + 1 page number lines. With chips
                // 93 high, the second block's page number is at 50 + 805 + 22 = 877 and its first
                // chip directly below at 899.
                const int top = y0 + 50 + stepY * (7 * b + k) + (b + 1) * T;
                p.fillRect(QRect(x, top, chipW, chipH), QColor(record.R(), record.G(), record.B()));
                if (small) {
                    const int id = currentChoice >= 0 && currentChoice < choiceCount
                                       ? choices[size_t(currentChoice)].Id
                                       : kTagDefaultName;
                    label(QRect(x, top + chipH, chipW, T), PantoneTagText(record, id), chipFont,
                          Qt::black);
                } else {
                    for (int i = 0; i < choiceCount; ++i)
                        label(QRect(x, top + chipH + i * T, chipW, T),
                              PantoneTagText(record, choices[size_t(i)].Id), chipFont, Qt::black);
                }
            }
            // Leaves only the column loop, so a last or unreadable sheet still gets its footer and
            // the canvas is still released below.
            if (sheetEnds || !readable) break;
        }
        CentredText(p, QStringLiteral("---   %1   ---       << %2 >>").arg(bookLabel).arg(s), width,
                    y0 + height - 20 - QFontMetrics(titleFont).ascent(), titleFont, Qt::blue);
    }
    picture.ReleaseCanvas(canvas);
    return readable;
}

bool ComposeUserLibrarySheets(const TUserColorList& colors, const QString& file, int size,
                              int width, int height, TMorvatBitmap& picture, int* sheets) {
    struct Layout {
        int cols, rows, stepX, stepY, top, chipW, chipH;
    };
    // These dots are fixed and do not follow the page size: the medium layout needs 24 + 9 * 120 +
    // 100 = 1204 dots of width.
    const Layout layout = size == 1   ? Layout{10, 10, 120, 168, 50, 100, 130}
                          : size == 2 ? Layout{5, 7, 231, 241, 50, 211, 211}
                                      : Layout{10, 14, 115, 114, 65, 100, 84};
    const int perPage = layout.cols * layout.rows;
    const int count = static_cast<int>(colors.size());
    // An empty library still makes one sheet, with title and footer but no chips.
    const int P = count > 0 ? (count - 1) / perPage + 1 : 1;
    if (P > 65535 / std::max(1, height) || !MakePicture(picture, width, height * P)) return false;
    if (sheets) *sheets = P;
    QPainter* canvas = picture.GetCanvas();
    if (!canvas) return false;
    QPainter& p = *canvas;
    const QFont titleFont = PixelFont(QString(), 15);
    const QFont nameFont = PixelFont(QString(), 12);
    for (int k = P; k >= 1; --k) {
        // k counts bands from the top and n is the sheet number: of three sheets, k = 3 is painted
        // first as sheet 1.
        const int T = (k - 1) * height, n = P - k + 1;
        CentredText(p, QStringLiteral("<< USER  COLOR  LIBRARY >>"), width, T + 15, titleFont,
                    Qt::blue);
        bool done = false;
        for (int r = 0; r < layout.rows && !done; ++r) {
            for (int c = 0; c < layout.cols; ++c) {
                // On small sheets, row 1, column 4 of sheet 2 is colour 10 + 4 + 140 = 154,
                // counted from 0.
                const int i = r * layout.cols + c + (n - 1) * perPage;
                if (i >= count) {
                    done = true;
                    break;
                }
                const TColorData& colour = colors[size_t(i)];
                const QRect chip(24 + layout.stepX * c, T + layout.top + layout.stepY * r,
                                 layout.chipW, layout.chipH);
                p.fillRect(chip, QColor(colour.R(), colour.G(), colour.B()));
                // QRect::bottom is the last row inside the chip, hence the + 1. In the small
                // layout the strip reaches 5 dots into the next row, whose chips are painted later
                // and cover that part.
                const QRect nameRect(chip.left(), chip.bottom() + 1, chip.width(), 35);
                p.fillRect(nameRect, Qt::white);
                p.save();
                // A long name is cut at its chip's edges instead of running into the neighbours.
                // The restore below lifts the clip, without which the following chips would not
                // appear.
                p.setClipRect(nameRect);
                p.setFont(nameFont);
                p.setPen(Qt::black);
                const QString name = colour.ColorName.value_or(QString());
                const QFontMetrics m(nameFont);
                p.drawText(chip.left() + (chip.width() - m.horizontalAdvance(name)) / 2,
                           nameRect.top() + 8 + m.ascent(), name);
                p.restore();
            }
        }
        CentredText(p, QStringLiteral("---   %1   ---       << %2 >>").arg(file).arg(n), width,
                    k * height - 20 - QFontMetrics(titleFont).ascent(), titleFont, Qt::blue);
    }
    picture.ReleaseCanvas(canvas);
    return true;
}

namespace {
struct TSheetChoice {
    QString file;
    // Set once a print has taken the file, so that the next print picks a numbered name beside it.
    bool used = false;
};
TSheetChoice& SheetChoice() {
    static TSheetChoice choice;
    return choice;
}
} // namespace

TSheetPdfChoice::TSheetPdfChoice(const QString& chosen) {
    SheetChoice() = {chosen, false};
}

// Clears the shared choice, so later prints are named after their title again. Only one of these
// objects should live at a time, since the end of an inner one also ends the outer one's choice.
TSheetPdfChoice::~TSheetPdfChoice() {
    SheetChoice() = {};
}

bool PrintSheets(TMorvatBitmap& picture, const QString& title, int copies, int method,
                 QString* pdfPath) {
    TSheetChoice& choice = SheetChoice();
    const QString chosen = choice.file.isEmpty() || !choice.used
                               ? choice.file
                               : TPdfWithoutPrinter::FreeNameBeside(choice.file);
    const TPdfWithoutPrinter pdf(title, SheetPdfFolder(), chosen);
    // The user's refusal is no error: pdfPath stays as it was, so the caller has no file to
    // report.
    if (pdf.Refused()) return true;
    // Marked before printing, so after a failed print the next one also moves on to a numbered
    // name.
    if (!pdf.Path().isEmpty() && !chosen.isEmpty()) choice.used = true;
    if (!PrintBitmap(picture, title, copies, kSheetDpi, method, ppLeftTop, 0, 0)) return false;
    if (pdfPath && !pdf.Path().isEmpty()) *pdfPath = pdf.Path();
    return true;
}

void ReportSheetPdfs(const QStringList& paths) {
    if (paths.isEmpty()) return;
    ShowMessageBox(MessageTable().GetString(104) + QLatin1Char('\n') +
                       paths.join(QLatin1Char('\n')),
                   DefaultDialogCaption(mtInformation), MB_OK);
}

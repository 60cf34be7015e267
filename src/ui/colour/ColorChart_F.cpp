/*
 * Shows the current palette as a grid of sixteen columns in a tool window and composes the same
 * chart as a bitmap for printing. The grid widget draws cells and reports pointer positions; the
 * form turns a position into a palette entry and a status text. Painting, status line and page
 * each ask ShownPalette afresh and cope with a null answer. Entries count from 1, but the numbers
 * written on row headings and printed cells are one lower, so entry 1 reads 0 and entry 251 reads
 * 250.
 */
#include "ColorChart_F.h"

#include "BitmapFill.h"
#include "BusyCursor.h"
#include "ColorChange_F.h"
#include "ColorCode.h"
#include "ColorLibrary_F.h"
#include "ColorTable.h"
#include "CommonPrint.h"
#include "Configuration.h"
#include "DesignHost.h"
#include "ErrorLog.h"
#include "FormHelpers.h"
#include "FramePlugIns.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "PrintBitmap.h"
#include "Printers.h"
#include "Prompter.h"
#include "WindowPlace.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>

namespace {

constexpr int kLastEntry = 251;
constexpr int kPanelHeight = 45;

// The numbers are one less than the palette entries, so row 2 reads 32 to 47. The last row stops
// at 250 because just 11 of its 16 cells hold an entry.
QString RowLabel(int row, const char* joint) {
    const int last = row == 15 ? 250 : row * 16 + 15;
    return QString::number(row * 16) + QLatin1String(joint) + QString::number(last);
}

// Column 0 is the row heading, so colours start at column 1 and the entry is row * 16 + column. In
// row 15, column 11 gives 251 and passes, while column 12 gives 252 and fails.
bool CellInChart(int column, int row) {
    return column >= 1 && column <= 16 && row >= 0 && row <= 15 && row * 16 + column <= kLastEntry;
}

} // namespace

TColorChartGrid::TColorChartGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ColorChartGrid"));
    setMouseTracking(true);
}

// The heading column is 50 pixels wide whatever the cell size; with 30-pixel columns, column 3
// starts at 50 + 2 * 30 = 110. CellAt reverses this sum, so the two must change together.
QRect TColorChartGrid::CellRect(int column, int row) const {
    const int left = column == 0 ? 0 : 50 + (column - 1) * ColumnWidth;
    return QRect(left, row * RowHeight, column == 0 ? 50 : ColumnWidth, RowHeight);
}

bool TColorChartGrid::CellAt(QPoint point, int& column, int& row) const {
    // Integer division rounds towards zero, so without this test a point just above the grid would
    // count as row 0. The outputs stay unset on this path.
    if (point.x() < 0 || point.y() < 0) return false;
    row = point.y() / RowHeight;
    column = point.x() < 50 ? 0 : (point.x() - 50) / ColumnWidth + 1;
    // The heading column and the empty end of row 15 also give true, so a caller that wants a
    // colour must test for them as well.
    return row <= 15 && column <= 16;
}

void TColorChartGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const TPalette* shown = ShownPalette();
    const QFontMetrics metrics = painter.fontMetrics();
    for (int r = 0; r < 16; ++r) {
        const QRect label = CellRect(0, r);
        const QString text = RowLabel(r, "-");
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(
            QPoint(label.left() +
                       std::max(0, (label.width() - metrics.horizontalAdvance(text)) / 2),
                   label.top() + std::max(0, (label.height() - metrics.height()) / 2) +
                       metrics.ascent()),
            text);
        for (int c = 1; c <= 16; ++c) {
            // Without a palette the row headings are still drawn and the cells stay blank.
            if (!CellInChart(c, r) || !shown) continue;
            const TColorData& colour = *shown->GetColorData(uint8_t(r * 16 + c));
            const QRect cell = CellRect(c, r);
            painter.setBrush(QColor(colour.R(), colour.G(), colour.B()));
            painter.setPen(c == Column && r == Row ? QPen(Qt::red, 2) : QPen(Qt::black));
            // A one-pixel outline reaches one pixel past the rectangle on the right and below, so
            // 3 there against 2 at the left and top leaves equal gaps.
            painter.drawRect(cell.adjusted(2, 2, -3, -3));
        }
    }
}

void TColorChartGrid::mouseMoveEvent(QMouseEvent* event) {
    emit PointerMoved(event->position().toPoint());
}

TColorChartForm::TColorChartForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("ColorChartForm"));
    setWindowTitle(QStringLiteral("Color Chart"));
    Texts.LoadFromFile(BinDir, LanguageName, QStringLiteral("ColorChart"));
    ColorChartGrid = new TColorChartGrid(this);
    Panel1 = new QWidget(this);
    Label1 = new QLabel(QStringLiteral("Color  :"), Panel1);
    Label1->setStyleSheet(QStringLiteral("color: blue"));
    stText = new QLabel(Panel1);
    stText->setObjectName(QStringLiteral("stText"));
    stText->setStyleSheet(QStringLiteral("color: red"));
    PrintButton = new QPushButton(QStringLiteral("Print"), Panel1);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    connect(PrintButton, &QPushButton::clicked, this, &TColorChartForm::PrintButtonClick);
    connect(ColorChartGrid, &TColorChartGrid::PointerMoved, this,
            &TColorChartForm::ColorChartGridMouseMove);
    ApplyFont();
    // An empty string from the language table keeps the English wording set earlier.
    if (!Texts.GetString(0).isEmpty()) setWindowTitle(Texts.GetString(0));
    if (!CommonTable().GetString(27).isEmpty()) PrintButton->setText(CommonTable().GetString(27));
    if (!Texts.GetString(1).isEmpty()) Label1->setText(Texts.GetString(1) + QStringLiteral(" : "));
    SelectEntry(PaletteChoice());
    // At this size the columns come out (535 - 55) / 16 = 30 pixels wide and the rows (557 - 50) /
    // 16 = 31 pixels high.
    resize(535, 557);
    PlaceWindow(this, QPoint(40, 80));
}

void TColorChartForm::ApplyFont() {
    ApplyFormFont(this);
}

void TColorChartForm::SelectEntry(int index) {
    // Entry 17 becomes column 1 of row 1, and entry 251 column 11 of row 15. An index of 0 gives
    // column 0, which the painting loop skips, so no cell is marked.
    ColorChartGrid->Column = ((index - 1) % 16) + 1;
    ColorChartGrid->Row = (index - 1) / 16;
    ColorChartGrid->update();
}

void TColorChartForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ColorChartGrid->setGeometry(0, 0, width(), height() - kPanelHeight);
    // Both sizes are held at 1 or more because CellAt divides by them.
    ColorChartGrid->ColumnWidth = std::max(1, (width() - 55) / 16);
    ColorChartGrid->RowHeight = std::max(1, (height() - 50) / 16);
    Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    PrintButton->setGeometry(width() - PrintButton->sizeHint().width() - 30, 8,
                             PrintButton->sizeHint().width(), 28);
    Label1->setGeometry(30, 12, 45, 20);
    stText->setGeometry(75, 12, std::max(0, PrintButton->x() - 80), 20);
    // The line is fitted again once the label has its new width, which in turn depends on where
    // the Print button was placed.
    ShowStatus(statusText_);
}

// The label gets a shortened copy while statusText_ keeps the whole line, so a wider window can
// bring back what was cut.
void TColorChartForm::ShowStatus(const QString& text) {
    // A line longer than the room before the Print button (a user colour's
    // library path) gives way in its middle, so that the entry, its kind
    // and its colour name stay in view; the whole line is the hint.
    statusText_ = text;
    stText->setText(stText->fontMetrics().elidedText(text, Qt::ElideMiddle, stText->width()));
    stText->setToolTip(text);
}

// Closing only hides the window: the event is refused, so the form and its selected cell live on
// for the next showing.
void TColorChartForm::closeEvent(QCloseEvent* event) {
    hide();
    event->ignore();
    // The palette window's chart button comes back up.
    QWidget* paletteWindow = DesignHost() ? DesignHost()->PaletteWindow() : nullptr;
    if (paletteWindow && FramePlugIns().PaletteChartClosed)
        FramePlugIns().PaletteChartClosed(paletteWindow);
}

void TColorChartForm::ColorChartGridMouseMove(QPoint point) {
    int column = 0, row = 0;
    const TPalette* shown = ShownPalette();
    // CellAt has to come before the column tests, since it fills in column and row. Over a heading
    // or an empty cell the status line is cleared.
    if (!shown || !ColorChartGrid->CellAt(point, column, row) || column == 0 ||
        !CellInChart(column, row)) {
        ShowStatus(QString());
        return;
    }
    const int index = row * 16 + column;
    ShowStatus(ChartStatusText(*shown->GetColorData(uint8_t(index)), index));
}

bool TColorChartForm::ComposeChartPage(TMorvatBitmap& page, int width, int height) {
    const TPalette* shown = ShownPalette();
    // The margins take 20 pixels of width and 80 of height, so a smaller page has no room for
    // cells.
    if (!shown || width <= 20 || height <= 80) return false;
    page.SetBottomUp(false);
    if (!page.Create(width, height, 24, nullptr)) return false;
    page.FillRect(0x00FFFFFF, QRect(0, 0, width, height));
    const int w = width - 20, h = height - 80;
    // Cell sizes are kept within 255 pixels, as the layout counts them.
    const int cw = std::min(255, w / 17), ch = std::min(255, h / 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            if (i == 15 && j > 10) continue;
            const TColorData& colour = *shown->GetColorData(uint8_t(i * 16 + j + 1));
            // Each chip is cw - 8 wide and ch - 30 high; the 30 pixels below it hold the colour
            // code. With cw = 71 and ch = 101 that is 63 by 71.
            FillBitmap24(page,
                         QRect(QPoint(10 + j * cw, 80 + i * ch),
                               QPoint(2 + (j + 1) * cw - 1, 50 + (i + 1) * ch - 1)),
                         colour.R(), colour.G(), colour.B(), nullptr);
        }
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return false;
    // Whole-number arithmetic cuts the fraction: 15, 10 and 8 points become 20, 13 and 10 pixels.
    auto pointSize = [](int points) { return points * 96 / 72; };
    QFont font = canvas->font();
    font.setPixelSize(pointSize(15));
    canvas->setFont(font);
    canvas->setPen(Qt::blue);
    const QString title = QStringLiteral("<<   COLOR   CHART   GUIDE   >>");
    canvas->drawText(
        QPoint(std::max(0, (width - canvas->fontMetrics().horizontalAdvance(title)) / 2),
               15 + canvas->fontMetrics().ascent()),
        title);
    font.setPixelSize(pointSize(10));
    canvas->setFont(font);
    canvas->setPen(Qt::red);
    for (int i = 0; i < 16; ++i) {
        const QString text = RowLabel(i, " -> ");
        const int strip = 16 * cw + 10;
        canvas->drawText(
            QPoint(strip +
                       std::max(0, (w - strip - canvas->fontMetrics().horizontalAdvance(text)) / 2),
                   70 + i * ch + (ch - 30) / 2 + canvas->fontMetrics().ascent()),
            text);
    }
    font.setPixelSize(pointSize(8));
    canvas->setFont(font);
    const QFontMetrics metrics = canvas->fontMetrics();
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            if (i == 15 && j > 10) continue;
            const TColorData& colour = *shown->GetColorData(uint8_t(i * 16 + j + 1));
            // The number stands on the chip itself, so it is written in the inverse of the chip's
            // colour.
            canvas->setPen(QColor(255 - colour.R(), 255 - colour.G(), 255 - colour.B()));
            canvas->drawText(QPoint(10 + j * cw + 5, 80 + i * ch + 5 + metrics.ascent()),
                             QString::number(i * 16 + j));
            QString code = GetColorCode(colour);
            const QRect strip(QPoint(10 + j * cw, 50 + (i + 1) * ch),
                              QPoint(2 + (j + 1) * cw - 1, 80 + (i + 1) * ch - 1));
            if ((colour.Flags & kColorKindMask) == 6) {
                // For this kind the code is cut just after "TPX", or to its first two characters
                // if that mark is missing, and then wrapped within the strip.
                const qsizetype tpx = code.indexOf(QLatin1String("TPX"));
                code = code.left(tpx >= 0 ? tpx + 3 : 2);
                DrawWrappedLines(*canvas, code, strip, 20, 10);
                continue;
            }
            canvas->setPen(Qt::black);
            // The clip keeps a long code out of the next column; restoring lifts it again before
            // the next entry is drawn.
            canvas->save();
            canvas->setClipRect(strip);
            canvas->drawText(
                QPoint(10 + j * cw + std::max(0, (cw - 8 - metrics.horizontalAdvance(code)) / 2),
                       (i + 1) * ch + 60 + metrics.ascent()),
                code);
            canvas->restore();
        }
    page.ReleaseCanvas(canvas);
    return true;
}

void TColorChartForm::PrintButtonClick() {
    // Without a printer the chart goes to a PDF in the Documents folder.
    const QString pdfTitle = QStringLiteral("Color Chart");
    TCommonPrintForm dialog(this);
    dialog.SetPdfTarget(TPdfWithoutPrinter::PathFor(pdfTitle));
    if (dialog.exec() != QDialog::Accepted) return;
    const TPdfWithoutPrinter pdf(pdfTitle, QString(), dialog.ChosenPdf());
    if (pdf.Refused()) return;
    const TBusyCursor busy;
    const QPrinter& printer = Printer();
    const int resolution = std::max(1, printer.resolution());
    TMorvatBitmap page;
    // Printer pixels are converted to 160 per inch, the same figure PrintBitmap is given. A width
    // of 4800 at 600 dots per inch becomes 1280.
    bool done = ComposeChartPage(page, printer.width() * 160 / resolution,
                                 printer.height() * 160 / resolution);
    if (done)
        done = PrintBitmap(page, QStringLiteral("Color Chart Library"), dialog.Copies(), 160,
                           TPrintMethod(dialog.Method()), ppLeftTop, 0, 0);
    // A failed composition skips printing and ends in the same message as a failed print; only a
    // finished print reaches ReportWritten.
    if (!done) {
        QB_LOG(0x40000010, "TColorChartForm::PrintButtonClick");
        ShowErrorMessage(0x40000010);
    } else {
        pdf.ReportWritten();
    }
}

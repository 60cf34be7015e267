/*
 * Paints laid-out sheet tables and single texts with whatever painter the caller passes. A table
 * gets its full grid of lines first; then each box is filled over it and its text written inside,
 * so a box spanning several cells hides the lines it covers. Boxes and grid share one measure: a
 * cell plus one line pixel, in both directions. Text is clipped to its box, and one-line text is
 * shrunk towards fitting before it is drawn. Painter state changed on the way is restored before
 * each painting call returns.
 */
#include "SheetPainting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace {

// Red sits in the lowest byte, the reverse of Qt's own order: 0x0000FF is red and 0xFF0000 is
// blue.
QColor FromColorRef(int32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Scales the painter's font down, to two thirds of its size at most, until
// the text is no wider than room.
void FitFontToWidth(QPainter& painter, const QString& text, int room) {
    QFont font = painter.font();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    if (room <= 0 || width <= room) return;
    // Text 120 wide in a room of 100 scales by 0.83; at 200 wide the scale stops at two thirds and
    // the text may stay too wide.
    const double scale = std::max(double(room) / width, 2.0 / 3.0);
    // A font set in points reports a pixel size of -1, so this test picks the unit the font was
    // given in.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    // Hinting may round the smaller size up: a step less until it fits.
    for (int step = 0; step < 4 && QFontMetrics(font).horizontalAdvance(text) > room; ++step) {
        // These steps come on top of the scaling: 12 points cut to 8 can still drop by four half
        // points, to 6.
        if (font.pixelSize() > 1)
            font.setPixelSize(font.pixelSize() - 1);
        else if (font.pointSizeF() > 1)
            font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    painter.setFont(font);
}

} // namespace

QColor SheetFaceColor() {
    return QColor(240, 240, 240);
}

QColor SheetLineColor() {
    return QColor(160, 160, 160);
}

// The rectangle leaves out the lines around the box but takes in those it spans. With cells 44
// wide, a box at column 2 spanning 3 starts at x 91 and is 134 wide, ending at 224, just before
// the line at 225.
QRect SheetBoxRect(const TSheetBox& box, int cellWidth, int cellHeight) {
    return QRect(box.Column * (cellWidth + 1) + 1, box.Row * (cellHeight + 1) + 1,
                 box.ColumnSpan * (cellWidth + 1) - 1, box.RowSpan * (cellHeight + 1) - 1);
}

void PaintSheetText(QPainter& painter, const QRect& rect, const QString& text,
                    TSheetTextFormat format) {
    if (text.isEmpty()) return;
    QTextOption option;
    // Tab stops every eight characters, as the sheet's texts are laid out.
    option.setTabStopDistance(8.0 *
                              QFontMetrics(painter.font()).horizontalAdvance(QLatin1Char('x')));
    switch (format) {
    case TSheetTextFormat::Centered:
        option.setAlignment(Qt::AlignCenter);
        option.setWrapMode(QTextOption::NoWrap);
        break;
    case TSheetTextFormat::Wrapped:
        option.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        option.setWrapMode(QTextOption::WordWrap);
        break;
    case TSheetTextFormat::Left:
        option.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::NoWrap);
        break;
    case TSheetTextFormat::LeftTop:
        option.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::NoWrap);
        break;
    case TSheetTextFormat::LeftTopWrapped:
        option.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WordWrap);
        break;
    }
    QString shown = text;
    // Line breaks of the memos are CR LF; one break each.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The one-line formats join their lines with spaces. CR LF has already become LF, so no stray
    // carriage return is left beside the space.
    if (format == TSheetTextFormat::Centered || format == TSheetTextFormat::Left)
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The clip and any smaller font last for this text only; without the restore they would carry
    // over to the next box.
    painter.save();
    painter.setClipRect(rect);
    // A one-line caption wider than its box is written smaller rather than
    // cut at both ends ("xtra End").
    if (format != TSheetTextFormat::Wrapped && format != TSheetTextFormat::LeftTopWrapped &&
        !shown.contains(QLatin1Char('\n')))
        FitFontToWidth(painter, shown, rect.width() - 2);
    painter.drawText(QRectF(rect), shown, option);
    painter.restore();
}

void PaintSheetTable(QPainter& painter, const TSheetTable& table, int cellWidth, int cellHeight) {
    const int width = (cellWidth + 1) * TSheetTable::kColumns;
    painter.save();
    painter.setPen(SheetLineColor());
    // Each row draws its top line and its stretch of the vertical lines, including the right edge;
    // the line below the last row is drawn after the loop.
    for (int r = 0; r < table.Rows; ++r) {
        const int y = r * (cellHeight + 1);
        painter.drawLine(0, y, width, y);
        for (int c = 0; c <= TSheetTable::kColumns; ++c)
            painter.drawLine(c * (cellWidth + 1), y, c * (cellWidth + 1), y + cellHeight + 1);
    }
    painter.drawLine(0, table.Rows * (cellHeight + 1), width, table.Rows * (cellHeight + 1));
    for (const TSheetBox& box : table.Boxes) {
        const QRect rect = SheetBoxRect(box, cellWidth, cellHeight);
        const QColor ground = box.Fill == TSheetFill::Face    ? SheetFaceColor()
                              : box.Fill == TSheetFill::Color ? FromColorRef(box.FillColor)
                                                              : QColor(Qt::white);
        painter.fillRect(rect, ground);
        // Text is drawn in the current pen, so it is set anew for each box; the first would
        // otherwise take the line colour.
        painter.setPen(FromColorRef(box.TextColor));
        PaintSheetText(painter, rect, box.Text, box.Format);
    }
    painter.restore();
}

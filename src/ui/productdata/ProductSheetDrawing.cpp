// The C-type sheet drawn as seven pieces for the printed page: the header,
// the five tables and the footer, each into a bitmap of its own size.
#include "ProductDataSheet.h"
#include "SheetPainting.h"

#include "MorvatBitmap.h"
#include "Productdatactype.h"

#include <QPainter>

namespace {

// The third tab of every run of tabs is left out, so the Peg text's
// columns line up at the sheet's narrower tab stops.
QString DropThirdTabs(const QString& text) {
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (QChar c : text) {
        // Five tabs in a row come out as four: only the one that brings the count to three is
        // skipped, and any other character starts the count again.
        run = c == QLatin1Char('\t') ? run + 1 : 0;
        if (run == 3) continue;
        out += c;
    }
    return out;
}

// Fields of the header and footer lines: "caption text" in six columns each.
void PaintFields(QPainter& painter, const TProductDataCtype& sheet, int firstCaption, int firstText,
                 int top, int cellWidth, int cellHeight) {
    for (int i = 0; i < 4; ++i) {
        // A text missing from HeaderTexts leaves its caption standing alone instead of reading
        // past the end of the list.
        const QString text =
            sheet.Strings.GetString(firstCaption + i) + QLatin1Char(' ') +
            (firstText + i < sheet.HeaderTexts.size() ? sheet.HeaderTexts[firstText + i]
                                                      : QString());
        // Both corners belong to the rectangle. With cells 44 wide, field 1 runs from x 271 to
        // 540, which is columns 6 to 11.
        const QRect rect(QPoint((cellWidth + 1) * 6 * i + 1, top),
                         QPoint((cellWidth + 1) * (6 * i + 6), top + cellHeight));
        PaintSheetText(painter, rect, text, TSheetTextFormat::Left);
    }
}

} // namespace

void DrawProductSheetPiece(TProductSheetPiece piece, const TProductDataCtype& sheet,
                           TMorvatBitmap& bitmap, int32_t& width, int32_t& height) {
    // A zero or negative cell size counts as 1, which keeps the bitmap's width and height
    // positive.
    const int W = std::max(sheet.CellWidth, 1);
    const int H = std::max(sheet.CellHeight, 1);
    TSheetTable table;
    int rows = 0;
    switch (piece) {
    case TProductSheetPiece::Header:
        rows = 3;
        break;
    case TProductSheetPiece::Footer:
        rows = 1;
        break;
    case TProductSheetPiece::TopTable:
        table = LayoutTopTable(sheet);
        break;
    case TProductSheetPiece::WarpTable:
        table = LayoutStripeTable(sheet, 0);
        break;
    case TProductSheetPiece::WeftTable:
        table = LayoutStripeTable(sheet, 1);
        break;
    case TProductSheetPiece::YarnWeightTable:
        table = LayoutYarnWeightTable(sheet);
        break;
    case TProductSheetPiece::DraftPegNote:
        table = LayoutPegNoteTable(sheet);
        // The layout is local to this call, so the tabs dropped here leave the sheet's own text as
        // it was.
        for (TSheetBox& box : table.Boxes)
            if (box.Column == 1) box.Text = DropThirdTabs(box.Text);
        break;
    }
    if (rows == 0) rows = table.Rows;
    // Each cell brings one line pixel and the last line adds one more: a three-row header with H
    // at 20 is 21 * 3 + 1 = 64 high. Both sizes are set before the bitmap is created, so the
    // caller gets them even if that fails.
    width = (W + 1) * TSheetTable::kColumns + 1;
    height = (H + 1) * rows + 1;
    if (!bitmap.Create(width, height, 24, nullptr)) return;
    bitmap.FillRect(0xFFFFFF, QRect(0, 0, width, height));
    QPainter* painter = bitmap.GetCanvas();
    if (!painter) return;
    painter->setPen(SheetLineColor());
    painter->setBrush(Qt::white);
    // An outline is drawn one pixel larger than its given size, hence the minus one to keep the
    // right and bottom edges inside the bitmap.
    painter->drawRect(0, 0, width - 1, height - 1);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::black);
    if (piece == TProductSheetPiece::Header) {
        const QFont normal = painter->font();
        QFont title = normal;
        // The point size is not positive when the font was set in pixels; the title then takes 16
        // points.
        title.setPointSizeF(normal.pointSizeF() > 0 ? normal.pointSizeF() * 2 : 16);
        title.setBold(true);
        painter->setFont(title);
        const QString text = sheet.HeaderTexts.isEmpty() ? QString() : sheet.HeaderTexts[0];
        // The title fills the first two rows and the fields the third. With H at 20 the fields
        // span y 43 to 63, the bitmap's last row.
        PaintSheetText(*painter, QRect(QPoint(0, 1), QPoint(width - 1, (H + 1) * 2 + 1)), text,
                       TSheetTextFormat::Centered);
        painter->setFont(normal);
        PaintFields(*painter, sheet, 1, 1, (H + 1) * 2 + 1, W, H);
    } else if (piece == TProductSheetPiece::Footer) {
        // Entry 0 of HeaderTexts is the title and 1 to 4 are the header's fields, so the footer's
        // begin at 5.
        PaintFields(*painter, sheet, 41, 5, 0, W, H);
    } else {
        PaintSheetTable(*painter, table, W, H);
    }
    bitmap.ReleaseCanvas(painter);
}

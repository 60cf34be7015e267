// The sheet as a spreadsheet workbook: the same sections as the sheet, top
// to bottom, in the 24 columns A to X.
#include "Productdatactype.h"

#include "Prompter.h"
#include "SheetLayout.h"
#include "XlsxSheet.h"

#include <algorithm>

namespace {

constexpr int kLastColumn = 23;
constexpr int kStripesPerBand = 22;
constexpr auto C = TXlsxAlign::Center;
constexpr auto N = TXlsxAlign::None;

// A merged range, centred vertically, text format, with the alignment given.
void Pair(TXlsxSheet& sheet, int row, int column, const QString& text, TXlsxAlign horizontal = N) {
    sheet.Merge(row, column, row, column + 1, text, horizontal, C, true);
}

// The result is the distance from a table's first row to its last, so the table has one row more.
// A warp of 20 stripes gives 5 * 1 + 3 = 8: five band rows and four draft rows.
int StripeRows(int itemCount, int extra, int least) {
    return std::max(5 * SheetBandCount(itemCount) + extra, least);
}

} // namespace

// Uses the fixed rows 1 and 2. QStringList::value answers an empty text for a missing item, so a
// short header list leaves blank cells.
int32_t TProductDataCtype::WriteSheetTitle(TXlsxSheet& sheet) const {
    sheet.SetColumnWidth(0, kLastColumn, 4);
    sheet.Merge(1, 0, 1, kLastColumn, HeaderTexts.value(0), C, C, true);
    for (int i = 0; i < 4; ++i) {
        Pair(sheet, 2, 4 * i, Strings.GetString(1 + i));
        Pair(sheet, 2, 4 * i + 2, HeaderTexts.value(1 + i), C);
    }
    return 2;
}

// Each row is twelve column pairs. Even pairs below 10 hold captions 5 to 19 and odd ones the
// value texts; pair 10 takes text 18 + t and pair 11 text 6 * t + 5. In row 4, pair 3 shows text 6
// * 1 + 1 = 7 in columns 6 and 7.
int32_t TProductDataCtype::WriteSheetTopTable(TXlsxSheet& sheet) const {
    for (int row = 3; row <= 5; ++row) {
        const int t = row - 3;
        for (int p = 0; p < 12; ++p) {
            // The formula below would put text 12 here; texts 21 and 22 take the two columns
            // instead.
            if (row == 5 && p == 1) {
                // The two extra-ends cells stand alone.
                sheet.Write(5, 2, TopTexts.value(kFirstExtraEnds), N, N, true);
                sheet.Write(5, 3, TopTexts.value(kSecondExtraEnds), N, N, true);
                continue;
            }
            QString text;
            if (p < 10 && p % 2 == 0)
                text = Strings.GetString(5 + 5 * t + p / 2);
            else if (p < 10)
                text = TopTexts.value(6 * t + p / 2);
            else if (p == 10)
                text = TopTexts.value(18 + t);
            else
                text = TopTexts.value(6 * t + 5);
            Pair(sheet, row, 2 * p, text);
        }
    }
    sheet.Outline(0, 3, 5, kLastColumn);
    return 5;
}

// Goes through the table cell by cell, five rows a band: three rows of item texts, then repeats
// and nested repeats. A repeat is written as a merged range when the scan reaches the cell of its
// last item.
int32_t TProductDataCtype::WriteSheetStripes(TXlsxSheet& sheet, int side, int32_t first,
                                             int32_t rows) const {
    const int S = first;
    const int E = S + rows;
    const bool warp = side == 0;
    const YarnArrangeProductData* view = (warp ? WarpArrange : WeftArrange).get();
    const int n = view ? view->ItemCount() : 0;
    // The warp keeps its last four rows for the draft, the weft one row without stripes.
    const int lastItemRow = warp ? E - 4 : E - 1;
    sheet.Merge(S, 0, E, 0, Strings.GetString(warp ? 21 : 22), C, C, false);
    if (warp) sheet.Merge(E - 3, 1, E, 1, Strings.GetString(28), C, C, false);
    // Total stands right behind the last item: 25 items put it in band 1, column 3 + 2 = 5.
    const int totalBand = n / kStripesPerBand;
    const int totalColumn = n % kStripesPerBand + 2;
    const int32_t total = warp ? WarpTotal : WeftTotal;
    for (int row = S; row <= lastItemRow; ++row) {
        const int d = row - S;
        const int band = d / 5;
        const int kind = d % 5;
        sheet.Write(row, 1, Strings.GetString(23 + kind), C, C, false);
        for (int column = 2; column <= kLastColumn; ++column) {
            if (kind <= 2) {
                QString text;
                if (band == totalBand && column == totalColumn && kind == 1)
                    text = Strings.GetString(39);
                else if (band == totalBand && column == totalColumn && kind == 2)
                    text = QString::number(total);
                else if (view)
                    text = view->GetItemText(kind, kStripesPerBand * band + column - 2);
                sheet.Write(row, column, text, C, C, false);
                continue;
            }
            bool written = false;
            const auto* spans =
                view ? (kind == 3 ? &view->Repeats : &view->NestedRepeats) : nullptr;
            for (size_t j = 0; spans && j < spans->size(); ++j) {
                const RepeatSpan& span = (*spans)[j];
                if (span.ItemCount <= 0) continue;
                // A repeat of 5 items from item 20 ends at item 24: column 24 % 22 + 2 = 4, row
                // offset 5 * 1 + 3 = 8.
                const int last = span.FirstItem + span.ItemCount - 1;
                const int endColumn = last % kStripesPerBand + 2;
                const int endOffset = 5 * (last / kStripesPerBand) + kind;
                if (endColumn != column || endOffset != d) continue;
                const QString count = QString::number(span.RepeatCount);
                // True when the span has more items than fit from column 2 to its end column. For
                // items 20 to 24, 2 is less than 4: items 22 to 24 take columns 2 to 4, and items
                // 20 and 21 take columns 22 and 23 five rows higher.
                if (endColumn - 2 < span.ItemCount - 1) {
                    // Continued from the band before; a longer span shows in
                    // these two bands only.
                    const int from = std::max(kLastColumn - (span.ItemCount - endColumn), 2);
                    // The first band has no band before it, so nothing is written above the table.
                    if (row - 5 >= S)
                        sheet.Merge(row - 5, from, row - 5, kLastColumn,
                                    QStringLiteral("->") + count, TXlsxAlign::Right, C, false);
                    sheet.Merge(row, 2, row, endColumn, count, TXlsxAlign::Left, C, false);
                } else {
                    sheet.Merge(row, endColumn - span.ItemCount + 1, row, endColumn, count, C, C,
                                false);
                }
                written = true;
            }
            // Gives cells without a repeat their format, but leaves a cell the sheet already holds
            // as it is.
            if (!written && !sheet.Cells().count({row, column}))
                sheet.Write(row, column, QString(), C, C, false);
        }
    }
    if (warp)
        sheet.Merge(E - 3, 2, E, kLastColumn, DraftText, TXlsxAlign::Left, TXlsxAlign::Top, false);
    sheet.Outline(0, S, E, kLastColumn);
    return E;
}

// The side with more yarns sets the height. With 3 warp and 2 weft yarns E is S + 6: title,
// header, lines in S + 2 to S + 4, extra ends, total.
int32_t TProductDataCtype::WriteSheetYarnWeights(TXlsxSheet& sheet, int32_t S) const {
    const int yarns = int(std::max(WarpYarns.size(), WeftYarns.size()));
    const int E = S + yarns + 3;
    sheet.Merge(S, 0, S, 11, Strings.GetString(29), C, C, true);
    sheet.Merge(S, 12, S, kLastColumn, Strings.GetString(30), C, C, true);
    const int64_t extra = ExtraEnds();
    for (int row = S + 1; row <= E; ++row)
        for (int column = 0; column <= kLastColumn; ++column) {
            const int k = column % 12;
            const int side = column < 12 ? 0 : 1;
            QString text;
            // Columns 2 to 5 of each half share caption 32, numbered 1 to 4; columns 7 to 11 take
            // captions 34 to 38.
            if (row == S + 1) {
                if (k == 0)
                    text = Strings.GetString(31);
                else if (k == 1)
                    text = Strings.GetString(32);
                else if (k <= 5)
                    text = Strings.GetString(32) + QString::number(k - 1);
                else if (k == 6)
                    text = Strings.GetString(25);
                else
                    text = Strings.GetString(27 + k);
            } else if (row == E) {
                if (k == 0) text = Strings.GetString(39);
                if (k == 6) text = QString::number(side == 0 ? WarpTotal : WeftTotal);
                if (k == 8) text = ShareTotalText(side);
            } else if (row == E - 1 && side == 0) {
                // Only the warp has extra ends, so the weft half of this row stays blank.
                if (k == 0) text = Strings.GetString(15);
                if (k == 6) text = QString::number(extra);
                // A warp without threads shares nothing rather than failing.
                if (k == 8)
                    text = FormatShare(WarpTotal != 0 ? double(extra) * 100.0 / double(WarpTotal)
                                                      : 0.0);
            } else if (row <= E - 2) {
                // The cell getter expects the first yarn line as row 2, which row - S gives.
                text = GetYarnWeightCellText(side, k, row - S);
            }
            sheet.Write(row, column, text.isEmpty() ? QStringLiteral(" ") : text, C, C, false);
        }
    sheet.Outline(0, S, E, kLastColumn);
    return E;
}

// The height follows PegLines, which the design file does not keep, so LoadPeg must have filled it
// before the export. Without Peg lines the section is one row high.
int32_t TProductDataCtype::WriteSheetPegNote(TXlsxSheet& sheet, int32_t S) const {
    const int E = S + int(PegLines.size());
    sheet.Merge(S, 0, E, 0, Strings.GetString(40), C, C, true);
    sheet.Merge(S, 1, E, 14, GetPegSheetText(), TXlsxAlign::Left, TXlsxAlign::Top, true);
    sheet.Merge(S, 15, E, kLastColumn, GetNoteSheetText(), TXlsxAlign::Left, TXlsxAlign::Top, true);
    sheet.Outline(0, S, E, kLastColumn);
    return E;
}

// Captions 41 to 44 stand beside header texts 5 to 8, which continue the texts 0 to 4 of the title
// rows.
int32_t TProductDataCtype::WriteSheetFooter(TXlsxSheet& sheet, int32_t S) const {
    sheet.SetColumnWidth(0, kLastColumn, 4);
    for (int i = 0; i < 4; ++i) {
        Pair(sheet, S, 4 * i, Strings.GetString(41 + i));
        Pair(sheet, S, 4 * i + 2, HeaderTexts.value(5 + i), C);
    }
    return 2;
}

// Each section starts one row below the last row answered by the one before, so the call order is
// the order on the sheet. The title's answer is not needed because the Top table has fixed rows.
// The totals are printed as stored and must be up to date beforehand.
void TProductDataCtype::BuildExcelSheet(TXlsxSheet& sheet) const {
    const int W = StripeRows(WarpArrange ? WarpArrange->ItemCount() : 0, 3, 8);
    const int F = StripeRows(WeftArrange ? WeftArrange->ItemCount() : 0, 0, 5);
    WriteSheetTitle(sheet);
    int r = WriteSheetTopTable(sheet);
    r = WriteSheetStripes(sheet, 0, r + 1, W);
    r = WriteSheetStripes(sheet, 1, r + 1, F);
    r = WriteSheetYarnWeights(sheet, r + 1);
    r = WriteSheetPegNote(sheet, r + 1);
    WriteSheetFooter(sheet, r + 1);
}

bool TProductDataCtype::SaveExcelFile(const QString& fileName) const {
    TXlsxSheet sheet;
    BuildExcelSheet(sheet);
    if (sheet.Save(fileName)) return true;
    MessageDlg(MessageTable().GetString(30), mtWarning, mbOK);
    return false;
}

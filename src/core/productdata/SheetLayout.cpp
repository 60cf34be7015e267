/*
 * Computes the sheet's tables as lists of boxes in cell units, each with a span, fill, text and
 * text format, without drawing anything. Each layout function reads the sheet object and returns a
 * new table. Whether a measured text wraps depends on pixel widths that must be in the sheet
 * beforehand; a missing width counts as 0. The workbook export takes its band count from here too,
 * so that both forms break the stripes alike.
 */
#include "SheetLayout.h"

#include "Productdatactype.h"

#include <algorithm>

namespace {

// Columns 0 and 1 hold captions, which leaves 22 of the 24 columns for stripes. The workbook
// export has its own constant for this, and the two must stay equal.
constexpr int kStripesPerBand = 22;
// Successive repeats in a span list alternate between the two tints, so that bars standing side by
// side can be told apart.
constexpr int32_t kRepeatColors[2] = {0xF0F5FD, 0xE2EDFA};
constexpr int32_t kNestedColors[2] = {0xF3FAF3, 0xE1F0E1};

// A width equal to the threshold still counts as fitting.
TSheetTextFormat WrapBy(int32_t width, int threshold) {
    return width > threshold ? TSheetTextFormat::Wrapped : TSheetTextFormat::Centered;
}

// Caption n is measured in entry n - 1; a number outside 1 to 44 gets width 0 instead of reading
// outside the array.
int32_t CaptionWidth(const TProductDataCtype& sheet, int caption) {
    return caption >= 1 && caption <= TProductDataCtype::kCaptionCount
               ? sheet.CaptionWidths[size_t(caption - 1)]
               : 0;
}

TSheetBox Box(int column, int row, int columns, int rows, TSheetFill fill, const QString& text,
              TSheetTextFormat format = TSheetTextFormat::Centered) {
    TSheetBox box;
    box.Column = column;
    box.Row = row;
    box.ColumnSpan = columns;
    box.RowSpan = rows;
    box.Fill = fill;
    box.Text = text;
    box.Format = format;
    return box;
}

TSheetBox Caption(const TProductDataCtype& sheet, int column, int row, int columns, int rows,
                  int caption, int threshold = kTableWrapWidth) {
    return Box(column, row, columns, rows, TSheetFill::Face, sheet.Strings.GetString(caption),
               WrapBy(CaptionWidth(sheet, caption), threshold));
}

// The width tables are allocated apart from the yarn lines and may be shorter, so a missing entry
// counts as 0.
int32_t WidthEntry(const std::vector<int32_t>& table, int64_t index) {
    return index >= 0 && index < int64_t(table.size()) ? table[size_t(index)] : 0;
}

// The widest recorded name among the yarn lines named like a stripe's label.
int32_t LabelWidth(const TProductDataCtype& sheet, int side, const QString& label) {
    const auto& widths = side == 0 ? sheet.WarpCellWidths : sheet.WeftCellWidths;
    const auto& lines = sheet.Yarns(side);
    int32_t width = 0;
    // Entry 12 * j is the name cell of line j. Several lines may share a name, and the widest one
    // decides.
    for (size_t j = 0; j < lines.size(); ++j)
        if (lines[j].Name == label) width = std::max(width, WidthEntry(widths, int64_t(12 * j)));
    return width;
}

// caption hands back the number whose measured width applies. The digit added in columns 2 to 5 is
// not part of that width.
QString YarnHeader(const TProductDataCtype& sheet, int k, int& caption) {
    if (k == 0)
        caption = 31;
    else if (k <= 5)
        caption = 32;
    else if (k == 6)
        caption = 25;
    else
        caption = 27 + k;
    QString text = sheet.Strings.GetString(caption);
    if (k >= 2 && k <= 5) text += QString::number(k - 1);
    return text;
}

} // namespace

// The first box that covers the cell wins, so the order of Boxes matters where boxes overlap. The
// pointer leads into Boxes and is valid only while that list is unchanged. Callers must expect
// null: repeat rows have boxes only for their caption and where a repeat runs.
const TSheetBox* TSheetTable::BoxAt(int column, int row) const {
    for (const TSheetBox& box : Boxes)
        if (column >= box.Column && column < box.Column + box.ColumnSpan && row >= box.Row &&
            row < box.Row + box.RowSpan)
            return &box;
    return nullptr;
}

// The + 1 inside the division keeps a place for Total behind the last item. 20 items give 21 / 22
// + 1 = 1 band; 22 items give 23 / 22 + 1 = 2, with Total first in the second band. A negative
// count is taken as 0.
int SheetBandCount(int itemCount) {
    return (std::max(itemCount, 0) + 1) / kStripesPerBand + 1;
}

// Only CR separates lines here: a text with one CR has two lines, an empty text none.
int SheetTextLines(const QString& text) {
    return int(text.count(QLatin1Char('\r'))) + (text.isEmpty() ? 0 : 1);
}

// Works in column pairs. Columns 0, 4, 8, 12 and 16 start captions, numbered from 5 on: row 1,
// column 8 gives 5 + 5 + 2 = 12. The other pairs hold values.
TSheetTable LayoutTopTable(const TProductDataCtype& sheet) {
    TSheetTable table;
    table.Rows = 3;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < TSheetTable::kColumns; column += 2) {
            if (column % 4 == 0 && column < 20) {
                table.Boxes.push_back(
                    Caption(sheet, column, row, 2, 1, 5 + 5 * row + column / 4, kTopWrapWidth));
                continue;
            }
            if (row == 2 && column == 2) {
                // The two extra-ends cells stand alone.
                for (int c : {2, 3})
                    table.Boxes.push_back(
                        Box(c, row, 1, 1, TSheetFill::White, sheet.GetTopCellText(c, row, -1)));
                continue;
            }
            // TopTextWidths has six entries a row: row 1, column 22 gives 46 / 4 = 11. Column 20
            // would fall into the same group as column 22, so its widths are kept apart in entries
            // 18 to 20.
            const int group = (24 * row + column) / 4;
            const int32_t width = column == 20 ? sheet.TopTextWidths[size_t(18 + row)]
                                               : sheet.TopTextWidths[size_t(group)];
            table.Boxes.push_back(Box(column, row, 2, 1, TSheetFill::White,
                                      sheet.GetTopCellText(column + 1, row, -1),
                                      WrapBy(width, kTopWrapWidth)));
        }
    }
    return table;
}

// A side without a view still gets one band, with its captions and Total in the first stripe
// column.
TSheetTable LayoutStripeTable(const TProductDataCtype& sheet, int side) {
    TSheetTable table;
    const YarnArrangeProductData* view = (side == 0 ? sheet.WarpArrange : sheet.WeftArrange).get();
    const int n = view ? view->ItemCount() : 0;
    const int bands = SheetBandCount(n);
    const int bandRows = 5 * bands;
    table.Rows = bandRows + (side == 0 ? 3 : 0);
    table.Boxes.push_back(Caption(sheet, 0, 0, 1, table.Rows, side == 0 ? 21 : 22));
    for (int row = 0; row < bandRows; ++row)
        table.Boxes.push_back(Caption(sheet, 1, row, 1, 1, 23 + row % 5));
    if (side == 0) {
        table.Boxes.push_back(Caption(sheet, 1, bandRows, 1, 3, 28));
        table.Boxes.push_back(Box(2, bandRows, 22, 3, TSheetFill::White, sheet.DraftText,
                                  TSheetTextFormat::LeftTopWrapped));
    }
    // Total takes the cell of item n, one past the last item.
    const int totalBand = n / kStripesPerBand;
    const int totalColumn = n % kStripesPerBand + 2;
    const int32_t total = side == 0 ? sheet.WarpTotal : sheet.WeftTotal;
    for (int band = 0; band < bands; ++band)
        for (int kind = 0; kind < 3; ++kind)
            for (int column = 2; column < TSheetTable::kColumns; ++column) {
                const int row = 5 * band + kind;
                QString text;
                TSheetTextFormat format = TSheetTextFormat::Centered;
                if (band == totalBand && column == totalColumn && kind == 1) {
                    text = sheet.Strings.GetString(39);
                } else if (band == totalBand && column == totalColumn && kind == 2) {
                    text = QString::number(total);
                } else if (view) {
                    text = view->GetItemText(kind, kStripesPerBand * band + column - 2);
                    // A stripe label has no recorded width of its own, so the width of the same
                    // name in the yarn table decides.
                    if (kind == 1 && !text.isEmpty())
                        format = WrapBy(LabelWidth(sheet, side, text), kTableWrapWidth);
                }
                table.Boxes.push_back(Box(column, row, 1, 1, TSheetFill::White, text, format));
            }
    if (!view) return table;
    for (int kind : {3, 4}) {
        const auto& spans = kind == 3 ? view->Repeats : view->NestedRepeats;
        for (size_t j = 0; j < spans.size(); ++j) {
            const RepeatSpan& span = spans[j];
            if (span.ItemCount <= 0) continue;
            const int last = span.FirstItem + span.ItemCount - 1;
            const int endColumn = last % kStripesPerBand + 2;
            const int endRow = 5 * (last / kStripesPerBand) + kind;
            const int32_t color = (kind == 3 ? kRepeatColors : kNestedColors)[j % 2];
            const QString count = QString::number(span.RepeatCount);
            // Keeps a bar within the stripe area: its start is moved to column 2 at least, and a
            // part outside the band rows or without columns is dropped.
            auto add = [&](int from, int to, int row, bool withText) {
                from = std::max(from, 2);
                if (row < 0 || row >= bandRows || to < from) return;
                TSheetBox box = Box(from, row, to - from + 1, 1, TSheetFill::Color,
                                    withText ? count : QString());
                box.FillColor = color;
                table.Boxes.push_back(box);
            };
            if (endColumn - 2 < span.ItemCount - 1) {
                // Starts in the band before: one part in each band; a span
                // reaching further back shows in these two bands only.
                add(2, endColumn, endRow, true);
                // A repeat over items 19 to 23 ends in column 3 of row 8 and fills columns 2 and 3
                // there; the rest takes columns 23 - (5 - 3) = 21 to 23 of row 3. An outer repeat
                // shows its count in both parts, a nested one only in the later part.
                add(23 - (span.ItemCount - endColumn), 23, endRow - 5, kind == 3);
            } else {
                add(endColumn - span.ItemCount + 1, endColumn, endRow, true);
            }
        }
    }
    return table;
}

TSheetTable LayoutYarnWeightTable(const TProductDataCtype& sheet) {
    TSheetTable table;
    const int yarns = int(std::max(sheet.WarpYarns.size(), sheet.WeftYarns.size()));
    table.Rows = yarns + 4;
    const int sumRow = table.Rows - 2;
    const int totalRow = table.Rows - 1;
    table.Boxes.push_back(Box(0, 0, 12, 1, TSheetFill::Face, sheet.Strings.GetString(29)));
    table.Boxes.push_back(Box(12, 0, 12, 1, TSheetFill::Face, sheet.Strings.GetString(30)));
    for (int column = 0; column < TSheetTable::kColumns; ++column) {
        int caption = 0;
        const QString text = YarnHeader(sheet, column % 12, caption);
        table.Boxes.push_back(Box(column, 1, 1, 1, TSheetFill::Face, text,
                                  WrapBy(CaptionWidth(sheet, caption), kTableWrapWidth)));
    }
    const int64_t extra = sheet.ExtraEnds();
    for (int row = 2; row < table.Rows; ++row)
        for (int column = 0; column < TSheetTable::kColumns; ++column) {
            const int side = column < 12 ? 0 : 1;
            const int k = column % 12;
            TSheetBox box =
                Box(column, row, 1, 1, k == 0 ? TSheetFill::Face : TSheetFill::White, QString());
            if (row == totalRow) {
                if (k == 0) box.Text = sheet.Strings.GetString(39);
                if (k == 6)
                    box.Text = QString::number(side == 0 ? sheet.WarpTotal : sheet.WeftTotal);
                if (k == 8) box.Text = sheet.ShareTotalText(side);
            } else if (row == sumRow && side == 0) {
                if (k == 0) box.Text = sheet.Strings.GetString(15);
                if (k == 6) box.Text = QString::number(extra);
                // A warp without threads shares nothing rather than dividing by 0.
                if (k == 8)
                    box.Text = FormatShare(sheet.WarpTotal != 0
                                               ? double(extra) * 100.0 / double(sheet.WarpTotal)
                                               : 0.0);
            } else {
                // The weft cells of the extra-ends row come here too and ask for a line past the
                // last weft yarn.
                box.Text = sheet.GetYarnWeightCellText(side, k, row);
                const auto& widths = side == 0 ? sheet.WarpCellWidths : sheet.WeftCellWidths;
                if (!box.Text.isEmpty())
                    box.Format =
                        WrapBy(WidthEntry(widths, int64_t(12) * (row - 2) + k), kTableWrapWidth);
            }
            // These cells show captions, so the caption widths decide their wrapping and not the
            // yarn cell widths.
            if (k == 0 && (row == totalRow || (row == sumRow && side == 0)))
                box.Format =
                    WrapBy(CaptionWidth(sheet, row == totalRow ? 39 : 15), kTableWrapWidth);
            if (k == 1) {
                const int32_t color =
                    row >= sumRow ? 0xFFFFFF : sheet.GetYarnWeightCellColor(side, column, row);
                box.Fill = TSheetFill::Color;
                box.FillColor = color;
                // The text takes the complement of the background to stand out: white gives black,
                // 0x202020 gives 0xDFDFDF. The mask keeps bits above the 24 colour bits out of the
                // result.
                box.TextColor = 0xFFFFFF - (color & 0xFFFFFF);
            }
            table.Boxes.push_back(box);
        }
    return table;
}

// Two text lines share a table row, and the longer text sets the height: 5 lines give 5 / 2 + 1 =
// 3 rows. Two empty texts still get one row.
TSheetTable LayoutPegNoteTable(const TProductDataCtype& sheet) {
    TSheetTable table;
    const int lines =
        std::max(SheetTextLines(sheet.GetPegText()), SheetTextLines(sheet.GetNoteText()));
    table.Rows = lines / 2 + 1;
    table.Boxes.push_back(Caption(sheet, 0, 0, 1, table.Rows, 40));
    // Peg takes columns 1 to 15 and Note 16 to 23; the workbook divides them one column further
    // left, so a change of the split here does not carry over.
    table.Boxes.push_back(Box(1, 0, 15, table.Rows, TSheetFill::White, sheet.GetPegText(),
                              TSheetTextFormat::LeftTop));
    table.Boxes.push_back(Box(16, 0, 8, table.Rows, TSheetFill::White, sheet.GetNoteText(),
                              TSheetTextFormat::LeftTop));
    return table;
}

#include "XlsxSheet.h"

#include "SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <tuple>
#include <xlsxwriter.h>

namespace {

uint8_t HorizontalOf(TXlsxAlign align) {
    switch (align) {
    case TXlsxAlign::Left:
        return LXW_ALIGN_LEFT;
    case TXlsxAlign::Center:
        return LXW_ALIGN_CENTER;
    case TXlsxAlign::Right:
        return LXW_ALIGN_RIGHT;
    default:
        return LXW_ALIGN_NONE;
    }
}

uint8_t VerticalOf(TXlsxAlign align) {
    switch (align) {
    case TXlsxAlign::Top:
        return LXW_ALIGN_VERTICAL_TOP;
    case TXlsxAlign::Center:
        return LXW_ALIGN_VERTICAL_CENTER;
    default:
        return LXW_ALIGN_NONE;
    }
}

bool Overlaps(const TXlsxSheet::Range& a, const TXlsxSheet::Range& b) {
    return a.FirstRow <= b.LastRow && b.FirstRow <= a.LastRow && a.FirstColumn <= b.LastColumn &&
           b.FirstColumn <= a.LastColumn;
}

} // namespace

void TXlsxSheet::SetColumnWidth(int first, int last, double width) {
    widths_.push_back({{first, last}, width});
}

void TXlsxSheet::Write(int row, int column, const QString& text, TXlsxAlign horizontal,
                       TXlsxAlign vertical, bool textFormat) {
    if (row < 1 || column < 0) return;
    Cell& cell = At(row, column);
    cell.Text = text;
    cell.Horizontal = horizontal;
    cell.Vertical = vertical;
    cell.TextFormat = textFormat;
    cell.Written = true;
}

void TXlsxSheet::Merge(int firstRow, int firstColumn, int lastRow, int lastColumn,
                       const QString& text, TXlsxAlign horizontal, TXlsxAlign vertical,
                       bool textFormat) {
    if (firstRow > lastRow) std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
    if (firstRow < 1 || firstColumn < 0) return;
    const Range range{firstRow, firstColumn, lastRow, lastColumn};
    bool free = firstRow != lastRow || firstColumn != lastColumn;
    for (const Range& other : merges_)
        if (Overlaps(range, other)) free = false;
    if (free) merges_.push_back(range);
    for (int r = firstRow; r <= (free ? lastRow : firstRow); ++r)
        for (int c = firstColumn; c <= (free ? lastColumn : firstColumn); ++c) {
            Cell& cell = At(r, c);
            cell.Text = r == firstRow && c == firstColumn ? text : QString();
            cell.Horizontal = horizontal;
            cell.Vertical = vertical;
            cell.TextFormat = textFormat;
            cell.Written = true;
        }
}

void TXlsxSheet::Outline(int firstColumn, int firstRow, int lastRow, int lastColumn) {
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) {
            uint8_t borders = 0;
            if (c == firstColumn) borders |= 1;
            if (r == firstRow) borders |= 2;
            if (r == lastRow) borders |= 4;
            if (c == lastColumn) borders |= 8;
            if (borders) At(r, c).Borders |= borders;
        }
}

bool TXlsxSheet::Save(const QString& fileName) const {
    const QFileInfo target(fileName);
    // Made with the mode any new file of the user gets, as the workbook
    // keeps the mode of the file it is written into.
    const QString temporary = CreateFileBeside(target.absoluteFilePath());
    if (temporary.isEmpty()) return false;
    const QByteArray path = QFile::encodeName(temporary);

    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook) {
        QFile::remove(temporary);
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    bool ok = sheet != nullptr;
    std::map<std::tuple<int, int, bool, int>, lxw_format*> formats;
    auto formatOf = [&](const Cell& cell) {
        const auto key = std::make_tuple(int(cell.Horizontal), int(cell.Vertical), cell.TextFormat,
                                         int(cell.Borders));
        auto found = formats.find(key);
        if (found != formats.end()) return found->second;
        lxw_format* format = workbook_add_format(workbook);
        if (cell.Horizontal != TXlsxAlign::None)
            format_set_align(format, HorizontalOf(cell.Horizontal));
        if (cell.Vertical != TXlsxAlign::None) format_set_align(format, VerticalOf(cell.Vertical));
        if (cell.TextFormat) format_set_num_format(format, "@");
        if (cell.Borders & 1) format_set_left(format, LXW_BORDER_THIN);
        if (cell.Borders & 2) format_set_top(format, LXW_BORDER_THIN);
        if (cell.Borders & 4) format_set_bottom(format, LXW_BORDER_THIN);
        if (cell.Borders & 8) format_set_right(format, LXW_BORDER_THIN);
        formats[key] = format;
        return format;
    };
    for (const auto& [columns, width] : widths_)
        if (ok)
            ok = worksheet_set_column(sheet, lxw_col_t(columns.first), lxw_col_t(columns.second),
                                      width, nullptr) == LXW_NO_ERROR;
    for (const Range& range : merges_) {
        if (!ok) break;
        const Cell& first = cells_.at({range.FirstRow, range.FirstColumn});
        ok = worksheet_merge_range(sheet, lxw_row_t(range.FirstRow - 1),
                                   lxw_col_t(range.FirstColumn), lxw_row_t(range.LastRow - 1),
                                   lxw_col_t(range.LastColumn), first.Text.toUtf8().constData(),
                                   formatOf(first)) == LXW_NO_ERROR;
    }
    // Every cell again with its own format, so that outlines reach the
    // cells inside merged ranges too.
    for (const auto& [place, cell] : cells_) {
        if (!ok) break;
        const lxw_row_t row = lxw_row_t(place.first - 1);
        const lxw_col_t column = lxw_col_t(place.second);
        lxw_format* format = formatOf(cell);
        lxw_error error = cell.Text.isEmpty()
                              ? worksheet_write_blank(sheet, row, column, format)
                              : worksheet_write_string(sheet, row, column,
                                                       cell.Text.toUtf8().constData(), format);
        ok = error == LXW_NO_ERROR;
    }
    // The workbook is closed (and its memory freed) on every path.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    if (!ok || !closed) {
        QFile::remove(temporary);
        return false;
    }
    return ReplaceWithFile(temporary, target.absoluteFilePath());
}

// The workbook module: worksheets written through libxlsxwriter.
#include "XlsxSheetModule.h"

#include <map>
#include <tuple>
#include <xlsxwriter.h>

namespace {

// Top says nothing about the horizontal direction and falls to no alignment, as None does.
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

// Left and Right have no vertical meaning and give no alignment here.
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

// Once the workbook exists, a failure only clears ok and skips the remaining steps; control still
// reaches the close at the end. An early return in between would leak the workbook.
bool WriteWorkbook(const QByteArray& path, const TXlsxSheet& sheet) {
    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook) return false;
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
    bool ok = worksheet != nullptr;
    // One format for each distinct mix of alignments, text flag and borders, shared by all cells
    // that have it. The formats belong to the workbook and are freed with it, so the map holds
    // plain pointers.
    std::map<std::tuple<int, int, bool, int>, lxw_format*> formats;
    auto formatOf = [&](const TXlsxSheet::Cell& cell) {
        const auto key = std::make_tuple(int(cell.Horizontal), int(cell.Vertical), cell.TextFormat,
                                         int(cell.Borders));
        auto found = formats.find(key);
        if (found != formats.end()) return found->second;
        lxw_format* format = workbook_add_format(workbook);
        if (cell.Horizontal != TXlsxAlign::None)
            format_set_align(format, HorizontalOf(cell.Horizontal));
        if (cell.Vertical != TXlsxAlign::None) format_set_align(format, VerticalOf(cell.Vertical));
        // "@" is the spreadsheet's text format: an entry such as 007 is kept as typed and not
        // turned into a number.
        if (cell.TextFormat) format_set_num_format(format, "@");
        if (cell.Borders & 1) format_set_left(format, LXW_BORDER_THIN);
        if (cell.Borders & 2) format_set_top(format, LXW_BORDER_THIN);
        if (cell.Borders & 4) format_set_bottom(format, LXW_BORDER_THIN);
        if (cell.Borders & 8) format_set_right(format, LXW_BORDER_THIN);
        formats[key] = format;
        return format;
    };
    for (const auto& [columns, width] : sheet.Widths())
        if (ok)
            ok = worksheet_set_column(worksheet, lxw_col_t(columns.first),
                                      lxw_col_t(columns.second), width, nullptr) == LXW_NO_ERROR;
    for (const TXlsxSheet::Range& range : sheet.Merges()) {
        if (!ok) break;
        // at() throws for a missing cell. TXlsxSheet::Merge keeps this from happening, as it
        // writes the first cell of every range it records.
        const TXlsxSheet::Cell& first = sheet.Cells().at({range.FirstRow, range.FirstColumn});
        // Rows count from 1 in the sheet and from 0 in the library, so row 1 is passed as 0;
        // columns count from 0 in both.
        ok = worksheet_merge_range(worksheet, lxw_row_t(range.FirstRow - 1),
                                   lxw_col_t(range.FirstColumn), lxw_row_t(range.LastRow - 1),
                                   lxw_col_t(range.LastColumn), first.Text.toUtf8().constData(),
                                   formatOf(first)) == LXW_NO_ERROR;
    }
    // Every cell again with its own format, so that outlines reach the
    // cells inside merged ranges too.
    for (const auto& [place, cell] : sheet.Cells()) {
        if (!ok) break;
        const lxw_row_t row = lxw_row_t(place.first - 1);
        const lxw_col_t column = lxw_col_t(place.second);
        lxw_format* format = formatOf(cell);
        // A cell without text is written as a blank, which still carries its format; this is how a
        // border shows on an empty cell.
        lxw_error error = cell.Text.isEmpty()
                              ? worksheet_write_blank(worksheet, row, column, format)
                              : worksheet_write_string(worksheet, row, column,
                                                       cell.Text.toUtf8().constData(), format);
        ok = error == LXW_NO_ERROR;
    }
    // The workbook is closed (and its memory freed) on every path.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    // The library assembles the file while closing, so an error such as a full disk may appear
    // only there; both results count.
    return ok && closed;
}

class TXlsxWriterSheet final : public TXlsxSheetModule {
public:
    bool Write(const QByteArray& path, const TXlsxSheet& sheet) const override {
        return WriteWorkbook(path, sheet);
    }
};

} // namespace

// The entry ProgramModule() looks for.
extern "C" Q_DECL_EXPORT void* QuilbaXlsxSheet() {
    // Lives until the program ends, so the caller must not delete the pointer. The cast to the
    // base class comes before the conversion to void*, because the caller turns it back into a
    // TXlsxSheetModule*.
    static TXlsxWriterSheet module;
    return static_cast<TXlsxSheetModule*>(&module);
}

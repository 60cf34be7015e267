/*
 * Collects one worksheet in memory and has a module loaded at run time turn it into a file. Write,
 * Merge and Outline all fill one map of cells keyed by row and column, so the text and the borders
 * of a cell can be set in either order. Save passes the whole sheet to the module together with a
 * temporary file beside the target, and replaces the target only after the module reports success.
 */
#include "XlsxSheet.h"

#include "ProgramModule.h"
#include "SaveFile.h"
#include "XlsxSheetModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Both ends of a range belong to it, so rows 1 to 3 and rows 3 to 5 overlap when their columns
// meet as well.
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
    // Ordered before the limits are tested, so that the test below sees the smallest row and
    // column.
    if (firstRow > lastRow) std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
    if (firstRow < 1 || firstColumn < 0) return;
    const Range range{firstRow, firstColumn, lastRow, lastColumn};
    // A range of one cell is never recorded as a merge; it becomes a plain cell.
    bool free = firstRow != lastRow || firstColumn != lastColumn;
    for (const Range& other : merges_)
        if (Overlaps(range, other)) free = false;
    if (free) merges_.push_back(range);
    // A recorded range gets an entry for each of its cells, with the text in the first one alone.
    // The module looks up that first cell for every recorded range, so the entry has to exist.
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
            // Inner cells are skipped and get no entry. The borders are added to those of earlier
            // outlines; a rectangle of one cell gets 1 + 2 + 4 + 8 = 15.
            if (borders) At(r, c).Borders |= borders;
        }
}

bool TXlsxSheet::Save(const QString& fileName) const {
    // libxlsxwriter is loaded with the first workbook written.
    QString error;
    const auto* module = ProgramModule<TXlsxSheetModule>(kXlsxSheetModule, kXlsxSheetEntry, error);
    if (!module) return false;
    const QFileInfo target(fileName);
    // Made with the mode any new file of the user gets, as the workbook
    // keeps the mode of the file it is written into.
    const QString temporary = CreateFileBeside(target.absoluteFilePath());
    if (temporary.isEmpty()) return false;
    if (!module->Write(QFile::encodeName(temporary), *this)) {
        QFile::remove(temporary);
        return false;
    }
    return ReplaceWithFile(temporary, target.absoluteFilePath());
}

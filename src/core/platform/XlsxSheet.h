#pragma once
// One worksheet of a spreadsheet workbook (.xlsx) built in memory and
// written in one go: texts in cells and merged ranges, their alignment, the
// text number format and outlines around rectangles. Rows count from 1 as
// the spreadsheet shows them, columns from 0 (A).
#include <QString>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

enum class TXlsxAlign : uint8_t { None, Left, Center, Right, Top };

class TXlsxSheet {
public:
    // Column widths in characters for columns first to last.
    void SetColumnWidth(int first, int last, double width);
    void Write(int row, int column, const QString& text, TXlsxAlign horizontal, TXlsxAlign vertical,
               bool textFormat);
    // A merged range; a range overlapping one already merged is written
    // into its first cell alone.
    void Merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
               TXlsxAlign horizontal, TXlsxAlign vertical, bool textFormat);
    // Thin lines around the rectangle; its inner lines are not drawn.
    void Outline(int firstColumn, int firstRow, int lastRow, int lastColumn);

    // Writes the workbook beside the file and puts it in the file's place
    // only when it is whole: on any failure the file that was there stays
    // as it was. False on a failure.
    bool Save(const QString& fileName) const;

    struct Cell {
        QString Text;
        TXlsxAlign Horizontal = TXlsxAlign::None;
        TXlsxAlign Vertical = TXlsxAlign::None;
        bool TextFormat = false;
        uint8_t Borders = 0; // 1 left, 2 top, 4 bottom, 8 right
        bool Written = false;
    };
    struct Range {
        int FirstRow, FirstColumn, LastRow, LastColumn;
    };
    const std::map<std::pair<int, int>, Cell>& Cells() const { return cells_; }
    const std::vector<Range>& Merges() const { return merges_; }
    // Column ranges (first, last) and their widths, in the order set.
    const std::vector<std::pair<std::pair<int, int>, double>>& Widths() const { return widths_; }

private:
    Cell& At(int row, int column) { return cells_[{row, column}]; }

    std::map<std::pair<int, int>, Cell> cells_;
    std::vector<Range> merges_;
    std::vector<std::pair<std::pair<int, int>, double>> widths_;
};

#pragma once
// The C-type product data sheet of one design: header and footer line, the
// Top table of order and fabric values, the warp and weft yarn tables, the
// warp and weft stripe views, the totals and the Draft, Peg and Note texts,
// plus what the sheet editor measures for drawing. Nearly everything is text;
// numbers are read from the texts where they are needed. Every plan owns one
// sheet; the design file keeps its persistent part in the product data block.
#include "ErrorCode.h"
#include "StringTable.h"
#include "YarnArrangeProductData.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BinaryReader;
class BinaryWriter;
class TXlsxSheet;
class TYarnArrange;

// "#,##0.00": two decimals after a point, thousands separated by commas,
// whatever the user's locale, so that the sheet reads the same everywhere.
QString FormatShare(double value);

// One yarn a side's repeat uses: its code and its threads over the repeat.
struct TSheetYarnUsage {
    uint16_t Code = 0;
    int32_t Threads = 0;
};

// The product data block's versions: the current form stores every text as
// UTF-16; from 100 below 110 most texts were 8-bit in the system code page.
inline constexpr int32_t kProductDataBlockVersion = 110;
inline constexpr int32_t kProductDataOldestVersion = 100;
// Plan blocks of this version and later end with a product data block; the
// "V10.0" form (plan block 250) carries none.
inline constexpr uint16_t kProductDataPlanVersion = 260;
inline constexpr bool PlanBlockHasProductData(uint16_t planVersion) {
    return planVersion >= kProductDataPlanVersion;
}
// The product data reader's status for a stored Top, Peg/Note or header list
// longer than the sheet's list (23, 2, 10 texts). Unlike every other failure
// of the block, which leaves the sheet as it was and the design opening, it
// fails the whole design read.
inline constexpr ErrorCode kProductDataListTooLong = 0x10000001;

class TProductDataCtype {
public:
    static constexpr int kTopTextCount = 23;
    static constexpr int kHeaderTextCount = 10;
    static constexpr int kCaptionCount = 44;
    static constexpr int kTopWidthCount = 18 + 3;
    static constexpr int kYarnColumns = 12;
    // Top texts of the two numeric cells (row 2, columns 2 and 3), extra
    // warp ends that count in the warp total; a cell takes whole numbers
    // from 0 up.
    static constexpr int kFirstExtraEnds = 21;
    static constexpr int kSecondExtraEnds = 22;

    TProductDataCtype();
    TProductDataCtype(const TProductDataCtype&) = delete;
    TProductDataCtype& operator=(const TProductDataCtype&) = delete;

    // ---- Stored in the design file

    // The values of the Top table's cells (mapping: GetTopCellText).
    QStringList TopTexts;
    // Item 0 the Peg text, item 1 the Note text.
    QStringList PegNoteTexts;
    // One text per pick: the lifted shafts; rebuilt from the design, never
    // stored.
    QStringList PegLines;
    // By the tag of the editor's fields: 0 title, 1 production number, 2 due
    // date, 3 buyer, 4 order number, 5 evaluation, 6 re-evaluation, 7 writer,
    // 8 date; text 9 has no field.
    QStringList HeaderTexts;
    QString DraftText;
    TYarnUsageLines WarpYarns;
    TYarnUsageLines WeftYarns;
    // None until the arrangement has been analysed or a file brought them.
    std::unique_ptr<YarnArrangeProductData> WarpArrange;
    std::unique_ptr<YarnArrangeProductData> WeftArrange;
    int32_t WarpTotal = 0;
    int32_t WeftTotal = 0;

    // ---- Rebuilt at run time

    // Section "ProductDataTypeCForm": the sheet's captions by number.
    TStringTable Strings;
    // The editor's default column width and row height of its Top table, in
    // pixels; the drawing needs them.
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    // The editor's table font, copied in by the editor.
    QFont Font;
    // Entry n - 1: pixel width of caption n.
    std::array<int32_t, kCaptionCount> CaptionWidths{};
    // Entries 6 * row + group, then one extra entry per Top row.
    std::array<int32_t, kTopWidthCount> TopTextWidths{};
    // Pixel widths of the yarn table cells, entry 12 * line + column.
    std::vector<int32_t> WarpCellWidths;
    std::vector<int32_t> WeftCellWidths;

    // ---- Defaults and cells. Side 0 is the warp, any other value the weft.

    // Fills an empty Top list with 23 texts " " and an empty header list with
    // 10; a list that holds any text stays as it is.
    void MakeDefaultTexts();

    // Stores a Top text by index (index != -1) or by the cell (column 0-23,
    // row 0-2). False when a caption cell is refused, when a numeric cell is
    // given (whether stored or not: the warp total may have changed) or when
    // the index lies outside the list.
    bool SetTopCellText(int column, int row, int index, const QString& text);
    // The Top text of an index (index != -1) or shown by a cell; empty
    // outside the list.
    QString GetTopCellText(int column, int row, int index) const;

    // A yarn table cell (row 2 + line, column mod 12). False when nothing is
    // stored for a row beyond the lines, and when other cells may have
    // changed (a new name or colour text was copied to the other side).
    bool SetYarnWeightCellText(int side, int column, int row, const QString& text);
    QString GetYarnWeightCellText(int side, int column, int row) const;
    // The line's colour for column mod 12 = 1, else white.
    int32_t GetYarnWeightCellColor(int side, int column, int row) const;

    void SetPegText(const QString& text);
    QString GetPegText() const;
    // The Note is memo text 1; a " " stands in for a missing Peg text.
    void SetNoteText(const QString& text);
    QString GetNoteText() const;

    // A new yarn table width table of n zero entries (n below 0 counts 0).
    void AllocWidthTable(int side, int n);
    int32_t WidthCount(int side) const;

    // WarpTotal = the warp lines' threads plus the extra ends; every warp
    // line's share is computed again from it.
    void UpdateWarpTotal();
    // The extra ends as the warp total counts them: the two numeric Top
    // cells as whole numbers, a blank or a count below 0 as none.
    int64_t ExtraEnds() const;
    // The Total row's share of a side: the sum of the shares the side's
    // lines (and, for the warp, its extra ends) have of its total, "100"
    // when they make the whole, "0" for a total of 0.
    QString ShareTotalText(int side) const;

    // After the user renamed a line of the side's yarn table: every stripe
    // column of that yarn code on both sides and the other side's lines of
    // the same number take the name. False, and nothing changed, when the
    // number is no whole number.
    bool ChangeYarnName(int side, const QString& number, const QString& name);
    // After a change of Texts[0]: the other side's lines of the same number
    // take the text.
    void ChangeYarnDetail(int side, const QString& number, const QString& text);

    // The same operations under the names the sheet drawing and the product
    // data dialogs use.
    bool SetTopText(int column, int row, int index, const QString& text) {
        return SetTopCellText(column, row, index, text);
    }
    QString GetTopText(int column, int row, int index) const {
        return GetTopCellText(column, row, index);
    }
    bool SetYarnCell(int side, int column, const QString& text, int gridRow) {
        return SetYarnWeightCellText(side, column, gridRow, text);
    }
    QString GetYarnCell(int side, int column, int row) const {
        return GetYarnWeightCellText(side, column, row);
    }
    int32_t GetYarnColor(int side, int column, int row) const {
        return GetYarnWeightCellColor(side, column, row);
    }
    bool SyncYarnCodeText(int side, const QString& number, const QString& name) {
        return ChangeYarnName(side, number, name);
    }
    void SyncYarnColorText(int side, const QString& number, const QString& text) {
        ChangeYarnDetail(side, number, text);
    }

    TYarnUsageLines& Yarns(int side) { return side == 0 ? WarpYarns : WeftYarns; }
    const TYarnUsageLines& Yarns(int side) const { return side == 0 ? WarpYarns : WeftYarns; }

    // ---- Filling from the design

    // The Peg lines become the pick texts given (the lifted shafts of each
    // pick); the Peg text lays them out numbered in pairs, two columns of
    // two lines at a time, lined up with tabs. True.
    bool LoadPeg(const QStringList& pickLines);
    // The Peg lines numbered in pairs for the spreadsheet: blanks, no tabs,
    // one LF after each.
    QString GetPegSheetText() const;
    // The Note text with its CR characters removed.
    QString GetNoteSheetText() const;
    // Rebuilds the side's yarn lines from the yarns its repeat uses, in
    // order of first use, with their colours from the arrangement's slots
    // and their shares of the side's total. With overwrite off a side that
    // has lines keeps them as they are.
    void LoadYarnInformation(int side, bool overwrite, const std::vector<TSheetYarnUsage>& usage,
                             const TYarnArrange* arrange);
    // The warp and weft stripe views from the arrangement's rows; without
    // force nothing changes when both exist. Without an arrangement both
    // views are empty.
    void AnalyzeYarnArrange(bool force, const TYarnArrange* arrange);

    // ---- The spreadsheet workbook

    // Writes the sheet as a workbook; an existing file is replaced only by a
    // whole workbook. False after a failure, which the user has been told.
    bool SaveExcelFile(const QString& fileName) const;
    // The worksheet's sections top to bottom, each answering its last row.
    void BuildExcelSheet(TXlsxSheet& sheet) const;
    int32_t WriteSheetTitle(TXlsxSheet& sheet) const;
    int32_t WriteSheetTopTable(TXlsxSheet& sheet) const;
    // The warp (side 0, with the draft rows) or weft stripe table.
    int32_t WriteSheetStripes(TXlsxSheet& sheet, int side, int32_t first, int32_t rows) const;
    int32_t WriteSheetYarnWeights(TXlsxSheet& sheet, int32_t first) const;
    int32_t WriteSheetPegNote(TXlsxSheet& sheet, int32_t first) const;
    int32_t WriteSheetFooter(TXlsxSheet& sheet, int32_t first) const;

    // ---- The product data block at the end of the plan block

    // Writes the block in the current form at the file's position. 0, or
    // 0x40000105 (logged) when a write fails or the sheet holds what the
    // block cannot carry.
    ErrorCode SaveToFile(BinaryWriter& file) const;
    // Reads a block of version 100 to 110 at the file's position. The block
    // is taken whole or not at all: on a failure (logged) the sheet is as it
    // was: 0x40000104 for a short or bad block, kProductDataListTooLong for
    // a stored list longer than the sheet's. The texts replace the Top,
    // Peg/Note and header texts at their positions, the yarn lines are
    // appended, a stored stripe view (any flag but 0) replaces the sheet's.
    ErrorCode LoadFromFile(BinaryReader& file);
};

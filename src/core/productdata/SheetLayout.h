#pragma once
// The tables of the C-type product sheet as boxes over a grid of 24
// columns: which cells merge into one area, what each area shows, on which
// ground and how its text is set. The sheet editor and the printed sheet
// paint the same boxes, so the two always agree.
#include <QString>
#include <cstdint>
#include <vector>

class TProductDataCtype;

enum class TSheetFill : uint8_t { White, Face, Color };
enum class TSheetTextFormat : uint8_t {
    Centered,      // one line, centred both ways
    Wrapped,       // broken at words, centred from the top
    Left,          // one line, left, centred vertically
    LeftTop,       // left and top, tabs expanded
    LeftTopWrapped // left and top, broken at words, tabs expanded
};

struct TSheetBox {
    int Column = 0;
    int Row = 0;
    int ColumnSpan = 1;
    int RowSpan = 1;
    TSheetFill Fill = TSheetFill::White;
    int32_t FillColor = 0xFFFFFF; // 0x00BBGGRR, for TSheetFill::Color
    int32_t TextColor = 0;        // 0x00BBGGRR
    QString Text;
    TSheetTextFormat Format = TSheetTextFormat::Centered;
};

struct TSheetTable {
    static constexpr int kColumns = 24;
    int Rows = 0;
    std::vector<TSheetBox> Boxes;

    // The box that starts at or covers the cell, or null.
    const TSheetBox* BoxAt(int column, int row) const;
};

// Recorded widths above these many pixels break a text into lines.
inline constexpr int kTopWrapWidth = 112;
inline constexpr int kTableWrapWidth = 59;

// Stripe tables: 22 stripes to a band of five rows.
int SheetBandCount(int itemCount);
// Lines of a memo text: its carriage returns, plus one when it is not empty.
int SheetTextLines(const QString& text);

TSheetTable LayoutTopTable(const TProductDataCtype& sheet);
TSheetTable LayoutStripeTable(const TProductDataCtype& sheet, int side);
TSheetTable LayoutYarnWeightTable(const TProductDataCtype& sheet);
TSheetTable LayoutPegNoteTable(const TProductDataCtype& sheet);

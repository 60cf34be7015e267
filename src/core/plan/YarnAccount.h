#pragma once
// The yarn consumption table of a design: for each yarn letter (slot A ... H)
// and colourway, the summed stripe width and thread count one pass of the
// warp or weft arrangement uses, read from the plan's walk every time.
#include <QString>
#include <array>
#include <cstdint>

class TPlan;

inline constexpr double kCmPerInch = 2.54;

struct YarnAccountLetter {
    double Length = 0.0; // inches, or centimetres when asked
    int32_t Threads = 0;
};
using YarnAccountTotals = std::array<YarnAccountLetter, 8>;

// The letters' totals of one side (0 warp, 1 weft); lengths in centimetres
// when inCm is set. Thread counts are summed whole.
YarnAccountTotals YarnAccountSideTotals(TPlan& plan, int side, bool inCm);

// The text of a data cell of the table: columns 3L, 3L + 1, 3L + 2 of letter
// L give "0", the length ("%.2f") and the thread count of code L x 8 + row
// (row 1 ... 8).
QString YarnAccountCellText(TPlan& plan, int column, int row, int side, bool inCm);

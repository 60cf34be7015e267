/*
 * Adds up the lengths and thread counts that the plan's GetYarnAmount reports, once as totals for
 * a letter and once as the text of a single cell. Both ask by the code letter * 8 + colourway, so
 * letter 2 with colourway 3 is code 19.
 */
#include "YarnAccount.h"

#include "Formats.h"
#include "Plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t TruncThreads(double value) {
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // The clamp comes before the cast because an int32_t cannot hold every double: 7.9 gives 7 and
    // 3e9 gives 2147483647.
    return int32_t(std::clamp(std::trunc(value), -kMax, kMax));
}

} // namespace

YarnAccountTotals YarnAccountSideTotals(TPlan& plan, int side, bool inCm) {
    YarnAccountTotals totals{};
    for (int letter = 0; letter < 8; ++letter) {
        YarnAccountLetter& total = totals[size_t(letter)];
        for (int colorway = 1; colorway <= 8; ++colorway) {
            const auto code = uint16_t(letter * 8 + colorway);
            total.Length += plan.GetYarnAmount(side, code, 0);
            // Cut to a whole number after each colourway, so 1.6 and 1.6 add up to 2, not 3.
            total.Threads = TruncThreads(total.Threads + plan.GetYarnAmount(side, code, 1));
        }
        if (inCm) total.Length *= kCmPerInch;
    }
    return totals;
}

QString YarnAccountCellText(TPlan& plan, int column, int row, int side, bool inCm) {
    const int letter = column / 3;
    const int kind = column % 3;
    const auto code = uint16_t(letter * 8 + row);
    if (kind == 1) {
        double length = plan.GetYarnAmount(side, code, 0);
        if (inCm) length *= kCmPerInch;
        return FormatFixed(length, 2);
    }
    if (kind == 2) return QString::number(TruncThreads(plan.GetYarnAmount(side, code, 1)));
    return QStringLiteral("0");
}

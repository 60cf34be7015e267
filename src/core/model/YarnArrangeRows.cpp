/*
 * Derives the dependent values of arrangement rows, tests and removes rows by yarn code, and
 * recolours dyed yarn pictures, keeping no state between calls. Width, thread count and density
 * are tied together through RecalcRow, which ResetSlotDensities also runs after writing a new
 * density. Rows refer to yarns only by code, so the ready test and the slot functions decode each
 * code to reach its slot. For dyeing, RedyePixels needs the mean of the same source picture, as
 * MeanDyeColor computes it.
 */
#include "YarnArrangeRows.h"

#include "Tclrutil.h"
#include "YarnArrange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t ClampThreads(double value) {
    // NaN and values beyond 32 bits come from absurd typed values; the grid
    // shows the limit instead of an undefined conversion.
    if (!(value == value)) return 0;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    return int32_t(std::clamp(std::trunc(value), kMin, kMax));
}

// The sum is held at the 32-bit limits after every addition, so a running total stays small enough
// that adding the next 64-bit product cannot overflow.
int32_t AddClamped(int64_t total, int64_t add) {
    const int64_t sum = total + add;
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Adding 0.5 before the truncation rounds positive values to the nearest thread: 60 per inch x
// 1.26 inches gives 75.6, then 76.1, so 76. The width itself is not adjusted to the rounded count.
void ThreadsFromWidth(YarnArrayRow& row) {
    row.ThreadCount = ClampThreads(row.DensityPerInch * row.StripeWidth + 0.5);
}

void WidthFromThreads(YarnArrayRow& row) {
    row.StripeWidth = row.DensityPerInch == 0.0 ? 0.0 : row.ThreadCount / row.DensityPerInch;
}

} // namespace

void RecalcRow(YarnArrayRow& row, int field, int inputMode) {
    switch (field) {
    case yfWidth:
        ThreadsFromWidth(row);
        break;
    case yfThreads:
        WidthFromThreads(row);
        break;
    case yfDensity:
        // With 80 threads over 2 inches, a density changed from 40 to 50 gives 100 threads in
        // Length mode, or a width of 1.6 in Yarns mode. Any mode other than imLength acts as
        // Yarns.
        inputMode == imLength ? ThreadsFromWidth(row) : WidthFromThreads(row);
        break;
    default:
        break;
    }
}

YarnSideTotals SideTotals(const TYarnRowList& rows) {
    YarnSideTotals totals;
    int64_t threads = 0;
    int lastCenter = -1;
    auto add = [&](const YarnArrayRow& row) {
        totals.Width += row.RepeatCount * row.StripeWidth;
        threads = AddClamped(threads, int64_t(row.ThreadCount) * row.RepeatCount);
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        add(rows[size_t(i)]);
        if (rows[size_t(i)].RepeatMode != rmCenter) continue;
        // Normal rows in the span are passed over without ending it. Widths 1 Normal, 2 Reverse, 3
        // Center total 1 + 2 + 3 + 2 = 8; Reverse rows with no later Center count once.
        for (int j = lastCenter + 1; j < i; ++j)
            if (rows[size_t(j)].RepeatMode == rmReverse) add(rows[size_t(j)]);
        lastCenter = i;
    }
    totals.Threads = int32_t(threads);
    return totals;
}

uint8_t ClickedRepeatMode(const TYarnRowList& rows, int index) {
    if (index < 0 || index >= int(rows.size())) return rmNormal;
    const uint8_t mode = rows[size_t(index)].RepeatMode;
    if (index == 0) return mode == rmNormal ? rmReverse : rmNormal;
    uint8_t next = mode;
    switch (rows[size_t(index) - 1].RepeatMode) {
    case rmNormal:
    case rmReverse:
        next = mode == rmNormal ? rmReverse : mode == rmReverse ? rmCenter : rmNormal;
        break;
    case rmCenter:
        next = mode == rmNormal ? rmReverse : rmNormal;
        break;
    default:
        break;
    }
    // Center is skipped when the row below already is one, so a Reverse row goes straight to
    // Normal. The row below is not changed.
    if (next == rmCenter && index + 1 < int(rows.size()) &&
        rows[size_t(index) + 1].RepeatMode == rmCenter)
        next = rmNormal;
    return next;
}

bool IsYarnCodeInUse(const TYarnArrange& arrange, int code) {
    const int slot = YarnCodeSlot(code);
    if (slot < 0) return false;
    const TYarnChoice& choice = arrange.Slots[size_t(slot)];
    if (!choice.HasYarn()) return false;
    const int colorway = YarnCodeColorway(code);
    return choice.Yarn->Dyed ? colorway == 0 : choice.HasColorway(colorway);
}

bool IsSideReady(const TYarnArrange& arrange, int side) {
    if (side < 0 || side >= kYarnSideCount) return false;
    const TYarnRowList& rows = arrange.Rows[size_t(side)];
    // all_of is true for an empty range, so a side without rows has to be rejected first.
    if (rows.empty()) return false;
    return std::all_of(rows.begin(), rows.end(), [&](const YarnArrayRow& row) {
        return IsYarnCodeInUse(arrange, row.YarnCode) && row.StripeWidth != 0.0 &&
               row.ThreadCount != 0;
    });
}

void ResetSlotDensities(TYarnArrange& arrange, int slot, int inputMode) {
    if (slot < 0 || slot >= kYarnSlotCount) return;
    const double density = arrange.Slots[size_t(slot)].FullDensity;
    for (TYarnRowList& rows : arrange.Rows)
        for (YarnArrayRow& row : rows) {
            if (YarnCodeSlot(row.YarnCode) != slot) continue;
            row.DensityPerInch = density;
            // The density must be stored before this call, which reads it from the row. A full
            // density of 0 leaves width 0 in Yarns mode or 0 threads in Length mode, and
            // IsSideReady then refuses the side.
            RecalcRow(row, yfDensity, inputMode);
        }
}

int DeleteSlotRows(TYarnArrange& arrange, int side, int slot, bool keepFirst) {
    if (side < 0 || side >= kYarnSideCount) return 0;
    TYarnRowList& rows = arrange.Rows[size_t(side)];
    const auto before = rows.size();
    std::erase_if(rows, [&](const YarnArrayRow& row) {
        if (YarnCodeSlot(row.YarnCode) != slot) return false;
        return !(keepFirst && row.YarnCode == MakeYarnCode(slot, 0));
    });
    return int(before - rows.size());
}

int AdvanceColorIndex(int index) {
    ++index;
    // 251 steps to 252 and wraps to 2; an index below the range, such as -1, also lands on 2.
    return index > kLastColorwayEntry || index < kFirstColorwayEntry ? kFirstColorwayEntry : index;
}

uint32_t MeanDyeColor(const std::vector<uint16_t>& source) {
    uint64_t r = 0, g = 0, b = 0, count = 0;
    for (uint16_t v : source) {
        if (v & kEmptyDyedPixel) continue;
        const uint32_t rgb = UnpackColor555(v);
        r += (rgb >> 16) & 0xFF;
        g += (rgb >> 8) & 0xFF;
        b += rgb & 0xFF;
        ++count;
    }
    // A picture without a coloured pixel has no mean; black stands for it.
    if (count == 0) return 0;
    return PackRGB(uint8_t(r / count), uint8_t(g / count), uint8_t(b / count));
}

void RedyePixels(const std::vector<uint16_t>& source, uint32_t mean, uint32_t chosen,
                 std::vector<uint8_t>& pixels) {
    uint8_t mr, mg, mb, cr, cg, cb;
    UnpackRGB(mean, mr, mg, mb);
    UnpackRGB(chosen, cr, cg, cb);
    // These offsets are subtracted below, which moves the mean onto the chosen colour. With mean
    // red 100 and chosen red 140, dr is -40: a source red of 120 becomes 160, and 230 is held at
    // 255.
    const int dr = int16_t(mr - cr), dg = int16_t(mg - cg), db = int16_t(mb - cb);
    const size_t count = std::min(source.size(), pixels.size() / 2);
    for (size_t i = 0; i < count; ++i) {
        // Reading the source rather than the current pixels keeps repeated redyeing from
        // accumulating shifts and clamping losses.
        const uint16_t v = source[i];
        if (v & kEmptyDyedPixel) continue;
        const uint32_t rgb = UnpackColor555(v);
        const int r = std::clamp(int((rgb >> 16) & 0xFF) - dr, 0, 255);
        const int g = std::clamp(int((rgb >> 8) & 0xFF) - dg, 0, 255);
        const int b = std::clamp(int(rgb & 0xFF) - db, 0, 255);
        const uint16_t packed = PackColor555(uint32_t(r << 16 | g << 8 | b));
        pixels[2 * i] = uint8_t(packed & 0xFF);
        pixels[2 * i + 1] = uint8_t(packed >> 8);
    }
}

void FollowColorway(TYarnData& yarn, const std::vector<TGradeColor>& colorway) {
    // Stops at the shorter of the two lists, so surplus yarn colours keep their values. Shade 0
    // must exist for each colour visited, since its pointer is dereferenced.
    for (int j = 0; j < yarn.GradeCount() && j < int(colorway.size()); ++j)
        yarn.GradeColors[size_t(j)].SetColor(*colorway[size_t(j)].GetShade(0), 0);
}

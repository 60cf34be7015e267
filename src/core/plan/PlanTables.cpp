// Yarn tables and repeat fitting: whole-pixel widths for the rows of a side,
// the remainder spreading that makes a repeat's whole pixels add up to its
// real width, the per-group and per-stripe width tables, and the number of
// yarn repeats that one simulated repeat holds.
#include "Plan.h"
#include "PlanMath.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// TKnapsack

TKnapsack::TKnapsack(int32_t count)
    : items(size_t(std::max(count, 0)), 0), itemCount(std::max(count, 0)),
      chosen(size_t(std::max(count, 0)), 0) {}

// Negative values become 0, because the search stops as soon as the rest falls below the offset
// and so relies on items that never raise it.
void TKnapsack::SetItem(int32_t index, int32_t value) {
    if (index >= 0 && index < itemCount) items[size_t(index)] = std::max(value, 0);
}

// Tries each item first taken, then left out, until the chosen items add up to n - offset. The
// indices are recorded while the calls return, so the deepest item comes first. The work can
// double with each item.
bool TKnapsack::Solve(int64_t rest, int32_t index) {
    if (rest == offset) return true;
    if (rest < offset || index == itemCount) return false;
    if (Solve(rest - items[size_t(index)], index + 1)) {
        if (chosenCount < itemCount) chosen[size_t(chosenCount++)] = index;
        return true;
    }
    return Solve(rest, index + 1);
}

void TKnapsack::SearchExhaustive(int64_t n) {
    chosenCount = 0;
    offset = 0;
    // The offset runs 0, -1, 1, -2, 2 and so on. As it stays smaller than n, the wanted sum is at
    // least 1, so a chosenCount of 0 after Solve means that nothing was found.
    while ((offset < 0 ? -offset : offset) < n) {
        Solve(n, 0);
        if (chosenCount != 0) return;
        offset = -offset;
        if (offset <= 0) offset -= 1;
    }
}

// Solve(rest, i) is true exactly when items i.. hold a subset adding up to
// t = rest - offset (t >= 0). Those suffix sets only grow as i falls, so one
// number per sum says for which i it holds: reach[t] is the largest i whose
// suffix makes t, or -1. Following the search's choices (take item i when
// the rest can still be made from i + 1 on) then gives its very subset.
void TKnapsack::Search(int64_t n) {
    // Finding nothing leaves chosenCount and offset at 0, as does an n of zero or less.
    chosenCount = 0;
    offset = 0;
    if (n <= 0 || itemCount == 0) return;
    int64_t total = 0;
    for (int32_t v : items)
        total += v;
    // The sums the offsets can ask for lie below 2n; none above the total.
    const int64_t top = std::min({n > kMaxSum ? kMaxSum : 2 * n - 1, total, kMaxSum});
    if (top < 1) return;
    std::vector<int32_t> reach(size_t(top + 1), -1);
    // The empty sum can be made from any suffix, even the one past the last item.
    reach[0] = itemCount;
    for (int32_t i = itemCount - 1; i >= 0; --i) {
        const int64_t v = items[size_t(i)];
        if (v == 0) continue; // an empty item changes no sum
        // Sums fall so that entries at t - v are still those from before item i, and the test for
        // i + 1 keeps an item from being used twice. Items {3, 5} give reach[5] = 1, then reach[8]
        // = 0 and reach[3] = 0.
        for (int64_t t = top; t >= v; --t)
            if (reach[size_t(t)] < 0 && reach[size_t(t - v)] >= i + 1) reach[size_t(t)] = i;
    }
    auto reachable = [&](int64_t t, int32_t from) {
        return t >= 0 && t <= top && reach[size_t(t)] >= from;
    };
    auto take = [&](int64_t t) {
        std::vector<int32_t> taken;
        for (int32_t i = 0; i < itemCount && t != 0; ++i) {
            // For t = 8 with items {3, 5}, item 0 is taken because 5 can be made from item 1 on,
            // then item 1 because nothing is left. Items of 0 met on the way are taken too, just
            // as Solve does.
            if (reachable(t - items[size_t(i)], i + 1)) {
                taken.push_back(i);
                t -= items[size_t(i)];
            }
        }
        // The search records the deepest item first.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            chosen[size_t(chosenCount++)] = *it;
    };
    // Offsets 0, -1, +1, -2, +2, ... while |offset| < n: the sums n, n + 1,
    // n - 1, ...; stretches where both sums lie above the table are skipped.
    for (int64_t k = 0; k < n; ++k) {
        if (n - k > top) {
            // The loop's own step adds the missing 1: with n = 100 and top = 8, k goes to 91 and
            // then 92, where n - k is 8.
            k = n - top - 1;
            continue;
        }
        if (k == 0) {
            if (reachable(n, 0)) {
                offset = 0;
                take(n);
                return;
            }
            continue;
        }
        // At equal distance the larger sum wins, as in the exhaustive search. For n = 7 and items
        // {3, 5} this gives 8 with offset -1.
        if (k <= top - n && reachable(n + k, 0)) {
            offset = -k;
            take(n + k);
            return;
        }
        if (reachable(n - k, 0)) {
            offset = k;
            take(n - k);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Yarn tables

void TPlan::MakeYarnTable(int side) {
    const TYarnRowList& rows = SideRows(side);
    if (rows.empty()) return;
    const TableKind kind = CurrentTableKind();
    std::vector<YarnTableRec>& table = yarnTable[size_t(side)];
    // One array serves two uses: record r holds the group of row r, and the first `count` records
    // hold the groups themselves. There are never more groups than rows, so it is large enough.
    table.assign(rows.size(), YarnTableRec{});
    int32_t count = 0;
    double real = 0.0, pixels = 0.0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const YarnArrayRow& row = rows[r];
        if (row.YarnCode == 0) continue;
        // A reversed row is laid there and back, so each of its repeats counts twice.
        const int64_t f = row.RepeatMode == rmReverse ? 2 : 1;
        const int64_t threads = row.ThreadCount;
        const int64_t repeat = std::max<int32_t>(row.RepeatCount, 0);
        // Correction counts threads, the other kinds count how often the stripe occurs: 10 threads
        // in a reversed row with 3 repeats give 60 or 6.
        const int64_t add =
            kind == TableKind::Correction ? f * repeat * std::max<int64_t>(threads, 0) : f * repeat;
        int32_t g = 0;
        // Correction groups rows by yarn code alone. The other kinds also compare the thread
        // count, which they keep in yarnPx.
        while (g < count &&
               !(table[size_t(g)].yarnCode == row.YarnCode &&
                 (kind == TableKind::Correction || table[size_t(g)].yarnPx == threads)))
            ++g;
        if (g < count) {
            table[size_t(g)].amount = ClampInt32(int64_t(table[size_t(g)].amount) + add);
        } else {
            // The group's widths come from the row that opens it; later rows of the group only add
            // to its amount.
            YarnTableRec& rec = table[size_t(g)];
            rec.yarnCode = row.YarnCode;
            const double density = PositiveOrZero(row.DensityPerInch);
            if (kind == TableKind::Correction) {
                rec.yarnPx = density > 0 ? ClampInt32(TruncToInt64(160.0 / density)) : 0;
            } else {
                rec.yarnPx = row.ThreadCount;
            }
            if (kind == TableKind::Exact) {
                const TYarnData* yarn = SlotYarn(yarnArrange.get(), (row.YarnCode - 1) >> 3);
                // A thread takes the larger of its own thickness and its share of the density,
                // both rounded up. At dpi 160 with thickness 2.5 and density 80 that is max(3, 2),
                // so 10 threads make 30 pixels.
                const int64_t a =
                    yarn ? CeilToInt64(dpi * 0.00625 * PositiveOrZero(yarn->Thickness)) : 0;
                const int64_t b = density > 0 ? CeilToInt64(dpi / density) : 0;
                rec.stripePx =
                    ClampStripe(SaturatingMul(std::max<int64_t>(threads, 0), std::max(a, b)));
            } else if (kind == TableKind::Knapsack) {
                // Cut to whole pixels: 10 threads at density 60 are 26.67 and become 26. What is
                // lost here is summed up below and spread afterwards.
                rec.stripePx = density > 0
                                   ? ClampStripe(TruncToInt64(
                                         double(std::max<int64_t>(threads, 0) * 160) / density))
                                   : 0;
            }
            rec.amount = ClampInt32(add);
            g = count++;
        }
        table[r].rowGroup = g;
        if (kind == TableKind::Knapsack) {
            const double density = PositiveOrZero(row.DensityPerInch);
            if (density > 0) real += double(f) * double(threads) * double(repeat) / density;
            pixels += double(table[size_t(g)].stripePx) * double(f) * double(repeat) * 0.00625;
        }
    }
    yarnTableCount[size_t(side)] = count;
    if (kind != TableKind::Knapsack || count == 0) return;
    // The pixels missing from the whole repeat, rounded. Six stripes of 10 threads at density 60
    // are 1 inch, or 160 pixels, but 6 * 26 gives only 156, so 4 are missing.
    const int64_t shortfall = TruncToInt64((real - pixels) * 160.0 + 0.5);
    TKnapsack knapsack(count);
    // One more pixel on a group's stripe widens the repeat by the group's amount, so the amounts
    // are the items to add up. In the example the only item is 6, so the stripe becomes 27 and the
    // repeat 162. A shortfall of zero or less changes nothing.
    for (int32_t g = 0; g < count; ++g)
        knapsack.SetItem(g, table[size_t(g)].amount);
    knapsack.Search(shortfall);
    for (int32_t i = 0; i < knapsack.chosenCount; ++i)
        ++table[size_t(knapsack.chosen[size_t(i)])].stripePx;
}

void TPlan::FreeYarnTable(int side) {
    if (side < 0 || side > 1) return;
    yarnTable[size_t(side)] = {};
}

// ---------------------------------------------------------------------------
// Density groups, stripes and width tables

namespace {

// The one-pass operations walk with the end rule of a current design.
class OnePassScope {
public:
    // The destructor puts the flag back on every way out, so a walk under this scope leaves the
    // plan's own setting unchanged.
    explicit OnePassScope(uint8_t& flag) : flag_(flag), saved_(flag) { flag_ = 0; }
    ~OnePassScope() { flag_ = saved_; }

private:
    uint8_t& flag_;
    uint8_t saved_;
};

} // namespace

int32_t TPlan::GetGroupCount(int side) {
    const TYarnRowList& rows = SideRows(side);
    if (rows.empty()) return 0;
    // Must be in place before StartWalk, so that the whole walk goes by the same end rule.
    OnePassScope scope(oldFileFlag);
    ArrayWalkState walk = StartWalk(side);
    double previous = -1.0;
    int64_t sum = 0;
    int32_t groups = 0;
    do {
        const YarnArrayRow& row = rows[size_t(walk.outRow)];
        // Uses the same break test as the width table builders, since their A and B are sized by
        // this count. Rows without threads open no group, and the starting -1 keeps the first row
        // from counting as a break.
        if (previous > 0 && DensityBreak(row.DensityPerInch, previous) && sum != 0) {
            ++groups;
            sum = 0;
        }
        sum += row.ThreadCount;
        previous = row.DensityPerInch;
    } while (NextArrayRow(side, walk) == 0);
    if (sum != 0) ++groups;
    return groups;
}

int32_t TPlan::GetStripeCount(int side) {
    const TYarnRowList& rows = SideRows(side);
    if (rows.empty()) return 0;
    OnePassScope scope(oldFileFlag);
    ArrayWalkState walk = StartWalk(side);
    int32_t stripes = 0;
    do {
        // Counts visits and not rows: a row the walk passes three times gives three stripes, each
        // with its own place in table C.
        if (rows[size_t(walk.outRow)].ThreadCount != 0) ++stripes;
    } while (NextArrayRow(side, walk) == 0);
    return stripes;
}

namespace {

using SideTables = std::array<std::vector<int32_t>, 2>;

// The width tables of one resolution for a side: A and B hold a value per
// density group, C one per stripe; the warp's stripe marks go with them.
void AllocTables(TPlan& plan, int side, SideTables& a, SideTables& b, SideTables& c) {
    // An unknown side or an empty row list leaves the tables as they were.
    if (side < 0 || side > 1 || plan.SideRows(side).empty()) return;
    const int32_t groups = plan.GetGroupCount(side), stripes = plan.GetStripeCount(side);
    a[size_t(side)].assign(size_t(groups), 0);
    b[size_t(side)].assign(size_t(groups), 0);
    c[size_t(side)].assign(size_t(stripes), 0);
    // Both resolutions share these marks, so allocating either set clears them until the width
    // tables are made again.
    if (side == 0) plan.warpMarks.assign(size_t(stripes), 0);
}

void FreeTables(TPlan& plan, int side, SideTables& a, SideTables& b, SideTables& c) {
    if (side < 0 || side > 1) return;
    a[size_t(side)] = {};
    b[size_t(side)] = {};
    c[size_t(side)] = {};
    if (side == 0) plan.warpMarks = {};
}

} // namespace

void TPlan::AllocWidthTables(int side) {
    AllocTables(*this, side, lowTableA, lowTableB, lowTableC);
}

void TPlan::AllocWidthTablesHigh(int side) {
    AllocTables(*this, side, highTableA, highTableB, highTableC);
}

void TPlan::FreeWidthTables(int side) {
    FreeTables(*this, side, lowTableA, lowTableB, lowTableC);
}

void TPlan::FreeWidthTablesHigh(int side) {
    FreeTables(*this, side, highTableA, highTableB, highTableC);
}

namespace {

// The tables of one resolution, written with every index checked: a row
// list changed since the tables were sized writes nothing beyond them.
struct WidthTables {
    std::vector<int32_t>& a;
    std::vector<int32_t>& b;
    std::vector<int32_t>& c;
    int32_t& repeatPx;
    int32_t& exactPx;

    void SetA(int32_t k, int64_t v) {
        if (k >= 0 && size_t(k) < a.size()) a[size_t(k)] = ClampInt32(v);
    }
    void SetB(int32_t k, int64_t v) {
        if (k >= 0 && size_t(k) < b.size()) b[size_t(k)] = ClampInt32(v);
    }

    // The tables of the plan's present resolution for a side.
    static WidthTables Of(TPlan& plan, int side) {
        // The plan's dpi chooses the set, so it must already have its value when the tables are
        // made, and that set must have been allocated.
        const bool high = plan.dpi >= TPlan::kHighDpi;
        const size_t s = size_t(side);
        return {high ? plan.highTableA[s] : plan.lowTableA[s],
                high ? plan.highTableB[s] : plan.lowTableB[s],
                high ? plan.highTableC[s] : plan.lowTableC[s],
                high ? plan.highRepeatPx[s] : plan.lowRepeatPx[s],
                high ? plan.highExactPx[s] : plan.lowExactPx[s]};
    }
};

} // namespace

// Writes A, B and C and the repeat's two widths, and returns the threads of one pass.
// maxYarnLength is only ever raised, so its starting value counts too.
int32_t TPlan::MakeWidthTables(int side, int32_t& maxYarnLength, int32_t limit) {
    if (option.modeFlag) return MakeWidthTablesNormal(side, maxYarnLength, limit);
    const TYarnRowList& rows = SideRows(side);
    if (rows.empty()) return 0;
    WidthTables t = WidthTables::Of(*this, side);
    const bool exactSize = option.exactColor == 0;
    barFlag = 0;
    OnePassScope scope(oldFileFlag);
    int32_t k = 0, s = 0;
    // M and E add up the whole-pixel and real widths of the closed groups, P and Q hold the pixels
    // and threads of the open group, T counts all threads, and D is the density of the row before.
    int64_t M = 0, E = 0, T = 0, P = 0, Q = 0;
    double D = -1.0;

    auto closeGroup = [&] {
        int64_t a = P;
        // The real width from the density, rounded and at least 1: 100 threads at density 60 and
        // dpi 160 are 266.67 and become 267.
        int64_t b = D > 0 ? TruncToInt64(double(dpi) * double(Q) / D + 0.5) : 1;
        if (b < 1) b = 1;
        P = 0;
        Q = 0;
        M = SaturatingAdd(M, a);
        E = SaturatingAdd(E, b);
        if (exactSize) {
            // The group that passes the limit is cut to it, and its other width shrinks in
            // proportion. With a = 200, b = 250 and E at 1050 against a limit of 1000, b becomes
            // 200, a becomes 160 and M loses 40. Each later group gets b = 0.
            if (E > limit) {
                const int64_t over = SaturatingAdd(E, -int64_t(limit));
                const double ratio = double(a) / double(b);
                E = limit;
                b -= over;
                a = TruncToInt64(double(a) - double(over) * ratio);
                M = TruncToInt64(double(M) - double(over) * ratio);
                barFlag = 1;
            }
        } else if (M > limit) {
            const int64_t over = SaturatingAdd(M, -int64_t(limit));
            const double ratio = a > 0 ? double(b) / double(a) : 0.0;
            M = limit;
            a -= over;
            b = TruncToInt64(double(b) - double(over) * ratio);
            E = TruncToInt64(double(E) - double(over) * ratio);
            barFlag = 1;
        }
        t.SetA(k, a);
        t.SetB(k, b);
    };

    ArrayWalkState walk = StartWalk(side);
    for (;;) {
        if (rows[size_t(walk.outRow)].YarnCode == 0) NextArrayRow(side, walk);
        const int32_t r = walk.outRow;
        const YarnArrayRow& row = rows[size_t(r)];
        // Tested before the row is added, so that the old group closes with its own density still
        // in D.
        if (D > 0 && DensityBreak(row.DensityPerInch, D) && Q != 0) {
            closeGroup();
            ++k;
        }
        // A row without threads gets width 0 here instead of a division by zero.
        const double w =
            row.ThreadCount == 0 ? 0.0 : double(RowStripePx(side, r)) / double(row.ThreadCount);
        const int64_t n = row.ThreadCount;
        P = TruncToInt64(double(n) * w + double(P));
        Q = SaturatingAdd(Q, n);
        D = row.DensityPerInch;
        T = SaturatingAdd(T, n);
        if (const TYarnData* yarn = SlotYarn(yarnArrange.get(), (row.YarnCode - 1) >> 3))
            maxYarnLength = std::max<int32_t>(maxYarnLength, yarn->StripWidth);
        // The same condition as in GetStripeCount, so s stays in step with the size of C and with
        // the warp marks.
        if (n != 0) {
            if (s >= 0 && size_t(s) < t.c.size())
                t.c[size_t(s)] = ClampInt32(TruncToInt64(double(n) * w));
            if (side == 0 && size_t(s) < warpMarks.size()) warpMarks[size_t(s)] = row.SuckerStripe;
            ++s;
        }
        if (NextArrayRow(side, walk) != 0) break;
    }
    // The last group has no following row to close it.
    if (Q != 0) closeGroup();
    t.repeatPx = ClampInt32(M);
    t.exactPx = ClampInt32(E);
    return ClampInt32(T);
}

// The variant for option.modeFlag. It writes A, C and repeatPx only; B and exactPx keep what they
// held.
int32_t TPlan::MakeWidthTablesNormal(int side, int32_t& maxYarnLength, int32_t limit) {
    const TYarnRowList& rows = SideRows(side);
    if (rows.empty()) return 0;
    WidthTables t = WidthTables::Of(*this, side);
    const bool correction = option.exactColor != 0;
    OnePassScope scope(oldFileFlag);
    int32_t k = 0, s = 0;
    int64_t M = 0, T = 0, P = 0, Q = 0;
    double D = -1.0;

    auto closeGroup = [&] {
        int64_t a = P;
        P = 0;
        Q = 0;
        M = SaturatingAdd(M, a);
        // Once the limit is reached, each further group is cut to width 0.
        if (M > limit) {
            a -= M - limit;
            M = limit;
        }
        t.SetA(k, a);
    };

    ArrayWalkState walk = StartWalk(side);
    do {
        const int32_t r = walk.outRow;
        const YarnArrayRow& row = rows[size_t(r)];
        if (D > 0 && DensityBreak(row.DensityPerInch, D) && Q != 0) {
            closeGroup();
            ++k;
        }
        int64_t n = 0;
        int64_t stripe = 0;
        if (row.ThreadCount != 0) {
            // The widths come from the yarn table, so MakeYarnTable must have filled it for this
            // side first.
            const YarnTableRec* rec = RowGroupRec(side, r);
            if (correction) {
                const double w = rec ? rec->yarnPx : 0;
                // Correction works out the thread count from the wanted stripe width. A
                // StripeWidth of 0.5 with 3 pixels a thread gives 26.67, so 27 threads and 81
                // pixels. A missing record or a zero width gives no threads.
                n = w == 0 ? 0 : TruncToInt64(160.0 * row.StripeWidth / w + 0.5);
                P = TruncToInt64(double(n) * w + double(P));
                stripe = TruncToInt64(double(n) * w);
            } else {
                n = row.ThreadCount;
                stripe = rec ? rec->stripePx : 0;
                P = SaturatingAdd(P, stripe);
            }
        }
        Q = SaturatingAdd(Q, n);
        T = SaturatingAdd(T, n);
        D = row.DensityPerInch;
        if (const TYarnData* yarn = SlotYarn(yarnArrange.get(), (row.YarnCode - 1) >> 3))
            maxYarnLength = std::max<int32_t>(maxYarnLength, yarn->StripWidth);
        // Tests the row's own thread count and not n: a stripe corrected to no threads still takes
        // its place in C, as GetStripeCount expects.
        if (row.ThreadCount != 0) {
            if (s >= 0 && size_t(s) < t.c.size()) t.c[size_t(s)] = ClampInt32(stripe);
            if (side == 0 && size_t(s) < warpMarks.size()) warpMarks[size_t(s)] = row.SuckerStripe;
            ++s;
        }
    } while (NextArrayRow(side, walk) == 0);
    if (Q != 0) closeGroup();
    t.repeatPx = ClampInt32(M);
    return ClampInt32(T);
}

// ---------------------------------------------------------------------------
// Repeat fitting

void TPlan::FitRepeatCount(int side, int32_t passThreads, int32_t maxYarnLength,
                           int32_t canvasSize) {
    // passThreads also divides below, so zero must not get past here.
    if (passThreads <= 0 || side < 0 || side > 1) return;
    const size_t s = size_t(side);
    const bool exactSize = option.IsExactSize();
    // The low resolution chooses repeatCount and the high one starts from it, so the low fitting
    // has to run first.
    if (dpi < kHighDpi) {
        int32_t w = 1;
        if (textureArrange) {
            const TTextureChoice& pattern = textureArrange->Slots[TTextureArrange::kPatternSlot];
            w = side == 0 ? pattern.Width : pattern.Height;
        }
        // The fewest passes after which yarns and pattern end together: 12 threads on a pattern of
        // 8 meet at 24, so the step is 2. Without a texture arrangement the step is 1.
        const int64_t step = std::max<int64_t>(
            1, TTextureArrange::LeastCommonMultiple(passThreads, w) / passThreads);
        int64_t count = step;
        const int64_t repeat = lowRepeatPx[s];
        // Grow by whole steps to two thirds of the longest yarn picture while
        // the repeat stays inside the canvas; a repeat of no pixels cannot grow.
        if (repeat > 0) {
            // With a yarn picture of 900, a repeat of 100 and a step of 2, the count grows to 6,
            // where 600 is reached. On a canvas of 500 it stops at 4, because six repeats would
            // not fit.
            while ((2 * int64_t(maxYarnLength)) / 3 > repeat * count) {
                if ((count + step) * repeat < canvasSize)
                    count += step;
                else
                    break;
            }
        }
        const int64_t r = exactSize ? lowExactPx[s] : lowRepeatPx[s];
        // The canvas comes before the step: a step of 3 with repeats of 100 on a canvas of 250 is
        // cut to 2. One repeat always remains, even when it is wider than the canvas.
        if (r > 0 && r * count > canvasSize) count = canvasSize > 0 ? canvasSize / r : 0;
        count = std::max<int64_t>(count, 1);
        repeatCount[s] = ClampInt32(count);
        // The widths of one pass are multiplied in place, so the width tables must be made again
        // before the same side is fitted once more.
        lowRepeatPx[s] = ClampInt32(int64_t(lowRepeatPx[s]) * count);
        lowExactPx[s] = ClampInt32(int64_t(lowExactPx[s]) * count);
    } else {
        int64_t c = repeatCount[s];
        // The canvas size is given at kBaseDpi and is scaled to the present dpi: 1000 becomes 2000
        // at twice the base.
        const int64_t limit = int64_t(canvasSize) * dpi / kBaseDpi;
        const int64_t r = exactSize ? highExactPx[s] : highRepeatPx[s];
        if (r > 0 && r * c > limit) c = limit > 0 ? limit / r : 0;
        c = std::max<int64_t>(c, 1);
        highRepeatPx[s] = ClampInt32(int64_t(highRepeatPx[s]) * c);
        highExactPx[s] = ClampInt32(int64_t(highExactPx[s]) * c);
    }
}

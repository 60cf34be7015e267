// The arrangement walk: the order in which the warp or weft rows are
// visited, runs of rows of equal mode and repeat count played as a whole,
// blocks closed by a Center row played forward and, over their Reverse rows,
// back again, rows without yarn skipped.
#include "Plan.h"

namespace {

// Modes outside the three known ones count as Normal.
uint8_t RowMode(const YarnArrayRow& row) {
    if (row.RepeatMode == rmReverse || row.RepeatMode == rmCenter) return row.RepeatMode;
    return rmNormal;
}

} // namespace

ArrayWalkState TPlan::StartWalk(int side) const {
    ArrayWalkState state;
    const TYarnRowList& rows = SideRows(side);
    state.runLeft = rows.empty() ? 0 : rows[0].RepeatCount;
    return state;
}

int32_t TPlan::NextArrayRow(int side, ArrayWalkState& w) {
    const TYarnRowList& R = SideRows(side);
    const int32_t n = static_cast<int32_t>(R.size());
    // A walk whose pass is over stays over until it is started again; the
    // crossing walks advance without looking at the result.
    if (n == 0 || w.scanRow < 0 || w.scanRow >= n) return 1;

    auto has = [&](int32_t i) { return i >= 0 && i < n && R[size_t(i)].YarnCode != 0; };
    auto mode = [&](int32_t i) {
        return (i >= 0 && i < n) ? RowMode(R[size_t(i)]) : uint8_t(0xFF);
    };
    auto repeat = [&](int32_t i) { return (i >= 0 && i < n) ? R[size_t(i)].RepeatCount : 0; };
    auto sameRun = [&](int32_t a, int32_t b) {
        return a >= 0 && a < n && b >= 0 && b < n && mode(a) == mode(b) && repeat(a) == repeat(b);
    };
    auto skipForward = [&] {
        while (w.scanRow < n && !has(w.scanRow))
            ++w.scanRow;
    };

    auto endOfPass = [&]() -> int32_t {
        if (!SideReady(side)) return 1;
        const int32_t restarts = w.restarts + 1;
        w = StartWalk(side);
        w.restarts = restarts;
        return oldFileFlag ? 0 : 2;
    };
    auto leaveBlock = [&]() -> int32_t {
        ++w.scanRow;
        w.blockLeft = 0;
        w.blockStart = 0;
        w.iterFlagA = false;
        w.iterFlagB = false;
        skipForward();
        if (w.scanRow < n) {
            w.outRow = w.runStart = w.scanRow;
            w.runLeft = repeat(w.scanRow);
            return 0;
        }
        return endOfPass();
    };

    // A pass is bounded whatever the repeat counts say.
    if (++w.visits > kMaxPassVisits) return endOfPass();

    // 1. Block bookkeeping.
    const uint8_t current = mode(w.scanRow);
    if (current == rmReverse && !w.iterFlagA) {
        if (w.blockStart == 0) w.blockStart = w.scanRow;
        w.normalStart = 0;
        w.iterFlagB = false;
        if (w.scanRow == 0) w.iterFlagA = true;
    }
    if (w.scanRow > 0 && mode(w.scanRow - 1) == rmCenter) w.normalStart = 0;
    if (current == rmNormal && !w.iterFlagB) {
        if (w.normalStart == 0) w.normalStart = w.scanRow;
        if (w.scanRow == 0) w.iterFlagB = true;
    }

    // 2. A Center row: walk back through the block, or play it again.
    if (current == rmCenter) {
        if (w.blockLeft == 0) w.blockLeft = repeat(w.scanRow);
        if (w.outRow > 0) {
            --w.outRow;
            while (w.outRow > 0 && !has(w.outRow))
                --w.outRow;
            if (mode(w.outRow) == rmReverse) {
                if (sameRun(w.outRow, w.runStart)) return 0;
                if (mode(w.runStart) == rmCenter) w.runLeft = 1;
                if (w.runLeft > 1) {
                    --w.runLeft;
                    w.outRow = w.runStart;
                    return 0;
                }
                w.runLeft = repeat(w.outRow);
                w.runStart = w.outRow;
                return 0;
            }
            if (mode(w.runStart) == rmCenter) w.runLeft = 1;
            if (w.runLeft > 1) {
                --w.runLeft;
                w.outRow = w.runStart;
                return 0;
            }
            if (w.blockLeft > 1) {
                w.scanRow = w.normalStart != 0 ? w.normalStart : w.blockStart;
                w.runLeft = repeat(w.scanRow);
                w.outRow = w.runStart = w.scanRow;
                --w.blockLeft;
                return 0;
            }
            return leaveBlock();
        }
        if (w.runLeft > 1) {
            --w.runLeft;
            w.outRow = w.runStart;
            return 0;
        }
        if (w.blockLeft > 1) {
            w.scanRow = w.blockStart;
            w.runLeft = repeat(w.scanRow);
            w.outRow = w.runStart = w.scanRow;
            --w.blockLeft;
            return 0;
        }
        return leaveBlock();
    }

    // 3. A Normal or Reverse row: on to the next row with a yarn.
    ++w.scanRow;
    skipForward();
    if (w.scanRow < n) {
        if (sameRun(w.scanRow, w.runStart)) {
            w.outRow = w.scanRow;
            return 0;
        }
        if (w.runLeft > 1) {
            --w.runLeft;
            w.scanRow = w.runStart;
            w.outRow = w.scanRow;
            return 0;
        }
        w.runLeft = repeat(w.scanRow);
        w.runStart = w.scanRow;
        w.outRow = w.scanRow;
        return 0;
    }
    if (w.runLeft > 1) {
        --w.runLeft;
        w.scanRow = w.runStart;
        w.outRow = w.scanRow;
        return 0;
    }
    w.runLeft = 1;
    w.runStart = w.scanRow;
    return endOfPass();
}

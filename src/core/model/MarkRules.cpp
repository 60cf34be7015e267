/*
 * Builds a weave from two short lists of numbers. Run picks a rule by type and kind; the rule has
 * ReadSequence expand the numbers into a base sequence of ones and zeros, sizes the result and
 * then fills it by reading the sequence at a shifted, wrapped index. The result is held column by
 * column, and WeaveCells turns it into rows of picks. A rule that fails may already have resized
 * the result, so the result counts only after true.
 */
#include "MarkRules.h"

#include "ViewGeometry.h"

#include <limits>

namespace {

// A box's text as a whole number: 0 for an empty text (with given false),
// false for anything else that is not an integer. Negative numbers are
// refused too: the rules index the sequence and size the result with them.
bool ReadBox(const QString& text, bool& given, int32_t& value) {
    const QString t = text.trimmed();
    given = !t.isEmpty();
    value = 0;
    if (!given) return true;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok || v < 0) return false;
    value = v;
    return true;
}

// Reading stops at the first empty or zero cell, and the cells behind it are not even checked:
// "2", "", "x" count as one number. On -1, sum and out may already hold the numbers that came
// before the bad cell.
int ReadNumbers(const std::array<QString, TMarkRules::kNumberCells>& texts, int64_t* sum,
                std::vector<int32_t>* out) {
    int count = 0;
    for (const QString& text : texts) {
        bool given = false;
        int32_t v = 0;
        if (!ReadBox(text, given, v)) return -1;
        if (!given || v == 0) break;
        ++count;
        if (sum) *sum += v;
        if (out) out->push_back(v);
    }
    return count;
}

} // namespace

int TMarkRules::ReadWarpNumbers(int64_t* sum, std::vector<int32_t>* out) const {
    return ReadNumbers(WarpTexts, sum, out);
}

int TMarkRules::ReadWeftNumbers(int64_t* sum, std::vector<int32_t>* out) const {
    return ReadNumbers(WeftTexts, sum, out);
}

int32_t TMarkRules::GetRepeat() const {
    int64_t sum = 0;
    if (ReadWarpNumbers(&sum, nullptr) < 0 || ReadWeftNumbers(&sum, nullptr) < 0) return -1;
    // Ten numbers of 32 bits each side cannot overflow 64 bits; a repeat
    // beyond 32 bits is as unusable as an unreadable grid.
    if (sum > std::numeric_limits<int32_t>::max()) return -1;
    return int32_t(sum);
}

bool TMarkRules::SizeResult(int64_t width, int64_t height) {
    // A weave needs at least one end and one pick, and the designer takes at
    // most 999 of each.
    if (width < 1 || height < 1 || width > kMaxMarkSize || height > kMaxMarkSize) return false;
    // The checks come first, so a refused size leaves the former result in place; an accepted one
    // clears it to zeros.
    ResultWidth = int32_t(width);
    ResultHeight = int32_t(height);
    ResultCells.assign(size_t(width) * size_t(height), 0);
    return true;
}

bool TMarkRules::AllocMark(bool zeroStep) {
    const int32_t r = GetRepeat();
    if (r < 0) return false;
    // Doubling is done in 64 bits, so a very large r is refused by SizeResult instead of
    // overflowing. With r = 8 the width is 14 for zeroStep and 16 without.
    if (WeaveType == mwTwill && Kind == mkBrokenTwill)
        return SizeResult(zeroStep ? 2 * (int64_t(r) - 1) : 2 * int64_t(r), r);
    return SizeResult(r, r);
}

bool TMarkRules::ReadSequence(TSequence& seq) const {
    std::vector<int32_t> warp, weft;
    seq.WarpSum = seq.WeftSum = 0;
    seq.WarpCount = ReadWarpNumbers(&seq.WarpSum, &warp);
    seq.WeftCount = ReadWeftNumbers(&seq.WeftSum, &weft);
    if (seq.WarpCount < 0 || seq.WeftCount < 0) return false;
    // Sequences longer than the largest weave make no result anyway.
    if (seq.WarpSum + seq.WeftSum > kMaxMarkSize) return false;
    std::vector<uint8_t>& s = seq.S;
    s.clear();
    // Runs alternate, warp first: warp 2, 1 and weft 3, 1 give 1 1 0 0 0 1 0. When one list is
    // longer, its remaining runs follow each other directly.
    for (size_t i = 0; i < std::max(warp.size(), weft.size()); ++i) {
        if (i < warp.size()) s.insert(s.end(), size_t(warp[i]), 1);
        if (i < weft.size()) s.insert(s.end(), size_t(weft[i]), 0);
    }
    return true;
}

bool TMarkRules::CheckNormal(std::vector<uint8_t>& s, int32_t& step) const {
    TSequence seq;
    if (!ReadSequence(seq)) return false;
    s = std::move(seq.S);
    if (WeaveType == mwPlain || WeaveType == mwSatin) {
        if (seq.WarpCount != seq.WeftCount || seq.WarpCount > 1 || seq.WeftCount > 1) return false;
    }
    const int32_t r = int32_t(s.size());
    // With equal counts of at most one number a side, this leaves warp 1 and weft 1 as the only
    // plain weave.
    if (WeaveType == mwPlain && r > 2) return false;
    bool given = false;
    if (!ReadBox(StepText, given, step)) return false;
    if (!given) step = 1;
    // An empty sequence fails here too, since no step lies below r = 0; the callers therefore
    // never wrap an index by 0. A typed 0 passes and then counts as 1.
    if (step >= r) return false;
    if (step == 0) step = 1;
    return true;
}

// Each end is the sequence read from the last pick back to pick 0, shifted by step from one end to
// the next. For the sequence 1 0 0, step 1 and direction right, the raised cell lies at pick 2, 1
// and 0 of ends 0, 1 and 2.
bool TMarkRules::MakeNormal() {
    std::vector<uint8_t> s;
    int32_t step = 0;
    if (!CheckNormal(s, step)) return false;
    const int32_t r = int32_t(s.size());
    if (!SizeResult(r, r)) return false;
    for (int32_t e = 0; e < r; ++e) {
        const int64_t c = DirectionRight ? e : r - 1 - e;
        for (int32_t p = 0; p < r; ++p)
            SetCell(e, p, s[ViewGeometry::PositiveMod(r - 1 - p - c * step, r)]);
    }
    return true;
}

// MakeNormal with ends and picks exchanged: the sequence runs along a pick. For 1 0 0, step 1 and
// direction right, pick 2 is 1 0 0, pick 1 is 0 1 0 and pick 0 is 0 0 1.
bool TMarkRules::MakeNormalWeft() {
    std::vector<uint8_t> s;
    int32_t step = 0;
    if (!CheckNormal(s, step)) return false;
    const int32_t r = int32_t(s.size());
    if (!SizeResult(r, r)) return false;
    for (int32_t p = 0; p < r; ++p) {
        const int64_t c = DirectionRight ? r - 1 - p : p;
        for (int32_t e = 0; e < r; ++e)
            SetCell(e, p, s[ViewGeometry::PositiveMod(e - c * step, r)]);
    }
    return true;
}

bool TMarkRules::MakePlainDerivation() {
    TSequence seq;
    if (!ReadSequence(seq)) return false;
    // Equal sums make r even, so the shift by r / 2 below is exactly half the sequence. Warp 2,
    // weft 2 without a repeat and direction right gives ends 0 and 1 as 0 0 1 1 and ends 2 and 3
    // as 1 1 0 0.
    if (seq.WarpCount != seq.WeftCount || seq.WarpSum != seq.WeftSum) return false;
    const std::vector<uint8_t>& s = seq.S;
    bool given = false;
    int32_t n = 0;
    if (!ReadBox(RepeatText, given, n)) return false;
    const int32_t r = int32_t(s.size());
    if (!SizeResult(n != 0 ? 2 * int64_t(n) : r, r)) return false;
    const int32_t h = ResultWidth / 2;
    for (int32_t e = 0; e < ResultWidth; ++e) {
        const bool shifted = DirectionRight ? e >= h : e < h;
        const int32_t shift = shifted ? r / 2 : 0;
        for (int32_t p = 0; p < r; ++p)
            SetCell(e, p, s[ViewGeometry::PositiveMod(r - 1 - p + shift, r)]);
    }
    return true;
}

// One end (or pick, with Weft) carries the sequence and its neighbour the inverse, so exactly one
// cell of each pair is raised. The direction decides which of the two comes first.
bool TMarkRules::MakePlainFancy() {
    TSequence seq;
    if (!ReadSequence(seq)) return false;
    const std::vector<uint8_t>& s = seq.S;
    const int32_t r = int32_t(s.size());
    if (!Weft) {
        if (!SizeResult(2, r)) return false;
        const int32_t seqEnd = DirectionRight ? 0 : 1;
        for (int32_t p = 0; p < r; ++p) {
            SetCell(seqEnd, p, s[r - 1 - p]);
            SetCell(1 - seqEnd, p, 1 - s[r - 1 - p]);
        }
    } else {
        if (!SizeResult(r, 2)) return false;
        const int32_t seqPick = DirectionRight ? 1 : 0;
        for (int32_t e = 0; e < r; ++e) {
            SetCell(e, seqPick, s[e]);
            SetCell(e, 1 - seqPick, 1 - s[e]);
        }
    }
    return true;
}

bool TMarkRules::MakePlainFancyMat() {
    TSequence seq;
    if (!ReadSequence(seq)) return false;
    const std::vector<uint8_t>& s = seq.S;
    const int32_t r = int32_t(s.size());
    if (!SizeResult(r, r)) return false;
    for (int32_t e = 0; e < r; ++e) {
        const int32_t c = DirectionRight ? e : r - 1 - e;
        // The sequence is used twice: as the pattern along the end, and to choose which ends take
        // that pattern inverted.
        const bool inverse = s[c] == 0;
        for (int32_t p = 0; p < r; ++p) {
            const int32_t v = s[r - 1 - p];
            SetCell(e, p, inverse ? 1 - v : v);
        }
    }
    return true;
}

bool TMarkRules::BrokenTwillPlan(std::vector<uint8_t>& s, int32_t& m, int32_t& t,
                                 int32_t& extent) const {
    TSequence seq;
    if (!ReadSequence(seq)) return false;
    s = std::move(seq.S);
    const int32_t r = int32_t(s.size());
    bool given = false;
    int32_t step = 0, n = 0;
    if (!ReadBox(StepText, given, step) || step >= r) return false;
    if (!ReadBox(RepeatText, given, n) || n >= r) return false;
    m = n != 0 ? n : r;
    t = step != 0 ? step : 1;
    // Without a step the second run is two shorter, so the ends at both turning points occur once.
    // A repeat of 1 then gives extent 0, which SizeResult refuses.
    extent = step != 0 ? 2 * m : 2 * m - 2;
    return true;
}

bool TMarkRules::MakeBrokenTwill() {
    std::vector<uint8_t> s;
    int32_t m = 0, t = 0, extent = 0;
    if (!BrokenTwillPlan(s, m, t, extent)) return false;
    const int32_t r = int32_t(s.size());
    if (!SizeResult(extent, r)) return false;
    const int32_t w = ResultWidth;
    for (int32_t e = 0; e < w; ++e) {
        int64_t o = 0;
        // The offset rises over the first m ends and falls over the rest, or the reverse for left.
        // With m = 4, t = 1 and w = 6 it runs 0 1 2 3 2 1 to the right and 3 2 1 0 1 2 to the
        // left.
        if (DirectionRight)
            o = e < m ? e : t + (w - 1 - e);
        else
            o = e < m ? m - 1 - e : t + (e - m);
        for (int32_t p = 0; p < r; ++p)
            SetCell(e, p, s[ViewGeometry::PositiveMod(r - 1 - p - o, r)]);
    }
    return true;
}

bool TMarkRules::MakeBrokenTwillWeft() {
    std::vector<uint8_t> s;
    int32_t m = 0, t = 0, extent = 0;
    if (!BrokenTwillPlan(s, m, t, extent)) return false;
    const int32_t r = int32_t(s.size());
    if (!SizeResult(r, extent)) return false;
    const int32_t tt = ResultHeight;
    for (int32_t p = 0; p < tt; ++p) {
        // The first run is the last m picks, so the rule works from the highest pick down. With r
        // = m = 4, no step and direction right, picks 5 to 0 are shifted by 0 1 2 3 2 1.
        const int64_t q = t + (tt - m - 1 - p);
        for (int32_t e = 0; e < r; ++e) {
            int64_t index = 0;
            if (p >= tt - m)
                index = DirectionRight ? e - (tt - 1 - p) : e - p + tt - m;
            else
                index = DirectionRight ? e + q + 1 : e - q;
            SetCell(e, p, s[ViewGeometry::PositiveMod(index, r)]);
        }
    }
    return true;
}

bool TMarkRules::MakePlain() {
    switch (Kind) {
    case mkNormal:
        return AllocMark(false) && MakeNormal();
    case mkDerivation:
        return MakePlainDerivation();
    case mkFancy:
        return MakePlainFancy();
    case mkFancyMat:
        return MakePlainFancyMat();
    default:
        return false;
    }
}

bool TMarkRules::MakeTwill() {
    if (Kind == mkBrokenTwill) return Weft ? MakeBrokenTwillWeft() : MakeBrokenTwill();
    if (Kind != mkTwillNormal) return false;
    if (Weft) return AllocMark(false) && MakeNormalWeft();
    // The argument makes no difference here: AllocMark reads it only for a broken twill.
    return AllocMark(true) && MakeNormal();
}

bool TMarkRules::Run() {
    switch (WeaveType) {
    case mwPlain:
        return MakePlain();
    case mwTwill:
        return MakeTwill();
    case mwSatin:
        return AllocMark(false) && MakeNormal();
    default:
        return false;
    }
}

std::vector<uint8_t> TMarkRules::WeaveCells() const {
    std::vector<uint8_t> cells(size_t(ResultWidth) * size_t(ResultHeight));
    for (int32_t p = 0; p < ResultHeight; ++p)
        for (int32_t e = 0; e < ResultWidth; ++e)
            cells[size_t(p) * ResultWidth + e] = Cell(e, p) != 0 ? 1 : 0;
    return cells;
}

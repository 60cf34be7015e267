/*
 * Turns one side's arrangement rows into a list of stripe and group records, and builds the
 * sheet's stripe views from them. A single pass cuts the rows into runs of one repeat mode; a
 * Center row closes the run before it, and a reverse run is then appended again backwards behind
 * the Center stripe. In a run of two or more rows, neighbours with the same repeat count above 1
 * become one group, and stripes left at the top level carry their threads multiplied by their
 * count. The analysis does this for warp and weft in turn.
 */
#include "RepeatGrouping.h"

#include "ArrangeDatas.h"
#include "Productdatactype.h"
#include "YarnArrange.h"

#include <algorithm>

namespace {

using Place = TRepeatProductList;

int32_t Folded(const YarnArrayRow& row) {
    // Threads and repeat counts come from files: the product is kept within
    // 32 bits instead of wrapping.
    const int64_t threads = int64_t(row.ThreadCount) * int64_t(row.RepeatCount);
    return int32_t(std::clamp<int64_t>(threads, INT32_MIN, INT32_MAX));
}

// Holds references to the rows and the count function, so both must outlive it.
class Grouping {
public:
    Grouping(const std::vector<YarnArrayRow>& rows, const TYarnCountOfCode& countOf)
        : rows_(rows), countOf_(countOf) {}

    void Run(Place& result);

private:
    // Only stripes get an Info; a group has none, which is what Copy tests for.
    std::unique_ptr<RepeatProductData> Stripe(const YarnArrayRow& row, int32_t threads) const {
        auto record = std::make_unique<RepeatProductData>();
        record->Info = std::make_unique<tagProductInfo>();
        record->Info->YarnCode = int16_t(row.YarnCode);
        record->Info->YarnCount = CountOf(row.YarnCode);
        record->Info->Width = row.StripeWidth;
        record->Info->Threads = threads;
        return record;
    }
    // itemCount is the number of stripes the group spans, not of its children: a nested group is
    // one child but counts with all its stripes. The caller works it out and adds the children.
    static std::unique_ptr<RepeatProductData> Group(int32_t repeatCount, int32_t itemCount) {
        auto record = std::make_unique<RepeatProductData>();
        record->IsGroup = 1;
        record->RepeatCount = repeatCount;
        record->ItemCount = itemCount;
        return record;
    }
    int16_t CountOf(int code) const { return countOf_ ? countOf_(code) : int16_t(0); }

    std::unique_ptr<RepeatProductData> Copy(const RepeatProductData& record) const;
    void Loose(Place& place, bool inGroup, const YarnArrayRow& row) const {
        place.push_back(Stripe(row, inGroup ? row.ThreadCount : Folded(row)));
    }
    void Flush(Place& place, bool inGroup, int p, int q) const;
    void Gather(Place& place, bool inGroup, int s, int e) const;
    void Mirror(Place& place, size_t first) const;

    const std::vector<YarnArrayRow>& rows_;
    const TYarnCountOfCode& countOf_;
};

// Children are copied in reverse order, so a nested group A B becomes B A and the copy is a mirror
// image at every depth.
std::unique_ptr<RepeatProductData> Grouping::Copy(const RepeatProductData& record) const {
    auto copy = std::make_unique<RepeatProductData>();
    copy->IsGroup = record.IsGroup;
    copy->RepeatCount = record.RepeatCount;
    copy->ItemCount = record.ItemCount;
    if (record.Info) {
        copy->Info = std::make_unique<tagProductInfo>();
        copy->Info->YarnCode = record.Info->YarnCode;
        copy->Info->YarnCount = CountOf(record.Info->YarnCode);
        copy->Info->Width = record.Info->Width;
        copy->Info->Threads = record.Info->Threads;
    }
    for (auto member = record.Children.rbegin(); member != record.Children.rend(); ++member)
        copy->Children.push_back(Copy(**member));
    return copy;
}

// Rows p to q must share one repeat count. Above 1 they form a group whose stripes keep their
// plain thread counts, because the group carries the repeat.
void Grouping::Flush(Place& place, bool inGroup, int p, int q) const {
    const YarnArrayRow& first = rows_[size_t(p)];
    if (first.RepeatCount > 1) {
        auto group = Group(first.RepeatCount, q - p + 1);
        for (int j = p; j <= q; ++j)
            group->Children.push_back(Stripe(rows_[size_t(j)], rows_[size_t(j)].ThreadCount));
        place.push_back(std::move(group));
        return;
    }
    for (int j = p; j <= q; ++j)
        Loose(place, inGroup, rows_[size_t(j)]);
}

// Needs e > s: for a single row the loop does not run and nothing is placed, so Run handles that
// case itself. pending is the first row of the open stretch of equal counts, or -1. Counts 1 1 3 3
// 2 outside a group give two single stripes, a group of two repeated 3 times and a last stripe
// with doubled threads.
void Grouping::Gather(Place& place, bool inGroup, int s, int e) const {
    int pending = -1;
    for (int j = s + 1; j <= e; ++j) {
        const YarnArrayRow& a = rows_[size_t(j - 1)];
        const YarnArrayRow& b = rows_[size_t(j)];
        if (a.RepeatCount == b.RepeatCount) {
            if (pending < 0) pending = j - 1;
            if (j == e) {
                Flush(place, inGroup, pending, e);
                pending = -1;
            }
        } else {
            if (pending < 0)
                Loose(place, inGroup, a);
            else
                Flush(place, inGroup, pending, j - 1);
            pending = -1;
            if (j == e) Loose(place, inGroup, b);
        }
    }
}

// The place ends with the Center row's stripe; what lies before it from
// `first` on is appended again in reverse order (A B C gives A B C B A).
void Grouping::Mirror(Place& place, size_t first) const {
    if (place.size() < 2) return;
    // Starts before the Center stripe, which must not be doubled, and from the size before any
    // copy was added, so the copies are not mirrored again.
    for (size_t k = place.size() - 1; k-- > first;)
        place.push_back(Copy(*place[k]));
}

// start and mode describe the open run; fresh tells that a Center row closed the last run, so the
// next row opens a new one whatever its mode.
void Grouping::Run(Place& result) {
    const int n = int(rows_.size());
    int start = 0;
    int end = 0;
    bool fresh = true;
    uint8_t mode = rmNormal;
    for (int i = 0; i < n; ++i) {
        const YarnArrayRow& row = rows_[size_t(i)];
        const bool last = i == n - 1;
        if (i == 0 || fresh) {
            fresh = false;
            mode = row.RepeatMode;
            if (last) result.push_back(Stripe(row, Folded(row)));
            continue;
        }
        if (row.RepeatMode == mode && !last) continue;

        const bool center = row.RepeatMode == rmCenter;
        // A last row of the run's own mode belongs to the run; any other row ends it one row
        // earlier. A last Center row stays outside even a Center run, because it is placed
        // separately as the Center stripe.
        end = row.RepeatMode == mode ? i : i - 1;
        if (last && center && row.RepeatMode == mode) end = i - 1;

        // The run is one row, the one just before this row.
        if (end <= start) {
            const YarnArrayRow& prev = rows_[size_t(i - 1)];
            if (center) {
                const bool reverse = prev.RepeatMode == rmReverse;
                auto group = Group(row.RepeatCount, reverse ? 3 : 2);
                group->Children.push_back(Stripe(prev, prev.ThreadCount));
                group->Children.push_back(Stripe(row, row.ThreadCount));
                if (reverse) group->Children.push_back(Stripe(prev, prev.ThreadCount));
                result.push_back(std::move(group));
                start = i + 1;
                fresh = true;
            } else {
                result.push_back(Stripe(prev, Folded(prev)));
                mode = row.RepeatMode;
            }
        } else if (center && row.RepeatCount > 1) {
            const int m = end - start + 1;
            const bool reverse = rows_[size_t(end)].RepeatMode == rmReverse;
            // Reverse rows A B before a Center C repeated 3 times become one group A B C B A of 2
            // * 2 + 1 = 5 stripes, repeated 3 times.
            auto group = Group(row.RepeatCount, reverse ? 2 * m + 1 : m + 1);
            Gather(group->Children, true, start, end);
            group->Children.push_back(Stripe(row, row.ThreadCount));
            if (reverse) Mirror(group->Children, 0);
            result.push_back(std::move(group));
            start = i + 1;
            fresh = true;
        } else {
            // Marks where this run's records begin, so that mirroring leaves those of earlier runs
            // alone.
            const size_t base = result.size();
            Gather(result, false, start, end);
            if (center) {
                result.push_back(Stripe(row, Folded(row)));
                start = i + 1;
                if (rows_[size_t(end)].RepeatMode == rmReverse) Mirror(result, base);
                fresh = true;
            } else {
                mode = row.RepeatMode;
            }
        }

        // A last row of another mode is a run of its own, and no later row would close it.
        if (last && !center && end != i) result.push_back(Stripe(row, Folded(row)));
        if (start < i) start = i;
    }
}

} // namespace

void MakeRepeatData(const std::vector<YarnArrayRow>& rows, const TYarnCountOfCode& countOf,
                    TRepeatProductList& out) {
    Grouping(rows, countOf).Run(out);
}

void TProductDataCtype::AnalyzeYarnArrange(bool force, const TYarnArrange* arrange) {
    if (!force && WarpArrange && WeftArrange) return;
    WarpArrange.reset();
    WeftArrange.reset();
    const TYarnCountOfCode countOf = [arrange](int code) -> int16_t {
        // Eight codes share a slot: codes 1 to 8 read slot 0, codes 9 to 16 slot 1.
        const int slot = (code - 1) / 8;
        if (!arrange || slot < 0 || slot >= kYarnSlotCount) return 0;
        const TYarnData* yarn = arrange->Slots[size_t(slot)].Yarn.get();
        return yarn ? yarn->Infor.CountValue : int16_t(0);
    };
    for (int side = 0; side < 2; ++side) {
        TRepeatProductList records;
        if (arrange) MakeRepeatData(arrange->Rows[size_t(side)], countOf, records);
        auto view = std::make_unique<YarnArrangeProductData>();
        // The analysis only builds trees the view takes; a refusal would
        // leave an empty view, which the sheet shows as no stripes.
        view->BuildFromRepeats(records);
        while (!records.empty())
            records.pop_back();
        (side == 0 ? WarpArrange : WeftArrange) = std::move(view);
    }
}

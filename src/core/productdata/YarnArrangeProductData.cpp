/*
 * Turns the repeat tree of a yarn arrangement into a flat row of stripe columns with spans laid
 * over them. The whole tree is checked first, then walked once to fill local lists, which replace
 * the view's own only at the end. Cell texts and labels are served from those columns. Building
 * starts each label afresh as the yarn code's number, so names given through SetLabel must be set
 * again after a rebuild.
 */
#include "YarnArrangeProductData.h"

#include "ErrorLog.h"

#include <cstdint>

namespace {

constexpr ErrorCode kBadContent = 0x40000104;

// The stripes a node covers, or -1 when its counts do not match its members
// or it breaks the shape of the tree (a stripe without its record, an empty
// group, a group inside an inner group).
int64_t CheckedStripes(const RepeatProductData& node, bool inner) {
    // A single stripe counts as one column only if its stored count agrees; -1 passes up through
    // each level and refuses the whole tree.
    if (!node.IsGroup) return node.Info && node.ItemCount == 1 ? 1 : -1;
    int64_t stripes = 0;
    for (const auto& member : node.Children) {
        // The recursion below passes true, so a group found inside an inner group ends here and
        // the depth stays at two.
        if (!member || (member->IsGroup && inner)) return -1;
        const int64_t covered = CheckedStripes(*member, true);
        if (covered < 0) return -1;
        stripes += covered;
    }
    // RepeatCount plays no part: a group of one stripe and an inner group of two must state 3,
    // however often either repeats.
    return stripes >= 1 && stripes == node.ItemCount ? stripes : -1;
}

ItemData ColumnOf(const tagProductInfo& info) {
    ItemData item;
    item.YarnCode = info.YarnCode;
    item.YarnCount = info.YarnCount;
    item.Threads = info.Threads;
    item.Label = QString::number(info.YarnCode);
    return item;
}

} // namespace

void RepeatProductData::ClearChildren() {
    // Popping fixes the order of destruction, which the standard leaves open for clear().
    while (!Children.empty())
        Children.pop_back();
}

ErrorCode YarnArrangeProductData::BuildFromRepeats(const TRepeatProductList& records) {
    // The columns are sized from the groups' counts, so the counts are
    // checked against the stripes before anything is made.
    int64_t columns = 0;
    for (const auto& record : records) {
        const int64_t covered = record ? CheckedStripes(*record, false) : -1;
        // The sum is 64-bit, so it can pass INT32_MAX and be refused before any index is narrowed
        // to 32 bits.
        if (covered < 0 || columns + covered > INT32_MAX) {
            QB_LOG(kBadContent, "YarnArrangeProductData::BuildFromRepeats");
            return kBadContent;
        }
        columns += covered;
    }

    std::vector<ItemData> items;
    std::vector<RepeatSpan> repeats;
    std::vector<RepeatSpan> nested;
    items.reserve(static_cast<size_t>(columns));
    // This pass dereferences records, members and stripe infos without tests, relying on the check
    // above.
    for (const auto& record : records) {
        if (!record->IsGroup) {
            items.push_back(ColumnOf(*record->Info));
            continue;
        }
        // The start is taken before the members are appended. For a stripe A, then a group of B
        // and an inner group of C and D, the outer span starts at 1 and covers 3, the inner one
        // starts at 2 and covers 2.
        const RepeatSpan span{static_cast<int32_t>(items.size()), record->ItemCount,
                              record->RepeatCount};
        bool hasInner = false;
        for (const auto& member : record->Children) {
            if (!member->IsGroup) {
                items.push_back(ColumnOf(*member->Info));
                continue;
            }
            hasInner = true;
            repeats.push_back(RepeatSpan{static_cast<int32_t>(items.size()), member->ItemCount,
                                         member->RepeatCount});
            for (const auto& stripe : member->Children)
                items.push_back(ColumnOf(*stripe->Info));
        }
        (hasInner ? nested : repeats).push_back(span);
    }

    Items = std::move(items);
    Repeats = std::move(repeats);
    NestedRepeats = std::move(nested);
    return 0;
}

QString YarnArrangeProductData::GetCellText(int row, int column) const {
    if (row < 0 || row >= RowCount || column < 0 || column >= ItemCount()) return {};
    const ItemData& item = Items[static_cast<size_t>(column)];
    switch (row) {
    case 0:
        return QString::number(item.YarnCount);
    case 1:
        return item.Label;
    case 2:
        return QString::number(item.Threads);
    default:
        return {};
    }
}

void YarnArrangeProductData::SetLabel(int yarnCode, const QString& text) {
    for (ItemData& item : Items)
        if (item.YarnCode == yarnCode) item.Label = text;
}

bool YarnArrangeProductData::IsConsistent() const {
    // Widened so that a span's start plus its count cannot overflow in the comparison below.
    const int64_t columns = static_cast<int64_t>(Items.size());
    if (columns > INT32_MAX) return false;
    for (const auto* list : {&Repeats, &NestedRepeats})
        for (const RepeatSpan& span : *list)
            if (span.FirstItem < 0 || span.ItemCount < 1 ||
                int64_t(span.FirstItem) + span.ItemCount > columns)
                return false;
    return true;
}

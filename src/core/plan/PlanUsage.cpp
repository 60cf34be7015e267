// What one pass of a side's arrangement uses, yarn by yarn: threads and
// stripe widths for the product data dialogs, the printed yarn tables and
// the yarn account.
#include "Plan.h"
#include "PlanMath.h"

#include <algorithm>

namespace {

// Walks one pass of a side as a current design does, so that the pass ends
// even for an old design whose walk would go round again.
template <typename Visit> void WalkOnePass(TPlan& plan, int side, Visit visit) {
    const TYarnRowList& rows = plan.SideRows(side);
    if (rows.empty()) return;
    // Puts the flag back on every way out, also when visit throws, for instance because a list
    // cannot grow. The saved value is taken here, before the flag is cleared below.
    struct Restore {
        uint8_t& flag;
        uint8_t saved;
        ~Restore() { flag = saved; }
    } restore{plan.oldFileFlag, plan.oldFileFlag};
    plan.oldFileFlag = 0;
    ArrayWalkState walk = plan.StartWalk(side);
    // The starting row is visited before the first step, so a pass of a single row is still
    // counted. A row index outside the list is skipped without ending the walk.
    do {
        if (walk.outRow >= 0 && size_t(walk.outRow) < rows.size()) visit(rows[size_t(walk.outRow)]);
    } while (plan.NextArrayRow(side, walk) == 0);
}

// Adds in 64 bits before narrowing, so a huge total stops at the int32 limit: 2147483000 plus 1000
// gives 2147483647, not a negative number.
int32_t AddThreads(int32_t total, int64_t threads) {
    return ClampInt32(int64_t(total) + threads);
}

} // namespace

void TPlan::MakeYarnUsageList(int side, int32_t& totalThreads, double& totalWidth) {
    if (side < 0 || side > 1) return;
    MakeYarnUsageList(side, usageLists[size_t(side)], totalThreads, totalWidth);
}

// The totals are added to, never reset, so the caller must set them first and can sum both sides
// into one pair. The list is emptied even when the side is invalid. Items stand in the order their
// codes first appear in the pass.
void TPlan::MakeYarnUsageList(int side, std::vector<YarnUsageItem>& list, int32_t& totalThreads,
                              double& totalWidth) {
    list.clear();
    if (side < 0 || side > 1) return;
    WalkOnePass(*this, side, [&](const YarnArrayRow& row) {
        auto item = std::find_if(list.begin(), list.end(),
                                 [&](const YarnUsageItem& i) { return i.code == row.YarnCode; });
        if (item == list.end()) {
            YarnUsageItem added;
            added.code = row.YarnCode;
            added.width = row.StripeWidth;
            added.threads = row.ThreadCount;
            list.push_back(added);
        } else {
            item->width += row.StripeWidth;
            item->threads = AddThreads(item->threads, row.ThreadCount);
        }
        totalThreads = AddThreads(totalThreads, row.ThreadCount);
        totalWidth += row.StripeWidth;
    });
}

void TPlan::MakeYarnSpecList(int side, int32_t& totalThreads, double& totalWidth) {
    if (side < 0 || side > 1) return;
    MakeYarnSpecList(side, specLists[size_t(side)], sequenceLists[size_t(side)], totalThreads,
                     totalWidth);
}

// Rows with codes 5, 9, 5 give two specs, 5 and 9, but three sequence entries with letters A, B,
// A.
void TPlan::MakeYarnSpecList(int side, std::vector<YarnSpecItem>& specs,
                             std::vector<YarnSequenceItem>& sequence, int32_t& totalThreads,
                             double& totalWidth) {
    specs.clear();
    sequence.clear();
    if (side < 0 || side > 1) return;
    WalkOnePass(*this, side, [&](const YarnArrayRow& row) {
        auto item = std::find_if(specs.begin(), specs.end(),
                                 [&](const YarnSpecItem& i) { return i.code == row.YarnCode; });
        size_t index;
        if (item == specs.end()) {
            YarnSpecItem added;
            added.code = row.YarnCode;
            // The slot of the code, code 0 counting as slot 0.
            const TYarnData* yarn = SlotYarn(yarnArrange.get(), (int(row.YarnCode) - 1) / 8);
            added.count = yarn ? uint16_t(yarn->Infor.CountValue) : 0;
            added.width = row.StripeWidth;
            added.threads = row.ThreadCount;
            specs.push_back(added);
            index = specs.size() - 1;
        } else {
            item->width += row.StripeWidth;
            item->threads = AddThreads(item->threads, row.ThreadCount);
            index = size_t(item - specs.begin());
        }
        YarnSequenceItem visit;
        // Past 25 the letters run on into the characters after Z; the cap keeps the sum within 16
        // bits.
        visit.letter = uint16_t('A' + std::min<size_t>(index, 0xFFFF - 'A'));
        visit.threads = row.ThreadCount;
        sequence.push_back(visit);
        totalThreads = AddThreads(totalThreads, row.ThreadCount);
        totalWidth += row.StripeWidth;
    });
}

// Kind 1 sums threads, any other kind stripe widths. A code the pass does not use gives 0, as does
// an invalid side.
double TPlan::GetYarnAmount(int side, uint16_t code, int kind) {
    double amount = 0.0;
    if (side < 0 || side > 1) return amount;
    WalkOnePass(*this, side, [&](const YarnArrayRow& row) {
        if (row.YarnCode != code) return;
        amount += kind == 1 ? double(row.ThreadCount) : row.StripeWidth;
    });
    return amount;
}

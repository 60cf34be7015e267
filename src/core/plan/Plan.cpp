// The plan's own data: construction, readiness, canvas buffers, dropping a
// weaving and copying whole yarn maps.
#include "Plan.h"
#include "PlanInternal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Productdatactype.h"

// Sets up the plan's starting state and holds the readiness tests and small lookups the simulation
// shares. A stripe width is found in steps, from arrangement row to group number to group record,
// and comes out as 0 where a step fails. IsWoven builds on IsReady and adds the two maps. The
// product data deleter is defined here because Plan.h only forward-declares the type, and delete
// needs it complete.
void TProductDataDeleter::operator()(TProductDataCtype* p) const {
    delete p;
}

namespace {
// A sub-object that cannot be had stays null; the plan is built all the same.
template <typename T> std::unique_ptr<T> MakeOrNull() {
    return std::unique_ptr<T>(new (std::nothrow) T());
}
} // namespace

TPlan::TPlan() {
    yarnArrange = MakeOrNull<TYarnArrange>();
    textureArrange = MakeOrNull<TTextureArrange>();
    for (int i = 0; i < 8; ++i)
        productTexts[size_t(i)] = QStringLiteral("0");
    productTexts[8] = QStringLiteral("0.0000");
    productText = QStringLiteral("0");
    productData.reset(new (std::nothrow) TProductDataCtype());
}

// Every member frees what it owns, the layers kept between weaves too.
TPlan::~TPlan() = default;

// The pointers are tested first because construction can leave either arrangement null.
bool TPlan::IsReady() const {
    return yarnArrange && textureArrange && yarnArrange->WarpReady != 0 &&
           yarnArrange->WeftReady != 0 && textureArrange->HasArrangement != 0;
}

bool TPlan::IsWoven() const {
    return IsReady() && frontMap && backMap;
}

bool TPlan::IsBackWoven() const {
    return backMap != nullptr;
}

bool TPlan::SetCanvasSize(int32_t width, int32_t height) {
    // Emptied first so that resize fills every cell with zero instead of keeping old values.
    columnBuffer = {};
    rowBuffer = {};
    if (width < 0 || height < 0) return false;
    try {
        columnBuffer.resize(size_t(width));
        rowBuffer.resize(size_t(height));
    } catch (const std::bad_alloc&) {
        // Both are emptied, so a failure never leaves one buffer sized without the other.
        columnBuffer = {};
        rowBuffer = {};
        return false;
    }
    return true;
}

void TPlan::ClearWeaving() {
    // Dropping the front map is enough to make IsWoven false; the back map stays, so IsBackWoven
    // can still be true.
    frontMap.reset();
}

bool TPlan::CopyMap(TYarnMap* destination, TYarnMap* source) {
    if (!destination || !source || !source->Elements()) return false;
    if (destination == source) return true;
    // Remembered before any allocation, so a destination that arrived locked is left locked and
    // one that did not is unlocked again.
    const bool wasLocked = destination->Elements() != nullptr;
    if (destination->Width() != source->Width() || destination->Height() != source->Height() ||
        !destination->IsAllocated()) {
        // A failed allocation leaves the destination without a block.
        if (!destination->Allocate(source->Width(), source->Height())) return false;
    }
    uint16_t* to = destination->Lock();
    if (!to) return false;
    CopyLongRun(to, source->Elements(), size_t(source->SizeInBytes()));
    if (!wasLocked) destination->Unlock();
    return true;
}

const TYarnRowList& TPlan::SideRows(int side) const {
    // Static, so the returned reference stays valid after the call.
    static const TYarnRowList none;
    if (!yarnArrange || side < 0 || side > 1) return none;
    return yarnArrange->Rows[size_t(side)];
}

bool TPlan::SideReady(int side) const {
    if (!yarnArrange) return false;
    return (side == 0 ? yarnArrange->WarpReady : yarnArrange->WeftReady) != 0;
}

TPlan::TableKind TPlan::CurrentTableKind() const {
    // Without an old file, modes 0 and 1 are both Exact, 2 is Knapsack and 3 Correction. An old
    // file is never Exact: modes 0 and 2 give Knapsack, 1 and 3 Correction.
    if (!oldFileFlag && !option.modeFlag) return TableKind::Exact;
    return option.exactColor ? TableKind::Correction : TableKind::Knapsack;
}

const YarnTableRec* TPlan::RowGroupRec(int side, int32_t row) const {
    if (side < 0 || side > 1) return nullptr;
    const std::vector<YarnTableRec>& table = yarnTable[size_t(side)];
    if (row < 0 || size_t(row) >= table.size()) return nullptr;
    // The record at row supplies only its group number; the widths sit at that group's own index.
    // If row 5 has rowGroup 2, the result is record 2.
    const int32_t group = table[size_t(row)].rowGroup;
    if (group < 0 || size_t(group) >= table.size()) return nullptr;
    return &table[size_t(group)];
}

int32_t TPlan::RowStripePx(int side, int32_t row) const {
    const YarnTableRec* rec = RowGroupRec(side, row);
    return rec ? rec->stripePx : 0;
}

int32_t TPlan::WalkStripePx(int side, int32_t row) const {
    const TYarnRowList& rows = SideRows(side);
    if (row < 0 || size_t(row) >= rows.size()) return 0;
    if (rows[size_t(row)].YarnCode == 0 && CurrentTableKind() == TableKind::Exact) return 0;
    return RowStripePx(side, row);
}

// The yarn layers: every warp end laid side by side across the warp layer
// and every weft pick one under the other across the weft layer, each yarn
// from its own random place along its picture and, when the settings ask,
// wandering sideways within its room from a random start.
#include "PlanInternal.h"

#include <algorithm>
#include <cstring>

void TPlan::calc_warp() {
    LayWarpOrWeft(0);
}

void TPlan::calc_weft() {
    LayWarpOrWeft(1);
}

void TPlan::LayWarpOrWeft(int side) {
    const char* name = side == 0 ? "TPlan::calc_warp" : "TPlan::calc_weft";
    TYarnMap* layer = side == 0 ? warpLayer.get() : weftLayer.get();
    if (!layer || !layer->Elements()) return;
    const int32_t width = layer->Width(), height = layer->Height();
    std::memset(layer->Elements(), 0, size_t(layer->SizeInBytes()));
    const int32_t length = side == 0 ? width : height;
    const int32_t lines = side == 0 ? height : width;

    const int32_t yarns = CountYarns(side, length);
    if (yarns == 0) {
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    std::vector<int32_t>& phases = side == 0 ? columnBuffer : rowBuffer;
    phases.assign(size_t(yarns), 0);

    TYarnWalk walk(*this, side, length);
    if (walk.failed) {
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    const bool hair = option.hairEffect == heActual && hairLayer && hairLayer->Elements();
    if (hair && side == 0) std::memset(hairLayer->Elements(), 0, size_t(hairLayer->SizeInBytes()));

    // Tension outside 5..50 comes only from a damaged file; held there, the
    // step per line can never divide by zero.
    const int32_t tension = std::clamp(option.tension, 5, 50);
    const bool wobbleAllowed = option.modeFlag != 0 || tension < 50;

    int32_t index = 0;
    while (index < yarns && walk.Next()) {
        YarnPlacement& placement = walk.placement;
        placement.yarnIndex = index;
        void (TPlan::*paint)(const YarnPlacement&, TYarnMap*, int32_t);
        if (side == 0)
            paint = hair ? (placement.dyed ? &TPlan::PutWarpYarnHair16 : &TPlan::PutWarpYarnHair8)
                         : (placement.dyed ? &TPlan::PutWarpYarn16 : &TPlan::PutWarpYarn8);
        else
            paint = hair ? (placement.dyed ? &TPlan::PutWeftYarnHair16 : &TPlan::PutWeftYarnHair8)
                         : (placement.dyed ? &TPlan::PutWeftYarn16 : &TPlan::PutWeftYarn8);

        LayYarnLines(placement, walk.p, phases[size_t(index)], wobbleAllowed, tension,
                     walk.p + placement.shift, lines,
                     [&](int32_t y) { (this->*paint)(placement, layer, y); });
        ++index;
    }
    if (walk.failed) {
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    phases = {};
}

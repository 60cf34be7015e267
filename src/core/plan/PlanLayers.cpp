// The yarn layers: every warp end laid side by side across the warp layer
// and every weft pick one under the other across the weft layer, each yarn
// from its own random place along its picture and, when the settings ask,
// wandering sideways within its room from a random start.
#include "PlanInternal.h"

#include <algorithm>
#include <cstring>

namespace {

// One yarn of a layer with its course: the draws are all made, in the
// order of the yarns, before any is painted.
struct LaidYarn {
    YarnPlacement placement;
    TYarnCourse course;
    int32_t phase; // the picture column of the next line
};

inline void AdvancePhase(LaidYarn& yarn) {
    if (++yarn.phase >= yarn.placement.imageWidth) yarn.phase = 0;
}

// A yarn without a picture lays nothing; its phase moves on all the same.
void PassOver(LaidYarn& yarn, int32_t lines) {
    for (int32_t line = 0; line < lines; ++line)
        AdvancePhase(yarn);
}

// The layer's rows are painted in bands, every end over a band before the
// next band, so that the band stays in the cache while the ends cross it.
constexpr int32_t kWarpBand = 32;

template <bool Dyed, bool Hair>
void PaintWarpBand(LaidYarn& yarn, TYarnMap& layer, TYarnMap* hair, int32_t from, int32_t to) {
    YarnPlacement& p = yarn.placement;
    const int32_t width = layer.Width();
    const uint16_t add = Dyed ? 0 : p.code;
    // The core's rows as the picture clips them are the same on every line;
    // only the end's position moves.
    const int64_t coreFrom = std::max<int64_t>(0, -int64_t(p.coreOffset));
    const int64_t coreTo =
        std::min<int64_t>(p.coreWidth, int64_t(p.pictureHeight) - p.coreOffset);
    const int64_t pictureRow = p.pictureWidth;
    const uint8_t* __restrict pixels = p.pixels;
    uint16_t* __restrict cells = layer.Elements();
    for (int32_t line = from; line < to; ++line) {
        p.position = yarn.course.Position();
        const int32_t c = yarn.phase;
        if constexpr (Hair) {
            if (line < hair->Height()) {
                uint16_t* cells = hair->GetPointer(0, line);
                CopyHair<Dyed>(p, c, 0, int64_t(p.position) - p.hairRows, cells, 1, hair->Width(),
                               add);
                CopyHair<Dyed>(p, c, int64_t(p.imageHeight) - p.hairRows,
                               int64_t(p.position) + p.coreWidth, cells, 1, hair->Width(), add);
            }
        }
        const int64_t position = p.position;
        const int64_t lo = std::max<int64_t>(coreFrom, -position);
        const int64_t hi = std::min<int64_t>(coreTo, int64_t(width) - position);
        uint16_t* lineCells = cells + int64_t(line) * width;
        const int64_t first = int64_t(p.coreOffset) * pictureRow + c;
        for (int64_t r = lo; r < hi; ++r) {
            uint16_t& cell = lineCells[position + r];
            cell = LaidCell<Dyed>(pixels, first + r * pictureRow, add, cell);
        }
        AdvancePhase(yarn);
    }
}

void PaintWarp(std::vector<LaidYarn>& yarns, TYarnMap& layer, TYarnMap* hair) {
    const int32_t lines = layer.Height();
    for (int32_t from = 0; from < lines; from += kWarpBand) {
        const int32_t to = std::min(lines, from + kWarpBand);
        // Cleared here, the band is in the cache when the ends cross it.
        std::memset(layer.GetPointer(0, from), 0, size_t(to - from) * size_t(layer.Width()) * 2);
        for (LaidYarn& yarn : yarns) {
            const bool dyed = yarn.placement.dyed != 0;
            if (!yarn.placement.pixels)
                PassOver(yarn, to - from);
            else if (hair)
                dyed ? PaintWarpBand<true, true>(yarn, layer, hair, from, to)
                     : PaintWarpBand<false, true>(yarn, layer, hair, from, to);
            else
                dyed ? PaintWarpBand<true, false>(yarn, layer, hair, from, to)
                     : PaintWarpBand<false, false>(yarn, layer, hair, from, to);
        }
    }
}

// A pick: its course and picture column worked out for every column first,
// then its core written row by row along the layer, each cell of the pick
// once.
template <bool Dyed, bool Hair>
void PaintWeftYarn(LaidYarn& yarn, TYarnMap& layer, TYarnMap* hair, std::vector<int32_t>& positions,
                   std::vector<int32_t>& columns) {
    YarnPlacement& p = yarn.placement;
    const int32_t lines = layer.Width(), runLength = layer.Height();
    const uint16_t add = Dyed ? 0 : uint16_t(p.code + kWeftCellBit);
    positions.resize(size_t(lines));
    columns.resize(size_t(lines));
    for (int32_t line = 0; line < lines; ++line) {
        positions[size_t(line)] = yarn.course.Position();
        columns[size_t(line)] = yarn.phase;
        AdvancePhase(yarn);
    }
    if constexpr (Hair) {
        const int64_t stride = hair->Width();
        const int32_t hairLines = std::min(lines, hair->Width());
        for (int32_t line = 0; line < hairLines; ++line) {
            const int32_t c = columns[size_t(line)];
            const int64_t position = positions[size_t(line)];
            uint16_t* cells = hair->GetPointer(line, 0);
            CopyHair<Dyed>(p, c, 0, position - p.hairRows, cells, stride, hair->Height(), add);
            CopyHair<Dyed>(p, c, int64_t(p.imageHeight) - p.hairRows, position + p.coreWidth,
                           cells, stride, hair->Height(), add);
        }
    }
    const int64_t lo = std::max<int64_t>(0, -int64_t(p.coreOffset));
    const int64_t hi = std::min<int64_t>(p.coreWidth, int64_t(p.pictureHeight) - p.coreOffset);
    const int64_t pictureRow = int64_t(p.pictureWidth);
    const int32_t* __restrict position = positions.data();
    const int32_t* __restrict column = columns.data();
    // Held in locals: the cells written could otherwise alias the layer's
    // own fields, and the compiler would read them again for every cell.
    uint16_t* __restrict cells = layer.Elements();
    const uint8_t* __restrict pixels = p.pixels;
    const int64_t stride = lines;
    for (int64_t r = lo; r < hi; ++r) {
        const int64_t first = (p.coreOffset + r) * pictureRow;
        for (int32_t x = 0; x < lines; ++x) {
            const int64_t row = int64_t(position[x]) + r;
            if (uint64_t(row) >= uint64_t(runLength)) continue;
            uint16_t* cell = cells + row * stride + x;
            *cell = LaidCell<Dyed>(pixels, first + column[x], add, *cell);
        }
    }
}

void PaintWeft(std::vector<LaidYarn>& yarns, TYarnMap& layer, TYarnMap* hair,
               std::vector<int32_t>& positions, std::vector<int32_t>& columns) {
    for (LaidYarn& yarn : yarns) {
        const bool dyed = yarn.placement.dyed != 0;
        if (!yarn.placement.pixels)
            PassOver(yarn, layer.Width());
        else if (hair)
            dyed ? PaintWeftYarn<true, true>(yarn, layer, hair, positions, columns)
                 : PaintWeftYarn<false, true>(yarn, layer, hair, positions, columns);
        else
            dyed ? PaintWeftYarn<true, false>(yarn, layer, hair, positions, columns)
                 : PaintWeftYarn<false, false>(yarn, layer, hair, positions, columns);
    }
}

} // namespace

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
    // The warp layer is cleared band by band as its ends are painted.
    auto clear = [layer] { std::memset(layer->Elements(), 0, size_t(layer->SizeInBytes())); };
    if (side != 0) clear();
    const int32_t length = side == 0 ? width : height;

    const int32_t yarns = CountYarns(side, length);
    if (yarns == 0) {
        if (side == 0) clear();
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    std::vector<int32_t>& phases = side == 0 ? columnBuffer : rowBuffer;
    phases.assign(size_t(yarns), 0);

    TYarnWalk walk(*this, side, length);
    if (walk.failed) {
        if (side == 0) clear();
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    const bool hair = option.hairEffect == heActual && hairLayer && hairLayer->Elements();
    if (hair && side == 0) std::memset(hairLayer->Elements(), 0, size_t(hairLayer->SizeInBytes()));

    // Tension outside 5..50 comes only from a damaged file; held there, the
    // step per line can never divide by zero.
    const int32_t tension = std::clamp(option.tension, 5, 50);
    const bool wobbleAllowed = option.modeFlag != 0 || tension < 50;

    std::vector<LaidYarn> laid;
    laid.reserve(size_t(yarns));
    int32_t index = 0;
    while (index < yarns && walk.Next()) {
        YarnPlacement& placement = walk.placement;
        placement.yarnIndex = index;
        int32_t& phase = phases[size_t(index)];
        TYarnCourse course(placement, walk.p, phase, wobbleAllowed, tension,
                           walk.p + placement.shift);
        laid.push_back(LaidYarn{placement, course, phase});
        ++index;
    }
    TYarnMap* hairMap = hair ? hairLayer.get() : nullptr;
    if (side == 0)
        PaintWarp(laid, *layer, hairMap);
    else
        PaintWeft(laid, *layer, hairMap, pickPositions, pickColumns);
    if (walk.failed) {
        // The phases stay where the laying left them.
        for (const LaidYarn& yarn : laid)
            phases[size_t(yarn.placement.yarnIndex)] = yarn.phase;
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    phases.clear();
}

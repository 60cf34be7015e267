// Interlacing and hair: the crossing copies that bring one crossing of a
// warp end and a weft pick from a layer into a side map, the crossing walk
// that decides by the weave which yarn lies on top at every crossing, the
// rebuilding of old designs whole, and the hair pass.
#include "PlanInternal.h"

#include "BusyCursor.h"
#include "Processor.h"
#include "Progress.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <tuple>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------
// Crossing copies

namespace {

// The layer's cell where it holds yarn, else the cell as it was.
inline CellVector Overlay(CellVector layer, CellVector cell) {
    const auto empty = CellVector(layer == 0);
    return layer | (cell & empty);
}
inline uint16_t Overlay(uint16_t layer, uint16_t cell) {
    return uint16_t(layer | (cell & uint16_t(-uint16_t(layer == 0))));
}

// A run of a layer's cells over a run of a side map's cells; most runs are
// one crossing wide, a few cells.
inline void OverlayRun(uint16_t* __restrict to, const uint16_t* __restrict from, int64_t count) {
    int64_t x = 0;
    for (; x + kVectorCells <= count; x += kVectorCells)
        StoreCells(to + x, Overlay(LoadCells(from + x), LoadCells(to + x)));
    for (; x < count; ++x)
        to[x] = Overlay(from[x], to[x]);
}

// The cells of a crossing start at its truncated position and cover every
// whole step below its fractional size; the rectangle is cut at the maps'
// last column and row, nothing wraps.
void CopyCrossing(TYarnMap* sideMap, const TYarnMap* layer, int32_t x0, int32_t y0, double widthPx,
                  double heightPx) {
    if (!sideMap || !layer || !sideMap->Elements() || !layer->Elements()) return;
    if (!(widthPx > 0) || !(heightPx > 0)) return;
    const int64_t columns = CeilToInt64(widthPx), rows = CeilToInt64(heightPx);
    const int64_t right =
        std::min<int64_t>({int64_t(x0) + columns, sideMap->Width(), layer->Width()});
    const int64_t bottom =
        std::min<int64_t>({int64_t(y0) + rows, sideMap->Height(), layer->Height()});
    const int64_t left = std::max<int32_t>(x0, 0), top = std::max<int32_t>(y0, 0);
    if (left >= right) return;
    for (int64_t y = top; y < bottom; ++y)
        OverlayRun(sideMap->GetPointer(int32_t(left), int32_t(y)),
                   layer->GetPointer(int32_t(left), int32_t(y)), right - left);
}

} // namespace

void TPlan::CopyWarpCrossing(TYarnMap* sideMap) {
    CopyCrossing(sideMap, warpLayer.get(), crossX, crossY, warpYarnPx, weftYarnPx);
}

void TPlan::CopyWeftCrossing(TYarnMap* sideMap) {
    CopyCrossing(sideMap, weftLayer.get(), crossX, crossY, warpYarnPx, weftYarnPx);
}

namespace {

// The cell routines of a row, eight cells at a time or one: a cell of a
// layer laid over another, and the colour a cell takes from the layer whose
// code it takes (where a code holds yarn, its colour; else the other's).
struct EightCells {
    static CellVector Load(const uint16_t* cells) { return LoadCells(cells); }
    static CellVector Empty(CellVector a) { return CellVector(a == 0); }
    static CellVector Over(CellVector a, CellVector b) { return Overlay(a, b); }
    static CellVector Choose(CellVector a, CellVector ifYarn, CellVector otherwise) {
        const auto yarn = CellVector(a != 0);
        return (ifYarn & yarn) | (otherwise & ~yarn);
    }
};
struct OneCell {
    static uint16_t Load(const uint16_t* cells) { return *cells; }
    static uint16_t Empty(uint32_t a) { return uint16_t(uint16_t(a) == 0 ? 0xFFFF : 0); }
    static uint16_t Over(uint16_t a, uint16_t b) { return Overlay(a, b); }
    static uint16_t Choose(uint32_t a, uint32_t ifYarn, uint32_t otherwise) {
        return uint16_t(uint16_t(a) != 0 ? ifYarn : otherwise);
    }
};

// Runs a row's cell routine eight cells at a time and the rest one by one,
// from column `first`, writing the front and back cells it gives and, with
// `colours`, the colours of the front's cells up to `colourWidth`. The
// routine gives the colour as its third value where it is told to colour.
template <typename Cells>
void CopyRowCells(uint16_t* __restrict front, uint16_t* __restrict back,
                  uint16_t* __restrict colours, int64_t colourWidth, int64_t width, Cells cells,
                  int64_t first = 0) {
    const auto run = [&](auto coloured) {
        constexpr bool kColoured = decltype(coloured)::value;
        int64_t x = first;
        const int64_t vectors = kColoured ? std::min(width, colourWidth) : width;
        for (; x + kVectorCells <= vectors; x += kVectorCells) {
            const auto [frontCells, backCells, colourCells] = cells(EightCells{}, coloured, x);
            StoreCells(front + x, frontCells);
            StoreCells(back + x, backCells);
            if constexpr (kColoured) StoreCells(colours + x, colourCells);
        }
        for (; x < width; ++x) {
            if (kColoured && x < colourWidth) {
                const auto [frontCell, backCell, colourCell] = cells(OneCell{}, coloured, x);
                front[x] = uint16_t(frontCell);
                back[x] = uint16_t(backCell);
                colours[x] = uint16_t(colourCell);
            } else {
                const auto [frontCell, backCell, unused] = cells(OneCell{}, std::false_type{}, x);
                front[x] = uint16_t(frontCell);
                back[x] = uint16_t(backCell);
            }
        }
    };
    if (colours && colourWidth > 0)
        run(std::true_type{});
    else
        run(std::false_type{});
}

// The front's colours of map row y and how many there are, where the walk
// colours the row.
struct ColourRows {
    uint16_t* front = nullptr;
    int64_t width = 0;
    const uint16_t* warp = nullptr;
    const uint16_t* weft = nullptr;
};

ColourRows ColoursOfRow(const TWovenColours* colours, const TLayerRows& warp,
                        const TLayerRows& weft, int64_t y) {
    if (!colours || y >= colours->height) return {};
    return {colours->Row(y), colours->width, warp.ColourRow(y), weft.ColourRow(y)};
}

void MergeRow(uint16_t* __restrict toFront, uint16_t* __restrict toBack,
              const uint16_t* __restrict warpCells, const uint16_t* __restrict weftCells,
              const ColourRows& rows, int64_t cells) {
    const uint16_t* __restrict warpColours = rows.warp;
    const uint16_t* __restrict weftColours = rows.weft;
    CopyRowCells(toFront, toBack, rows.front, rows.width, cells,
                 [&](auto ops, auto coloured, int64_t x) {
                     const auto w = ops.Load(warpCells + x), f = ops.Load(weftCells + x);
                     const auto cell = ops.Over(w, f);
                     if constexpr (decltype(coloured)::value)
                         return std::tuple{
                             cell, cell,
                             ops.Choose(w, ops.Load(warpColours + x), ops.Load(weftColours + x))};
                     else
                         return std::tuple{cell, cell, cell};
                 });
}

} // namespace

void MergeLayers(TYarnMap& front, TYarnMap& back, const TLayerRows& warp, const TLayerRows& weft,
                 int64_t fromRow, int64_t toRow, const TWovenColours* colours) {
    const int64_t width = front.Width();
    for (int64_t y = fromRow; y < toRow; ++y)
        MergeRow(front.Elements() + y * width, back.Elements() + y * width, warp.Row(y),
                 weft.Row(y), ColoursOfRow(colours, warp, weft, y), width);
}

// ---------------------------------------------------------------------------
// Weave source of the crossing walk

void TWeaveSource::TakeArrayRow(size_t index, int64_t pick) {
    arrayRow_ = index;
    column_ = 0;
    weave_ = nullptr;
    if (!arrange || index >= arrange->ArrayRows.size()) return;
    const int32_t slot = arrange->ArrayRows[index].TextureNo - 1;
    if (slot < 0 || slot >= TTextureArrange::kMaxTextures) return;
    const TTextureChoice& choice = arrange->Slots[size_t(slot)];
    if (!choice.HoldsWeave() || choice.Width <= 0 || choice.Height <= 0) return;
    weave_ = &choice;
    weaveRow_ = pick % choice.Height;
}

void TWeaveSource::StartPick(int64_t pick) {
    if (pattern) {
        weave_ = pattern;
        column_ = 0;
        weaveRow_ = pattern->Height > 0 ? pick % pattern->Height : 0;
        return;
    }
    TakeArrayRow(0, pick);
}

uint8_t TWeaveSource::Cell() const {
    if (!weave_ || weave_->Width <= 0) return 0;
    return weave_
        ->Cells[size_t(weaveRow_) * size_t(weave_->Width) + size_t(column_ % weave_->Width)];
}

uint8_t TWeaveSource::CellAt(const Place& place, int64_t pick) {
    const TTextureChoice* weave = place.weave;
    if (!weave || weave->Width <= 0) return 0;
    const int64_t row = weave->Height > 0 ? pick % weave->Height : 0;
    return weave->Cells[size_t(row) * size_t(weave->Width) + size_t(place.column % weave->Width)];
}

void TWeaveSource::NextColumn(int64_t pick) {
    ++column_;
    if (pattern || !arrange || arrange->ArrayRows.size() <= 1) return;
    if (column_ < arrange->ArrayRows[arrayRow_].EndCount) return;
    // On to the next array row that covers any end; after the last, the first.
    const size_t n = arrange->ArrayRows.size();
    size_t next = arrayRow_;
    for (size_t tries = 0; tries < n; ++tries) {
        next = (next + 1) % n;
        if (arrange->ArrayRows[next].EndCount > 0) break;
    }
    TakeArrayRow(next, pick);
}

// ---------------------------------------------------------------------------
// Crossing walk

namespace {

// One side's walk through its rows during the crossing walk.
struct CrossingSide {
    TPlan& plan;
    int side;
    bool useYarnPx;
    ArrayWalkState walk;
    double size = 0.0;
    int64_t yarns = 0;
    int64_t counter = 0;
    int64_t sum = 0;
    int64_t crossingsInPass = 0;
    int32_t restarts = 0;

    CrossingSide(TPlan& p, int s, bool yarnPx) : plan(p), side(s), useYarnPx(yarnPx) {}

    // The whole columns (or rows) a crossing of the current size covers,
    // worked out once for each size.
    int64_t Columns() {
        if (size != columnsOfSize) {
            columnsOfSize = size;
            columns = CeilToInt64(size);
        }
        return columns;
    }
    double columnsOfSize = -1.0;
    int64_t columns = 0;

    // The yarn size and the number of yarns of the current row; false for a
    // row that has none (no yarn, no threads, or a size of nothing).
    bool RowValues() {
        const TYarnRowList& rows = plan.SideRows(side);
        const YarnArrayRow& row = rows[size_t(walk.outRow)];
        size = 0.0;
        yarns = 0;
        if (row.YarnCode == 0) return false;
        if (useYarnPx) {
            const YarnTableRec* rec = plan.RowGroupRec(side, walk.outRow);
            size = rec ? rec->yarnPx : 0;
            if (!(size >= TPlan::kMinPitch)) return false;
            yarns = TruncToInt64(row.StripeWidth * 160.0 / size + 0.5);
        } else {
            if (row.ThreadCount <= 0) return false;
            size = double(plan.RowStripePx(side, walk.outRow)) / double(row.ThreadCount);
            if (!(size >= TPlan::kMinPitch)) return false;
            yarns = row.ThreadCount;
        }
        return yarns > 0;
    }

    // Ends the current stripe and takes the next row.
    int32_t Advance(double& position) {
        counter = 0;
        if (!useYarnPx) {
            sum += plan.WalkStripePx(side, walk.outRow);
            position = double(sum);
        }
        return plan.NextArrayRow(side, walk);
    }

    // Moves over rows without yarns until a row has some; false when the
    // side has none to give (its walk ended, or a whole pass gave none).
    bool Settle(double& position) {
        while (!RowValues()) {
            if (Advance(position) == 1) return false;
            if (walk.restarts != restarts) {
                if (crossingsInPass == 0) return false;
                crossingsInPass = 0;
                restarts = walk.restarts;
            }
        }
        return true;
    }

    bool Start(double& position) {
        walk = plan.StartWalk(side);
        counter = 0;
        sum = 0;
        crossingsInPass = 0;
        restarts = 0;
        position = 0.0;
        return Settle(position);
    }

    // After a crossing: the stripe is full when its yarns are all crossed.
    bool Step(double& position) {
        ++crossingsInPass;
        if (++counter < yarns) return true;
        Advance(position);
        if (walk.restarts != restarts) {
            crossingsInPass = 0;
            restarts = walk.restarts;
        }
        return Settle(position);
    }
};

// One crossing of a pick: its first column, how many it covers, and
// whether the warp lies on top.
struct PickCrossing {
    int32_t x;
    int64_t columns;
    bool warpOnTop;
    bool operator==(const PickCrossing&) const = default;
};

// One row of a crossing's cells, cut at the maps' last column and row as a
// whole crossing is.
inline void CopyCrossingRow(TYarnMap* sideMap, const TYarnMap* layer, const PickCrossing& crossing,
                            int64_t y) {
    if (!layer || !layer->Elements() || y >= sideMap->Height() || y >= layer->Height()) return;
    const int64_t right = std::min<int64_t>(
        {int64_t(crossing.x) + crossing.columns, sideMap->Width(), layer->Width()});
    const int64_t left = std::max<int32_t>(crossing.x, 0);
    if (left < right)
        OverlayRun(sideMap->GetPointer(int32_t(left), int32_t(y)),
                   layer->GetPointer(int32_t(left), int32_t(y)), right - left);
}

// The crossings of one pick copied row by row across the pick, each row of
// the maps passed once; a cell two crossings share takes them in their order
// as copying crossing by crossing would.
void CopyPickByCrossing(const TPlan& plan, TYarnMap* front, TYarnMap* back,
                        const std::vector<PickCrossing>& crossings, int64_t top, int64_t bottom) {
    const TYarnMap* warp = plan.warpLayer.get();
    const TYarnMap* weft = plan.weftLayer.get();
    for (int64_t y = top; y < bottom; ++y)
        for (const PickCrossing& crossing : crossings) {
            CopyCrossingRow(front, crossing.warpOnTop ? warp : weft, crossing, y);
            CopyCrossingRow(back, crossing.warpOnTop ? weft : warp, crossing, y);
        }
}

// Which layer a pick lays over each column of the front, and which one it
// laid there before (where two crossings share a column), as masks: laying
// a layer over a cell keeps the cell only where the layer is empty, so any
// run of crossings over a column comes down to its last layer over the one
// before it. The back takes the same columns with the layers swapped.
struct PickMasks {
    std::vector<uint16_t> warpLast, weftLast, warpBefore, weftBefore;
    std::vector<size_t> pushedBack; // the columns the last pick set a layer before in

    void Build(const std::vector<PickCrossing>& crossings, int64_t width, TSpareCells& spares) {
        // The last masks are written whole below; the masks before, only
        // where a column holds one, are made when the first is.
        if (warpLast.size() != size_t(width)) {
            GiveBack(spares);
            warpLast = TakeSpareCells(spares, size_t(width));
            weftLast = TakeSpareCells(spares, size_t(width));
            pushedBack.clear();
        }
        // Only a few columns hold a layer before; the last masks are
        // written whole below.
        for (const size_t i : pushedBack)
            warpBefore[i] = weftBefore[i] = 0;
        pushedBack.clear();
        auto clearLast = [&](int64_t from, int64_t to) {
            if (from >= to) return;
            std::fill(warpLast.begin() + from, warpLast.begin() + to, uint16_t(0));
            std::fill(weftLast.begin() + from, weftLast.begin() + to, uint16_t(0));
        };
        // Columns right of every crossing so far have none yet: there the
        // crossing is simply the last, a plain fill.
        int64_t reached = 0;
        for (const PickCrossing& crossing : crossings) {
            const int64_t left = std::max<int32_t>(crossing.x, 0);
            const int64_t right = std::min<int64_t>(int64_t(crossing.x) + crossing.columns, width);
            const uint16_t warpOn = crossing.warpOnTop ? 0xFFFF : 0;
            if (left < right) clearLast(reached, left); // a gap no crossing covers
            const int64_t shared = std::clamp(reached, left, std::max(left, right));
            if (shared < right) {
                std::fill(warpLast.begin() + shared, warpLast.begin() + right, warpOn);
                std::fill(weftLast.begin() + shared, weftLast.begin() + right, uint16_t(~warpOn));
            }
            reached = std::max(reached, right);
            for (int64_t x = left; x < shared; ++x) {
                const auto i = size_t(x);
                // The same layer again changes nothing; the other one
                // pushes the last one back.
                if ((warpLast[i] | weftLast[i]) != 0 && warpLast[i] != warpOn) {
                    if (warpBefore.empty()) {
                        warpBefore = TakeSpareCells(spares, size_t(width));
                        weftBefore = TakeSpareCells(spares, size_t(width));
                        std::fill(warpBefore.begin(), warpBefore.end(), uint16_t(0));
                        std::fill(weftBefore.begin(), weftBefore.end(), uint16_t(0));
                    }
                    warpBefore[i] = warpLast[i];
                    weftBefore[i] = weftLast[i];
                    pushedBack.push_back(i);
                }
                warpLast[i] = warpOn;
                weftLast[i] = uint16_t(~warpOn);
            }
        }
        clearLast(reached, width);
    }

    void GiveBack(TSpareCells& spares) {
        for (auto* mask : {&warpLast, &weftLast, &warpBefore, &weftBefore})
            GiveBackCells(spares, *mask);
    }
};

// One pick's crossings, and its masks built from them when first asked
// for. The picks of one weave row cross the same ends the same way: they
// share one.
struct KnownPick {
    std::vector<int64_t> rows; // the row each weave of the walk is at
    std::vector<PickCrossing> crossings;

    explicit KnownPick(TSpareCells& spareCells) : spares(spareCells) {}
    KnownPick(const KnownPick&) = delete;
    KnownPick& operator=(const KnownPick&) = delete;
    ~KnownPick() { masks.GiveBack(spares); }

    const PickMasks& Masks(int64_t width) {
        if (maskWidth != width) {
            masks.Build(crossings, width, spares);
            maskWidth = width;
        }
        return masks;
    }
    void Forget() { maskWidth = -1; }

private:
    TSpareCells& spares;
    PickMasks masks;
    int64_t maskWidth = -1;
};

#if defined(__x86_64__) && defined(__GNUC__)
// Most rows of a weave are fresh rows of plain picks: where the processor
// has the instructions, sixteen of their cells at a time, as the routine
// of CopyPlainPickRow works them out eight at a time. Gives the column it
// stopped at: the row's end, unless the row is shorter than sixteen cells.
// Over a weft row left unlaid (Periodic), the weft's cells of column x are
// those of column (x + shift) modulo the period.
using SixteenCells = uint16_t __attribute__((vector_size(32)));

template <bool Periodic>
__attribute__((target("avx2"))) int64_t
CopyFreshPlainCells(uint16_t* __restrict front, uint16_t* __restrict back,
                    uint16_t* __restrict colours, int64_t colourWidth, int64_t width,
                    const uint16_t* __restrict warp, const uint16_t* __restrict weft,
                    const uint16_t* __restrict warpLast, const uint16_t* __restrict weftLast,
                    const uint16_t* __restrict warpColours, const uint16_t* __restrict weftColours,
                    int64_t period = 0, int64_t shift = 0) {
    constexpr int64_t kCells = 16;
    constexpr size_t kBytes = sizeof(SixteenCells);
    const int64_t vectors = colours ? std::min(width, colourWidth) : width;
    // Column x, its weft's cells from column `at`; the colours too where
    // `coloured`. Where the layer on top of a side has no yarn the other
    // shows: the top is then zero, and the other is the swap itself.
    const auto cells = [&](int64_t x, int64_t at, auto coloured) {
        SixteenCells w, f, wl, fl;
        std::memcpy(&w, warp + x, kBytes);
        std::memcpy(&f, weft + at, kBytes);
        std::memcpy(&wl, warpLast + x, kBytes);
        std::memcpy(&fl, weftLast + x, kBytes);
        const SixteenCells swap = f ^ w;
        const SixteenCells frontTop = w ^ (swap & fl), backTop = w ^ (swap & wl);
        const auto frontEmpty = SixteenCells(frontTop == 0);
        const SixteenCells frontCells = frontTop | (swap & frontEmpty);
        const SixteenCells backCells = backTop | (swap & SixteenCells(backTop == 0));
        std::memcpy(front + x, &frontCells, kBytes);
        std::memcpy(back + x, &backCells, kBytes);
        if constexpr (decltype(coloured)::value) {
            SixteenCells cw, cf;
            std::memcpy(&cw, warpColours + x, kBytes);
            std::memcpy(&cf, weftColours + at, kBytes);
            const SixteenCells colourCells = cw ^ ((cw ^ cf) & (fl ^ frontEmpty));
            std::memcpy(colours + x, &colourCells, kBytes);
        }
    };
    // The cells are worked out from the layers alone: the first vector may
    // overlap the next, which then starts where the front's memory holds
    // whole vectors, so that its stores (and the back's, whose rows lie
    // alike) do not straddle two lines.
    const auto weftAt = [&](int64_t x) { return Periodic ? (x + shift) % period : x; };
    const auto row = [&](auto coloured) {
        int64_t x = 0;
        const auto skew = int64_t((0 - reinterpret_cast<uintptr_t>(front)) % kBytes / 2);
        if (skew > 0 && skew + kCells <= vectors) {
            cells(0, weftAt(0), coloured);
            x = skew;
        }
        int64_t at = weftAt(x);
        for (; x + kCells <= vectors; x += kCells) {
            cells(x, Periodic ? at : x, coloured);
            if constexpr (Periodic) {
                at += kCells;
                while (at >= period)
                    at -= period;
            }
        }
        // The row's last cells, and the map's columns past the colours, by
        // a vector ending at the last of them that overlaps those before it.
        if (x < vectors && vectors >= kCells) {
            cells(vectors - kCells, weftAt(vectors - kCells), coloured);
            x = vectors;
        }
        if (x < width && x == vectors && width >= kCells) {
            cells(width - kCells, weftAt(width - kCells), std::false_type{});
            x = width;
        }
        return x;
    };
    return colours ? row(std::true_type{}) : row(std::false_type{});
}

#endif

// One row of a pick none of whose columns holds a layer before the last:
// each column of the front shows the layer on top laid over the other one,
// the back the other way round. A fresh row starts from the warp over the
// weft, as merging would leave it.
template <bool Fresh>
void CopyPlainPickRow(const uint16_t* __restrict warpLast, const uint16_t* __restrict weftLast,
                      uint16_t* __restrict front, uint16_t* __restrict back,
                      const uint16_t* __restrict warp, const uint16_t* __restrict weft,
                      const ColourRows& colours, int64_t width) {
    const uint16_t* __restrict warpColours = colours.warp;
    const uint16_t* __restrict weftColours = colours.weft;
    const uint16_t* __restrict frontColours = colours.front;
    auto cells = [&](auto ops, auto coloured, int64_t x) {
        const auto w = ops.Load(warp + x), f = ops.Load(weft + x);
        const auto wl = ops.Load(warpLast + x), fl = ops.Load(weftLast + x);
        if constexpr (Fresh) {
            // Each side shows the layer on top laid over the other: the
            // weft on top where its mask is set, else the warp. Swapping
            // the two where a mask is set is one exclusive or.
            const auto swap = f ^ w;
            const auto frontTop = w ^ (swap & fl), backTop = w ^ (swap & wl);
            const auto frontEmpty = ops.Empty(frontTop);
            const auto frontCell = frontTop | (swap & frontEmpty);
            const auto backCell = backTop | (swap & ops.Empty(backTop));
            if constexpr (decltype(coloured)::value) {
                const auto cw = ops.Load(warpColours + x), cf = ops.Load(weftColours + x);
                return std::tuple{frontCell, backCell, cw ^ ((cw ^ cf) & (fl ^ frontEmpty))};
            } else {
                return std::tuple{frontCell, backCell, frontCell};
            }
        } else {
            const auto top = (w & wl) | (f & fl);
            const auto frontCell = ops.Over(top, ops.Load(front + x));
            const auto backCell = ops.Over((f & wl) | (w & fl), ops.Load(back + x));
            if constexpr (decltype(coloured)::value) {
                const auto cw = ops.Load(warpColours + x), cf = ops.Load(weftColours + x);
                return std::tuple{
                    frontCell, backCell,
                    ops.Choose(top, (cw & wl) | (cf & fl), ops.Load(frontColours + x))};
            } else {
                return std::tuple{frontCell, backCell, frontCell};
            }
        }
    };
    int64_t first = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (Fresh && ProcessorHasAvx2())
        first = CopyFreshPlainCells<false>(front, back, colours.front, colours.width, width, warp,
                                           weft, warpLast, weftLast, warpColours, weftColours);
#endif
    CopyRowCells(front, back, colours.front, colours.width, width, cells, first);
}

// A fresh row of a plain pick whose weft row is left unlaid: the weft's
// cells are read where they are kept, those of column x from column
// (x + shift) modulo the period, sixteen at a time where the processor
// can, else a run at a time.
void CopyPlainPickRowOverPart(const PickMasks& masks, uint16_t* front, uint16_t* back,
                              const uint16_t* warp, const TLayerRows::PartRow& part,
                              const ColourRows& colours, int64_t width) {
    int64_t x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (ProcessorHasAvx2())
        x = CopyFreshPlainCells<true>(front, back, colours.front, colours.width, width, warp,
                                      part.cells, masks.warpLast.data(), masks.weftLast.data(),
                                      colours.warp, colours.weft, part.period, part.shift);
#endif
    for (; x < width; x += TLayerRows::kPartRun) {
        const int64_t count = std::min(TLayerRows::kPartRun, width - x);
        const int64_t from = (x + part.shift) % part.period;
        const ColourRows shifted{colours.front ? colours.front + x : nullptr, colours.width - x,
                                 colours.warp ? colours.warp + x : nullptr,
                                 colours.weft ? colours.weft + from : nullptr};
        CopyPlainPickRow<true>(masks.warpLast.data() + x, masks.weftLast.data() + x, front + x,
                               back + x, warp + x, part.cells + from, shifted, count);
    }
}

// One row of a pick over one row of each side map. A fresh row has not
// taken the layers yet: both maps start from the layers laid one over the
// other, as merging them first would leave them, without reading the maps.
template <bool Fresh>
void CopyPickRow(const PickMasks& masks, uint16_t* __restrict front, uint16_t* __restrict back,
                 const uint16_t* __restrict warp, const uint16_t* __restrict weft,
                 const ColourRows& colours, int64_t width) {
    const uint16_t* __restrict warpLast = masks.warpLast.data();
    const uint16_t* __restrict weftLast = masks.weftLast.data();
    const uint16_t* __restrict warpBefore = masks.warpBefore.data();
    const uint16_t* __restrict weftBefore = masks.weftBefore.data();
    const uint16_t* __restrict warpColours = colours.warp;
    const uint16_t* __restrict weftColours = colours.weft;
    const uint16_t* __restrict frontColours = colours.front;
    auto cells = [&](auto ops, auto coloured, int64_t x) {
        const auto w = ops.Load(warp + x), f = ops.Load(weft + x);
        const auto wl = ops.Load(warpLast + x), fl = ops.Load(weftLast + x);
        const auto wb = ops.Load(warpBefore + x), fb = ops.Load(weftBefore + x);
        const auto frontBase = Fresh ? ops.Over(w, f) : ops.Load(front + x);
        const auto backBase = Fresh ? frontBase : ops.Load(back + x);
        const auto last = (w & wl) | (f & fl), before = (w & wb) | (f & fb);
        const auto frontCell = ops.Over(last, ops.Over(before, frontBase));
        const auto backCell =
            ops.Over((f & wl) | (w & fl), ops.Over((f & wb) | (w & fb), backBase));
        if constexpr (decltype(coloured)::value) {
            const auto cw = ops.Load(warpColours + x), cf = ops.Load(weftColours + x);
            const auto baseColour = Fresh ? ops.Choose(w, cw, cf) : ops.Load(frontColours + x);
            const auto beforeColour = ops.Choose(before, (cw & wb) | (cf & fb), baseColour);
            return std::tuple{frontCell, backCell,
                              ops.Choose(last, (cw & wl) | (cf & fl), beforeColour)};
        } else {
            return std::tuple{frontCell, backCell, frontCell};
        }
    };
    CopyRowCells(front, back, colours.front, colours.width, width, cells);
}

// Both layers and the back map of the front map's size, each with its cells.
bool SameSizes(const TLayerRows& warp, const TLayerRows& weft, const TYarnMap& front,
               const TYarnMap& back) {
    const auto same = [&](auto& other) {
        return other.Width() == front.Width() && other.Height() == front.Height();
    };
    return warp.HasCells() && weft.HasCells() && back.Elements() && same(warp) && same(weft) &&
           same(back);
}

// Copies a pick whose rows from `fresh` on have not taken the layers yet,
// merging them on the way (and the rows between `fresh` and the pick
// first); false, with nothing done, where the pick needs the maps merged
// before it (nothing to copy, layers of other sizes).
bool CopyFreshPick(KnownPick& pick, TYarnMap* front, TYarnMap* back, const TLayerRows& warp,
                   const TLayerRows& weft, int32_t y0, double heightPx, int64_t fresh,
                   const TWovenColours* colours) {
    if (pick.crossings.empty() || !(heightPx > 0) || !front->Elements() || !back->Elements())
        return false;
    const int64_t top = std::max<int32_t>(y0, 0);
    const int64_t rows = std::min<int64_t>(int64_t(y0) + CeilToInt64(heightPx), front->Height());
    if (!SameSizes(warp, weft, *front, *back) || top >= rows) return false;
    if (fresh < top) MergeLayers(*front, *back, warp, weft, fresh, top, colours);
    const int64_t width = front->Width();
    const PickMasks& masks = pick.Masks(width);
    const bool plain = masks.pushedBack.empty();
    const uint16_t* warpLast = masks.warpLast.data();
    const uint16_t* weftLast = masks.weftLast.data();
    for (int64_t y = top; y < rows; ++y) {
        uint16_t* frontRow = front->GetPointer(0, int32_t(y));
        uint16_t* backRow = back->GetPointer(0, int32_t(y));
        const uint16_t* warpRow = warp.Row(y);
        const TLayerRows::PartRow* part = y >= fresh && plain ? weft.Part(y) : nullptr;
        if (part) {
            const ColourRows colourRows =
                colours && y < colours->height
                    ? ColourRows{colours->Row(y), colours->width, warp.ColourRow(y), part->colours}
                    : ColourRows{};
            CopyPlainPickRowOverPart(masks, frontRow, backRow, warpRow, *part, colourRows, width);
            continue;
        }
        const uint16_t* weftRow = weft.Row(y);
        const ColourRows colourRows = ColoursOfRow(colours, warp, weft, y);
        if (y >= fresh)
            plain
                ? CopyPlainPickRow<true>(warpLast, weftLast, frontRow, backRow, warpRow, weftRow,
                                         colourRows, width)
                : CopyPickRow<true>(masks, frontRow, backRow, warpRow, weftRow, colourRows, width);
        else
            plain
                ? CopyPlainPickRow<false>(warpLast, weftLast, frontRow, backRow, warpRow, weftRow,
                                          colourRows, width)
                : CopyPickRow<false>(masks, frontRow, backRow, warpRow, weftRow, colourRows, width);
    }
    return true;
}

void CopyPick(const TPlan& plan, KnownPick& pick, TYarnMap* front, TYarnMap* back,
              const TLayerRows& warp, const TLayerRows& weft, int32_t y0, double heightPx,
              const TWovenColours* colours) {
    const std::vector<PickCrossing>& crossings = pick.crossings;
    if (crossings.empty() || !(heightPx > 0) || !front->Elements() || !back->Elements()) return;
    const int64_t top = std::max<int32_t>(y0, 0);
    const int64_t bottom = int64_t(y0) + CeilToInt64(heightPx);
    // The plan's layers of other sizes than the maps are cut crossing by
    // crossing.
    if (!SameSizes(warp, weft, *front, *back))
        return CopyPickByCrossing(plan, front, back, crossings, top, bottom);
    const int64_t width = front->Width();
    const int64_t rows = std::min<int64_t>(bottom, front->Height());
    if (top >= rows) return;
    const PickMasks& masks = pick.Masks(width);
    for (int64_t y = top; y < rows; ++y) {
        uint16_t* frontRow = front->GetPointer(0, int32_t(y));
        uint16_t* backRow = back->GetPointer(0, int32_t(y));
        const ColourRows colourRows = ColoursOfRow(colours, warp, weft, y);
        if (masks.pushedBack.empty())
            CopyPlainPickRow<false>(masks.warpLast.data(), masks.weftLast.data(), frontRow, backRow,
                                    warp.Row(y), weft.Row(y), colourRows, width);
        else
            CopyPickRow<false>(masks, frontRow, backRow, warp.Row(y), weft.Row(y), colourRows,
                               width);
    }
}

template <typename LayPick>
void WalkCrossings(TPlan& plan, int32_t width, int32_t height, bool useYarnPx, TWeaveSource& weave,
                   LayPick layPick) {
    if (width <= 0 || height <= 0) return;
    CrossingSide warp(plan, 0, useYarnPx), weft(plan, 1, useYarnPx);
    double x = 0.0, y = 0.0;
    if (!warp.Start(x) || !weft.Start(y)) return;
    int64_t pick = 0;
    weave.StartPick(pick);
    // Every pick meets the same warp ends at the same places from the start:
    // the first pick walks them, the others take its steps and only look up
    // which yarn lies on top; the picks at the same row of every weave the
    // walk uses cross the same way, and are laid from one known pick.
    struct WarpStep {
        int32_t x;
        int64_t columns;
        double size;
        TWeaveSource::Place place;
    };
    std::vector<WarpStep> steps;
    std::vector<const TTextureChoice*> weaves;
    std::vector<int64_t> rows;
    constexpr size_t kKnownPicks = 64;
    std::deque<KnownPick> known;
    size_t replaced = 0;
    auto rowsOf = [&](int64_t at) {
        rows.clear();
        for (const TTextureChoice* w : weaves)
            rows.push_back(w && w->Height > 0 ? at % w->Height : 0);
    };
    for (;;) {
        // The pick's place and size hold for all its crossings.
        plan.weftYarnPx = weft.size;
        plan.crossY = ClampInt32(TruncToInt64(y));
        KnownPick* laid = nullptr;
        if (steps.empty()) {
            laid = &known.emplace_back(plan.spareCells);
            for (;;) {
                plan.warpYarnPx = warp.size;
                plan.crossX = ClampInt32(TruncToInt64(x));
                const int64_t columns = warp.size > 0 ? warp.Columns() : 0;
                steps.push_back({plan.crossX, columns, warp.size, weave.Here()});
                if (warp.size > 0)
                    laid->crossings.push_back({plan.crossX, columns, weave.Cell() != 0});
                weave.NextColumn(pick);
                x += warp.size;
                if (x >= width || !warp.Step(x)) break; // across, or no warp row left to cross
            }
            for (const WarpStep& step : steps)
                if (step.size > 0 &&
                    std::find(weaves.begin(), weaves.end(), step.place.weave) == weaves.end())
                    weaves.push_back(step.place.weave);
            rowsOf(pick);
            laid->rows = rows;
        } else {
            rowsOf(pick);
            for (KnownPick& k : known)
                if (k.rows == rows) {
                    laid = &k;
                    break;
                }
            if (!laid) {
                laid = known.size() < kKnownPicks ? &known.emplace_back(plan.spareCells)
                                                  : &known[replaced++ % kKnownPicks];
                laid->rows = rows;
                laid->crossings.clear();
                laid->Forget();
                for (const WarpStep& step : steps)
                    if (step.size > 0)
                        laid->crossings.push_back(
                            {step.x, step.columns, TWeaveSource::CellAt(step.place, pick) != 0});
            }
            plan.warpYarnPx = steps.back().size;
            plan.crossX = steps.back().x;
        }

        // End of the pick: its crossings go into the maps, and every pick
        // meets the same warp ends from the start.
        layPick(*laid, plan.crossY, weft.size);
        if (!warp.Start(x)) return;
        ++pick;
        weave.StartPick(pick);
        y += weft.size;
        if (y >= height) return;
        if (!weft.Step(y)) return;
    }
}

} // namespace

void RunCrossingWalk(TPlan& plan, TYarnMap* front, TYarnMap* back, int32_t width, int32_t height,
                     bool useYarnPx, TWeaveSource& weave, bool mergeLayers,
                     TLayerPainting* painting) {
    if (!front || !back) return;
    // The painting's rows of the layers, or the plan's whole layers.
    const TLayerRows plainWarp(plan.warpLayer.get()), plainWeft(plan.weftLayer.get());
    const TLayerRows& warp = painting ? painting->layers[0] : plainWarp;
    const TLayerRows& weft = painting ? painting->layers[1] : plainWeft;
    mergeLayers = mergeLayers && SameSizes(warp, weft, *front, *back);
    const int64_t rows = front->Height();
    // The front's colours go with the rows the walk merges; where it does
    // not merge, the pattern is coloured from the map afterwards.
    TWovenColours* colours = painting ? painting->colours : nullptr;
    if (colours && !(mergeLayers && warp.HasColours() && weft.HasColours())) {
        colours->whole = false;
        colours = nullptr;
    }
    // The side maps take their rows from the layers as the walk first
    // copies a pick into them, in the same pass over the rows. Rows above
    // the pick being copied and above the rows merged are read no more:
    // a band of the layers' rows serves them again.
    int64_t merged = 0, reading = 0;
    auto paintUpTo = [&](int64_t row) {
        if (!painting) return;
        painting->Release(std::min(merged, reading));
        painting->UpTo(row);
    };
    auto mergeUpTo = [&](int64_t row) {
        row = std::min(row, rows);
        if (!mergeLayers) return;
        constexpr int64_t kMergedAtOnce = 32;
        while (merged < row) {
            const int64_t to = std::min(row, merged + kMergedAtOnce);
            paintUpTo(to);
            MergeLayers(*front, *back, warp, weft, merged, to, colours);
            merged = to;
        }
    };
    auto layPick = [&](KnownPick& pick, int32_t y0, double heightPx) {
        const int64_t top = std::max<int32_t>(y0, 0);
        const int64_t bottom = std::min<int64_t>(int64_t(y0) + CeilToInt64(heightPx), rows);
        reading = std::max(reading, std::min(top, rows));
        mergeUpTo(top);
        paintUpTo(bottom);
        if (mergeLayers &&
            CopyFreshPick(pick, front, back, warp, weft, y0, heightPx, merged, colours)) {
            merged = std::max(merged, bottom);
            return;
        }
        mergeUpTo(bottom);
        CopyPick(plan, pick, front, back, warp, weft, y0, heightPx, colours);
    };
    WalkCrossings(plan, width, height, useYarnPx, weave, layPick);
    reading = rows;
    mergeUpTo(rows);
    paintUpTo(INT64_MAX);
}

// ---------------------------------------------------------------------------
// Old designs rebuilt whole

void TPlan::calc_weave(TMorvatBitmap* canvas) {
    static const char* const kName = "TPlan::calc_weave";
    if (!canvas || !canvas->HasPixels()) return;
    TBusyCursor busy;
    ProgressRun run(100);
    auto finish = [&run] { run.End(); };

    // A design that lacks rows, array rows, or names an empty weave slot
    // cannot be rebuilt; its maps stay as they were.
    bool usable = yarnArrange && textureArrange && !SideRows(0).empty() && !SideRows(1).empty() &&
                  !textureArrange->ArrayRows.empty();
    if (usable) {
        for (const TextureArrayRow& row : textureArrange->ArrayRows) {
            const int32_t slot = row.TextureNo - 1;
            if (slot < 0 || slot >= TTextureArrange::kMaxTextures ||
                !textureArrange->Slots[size_t(slot)].HoldsWeave() ||
                textureArrange->Slots[size_t(slot)].Width <= 0 ||
                textureArrange->Slots[size_t(slot)].Height <= 0) {
                usable = false;
                break;
            }
        }
    }
    if (!usable) {
        finish();
        QB_PLAN_FAIL(kPlanCalcFailed, kName);
        return;
    }

    const int32_t width = canvas->Width, height = canvas->Height;
    bool lockedFront = false, lockedBack = false;
    auto fail = [&] {
        FreeYarnTable(0);
        FreeYarnTable(1);
        warpLayer.reset();
        weftLayer.reset();
        hairLayer.reset();
        if (lockedFront && frontMap) frontMap->Unlock();
        if (lockedBack && backMap) backMap->Unlock();
        finish();
        QB_PLAN_FAIL(0x40000010, kName);
    };

    // Three layers and the two side maps live at once.
    if (!MemoryAllows(5 * int64_t(width) * height * 2)) return fail();
    warpLayer = NewLockedMap(width, height);
    weftLayer = NewLockedMap(width, height);
    hairLayer = NewLockedMap(width, height);
    if (!warpLayer || !weftLayer || !hairLayer) return fail();

    TPercentProgress progress;
    progress.Set(5);
    MakeYarnTable(0);
    progress.Set(15);
    MakeYarnTable(1);
    progress.Set(25);
    calc_warp();
    progress.Set(45);
    calc_weft();
    progress.Set(65);

    if (!frontMap) {
        frontMap = std::make_unique<TYarnMap>();
        if (!frontMap->Allocate(width, height)) {
            frontMap.reset();
            return fail();
        }
    }
    if (!frontMap->Lock()) return fail();
    lockedFront = true;
    if (!CopyMap(frontMap.get(), warpLayer.get())) return fail();
    {
        uint16_t* to = frontMap->Elements();
        const uint16_t* from = weftLayer->Elements();
        const int64_t cells = int64_t(width) * height;
        for (int64_t i = 0; i < cells; ++i)
            if (to[i] == 0) to[i] = from[i];
    }
    if (!backMap) {
        backMap = std::make_unique<TYarnMap>();
        if (!backMap->Allocate(width, height)) {
            backMap.reset();
            return fail();
        }
    }
    if (!backMap->Lock()) return fail();
    lockedBack = true;
    if (!CopyMap(backMap.get(), frontMap.get())) return fail();

    TWeaveSource weave;
    weave.arrange = textureArrange.get();
    RunCrossingWalk(*this, frontMap.get(), backMap.get(), width, height, option.exactColor != 0,
                    weave);

    FreeYarnTable(0);
    FreeYarnTable(1);
    warpLayer.reset();
    weftLayer.reset();
    progress.Set(85);
    MakeHairEffect(frontMap.get(), backMap.get());
    hairLayer.reset();
    frontMap->Unlock();
    backMap->Unlock();
    progress.Set(100);
}

// ---------------------------------------------------------------------------
// Hair

namespace {

// The hair stamps, one text per stamp row: the five stamps' rows of that
// row index side by side, X for a hair cell.
const char* const kStampRows[] = {
    // Normal direction, Short (3x3)
    "X..|XX.|..X|..X|X..",
    ".X.|..X|..X|.X.|X.X",
    "..X|.X.|XX.|X..|.X.",
    // Normal direction, Normal (5x5)
    "X....|XXX..|....X|..XX.|XXX..",
    ".X...|...X.|....X|XX..X|...X.",
    ".X...|..X..|.XXX.|....X|....X",
    "..XX.|..X..|.X...|...X.|....X",
    "....X|.X...|XX...|...X.|...X.",
    // Normal direction, Long (7x7)
    "X......|XXX....|....XX.|..XX...|X......",
    ".X.....|...X...|....X.X|XX..X..|X......",
    ".X.....|..X....|.XXX...|....X..|.XX....",
    ".X.....|.X.....|.X.....|..XX...|..X....",
    "..XX...|..X...X|.X.....|.X.....|...XXX.",
    "...X..X|..X..X.|..X....|..X....|.....X.",
    "....XX.|...XX..|XX.....|..XXX..|......X",
    // Horizontal direction, Short (3x3)
    "X..|X..|..X|..X|XXX",
    "XX.|.XX|.X.|XXX|.X.",
    "..X|..X|XXX|X..|..X",
    // Horizontal direction, Normal (5x5)
    "X....|XXX..|XXX..|X....|XXX..",
    ".X...|..XX.|..XXX|XXX..|...XX",
    "..XX.|..X..|...XX|..XXX|.....",
    "...X.|....X|...XX|.....|.....",
    "...XX|...XX|....X|.....|.....",
    // Horizontal direction, Long (7x7)
    "X......|XXX....|X......|XXXX...|X......",
    ".XXX...|...X...|.XXXX..|.......|.XX....",
    ".......|.....X.|.....X.|.....X.|..XXXX.",
    "....XXX|......X|.X...XX|.......|.....XX",
    ".......|..X....|.......|.X....X|......X",
    ".......|.......|.......|.......|.......",
    ".......|.......|.......|.......|.......",
    // Vertical direction, Short (3x3)
    "X..|.X.|..X|..X|X..",
    ".X.|..X|..X|.X.|X..",
    "X..|..X|XX.|.X.|.X.",
    // Vertical direction, Normal (5x5)
    "X....|.X...|....X|...X.|X....",
    ".X...|..X..|....X|.X...|.X.X.",
    ".X...|.X...|.XXX.|.XX..|.X...",
    ".X...|..X..|.X...|..X..|X....",
    "X....|..X..|XX...|.X...|XX...",
    // Vertical direction, Long (7x7)
    "....X..|.XX....|....XX.|..XX...|X......",
    "...XX..|.X.....|......X|...X...|X......",
    ".....X.|..X....|......X|..XX...|.XX....",
    "....X..|.X.....|.....X.|..X....|..X....",
    "...XX..|.X.....|.....X.|..X....|.X.....",
    "....X..|.XX....|.....XX|..X....|.X.....",
    "....XX.|..X....|....XX.|...XX..|..X....",
};

struct StampTable {
    // [direction][size: 0 short, 1 normal, 2 long][stamp][row]: bit j = column j
    std::array<std::array<std::array<std::array<uint8_t, 7>, 5>, 3>, 3> bits{};

    StampTable() {
        size_t line = 0;
        for (int dir = 0; dir < 3; ++dir)
            for (int s = 0; s < 3; ++s) {
                const int n = 3 + 2 * s;
                for (int row = 0; row < n; ++row, ++line) {
                    const char* text = kStampRows[line];
                    for (int k = 0; k < 5; ++k)
                        for (int j = 0; j < n; ++j)
                            if (text[k * (n + 1) + j] == 'X')
                                bits[size_t(dir)][size_t(s)][size_t(k)][size_t(row)] |=
                                    uint8_t(1u << j);
                }
            }
    }
};

const StampTable& Stamps() {
    static const StampTable table;
    return table;
}

void StampHair(TYarnMap* map, int n, int direction) {
    if (!map || !map->Elements()) return;
    const int64_t width = map->Width(), height = map->Height();
    if (width <= 0 || height <= 0) return;
    const auto& stamps = Stamps().bits[size_t(direction)][size_t((n - 3) / 2)];
    for (int64_t y = 0; y < height; y += 3) {
        for (int64_t x = 0; x < width; x += 3) {
            const int64_t sx = (x + Random(2)) % width;
            int64_t sy = (y + Random(2)) % height;
            const int64_t a = Random(n);
            const int64_t b = Random(n);
            const uint16_t sample =
                *map->GetPointer(int32_t((sx + b) % width), int32_t((sy + a) % height));
            if (sample == 0) continue;
            const auto& stamp = stamps[size_t(Random(5))];
            for (int i = 0; i < n; ++i) {
                uint16_t* row = map->GetPointer(0, int32_t(sy));
                const uint8_t mask = stamp[size_t(i)];
                for (int j = 0; j < n; ++j)
                    if (mask & (1u << j)) row[(sx + j) % width] = sample;
                sy = (sy + 1) % height;
            }
        }
    }
}

bool KeepHairCell(int32_t ratio) {
    switch (ratio) {
    case 0:
        return Random(5) == 0;
    case 1:
        return Random(4) == 0;
    case 2:
        return Random(3) == 0;
    case 3:
        return Random(2) != 0;
    case 4:
        return Random(3) != 0;
    case 5:
        return Random(4) != 0;
    case 6:
        return Random(5) != 0;
    default:
        return true;
    }
}

void ActualHair(TYarnMap* map, const TYarnMap* hair, int32_t ratio) {
    if (!map || !map->Elements() || !hair || !hair->Elements()) return;
    const int32_t width = std::min(map->Width(), hair->Width());
    const int32_t height = std::min(map->Height(), hair->Height());
    for (int32_t y = 0; y < height; ++y) {
        uint16_t* to = map->GetPointer(0, y);
        const uint16_t* from = hair->GetPointer(0, y);
        for (int32_t x = 0; x < width; ++x)
            if (from[x] != 0 && KeepHairCell(ratio)) to[x] = from[x];
    }
}

} // namespace

void TPlan::MakeHairEffect(TYarnMap* front, TYarnMap* back) {
    const uint8_t effect = option.hairEffect;
    if (effect == heNone || effect > heActual) return;
    if (effect == heActual) {
        ActualHair(front, hairLayer.get(), option.hairRatio);
        if (option.backSide) ActualHair(back, hairLayer.get(), option.hairRatio);
        return;
    }
    const int n = effect == heShort ? 3 : (effect == heNormal ? 5 : 7);
    // Only a damaged file holds another direction; it hairs as the normal one.
    const int direction = (option.hairDirection >= hdNormal && option.hairDirection <= hdVertical)
                              ? option.hairDirection
                              : hdNormal;
    StampHair(front, n, direction);
    if (option.backSide) StampHair(back, n, direction);
}

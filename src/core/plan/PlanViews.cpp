// The views of a woven design: one repeat of each side tiled over a canvas
// (the back mirrored, as the fabric is seen from behind), old designs
// coloured cell by cell, the warp and weft strips, the yarn under a pixel
// and the pixel size of whole passes of the arrangement.
#include "MainImageRecord.h"
#include "PlanInternal.h"
#include "PlanViewsInternal.h"

#include "Random.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------
// Helpers shared with the recolouring

void FillCanvas555(TMorvatBitmap* canvas, uint16_t value) {
    if (!canvas || !canvas->HasPixels() || canvas->BitsPerPixel != 16) return;
    const int64_t width = canvas->Width;
    for (int32_t y = 0; y < canvas->Height; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(canvas->ScanLine(y));
        std::fill(row, row + width, value);
    }
}

bool CanvasUsable(const TMorvatBitmap* canvas) {
    return canvas && canvas->HasPixels() && canvas->BitsPerPixel == 16;
}

// ---------------------------------------------------------------------------
// Tiling

namespace {

// A tile that can be copied: 16 bits per pixel with pixels.
bool TileUsable(const TMorvatBitmap* tile) {
    return tile && tile->HasPixels() && tile->BitsPerPixel == 16 && tile->Width > 0 &&
           tile->Height > 0;
}

// Ends the row access of the bitmaps that were opened.
class AccessScope {
public:
    bool Open(TMorvatBitmap* bitmap) {
        if (!bitmap->BeginAccess()) return false;
        opened_.push_back(bitmap);
        return true;
    }
    ~AccessScope() {
        for (TMorvatBitmap* bitmap : opened_)
            bitmap->EndAccess();
    }

private:
    std::vector<TMorvatBitmap*> opened_;
};

// The rows of one tile from the top, mirrored left to right for the back
// so that the tiling copies whole runs either way.
struct TileRows {
    TMorvatBitmap* tile = nullptr;
    std::vector<uint16_t> mirrored;
    const uint16_t* Row(int64_t r) const {
        if (!mirrored.empty()) return mirrored.data() + r * tile->Width;
        return reinterpret_cast<const uint16_t*>(tile->ScanLine(int32_t(tile->Height - 1 - r)));
    }
};

// One tile over the whole canvas: each row of the first band of tiles
// gets the tile's row once and copies what it holds onto the rest of
// itself, twice as much each time; the bands below copy the first.
bool TileWhole(TMorvatBitmap* canvas, TMorvatBitmap* tile, bool back) {
    AccessScope access;
    if (!access.Open(canvas) || !access.Open(tile)) return false;
    const int64_t width = canvas->Width, height = canvas->Height;
    const int64_t tileWidth = tile->Width, tileHeight = tile->Height;
    const auto canvasRow = [&](int64_t y) {
        return reinterpret_cast<uint16_t*>(canvas->ScanLine(int32_t(height - 1 - y)));
    };
    const int64_t first = std::min(width, tileWidth);
    const int64_t stride = canvas->GetBytesPerLine();
    const int64_t bandRows = std::min(height, tileHeight);
    bool laidWhole = false;
    if (!back && tileWidth == width && tile->GetBytesPerLine() == stride) {
        // A tile as wide as the canvas, its rows as far apart: the band is
        // one run of memory in both, one long copy. The bytes past each
        // canvas row's pixels keep what they held.
        uint8_t* to = reinterpret_cast<uint8_t*>(canvasRow(bandRows - 1));
        const uint8_t* from = tile->ScanLine(int32_t(tileHeight - bandRows));
        const int64_t pixelBytes = width * 2, padding = stride - pixelBytes;
        std::vector<uint8_t> kept(size_t(padding * bandRows));
        for (int64_t r = 0; padding > 0 && r < bandRows; ++r)
            std::memcpy(&kept[size_t(r * padding)], to + r * stride + pixelBytes, size_t(padding));
        CopyLongRun(to, from, size_t(bandRows * stride));
        for (int64_t r = 0; padding > 0 && r < bandRows; ++r)
            std::memcpy(to + r * stride + pixelBytes, &kept[size_t(r * padding)], size_t(padding));
        laidWhole = true;
    }
    const auto layRow = [&](int64_t y) {
        const auto* in =
            reinterpret_cast<const uint16_t*>(tile->ScanLine(int32_t(tileHeight - 1 - y)));
        uint16_t* out = canvasRow(y);
        // The back runs mirrored from the right edge.
        if (back)
            std::reverse_copy(in, in + first, out + (width - first));
        else
            std::memcpy(out, in, size_t(first) * 2);
        for (int64_t filled = first; filled < width;) {
            const int64_t n = std::min(filled, width - filled);
            if (back)
                std::memcpy(out + (width - filled - n), out + (width - n), size_t(n) * 2);
            else
                std::memcpy(out + filled, out, size_t(n) * 2);
            filled += n;
        }
    };
    // The band is laid in blocks of whole rows, and each block goes down the
    // canvas to every band below while the processor still holds it: the
    // rows lie one stride apart, so rows that follow one another are one run
    // of memory either way up, and long copies write the canvas about as
    // fast as a fill would. The blocks and their rows go up through memory,
    // from the band's last row: the processor fetches ahead of stores rising
    // through memory far better than of stores going down, and the canvas's
    // rows from the top lie downwards.
    constexpr int64_t kBlockBytes = int64_t(256) << 10;
    const int64_t blockRows = std::clamp<int64_t>(kBlockBytes / stride, 1, tileHeight);
    const auto run = [&](int64_t y, int64_t rows) {
        return std::min(canvasRow(y), canvasRow(y + rows - 1));
    };
    for (int64_t end = bandRows; end > 0; end -= blockRows) {
        const int64_t from = std::max<int64_t>(end - blockRows, 0);
        for (int64_t y = end - 1; !laidWhole && y >= from; --y)
            layRow(y);
        for (int64_t below = tileHeight + from; below < height; below += tileHeight) {
            const int64_t rows = std::min(end - from, height - below);
            std::memcpy(run(below, rows), run(from, rows), size_t(rows * stride));
        }
    }
    return true;
}

// Lays the tiles from the top-left corner, row of tiles by row of tiles;
// the choice of the bitmap of each tile is made in that order. The back
// writes tile column c of a tile at x to canvas column width - 1 - (x + c).
bool TileCanvas(TMorvatBitmap* canvas, TMorvatBitmap* base,
                const std::vector<TMorvatBitmap*>& variants, bool back) {
    if (variants.empty()) return TileWhole(canvas, base, back);
    AccessScope access;
    if (!access.Open(canvas) || !access.Open(base)) return false;
    for (TMorvatBitmap* v : variants)
        if (v != base && !access.Open(v)) return false;
    // Index 0 the base, then the variants.
    std::vector<TileRows> tiles(variants.size() + 1);
    for (size_t i = 0; i < tiles.size(); ++i) {
        TileRows& t = tiles[i];
        t.tile = i == 0 ? base : variants[i - 1];
        if (!back) continue;
        const int64_t w = t.tile->Width, h = t.tile->Height;
        t.mirrored.resize(size_t(w * h));
        for (int64_t r = 0; r < h; ++r) {
            const uint16_t* in =
                reinterpret_cast<const uint16_t*>(t.tile->ScanLine(int32_t(h - 1 - r)));
            std::reverse_copy(in, in + w, t.mirrored.data() + r * w);
        }
    }
    const int64_t width = canvas->Width, height = canvas->Height;
    std::vector<const TileRows*> row;
    for (int64_t oy = 0; oy < height;) {
        // The tiles of this row, chosen left to right.
        row.clear();
        for (int64_t ox = 0; ox < width;) {
            size_t choice = 0;
            if (!variants.empty()) choice = size_t(Random(int(variants.size()) + 1));
            row.push_back(&tiles[choice]);
            ox += tiles[choice].tile->Width;
        }
        const int64_t rowHeight = row.back()->tile->Height;
        for (int64_t r = 0; r < rowHeight && oy + r < height; ++r) {
            uint16_t* out =
                reinterpret_cast<uint16_t*>(canvas->ScanLine(int32_t(height - 1 - oy - r)));
            int64_t ox = 0;
            for (const TileRows* t : row) {
                const int64_t tileWidth = t->tile->Width;
                if (r < t->tile->Height) {
                    const uint16_t* in = t->Row(r);
                    const int64_t n = std::min(tileWidth, width - ox);
                    // The back: mirrored tile column tileWidth - n + k lands on
                    // canvas column width - ox - n + k.
                    if (!back)
                        std::memcpy(out + ox, in, size_t(n) * 2);
                    else
                        std::memcpy(out + (width - ox - n), in + (tileWidth - n), size_t(n) * 2);
                }
                ox += tileWidth;
            }
        }
        oy += rowHeight;
    }
    return true;
}

// A full copy of a 16-bit bitmap: size, orientation and rows.
std::unique_ptr<TMorvatBitmap> CopyCanvas(TMorvatBitmap& source) {
    auto copy = std::make_unique<TMorvatBitmap>();
    copy->SetBottomUp(source.BottomUp);
    if (!copy->Create(source.Width, source.Height, source.BitsPerPixel, nullptr)) return nullptr;
    const size_t bytes = size_t(std::min(copy->GetBytesPerLine(), source.GetBytesPerLine()));
    for (int32_t y = 0; y < source.Height; ++y)
        std::memcpy(copy->ScanLine(y), source.ScanLine(y), bytes);
    return copy;
}

void DrawSide(TPlan& plan, TMorvatBitmap* canvas, int32_t resolution, bool back) {
    const char* name = back ? "TPlan::DrawBack" : "TPlan::DrawFront";
    plan.dpi = resolution;
    // Every way out leaves the plan at the base resolution, so that no later
    // colouring takes the tables of another resolution.
    struct Reset {
        int32_t& value;
        ~Reset() { value = TPlan::kBaseDpi; }
    } reset{plan.dpi};

    const bool high = resolution >= TPlan::kHighDpi;
    TMorvatBitmap* base = back ? (high ? plan.backPatternHigh : plan.backPattern).get()
                               : (high ? plan.frontPatternHigh : plan.frontPattern).get();
    if (!base) return;
    if (!CanvasUsable(canvas) || !TileUsable(base)) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    // Hair variants are made at the screen resolution only; a tile is drawn
    // from the side's screen pattern or one of its variants.
    std::vector<TMorvatBitmap*> variants;
    const bool sideVariants = !back || plan.option.backSide;
    if (plan.hairVariantCount > 0 && sideVariants) {
        TMorvatBitmap* screen = back ? plan.backPattern.get() : plan.frontPattern.get();
        const auto& list = back ? plan.backHairPatterns : plan.frontHairPatterns;
        if (TileUsable(screen)) {
            base = screen;
            for (int i = 0; i < std::min(plan.hairVariantCount, TPlan::kHairVariantMax); ++i) {
                TMorvatBitmap* v = list[size_t(i)].get();
                // Only variants the size of the pattern keep the tiling whole.
                variants.push_back(TileUsable(v) && v->Width == screen->Width &&
                                           v->Height == screen->Height
                                       ? v
                                       : screen);
            }
        }
    }
    bool tiled = false;
    try {
        tiled = TileCanvas(canvas, base, variants, back);
    } catch (const std::bad_alloc&) {
        tiled = false; // no room for the mirrored tiles
    }
    if (!tiled) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    if (plan.option.seersucker && plan.sucker.image) {
        plan.suckerView = CopyCanvas(*canvas);
        if (plan.suckerView) plan.MakeSucker(canvas, back);
    }
}

} // namespace

void TPlan::DrawFront(TMorvatBitmap* canvas, int32_t resolution) {
    DrawSide(*this, canvas, resolution, false);
}

void TPlan::DrawBack(TMorvatBitmap* canvas, int32_t resolution) {
    DrawSide(*this, canvas, resolution, true);
}

// ---------------------------------------------------------------------------
// Old designs, cell by cell

namespace {

void DrawOldSide(TPlan& plan, TMorvatBitmap* canvas, uint32_t background, bool back) {
    const char* name = back ? "TPlan::DrawBack" : "TPlan::DrawFront";
    if (!CanvasUsable(canvas)) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    TYarnMap* map = back ? plan.backMap.get() : plan.frontMap.get();
    if (!map) {
        FillCanvas555(canvas, Pack555(background));
        return;
    }
    TMapLock lock(map);
    if (!lock) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    TCodeColors colors;
    colors.Build(plan.yarnArrange.get(), plan.option.wovenEffect, background,
                 TCodeColors::ShadeRule::Pattern);
    const uint16_t empty = Pack555(background);
    const int64_t width = canvas->Width, height = canvas->Height;
    const int64_t mapWidth = map->Width(), mapHeight = map->Height();
    for (int64_t y = 0; y < height; ++y) {
        uint16_t* out = reinterpret_cast<uint16_t*>(canvas->ScanLine(int32_t(height - 1 - y)));
        const uint16_t* cells = y < mapHeight ? map->GetPointer(0, int32_t(y)) : nullptr;
        for (int64_t x = 0; x < width; ++x) {
            const int64_t column = back ? width - 1 - x : x;
            const YarnMapCode c = (cells && column < mapWidth) ? cells[column] : 0;
            out[x] = c == 0 ? empty : CellColor555(colors, c);
        }
    }
}

} // namespace

void TPlan::DrawFront(TMorvatBitmap* canvas, TRgbColor background) {
    DrawOldSide(*this, canvas, uint32_t(background), false);
}

void TPlan::DrawBack(TMorvatBitmap* canvas, TRgbColor background) {
    DrawOldSide(*this, canvas, uint32_t(background), true);
}

// ---------------------------------------------------------------------------
// Strips of a current design

namespace {

// The bar bitmaps of the current design window, or null.
TMorvatBitmap* WindowBar(int side) {
    if (!MainImageForm) return nullptr;
    TMorvatBitmap* bar = side == 0 ? MainImageForm->warpBarBitmap : MainImageForm->weftBarBitmap;
    return bar && bar->HasPixels() ? bar : nullptr;
}

// Frees what one strip call made for itself, on every way out.
struct StripScope {
    TPlan& plan;
    int side;
    ~StripScope() {
        plan.FreeYarnTable(side);
        (side == 0 ? plan.columnBuffer : plan.rowBuffer) = {};
        plan.dpi = TPlan::kBaseDpi;
    }
};

// The side's width tables and repeat fit of both resolutions. A strip fits
// its repeat to the bar alone; the weaving's fit is put back afterwards, so
// that recolouring and saving keep to the maps the weaving made.
class FitSnapshot {
public:
    FitSnapshot(TPlan& plan, int side) : plan_(plan), s_(size_t(side)) {
        low_ = {plan.lowTableA[s_], plan.lowTableB[s_], plan.lowTableC[s_]};
        high_ = {plan.highTableA[s_], plan.highTableB[s_], plan.highTableC[s_]};
        sizes_ = {plan.lowRepeatPx[s_], plan.lowExactPx[s_], plan.highRepeatPx[s_],
                  plan.highExactPx[s_], plan.repeatCount[s_]};
        marks_ = plan.warpMarks;
    }
    ~FitSnapshot() {
        plan_.lowTableA[s_] = std::move(low_[0]);
        plan_.lowTableB[s_] = std::move(low_[1]);
        plan_.lowTableC[s_] = std::move(low_[2]);
        plan_.highTableA[s_] = std::move(high_[0]);
        plan_.highTableB[s_] = std::move(high_[1]);
        plan_.highTableC[s_] = std::move(high_[2]);
        plan_.lowRepeatPx[s_] = sizes_[0];
        plan_.lowExactPx[s_] = sizes_[1];
        plan_.highRepeatPx[s_] = sizes_[2];
        plan_.highExactPx[s_] = sizes_[3];
        plan_.repeatCount[s_] = sizes_[4];
        plan_.warpMarks = std::move(marks_);
    }
    FitSnapshot(const FitSnapshot&) = delete;
    FitSnapshot& operator=(const FitSnapshot&) = delete;

private:
    TPlan& plan_;
    size_t s_;
    std::array<std::vector<int32_t>, 3> low_, high_;
    std::array<int32_t, 5> sizes_{};
    std::vector<uint8_t> marks_;
};

// Lays the yarns of a side into a strip map one repeat long and colours
// every density group of it into the plan's strip bitmap once the yarns
// reach the group's end; then copies the strip across the bar.
ErrorCode DrawStrip(TPlan& plan, int side, TMorvatBitmap* bar, uint32_t background,
                    int32_t resolution, bool back) {
    const char* name = side == 0 ? "TPlan::DrawWarpBar" : "TPlan::DrawWeftBar";
    plan.dpi = resolution;
    if (plan.SideRows(side).empty()) return 0;
    if (resolution <= 0) return 0;
    FitSnapshot fit(plan, side);
    StripScope scope{plan, side};

    // The strip's thickness across the yarns, and the length the repeat is
    // fitted into: the window's bar, or the bar given.
    TMorvatBitmap* windowBar = WindowBar(side);
    TMorvatBitmap* sizeBar = windowBar ? windowBar : bar;
    int64_t across = 0;
    if (bar) {
        if (!bar->HasPixels() || bar->BitsPerPixel != 16) {
            QB_PLAN_LOG(0x40000010, name);
            return 0x40000010;
        }
        bar->FillRect(0, QRect(0, 0, bar->Width, bar->Height));
        across = side == 0 ? bar->Height : bar->Width;
    } else if (windowBar) {
        across = int64_t(side == 0 ? windowBar->Height : windowBar->Width) * resolution /
                 TPlan::kBaseDpi;
    }
    const int64_t fitLength = sizeBar ? (side == 0 ? sizeBar->Width : sizeBar->Height) : 0;
    if (across <= 0 || fitLength <= 0) return 0;

    plan.MakeYarnTable(side);
    const bool high = resolution >= TPlan::kHighDpi;
    if (!high) {
        plan.FreeWidthTables(side);
        plan.AllocWidthTables(side);
    } else {
        plan.FreeWidthTablesHigh(side);
        plan.AllocWidthTablesHigh(side);
    }
    int32_t maxYarnLength = 0;
    const int32_t threads = plan.MakeWidthTables(
        side, maxYarnLength, ClampInt32(fitLength * resolution / TPlan::kBaseDpi));
    plan.FitRepeatCount(side, threads, maxYarnLength, ClampInt32(fitLength));
    const size_t s = size_t(side);
    const int64_t repeat = high ? plan.highRepeatPx[s] : plan.lowRepeatPx[s];
    const int64_t exact = high ? plan.highExactPx[s] : plan.lowExactPx[s];
    if (repeat <= 0) return 0;
    const int64_t stripLength = plan.option.IsExactSize() ? exact : repeat;

    std::unique_ptr<TMorvatBitmap>& strip = side == 0 ? plan.warpBar : plan.weftBar;
    strip =
        side == 0 ? NewPatternBitmap(stripLength, across) : NewPatternBitmap(across, stripLength);
    std::unique_ptr<TYarnMap> map =
        side == 0 ? NewLockedMap(repeat + 1, across) : NewLockedMap(across, repeat + 1);
    if (!strip || !map) {
        QB_PLAN_LOG(0x40000010, name);
        return 0x40000010;
    }
    AccessScope access;
    if (!access.Open(strip.get())) {
        QB_PLAN_LOG(0x40000010, name);
        return 0x40000010;
    }

    const int64_t length = repeat + 1;
    const int32_t yarns = plan.CountYarns(side, int32_t(length));
    if (yarns == 0) {
        QB_PLAN_LOG(TPlan::kPlanCalcFailed, name);
        return TPlan::kPlanCalcFailed;
    }
    std::vector<int32_t>& phases = side == 0 ? plan.columnBuffer : plan.rowBuffer;
    phases.assign(size_t(yarns), 0);

    TYarnWalk walk(plan, side, double(length));
    if (walk.failed) {
        QB_PLAN_LOG(TPlan::kPlanCalcFailed, name);
        return TPlan::kPlanCalcFailed;
    }
    void (TPlan::*put8)(const YarnPlacement&, TYarnMap*, int32_t) =
        side == 0 ? &TPlan::PutWarpBarYarn8 : &TPlan::PutWeftBarYarn8;
    void (TPlan::*put16)(const YarnPlacement&, TYarnMap*, int32_t) =
        side == 0 ? &TPlan::PutWarpBarYarn16 : &TPlan::PutWeftBarYarn16;
    void (TPlan::*paint)(int32_t, TMorvatBitmap*, TYarnMap*, uint32_t) =
        side == 0 ? &TPlan::PaintWarpBar : &TPlan::PaintWeftBar;

    // Group ends in strip-map pixels: a group is coloured once the yarns
    // laid have reached its end.
    const std::vector<int32_t>& groups = high ? plan.highTableA[s] : plan.lowTableA[s];
    int32_t group = 0;
    int64_t groupEnd = groups.empty() ? 0 : groups[0];
    bool anyGroupWidth = false;
    for (int32_t w : groups)
        anyGroupWidth = anyGroupWidth || w > 0;
    auto paintReached = [&](double reached) {
        if (!anyGroupWidth) return;
        while (double(groupEnd) <= reached + 1e-6 && groupEnd <= length) {
            (plan.*paint)(group, strip.get(), map.get(), background);
            plan.barFlag = 0;
            ++group;
            groupEnd += groups[size_t(group) % groups.size()];
        }
    };

    const int32_t tension = std::clamp(plan.option.tension, 5, 50);
    const bool wobbleAllowed = plan.option.modeFlag != 0 || tension < 50;
    const int64_t lines = across;
    double reached = 0.0;
    int32_t index = 0;
    while (index < yarns && walk.Next()) {
        paintReached(walk.p);
        YarnPlacement& placement = walk.placement;
        placement.yarnIndex = index;
        const auto put = placement.dyed ? put16 : put8;
        LayYarnLines(placement, walk.p, phases[size_t(index)], wobbleAllowed, tension,
                     walk.p + placement.shift, lines,
                     [&](int32_t line) { (plan.*put)(placement, map.get(), line); });
        reached = walk.p + placement.pitch;
        ++index;
    }
    if (walk.failed) {
        QB_PLAN_LOG(TPlan::kPlanCalcFailed, name);
        return TPlan::kPlanCalcFailed;
    }
    paintReached(reached);
    // A group cut to fit its limit never reaches its end: coloured as laid.
    if (plan.barFlag && anyGroupWidth) {
        (plan.*paint)(group, strip.get(), map.get(), background);
        plan.barFlag = 0;
    }
    if (bar) plan.TileBar(side, bar, strip.get(), side == 0 && back);
    return 0;
}

} // namespace

ErrorCode TPlan::DrawWarpBar(TMorvatBitmap* bar, uint32_t background, int32_t resolution,
                             bool back) {
    return DrawStrip(*this, 0, bar, background, resolution, back);
}

ErrorCode TPlan::DrawWeftBar(TMorvatBitmap* bar, uint32_t background, int32_t resolution) {
    return DrawStrip(*this, 1, bar, background, resolution, false);
}

// ---------------------------------------------------------------------------
// Strips of an old design

namespace {

enum class OldBar { WarpFront, WarpBack, Weft };

ErrorCode DrawOldStrip(TPlan& plan, TMorvatBitmap* bar, OldBar kind) {
    const int side = kind == OldBar::Weft ? 1 : 0;
    const char* name = kind == OldBar::WarpFront  ? "TPlan::DrawWarpBarFront"
                       : kind == OldBar::WarpBack ? "TPlan::DrawWarpBarBack"
                                                  : "TPlan::DrawWeftBar";
    if (plan.SideRows(side).empty()) return 0;
    if (!bar || !bar->HasPixels() || bar->BitsPerPixel != 16) {
        QB_PLAN_LOG(0x40000010, name);
        return 0x40000010;
    }
    struct Scope {
        TPlan& plan;
        int side;
        ~Scope() {
            plan.FreeYarnTable(side);
            (side == 0 ? plan.columnBuffer : plan.rowBuffer) = {};
        }
    } scope{plan, side};

    bar->FillRect(0, QRect(0, 0, bar->Width, bar->Height));
    plan.MakeYarnTable(side);
    const int64_t length = side == 0 ? bar->Width : bar->Height;
    const int64_t lines = side == 0 ? bar->Height : bar->Width;
    const int32_t yarns = plan.CountYarns(side, ClampInt32(length));
    if (yarns == 0) {
        QB_PLAN_LOG(TPlan::kPlanCalcFailed, name);
        return TPlan::kPlanCalcFailed;
    }
    std::vector<int32_t>& phases = side == 0 ? plan.columnBuffer : plan.rowBuffer;
    phases.assign(size_t(yarns), 0);
    TYarnWalk walk(plan, side, double(length));
    if (walk.failed) {
        QB_PLAN_LOG(TPlan::kPlanCalcFailed, name);
        return TPlan::kPlanCalcFailed;
    }
    AccessScope access;
    if (!access.Open(bar)) {
        QB_PLAN_LOG(0x40000010, name);
        return 0x40000010;
    }
    using Painter = void (TPlan::*)(const YarnPlacement&, TMorvatBitmap*, int32_t);
    Painter paint8 = kind == OldBar::WarpFront  ? &TPlan::PaintWarpBarYarn8
                     : kind == OldBar::WarpBack ? &TPlan::PaintWarpBackBarYarn8
                                                : &TPlan::PaintWeftBarYarn8;
    Painter paint16 = kind == OldBar::WarpFront  ? &TPlan::PaintWarpBarYarn16
                      : kind == OldBar::WarpBack ? &TPlan::PaintWarpBackBarYarn16
                                                 : &TPlan::PaintWeftBarYarn16;
    const int32_t tension = std::clamp(plan.option.tension, 5, 50);
    int32_t index = 0;
    while (index < yarns && walk.Next()) {
        YarnPlacement& placement = walk.placement;
        placement.yarnIndex = index;
        const Painter paint = placement.dyed ? paint16 : paint8;
        // An old design's yarns always wander within their room; a straight
        // one lies where the walk puts it.
        LayYarnLines(placement, walk.p, phases[size_t(index)], true, tension, walk.p, lines,
                     [&](int32_t line) { (plan.*paint)(placement, bar, line); });
        ++index;
    }
    if (walk.failed) {
        QB_PLAN_LOG(TPlan::kPlanCalcFailed, name);
        return TPlan::kPlanCalcFailed;
    }
    return 0;
}

} // namespace

ErrorCode TPlan::DrawWarpBarFront(TMorvatBitmap* bar) {
    return DrawOldStrip(*this, bar, OldBar::WarpFront);
}

ErrorCode TPlan::DrawWarpBarBack(TMorvatBitmap* bar) {
    return DrawOldStrip(*this, bar, OldBar::WarpBack);
}

ErrorCode TPlan::DrawWeftBar(TMorvatBitmap* bar) {
    return DrawOldStrip(*this, bar, OldBar::Weft);
}

// ---------------------------------------------------------------------------
// The yarn under a pixel

namespace {

// Pattern coordinate -> map coordinate through the saved per-group widths:
// whole cycles of the groups first, then the group the rest falls in.
int64_t PatternToMap(int64_t at, const std::vector<int32_t>& mapWidths,
                     const std::vector<int32_t>& patternWidths) {
    const size_t groups = std::min(mapWidths.size(), patternWidths.size());
    if (groups == 0) return at;
    int64_t patternTotal = 0, mapTotal = 0;
    for (size_t i = 0; i < groups; ++i) {
        patternTotal += std::max(patternWidths[i], 0);
        mapTotal += std::max(mapWidths[i], 0);
    }
    if (patternTotal <= 0) return at;
    const int64_t cycles = at / patternTotal;
    int64_t rest = at % patternTotal;
    int64_t mapStart = cycles * mapTotal, patternStart = 0;
    for (size_t i = 0; i < groups; ++i) {
        const int64_t pw = std::max(patternWidths[i], 0), mw = std::max(mapWidths[i], 0);
        if (patternStart + pw > rest) {
            return mapStart +
                   TruncToInt64(double(mw) / double(pw) * double(rest - patternStart) + 0.5);
        }
        patternStart += pw;
        mapStart += mw;
    }
    return mapStart;
}

} // namespace

YarnMapCode TPlan::GetYarn(int32_t x, int32_t y, bool back) {
    TYarnMap* map = back ? backMap.get() : frontMap.get();
    if (!map || !map->IsAllocated()) return 0;
    TMapLock lock(map);
    if (!lock) {
        QB_PLAN_FAIL(0x40000010, "TPlan::GetYarn");
        return 0;
    }
    const int64_t mapWidth = map->Width(), mapHeight = map->Height();
    int64_t column = 0, row = y;
    if (oldFileFlag) {
        column = back ? mapWidth - 1 - int64_t(x) : x;
    } else {
        // The side's own pattern gives the repeat the canvas shows.
        const TMorvatBitmap* pattern = back ? backPattern.get() : frontPattern.get();
        if (!pattern || pattern->Width <= 0 || pattern->Height <= 0) return 0;
        int64_t canvasX = x;
        if (back) {
            int32_t canvasWidth = 0, canvasHeight = 0;
            if (!MainImageForm || !MainImageForm->CanvasSize(canvasWidth, canvasHeight)) return 0;
            canvasX = int64_t(canvasWidth) - 1 - x;
        }
        if (canvasX < 0 || y < 0) return 0;
        column = canvasX % pattern->Width;
        row = int64_t(y) % pattern->Height;
        if (option.IsExactSize()) {
            column = PatternToMap(column, positionTables[0], positionTables[2]);
            row = PatternToMap(row, positionTables[1], positionTables[3]);
        }
    }
    if (column < 0 || row < 0 || column >= mapWidth || row >= mapHeight) return 0;
    const YarnMapCode c = *map->GetPointer(int32_t(column), int32_t(row));
    return IsDirectColorCode(c) ? 0 : c;
}

// ---------------------------------------------------------------------------
// Pixel size of whole passes

void TPlan::GetRepeatSize(int32_t warpRepeats, int32_t weftRepeats, bool high, int32_t& width,
                          int32_t& height) {
    const bool exactSize = option.IsExactSize();
    auto passSize = [&](int side) {
        const size_t s = size_t(side);
        const std::vector<int32_t>& table = exactSize ? (high ? highTableB[s] : lowTableB[s])
                                                      : (high ? highTableA[s] : lowTableA[s]);
        const size_t groups = std::min(size_t(std::max(GetGroupCount(side), 0)), table.size());
        int64_t sum = 0;
        for (size_t i = 0; i < groups; ++i)
            sum += table[i];
        return sum;
    };
    width = ClampInt32(int64_t(warpRepeats) * passSize(0));
    height = ClampInt32(int64_t(weftRepeats) * passSize(1));
}

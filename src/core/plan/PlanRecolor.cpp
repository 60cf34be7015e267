// Recolouring without weaving again: the yarn maps say which yarn, colour
// and shade lies in every cell, so a colour change only colours the maps
// again into the pattern bitmaps (current designs) or repaints the canvas
// pixels of the changed colours (old designs, whose maps cover the canvas).
#include "PlanViewsInternal.h"

#include "Progress.h"

#include <algorithm>

namespace {

// The pattern size of a resolution: the size of the pattern being replaced,
// which the weaving made for its maps; without one, the exact size in Exact
// Size mode, else the whole-pixel size.
void PatternSize(const TPlan& plan, bool high, const TMorvatBitmap* earlier, int64_t& width,
                 int64_t& height) {
    if (earlier && earlier->HasPixels()) {
        width = earlier->Width;
        height = earlier->Height;
        return;
    }
    const bool exact = plan.option.IsExactSize();
    const auto& size = exact ? (high ? plan.highExactPx : plan.lowExactPx)
                             : (high ? plan.highRepeatPx : plan.lowRepeatPx);
    width = size[0];
    height = size[1];
}

// Colours the map again into its pattern bitmap, which is kept when it has
// the size (the colouring writes every pixel) and made anew otherwise; a
// side without a map loses its pattern. 0x40000010 when the map cannot be
// locked or the bitmap made; false from the colouring leaves `coloured`
// false (it reported its own failure).
ErrorCode Recolour(TPlan& plan, std::unique_ptr<TMorvatBitmap>& pattern, TYarnMap* map, bool high,
                   uint32_t background, bool& coloured) {
    coloured = false;
    int64_t width = 0, height = 0;
    PatternSize(plan, high, pattern.get(), width, height);
    if (!map) {
        pattern.reset();
        return 0;
    }
    if (!KeepPatternBitmap(pattern, width, height)) return 0x40000010;
    TMapLock lock(map);
    if (!lock) return 0x40000010;
    coloured = plan.MakePatternBitmap(pattern.get(), map, background, 0, 100);
    return 0;
}

void ChangeSide(TPlan& plan, TMorvatBitmap* canvas, uint32_t background, bool fill, bool back) {
    const char* name = back ? "TPlan::ChangeColorBack" : "TPlan::ChangeColorFront";
    // The colouring reports its rows: the bar is emptied however it ends.
    ProgressRun run(100);
    TYarnMap* map = back ? plan.backMap.get() : plan.frontMap.get();
    if (!map) {
        if (fill) FillCanvas555(canvas, Pack555(background));
        return;
    }
    bool coloured = false;
    if (Recolour(plan, back ? plan.backPattern : plan.frontPattern, map, false, background,
                 coloured)) {
        run.End();
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    // The front is not tiled with a pattern that failed to colour.
    if (!coloured && !back) return;
    if (plan.hairVariantCount > 0 && (!back || plan.option.backSide)) {
        auto& patterns = back ? plan.backHairPatterns : plan.frontHairPatterns;
        auto& maps = back ? plan.backHairMaps : plan.frontHairMaps;
        for (int i = 0; i < std::min(plan.hairVariantCount, TPlan::kHairVariantMax); ++i) {
            bool variantColoured = false;
            if (Recolour(plan, patterns[size_t(i)], maps[size_t(i)].get(), false, background,
                         variantColoured)) {
                run.End();
                QB_PLAN_FAIL(0x40000010, name);
                return;
            }
        }
    }
    if (back)
        plan.DrawBack(canvas, TPlan::kBaseDpi);
    else
        plan.DrawFront(canvas, TPlan::kBaseDpi);
}

} // namespace

void TPlan::ChangeColorFront(TMorvatBitmap* canvas, uint32_t background, bool fillWhenNotWoven) {
    ChangeSide(*this, canvas, background, fillWhenNotWoven, false);
}

void TPlan::ChangeColorBack(TMorvatBitmap* canvas, uint32_t background, bool fillWhenNotWoven) {
    ChangeSide(*this, canvas, background, fillWhenNotWoven, true);
}

void TPlan::ChangeColorHigh(TMorvatBitmap* canvas, uint32_t background, int32_t resolution) {
    dpi = resolution;
    struct Reset {
        int32_t& value;
        ~Reset() { value = kBaseDpi; }
    } reset{dpi};
    if (!frontMapHigh) return;
    ProgressRun run(100);
    bool coloured = false;
    if (Recolour(*this, frontPatternHigh, frontMapHigh.get(), true, background, coloured)) {
        run.End();
        QB_PLAN_FAIL(0x40000010, "TPlan::ChangeColorHigh");
        return;
    }
    DrawFront(canvas, resolution);
}

// ---------------------------------------------------------------------------
// Old designs

namespace {

// An old design's map laid over the canvas from its top, the back
// mirrored: paint(pixel, code) for every cell that falls on the canvas.
template <typename Paint>
void PaintOverCanvas(TYarnMap& map, TMorvatBitmap* canvas, bool back, Paint paint) {
    const int64_t width = canvas->Width, height = canvas->Height;
    const int64_t rows = std::min<int64_t>(map.Height(), height);
    const int64_t mapWidth = map.Width();
    for (int64_t y = 0; y < rows; ++y) {
        uint16_t* out = reinterpret_cast<uint16_t*>(canvas->ScanLine(int32_t(height - 1 - y)));
        const uint16_t* cells = map.GetPointer(0, int32_t(y));
        for (int64_t x = 0; x < mapWidth; ++x) {
            const int64_t column = back ? width - 1 - x : x;
            if (column >= 0 && column < width) paint(out[column], cells[x]);
        }
    }
}

void ChangeListed(TPlan& plan, TMorvatBitmap* canvas, const uint16_t* codes, int32_t count,
                  bool back) {
    const char* name = back ? "TPlan::ChangeColorBack" : "TPlan::ChangeColorFront";
    TYarnMap* map = back ? plan.backMap.get() : plan.frontMap.get();
    if (!map) return;
    if (!codes || count <= 0) return;
    TMapLock lock(map);
    if (!lock || !CanvasUsable(canvas)) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    // Which cells are listed: bits 3-13 of the code, shade and weft aside.
    std::vector<uint8_t> listed(0x800, 0);
    for (int32_t i = 0; i < count; ++i)
        listed[(codes[i] >> 3) & 0x7FF] = 1;
    TCodeColors colors;
    colors.Build(plan.yarnArrange.get(), plan.option.wovenEffect, 0xFFFFFF,
                 TCodeColors::ShadeRule::Pattern);
    PaintOverCanvas(*map, canvas, back, [&](uint16_t& pixel, YarnMapCode c) {
        if (IsYarnPixelCode(c) && listed[(c >> 3) & 0x7FF]) pixel = colors.Rgb555(c);
    });
}

void ChangeBackground(TPlan& plan, TMorvatBitmap* canvas, uint16_t background555, bool back) {
    const char* name =
        back ? "TPlan::ChangeBackGroundColorBack" : "TPlan::ChangeBackGroundColorFront";
    if (!CanvasUsable(canvas)) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    const uint16_t value = background555 & 0x7FFF;
    TYarnMap* map = back ? plan.backMap.get() : plan.frontMap.get();
    if (!map) {
        FillCanvas555(canvas, value);
        return;
    }
    TMapLock lock(map);
    if (!lock) {
        QB_PLAN_FAIL(0x40000010, name);
        return;
    }
    PaintOverCanvas(*map, canvas, back, [value](uint16_t& pixel, YarnMapCode c) {
        if (c == 0) pixel = value;
    });
}

} // namespace

void TPlan::ChangeColorFront(TMorvatBitmap* canvas, const uint16_t* codes, int32_t count) {
    ChangeListed(*this, canvas, codes, count, false);
}

void TPlan::ChangeColorBack(TMorvatBitmap* canvas, const uint16_t* codes, int32_t count) {
    ChangeListed(*this, canvas, codes, count, true);
}

void TPlan::ChangeBackGroundColorFront(TMorvatBitmap* canvas, uint16_t background555) {
    ChangeBackground(*this, canvas, background555, false);
}

void TPlan::ChangeBackGroundColorBack(TMorvatBitmap* canvas, uint16_t background555) {
    ChangeBackground(*this, canvas, background555, true);
}

// The weaving simulation driver: yarn tables, width tables and repeat
// fitting, the two layers, the crossing walk into the front and back maps,
// the hair and its variants, and the pattern bitmaps of the asked sides.
#include "MainImageRecord.h"
#include "PlanInternal.h"

#include "BusyCursor.h"
#include "Progress.h"

#include <algorithm>
#include <new>

namespace {

// Rows in a layer's band to begin with: a pick and the warp's rows painted
// ahead of it at either resolution; the band widens for picks that wander
// further.
constexpr int32_t kLayerBandRows = 64;

// Whether every group of both sides keeps its pixels in Exact Size.
bool GroupsKeepPixels(const std::array<std::vector<int32_t>, 2>& tableA,
                      const std::array<std::vector<int32_t>, 2>& tableB) {
    for (int s = 0; s < 2; ++s) {
        const std::vector<int32_t>& a = tableA[size_t(s)];
        const std::vector<int32_t>& b = tableB[size_t(s)];
        if (a.empty() || a.size() != b.size()) return false;
        for (size_t g = 0; g < a.size(); ++g)
            if (a[g] <= 0 || a[g] != b[g]) return false;
    }
    return true;
}

// The number of hair variants: more for a repeat that is small against the
// canvas, so that tiles of it look less alike.
int32_t HairVariantCount(int64_t repeatArea, int64_t canvasArea) {
    if (canvasArea / 2 <= repeatArea) return 0;
    if (canvasArea / 4 <= repeatArea) return 1;
    if (canvasArea / 8 <= repeatArea) return 2;
    if (canvasArea / 16 <= repeatArea) return 3;
    if (canvasArea / 32 <= repeatArea) return 4;
    return 5;
}

} // namespace

bool TPlan::MakeWeaving(TMorvatBitmap* canvas, uint32_t background, int16_t side,
                        int32_t requestedDpi) {
    static const char* const kName = "TPlan::MakeWeaving";
    // Every way out, early returns and failures included, leaves the plan at
    // the base resolution.
    struct ResolutionReset {
        int32_t& value;
        ~ResolutionReset() { value = kBaseDpi; }
    } resolutionReset{dpi};

    if (!yarnArrange || SideRows(0).empty() || SideRows(1).empty()) return false;

    // The repeat is fitted into the canvas given, or the current design's;
    // the width limits come from the current design's canvas.
    int32_t fitWidth = 0, fitHeight = 0, designWidth = 0, designHeight = 0;
    const bool haveDesign = MainImageForm && MainImageForm->CanvasSize(designWidth, designHeight);
    if (canvas && canvas->HasPixels()) {
        fitWidth = canvas->Width;
        fitHeight = canvas->Height;
    } else if (haveDesign) {
        fitWidth = designWidth;
        fitHeight = designHeight;
    }
    if (!haveDesign) {
        designWidth = fitWidth;
        designHeight = fitHeight;
    }
    // A design that cannot be woven: no canvas, no resolution, or a pattern
    // weave of no ends or picks.
    const TTextureChoice* pattern =
        textureArrange ? &textureArrange->Slots[TTextureArrange::kPatternSlot] : nullptr;
    if (fitWidth <= 0 || fitHeight <= 0 || requestedDpi <= 0 || !pattern ||
        !pattern->HoldsWeave() || pattern->Width <= 0 || pattern->Height <= 0) {
        QB_PLAN_LOG(kPlanCalcFailed, kName);
        return false;
    }
    if (side != 1 && side != 2) side = 0;

    dpi = option.hairEffect == heNone ? requestedDpi : kBaseDpi;
    const bool high = dpi >= kHighDpi;
    ProgressRun run(100);
    TBusyCursor busy;
    TPercentProgress progress;

    TYarnMap* lockedFront = nullptr;
    TYarnMap* lockedBack = nullptr;
    // A front pattern taken to be coloured by the walk holds no picture
    // until the walk is done: a weave that fails drops it.
    bool frontTaken = false;
    auto fail = [&]() -> bool {
        if (frontTaken) (high ? frontPatternHigh : frontPattern).reset();
        FreeYarnTable(0);
        FreeYarnTable(1);
        warpLayer.reset();
        weftLayer.reset();
        hairLayer.reset();
        layerBands = {};
        if (lockedFront) lockedFront->Unlock();
        if (lockedBack) lockedBack->Unlock();
        run.End();
        return false;
    };

    progress.Set(5);
    MakeYarnTable(0);
    progress.Set(10);
    MakeYarnTable(1);
    progress.Set(15);

    for (int s = 0; s < 2; ++s) {
        if (!high) {
            FreeWidthTables(s);
            AllocWidthTables(s);
        } else {
            FreeWidthTablesHigh(s);
            AllocWidthTablesHigh(s);
        }
    }
    int32_t maxYarnLength = 0;
    const int32_t warpThreads =
        MakeWidthTables(0, maxYarnLength, ClampInt32(int64_t(designWidth) * dpi / kBaseDpi));
    const int32_t weftThreads =
        MakeWidthTables(1, maxYarnLength, ClampInt32(int64_t(designHeight) * dpi / kBaseDpi));
    FitRepeatCount(0, warpThreads, maxYarnLength, fitWidth);
    FitRepeatCount(1, weftThreads, maxYarnLength, fitHeight);

    const int64_t width = high ? highRepeatPx[0] : lowRepeatPx[0];
    const int64_t height = high ? highRepeatPx[1] : lowRepeatPx[1];
    const int64_t exactWidth = high ? highExactPx[0] : lowExactPx[0];
    const int64_t exactHeight = high ? highExactPx[1] : lowExactPx[1];
    if (!high) {
        option.repeatWidth = ClampInt32(width + 1);
        option.repeatHeight = ClampInt32(height + 1);
    }
    const bool exactSize = option.IsExactSize();
    const int64_t patternWidth = exactSize ? exactWidth : width;
    const int64_t patternHeight = exactSize ? exactHeight : height;
    // A repeat of no pixels (rows of no threads, yarns of no width) weaves
    // nothing.
    if (width <= 0 || height <= 0 || patternWidth <= 0 || patternHeight <= 0) {
        QB_PLAN_LOG(kPlanCalcFailed, kName);
        return fail();
    }
    const int64_t mapWidth = width + 1, mapHeight = height + 1;
    // The warp and weft layers are whole only where the actual hair is laid
    // with them, all at once: else they are bands of rows the crossing walk
    // works through. The layers and two side maps live at once; a design
    // whose maps the machine cannot hold fails here instead of running out
    // of memory later.
    const bool wholeLayers = option.hairEffect == heActual;
    // The front pattern is coloured as the walk makes the front map where
    // each of its pixels is the colour of the map's cell at its place: no
    // hair changes the map after the walk, and in Exact Size every group
    // keeps its pixels.
    const bool colourFront = (side == 0 || side == 2) && option.hairEffect == heNone &&
                             patternWidth == width && patternHeight == height &&
                             (!exactSize || GroupsKeepPixels(high ? highTableA : lowTableA,
                                                             high ? highTableB : lowTableB));
    if (!PictureSizeAllowed(mapWidth, mapHeight, 2) ||
        !MemoryAllows((wholeLayers ? 5 : 3) * mapWidth * mapHeight * 2))
        return fail();

    // The layers and side maps of the last weave serve again when the size
    // is the same; every cell of them is written before it is read.
    std::unique_ptr<TYarnMap>& front = high ? frontMapHigh : frontMap;
    std::unique_ptr<TYarnMap>& back = high ? backMapHigh : backMap;
    // A band takes more memory as picks wandering far widen it: memory it
    // cannot have fails the weave as a map it cannot have does.
    const auto hadMemory = [](auto work) {
        try {
            work();
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    TLayerPainting painting;
    if (wholeLayers) {
        if (!KeepLockedMap(warpLayer, mapWidth, mapHeight) ||
            !KeepLockedMap(weftLayer, mapWidth, mapHeight))
            return fail();
        painting.layers[0] = TLayerRows(warpLayer.get());
        painting.layers[1] = TLayerRows(weftLayer.get());
    } else {
        warpLayer.reset();
        weftLayer.reset();
        const bool banded = hadMemory([&] {
            for (int s = 0; s < 2; ++s)
                painting.layers[s] = TLayerRows(layerBands[size_t(s)], int32_t(mapWidth),
                                                int32_t(mapHeight), kLayerBandRows, colourFront);
        });
        if (!banded) return fail();
    }
    if (!KeepLockedMap(hairLayer, mapWidth, mapHeight)) return fail();
    std::unique_ptr<TMorvatBitmap>& frontBitmap = high ? frontPatternHigh : frontPattern;
    std::unique_ptr<TMorvatBitmap>& backBitmap = high ? backPatternHigh : backPattern;
    TWovenColours wovenColours;
    if (colourFront) {
        if (!KeepPatternBitmap(frontBitmap, patternWidth, patternHeight, true)) return fail();
        frontTaken = true;
        wovenColours.pattern = frontBitmap.get();
        wovenColours.width = patternWidth;
        wovenColours.height = patternHeight;
        painting.colours = &wovenColours;
    }

    // The yarns are drawn and placed here; the layers' rows are painted as
    // the crossing walk comes to them. The warp decides whether the walk
    // colours the front; its colour table is then made before any row is.
    if (!hadMemory([&] { LayWarpOrWeft(0, &painting); })) return fail();
    if (painting.colours) {
        const TCodeColors& colors =
            PlanColors(*this, background, TCodeColors::ShadeRule::Pattern, true);
        wovenColours.table = colors.CellTable();
        wovenColours.empty = TCodeColors::CellPixel(colors.Cell(0));
    }
    progress.Set(22);
    if (!hadMemory([&] { LayWarpOrWeft(1, &painting); })) return fail();
    progress.Set(30);

    if (!KeepLockedMap(front, mapWidth, mapHeight, true)) return fail();
    lockedFront = front.get();
    if (!KeepLockedMap(back, mapWidth, mapHeight, true)) return fail();
    lockedBack = back.get();

    TWeaveSource weave;
    weave.pattern = pattern;
    if (!hadMemory([&] {
            RunCrossingWalk(*this, front.get(), back.get(), int32_t(width), int32_t(height),
                            option.IsCorrection(), weave, true, &painting);
        }))
        return fail();
    const bool frontWoven = painting.colours && wovenColours.whole;
    if (frontWoven) frontTaken = false;
    progress.Set(40);
    // A print weave has no hair (it weaves at the base resolution) and
    // needs its layers no more: they go before the patterns are taken, so
    // that an A0 print does not hold both at once.
    if (high) {
        warpLayer.reset();
        weftLayer.reset();
        hairLayer.reset();
    }

    // Hair variants of the stamped hair effects.
    int32_t base = 40;
    int32_t step = side == 2 ? 30 : 60;
    hairVariantCount = 0;
    const bool stamped = option.hairEffect == heShort || option.hairEffect == heNormal ||
                         option.hairEffect == heLong;
    auto colour = [&](std::unique_ptr<TMorvatBitmap>& bitmap, TYarnMap* map) -> bool {
        if (!KeepPatternBitmap(bitmap, patternWidth, patternHeight, true)) return false;
        MakePatternBitmap(bitmap.get(), map, background, base, step);
        base += step;
        return true;
    };
    if (stamped && frontMap) {
        const int32_t n = HairVariantCount(int64_t(frontMap->Width()) * frontMap->Height(),
                                           int64_t(designWidth) * designHeight);
        hairVariantCount = n;
        if (option.backSide)
            step = side == 2 ? 60 / (2 * n + 2) : 60 / (n + 1);
        else
            step = side == 0 ? 60 / (n + 1) : (side == 2 ? 60 / (n + 2) : 60);
        for (int32_t i = 0; i < n; ++i) {
            std::unique_ptr<TYarnMap>& frontCopy = frontHairMaps[size_t(i)];
            if (!KeepLockedMap(frontCopy, mapWidth, mapHeight)) return fail();
            CopyMap(frontCopy.get(), frontMap.get());
            if (option.backSide) {
                std::unique_ptr<TYarnMap>& backCopy = backHairMaps[size_t(i)];
                if (!KeepLockedMap(backCopy, mapWidth, mapHeight)) {
                    frontCopy->Unlock();
                    return fail();
                }
                CopyMap(backCopy.get(), backMap.get());
                MakeHairEffect(frontCopy.get(), backCopy.get());
                bool made = true;
                if (side == 0 || side == 2)
                    made = colour(frontHairPatterns[size_t(i)], frontCopy.get());
                if (made && (side == 1 || side == 2))
                    made = colour(backHairPatterns[size_t(i)], backCopy.get());
                frontCopy->Unlock();
                backCopy->Unlock();
                if (!made) return fail();
            } else {
                MakeHairEffect(frontCopy.get(), nullptr);
                bool made = true;
                if (side == 0 || side == 2)
                    made = colour(frontHairPatterns[size_t(i)], frontCopy.get());
                frontCopy->Unlock();
                if (!made) return fail();
            }
        }
    }

    MakeHairEffect(frontMap.get(), backMap.get());

    // Both maps are new: a side not coloured now drops its pattern, which
    // belongs to the old maps and may have the old repeat's size; it is made
    // from its map when it is needed. A side coloured now keeps its bitmap
    // when the size allows, every pixel of it written again.
    if (side == 1) frontBitmap.reset();
    if (side == 0) backBitmap.reset();
    if (frontWoven) {
        // Coloured by the walk; the tables are left as a colouring leaves them.
        if (!high) positionTables = {lowTableA[0], lowTableA[1], lowTableB[0], lowTableB[1]};
        if (exactSize) patternRows = {};
        base += step;
    } else if (side == 0 || side == 2) {
        if (!colour(frontBitmap, front.get())) return fail();
    }
    if (side == 1 || side == 2) {
        if (!colour(backBitmap, back.get())) return fail();
    }

    FreeYarnTable(0);
    FreeYarnTable(1);
    if (high) {
        // A print weave's layers went after the walk: they are far larger
        // than the screen's and seldom wanted again, and the screen's are
        // made afresh. So do its Exact Size rows, and its layers' bands
        // where picks wandering far widened them.
        patternRows = {};
        // A warp band holding a period of lines stays: it is as large at
        // every weave of the design.
        for (int s = 0; s < 2; ++s) {
            const int64_t rows = std::max<int64_t>(kLayerBandRows, painting.layers[s].Period());
            const size_t planes = colourFront ? 2 : 1;
            TWorkingVector<uint16_t>& band = layerBands[size_t(s)];
            if (band.size() > size_t(rows) * size_t(mapWidth) * planes) band = {};
        }
    } else {
        if (warpLayer) warpLayer->Unlock();
        if (weftLayer) weftLayer->Unlock();
        hairLayer->Unlock();
    }
    front->Unlock();
    back->Unlock();
    progress.Set(100);
    return true;
}

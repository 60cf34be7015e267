// The yarn layers: every warp end laid side by side across the warp layer
// and every weft pick one under the other across the weft layer, each yarn
// from its own random place along its picture and, when the settings ask,
// wandering sideways within its room from a random start.
#include "PlanInternal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <numeric>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Eight 8-bit picture pixels as eight cells.
inline CellVector WidenPixels(const uint8_t* pixels) {
#if defined(__SSE2__)
    uint64_t bytes;
    std::memcpy(&bytes, pixels, sizeof bytes);
    const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bytes)), _mm_setzero_si128());
    return CellVector(wide);
#else
    using PixelBytes = uint8_t __attribute__((vector_size(8)));
    PixelBytes bytes;
    std::memcpy(&bytes, pixels, sizeof bytes);
    return __builtin_convertvector(bytes, CellVector);
#endif
}

// The cells eight picture pixels give, and which of them lay anything, as
// LaidCell lays one.
template <bool Dyed>
inline CellVector LaidValues(const uint8_t* pixels, int64_t index, uint16_t add, CellVector& laid) {
    CellVector value;
    if constexpr (Dyed) {
        value = LoadCells(reinterpret_cast<const uint16_t*>(pixels + 2 * index));
        laid = CellVector((value != 0) & ((value & kDirectColorBit) == 0));
        value |= kDirectColorBit;
    } else {
        value = WidenPixels(pixels + index);
        laid = CellVector(value != 0);
        value += add;
    }
    return value;
}

// Eight picture pixels laid over eight cells.
template <bool Dyed>
inline CellVector LaidCells(const uint8_t* pixels, int64_t index, uint16_t add, CellVector cells) {
    CellVector laid;
    const CellVector value = LaidValues<Dyed>(pixels, index, add, laid);
    return (value & laid) | (cells & ~laid);
}

// Whether a picture pixel lays anything.
template <bool Dyed> inline bool PixelLays(const uint8_t* pixels, int64_t index) {
    if constexpr (Dyed) {
        const uint16_t v = Pixel16(pixels, index);
        return v != 0 && !(v & kDirectColorBit);
    } else {
        return pixels[index] != 0;
    }
}

// Count cells set to one value, a vector at a time.
void FillCells(uint16_t* cells, int64_t count, uint16_t value) {
    const CellVector values = CellVector{} + value;
    int64_t i = 0;
    for (; i + kVectorCells <= count; i += kVectorCells)
        StoreCells(cells + i, values);
    for (; i < count; ++i)
        cells[i] = value;
}

// Where a band keeps colours: the colour of each pixel of a picture as a
// yarn's code makes it (see TWovenColours), and the band's colours of a row.
struct RunColours {
    const uint16_t* picture;
    uint16_t* cells;
    uint16_t empty;
};

// Picture pixels from index on laid over count cells in a row; over a
// fresh row, one nothing was laid on or cleared yet, as over empty cells.
// With colours, the pixels' colours are laid over the row's colours alike.
template <bool Dyed, bool Fresh = false>
inline void LayRun(const uint8_t* __restrict pixels, int64_t index, uint16_t* __restrict cells,
                   int64_t count, uint16_t add, const RunColours* colours = nullptr) {
    int64_t i = 0;
    if (colours) {
        const uint16_t* __restrict picture = colours->picture + index;
        uint16_t* __restrict colourCells = colours->cells;
        const CellVector none = CellVector{} + colours->empty;
        for (; i + kVectorCells <= count; i += kVectorCells) {
            CellVector laid;
            const CellVector value = LaidValues<Dyed>(pixels, index + i, add, laid);
            const CellVector under = Fresh ? CellVector{} : LoadCells(cells + i);
            const CellVector colourUnder = Fresh ? none : LoadCells(colourCells + i);
            StoreCells(cells + i, (value & laid) | (under & ~laid));
            StoreCells(colourCells + i, (LoadCells(picture + i) & laid) | (colourUnder & ~laid));
        }
        for (; i < count; ++i) {
            if (PixelLays<Dyed>(pixels, index + i)) {
                cells[i] = LaidCell<Dyed>(pixels, index + i, add, 0);
                colourCells[i] = picture[i];
            } else if (Fresh) {
                cells[i] = 0;
                colourCells[i] = colours->empty;
            }
        }
        return;
    }
    for (; i + kVectorCells <= count; i += kVectorCells)
        StoreCells(cells + i, LaidCells<Dyed>(pixels, index + i, add,
                                              Fresh ? CellVector{} : LoadCells(cells + i)));
    for (; i < count; ++i)
        cells[i] = LaidCell<Dyed>(pixels, index + i, add, Fresh ? uint16_t(0) : cells[i]);
}

// A warp yarn's core turned across: for each picture column the cells its
// pixels down the core rows lay before the end's code is added, 0 where a
// pixel lays nothing (a laid cell is never 0 before the code), a whole
// number of vectors a column, so that an end crossing a line is one or two
// vector selects. Cells past the core keep what they hold.
struct CoreColumns {
    const uint8_t* pixels = nullptr;
    int32_t coreOffset = 0, coreWidth = 0, pictureWidth = 0, pictureHeight = 0, imageWidth = 0;
    bool dyed = false;
    int64_t lanes = 0; // cells a column
    std::vector<uint16_t> cells;
    TSpareCells* spares = nullptr;

    explicit CoreColumns(TSpareCells& spareCells) : spares(&spareCells) {}
    CoreColumns(const CoreColumns&) = delete;
    CoreColumns& operator=(const CoreColumns&) = delete;
    ~CoreColumns() {
        GiveBackCells(*spares, cells);
        for (auto& made : colours)
            GiveBackCells(*spares, made.second);
    }

    bool Serves(const YarnPlacement& p) const {
        return pixels == p.pixels && coreOffset == p.coreOffset && coreWidth == p.coreWidth &&
               pictureWidth == p.pictureWidth && pictureHeight == p.pictureHeight &&
               imageWidth == p.imageWidth && dyed == (p.dyed != 0);
    }

    template <bool Dyed> void Build(const YarnPlacement& p, int64_t from, int64_t to) {
        pixels = p.pixels;
        coreOffset = p.coreOffset;
        coreWidth = p.coreWidth;
        pictureWidth = p.pictureWidth;
        pictureHeight = p.pictureHeight;
        imageWidth = p.imageWidth;
        dyed = Dyed;
        lanes = LanesFor(from, to);
        cells = TakeSpareCells(*spares, size_t(lanes * imageWidth));
        std::fill(cells.begin(), cells.end(), uint16_t(0));
        for (int64_t c = 0; c < imageWidth; ++c)
            for (int64_t r = from; r < to; ++r) {
                const int64_t index = (int64_t(coreOffset) + r) * pictureWidth + c;
                // Laid over an empty cell: the pixel's cell, or the empty cell.
                cells[size_t(c * lanes + (r - from))] = LaidCell<Dyed>(pixels, index, 0, 0);
            }
    }

    static int64_t LanesFor(int64_t from, int64_t to) {
        return std::max<int64_t>(1, (to - from + kVectorCells - 1) / kVectorCells) * kVectorCells;
    }

    // The colour table's cells (flag and colour) of the cells an end of
    // the code lays, lane for lane; 0 where it lays nothing. Made once for
    // each code.
    const uint16_t* ColoursFor(uint16_t add, const uint16_t* table) const {
        for (const auto& [code, made] : colours)
            if (code == add) return made.data();
        std::vector<uint16_t>& made =
            colours.emplace_back(add, TakeSpareCells(*spares, cells.size())).second;
        for (size_t i = 0; i < cells.size(); ++i)
            made[i] = cells[i] != 0 ? table[uint16_t(cells[i] + add)] : 0;
        return made.data();
    }
    mutable std::deque<std::pair<uint16_t, std::vector<uint16_t>>> colours;
};

// The colours of the warp's cells laid as the ends are: the colour table,
// and the flags of the table cells laid so far.
struct WarpColours {
    const uint16_t* table;
    uint16_t flags = 0;
};

// A vector of cells from a core laid over a row's cells where they lay
// anything, and with colours, their colours over the row's colours
// `colourOffset` cells on.
template <bool Coloured>
inline void LayCoreCells(uint16_t* at, const uint16_t* over, const uint16_t* overColours,
                         CellVector code, int64_t colourOffset, CellVector& flags) {
    const CellVector pixels = LoadCells(over);
    const auto mask = CellVector(pixels != 0);
    StoreCells(at, ((pixels + code) & mask) | (LoadCells(at) & ~mask));
    if constexpr (Coloured) {
        const CellVector cells = LoadCells(overColours);
        flags |= cells;
        const CellVector colour =
            cells & CellVector(CellVector{} + uint16_t(~TCodeColors::kCellNoYarn));
        StoreCells(at + colourOffset, (colour & mask) | (LoadCells(at + colourOffset) & ~mask));
    }
}

// The turned cores of a layer's yarns, one for each picture the ends use;
// none for a picture so large that turning it would take more memory than
// it saves time (its ends are laid pixel by pixel).
class CoreTables {
public:
    explicit CoreTables(TSpareCells& spares) : spares_(spares) {}
    template <bool Dyed> const CoreColumns* For(const YarnPlacement& p, int64_t from, int64_t to) {
        constexpr int64_t kMostCells = int64_t(1) << 22;
        if (CoreColumns::LanesFor(from, to) * p.imageWidth > kMostCells) return nullptr;
        for (const CoreColumns& table : tables_)
            if (table.Serves(p)) return &table;
        tables_.emplace_back(spares_);
        tables_.back().Build<Dyed>(p, from, to);
        return &tables_.back();
    }

private:
    TSpareCells& spares_;
    std::deque<CoreColumns> tables_;
};

// The layer's rows are painted in bands, every end over a band before the
// next band, so that the band stays in the cache while the ends cross it.
constexpr int32_t kWarpBand = 32;

template <bool Dyed, bool Hair>
void PaintWarpBand(LaidYarn& yarn, const TLayerRows& layer, TYarnMap* hair, CoreTables& tables,
                   int32_t from, int32_t to, WarpColours* colours) {
    YarnPlacement& p = yarn.placement;
    const int32_t width = layer.Width();
    const uint16_t add = Dyed ? 0 : p.code;
    // The core's rows as the picture clips them are the same on every line;
    // only the end's position moves.
    const int64_t coreFrom = std::max<int64_t>(0, -int64_t(p.coreOffset));
    const int64_t coreTo = std::min<int64_t>(p.coreWidth, int64_t(p.pictureHeight) - p.coreOffset);
    const int64_t pictureRow = p.pictureWidth;
    const uint8_t* __restrict pixels = p.pixels;
    const CoreColumns* core = tables.For<Dyed>(p, coreFrom, coreTo);
    const int64_t lanes = core ? core->lanes : 0;
    const CellVector code = CellVector{} + add;
    // Where the band keeps colours: the colours' lanes of the core, and how
    // far the colour of a cell lies after it.
    const uint16_t* laneColours = colours && core ? core->ColoursFor(add, colours->table) : nullptr;
    const int64_t colourOffset = colours ? layer.ColourRow(from) - layer.Row(from) : 0;
    CellVector flags{};
    if (!Hair && core && !yarn.course.Wobbles()) {
        // A straight end keeps its place on every line: placed once, each
        // line is a vector select or two.
        const int64_t position = yarn.course.Position();
        p.position = int32_t(position);
        const int32_t columns = core->imageWidth;
        if (position + coreFrom >= 0 && position + coreFrom + lanes <= width &&
            yarn.phase < columns) {
            // The band's lines lie one after the other: the layer's rows
            // hold whole bands.
            uint16_t* at = layer.Row(from) + position + coreFrom;
            int32_t c = yarn.phase;
            // Lines run on through the picture's columns until it starts again.
            auto lay = [&](auto laneCount, auto coloured) {
                constexpr bool kColoured = decltype(coloured)::value;
                for (int32_t line = from; line < to;) {
                    const int32_t run = std::min(to - line, columns - c);
                    const int64_t lane = int64_t(c) * laneCount;
                    const uint16_t* over = core->cells.data() + lane;
                    const uint16_t* overColours = kColoured ? laneColours + lane : nullptr;
                    for (int32_t i = 0; i < run; ++i, at += width, over += laneCount) {
                        for (int64_t k = 0; k < laneCount; k += kVectorCells)
                            LayCoreCells<kColoured>(at + k, over + k,
                                                    kColoured ? overColours + k : nullptr, code,
                                                    colourOffset, flags);
                        if constexpr (kColoured) overColours += laneCount;
                    }
                    line += run;
                    c += run;
                    if (c >= columns) c = 0;
                }
            };
            if (lanes == kVectorCells && laneColours)
                lay(std::integral_constant<int64_t, kVectorCells>(), std::true_type{});
            else if (lanes == kVectorCells)
                lay(std::integral_constant<int64_t, kVectorCells>(), std::false_type{});
            else if (laneColours)
                lay(lanes, std::true_type{});
            else
                lay(lanes, std::false_type{});
            yarn.phase = c;
            if (colours)
                for (int64_t k = 0; k < kVectorCells; ++k)
                    colours->flags |= flags[k];
            return;
        }
    }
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
        uint16_t* lineCells = layer.Row(line);
        if (core && lo == coreFrom && position + coreFrom + lanes <= width &&
            c < core->imageWidth) {
            // The whole core and the cells it reads past it lie in the line.
            uint16_t* at = lineCells + position + coreFrom;
            const int64_t lane = int64_t(c) * lanes;
            const uint16_t* over = core->cells.data() + lane;
            for (int64_t k = 0; k < lanes; k += kVectorCells)
                if (laneColours)
                    LayCoreCells<true>(at + k, over + k, laneColours + lane + k, code, colourOffset,
                                       flags);
                else
                    LayCoreCells<false>(at + k, over + k, nullptr, code, colourOffset, flags);
        } else {
            const int64_t first = int64_t(p.coreOffset) * pictureRow + c;
            for (int64_t r = lo; r < hi; ++r) {
                const int64_t index = first + r * pictureRow;
                if (!PixelLays<Dyed>(pixels, index)) continue;
                uint16_t& cell = lineCells[position + r];
                cell = LaidCell<Dyed>(pixels, index, add, cell);
                if (colours) {
                    const uint16_t tableCell = colours->table[cell];
                    colours->flags |= tableCell;
                    (&cell)[colourOffset] = TCodeColors::CellPixel(tableCell);
                }
            }
        }
        AdvancePhase(yarn);
    }
    if (colours)
        for (int64_t k = 0; k < kVectorCells; ++k)
            colours->flags |= flags[k];
}

// The colours of a band's rows looked up from their cells, where the
// colour of an empty cell spoils the colouring: every cell must be looked
// at. Four cells are read and written at once, so that the look-ups take
// most of the loop.
void ColourRows(const TLayerRows& layer, TWovenColours& colours, int64_t from, int64_t to) {
    const uint16_t* __restrict table = colours.table;
    // The flag of each of four cells; the rest of each is its pixel.
    constexpr uint64_t kNoYarn = 0x0001000100010001ull * TCodeColors::kCellNoYarn;
    uint64_t flags = 0;
    const int64_t width = layer.Width();
    for (int64_t y = from; y < to; ++y) {
        const uint16_t* __restrict in = layer.Row(y);
        uint16_t* __restrict out = layer.ColourRow(y);
        int64_t x = 0;
        for (; x + 4 <= width; x += 4) {
            uint64_t codes;
            std::memcpy(&codes, in + x, sizeof codes);
            const uint64_t cells =
                uint64_t(table[codes & 0xFFFF]) | uint64_t(table[(codes >> 16) & 0xFFFF]) << 16 |
                uint64_t(table[(codes >> 32) & 0xFFFF]) << 32 | uint64_t(table[codes >> 48]) << 48;
            flags |= cells;
            const uint64_t pixels = cells & ~kNoYarn;
            std::memcpy(out + x, &pixels, sizeof pixels);
        }
        for (; x < width; ++x) {
            const uint16_t cell = table[in[x]];
            flags |= cell;
            out[x] = TCodeColors::CellPixel(cell);
        }
    }
    if (flags & kNoYarn) colours.whole = false;
}

// The colour of every pixel of a yarn's picture under a code, made once for
// each picture and code a layer uses.
class PictureColours {
public:
    explicit PictureColours(TSpareCells& spares) : spares_(spares) {}
    PictureColours(const PictureColours&) = delete;
    PictureColours& operator=(const PictureColours&) = delete;
    ~PictureColours() {
        for (Made& made : made_)
            GiveBackCells(spares_, made.colours);
    }
    template <bool Dyed>
    const uint16_t* For(const YarnPlacement& p, uint16_t add, TWovenColours& colours) {
        for (const Made& made : made_)
            if (made.pixels == p.pixels && made.add == add && made.dyed == Dyed &&
                made.colours.size() == Size(p))
                return made.colours.data();
        Made& made = made_.emplace_back();
        made.pixels = p.pixels;
        made.add = add;
        made.dyed = Dyed;
        made.colours = TakeSpareCells(spares_, Size(p));
        for (size_t i = 0; i < made.colours.size(); ++i)
            made.colours[i] = colours.Colour(LaidCell<Dyed>(p.pixels, int64_t(i), add, 0));
        return made.colours.data();
    }

private:
    static size_t Size(const YarnPlacement& p) {
        return size_t(std::max(p.pictureWidth, 0)) * size_t(std::max(p.pictureHeight, 0));
    }
    struct Made {
        const uint8_t* pixels;
        uint16_t add;
        bool dyed;
        std::vector<uint16_t> colours;
    };
    TSpareCells& spares_;
    std::deque<Made> made_;
};

// The cells of a straight pick's fresh rows, kept once for each picture,
// code and core a layer uses: core row r holds its picture row laid over
// empty cells from the picture's first column on, going round for kPartRun
// cells past the period, and with the picture's colours, their colours.
class PickRows {
public:
    explicit PickRows(TSpareCells& spares) : spares_(spares) {}
    PickRows(const PickRows&) = delete;
    PickRows& operator=(const PickRows&) = delete;
    ~PickRows() {
        for (Kept& kept : kept_) {
            GiveBackCells(spares_, kept.cells);
            GiveBackCells(spares_, kept.colours);
        }
    }
    struct Kept {
        const uint8_t* pixels = nullptr;
        uint16_t add = 0;
        bool dyed = false;
        int64_t coreOffset = 0, lo = 0, hi = 0, period = 0, pictureWidth = 0, width = 0;
        const uint16_t* picture = nullptr;
        std::vector<uint16_t> cells, colours;
        const uint16_t* Cells(int64_t r) const { return cells.data() + (r - lo) * width; }
        const uint16_t* Colours(int64_t r) const {
            return colours.empty() ? nullptr : colours.data() + (r - lo) * width;
        }
    };
    template <bool Dyed>
    const Kept* For(const YarnPlacement& p, uint16_t add, int64_t lo, int64_t hi,
                    const uint16_t* picture, uint16_t empty) {
        for (const Kept& kept : kept_)
            if (kept.pixels == p.pixels && kept.add == add && kept.dyed == Dyed &&
                kept.coreOffset == p.coreOffset && kept.lo == lo && kept.hi == hi &&
                kept.period == p.imageWidth && kept.pictureWidth == p.pictureWidth &&
                kept.picture == picture)
                return &kept;
        Kept& kept = kept_.emplace_back();
        kept.pixels = p.pixels;
        kept.add = add;
        kept.dyed = Dyed;
        kept.coreOffset = p.coreOffset;
        kept.lo = lo;
        kept.hi = hi;
        kept.period = p.imageWidth;
        kept.pictureWidth = p.pictureWidth;
        kept.width = p.imageWidth + TLayerRows::kPartRun;
        kept.picture = picture;
        kept.cells = TakeSpareCells(spares_, size_t((hi - lo) * kept.width));
        if (picture) kept.colours = TakeSpareCells(spares_, kept.cells.size());
        for (int64_t r = lo; r < hi; ++r)
            for (int64_t c = 0; c < kept.width; ++c) {
                const int64_t index = (p.coreOffset + r) * p.pictureWidth + c % p.imageWidth;
                const size_t at = size_t((r - lo) * kept.width + c);
                kept.cells[at] = LaidCell<Dyed>(p.pixels, index, add, 0);
                if (picture)
                    kept.colours[at] = PixelLays<Dyed>(p.pixels, index) ? picture[index] : empty;
            }
        return &kept;
    }

private:
    TSpareCells& spares_;
    std::deque<Kept> kept_;
};

// One band of the warp layer: cleared, then every end over it in turn.
// With `colours`, the band's colours are laid with its cells: every cell
// nothing is laid on has the colour of the empty cell.
void PaintWarpRows(std::vector<LaidYarn>& yarns, TLayerRows& layer, TYarnMap* hair,
                   CoreTables& tables, int32_t from, int32_t to, TWovenColours* colours) {
    // Cleared here, the band is in the cache when the ends cross it.
    layer.Hold(to);
    const size_t cells = size_t(to - from) * size_t(layer.Width());
    std::memset(layer.Row(from), 0, cells * 2);
    WarpColours laid{colours ? colours->table : nullptr};
    WarpColours* coloured = colours ? &laid : nullptr;
    if (colours) FillCells(layer.ColourRow(from), int64_t(cells), colours->empty);
    for (LaidYarn& yarn : yarns) {
        const bool dyed = yarn.placement.dyed != 0;
        if (!yarn.placement.pixels)
            PassOver(yarn, to - from);
        else if (hair)
            dyed ? PaintWarpBand<true, true>(yarn, layer, hair, tables, from, to, coloured)
                 : PaintWarpBand<false, true>(yarn, layer, hair, tables, from, to, coloured);
        else
            dyed ? PaintWarpBand<true, false>(yarn, layer, hair, tables, from, to, coloured)
                 : PaintWarpBand<false, false>(yarn, layer, hair, tables, from, to, coloured);
    }
    if (laid.flags & TCodeColors::kCellNoYarn) colours->whole = false;
}

// The weft layer's rows cleared just before the first pick that reaches
// them, while they are about to be in the cache anyway; each row once.
class RowClearer {
public:
    RowClearer(TLayerRows& layer, const TWovenColours* colours)
        : layer_(layer), colours_(colours) {}
    void UpTo(int64_t row) {
        row = std::min<int64_t>(row, layer_.Height());
        if (row <= cleared_) return;
        layer_.Hold(row);
        for (; cleared_ < row; ++cleared_) {
            std::memset(layer_.Row(cleared_), 0, size_t(layer_.Width()) * 2);
            if (colours_) {
                FillCells(layer_.ColourRow(cleared_), layer_.Width(), colours_->empty);
            }
        }
    }
    // Rows from here on have had nothing laid on them and are not cleared.
    int64_t Fresh() const { return cleared_; }
    // A pick laid rows up to `row` whole.
    void LaidUpTo(int64_t row) {
        cleared_ = std::max(cleared_, std::min<int64_t>(row, layer_.Height()));
    }

private:
    TLayerRows& layer_;
    const TWovenColours* colours_;
    int64_t cleared_ = 0;
};

// Cells from `from` to `to` of a row taken from `period` cells before them:
// a row that repeats what it holds before `from`. Each copy takes every
// whole period the row holds so far from the first on, twice as many each
// time, so that a long row is a few long copies.
void RepeatCells(uint16_t* row, int64_t from, int64_t to, int64_t period) {
    const uint16_t* first = row + (from - period);
    for (int64_t x = from; x < to;) {
        const int64_t n = std::min(x - (from - period), to - x);
        std::memcpy(row + x, first, size_t(n) * 2);
        x += n;
    }
}

// A pick: its course and picture column worked out for every column first,
// then its core written run by run along the layer, each cell of the pick
// once.
template <bool Dyed, bool Hair>
void PaintWeftYarn(LaidYarn& yarn, TLayerRows& layer, TYarnMap* hair, RowClearer& clearer,
                   std::vector<int32_t>& positions, std::vector<int32_t>& columns,
                   TWovenColours* woven, PictureColours& pictures, PickRows& pickRows) {
    YarnPlacement& p = yarn.placement;
    const int32_t lines = layer.Width(), runLength = layer.Height();
    const uint16_t add = Dyed ? 0 : uint16_t(p.code + kWeftCellBit);
    const int64_t lo = std::max<int64_t>(0, -int64_t(p.coreOffset));
    const int64_t hi = std::min<int64_t>(p.coreWidth, int64_t(p.pictureHeight) - p.coreOffset);
    const int64_t pictureRow = int64_t(p.pictureWidth);
    const uint8_t* __restrict pixels = p.pixels;
    const uint16_t* picture = woven ? pictures.For<Dyed>(p, add, *woven) : nullptr;
    // The colours of the cells at row y from column x on, where the band
    // keeps them.
    RunColours colours{picture, nullptr, woven ? woven->empty : uint16_t(0)};
    auto coloursAt = [&](int64_t y, int64_t x) -> const RunColours* {
        if (!picture) return nullptr;
        colours.cells = layer.ColourRow(y) + x;
        return &colours;
    };
    // Lays the columns x0.. of the pick at one row, reading the picture's
    // columns from `column` on.
    auto lay = [&](int32_t x0, int64_t count, int32_t position, int32_t column) {
        const int64_t from = std::max<int64_t>(lo, -int64_t(position));
        const int64_t to = std::min<int64_t>(hi, int64_t(runLength) - position);
        for (int64_t r = from; r < to; ++r)
            LayRun<Dyed>(pixels, (p.coreOffset + r) * pictureRow + column,
                         layer.Row(int64_t(position) + r) + x0, count, add,
                         coloursAt(int64_t(position) + r, x0));
    };
    if (!Hair && !yarn.course.Wobbles()) {
        // A straight pick keeps its row; its runs end where its picture
        // starts again.
        // Its rows no pick reached yet are written whole by it, without
        // being cleared first.
        const int32_t position = yarn.course.Position();
        const int64_t from = std::max<int64_t>(lo, -int64_t(position));
        const int64_t to = std::min<int64_t>(hi, int64_t(runLength) - position);
        clearer.UpTo(int64_t(position) + from);
        if (from < to) layer.Hold(int64_t(position) + to);
        const int64_t fresh = clearer.Fresh() - position;
        // A fresh row holds the pick alone: past the first run that lays
        // the whole picture from its first column, it repeats that run.
        // The run before that one, where there is one, is the end of the
        // picture: the row takes it from its whole run too.
        int32_t repeatFrom = -1;
        const int32_t period = p.imageWidth;
        const int32_t lead = yarn.phase > 0 && yarn.phase < period &&
                                     int64_t(period - yarn.phase) + period <= int64_t(lines)
                                 ? period - yarn.phase
                                 : 0;
        // Where the band allows, a fresh row is not laid at all: its cells
        // are those of the pick's picture row from the pick's first column
        // on, going round, kept once for each picture row and code, where
        // the row is longer than the rows kept.
        const int64_t keptWidth = int64_t(period) + TLayerRows::kPartRun;
        const PickRows::Kept* kept =
            layer.LeavesRowsUnlaid() && period > 0 && lines > keptWidth &&
                    std::max(from, fresh) < to
                ? pickRows.For<Dyed>(p, add, lo, hi, picture, colours.empty)
                : nullptr;
        const int64_t shift = yarn.phase;
        for (int32_t x0 = 0; x0 < lines;) {
            const int32_t count = std::clamp(period - yarn.phase, 1, lines - x0);
            for (int64_t r = from; r < to; ++r) {
                if (r >= fresh && (kept || repeatFrom >= 0 || x0 < lead)) continue;
                const int64_t index = (p.coreOffset + r) * pictureRow + yarn.phase;
                uint16_t* at = layer.Row(int64_t(position) + r) + x0;
                const RunColours* runColours = coloursAt(int64_t(position) + r, x0);
                if (r >= fresh)
                    LayRun<Dyed, true>(pixels, index, at, count, add, runColours);
                else
                    LayRun<Dyed>(pixels, index, at, count, add, runColours);
            }
            if (repeatFrom < 0 && yarn.phase == 0 && count == period) repeatFrom = x0 + count;
            x0 += count;
            yarn.phase += count;
            if (yarn.phase >= p.imageWidth) yarn.phase = 0;
        }
        for (int64_t r = std::max(from, fresh); kept && r < to; ++r)
            layer.LeaveUnlaid(
                {int64_t(position) + r, period, shift, kept->Cells(r), kept->Colours(r)});
        const auto repeatRun = [&](uint16_t* row) {
            RepeatCells(row, repeatFrom, lines, period);
            std::memcpy(row, row + period, size_t(lead) * 2);
        };
        for (int64_t r = std::max(from, fresh); !kept && repeatFrom >= 0 && r < to; ++r) {
            const int64_t y = int64_t(position) + r;
            repeatRun(layer.Row(y));
            if (picture) repeatRun(layer.ColourRow(y));
        }
        if (from < to) clearer.LaidUpTo(int64_t(position) + to);
        return;
    }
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
            CopyHair<Dyed>(p, c, int64_t(p.imageHeight) - p.hairRows, position + p.coreWidth, cells,
                           stride, hair->Height(), add);
        }
    }
    if (lines > 0)
        clearer.UpTo(int64_t(*std::max_element(positions.begin(), positions.end())) + hi);
    // The pick in runs of columns where it keeps its row and reads its
    // picture's columns one after another: each run is a straight copy of
    // picture row to layer row. Each cell of a pick is written once, so the
    // order of the runs is free.
    int32_t x0 = 0;
    while (x0 < lines) {
        const int32_t position = positions[size_t(x0)], column = columns[size_t(x0)];
        int32_t x1 = x0 + 1;
        while (x1 < lines && positions[size_t(x1)] == position &&
               columns[size_t(x1)] == column + (x1 - x0))
            ++x1;
        lay(x0, x1 - x0, position, column);
        x0 = x1;
    }
}

void PaintWeftPick(LaidYarn& yarn, TLayerRows& layer, TYarnMap* hair, RowClearer& clearer,
                   std::vector<int32_t>& positions, std::vector<int32_t>& columns,
                   TWovenColours* woven, PictureColours& pictures, PickRows& pickRows) {
    const bool dyed = yarn.placement.dyed != 0;
    if (!yarn.placement.pixels)
        PassOver(yarn, layer.Width());
    else if (hair)
        dyed ? PaintWeftYarn<true, true>(yarn, layer, hair, clearer, positions, columns, woven,
                                         pictures, pickRows)
             : PaintWeftYarn<false, true>(yarn, layer, hair, clearer, positions, columns, woven,
                                          pictures, pickRows);
    else
        dyed ? PaintWeftYarn<true, false>(yarn, layer, hair, clearer, positions, columns, woven,
                                          pictures, pickRows)
             : PaintWeftYarn<false, false>(yarn, layer, hair, clearer, positions, columns, woven,
                                           pictures, pickRows);
}

// The lines after which a warp comes round again, when every end lies
// straight: each keeps its place and takes its picture's next column on
// every line, so the lines repeat after the least common multiple of the
// pictures' widths. None where an end wanders, or where the period is not
// well within the layer's lines (it would save little and hold much).
int64_t WarpPeriod(const std::vector<LaidYarn>& yarns, int64_t lines) {
    int64_t period = 1;
    for (const LaidYarn& yarn : yarns) {
        if (!yarn.placement.pixels) continue;
        if (yarn.course.Wobbles() || yarn.placement.imageWidth <= 0) return 0;
        period = std::lcm(period, int64_t(yarn.placement.imageWidth));
        if (period > lines / 4) return 0;
    }
    return period;
}

// The first row a pick may write, as far as it is known before the pick is
// laid; none for a pick that writes nothing.
int64_t FirstWeftRow(const LaidYarn& yarn, int64_t rows) {
    constexpr int64_t kNone = INT64_MAX;
    const YarnPlacement& p = yarn.placement;
    if (!p.pixels) return kNone;
    const int64_t lo = std::max<int64_t>(0, -int64_t(p.coreOffset));
    const int64_t hi = std::min<int64_t>(p.coreWidth, int64_t(p.pictureHeight) - p.coreOffset);
    if (lo >= hi) return kNone;
    const int64_t position = yarn.course.LowestPosition();
    if (yarn.course.Wobbles()) return std::max<int64_t>(0, position + lo);
    const int64_t from = std::max<int64_t>(lo, -position);
    const int64_t to = std::min<int64_t>(hi, rows - position);
    return from < to ? position + from : kNone;
}

} // namespace

// One side's yarns and where their painting has got to: the warp in bands
// of lines, the weft pick after pick.
struct TLayerPainting::Side {
    Side(int s, std::vector<LaidYarn> laid, TLayerRows& l, TYarnMap* h,
         std::vector<int32_t>& pickPositions, std::vector<int32_t>& pickColumns,
         TWovenColours* wovenColours, TSpareCells& spares)
        : side(s), yarns(std::move(laid)), layer(l), hair(h),
          colours(l.HasColours() ? wovenColours : nullptr), pictures(spares), pickRows(spares),
          tables(spares), clearer(l, colours), positions(pickPositions), columns(pickColumns) {
        if (side == 0) return;
        // A pick is laid once no pick after it can write a row above the
        // walk: the first row each pick and every pick after it may write.
        firstRows.resize(yarns.size());
        int64_t first = INT64_MAX;
        for (size_t i = yarns.size(); i-- > 0;) {
            first = std::min(first, FirstWeftRow(yarns[i], layer.Height()));
            firstRows[i] = first;
        }
    }

    void UpTo(int64_t row) {
        const int32_t lines = layer.Height();
        if (side == 0) {
            // Lines past a period are its lines again.
            const auto painting = int32_t(layer.PaintedHeight());
            for (; painted < painting && painted < row; painted += kWarpBand) {
                const int32_t to = std::min(painting, painted + kWarpBand);
                // An empty cell whose colour spoils the colouring is
                // found only by looking every cell up.
                const bool emptySpoils =
                    colours && (colours->table[0] & TCodeColors::kCellNoYarn) != 0;
                PaintWarpRows(yarns, layer, hair, tables, painted, to,
                              emptySpoils ? nullptr : colours);
                if (emptySpoils) ColourRows(layer, *colours, painted, to);
            }
            return;
        }
        for (; next < yarns.size() && firstRows[next] < row; ++next)
            PaintWeftPick(yarns[next], layer, hair, clearer, positions, columns, colours, pictures,
                          pickRows);
        clearer.UpTo(std::min<int64_t>(row, lines));
    }

    int side;
    std::vector<LaidYarn> yarns;
    TLayerRows& layer;
    TYarnMap* hair;
    TWovenColours* colours; // where the layer keeps its cells' colours
    PictureColours pictures;
    PickRows pickRows;
    CoreTables tables;
    int32_t painted = 0; // warp lines
    RowClearer clearer;
    size_t next = 0; // the next pick
    std::vector<int64_t> firstRows;
    std::vector<int32_t>& positions;
    std::vector<int32_t>& columns;
};

TLayerRows::TLayerRows(TYarnMap* map) {
    if (!map || !map->Elements()) return;
    cells_ = map->Elements();
    width_ = map->Width();
    height_ = map->Height();
}

TLayerRows::TLayerRows(TWorkingVector<uint16_t>& store, int32_t width, int32_t height, int32_t rows,
                       bool colours)
    : store_(&store), coloured_(colours), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // A power of two, so that a row's place in the band is a mask; a band
    // as deep as the layer is the whole layer.
    const int64_t band = std::bit_ceil(uint64_t(std::max(rows, 1)));
    if (band < height_) {
        rows_ = band;
        mask_ = band - 1;
    }
    Place(std::min<int64_t>(band, height_) * width_);
}

void TLayerRows::Place(int64_t cells) {
    const size_t planes = coloured_ ? 2 : 1;
    if (store_->size() < size_t(cells) * planes) store_->resize(size_t(cells) * planes);
    cells_ = cells > 0 ? store_->data() : nullptr;
    colours_ = cells > 0 && coloured_ ? store_->data() + cells : nullptr;
    parts_.clear();
}

bool TLayerRows::LeaveUnlaid(const PartRow& part) {
    if (!store_ || part.period <= 0 || !part.cells) return false;
    if (parts_.empty()) {
        const int64_t places = period_ > 0 ? period_ : (mask_ >= 0 ? mask_ + 1 : height_);
        parts_.resize(size_t(places));
    }
    parts_[size_t(Slot(part.row))] = part;
    return true;
}

void TLayerRows::Finish(int64_t slot) const {
    PartRow& part = parts_[size_t(slot)];
    const auto lay = [&](uint16_t* row, const uint16_t* from) {
        int64_t at = part.shift % part.period;
        for (int64_t x = 0; x < width_;) {
            const int64_t n = std::min(part.period - at, int64_t(width_) - x);
            std::memcpy(row + x, from + at, size_t(n) * 2);
            x += n;
            at = 0;
        }
    };
    lay(cells_ + slot * int64_t(width_), part.cells);
    if (colours_ && part.colours) lay(colours_ + slot * int64_t(width_), part.colours);
    part.row = -1;
}

std::vector<uint16_t> TakeSpareCells(TSpareCells& spares, size_t cells) {
    // The spare that holds the cells with the least to spare, else the
    // largest.
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        const bool holds = it->capacity() >= cells;
        if (best == spares.end() ||
            (holds && (best->capacity() < cells || it->capacity() < best->capacity())) ||
            (!holds && best->capacity() < cells && it->capacity() > best->capacity()))
            best = it;
    }
    std::vector<uint16_t> buffer;
    if (best != spares.end()) {
        buffer.swap(*best);
        spares.erase(best);
    }
    buffer.resize(cells);
    return buffer;
}

void GiveBackCells(TSpareCells& spares, std::vector<uint16_t>& buffer) {
    if (buffer.capacity() > 0) spares.push_back(std::move(buffer));
    buffer = {};
}

bool TLayerRows::Repeat(int64_t period) {
    if (!store_ || period <= 0 || period >= height_ || high_ > 0) return false;
    Place(period * width_);
    period_ = period;
    rows_ = INT64_MAX;
    mask_ = -1;
    return true;
}

void TLayerRows::Widen(int64_t row) {
    int64_t band = rows_;
    while (band < row - low_)
        band *= 2;
    const bool whole = band >= height_;
    const int64_t mask = whole ? -1 : band - 1;
    const int64_t cells = (whole ? height_ : band) * int64_t(width_);
    TWorkingVector<uint16_t> wider(size_t(cells) * (coloured_ ? 2 : 1));
    for (int64_t y = low_; y < high_; ++y) {
        std::memcpy(wider.data() + (y & mask) * width_, Row(y), size_t(width_) * 2);
        if (coloured_)
            std::memcpy(wider.data() + cells + (y & mask) * width_, ColourRow(y),
                        size_t(width_) * 2);
    }
    store_->swap(wider);
    rows_ = whole ? INT64_MAX : band;
    mask_ = mask;
    Place(cells);
}

TLayerPainting::TLayerPainting() = default;
TLayerPainting::~TLayerPainting() = default;

void TLayerPainting::UpTo(int64_t row) {
    for (auto& side : sides)
        if (side) side->UpTo(row);
}

void TPlan::calc_warp() {
    LayWarpOrWeft(0);
}

void TPlan::calc_weft() {
    LayWarpOrWeft(1);
}

void TPlan::LayWarpOrWeft(int side, TLayerPainting* painting) {
    const char* name = side == 0 ? "TPlan::calc_warp" : "TPlan::calc_weft";
    // Without a painting the plan's own layer is painted whole.
    TLayerRows whole(side == 0 ? warpLayer.get() : weftLayer.get());
    TLayerRows& layer = painting ? painting->layers[side] : whole;
    if (!layer.HasCells()) return;
    const auto colours = [painting] { return painting ? painting->colours : nullptr; };
    const int32_t width = layer.Width(), height = layer.Height();
    const bool hair = option.hairEffect == heActual && hairLayer && hairLayer->Elements();
    TYarnMap* hairMap = hair ? hairLayer.get() : nullptr;
    auto paint = [&](std::vector<LaidYarn> laid) {
        auto painter = std::make_unique<TLayerPainting::Side>(side, std::move(laid), layer, hairMap,
                                                              pickPositions, pickColumns, colours(),
                                                              spareCells);
        // The hair layer takes the hair of both sides' yarns in their order.
        if (painting && !hairMap)
            painting->sides[side] = std::move(painter);
        else
            painter->UpTo(INT64_MAX);
    };
    // Both layers are cleared row by row as their yarns are painted; a
    // layer that gets no yarns is painted with none.
    const int32_t length = side == 0 ? width : height;

    const int32_t yarns = CountYarns(side, length);
    if (yarns == 0) {
        paint({});
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    std::vector<int32_t>& phases = side == 0 ? columnBuffer : rowBuffer;
    phases.assign(size_t(yarns), 0);

    TYarnWalk walk(*this, side, length);
    if (walk.failed) {
        paint({});
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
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
    if (walk.failed) {
        // Painted now, before the walk's colour table is made: the pattern
        // is coloured from the map.
        if (painting) painting->colours = nullptr;
        TLayerPainting::Side all(side, std::move(laid), layer, hairMap, pickPositions, pickColumns,
                                 nullptr, spareCells);
        all.UpTo(INT64_MAX);
        // The phases stay where the laying left them.
        for (const LaidYarn& yarn : all.yarns)
            phases[size_t(yarn.placement.yarnIndex)] = yarn.phase;
        QB_PLAN_FAIL(kPlanCalcFailed, name);
        return;
    }
    phases.clear();
    // A warp whose lines come round again is painted over one period, which
    // its band then holds for every line.
    if (side == 0 && painting && !hairMap) {
        const int64_t period = WarpPeriod(laid, height);
        if (period > 0) layer.Repeat(period);
        // Colouring as the walk goes pays only where the warp's colours are
        // looked up once for many lines; else the pattern is coloured from
        // the map.
        if (layer.Period() == 0) painting->colours = nullptr;
    }
    paint(std::move(laid));
}

#pragma once
// Pieces shared by the parts of the simulation that are no part of the
// plan's interface: the yarn walk, the colour table of one colouring, map
// allocation within the picture limits, and failure reporting.
#include "ErrorCode.h"
#include "ErrorLog.h"
#include "Plan.h"
#include "PlanMath.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// The yarn walk: the yarns of a side laid one after the other from 0 along
// a length, as the layers, the strips and the yarn count lay them. Next
// gives each yarn with its placement and its position p along the length.
class TYarnWalk {
public:
    TYarnWalk(TPlan& plan, int side, double length);
    bool Next();

    YarnPlacement placement;
    double p = 0.0;
    bool failed = false;

private:
    bool EndOfStripe();

    TPlan& plan_;
    int side_;
    double length_;
    ArrayWalkState walk_;
    double sum_ = 0.0;
    int64_t inStripe_ = 0;
    bool done_ = false;
    bool laid_ = false; // a yarn was given and its step is still to be made
    bool snap_ = true;
    int64_t yarnsInPass_ = 0;
    int32_t restarts_ = 0;
};

// The colour of every yarn-map code without bit 15, for one colouring:
// 0x00RRGGBB, or kNoYarnColor where the code's slot holds no yarn.
class TCodeColors {
public:
    static constexpr uint32_t kNoYarnColor = 0xFF000000u;
    enum class ShadeRule { Pattern, Strip };

    void Build(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
               ShadeRule rule);
    // The entries of one slot, of both sides, made again in every table
    // made so far, as Build makes them.
    void BuildSlot(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
                   ShadeRule rule, int slot);
    // Build, and BuildCells when `cells`, unless the colours the tables
    // were last made from are the same; where only some slots' colours
    // changed, BuildSlot of those slots.
    void Refresh(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
                 ShadeRule rule, bool cells);
    uint32_t Rgb(YarnMapCode c) const { return rgb_[c & 0x7FFF]; }
    uint16_t Rgb555(YarnMapCode c) const { return rgb555_[c & 0x7FFF]; }
    // The pixel every code gives, direct colours included, with
    // kCellNoYarn set where the code's slot holds no yarn: one look-up per
    // cell for the loops that colour whole rows. After BuildCells.
    // The colours take 15 bits; the flag is the top one, so that the table
    // is half the size and stays nearer the processor.
    static constexpr uint32_t kCellNoYarn = 0x8000u;
    void BuildCells();
    uint32_t Cell(YarnMapCode c) const { return cells_[c]; }
    static uint16_t CellPixel(uint32_t cell) { return uint16_t(cell & 0x7FFF); }
    const uint16_t* CellTable() const { return cells_; }

private:
    // Build and BuildCells write every entry: the tables are taken without
    // being cleared first, the three in one working buffer, so that a
    // design's first colouring finds them on one large page.
    void TakeTables();
    std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock> tables_;
    uint32_t* rgb_ = nullptr;
    uint16_t* rgb555_ = nullptr;
    uint16_t* cells_ = nullptr;
    // The codes of one slot on one side: 8 colourways of 256.
    static constexpr size_t kSlotCodes = 0x800;
    void CellsOf(size_t first);
    // Everything Build reads, as it read it last: the settings, and the
    // colours of each slot.
    std::vector<uint32_t> settingsMadeFrom_;
    std::array<std::vector<uint32_t>, kYarnSlotCount> slotMadeFrom_;
    std::vector<uint32_t> slotRead_;
    bool cellsMade_ = false;
};

// The plan's colour table of a rule, made again only when the colours it
// is made from changed.
const TCodeColors& PlanColors(TPlan& plan, uint32_t background, TCodeColors::ShadeRule rule,
                              bool cells);

inline uint16_t Pack555(uint32_t rgb) {
    return static_cast<uint16_t>(((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) |
                                 ((rgb >> 3) & 0x001F));
}
inline uint32_t Widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t Unpack555(uint16_t v) {
    return (Widen5((v >> 10) & 31) << 16) | (Widen5((v >> 5) & 31) << 8) | Widen5(v & 31);
}

// Largest map or picture the plan makes: 65535 a side and 2 GiB.
bool PictureSizeAllowed(int64_t width, int64_t height, int bytesPerPixel);
// Whether the machine's memory can hold this many more bytes at once: at
// most three quarters of the physical memory.
bool MemoryAllows(int64_t bytes);
// A new zero-filled map of the size, locked; null when it cannot be had.
std::unique_ptr<TYarnMap> NewLockedMap(int64_t width, int64_t height);
// The map a weave writes whole, locked: the one held when it has the size
// (its cells as the last weave left them), else a new one of that size
// whose cells are not cleared, the old one freed first; false, and no map,
// when it cannot be had. With `written`, the weave is about to write every
// cell of it, and a new map's pages are asked for at once.
bool KeepLockedMap(std::unique_ptr<TYarnMap>& map, int64_t width, int64_t height,
                   bool written = false);
// A new 16-bit bottom-up bitmap, or null.
std::unique_ptr<TMorvatBitmap> NewPatternBitmap(int64_t width, int64_t height);
// The pattern bitmap of the size: the one held when it has the size, else a
// new one, the old one freed first; false, and none, when it cannot be had.
// MakePatternBitmap writes every pixel of it. With `written`, it is about
// to, and a new bitmap's pages are asked for at once.
bool KeepPatternBitmap(std::unique_ptr<TMorvatBitmap>& bitmap, int64_t width, int64_t height,
                       bool written = false);

// One line of a yarn's wobble within its room: the position for this line,
// then the step turned back at either edge of the room and taken.
inline int32_t WobbleLine(double p, double& o, double& d, double room) {
    const int32_t position = ClampInt32(TruncToInt64(p + o));
    if ((d >= 0 && o + d >= room) || (d < 0 && o + d < 0)) d = -d;
    o += d;
    return position;
}

// The course of one yarn over its lines, from the draws of the program's
// generator that make a design weave the same way every time: the yarn's
// phase along its picture when it has none yet, then, with room and
// `wobble`, the start and step of its wander; else it lies straight at
// `straight`. Position() gives the position of each line in turn.
class TYarnCourse {
public:
    TYarnCourse(YarnPlacement& placement, double p, int32_t& phase, bool wobble, int32_t tension,
                double straight)
        : p_(p), room_(placement.play) {
        if (phase <= 0 || phase >= placement.imageWidth) phase = Random(placement.imageWidth);
        if (room_ > 0 && wobble) {
            wobble_ = true;
            o_ = 0.01 * Random(int(TruncToInt64(100.0 * room_)));
            d_ = room_ / (double(tension) * room_ + Random(10));
        } else {
            straight_ = ClampInt32(TruncToInt64(straight));
            placement.position = straight_;
        }
    }
    int32_t Position() { return wobble_ ? WobbleLine(p_, o_, d_, room_) : straight_; }
    bool Wobbles() const { return wobble_; }
    // No line lies before this: a wandering yarn starts at most its room
    // after p and steps less than a pixel before it turns back.
    int64_t LowestPosition() const {
        return wobble_ ? int64_t(std::floor(p_)) - 2 : int64_t(straight_);
    }

private:
    double p_, room_;
    double o_ = 0.0, d_ = 0.0;
    bool wobble_ = false;
    int32_t straight_ = 0;
};

// Lays the walk's yarn over `lines` lines through put(line), along its
// course.
template <typename Put>
void LayYarnLines(YarnPlacement& placement, double p, int32_t& phase, bool wobble, int32_t tension,
                  double straight, int64_t lines, Put put) {
    TYarnCourse course(placement, p, phase, wobble, tension, straight);
    for (int64_t line = 0; line < lines; ++line) {
        placement.position = course.Position();
        put(int32_t(line));
    }
}

// ---------------------------------------------------------------------------
// Eight cells at a time: the loops that use these are plain vector selects
// whatever the compiler's optimisation level.

using CellVector = uint16_t __attribute__((vector_size(16)));
constexpr int64_t kVectorCells = 8;

inline CellVector LoadCells(const uint16_t* cells) {
    CellVector v;
    std::memcpy(&v, cells, sizeof v);
    return v;
}

inline void StoreCells(uint16_t* cells, CellVector v) {
    std::memcpy(cells, &v, sizeof v);
}

// ---------------------------------------------------------------------------
// Copying one line of a yarn picture across the yarn

inline uint16_t Pixel16(const uint8_t* p, int64_t index) {
    return static_cast<uint16_t>(p[2 * index] | (p[2 * index + 1] << 8));
}

inline int64_t Wrap(int64_t v, int64_t n) {
    v %= n;
    return v < 0 ? v + n : v;
}

// The cell a picture pixel gives, or the cell as it was for a pixel of
// nothing: an 8-bit pixel plus the yarn's code, a dyed pixel marked as a
// direct colour unless it is one already.
template <bool Dyed>
inline uint16_t LaidCell(const uint8_t* pixels, int64_t index, uint16_t add, uint16_t cell) {
    if constexpr (Dyed) {
        const uint16_t v = Pixel16(pixels, index);
        return (v != 0 && !(v & kDirectColorBit)) ? uint16_t(v | kDirectColorBit) : cell;
    } else {
        const uint8_t v = pixels[index];
        return v != 0 ? uint16_t(v + add) : cell;
    }
}

// The core of a yarn line: picture rows coreOffset.. at column c into the
// cells position.. of a run of cells `stride` apart, clipped once to both the
// picture and the run.
template <bool Dyed>
void CopyCore(const YarnPlacement& p, int32_t c, uint16_t* first, int64_t stride, int32_t runLength,
              uint16_t add) {
    const int64_t lo = std::max<int64_t>({0, -int64_t(p.coreOffset), -int64_t(p.position)});
    const int64_t hi = std::min<int64_t>(
        {p.coreWidth, int64_t(p.pictureHeight) - p.coreOffset, int64_t(runLength) - p.position});
    const int64_t pw = p.pictureWidth;
    for (int64_t r = lo; r < hi; ++r) {
        uint16_t* cell = first + (p.position + r) * stride;
        *cell = LaidCell<Dyed>(p.pixels, (p.coreOffset + r) * pw + c, add, *cell);
    }
}

// One hair zone: picture rows firstRow.. into cells from start, wrapped
// round the run (8-bit pictures) or clipped to it (dyed pictures).
template <bool Dyed>
void CopyHair(const YarnPlacement& p, int32_t c, int64_t firstRow, int64_t start, uint16_t* first,
              int64_t stride, int32_t runLength, uint16_t add) {
    if (runLength <= 0) return;
    const int64_t pw = p.pictureWidth;
    for (int64_t r = 0; r < p.hairRows; ++r) {
        const int64_t row = firstRow + r;
        if (row < 0 || row >= p.pictureHeight) continue;
        int64_t at = start + r;
        if constexpr (Dyed) {
            if (at < 0 || at >= runLength) continue;
        } else {
            at = Wrap(at, runLength);
        }
        uint16_t* cell = first + at * stride;
        *cell = LaidCell<Dyed>(p.pixels, row * pw + c, add, *cell);
    }
}

// Writes the failure to the error log under the routine's name (source
// "Plan") and, for ReportPlanFailure, shows it with an OK button.
void ReportPlanFailure(ErrorCode code, const char* function, int line);
void LogPlanFailure(ErrorCode code, const char* function, int line);
#define QB_PLAN_FAIL(code, function) ReportPlanFailure((code), (function), __LINE__)
#define QB_PLAN_LOG(code, function) LogPlanFailure((code), (function), __LINE__)

// Reports percent steps, dropping repeats of the same value.
class TPercentProgress {
public:
    void Set(int64_t percent);

private:
    int64_t last_ = -1;
};

// The crossing walk that interlaces the two layers into the side maps. The
// weave cell of each crossing comes from the weave source.
struct TWeaveSource {
    // Drawn pattern: one weave across the whole width.
    const TTextureChoice* pattern = nullptr;
    // Weave array: the arrangement's rows, each naming a weave slot.
    const TTextureArrange* arrange = nullptr;

    void StartPick(int64_t pick);
    uint8_t Cell() const;
    void NextColumn(int64_t pick);
    // Where a crossing lies in the weaves, the same for every pick: the weave
    // and its column; and the cell there for a pick.
    struct Place {
        const TTextureChoice* weave = nullptr;
        int64_t column = 0;
    };
    Place Here() const { return {weave_, column_}; }
    static uint8_t CellAt(const Place& place, int64_t pick);

private:
    const TTextureChoice* weave_ = nullptr;
    size_t arrayRow_ = 0;
    int64_t column_ = 0;
    int64_t weaveRow_ = 0;
    void TakeArrayRow(size_t index, int64_t pick);
};

// The rows of a layer as the weave paints and reads them: a whole map, or
// a band of rows the layer's rows pass through in turn (row y in the band's
// row y modulo its rows), so that a weave works in a few rows that stay in
// the cache and touches no layer-sized memory. The rows between the last
// one released and the last one held live in the band at once; it widens
// when they need more room, up to the whole layer.
class TLayerRows {
public:
    TLayerRows() = default;
    // The whole map, locked; no cells without one.
    explicit TLayerRows(TYarnMap* map);
    // A band of `rows` rows kept in `store`, for a layer of the size; with
    // `colours`, the store holds the colours of the band's cells after them.
    TLayerRows(TWorkingVector<uint16_t>& store, int32_t width, int32_t height, int32_t rows,
               bool colours = false);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool HasCells() const { return cells_ != nullptr; }
    // Row y whole: a row left unlaid (see LeaveUnlaid) is laid first.
    uint16_t* Row(int64_t y) const {
        const int64_t slot = Slot(y);
        if (!parts_.empty() && parts_[size_t(slot)].row == y) Finish(slot);
        return cells_ + slot * int64_t(width_);
    }
    // A band's row whose cells (and colours) come round every `period`
    // cells along it may be left unlaid, its cells kept elsewhere: those of
    // column x are cells[(x + shift) % period], and `cells` (and `colours`)
    // hold kPartRun cells more past the period, going round again. The
    // crossing walk reads them in place, a run of at most kPartRun at a
    // time; every other reader gets the row whole from Row. They must last
    // as long as the band. False, and the row to be laid whole, for a whole
    // layer, whose rows are also read as a map's.
    static constexpr int64_t kPartRun = 256;
    struct PartRow {
        int64_t row = -1;
        int64_t period = 0, shift = 0;
        const uint16_t* cells = nullptr;
        const uint16_t* colours = nullptr;
    };
    bool LeaveUnlaid(const PartRow& part);
    bool LeavesRowsUnlaid() const { return store_ != nullptr; }
    // Row y as kept, where it is left unlaid, else none.
    const PartRow* Part(int64_t y) const {
        if (parts_.empty()) return nullptr;
        const PartRow& part = parts_[size_t(Slot(y))];
        return part.row == y ? &part : nullptr;
    }
    // The colours of row y's cells, for a band that keeps them.
    bool HasColours() const { return colours_ != nullptr; }
    uint16_t* ColourRow(int64_t y) const { return colours_ + (Row(y) - cells_); }
    // The layer's rows come round again every `period` rows: a band holds
    // just those, and row y is row y modulo the period; false, and nothing
    // changed, for a whole layer or one whose rows were held already.
    bool Repeat(int64_t period);
    int64_t Period() const { return period_; }
    // The rows that are painted: the period's, or all.
    int64_t PaintedHeight() const { return period_ > 0 ? period_ : height_; }
    // Rows above `row` are not read or written again.
    void Release(int64_t row) { low_ = std::max(low_, row); }
    // Rows above `row` may be written and read from now on.
    void Hold(int64_t row) {
        row = std::min<int64_t>(row, height_);
        if (row <= high_) return;
        if (row - low_ > rows_) Widen(row);
        high_ = row;
    }

private:
    int64_t Slot(int64_t y) const { return period_ > 0 ? y % period_ : y & mask_; }
    void Widen(int64_t row);
    // The band's cells, and its colours after them.
    void Place(int64_t cells);
    // A row left unlaid laid whole from its cells kept elsewhere.
    void Finish(int64_t slot) const;

    TWorkingVector<uint16_t>* store_ = nullptr;
    uint16_t* cells_ = nullptr;
    uint16_t* colours_ = nullptr;
    bool coloured_ = false;
    int32_t width_ = 0, height_ = 0;
    int64_t rows_ = INT64_MAX; // in the band; a whole layer has them all
    int64_t mask_ = -1;        // a band's rows less one; every bit for a whole layer
    int64_t period_ = 0;       // rows that come round again; none
    int64_t low_ = 0, high_ = 0;
    // The row left unlaid at each place of a band; none for a whole layer.
    mutable std::vector<PartRow> parts_;
};

// A buffer of `cells` cells from the plan's spare buffers (see
// TPlan::spareCells), or a new one: it holds what it held, and whoever takes
// it writes every cell it reads. Handing it back keeps it for the next
// weave, which then does not take its memory from the system anew.
using TSpareCells = std::vector<std::vector<uint16_t>>;
std::vector<uint16_t> TakeSpareCells(TSpareCells& spares, size_t cells);
void GiveBackCells(TSpareCells& spares, std::vector<uint16_t>& buffer);

// useYarnPx: the yarn size is the group's one-yarn width and stripes are
// not snapped (the driver's Correction, the old-file weaving's exact
// colour). Ends when the walk is complete or a side has no usable row.
// Rows fromRow..toRow of both side maps from the layers of their size: the
// warp where it lies, else the weft.
// With `colours`, the front's colours of those rows too.
struct TWovenColours;
void MergeLayers(TYarnMap& front, TYarnMap& back, const TLayerRows& warp, const TLayerRows& weft,
                 int64_t fromRow, int64_t toRow, const TWovenColours* colours = nullptr);

// The front pattern coloured as the crossing walk makes the front map: the
// layers keep the colours of their cells beside the cells, and each cell of
// the map takes its colour from the layer it takes its code from, so that
// colouring a cell is a choice, not a look-up. The colours are those of the
// pattern's colour table; a code the table has no yarn for leaves `whole`
// false, and the pattern is then coloured from the map as usual.
struct TWovenColours {
    const uint16_t* table = nullptr; // TCodeColors::CellTable()
    uint16_t empty = 0;              // the colour of a cell without yarn
    TMorvatBitmap* pattern = nullptr;
    int64_t width = 0, height = 0; // the pattern's: the map's less its last column and row
    bool whole = true;
    // The colour of a code; a code without a yarn spoils the colouring.
    uint16_t Colour(uint16_t code) {
        const uint16_t cell = table[code];
        if (cell & TCodeColors::kCellNoYarn) whole = false;
        return TCodeColors::CellPixel(cell);
    }
    uint16_t* Row(int64_t y) const {
        return reinterpret_cast<uint16_t*>(pattern->ScanLine(int32_t(height - 1 - y)));
    }
};

// The yarns of the two layers, drawn and placed, painted as the crossing
// walk reaches their rows: a row is laid just before the walk reads it,
// while it is still in the cache. A side not held here was painted whole.
class TLayerPainting {
public:
    // The front's colours as the walk goes, when the layers keep colours.
    TWovenColours* colours = nullptr;
    TLayerPainting();
    ~TLayerPainting();
    // Every row of both layers above `row` holds all its yarns.
    void UpTo(int64_t row);
    // Rows of both layers above `row` are read no more; they are painted
    // first, so that no yarn is laid on them after.
    void Release(int64_t row) {
        UpTo(row);
        for (TLayerRows& layer : layers)
            layer.Release(row);
    }

    // The warp's and the weft's rows.
    TLayerRows layers[2];
    struct Side;
    std::unique_ptr<Side> sides[2];
};

// mergeLayers: every row of the side maps is first made from the plan's
// layers (of the maps' size), just before the walk reaches it; painting,
// when given, lays the layers' rows before that.
void RunCrossingWalk(TPlan& plan, TYarnMap* front, TYarnMap* back, int32_t width, int32_t height,
                     bool useYarnPx, TWeaveSource& weave, bool mergeLayers = false,
                     TLayerPainting* painting = nullptr);

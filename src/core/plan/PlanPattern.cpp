// Pattern bitmaps: yarn maps coloured into 16-bit pictures of one repeat by
// the woven effect, in Exact Size resampled so that every yarn group gets
// its real width and height; the colouring of strip maps into the strip
// bitmaps, and the copying of a strip across a bar.
#include "MainImageRecord.h"
#include "PlanInternal.h"
#include "Processor.h"

#include "Progress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <new>
#include <numeric>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Colour table of one colouring

namespace {

// The grade table each colourway of a slot's yarn shows (a colourway not in
// use shows the yarn's own), and the first colourway showing the same
// table: its colours are worked out once.
struct ColorwayTables {
    std::array<const TGradeColorTable*, kYarnColorwayCount> table{};
    std::array<int, kYarnColorwayCount> firstSame{};
};

ColorwayTables TablesOf(const TYarnChoice& choice, const TYarnData& yarn) {
    ColorwayTables tables;
    for (int colorway = 0; colorway < kYarnColorwayCount; ++colorway) {
        const TGradeColorTable* table =
            choice.HasColorway(colorway) ? &*choice.Colorways[size_t(colorway)] : &yarn.GradeColors;
        tables.table[size_t(colorway)] = table;
        tables.firstSame[size_t(colorway)] =
            int(std::find(tables.table.begin(), tables.table.end(), table) - tables.table.begin());
    }
    return tables;
}

} // namespace

void TCodeColors::Build(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
                        ShadeRule rule) {
    // Every code of the two sides, eight slots and eight colourways gets its
    // colour below.
    static_assert(2 * kYarnSlotCount * kYarnColorwayCount * 256 == 0x8000);
    TakeTables();
    for (int slot = 0; slot < kYarnSlotCount; ++slot)
        BuildSlot(arrange, wovenEffect, background, rule, slot);
}

void TCodeColors::TakeTables() {
    if (tables_) return;
    constexpr size_t kRgbCodes = 0x8000, kCells = 0x10000;
    constexpr size_t kBytes =
        kRgbCodes * (sizeof(uint32_t) + sizeof(uint16_t)) + kCells * sizeof(uint16_t);
    tables_.reset(static_cast<uint8_t*>(TPMemoryDetail::AllocateWorkingBuffer(kBytes)));
    if (!tables_) throw std::bad_alloc();
    rgb_ = reinterpret_cast<uint32_t*>(tables_.get());
    rgb555_ = reinterpret_cast<uint16_t*>(rgb_ + kRgbCodes);
    cells_ = rgb555_ + kRgbCodes;
}

void TCodeColors::BuildSlot(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
                            ShadeRule rule, int slot) {
    background &= 0xFFFFFF;
    // The shade each of a cell's eight shading steps takes, by side.
    int shadeOf[2][8];
    for (int weft = 0; weft < 2; ++weft)
        for (int s = 0; s < 8; ++s) {
            int shade = 0;
            if (wovenEffect == weTypeA || (rule == ShadeRule::Strip && wovenEffect == weTypeB))
                shade = s - 4;
            else if (wovenEffect == weTypeB)
                shade = weft ? s / 2 : -(s / 2);
            shadeOf[weft][s] = std::clamp(shade, -3, 3);
        }
    const TYarnData* yarn = SlotYarn(arrange, slot);
    const ColorwayTables tables =
        yarn ? TablesOf(arrange->Slots[size_t(slot)], *yarn) : ColorwayTables{};
    for (int weft = 0; weft < 2; ++weft) {
        for (int colorway = 0; colorway < kYarnColorwayCount; ++colorway) {
            uint32_t* codes = rgb_ + ((weft << 14) | (slot << 11) | (colorway << 8));
            if (!yarn) {
                std::fill(codes, codes + 256, kNoYarnColor);
                continue;
            }
            // An index beyond the table shows colour 0; no table shows
            // background.
            const TGradeColorTable* table = tables.table[size_t(colorway)];
            const int same = tables.firstSame[size_t(colorway)];
            if (same != colorway) {
                const uint32_t* done = codes - ((colorway - same) << 8);
                std::copy(done, done + 256, codes);
                continue;
            }
            for (int index = 0; index < 32; ++index) {
                uint32_t* cell = codes + (index << 3);
                if (table->empty()) {
                    std::fill(cell, cell + 8, background);
                    continue;
                }
                const TGradeColor& grade =
                    (*table)[size_t(index) < table->size() ? size_t(index) : 0];
                for (int s = 0; s < 8; ++s)
                    cell[s] = grade.GetShade(shadeOf[weft][s])->GetColorValue() & 0xFFFFFF;
            }
        }
    }
    if (slot == 0) rgb_[0] = background; // the empty cell
    for (int weft = 0; weft < 2; ++weft) {
        const size_t first = size_t((weft << 14) | (slot << 11));
        // Branch-free over a fixed count, so that the compiler vectorises it.
        const uint32_t* __restrict rgb = rgb_ + first;
        uint16_t* __restrict packed = rgb555_ + first;
        for (size_t i = 0; i < kSlotCodes; ++i) {
            const uint32_t v = rgb[i] == kNoYarnColor ? background : rgb[i];
            packed[i] = Pack555(v);
        }
        if (cellsMade_) CellsOf(first);
    }
}

namespace {

// What Build reads: the settings, and for every slot whether it holds a
// yarn and the seven shades of every grade of each colourway's table (a
// colourway sharing a table with an earlier one names it).
std::vector<uint32_t> SettingsReadByBuild(uint8_t wovenEffect, uint32_t background,
                                          TCodeColors::ShadeRule rule) {
    return {wovenEffect, uint32_t(rule), background & 0xFFFFFF};
}

void SlotColoursReadByBuild(const TYarnArrange* arrange, int slot, std::vector<uint32_t>& read) {
    read.clear();
    const TYarnData* yarn = SlotYarn(arrange, slot);
    read.push_back(yarn ? 1 : 0);
    if (!yarn) return;
    const ColorwayTables tables = TablesOf(arrange->Slots[size_t(slot)], *yarn);
    for (int colorway = 0; colorway < kYarnColorwayCount; ++colorway) {
        const TGradeColorTable* table = tables.table[size_t(colorway)];
        const int same = tables.firstSame[size_t(colorway)];
        if (same != colorway) {
            read.push_back(0x80000000u | uint32_t(same));
            continue;
        }
        read.push_back(uint32_t(table->size()));
        for (size_t index = 0; index < std::min<size_t>(table->size(), 32); ++index)
            for (const TColorData& shade : (*table)[index].Shades)
                read.push_back(shade.GetColorValue() & 0xFFFFFF);
    }
}

} // namespace

void TCodeColors::Refresh(const TYarnArrange* arrange, uint8_t wovenEffect, uint32_t background,
                          ShadeRule rule, bool cells) {
    std::vector<uint32_t> settings = SettingsReadByBuild(wovenEffect, background, rule);
    if (!rgb_ || settings != settingsMadeFrom_) {
        for (int slot = 0; slot < kYarnSlotCount; ++slot)
            SlotColoursReadByBuild(arrange, slot, slotMadeFrom_[size_t(slot)]);
        cellsMade_ = false;
        Build(arrange, wovenEffect, background, rule);
        settingsMadeFrom_ = std::move(settings);
    } else {
        // Only the slots whose colours changed are made again: a palette
        // edit touches one slot, and the other slots' entries stay right.
        for (int slot = 0; slot < kYarnSlotCount; ++slot) {
            SlotColoursReadByBuild(arrange, slot, slotRead_);
            if (slotRead_ == slotMadeFrom_[size_t(slot)]) continue;
            std::swap(slotRead_, slotMadeFrom_[size_t(slot)]);
            BuildSlot(arrange, wovenEffect, background, rule, slot);
        }
    }
    if (cells && !cellsMade_) {
        BuildCells();
        cellsMade_ = true;
    }
}

const TCodeColors& PlanColors(TPlan& plan, uint32_t background, TCodeColors::ShadeRule rule,
                              bool cells) {
    std::unique_ptr<TCodeColors>& colors =
        plan.codeColors[rule == TCodeColors::ShadeRule::Pattern ? 0 : 1];
    if (!colors) colors = std::make_unique<TCodeColors>();
    colors->Refresh(plan.yarnArrange.get(), plan.option.wovenEffect, background, rule, cells);
    return *colors;
}

void TCodeColors::CellsOf(size_t first) {
    const uint32_t* __restrict rgb = rgb_ + first;
    const uint16_t* __restrict packed = rgb555_ + first;
    uint16_t* __restrict cells = cells_ + first;
    for (size_t i = 0; i < kSlotCodes; ++i)
        cells[i] = uint16_t(packed[i] | (rgb[i] == kNoYarnColor ? kCellNoYarn : 0));
}

void TCodeColors::BuildCells() {
    for (size_t first = 0; first < 0x8000; first += kSlotCodes)
        CellsOf(first);
    uint16_t* __restrict cells = cells_;
    for (size_t code = 0; code < 0x8000; ++code)
        cells[0x8000 + code] = uint16_t(code);
}

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline uint8_t ChannelByte(double v) {
    if (v >= 0.0 && v < 256.0) return static_cast<uint8_t>(v);
    const int64_t t = TruncToInt64(v);
    return static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
}

inline Rgb ToRgb(uint32_t v) {
    return Rgb{double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF)};
}

inline uint16_t Narrow(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The colour of a cell as 0x00RRGGBB: background, direct colour widened, or
// the yarn's shade; false for a code whose slot holds no yarn.
inline bool CellRgb(const TCodeColors& colors, YarnMapCode c, uint32_t& rgb) {
    if (IsDirectColorCode(c)) {
        rgb = Unpack555(uint16_t(c & 0x7FFF));
        return true;
    }
    rgb = colors.Rgb(c);
    return rgb != TCodeColors::kNoYarnColor;
}

// A row of map cells coloured; kCellNoYarn when any of them has no yarn.
// Four cells a step, packed into one word: their flags are tested and
// cleared together.
uint32_t ColourCells(const TCodeColors& colors, const uint16_t* __restrict in, int64_t count,
                     uint16_t* __restrict out) {
    static_assert(std::endian::native == std::endian::little, "cells are packed low first");
    const uint16_t* __restrict table = colors.CellTable();
    constexpr uint64_t kFlags = 0x0001000100010001ull * TCodeColors::kCellNoYarn;
    const auto four = [&](int64_t x) {
        return uint64_t(table[in[x]]) | uint64_t(table[in[x + 1]]) << 16 |
               uint64_t(table[in[x + 2]]) << 32 | uint64_t(table[in[x + 3]]) << 48;
    };
    uint64_t flags = 0;
    int64_t x = 0;
    // Two words a step: the look-ups of one do not wait for the other's.
    for (; x + 8 <= count; x += 8) {
        const uint64_t low = four(x), high = four(x + 4);
        flags |= low | high;
        const uint64_t pixels[2] = {low & ~kFlags, high & ~kFlags};
        std::memcpy(out + x, pixels, sizeof pixels);
    }
    for (; x + 4 <= count; x += 4) {
        const uint64_t cells = four(x);
        flags |= cells;
        const uint64_t pixels = cells & ~kFlags;
        std::memcpy(out + x, &pixels, sizeof pixels);
    }
    for (; x < count; ++x) {
        const uint32_t cell = table[in[x]];
        flags |= cell;
        out[x] = TCodeColors::CellPixel(cell);
    }
    return (flags & kFlags) != 0 ? TCodeColors::kCellNoYarn : 0;
}

inline int32_t TableAt(const std::vector<int32_t>& table, int64_t k) {
    return table.empty() ? 0 : table[size_t(k % int64_t(table.size()))];
}

inline uint16_t* Row16(TMorvatBitmap* bitmap, int64_t storedRow) {
    return reinterpret_cast<uint16_t*>(bitmap->ScanLine(int32_t(storedRow)));
}

// Black from column x of row y (from the top) to the end of the picture:
// what a pattern bitmap holds where its colouring stopped, whatever it held
// before.
void ClearFrom(TMorvatBitmap* bitmap, int64_t y, int64_t x) {
    const int64_t width = bitmap->Width, height = bitmap->Height;
    for (; y < height; ++y, x = 0)
        if (x < width) std::memset(Row16(bitmap, height - 1 - y) + x, 0, size_t(width - x) * 2);
}

// What a narrowing group's pixel adds to a channel of the picture pixel it
// falls on: ChannelByte(S * share + P) for the 32 channel values S of a
// picture pixel and any sum P of 0 ... 255 so far. The sum's whole part
// is the share's whole part plus P, clamped, unless the share's fraction
// lies so near 1 that adding P may round it up: those are worked out
// exactly.
struct ShareTable {
    static constexpr int16_t kExact = INT16_MIN;
    explicit ShareTable(double share) : share(share) {
        for (uint32_t v = 0; v < 32; ++v) {
            const double x = double(Widen5(v)) * share;
            const double whole = std::floor(x);
            const bool near = x - whole > 1.0 - 0x1p-40 || !(std::fabs(x) < 1024.0);
            wholes[v] = near ? kExact : int16_t(whole);
            // What the pixel leaves the next picture pixel, summed from 0.
            alone[v] = ChannelByte(x);
            wholeWords[v] = wholes[v];
            aloneWords[v] = alone[v];
        }
    }
    uint8_t Add(uint32_t v, int32_t sum) const {
        const int32_t whole = wholes[v];
        if (whole == kExact) return ChannelByte(double(Widen5(v)) * share + double(sum));
        return uint8_t(std::clamp(whole + sum, 0, 255));
    }
    double share;
    std::array<int16_t, 32> wholes;
    std::array<uint8_t, 32> alone;
    // The same as words, for looking up eight at once.
    std::array<int32_t, 32> wholeWords, aloneWords;
};

// One step of an Exact Size picture's row taken from a row of T, the same
// for every row: a run copied as it is, a pixel repeated where a group
// widens, or a pixel spread over the picture pixels it covers where a
// group narrows.
struct ColumnStep {
    enum Kind : uint8_t { kCopy, kRepeat, kSpread };
    Kind kind = kCopy;
    // Spread: the pixel lies inside one picture pixel; else it ends that
    // one and begins the next.
    bool within = false;
    // Spread: the sum goes on from what the picture pixel holds; else from
    // the sum of the last pixel.
    bool onPicture = false;
    int64_t source = 0; // column of T
    int64_t target = 0; // column of the picture
    int64_t count = 0;  // copy: pixels
    // Spread: the pixel's share of its (first) picture pixel, and of the
    // next; indices into the steps' share tables.
    uint32_t share = 0;
    uint32_t rest = 0;
};

struct ColumnSteps {
    std::vector<ColumnStep> steps;
    std::vector<ShareTable> shares;
};

// The steps of a row: group k takes a (warpA) pixels of a row of T to b
// (warpB) pixels of the picture, cycling through the groups from the left.
ColumnSteps MakeColumnSteps(const std::vector<int32_t>& warpA, const std::vector<int32_t>& warpB,
                            int64_t groups, int64_t tWidth, int64_t width) {
    ColumnSteps made;
    std::vector<ColumnStep>& steps = made.steps;
    // The groups come round again with the same shares.
    std::unordered_map<uint64_t, uint32_t> known;
    const auto shareOf = [&](double share) {
        const auto [at, added] =
            known.try_emplace(std::bit_cast<uint64_t>(share), uint32_t(made.shares.size()));
        if (added) made.shares.emplace_back(share);
        return at->second;
    };
    int64_t d = 0, xT = 0, group = 0, empty = 0;
    while (xT < tWidth && d < width) {
        const int64_t a = TableAt(warpA, group), b = TableAt(warpB, group);
        ++group;
        if (a <= 0) {
            // A group of no map pixels leaves its pattern pixels black.
            if (++empty > groups) break;
            d += std::max<int64_t>(b, 0);
            continue;
        }
        empty = 0;
        if (a == b) {
            // As many pattern pixels as map pixels: a plain copy.
            ColumnStep& copy = steps.emplace_back();
            copy.source = xT;
            copy.target = d;
            copy.count = std::min({a, tWidth - xT, width - d});
            d += a;
            xT += a;
            continue;
        }
        if (a < b) {
            for (int64_t j = 0; j < b && d < width; ++j) {
                ColumnStep& repeat = steps.emplace_back();
                repeat.kind = ColumnStep::kRepeat;
                repeat.source = std::min(xT + j * a / b, tWidth - 1);
                repeat.target = d++;
            }
            xT += a;
            continue;
        }
        const double r2 = double(b) / double(a);
        for (int64_t q = 0; q < a && xT < tWidth; ++q, ++xT) {
            const double from = double(q) * r2, to = double(q + 1) * r2;
            const int64_t ia = TruncToInt64(from + 0.0001), ib = TruncToInt64(to + 0.0001);
            ColumnStep& spread = steps.emplace_back();
            spread.kind = ColumnStep::kSpread;
            spread.within = ia == ib || std::ceil(from) == std::ceil(to) || r2 == 1.0;
            spread.onPicture = from - double(ia) <= 0.0001;
            spread.source = xT;
            spread.target = d;
            if (spread.within) {
                spread.share = shareOf(r2);
                spread.rest = shareOf(0.0);
                d += ib - ia;
            } else {
                spread.share = shareOf(double(ib) - from);
                spread.rest = shareOf(to - double(ib));
                ++d;
            }
        }
    }
    return made;
}

// A row of T through the steps into a row of the picture, which is
// cleared first.
void ColourColumns(const ColumnSteps& made, const uint16_t* in, uint16_t* out, int64_t width) {
    std::memset(out, 0, size_t(width) * 2);
    const ShareTable* shares = made.shares.data();
    // The sums of the last pixel spread, by channel.
    int32_t L[3] = {0, 0, 0};
    // The picture pixel the last spread step left, where it is the next.
    int64_t nextAt = -1;
    uint32_t nextPixel = 0;
    for (const ColumnStep& step : made.steps) {
        const int64_t d = step.target;
        if (step.kind == ColumnStep::kCopy) {
            std::memcpy(out + d, in + step.source, size_t(step.count) * 2);
            nextAt = -1;
            continue;
        }
        if (step.kind == ColumnStep::kRepeat) {
            out[d] = in[step.source];
            nextAt = -1;
            continue;
        }
        // Every step works out both sums and keeps the one it needs: which
        // it needs follows no pattern the processor could guess. The
        // picture pixel a step starts on is most often the one the step
        // before it left: that is taken as kept, not read back from the
        // row just written.
        const uint32_t pixel = in[step.source];
        const uint32_t held = d == nextAt ? nextPixel : (d < width ? out[d] : 0);
        const ShareTable& share = shares[step.share];
        const ShareTable& rest = shares[step.rest];
        uint32_t firstPixel = 0, restPixel = 0;
        for (int c = 0; c < 3; ++c) {
            const int shift = 10 - 5 * c;
            const uint32_t v = (pixel >> shift) & 31;
            const int32_t sum = step.onPicture ? int32_t(Widen5((held >> shift) & 31)) : L[c];
            const int32_t first = share.Add(v, sum);
            const int32_t next = rest.alone[v];
            L[c] = step.within ? first : next;
            firstPixel |= uint32_t(first >> 3) << shift;
            restPixel |= uint32_t(next >> 3) << shift;
        }
        if (d < width) out[d] = uint16_t(firstPixel);
        // A step within its picture pixel leaves the next one as it is, clear.
        nextAt = d + 1 < width ? d + 1 : -1;
        nextPixel = restPixel;
        if (nextAt >= 0) out[d + 1] = uint16_t(restPixel);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight rows of T through the steps at once, a row to each 32-bit lane,
// each as ColourColumns takes it: the rows are laid side by side first
// (column x of row r at x * 8 + r) and the picture rows taken back out of
// that order last. `lanes` is room kept between calls.
__attribute__((target("avx2"))) void ColourColumnsEight(const ColumnSteps& made,
                                                        const uint16_t* const* in, int64_t inWidth,
                                                        uint16_t* const* out, int64_t width,
                                                        std::vector<int32_t>& lanes) {
    constexpr int64_t kRows = 8;
    lanes.assign(size_t(inWidth + width + 1) * kRows, 0);
    int32_t* const source = lanes.data();
    int32_t* const picture = source + inWidth * kRows;
    for (int64_t r = 0; r < kRows; ++r)
        for (int64_t x = 0; x < inWidth; ++x)
            source[x * kRows + r] = in[r][x];
    const auto at = [](int32_t* base, int64_t column) {
        return reinterpret_cast<__m256i*>(base + column * kRows);
    };
    const __m256i five = _mm256_set1_epi32(31), zero = _mm256_setzero_si256(),
                  byte = _mm256_set1_epi32(255), exact = _mm256_set1_epi32(ShareTable::kExact);
    __m256i L[3] = {zero, zero, zero};
    int64_t nextAt = -1;
    __m256i nextPixel = zero;
    for (const ColumnStep& step : made.steps) {
        const int64_t d = step.target;
        if (step.kind == ColumnStep::kCopy) {
            for (int64_t j = 0; j < step.count; ++j)
                _mm256_storeu_si256(at(picture, d + j),
                                    _mm256_loadu_si256(at(source, step.source + j)));
            nextAt = -1;
            continue;
        }
        if (step.kind == ColumnStep::kRepeat) {
            _mm256_storeu_si256(at(picture, d), _mm256_loadu_si256(at(source, step.source)));
            nextAt = -1;
            continue;
        }
        const __m256i pixel = _mm256_loadu_si256(at(source, step.source));
        const __m256i held = d == nextAt ? nextPixel
                             : d < width ? _mm256_loadu_si256(at(picture, d))
                                         : zero;
        const ShareTable& share = made.shares[step.share];
        const ShareTable& rest = made.shares[step.rest];
        __m256i firstPixel = zero, restPixel = zero;
        for (int c = 0; c < 3; ++c) {
            const int shift = 10 - 5 * c;
            const __m256i v = _mm256_and_si256(_mm256_srli_epi32(pixel, shift), five);
            __m256i sum = L[c];
            if (step.onPicture) {
                const __m256i h = _mm256_and_si256(_mm256_srli_epi32(held, shift), five);
                sum = _mm256_or_si256(_mm256_slli_epi32(h, 3), _mm256_srli_epi32(h, 2));
            }
            const __m256i whole = _mm256_i32gather_epi32(share.wholeWords.data(), v, 4);
            __m256i first =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(whole, sum), zero), byte);
            const __m256i exactLanes = _mm256_cmpeq_epi32(whole, exact);
            if (!_mm256_testz_si256(exactLanes, exactLanes)) {
                // Shares near a whole number: those lanes as Add works them,
                // ChannelByte(Widen5(v) * share + sum), four doubles at a time.
                const __m256i widened =
                    _mm256_or_si256(_mm256_slli_epi32(v, 3), _mm256_srli_epi32(v, 2));
                const __m256d factor = _mm256_set1_pd(share.share);
                const __m128i low = _mm256_cvttpd_epi32(_mm256_add_pd(
                    _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(widened)), factor),
                    _mm256_cvtepi32_pd(_mm256_castsi256_si128(sum))));
                const __m128i high = _mm256_cvttpd_epi32(_mm256_add_pd(
                    _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(widened, 1)), factor),
                    _mm256_cvtepi32_pd(_mm256_extracti128_si256(sum, 1))));
                const __m256i worked = _mm256_set_m128i(high, low);
                first = _mm256_blendv_epi8(
                    first, _mm256_min_epi32(_mm256_max_epi32(worked, zero), byte), exactLanes);
            }
            const __m256i next = _mm256_i32gather_epi32(rest.aloneWords.data(), v, 4);
            L[c] = step.within ? first : next;
            firstPixel =
                _mm256_or_si256(firstPixel, _mm256_slli_epi32(_mm256_srli_epi32(first, 3), shift));
            restPixel =
                _mm256_or_si256(restPixel, _mm256_slli_epi32(_mm256_srli_epi32(next, 3), shift));
        }
        if (d < width) _mm256_storeu_si256(at(picture, d), firstPixel);
        nextAt = d + 1 < width ? d + 1 : -1;
        nextPixel = restPixel;
        if (nextAt >= 0) _mm256_storeu_si256(at(picture, d + 1), restPixel);
    }
    for (int64_t r = 0; r < kRows; ++r)
        for (int64_t x = 0; x < width; ++x)
            out[r][x] = uint16_t(picture[x * kRows + r]);
}
#endif

} // namespace

// ---------------------------------------------------------------------------
// Pattern bitmap

bool TPlan::MakePatternBitmap(TMorvatBitmap* target, TYarnMap* map, uint32_t background,
                              int32_t progressBase, int32_t progressSpan) {
    static const char* const kName = "TPlan::MakePatternBitmap";
    const bool high = dpi >= kHighDpi;
    if (!high) {
        positionTables[0] = lowTableA[0];
        positionTables[1] = lowTableA[1];
        positionTables[2] = lowTableB[0];
        positionTables[3] = lowTableB[1];
    }
    if (!target || !target->HasPixels() || target->BitsPerPixel != 16 || !map || !map->Elements()) {
        QB_PLAN_FAIL(0x40000010, kName);
        return false;
    }
    const TCodeColors& colors =
        PlanColors(*this, background, TCodeColors::ShadeRule::Pattern, true);
    const int64_t height = target->Height, width = target->Width;
    TPercentProgress progress;

    if (!option.IsExactSize()) {
        const int64_t rows = std::min<int64_t>(height, map->Height());
        const int64_t columns = std::min<int64_t>(width, map->Width());
        for (int64_t y = 0; y < rows; ++y) {
            progress.Set(progressBase + (10 * y / height) * progressSpan / 10);
            uint16_t* out = Row16(target, height - 1 - y);
            const uint16_t* in = map->GetPointer(0, int32_t(y));
            // The row coloured whole; where it meets a code without a yarn,
            // the picture is black from that cell on.
            const uint32_t flags = ColourCells(colors, in, columns, out);
            if (flags & TCodeColors::kCellNoYarn) {
                int64_t x = 0;
                while (!(colors.Cell(in[x]) & TCodeColors::kCellNoYarn))
                    ++x;
                ClearFrom(target, y, x);
                return false;
            }
            if (columns < width) std::memset(out + columns, 0, size_t(width - columns) * 2);
        }
        ClearFrom(target, rows, 0);
        return true;
    }

    // Exact Size: rows first (weft groups) into T, then columns (warp groups).
    const std::vector<int32_t>& warpA = high ? highTableA[0] : lowTableA[0];
    const std::vector<int32_t>& warpB = high ? highTableB[0] : lowTableB[0];
    const std::vector<int32_t>& weftA = high ? highTableA[1] : lowTableA[1];
    const std::vector<int32_t>& weftB = high ? highTableB[1] : lowTableB[1];
    const int64_t tWidth = high ? highRepeatPx[0] : lowRepeatPx[0];
    const int64_t tHeight = high ? highExactPx[1] : lowExactPx[1];
    // Where every warp group keeps its pixels, pass 2 would copy each row of
    // T as it is: the rows of one map row each go straight into the picture.
    const int64_t warpGroups = int64_t(warpA.size());
    bool warpAsIs = warpGroups > 0 && warpB.size() == warpA.size();
    for (int64_t g = 0; warpAsIs && g < warpGroups; ++g)
        warpAsIs = warpA[size_t(g)] > 0 && warpA[size_t(g)] == warpB[size_t(g)];
    // Where the weft groups keep their pixels too, every row goes straight
    // into the picture and the rows of T are not needed at all.
    bool weftAsIs = !weftA.empty() && weftB.size() == weftA.size();
    for (size_t g = 0; weftAsIs && g < weftA.size(); ++g)
        weftAsIs = weftA[g] > 0 && weftA[g] == weftB[g];
    const bool rowsDirect = warpAsIs && weftAsIs && tHeight <= height &&
                            std::min<int64_t>(tWidth, map->Width()) == tWidth;
    std::vector<uint8_t> rowDone(size_t(warpAsIs ? tHeight : 0), 0);

    // The rows of the last weave serve again; every row pass 2 reads is
    // written whole by pass 1 first.
    std::vector<uint16_t>& temp = patternRows;
    bool haveRows = rowsDirect;
    if (rowsDirect)
        temp = {};
    else if (PictureSizeAllowed(tWidth, tHeight, 2)) {
        try {
            // Another size: the old rows go before the new are taken.
            if (temp.size() != size_t(tWidth * tHeight)) {
                temp = {};
                temp.resize(size_t(tWidth * tHeight));
            }
            haveRows = true;
        } catch (const std::bad_alloc&) {
            temp = {};
        }
    }
    if (!haveRows) {
        ClearFrom(target, 0, 0);
        QB_PLAN_FAIL(0x40000010, kName);
        return false;
    }
    auto tRow = [&](int64_t storedRow) { return temp.data() + storedRow * tWidth; };
    // A colouring that meets a code without a yarn leaves the picture black.
    auto noYarn = [&]() {
        ClearFrom(target, 0, 0);
        return false;
    };
    const int64_t mapHeight = map->Height(), mapWidth = map->Width();
    const int64_t readWidth = std::min(tWidth, mapWidth);
    const bool solid = option.wovenEffect == weSolid;
    const int64_t weftGroups = int64_t(weftA.size());

    // Map rows that a pattern row weighs with nothing still must hold yarns;
    // they are checked once each, after pass 1, unless pass 1 coloured them.
    std::vector<uint8_t> rowChecked(size_t(mapHeight), 0);
    std::vector<int64_t> rowsToCheck;

    // Pass 1.
    int64_t k = 0, p = 0, start = 0;
    int64_t o = 0;
    for (; o < tHeight && weftGroups > 0; ++o) {
        progress.Set(progressBase + (10 * o / tHeight) * progressSpan / 20);
        // Runs end when their rows are done; runs of no rows are passed over.
        int64_t skipped = 0;
        while (p >= TableAt(weftB, k) && skipped++ <= weftGroups) {
            start += TableAt(weftA, k);
            ++k;
            p = 0;
        }
        if (skipped > weftGroups) break;
        const int64_t a = TableAt(weftA, k), b = TableAt(weftB, k);
        int64_t s[3] = {start, start, start};
        double w[3] = {1.0, 0.0, 0.0};
        int cells = 1;
        double divisor = 1.0;
        if (a == b) {
            // One map row for one pattern row (and the row below, checked).
            s[0] = start + p;
            s[1] = s[0] + 1;
        } else if (a > b) {
            const double r = double(a) / double(b);
            const int64_t g = std::gcd(a, b);
            const bool three = a / g - b / g >= 2;
            const int64_t t = TruncToInt64(double(p) * r);
            s[0] = start + t;
            s[1] = s[0] + 1;
            w[0] = double(t + 1) - double(p) * r;
            if (!three) {
                w[1] = double(p + 1) * r - double(t + 1);
                cells = 2;
            } else {
                const int64_t u = TruncToInt64(double(p + 1) * r);
                s[2] = start + u;
                w[1] = double(u - (t + 1));
                w[2] = double(p + 1) * r - double(u);
                if (w[2] < 0.0001) s[2] = s[1];
                cells = 3;
            }
            divisor = r;
        } else {
            // More pattern rows than map rows: each takes the nearest map row.
            s[0] = start + (a > 0 ? p * a / b : 0);
        }
        const uint16_t* rows[3];
        int64_t rowIndex[3];
        for (int i = 0; i < 3; ++i) {
            rowIndex[i] = std::clamp<int64_t>(s[i], 0, mapHeight - 1);
            rows[i] = map->GetPointer(0, int32_t(rowIndex[i]));
        }
        uint16_t* out = rowsDirect ? nullptr : tRow(tHeight - 1 - o);
        if (readWidth < tWidth) std::fill(out + readWidth, out + tWidth, uint16_t(0));
        if (a == b) {
            // One map row for one pattern row: its colours as they are (the
            // row below weighs nothing but must hold yarns all the same).
            // A code without a yarn anywhere in either row leaves the
            // picture black; the rows are scratch until pass 2 reads them.
            uint32_t flags = 0;
            if (warpAsIs && o < height) {
                uint16_t* picture = Row16(target, height - 1 - o);
                const int64_t shown = std::min(readWidth, width);
                flags = ColourCells(colors, rows[0], shown, picture);
                for (int64_t x = shown; x < readWidth; ++x)
                    flags |= colors.Cell(rows[0][x]);
                if (shown < width) std::memset(picture + shown, 0, size_t(width - shown) * 2);
                rowDone[size_t(o)] = 1;
            } else {
                flags = ColourCells(colors, rows[0], readWidth, out);
            }
            if (flags & TCodeColors::kCellNoYarn) return noYarn();
            rowChecked[size_t(rowIndex[0])] = 1;
            if (!rowChecked[size_t(rowIndex[1])]) rowsToCheck.push_back(rowIndex[1]);
            ++p;
            continue;
        }
        for (int64_t x = 0; x < readWidth; ++x) {
            const YarnMapCode c0 = rows[0][x];
            uint32_t rgb0;
            if (!CellRgb(colors, c0, rgb0)) return noYarn();
            if (cells == 1) {
                out[x] = Pack555(rgb0);
                continue;
            }
            const YarnMapCode c1 = rows[1][x];
            const YarnMapCode c2 = cells == 3 ? rows[2][x] : 0;
            if (solid && IsYarnPixelCode(c0) && ((c1 ^ c0) & 0x3FF8) == 0 &&
                (cells == 2 || ((c2 ^ c0) & 0x3FF8) == 0)) {
                out[x] = Pack555(rgb0);
                continue;
            }
            uint32_t rgb1, rgb2 = 0;
            if (!CellRgb(colors, c1, rgb1)) return noYarn();
            if (cells == 3) {
                if (c2 == c1)
                    rgb2 = rgb1;
                else if (!CellRgb(colors, c2, rgb2))
                    return noYarn();
            }
            const Rgb v0 = ToRgb(rgb0), v1 = ToRgb(rgb1), v2 = ToRgb(rgb2);
            out[x] = Narrow(ChannelByte((v0.r * w[0] + v1.r * w[1] + v2.r * w[2]) / divisor),
                            ChannelByte((v0.g * w[0] + v1.g * w[1] + v2.g * w[2]) / divisor),
                            ChannelByte((v0.b * w[0] + v1.b * w[1] + v2.b * w[2]) / divisor));
        }
        ++p;
    }
    // Rows the groups did not reach stay black.
    for (; o < tHeight && !rowsDirect; ++o)
        std::fill(tRow(tHeight - 1 - o), tRow(tHeight - 1 - o) + tWidth, uint16_t(0));
    for (const int64_t row : rowsToCheck) {
        if (rowChecked[size_t(row)]) continue;
        const uint16_t* in = map->GetPointer(0, int32_t(row));
        uint32_t flags = 0;
        for (int64_t x = 0; x < readWidth; ++x)
            flags |= colors.Cell(in[x]);
        if (flags & TCodeColors::kCellNoYarn) return noYarn();
        rowChecked[size_t(row)] = 1;
    }

    // Pass 2: each row cleared just before it is coloured, what it does not
    // reach stays black. Every row takes the same steps along the warp
    // groups: they are worked out once.
    const int64_t rows2 = warpGroups > 0 ? std::min(height, tHeight) : 0;
    ClearFrom(target, rows2, 0);
    const ColumnSteps steps =
        rows2 > 0 ? MakeColumnSteps(warpA, warpB, warpGroups, tWidth, width) : ColumnSteps{};
    o = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Eight rows at a time where the processor can (rows the row pass put
    // straight into the picture come only where no group narrows).
    if (!warpAsIs && ProcessorHasAvx2()) {
        std::vector<int32_t> lanes;
        for (; o + 8 <= rows2; o += 8) {
            progress.Set(progressBase + progressSpan / 2 + (10 * o / height) * progressSpan / 20);
            const uint16_t* in[8];
            uint16_t* out[8];
            for (int64_t r = 0; r < 8; ++r) {
                in[r] = tRow(tHeight - 1 - (o + r));
                out[r] = Row16(target, height - 1 - (o + r));
            }
            ColourColumnsEight(steps, in, tWidth, out, width, lanes);
        }
    }
#endif
    for (; o < rows2; ++o) {
        progress.Set(progressBase + progressSpan / 2 + (10 * o / height) * progressSpan / 20);
        if (warpAsIs && rowDone[size_t(o)]) continue;
        ColourColumns(steps, tRow(tHeight - 1 - o), Row16(target, height - 1 - o), width);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Pattern bitmaps made afresh from the yarn maps

namespace {

uint32_t CurrentBackground() {
    return MainImageForm ? MainImageForm->BackgroundColor() : 0x00FFFFFFu;
}

// Colours one map into a new pattern bitmap of the plan's low-resolution
// pattern size; false when the map cannot be locked.
bool RedrawPattern(TPlan& plan, std::unique_ptr<TMorvatBitmap>& pattern, TYarnMap* map,
                   uint32_t background) {
    pattern.reset();
    if (!map) return true;
    const bool exact = plan.option.IsExactSize();
    int64_t width = exact ? plan.lowExactPx[0] : plan.lowRepeatPx[0];
    int64_t height = exact ? plan.lowExactPx[1] : plan.lowRepeatPx[1];
    // The maps of an old file cover the canvas and were never fitted to a
    // repeat: the pattern is the map itself.
    if (plan.oldFileFlag) {
        width = map->Width();
        height = map->Height();
    }
    const bool wasLocked = map->Elements() != nullptr;
    if (!map->Lock()) return false;
    pattern = NewPatternBitmap(width, height);
    if (pattern) plan.MakePatternBitmap(pattern.get(), map, background, 0, 100);
    if (!wasLocked) map->Unlock();
    return true;
}

} // namespace

void TPlan::GetFrontPatternBitmap() {
    if (!frontMap) return;
    ProgressRun run(100);
    const uint32_t background = CurrentBackground();
    if (!RedrawPattern(*this, frontPattern, frontMap.get(), background)) {
        run.End();
        QB_PLAN_FAIL(0x40000010, "TPlan::GetFrontPatternBitmap");
        return;
    }
    for (int i = 0; i < std::min(hairVariantCount, kHairVariantMax); ++i) {
        if (!RedrawPattern(*this, frontHairPatterns[size_t(i)], frontHairMaps[size_t(i)].get(),
                           background)) {
            run.End();
            QB_PLAN_FAIL(0x40000010, "TPlan::GetFrontPatternBitmap");
            return;
        }
    }
}

void TPlan::GetBackPatternBitmap() {
    if (!backMap) return;
    ProgressRun run(100);
    const uint32_t background = CurrentBackground();
    if (!RedrawPattern(*this, backPattern, backMap.get(), background)) {
        run.End();
        QB_PLAN_FAIL(0x40000010, "TPlan::GetBackPatternBitmap");
        return;
    }
    if (!option.backSide) return;
    for (int i = 0; i < std::min(hairVariantCount, kHairVariantMax); ++i) {
        if (!RedrawPattern(*this, backHairPatterns[size_t(i)], backHairMaps[size_t(i)].get(),
                           background)) {
            run.End();
            QB_PLAN_FAIL(0x40000010, "TPlan::GetBackPatternBitmap");
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Strip colouring

namespace {

struct StripGroup {
    int64_t sourceOffset = 0;
    int64_t targetOffset = 0;
    int64_t a = 0;
    int64_t b = 0;
};

StripGroup LocateGroup(const std::vector<int32_t>& tableA, const std::vector<int32_t>& tableB,
                       int32_t group) {
    StripGroup g;
    for (int64_t i = 0; i < group; ++i) {
        g.sourceOffset += TableAt(tableA, i);
        g.targetOffset += TableAt(tableB, i);
    }
    g.a = TableAt(tableA, group);
    g.b = TableAt(tableB, group);
    return g;
}

inline uint32_t StripRgb(const TCodeColors& colors, YarnMapCode c, uint32_t background) {
    uint32_t rgb;
    if (!CellRgb(colors, c, rgb)) return background & 0xFFFFFF;
    return rgb;
}

} // namespace

void TPlan::PaintWarpBar(int32_t group, TMorvatBitmap* bar, TYarnMap* strip, uint32_t background) {
    if (!bar || !bar->HasPixels() || bar->BitsPerPixel != 16 || !strip || !strip->Elements() ||
        group < 0)
        return;
    const bool high = dpi >= kHighDpi;
    const std::vector<int32_t>& tableA = high ? highTableA[0] : lowTableA[0];
    const std::vector<int32_t>& tableB = high ? highTableB[0] : lowTableB[0];
    if (tableA.empty()) return;
    const TCodeColors& colors = PlanColors(*this, background, TCodeColors::ShadeRule::Strip, false);
    const StripGroup g = LocateGroup(tableA, tableB, group);
    const int64_t rows = std::min<int64_t>(bar->Height, strip->Height());
    const int64_t stripWidth = strip->Width();
    if (option.IsExactSize()) {
        if (g.a <= 0 || g.b <= 0) return;
        const double r = double(g.a) / double(g.b);
        for (int64_t y = 0; y < rows; ++y) {
            uint16_t* out = Row16(bar, y);
            const uint16_t* in = strip->GetPointer(0, int32_t(y));
            for (int64_t j = 0; j < g.b; ++j) {
                const int64_t column = g.targetOffset + j;
                if (column < 0 || column >= bar->Width) continue;
                auto at = [&](int64_t x) { return in[std::clamp<int64_t>(x, 0, stripWidth - 1)]; };
                if (g.a < g.b) {
                    out[column] =
                        Pack555(StripRgb(colors, at(g.sourceOffset + j * g.a / g.b), background));
                    continue;
                }
                const int64_t t = TruncToInt64(double(j) * r + 0.0001);
                const int64_t u = TruncToInt64(double(j + 1) * r + 0.0001);
                const double w0 = double(t + 1) - double(j) * r, w1 = double(u - t - 1),
                             w2 = double(j + 1) * r - double(u);
                const YarnMapCode c0 = at(g.sourceOffset + t), c1 = at(g.sourceOffset + t + 1);
                const YarnMapCode c2 = w2 >= 0.0001 ? at(g.sourceOffset + u) : c1;
                const Rgb v0 = ToRgb(StripRgb(colors, c0, background));
                const Rgb v1 = ToRgb(StripRgb(colors, c1, background));
                const Rgb v2 = c2 == c1 ? v1 : ToRgb(StripRgb(colors, c2, background));
                out[column] = Narrow(ChannelByte((v0.r * w0 + v1.r * w1 + v2.r * w2) / r),
                                     ChannelByte((v0.g * w0 + v1.g * w1 + v2.g * w2) / r),
                                     ChannelByte((v0.b * w0 + v1.b * w1 + v2.b * w2) / r));
            }
        }
        return;
    }
    if (g.a <= 0) return;
    for (int64_t y = 0; y < rows; ++y) {
        uint16_t* out = Row16(bar, y);
        const uint16_t* in = strip->GetPointer(0, int32_t(y));
        for (int64_t x = 0; x < g.a; ++x) {
            const int64_t column = g.sourceOffset + x;
            if (column < 0 || column >= bar->Width || column >= stripWidth) continue;
            out[column] = Pack555(StripRgb(colors, in[column], background));
        }
    }
}

void TPlan::PaintWeftBar(int32_t group, TMorvatBitmap* bar, TYarnMap* strip, uint32_t background) {
    if (!bar || !bar->HasPixels() || bar->BitsPerPixel != 16 || !strip || !strip->Elements() ||
        group < 0)
        return;
    const bool high = dpi >= kHighDpi;
    const std::vector<int32_t>& tableA = high ? highTableA[1] : lowTableA[1];
    const std::vector<int32_t>& tableB = high ? highTableB[1] : lowTableB[1];
    if (tableA.empty()) return;
    const TCodeColors& colors = PlanColors(*this, background, TCodeColors::ShadeRule::Strip, false);
    const StripGroup g = LocateGroup(tableA, tableB, group);
    const int64_t columns = std::min<int64_t>(bar->Width, strip->Width());
    const int64_t height = bar->Height, stripHeight = strip->Height();
    auto cell = [&](int64_t x, int64_t y) {
        return *strip->GetPointer(int32_t(x), int32_t(std::clamp<int64_t>(y, 0, stripHeight - 1)));
    };
    if (option.IsExactSize()) {
        if (g.a <= 0 || g.b <= 0) return;
        const double r = double(g.a) / double(g.b);
        for (int64_t j = 0; j < g.b; ++j) {
            const int64_t stored = height - 1 - g.targetOffset - j;
            if (stored < 0 || stored >= height) continue;
            uint16_t* out = Row16(bar, stored);
            if (g.a < g.b) {
                for (int64_t x = 0; x < columns; ++x)
                    out[x] = Pack555(
                        StripRgb(colors, cell(x, g.sourceOffset + j * g.a / g.b), background));
                continue;
            }
            const int64_t s0 = g.sourceOffset + TruncToInt64(double(j) * r);
            const double end = double(j + 1) * r;
            const int64_t s2 = g.sourceOffset + TruncToInt64(end);
            const bool readThird = end - std::trunc(end) >= 0.001;
            const int64_t t = TruncToInt64(double(j) * r + 0.0001);
            const int64_t u = TruncToInt64(end + 0.0001);
            const double w0 = double(t + 1) - double(j) * r, w1 = double(u - t - 1),
                         w2 = end - double(u);
            for (int64_t x = 0; x < columns; ++x) {
                const YarnMapCode c0 = cell(x, s0), c1 = cell(x, s0 + 1);
                const YarnMapCode c2 = readThird ? cell(x, s2) : c1;
                const Rgb v0 = ToRgb(StripRgb(colors, c0, background));
                const Rgb v1 = ToRgb(StripRgb(colors, c1, background));
                const Rgb v2 = c2 == c1 ? v1 : ToRgb(StripRgb(colors, c2, background));
                out[x] = Narrow(ChannelByte((v0.r * w0 + v1.r * w1 + v2.r * w2) / r),
                                ChannelByte((v0.g * w0 + v1.g * w1 + v2.g * w2) / r),
                                ChannelByte((v0.b * w0 + v1.b * w1 + v2.b * w2) / r));
            }
        }
        return;
    }
    if (g.a <= 0) return;
    for (int64_t j = 0; j < g.a; ++j) {
        const int64_t stored = height - 1 - g.sourceOffset - j;
        const int64_t y = g.sourceOffset + j;
        if (stored < 0 || stored >= height || y >= stripHeight) continue;
        uint16_t* out = Row16(bar, stored);
        const uint16_t* in = strip->GetPointer(0, int32_t(y));
        for (int64_t x = 0; x < columns; ++x)
            out[x] = Pack555(StripRgb(colors, in[x], background));
    }
}

void TPlan::TileBar(int side, TMorvatBitmap* bar, TMorvatBitmap* strip, bool mirror) {
    if (!bar || !strip || !bar->HasPixels() || !strip->HasPixels() || bar->BitsPerPixel != 16 ||
        strip->BitsPerPixel != 16)
        return;
    const int64_t barWidth = bar->Width, barHeight = bar->Height;
    const int64_t stripWidth = strip->Width, stripHeight = strip->Height;
    if (side == 0) {
        const bool ready = SideReady(0);
        const int64_t rows = std::min(barHeight, stripHeight);
        const int64_t columns = ready ? barWidth : std::min(barWidth, stripWidth);
        for (int64_t y = 0; y < rows; ++y) {
            uint16_t* out = Row16(bar, y);
            const uint16_t* in = Row16(strip, y);
            for (int64_t x = 0; x < columns; ++x)
                out[mirror ? barWidth - 1 - x : x] = in[x % stripWidth];
        }
        return;
    }
    const bool ready = SideReady(1);
    const int64_t rows = ready ? barHeight : std::min(barHeight, stripHeight);
    const int64_t columns = std::min(barWidth, stripWidth);
    for (int64_t y = 0; y < rows; ++y) {
        uint16_t* out = Row16(bar, barHeight - 1 - y);
        const uint16_t* in = Row16(strip, stripHeight - 1 - (y % stripHeight));
        std::memcpy(out, in, size_t(columns) * 2);
    }
}

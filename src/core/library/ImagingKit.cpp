/*
 * Holds pictures in memory at 1, 4, 8, 16, 24 or 32 bits per pixel and converts, scales, fills,
 * blits and draws on them. Work between depths passes through rows of blue, green, red bytes:
 * KitRowToBgr decodes a source row and BgrToRow encodes it, with a NearestIndex finding the entry
 * when the target has a palette. Converting and resizing build a second bitmap and move it over
 * the first at the end, so a failure leaves the first as it was. Of the drawing functions, only
 * KitFill honours the bitmap's region. A TKitDC paints deep bitmaps in place, but palette bitmaps
 * receive its drawing only when it is destroyed.
 */
#include "ImagingKit.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Repeats the top bits of a 5-bit level in the low bits so the range reaches both ends: 0 gives 0,
// 16 gives 132 and 31 gives 255. A shift alone would stop at 248.
inline uint8_t Widen5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// Drops the low three bits of each channel and leaves the top bit 0. Blue 255, green 0, red 8 give
// 31 | 0 | 1024 = 1055. Applied to levels from Widen5, it returns the same 5-bit values.
inline uint16_t Pack555(uint8_t b, uint8_t g, uint8_t r) {
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// The leftmost pixel sits in the highest bits of a byte. At 1 bit, x = 10 reads byte 1 shifted
// right by 5; at 4 bits, x = 3 reads the low half of byte 1. Any depth other than 1 is read as 4.
inline int SmallIndex(const uint8_t* row, int32_t x, int bits) {
    if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
}

// Rewrites only the bits of pixel x and keeps its neighbours in the same byte, so it reads before
// it writes. Higher bits of the value are cut off. At 1 bit, x = 10 uses mask 0x20 in byte 1.
inline void SetSmallIndex(uint8_t* row, int32_t x, int bits, int value) {
    if (bits == 1) {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(value & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
    } else if (x & 1) {
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
    } else {
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
    }
}

// Gives 2, 16 and 256 entries for 1, 4 and 8 bits, and 0 for deeper formats, so loops over the
// palette do nothing there.
inline int PaletteEntries(int bits) {
    return bits <= 8 ? 1 << bits : 0;
}

// The nearest palette entry of a colour (smallest squared distance, the lower
// index on a tie), remembered for the colours seen.
class NearestIndex {
public:
    // Takes a copy of the entries, so later changes to the palette do not reach an existing
    // object.
    NearestIndex(const RGBQUAD* palette, int count) {
        for (int i = 0; i < count; ++i)
            candidates_.push_back({static_cast<uint8_t>(i), palette[i]});
        Reset();
    }
    // Lets a search cover only some entries of a palette: Find returns the index stored with a
    // candidate, not its place in the list. The list must be in index order for a tie to go to the
    // lower index.
    NearestIndex(std::vector<std::pair<uint8_t, RGBQUAD>> candidates)
        : candidates_(std::move(candidates)) {
        Reset();
    }
    // Looks in one cache slot first and searches the candidates only on a miss. Colours that share
    // a slot replace each other, which costs a repeated search but never changes the answer.
    uint8_t Find(uint8_t b, uint8_t g, uint8_t r) {
        const uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
        // The product's top 12 bits choose one of the 4096 slots, so the shift of 20 and kSlots
        // belong together.
        const uint32_t slot = ((key * 2654435761u) >> 20) & (kSlots - 1);
        // The stored key is the colour plus 1, because 0 marks an empty slot and black itself has
        // key 0. Colours use 24 bits, so adding 1 cannot overflow.
        if (keys_[slot] == key + 1) return found_[slot];
        uint8_t best = candidates_.empty() ? 0 : candidates_.front().first;
        int bestDistance = INT32_MAX;
        for (const auto& [index, c] : candidates_) {
            const int dr = int(c.rgbRed) - r, dg = int(c.rgbGreen) - g, db = int(c.rgbBlue) - b;
            // At most 3 * 255 * 255 = 195075, which fits an int easily.
            const int d = dr * dr + dg * dg + db * db;
            // A strict comparison keeps the earlier candidate when distances are equal.
            if (d < bestDistance) {
                bestDistance = d;
                best = index;
                // No other candidate can beat an exact match.
                if (d == 0) break;
            }
        }
        keys_[slot] = key + 1;
        found_[slot] = best;
        return best;
    }

private:
    // Must stay a power of two, because Find uses kSlots - 1 as a mask.
    static constexpr uint32_t kSlots = 4096;
    void Reset() {
        keys_.assign(kSlots, 0);
        found_.assign(kSlots, 0);
    }
    std::vector<std::pair<uint8_t, RGBQUAD>> candidates_;
    std::vector<uint32_t> keys_;
    std::vector<uint8_t> found_;
};

// Writes n blue, green, red pixels in a target's format from column x of a
// row; palette depths take the nearest entry.
void BgrToRow(const TKitBitmap& target, uint8_t* row, int32_t x, int32_t n, const uint8_t* bgr,
              NearestIndex* nearest) {
    // nearest must be set for depths up to 8; the deeper formats do not touch it. The caller keeps
    // columns x to x + n - 1 inside the row, as nothing is checked here.
    switch (target.BitsPerPixel) {
    case 1:
    case 4:
        for (int32_t i = 0; i < n; ++i, bgr += 3)
            SetSmallIndex(row, x + i, target.BitsPerPixel, nearest->Find(bgr[0], bgr[1], bgr[2]));
        break;
    case 8: {
        uint8_t* p = row + x;
        for (int32_t i = 0; i < n; ++i, bgr += 3)
            p[i] = nearest->Find(bgr[0], bgr[1], bgr[2]);
        break;
    }
    case 16: {
        uint8_t* p = row + 2 * int64_t(x);
        for (int32_t i = 0; i < n; ++i, bgr += 3, p += 2) {
            const uint16_t v = Pack555(bgr[0], bgr[1], bgr[2]);
            // 16-bit pixels are stored low byte first whatever the machine's byte order.
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    }
    case 24:
        // 24-bit rows already hold blue, green, red in that order, so the pixels copy as one
        // block.
        std::memcpy(row + 3 * int64_t(x), bgr, size_t(n) * 3);
        break;
    case 32: {
        uint8_t* p = row + 4 * int64_t(x);
        for (int32_t i = 0; i < n; ++i, bgr += 3, p += 4) {
            p[0] = bgr[0];
            p[1] = bgr[1];
            p[2] = bgr[2];
            // The three-byte row format has no room for a fourth byte, so whatever a 32-bit source
            // kept there becomes 0 on this path.
            p[3] = 0;
        }
        break;
    }
    default:
        break;
    }
}

// Returns null for depths above 8, which matches what BgrToRow expects: it needs a search only for
// palette targets.
std::unique_ptr<NearestIndex> NearestFor(const TKitBitmap& bitmap) {
    if (bitmap.BitsPerPixel > 8) return nullptr;
    return std::make_unique<NearestIndex>(bitmap.Palette.data(),
                                          PaletteEntries(bitmap.BitsPerPixel));
}

// Fills the used entries with an even grey ramp from black to white and leaves the rest black.
// Callers that want a picture's own colours must set the palette after KitAllocate, which runs
// this.
void SetDefaultPalette(TKitBitmap& bitmap) {
    bitmap.Palette.fill(RGBQUAD{});
    const int n = PaletteEntries(bitmap.BitsPerPixel);
    for (int i = 0; i < n; ++i) {
        // At 4 bits the step is 17, so entry 5 becomes 5 * 255 / 15 = 85. At 8 bits each entry
        // equals its index.
        const uint8_t v = static_cast<uint8_t>(n > 1 ? i * 255 / (n - 1) : 0);
        bitmap.Palette[i] = {v, v, v, 0};
    }
}

// ---- colour reduction -------------------------------------------------------

struct ColourItem {
    uint8_t b, g, r;
    // Number of pixels of this colour; it acts as the weight when boxes are split and averaged.
    uint64_t count;
};

// The colours of a picture with their pixel counts: exact when the picture
// has few colours (up to limit), else one averaged colour per 15-bit cell.
std::vector<ColourItem> GatherColours(const TKitBitmap& source, size_t limit, bool& exactOut) {
    std::vector<ColourItem> items;
    exactOut = true;
    const int bits = source.BitsPerPixel;
    // Palette pictures have at most 256 colours, so this branch ignores the limit and the result
    // is exact.
    if (bits <= 8) {
        std::array<uint64_t, 256> counts{};
        for (int32_t y = 0; y < source.Height; ++y) {
            const uint8_t* row = source.Row(y);
            if (bits == 8)
                for (int32_t x = 0; x < source.Width; ++x)
                    ++counts[row[x]];
            else
                for (int32_t x = 0; x < source.Width; ++x)
                    ++counts[SmallIndex(row, x, bits)];
        }
        for (int i = 0; i < 256; ++i) {
            // Entries that no pixel uses are left out, so they cannot claim a place in the reduced
            // palette.
            if (!counts[i]) continue;
            const RGBQUAD& c = source.Palette[i];
            // Two entries may hold the same colour. Their counts are merged so that the colour
            // appears once with its full weight.
            auto same = std::find_if(items.begin(), items.end(), [&](const ColourItem& it) {
                return it.b == c.rgbBlue && it.g == c.rgbGreen && it.r == c.rgbRed;
            });
            if (same != items.end())
                same->count += counts[i];
            else
                items.push_back({c.rgbBlue, c.rgbGreen, c.rgbRed, counts[i]});
        }
        return items;
    }

    struct Cell {
        uint64_t count = 0, b = 0, g = 0, r = 0;
    };
    // One cell for each value Pack555 can give, 2 to the power 15.
    std::vector<Cell> cells(32768);
    // Exact colours, kept while there are few of them, in an open-addressed
    // table of colour + 1 (0 marks a free slot).
    size_t tableSize = 1024;
    // The table keeps at least twice as many slots as colours it may hold, so the probe below
    // always meets a free slot and ends. A limit of 856 gives 2048 slots.
    while (tableSize < 2 * limit)
        tableSize *= 2;
    std::vector<uint32_t> slotKey(tableSize, 0);
    // Runs parallel to slotKey and holds the colour's position in exactKeys and exactCounts.
    std::vector<uint32_t> slotAt(tableSize, 0);
    std::vector<uint32_t> exactKeys;
    std::vector<uint64_t> exactCounts;
    bool exact = true;
    std::vector<uint8_t> bgr(size_t(source.Width) * 3);
    for (int32_t y = 0; y < source.Height; ++y) {
        KitRowToBgr(source, y, 0, source.Width, bgr.data());
        // No 24-bit colour equals this value, so the first pixel of each row does a lookup. Later
        // pixels of an unbroken run reuse lastAt and skip the table.
        uint32_t lastKey = UINT32_MAX;
        size_t lastAt = 0;
        for (int32_t x = 0; x < source.Width; ++x) {
            const uint8_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
            // The cells are filled even while the exact list still holds, because the limit may be
            // passed as late as the last pixel and the cells must then cover the whole picture.
            Cell& cell = cells[Pack555(b, g, r)];
            ++cell.count;
            cell.b += b;
            cell.g += g;
            cell.r += r;
            if (!exact) continue;
            const uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
            if (key != lastKey) {
                size_t slot = ((key * 2654435761u) >> 8) & (tableSize - 1);
                while (slotKey[slot] != 0 && slotKey[slot] != key + 1)
                    slot = (slot + 1) & (tableSize - 1);
                if (slotKey[slot] == 0) {
                    // One colour too many ends the exact count for good. The partial list is
                    // abandoned, and the remaining pixels only feed the cells.
                    if (exactKeys.size() >= limit) {
                        exact = false;
                        continue;
                    }
                    slotKey[slot] = key + 1;
                    slotAt[slot] = uint32_t(exactKeys.size());
                    exactKeys.push_back(key);
                    exactCounts.push_back(0);
                }
                lastKey = key;
                lastAt = slotAt[slot];
            }
            ++exactCounts[lastAt];
        }
    }
    exactOut = exact;
    if (exact) {
        for (size_t i = 0; i < exactKeys.size(); ++i)
            items.push_back({static_cast<uint8_t>(exactKeys[i]),
                             static_cast<uint8_t>(exactKeys[i] >> 8),
                             static_cast<uint8_t>(exactKeys[i] >> 16), exactCounts[i]});
        return items;
    }
    // Each used cell gives the mean of its real colours, rounded down: reds 8 and 15 share a cell
    // and average to 11. Empty cells are skipped, which also avoids dividing by zero.
    for (const Cell& c : cells)
        if (c.count)
            items.push_back({static_cast<uint8_t>(c.b / c.count),
                             static_cast<uint8_t>(c.g / c.count),
                             static_cast<uint8_t>(c.r / c.count), c.count});
    return items;
}

// Median cut: boxes of colours are split along their widest channel at the
// weighted median until there are k boxes; each box gives its mean colour.
std::vector<RGBQUAD> MedianCut(std::vector<ColourItem> items, int k) {
    // A half-open range of items. The boxes together cover the whole list without overlap, so
    // sorting inside one box does not disturb another.
    struct Box {
        size_t begin, end;
    };
    auto channel = [](const ColourItem& c, int ch) { return ch == 0 ? c.r : ch == 1 ? c.g : c.b; };
    // Returns the channel with the largest spread and its size in range. On equal spreads red wins
    // over green, and green over blue.
    auto widest = [&](const Box& box, int& range) {
        int best = 0;
        range = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t i = box.begin; i < box.end; ++i) {
                lo = std::min<int>(lo, channel(items[i], ch));
                hi = std::max<int>(hi, channel(items[i], ch));
            }
            if (hi - lo > range) {
                range = hi - lo;
                best = ch;
            }
        }
        return best;
    };
    std::vector<Box> boxes{{0, items.size()}};
    while (int(boxes.size()) < k) {
        // A box whose colours are all equal has range 0 and is not picked. When no box can be
        // split the loop stops, so the result may hold fewer than k colours.
        int pick = -1, pickRange = 0, pickChannel = 0;
        uint64_t pickCount = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            int range = 0;
            const int ch = widest(boxes[b], range);
            uint64_t count = 0;
            for (size_t i = boxes[b].begin; i < boxes[b].end; ++i)
                count += items[i].count;
            // The box with the widest spread is split first; between equal spreads, the one with
            // more pixels.
            if (range > pickRange || (range == pickRange && range > 0 && count > pickCount)) {
                pick = int(b);
                pickRange = range;
                pickChannel = ch;
                pickCount = count;
            }
        }
        if (pick < 0) break;
        // A copy, because the entry is overwritten with the first half before box.end is needed
        // for the second.
        Box box = boxes[size_t(pick)];
        std::sort(items.begin() + long(box.begin), items.begin() + long(box.end),
                  [&](const ColourItem& a, const ColourItem& b) {
                      return channel(a, pickChannel) < channel(b, pickChannel);
                  });
        // Walks the sorted colours until they hold half of the box's pixels. Counts 5, 1, 1, 1
        // split after the first colour, since 5 * 2 >= 8. The loop stops before the last item, so
        // counts 1, 1, 1, 5 split after the third and both halves keep at least one colour.
        uint64_t half = 0;
        size_t split = box.begin + 1;
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            half += items[i].count;
            split = i + 1;
            if (half * 2 >= pickCount) break;
        }
        boxes[size_t(pick)] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    std::vector<RGBQUAD> colours;
    for (const Box& box : boxes) {
        // The mean is weighted by pixels and rounded to nearest by adding n / 2: one pixel of 10
        // and one of 11 give (21 + 1) / 2 = 11.
        uint64_t n = 0, b = 0, g = 0, r = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            n += items[i].count;
            b += items[i].b * items[i].count;
            g += items[i].g * items[i].count;
            r += items[i].r * items[i].count;
        }
        // An empty item list leaves one empty box, which gives no colour.
        if (n)
            colours.push_back({static_cast<uint8_t>((b + n / 2) / n),
                               static_cast<uint8_t>((g + n / 2) / n),
                               static_cast<uint8_t>((r + n / 2) / n), 0});
    }
    return colours;
}

// Reduces a picture to a palette depth. Entries of the table marked free take
// the chosen colours (at most `colours` of them); the others stay and take
// the pixels that are theirs.
bool ReduceToPalette(TKitBitmap& bitmap, TKitBitmap& out, RGBQUAD* table, int colours) {
    const int bits = out.BitsPerPixel;
    const int entries = PaletteEntries(bits);
    std::array<RGBQUAD, 256> palette{};
    std::array<bool, 256> free{};
    if (table) {
        // Entries whose rgbReserved equals kitEntryFree may be replaced; the others keep their
        // index and colour and can still be matched by pixels.
        for (int i = 0; i < entries; ++i) {
            palette[i] = table[i];
            free[i] = table[i].rgbReserved == kitEntryFree;
        }
    } else if (bits == 1) {
        // Without a table, a 1-bit picture gets fixed black and white. Neither entry is free, so k
        // becomes 0 and the colours of the picture are not used.
        palette[1] = {255, 255, 255, 0};
    } else {
        for (int i = 0; i < entries; ++i)
            free[i] = true;
    }
    std::vector<int> freeSlots;
    std::vector<std::pair<uint8_t, RGBQUAD>> candidates;
    for (int i = 0; i < entries; ++i) {
        if (free[i])
            freeSlots.push_back(i);
        else
            candidates.push_back({static_cast<uint8_t>(i), palette[i]});
    }
    // The number of new colours is bounded by the free entries and, when colours is positive, by
    // that as well. Zero or less sets no further bound.
    int k = int(freeSlots.size());
    if (colours > 0) k = std::min(k, colours);

    bool exact = true;
    // The exact count may go 600 colours beyond k, so a picture slightly too rich is still split
    // on its real colours and not on cell averages. With 256 free entries the limit is 856.
    std::vector<ColourItem> items = GatherColours(bitmap, size_t(std::max(k, 0)) + 600, exact);
    // Colours that a kept entry already holds need no entry of their own.
    std::erase_if(items, [&](const ColourItem& c) {
        return std::any_of(candidates.begin(), candidates.end(), [&](const auto& e) {
            return e.second.rgbBlue == c.b && e.second.rgbGreen == c.g && e.second.rgbRed == c.r;
        });
    });
    std::vector<RGBQUAD> chosen;
    // When all remaining colours fit, each gets its own entry, the most frequent first. The stable
    // sort keeps the gathered order among equal counts.
    if (int(items.size()) <= k) {
        std::stable_sort(items.begin(), items.end(), [](const ColourItem& a, const ColourItem& b) {
            return a.count > b.count;
        });
        for (const ColourItem& c : items)
            chosen.push_back({c.b, c.g, c.r, 0});
    } else if (k > 0) {
        chosen = MedianCut(std::move(items), k);
    }
    for (size_t i = 0; i < chosen.size() && i < freeSlots.size(); ++i) {
        palette[size_t(freeSlots[i])] = chosen[i];
        candidates.push_back({static_cast<uint8_t>(freeSlots[i]), chosen[i]});
    }
    // Chosen colours were appended after the kept ones, so the order is restored here. Without it
    // a tie in Find could go to a higher index.
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (candidates.empty()) candidates.push_back({0, palette[0]});

    NearestIndex nearest(std::move(candidates));
    std::vector<uint8_t> bgr(size_t(bitmap.Width) * 3);
    // 15-bit pixels, and pictures of many colours, map through a table of
    // the 32768 15-bit colours: one search per colour, not per pixel.
    const bool byTable = bitmap.BitsPerPixel == 16 || (bitmap.BitsPerPixel > 16 && !exact);
    // Signed 16-bit elements hold an index from 0 to 255 or -1 for a colour not yet searched.
    std::vector<int16_t> table15(byTable ? 32768 : 0, -1);
    std::vector<uint8_t> indexes(size_t(bitmap.Width));
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        KitRowToBgr(bitmap, y, 0, bitmap.Width, bgr.data());
        if (!byTable) {
            BgrToRow(out, out.Row(y), 0, bitmap.Width, bgr.data(), &nearest);
            continue;
        }
        for (int32_t x = 0; x < bitmap.Width; ++x) {
            const uint8_t* c = &bgr[3 * size_t(x)];
            const uint16_t key = Pack555(c[0], c[1], c[2]);
            // Searches with the widened colour of the whole cell, so all pixels of that cell take
            // the same entry, whichever of them comes first.
            if (table15[key] < 0)
                table15[key] = nearest.Find(Widen5(key & 31), Widen5((key >> 5) & 31),
                                            Widen5((key >> 10) & 31));
            indexes[size_t(x)] = static_cast<uint8_t>(table15[key]);
        }
        uint8_t* row = out.Row(y);
        if (bits == 8)
            std::memcpy(row, indexes.data(), indexes.size());
        else
            for (int32_t x = 0; x < bitmap.Width; ++x)
                SetSmallIndex(row, x, bits, indexes[size_t(x)]);
    }
    // Clears the free marks before the palette is stored. A caller's table receives the same final
    // colours with rgbReserved at 0.
    for (int i = 0; i < 256; ++i)
        palette[i].rgbReserved = 0;
    out.Palette = palette;
    if (table)
        for (int i = 0; i < entries; ++i)
            table[i] = palette[i];
    return true;
}

// ---- raster operations ---------------------------------------------------

// A raster operation as a function of source and destination bits, the
// brush counting as white.
struct Rop2 {
    uint8_t f00, f01, f10, f11; // result for (source, destination) bits, as 0x00 or 0xFF
    // The operation's code byte has one result bit for each mix of brush, source and destination.
    // Setting bit 2 of the position (the 4) selects the half where the brush is 1. SRCCOPY has
    // code 0xCC, whose bits 4 to 7 are 0, 0, 1, 1: the result equals the source.
    explicit Rop2(uint32_t rop) {
        const uint8_t code = static_cast<uint8_t>(rop >> 16);
        auto bit = [&](int s, int d) {
            return uint8_t((code >> (4 | (s << 1) | d)) & 1 ? 0xFF : 0);
        };
        f00 = bit(0, 0);
        f01 = bit(0, 1);
        f10 = bit(1, 0);
        f11 = bit(1, 1);
    }
    // Works on eight bit positions at once: each term keeps the positions with its own pair of
    // source and destination bits, and together the four terms cover every position.
    uint8_t operator()(uint8_t s, uint8_t d) const {
        return static_cast<uint8_t>((f00 & ~s & ~d) | (f01 & ~s & d) | (f10 & s & ~d) |
                                    (f11 & s & d));
    }
    // True when the result does not depend on the destination, which lets KitBitBlt copy rows as
    // blocks.
    bool IsCopy() const { return f00 == 0 && f01 == 0 && f10 == 0xFF && f11 == 0xFF; }
};

} // namespace

bool KitIsDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Rounds a row up to a multiple of 4 bytes, or returns -1 for a bad width or depth. At 24 bits,
// width 3 needs 72 bits, and (72 + 31) / 32 * 4 = 12 bytes. At 1 bit, width 10 takes 4 bytes.
int32_t KitBytesPerLine(int32_t width, int bits) {
    if (width < 1 || width > kKitMaxSide || !KitIsDepth(bits)) return -1;
    return static_cast<int32_t>(((int64_t(width) * bits + 31) / 32) * 4);
}

// Frees the old picture before checking the arguments, so any failure leaves the bitmap empty. On
// success the palette is the grey ramp and there is no region; the resolution fields are not
// touched.
bool KitAllocate(TKitBitmap& bitmap, int32_t width, int32_t height, int bits) {
    KitFree(bitmap);
    const int32_t bytesPerLine = KitBytesPerLine(width, bits);
    if (bytesPerLine < 0 || height < 1 || height > kKitMaxSide) return false;
    // Multiplied in 64 bits so a large picture is compared with kKitMaxBytes before the size could
    // wrap.
    const int64_t size = int64_t(bytesPerLine) * height;
    if (size > kKitMaxBytes) return false;
    bitmap.Pixels.reset(static_cast<uint8_t*>(TPMemoryDetail::AllocateZeroed(size, 1)));
    if (!bitmap.Pixels) return false;
    bitmap.Allocated = true;
    bitmap.Width = width;
    bitmap.Height = height;
    bitmap.BitsPerPixel = static_cast<uint16_t>(bits);
    bitmap.BytesPerLine = bytesPerLine;
    bitmap.ColorCount = PaletteEntries(bits);
    SetDefaultPalette(bitmap);
    return true;
}

// Resets the pixels, sizes and region but leaves the palette and resolution fields as they are.
void KitFree(TKitBitmap& bitmap) {
    bitmap.Pixels.reset();
    bitmap.Allocated = false;
    bitmap.Width = 0;
    bitmap.Height = 0;
    bitmap.BitsPerPixel = 0;
    bitmap.BytesPerLine = 0;
    bitmap.ColorCount = 0;
    bitmap.Region.reset();
}

bool KitCopy(TKitBitmap& target, const TKitBitmap& source) {
    // Needed before KitAllocate, which would free the pixels that are about to be copied.
    if (&target == &source) return true;
    // An empty source empties the target too and still reports false.
    if (!source.Allocated) {
        KitFree(target);
        return false;
    }
    if (!KitAllocate(target, source.Width, source.Height, source.BitsPerPixel)) return false;
    CopyLongRun(target.Pixels.get(), source.Pixels.get(), size_t(source.SizeInBytes()));
    // Palette and region are set after KitAllocate because it resets both.
    target.Palette = source.Palette;
    target.Region = source.Region;
    target.XResolution = source.XResolution;
    target.YResolution = source.YResolution;
    return true;
}

// Decodes n pixels from column x into 3 * n bytes. The caller provides that room and keeps the
// span inside the bitmap. An unknown depth gives black.
void KitRowToBgr(const TKitBitmap& bitmap, int32_t y, int32_t x, int32_t n, uint8_t* bgr) {
    const uint8_t* row = bitmap.Row(y);
    switch (bitmap.BitsPerPixel) {
    case 1:
    case 4:
        for (int32_t i = 0; i < n; ++i, bgr += 3) {
            const RGBQUAD& c = bitmap.Palette[size_t(SmallIndex(row, x + i, bitmap.BitsPerPixel))];
            bgr[0] = c.rgbBlue;
            bgr[1] = c.rgbGreen;
            bgr[2] = c.rgbRed;
        }
        break;
    case 8:
        for (int32_t i = 0; i < n; ++i, bgr += 3) {
            const RGBQUAD& c = bitmap.Palette[row[x + i]];
            bgr[0] = c.rgbBlue;
            bgr[1] = c.rgbGreen;
            bgr[2] = c.rgbRed;
        }
        break;
    case 16: {
        const uint8_t* p = row + 2 * int64_t(x);
        for (int32_t i = 0; i < n; ++i, bgr += 3, p += 2) {
            // The top bit of a 16-bit pixel is ignored, as none of the three masks reaches it.
            const uint32_t v = p[0] | (uint32_t(p[1]) << 8);
            bgr[0] = Widen5(v & 31);
            bgr[1] = Widen5((v >> 5) & 31);
            bgr[2] = Widen5((v >> 10) & 31);
        }
        break;
    }
    case 24:
        std::memcpy(bgr, row + 3 * int64_t(x), size_t(n) * 3);
        break;
    case 32: {
        const uint8_t* p = row + 4 * int64_t(x);
        for (int32_t i = 0; i < n; ++i, bgr += 3, p += 4) {
            bgr[0] = p[0];
            bgr[1] = p[1];
            bgr[2] = p[2];
        }
        break;
    }
    default:
        std::memset(bgr, 0, size_t(n) * 3);
        break;
    }
}

bool KitConvert(TKitBitmap& bitmap, int bits, int flags, RGBQUAD* table, int colours) {
    (void)flags; // both kinds of conversion give the same pixels here
    if (!bitmap.Allocated || !KitIsDepth(bits)) return false;
    // The result is built aside and replaces the original only at the end; each false return
    // leaves the caller's bitmap as it was.
    TKitBitmap out;
    if (!KitAllocate(out, bitmap.Width, bitmap.Height, bits)) return false;
    out.XResolution = bitmap.XResolution;
    out.YResolution = bitmap.YResolution;
    out.Region = bitmap.Region;
    const int from = bitmap.BitsPerPixel;

    if (bits > 8) {
        std::vector<uint8_t> bgr(size_t(bitmap.Width) * 3);
        for (int32_t y = 0; y < bitmap.Height; ++y) {
            KitRowToBgr(bitmap, y, 0, bitmap.Width, bgr.data());
            // Deeper targets need no palette search, so null is passed for it.
            BgrToRow(out, out.Row(y), 0, bitmap.Width, bgr.data(), nullptr);
        }
    } else if (from <= 8 && from <= bits && !table) {
        // A deeper palette keeps every index and colour.
        for (int32_t y = 0; y < bitmap.Height; ++y) {
            const uint8_t* src = bitmap.Row(y);
            uint8_t* dst = out.Row(y);
            if (from == bits) {
                // Both bitmaps have the same width and depth and so the same row length, which
                // lets the padding be copied along.
                std::memcpy(dst, src, size_t(bitmap.BytesPerLine));
                continue;
            }
            for (int32_t x = 0; x < bitmap.Width; ++x) {
                const int v = from == 8 ? src[x] : SmallIndex(src, x, from);
                if (bits == 8)
                    dst[x] = static_cast<uint8_t>(v);
                else
                    SetSmallIndex(dst, x, bits, v);
            }
        }
        // Replaces the grey ramp from KitAllocate; without this the unchanged indexes would show
        // the wrong colours. Passing a table takes the other branch even when the depth stays the
        // same.
        out.Palette = bitmap.Palette;
    } else if (!ReduceToPalette(bitmap, out, table, colours)) {
        return false;
    }
    bitmap = std::move(out);
    return true;
}

// Takes one source pixel for each new pixel without averaging, so palette indexes stay valid. The
// result carries the palette and resolution but no region.
bool KitResize(TKitBitmap& bitmap, int32_t width, int32_t height) {
    if (!bitmap.Allocated) return false;
    TKitBitmap out;
    // Also rejects widths and heights below 1, so it has to come before the column list and the
    // divisions by the new size.
    if (!KitAllocate(out, width, height, bitmap.BitsPerPixel)) return false;
    out.Palette = bitmap.Palette;
    out.XResolution = bitmap.XResolution;
    out.YResolution = bitmap.YResolution;
    const int bits = bitmap.BitsPerPixel;
    const int bytes = bits / 8;
    std::vector<int32_t> columns(static_cast<size_t>(width));
    // The source columns are the same for each row and are worked out once. From width 4 to 6 they
    // are 0, 0, 1, 2, 2, 3; rounding down keeps the last one inside the source.
    for (int32_t x = 0; x < width; ++x)
        columns[size_t(x)] = static_cast<int32_t>(int64_t(x) * bitmap.Width / width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = bitmap.Row(static_cast<int32_t>(int64_t(y) * bitmap.Height / height));
        uint8_t* dst = out.Row(y);
        if (bits < 8) {
            for (int32_t x = 0; x < width; ++x)
                SetSmallIndex(dst, x, bits, SmallIndex(src, columns[size_t(x)], bits));
        } else if (bytes == 1) {
            for (int32_t x = 0; x < width; ++x)
                dst[x] = src[columns[size_t(x)]];
        } else {
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(dst + int64_t(x) * bytes, src + int64_t(columns[size_t(x)]) * bytes,
                            size_t(bytes));
        }
    }
    bitmap = std::move(out);
    return true;
}

// Swaps rows from the outside towards the middle. With an odd height the middle row stays in
// place.
void KitFlip(TKitBitmap& bitmap) {
    if (!bitmap.Allocated) return;
    std::vector<uint8_t> temp(size_t(bitmap.BytesPerLine));
    for (int32_t top = 0, bottom = bitmap.Height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(temp.data(), bitmap.Row(top), temp.size());
        std::memcpy(bitmap.Row(top), bitmap.Row(bottom), temp.size());
        std::memcpy(bitmap.Row(bottom), temp.data(), temp.size());
    }
}

// Positions outside 0 to 255 are skipped, and their places in the table keep what they held.
void KitGetPalette(const TKitBitmap& bitmap, int first, int count, RGBQUAD* table) {
    for (int i = 0; i < count; ++i)
        if (first + i >= 0 && first + i < 256) table[i] = bitmap.Palette[size_t(first + i)];
}

// Accepts the whole range or changes nothing, unlike KitGetPalette, which skips what lies outside.
bool KitPutPalette(TKitBitmap& bitmap, int first, int count, const RGBQUAD* table) {
    if (first < 0 || count < 0 || first + count > 256) return false;
    for (int i = 0; i < count; ++i)
        bitmap.Palette[size_t(first + i)] = table[i];
    return true;
}

// Returns red in the low byte and blue in the third, the layout of a Windows COLORREF. A position
// outside the bitmap gives 0, which cannot be told from black.
uint32_t KitGetPixelColor(const TKitBitmap& bitmap, int32_t x, int32_t y) {
    if (!bitmap.Allocated || x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height) return 0;
    uint8_t bgr[3];
    KitRowToBgr(bitmap, y, x, 1, bgr);
    return bgr[2] | (uint32_t(bgr[1]) << 8) | (uint32_t(bgr[0]) << 16);
}

// Returns what is stored and not a colour: the palette index at up to 8 bits, else the pixel's
// bytes with the first one lowest. At 24 and 32 bits blue is therefore in the low byte, the
// reverse of KitGetPixelColor.
uint32_t KitGetPixelValue(const TKitBitmap& bitmap, int32_t x, int32_t y) {
    if (!bitmap.Allocated || x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height) return 0;
    const uint8_t* row = bitmap.Row(y);
    switch (bitmap.BitsPerPixel) {
    case 1:
    case 4:
        return uint32_t(SmallIndex(row, x, bitmap.BitsPerPixel));
    case 8:
        return row[x];
    case 16:
        return row[2 * x] | (uint32_t(row[2 * x + 1]) << 8);
    case 24: {
        const uint8_t* p = row + 3 * int64_t(x);
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    case 32: {
        const uint8_t* p = row + 4 * int64_t(x);
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    default:
        return 0;
    }
}

// Turns a colour with red in the low byte into the value that FillSpan writes and KitGetPixelValue
// returns for this depth.
uint32_t KitColorToPixel(const TKitBitmap& bitmap, uint32_t colorref) {
    const uint8_t r = static_cast<uint8_t>(colorref), g = static_cast<uint8_t>(colorref >> 8),
                  b = static_cast<uint8_t>(colorref >> 16);
    switch (bitmap.BitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        const int entries = PaletteEntries(bitmap.BitsPerPixel);
        // The top byte can mark the value as an index and not a colour. It is limited to the last
        // entry: index 200 on a 4-bit bitmap gives 15.
        if ((colorref & 0xFF000000) == kPaletteIndexColor)
            return std::min<uint32_t>(colorref & 0xFF, uint32_t(entries - 1));
        return NearestIndex(bitmap.Palette.data(), entries).Find(b, g, r);
    }
    case 16:
        return Pack555(b, g, r);
    case 24:
    case 32:
        return b | (uint32_t(g) << 8) | (uint32_t(r) << 16);
    default:
        return 0;
    }
}

namespace {

// The span's first pixel is written, then the written part is copied onto
// the rest, doubling each time: a whole canvas row in a few block copies
// rather than a store per byte.
void RepeatPixel(uint8_t* p, int64_t count, int bytes, uint32_t value) {
    if (count <= 0) return;
    // Writes the lowest byte first, matching the byte order of KitColorToPixel.
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    const int64_t total = count * bytes;
    for (int64_t done = bytes; done < total;) {
        // Never copies more than is already written, so the two areas do not overlap as memcpy
        // requires. Five 3-byte pixels are filled by one store and copies of 3, 6 and 3 bytes.
        const int64_t n = std::min(done, total - done);
        std::memcpy(p + done, p, size_t(n));
        done += n;
    }
}

// Fills columns x0 up to but not including x1. Nothing is clipped here, so callers pass spans that
// lie inside the bitmap.
void FillSpan(TKitBitmap& bitmap, int32_t y, int32_t x0, int32_t x1, uint32_t value) {
    uint8_t* row = bitmap.Row(y);
    switch (bitmap.BitsPerPixel) {
    case 1:
    case 4:
        for (int32_t x = x0; x < x1; ++x)
            SetSmallIndex(row, x, bitmap.BitsPerPixel, int(value));
        break;
    case 8:
        std::memset(row + x0, int(value & 0xFF), size_t(x1 - x0));
        break;
    case 16:
    case 24:
    case 32: {
        const int bytes = bitmap.BitsPerPixel / 8;
        RepeatPixel(row + int64_t(bytes) * x0, int64_t(x1) - x0, bytes, value);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool KitFill(TKitBitmap& bitmap, uint32_t colorref) {
    if (!bitmap.Allocated) return false;
    const uint32_t value = KitColorToPixel(bitmap, colorref);
    // No region means the whole bitmap is filled, while an empty region fills nothing.
    if (!bitmap.Region) {
        for (int32_t y = 0; y < bitmap.Height; ++y)
            FillSpan(bitmap, y, 0, bitmap.Width, value);
        return true;
    }
    // Clipped to the bitmap because FillSpan does not check its columns.
    const QRegion clipped = *bitmap.Region & QRegion(bitmap.Bounds());
    // The right and bottom edges of a QRect are inclusive, hence the <= on rows and the + 1 on the
    // end column below.
    for (const QRect& r : clipped)
        for (int32_t y = r.top(); y <= r.bottom(); ++y)
            FillSpan(bitmap, y, r.left(), r.right() + 1, value);
    return true;
}

// A plain overwrite through KitBitBlt, with the same clipping and depth conversion.
bool KitCombine(TKitBitmap& target, int32_t x, int32_t y, int32_t width, int32_t height,
                const TKitBitmap& source, int32_t sx, int32_t sy) {
    return KitBitBlt(target, x, y, width, height, source, sx, sy, SRCCOPY);
}

bool KitHasRegion(const TKitBitmap& bitmap) {
    return bitmap.Region.has_value();
}
void KitFreeRegion(TKitBitmap& bitmap) {
    bitmap.Region.reset();
}
// Gives an empty rectangle both for no region and for an empty one; KitHasRegion tells them apart.
QRect KitRegionBounds(const TKitBitmap& bitmap) {
    return bitmap.Region ? bitmap.Region->boundingRect() : QRect();
}
QRegion KitGetRegion(const TKitBitmap& bitmap) {
    return bitmap.Region.value_or(QRegion());
}

void KitSetRegion(TKitBitmap& bitmap, const QRegion& region, int mode) {
    // A missing region counts as empty here, not as the whole bitmap. So krmAnd without an earlier
    // region selects nothing, and krmOr gives just the new region.
    const QRegion base = bitmap.Region.value_or(QRegion());
    QRegion result;
    switch (mode) {
    case krmAnd:
        result = base & region;
        break;
    case krmOr:
        result = base | region;
        break;
    case krmXor:
        result = base ^ region;
        break;
    case krmAndNot:
        result = base - region;
        break;
    default:
        result = region;
        break;
    }
    // Present even when empty: an empty region selects nothing, not everything.
    bitmap.Region = result & QRegion(bitmap.Bounds());
}

void KitSetRectRegion(TKitBitmap& bitmap, const QRect& rect, int mode) {
    // normalized() turns a rectangle dragged up or to the left, with negative width or height,
    // into a proper one.
    KitSetRegion(bitmap, QRegion(rect.normalized()), mode);
}

void KitSetEllipseRegion(TKitBitmap& bitmap, const QRect& rect, int mode) {
    KitSetRegion(bitmap, QRegion(rect.normalized(), QRegion::Ellipse), mode);
}

bool KitBitBlt(TKitBitmap& target, int32_t x, int32_t y, int32_t width, int32_t height,
               const TKitBitmap& source, int32_t sx, int32_t sy, uint32_t rop) {
    if (!target.Allocated || !source.Allocated) return false;
    // Clip to both bitmaps, moving the two rectangles together.
    if (x < 0) {
        // Columns cut off at the left of the target are skipped in the source too. With x = -3, sx
        // = 0 and width 10, the blit continues at x = 0, sx = 3 with width 7.
        sx -= x;
        width += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        height += y;
        y = 0;
    }
    if (sx < 0) {
        // The same in the other direction: sx = -2 moves x right by 2 and narrows the width by 2.
        x -= sx;
        width += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        height += sy;
        sy = 0;
    }
    // With both origins at 0 or more, one minimum cuts off the right side of both bitmaps, and the
    // next does the same at the bottom.
    width = std::min({width, target.Width - x, source.Width - sx});
    height = std::min({height, target.Height - y, source.Height - sy});
    // Nothing left to draw counts as success; false is kept for bitmaps without pixels.
    if (width <= 0 || height <= 0) return true;

    const Rop2 op(rop);
    const int bits = target.BitsPerPixel;
    // Palette depths of the same depth combine their indexes, as the drawing
    // interface does; other depths go through colours.
    const bool sameDepth = bits == source.BitsPerPixel;
    // Rows run downwards unless a copy within one bitmap moves them down.
    const bool upwards = &target == &source && y > sy;
    std::unique_ptr<NearestIndex> nearest = sameDepth ? nullptr : NearestFor(target);
    const int bytes = bits / 8;
    std::vector<uint8_t> temp;
    std::vector<uint8_t> bgr;
    if (bits >= 8) temp.resize(size_t(width) * size_t(bytes));
    if (!sameDepth) bgr.resize(size_t(width) * 3);

    for (int32_t i = 0; i < height; ++i) {
        // Moving rows 0 to 2 down by one within a bitmap must write row 3 first; starting at the
        // top would overwrite row 1 before it was read.
        const int32_t row = upwards ? height - 1 - i : i;
        uint8_t* dst = target.Row(y + row);
        const uint8_t* src = source.Row(sy + row);
        if (bits >= 8) {
            // The source pixels go through a scratch row first, so a bitmap
            // may be blitted onto itself.
            if (sameDepth) {
                std::memcpy(temp.data(), src + int64_t(sx) * bytes, temp.size());
            } else {
                KitRowToBgr(source, sy + row, sx, width, bgr.data());
                // Encodes into column 0 of the scratch row in the target's format, so the raster
                // operation below combines target bytes with target bytes at any source depth.
                BgrToRow(target, temp.data(), 0, width, bgr.data(), nearest.get());
            }
            uint8_t* d = dst + int64_t(x) * bytes;
            if (op.IsCopy()) {
                std::memcpy(d, temp.data(), temp.size());
            } else {
                for (size_t k = 0; k < temp.size(); ++k)
                    d[k] = op(temp[k], d[k]);
            }
            continue;
        }
        // The operation works on whole bytes, so the unused high bits are cut off afterwards.
        // Inverting index 3 at 4 bits gives 0xFC, and the mask leaves 12.
        const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
        // Pixels are written one by one, so within a single bitmap a shift to the right would read
        // pixels already changed. A copy of the row prevents that.
        if (sameDepth && &target == &source) {
            temp.assign(src, src + target.BytesPerLine);
            src = temp.data();
        }
        for (int32_t k = 0; k < width; ++k) {
            int s;
            if (sameDepth) {
                s = SmallIndex(src, sx + k, bits);
            } else {
                uint8_t c[3];
                KitRowToBgr(source, sy + row, sx + k, 1, c);
                s = nearest->Find(c[0], c[1], c[2]);
            }
            const int d = SmallIndex(dst, x + k, bits);
            SetSmallIndex(dst, x + k, bits,
                          op(static_cast<uint8_t>(s), static_cast<uint8_t>(d)) & mask);
        }
    }
    return true;
}

bool KitStretchBlt(TKitBitmap& target, const QRect& targetRect, const TKitBitmap& source,
                   const QRect& sourceRect, int mode) {
    if (!target.Allocated || !source.Allocated) return false;
    // The clipped source is spread over the full target rectangle, so clipping here changes the
    // scale.
    const QRect src = sourceRect.normalized() & source.Bounds();
    const QRect dst = targetRect.normalized();
    if (src.isEmpty() || dst.isEmpty()) return true;
    // Only the visible part is drawn, but the spans are computed from the full rectangle, so
    // clipping the target does not shift or rescale the picture.
    const QRect drawn = dst & target.Bounds();
    if (drawn.isEmpty()) return true;

    // With equal depth and palette the indexes are copied as they are. This keeps apart entries
    // with the same colour, which a search by colour would merge. HALFTONE averages colours and
    // cannot use it.
    const bool indexCopy = mode != HALFTONE && target.BitsPerPixel == source.BitsPerPixel &&
                           target.BitsPerPixel <= 8 && target.Palette == source.Palette;
    std::unique_ptr<NearestIndex> nearest = NearestFor(target);
    std::vector<uint8_t> bgr(size_t(drawn.width()) * 3);
    // Source span of a target column or row: [begin, end).
    auto span = [](int32_t t, int32_t tOrigin, int32_t tSize, int32_t sOrigin, int32_t sSize,
                   int32_t& begin, int32_t& end) {
        // Ten source pixels on four target pixels give the spans 0-2, 2-5, 5-7 and 7-10, without
        // gaps or overlap.
        begin = sOrigin + static_cast<int32_t>(int64_t(t - tOrigin) * sSize / tSize);
        end = sOrigin + static_cast<int32_t>(int64_t(t - tOrigin + 1) * sSize / tSize);
        // When enlarging, a span may come out empty and is widened to one pixel. Its begin lies
        // inside the source, so the end does not pass the edge.
        if (end <= begin) end = begin + 1;
    };
    for (int32_t ty = drawn.top(); ty <= drawn.bottom(); ++ty) {
        int32_t y0, y1;
        span(ty, dst.top(), dst.height(), src.top(), src.height(), y0, y1);
        uint8_t* out = target.Row(ty);
        for (int32_t tx = drawn.left(); tx <= drawn.right(); ++tx) {
            int32_t x0, x1;
            span(tx, dst.left(), dst.width(), src.left(), src.width(), x0, x1);
            uint8_t* c = &bgr[size_t(tx - drawn.left()) * 3];
            if (indexCopy) {
                const int v = target.BitsPerPixel == 8
                                  ? source.Row(y0)[x0]
                                  : SmallIndex(source.Row(y0), x0, target.BitsPerPixel);
                if (target.BitsPerPixel == 8)
                    out[tx] = static_cast<uint8_t>(v);
                else
                    SetSmallIndex(out, tx, target.BitsPerPixel, v);
                continue;
            }
            // Other modes take the first pixel of the span, without averaging.
            if (mode != HALFTONE) {
                KitRowToBgr(source, y0, x0, 1, c);
                continue;
            }
            // Average at most 8 x 8 samples of the covered area.
            const int32_t stepX = std::max(1, (x1 - x0) / 8), stepY = std::max(1, (y1 - y0) / 8);
            // The step is 1 for spans of up to 15 pixels, so a block has at most 225 samples and
            // the sums stay far below the 32-bit range. Each span holds a pixel, so n is not 0 in
            // the division.
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int32_t sy = y0; sy < y1; sy += stepY)
                for (int32_t sx = x0; sx < x1; sx += stepX) {
                    uint8_t p[3];
                    KitRowToBgr(source, sy, sx, 1, p);
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++n;
                }
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
        }
        if (!indexCopy)
            BgrToRow(target, out, drawn.left(), drawn.width(), bgr.data(), nearest.get());
    }
    return true;
}

// Except at 4 bits, the image uses the bitmap's own memory: the bitmap must keep its pixels while
// the image is in use, and painting on the image changes the bitmap.
QImage KitImage(const TKitBitmap& bitmap) {
    if (!bitmap.Allocated) return QImage();
    QList<QRgb> colours;
    for (int i = 0; i < PaletteEntries(bitmap.BitsPerPixel); ++i) {
        const RGBQUAD& c = bitmap.Palette[size_t(i)];
        colours.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    auto* bits = bitmap.Pixels.get();
    QImage image;
    switch (bitmap.BitsPerPixel) {
    case 1:
        image = QImage(bits, bitmap.Width, bitmap.Height, bitmap.BytesPerLine, QImage::Format_Mono);
        break;
    case 4: {
        // QImage has no 4-bit format, so the indexes are spread to one byte each in an image with
        // its own memory.
        image = QImage(bitmap.Width, bitmap.Height, QImage::Format_Indexed8);
        for (int32_t y = 0; y < bitmap.Height; ++y) {
            uint8_t* out = image.scanLine(y);
            const uint8_t* row = bitmap.Row(y);
            for (int32_t x = 0; x < bitmap.Width; ++x)
                out[x] = static_cast<uint8_t>(SmallIndex(row, x, 4));
        }
        break;
    }
    case 8:
        image =
            QImage(bits, bitmap.Width, bitmap.Height, bitmap.BytesPerLine, QImage::Format_Indexed8);
        break;
    case 16:
        image =
            QImage(bits, bitmap.Width, bitmap.Height, bitmap.BytesPerLine, QImage::Format_RGB555);
        break;
    case 24:
        image =
            QImage(bits, bitmap.Width, bitmap.Height, bitmap.BytesPerLine, QImage::Format_BGR888);
        break;
    case 32:
        image =
            QImage(bits, bitmap.Width, bitmap.Height, bitmap.BytesPerLine, QImage::Format_RGB32);
        break;
    default:
        return QImage();
    }
    // The list is empty above 8 bits, where the formats carry their colours in the pixels.
    if (!colours.isEmpty()) image.setColorTable(colours);
    return image;
}

// Keeps a reference, so the bitmap must outlive this object. The surface is made on first use.
TKitDC::TKitDC(TKitBitmap& bitmap) : bitmap_(bitmap) {}

TKitDC::~TKitDC() {
    // The painter must finish before its image is read here and later destroyed.
    painter_.reset();
    // Without a surface nothing was drawn, and a null original means a deep bitmap whose pixels
    // were painted in place.
    if (!made_ || original_.isNull() || !bitmap_.Allocated) return;
    // Only the pixels the drawing changed go back, so entries that share a
    // colour keep their own indexes.
    NearestIndex nearest(bitmap_.Palette.data(), PaletteEntries(bitmap_.BitsPerPixel));
    const int bits = bitmap_.BitsPerPixel;
    for (int32_t y = 0; y < bitmap_.Height && y < surface_.height(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(surface_.constScanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(original_.constScanLine(y));
        uint8_t* row = bitmap_.Row(y);
        for (int32_t x = 0; x < bitmap_.Width; ++x) {
            if (now[x] == before[x]) continue;
            // A drawn colour that the palette lacks, such as a smoothed edge, becomes its nearest
            // entry.
            const uint8_t index = nearest.Find(static_cast<uint8_t>(qBlue(now[x])),
                                               static_cast<uint8_t>(qGreen(now[x])),
                                               static_cast<uint8_t>(qRed(now[x])));
            if (bits == 8)
                row[x] = index;
            else
                SetSmallIndex(row, x, bits, index);
        }
    }
}

QImage& TKitDC::Surface() {
    if (made_) return surface_;
    made_ = true;
    if (bitmap_.BitsPerPixel > 8) {
        // Shares the bitmap's memory, so drawing takes effect at once and needs no copying back.
        surface_ = KitImage(bitmap_);
    } else {
        // QPainter cannot draw on an indexed image, so a palette bitmap is painted as RGB32. The
        // original stays untouched for the destructor to compare with.
        original_ = KitImage(bitmap_).convertToFormat(QImage::Format_RGB32);
        surface_ = original_.copy();
    }
    return surface_;
}

QPainter& TKitDC::Painter() {
    // Pen, brush and font are set only on creation, so later calls return the painter with the
    // caller's own settings.
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&Surface());
        painter_->setPen(QPen(Qt::black, 1));
        painter_->setBrush(Qt::white);
        // Fonts in Qt need a QGuiApplication, so without one the font step is left out and shapes
        // can still be drawn.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QFont font = painter_->font();
            font.setPointSize(8);
            painter_->setFont(font);
        }
    }
    return *painter_;
}

// Returns null for a bitmap without pixels, so callers must check before drawing. Destroying the
// result writes a palette bitmap's changes back.
std::unique_ptr<TKitDC> KitCreateDC(TKitBitmap& bitmap) {
    if (!bitmap.Allocated) return nullptr;
    return std::make_unique<TKitDC>(bitmap);
}

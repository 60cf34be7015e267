#include "YarnRender.h"

#include "Random.h"
#include "Yarn.h"
#include "YarnDraws.h"

#include <algorithm>
#include <cmath>
#include <cstring>

YarnRandom ProgramYarnRandom() {
    YarnRandom random = [](int n) { return Random(n); };
    random.ProgramSequence_ = true;
    return random;
}

int ClampStripWidth(int width) {
    return std::clamp(width, kMinStripWidth, kMaxStripWidth);
}

void CalcThickness(const TYarnData& yarn, int plyCount, YarnGeometry& geometry) {
    const int dpi = std::max<int>(yarn.Dpi, 1);
    for (int i = 0; i <= std::min(plyCount, 4); ++i) {
        const TYarnInfor* node = &yarn.Infor;
        if (i >= 1) {
            if (size_t(i) > yarn.Infor.Children.size()) break;
            node = &yarn.Infor.Children[size_t(i - 1)];
        }
        const double t = CountToThickness(uint16_t(dpi), node->CountValue, yarn.CountSystem,
                                          kDefaultThicknessFactor);
        // A twist of no turns would divide by zero: it counts as one a inch.
        const double tpi = node->Tpi > 0.0 ? node->Tpi : 1.0;
        geometry.TwistLengthPx[size_t(i)] = std::max(1, int(std::trunc(dpi / tpi)));
        geometry.ThicknessPx[size_t(i)] = int(std::ceil(t));
        if (i == 0) geometry.YarnThickness = t;
    }
}

void MakeMelangeTable(std::array<uint8_t, 100>& table, const TYarnInfor& node) {
    const int last = std::max(0, std::min(node.PairCount(), node.ColorCount()) - 1);
    int k = 0, r = 0;
    for (int i = 0; i < 100; ++i) {
        if (k < last && node.Pairs[size_t(k)].Value <= r) {
            ++k;
            r = 0;
        }
        table[size_t(i)] = uint8_t(k);
        ++r;
    }
}

namespace {

template <class Draws>
void RenderComponentWith(YarnWorkImage& area, const TYarnInfor& node, int twistLength,
                         Draws& random) {
    const int h = area.Height, w = area.Width;
    const int base = node.FirstGrade;
    const int type = node.YarnType & 3;
    const double rowStep = 8.0 / h;
    const double columnStep = 8.0 / std::max(twistLength, 1);
    std::array<uint8_t, 100> melange{};
    const bool isMelange = node.YarnType == ytMelange;
    if (isMelange) MakeMelangeTable(melange, node);
    const uint16_t high = uint16_t((base & 0x3F) << 10 | type << 8);
    for (int y = 0; y < h; ++y) {
        double s, direction;
        if (y <= h / 2) {
            s = y * rowStep;
            direction = columnStep;
        } else {
            s = (h - y + 1) * rowStep;
            direction = -columnStep;
        }
        s = std::clamp(s, 0.0, 4.0);
        const double b = (y > h * (1.0 / 3.0) && y <= h * (2.0 / 3.0)) ? 2.0 : 0.0;
        uint16_t* row = area.Pixels.data() + size_t(y) * size_t(w);
        for (int i = 0; i < w; ++i) {
            const int x = node.TwistZ ? w - 1 - i : i;
            const int colour = isMelange ? base + melange[size_t(random(100))] : base;
            const int v = int(7.0 * colour + 2.0 + s + b); // truncated
            row[x] = uint16_t(high | (v & 0xFF));
            s += direction;
            if (s >= 4.0) {
                s = 4.0;
                direction = -columnStep;
            } else if (s <= 0.0) {
                s = 0.0;
                direction = columnStep;
            }
        }
    }
}

} // namespace

void RenderComponent(YarnWorkImage& area, const TYarnInfor& node, int twistLength,
                     const YarnRandom& random) {
    if (area.Height <= 0 || area.Width <= 0) return;
    // Only a Melange draws: one number a pixel.
    YarnDraws::With(random,
                    [&](auto& draws) { RenderComponentWith(area, node, twistLength, draws); });
}

namespace {

// The pixel of a ply at a column (wrapped into its twist) and a row; 0 where
// the ply has no such row.
uint16_t PlyPixel(const YarnWorkImage& ply, int column, int row) {
    if (ply.Width <= 0 || row < 0 || row >= ply.Height) return 0;
    return ply.At(column % ply.Width, row);
}

uint16_t Code(uint16_t word) {
    return word >> 10;
}

void SideBySide(YarnWorkImage& result, const std::vector<YarnWorkImage>& plies,
                const std::vector<int>& thickness, int total, int p0) {
    const int n = int(plies.size());
    const int h = result.Height, w = result.Width;
    std::vector<int> band(static_cast<size_t>(n)), notch(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        band[size_t(k)] = int(std::trunc(double(thickness[size_t(k)]) / total * p0 + 0.5));
        notch[size_t(k)] = band[size_t(k)] / 8 ? band[size_t(k)] / 8 : band[size_t(k)] / 4;
    }
    int c = 0;
    for (int r = 0; r < h; ++r) {
        const int row = h - 1 - r;
        if (c >= plies[0].Width) c = 0;
        int k = 0, j = 0;
        for (int x = 0; x < w; ++x) {
            if (j >= band[size_t(k)]) {
                k = (k + 1) % n;
                j = 0;
            }
            result.At(x, row) = PlyPixel(plies[size_t(k)], c, j);
            ++j;
        }
        ++c;
    }
    // Notches where one ply's band meets the next, on both edges of the core.
    int x = 0, k = 0;
    while (x < w && band[size_t(k)] > 0) {
        const int nl = notch[size_t(k)];
        for (int cx = x - nl; cx < x + nl; ++cx) {
            if (cx < 0 || cx >= w) continue;
            result.At(cx, 0) = 1;
            result.At(cx, h - 1) = 1;
        }
        x += band[size_t(k)];
        k = (k + 1) % n;
    }
}

// Marks L words of an edge row from x on, backwards or forwards (wrapping
// past the last column), as notches.
void MarkNotch(YarnWorkImage& image, int row, int x, int length, bool forwards) {
    const int w = image.Width;
    for (int i = 0; i < length; ++i) {
        int cx;
        if (forwards) {
            cx = (x + i) % w;
        } else {
            cx = x - 1 - i;
            if (cx < 0) break;
        }
        uint16_t& word = image.At(cx, row);
        word = uint16_t((word & 0xFF00) | 1);
    }
}

// Where the pixel at column x of row y lies along the plies (u) and across
// them (v), S and Z; xca = x cos a, xsa = x sin a, ys = y sin a, yc = y cos a,
// hs = h sin a and ws = w sin a. Every sum is taken in this order, as the
// pixel formula takes it, so that each pixel lands where the formula puts it.
inline void AlongS(double xca, double xsa, double ys, double yc, double hs, int& u, int& v) {
    u = int(xca - ys + hs + 0.5);
    v = int(xsa + yc);
}
inline void AlongZ(double xca, double xsa, double ys, double yc, double ws, int& u, int& v) {
    u = int(xca + ys);
    v = int(yc - xsa + ws);
}

constexpr int kHelixBlock = 16;

// What the pixels of a row need to find their place in the plies' rows
// stacked into one picture, Columns wide and Rows high.
struct StackedPlaces {
    const double* Xca = nullptr;
    const double* Xsa = nullptr;
    double Hs = 0.0, Ws = 0.0;
    bool TwistZ = false;
    // The row of the stack counts from (v ^ Flip) + Offset, modulo Rows.
    int Flip = 0, Offset = 0;
    float Columns = 1.0f, Rows = 1.0f, PerColumn = 1.0f, PerRow = 1.0f;
};

// Built a second time for processors with wider vector registers, picked
// when the program starts; the results are the same to the bit.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define YARN_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
#endif
#ifndef YARN_VECTOR_CLONES
#define YARN_VECTOR_CLONES
#endif

// The places in the stack of the pixels of the first blocks x 16 columns
// of a row; false where some pixel among them has none (its u, v or ply row
// below 0: a Z yarn's pixels that keep what they held).
//
// A place is the remainder of the ply row times Columns plus that of u,
// each remainder n - q x d with the quotient q taken in float: below 2^22
// the float quotient of (n + 0.5) / d is off by less than 0.5 / d, so it
// truncates to the true one, and every product and sum is an exact float.
YARN_VECTOR_CLONES
bool PlaceRow(const StackedPlaces& s, int blocks, double ys, double yc, int* places) {
    // Held apart from s, which the stores to places might otherwise reach.
    const int flip = s.Flip, offset = s.Offset;
    const float columns = s.Columns, rows = s.Rows, perColumn = s.PerColumn, perRow = s.PerRow;
    int signs[kHelixBlock] = {};
    for (int b = 0; b < blocks; ++b) {
        const size_t x0 = size_t(b) * kHelixBlock;
        int us[kHelixBlock], vs[kHelixBlock];
        if (!s.TwistZ) {
            for (size_t k = 0; k < kHelixBlock; ++k)
                AlongS(s.Xca[x0 + k], s.Xsa[x0 + k], ys, yc, s.Hs, us[k], vs[k]);
        } else {
            for (size_t k = 0; k < kHelixBlock; ++k)
                AlongZ(s.Xca[x0 + k], s.Xsa[x0 + k], ys, yc, s.Ws, us[k], vs[k]);
        }
        int* at = places + x0;
        for (int k = 0; k < kHelixBlock; ++k) {
            const int stackRow = (vs[k] ^ flip) + offset;
            signs[k] |= us[k] | vs[k] | stackRow;
            const float u = float(us[k]), t = float(stackRow);
            const float column = u - float(int((u + 0.5f) * perColumn)) * columns;
            const float row = t - float(int((t + 0.5f) * perRow)) * rows;
            at[k] = int(row * columns + column);
        }
    }
    int sign = 0;
    for (const int each : signs)
        sign |= each;
    return sign >= 0;
}

double Helix(YarnWorkImage& result, const std::vector<YarnWorkImage>& plies,
             const std::vector<int>& thickness, int total, int p0, bool twistZ) {
    const int n = int(plies.size());
    const int h = result.Height, w = result.Width;
    std::vector<int> cum(static_cast<size_t>(n) + 1, 0);
    for (int k = 0; k < n; ++k)
        cum[size_t(k) + 1] = cum[size_t(k)] + thickness[size_t(k)];
    const auto plyOf = [&](int r) {
        int k = 0;
        while (k < n - 1 && cum[size_t(k) + 1] <= r)
            ++k;
        return k;
    };
    const double a = std::asin(double(total) / p0);
    const double sa = std::sin(a), ca = std::cos(a);
    // Every pixel is found along the helix at (u, v): u along the plies, v
    // across them; both stay below w + h. The products x * ca and x * sa are
    // those of the pixel formula, so each pixel lands exactly where the
    // formula puts it (a conversion to int truncates as std::trunc does).
    const size_t span = size_t(w) + size_t(h) + 2;
    const int nn = int(std::trunc(h * ca + w * sa));
    std::vector<double> xca(static_cast<size_t>(w)), xsa(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        xca[size_t(x)] = x * ca;
        xsa[size_t(x)] = x * sa;
    }
    const double o = w * sa, hs = h * sa;
    // The ply and its row that the r-th row of the plies' stack holds, as the
    // S and Z formulas count it; Row -1 where the ply picture has no such row
    // (the pixel becomes 0), Ply -1 where the pixel keeps what it held.
    struct PlyRow {
        int Ply = -1, Row = -1;
    };
    const auto stackRow = [&](int r) {
        const int k = plyOf(r);
        const YarnWorkImage& ply = plies[size_t(k)];
        if (ply.Width <= 0) return PlyRow{};
        const int row = twistZ ? cum[size_t(k) + 1] - r - 1 : r - cum[size_t(k)];
        return PlyRow{k, row >= 0 && row < ply.Height ? row : -1};
    };
    const auto plyRowOf = [&](int v) {
        const int r = twistZ ? (nn - v - 1) % total : v % total;
        return r < 0 ? PlyRow{} : stackRow(r);
    };
    // A row is walked in blocks: the u and v of a whole block are worked out
    // first, in a loop of fixed length the compiler turns into vector
    // arithmetic, and only the reads go pixel by pixel.
    constexpr int kBlock = kHelixBlock;
    const auto readEach = [&](int y, int x0, int m, const auto& read) {
        const double ys = y * sa, yc = y * ca;
        uint16_t* out = result.Pixels.data() + size_t(y) * size_t(w);
        int us[kBlock], vs[kBlock];
        const auto each = [&](const auto& along) {
            if (m == kBlock) {
                for (int k = 0; k < kBlock; ++k)
                    along(size_t(x0 + k), us[k], vs[k]);
            } else {
                for (int k = 0; k < m; ++k)
                    along(size_t(x0 + k), us[k], vs[k]);
            }
        };
        if (!twistZ)
            each([&](size_t x, int& u, int& v) { AlongS(xca[x], xsa[x], ys, yc, hs, u, v); });
        else
            each([&](size_t x, int& u, int& v) { AlongZ(xca[x], xsa[x], ys, yc, o, u, v); });
        for (int k = 0; k < m; ++k)
            if ((us[k] | vs[k]) >= 0) read(out[x0 + k], us[k], vs[k]);
    };
    const auto readRows = [&](const auto& read) {
        for (int y = 0; y < h; ++y)
            for (int x0 = 0; x0 < w; x0 += kBlock)
                readEach(y, x0, std::min(kBlock, w - x0), read);
    };
    const int pw = plies[0].Width;
    const bool oneLength = pw > 0 && std::all_of(plies.begin(), plies.end(),
                                                 [&](const auto& p) { return p.Width == pw; });
    // Plies of one twist length, their rows stacked in the order the ply row
    // counts them, make one small picture, total x pw, in which the places
    // of a whole row of pixels are worked out at once (PlaceRow).
    if (oneLength && span < (size_t(1) << 22) &&
        int64_t(total) * int64_t(pw) <= (int64_t(1) << 20)) {
        std::vector<uint16_t> stacked(size_t(total) * size_t(pw), 0);
        for (int r = 0; r < total; ++r) {
            const PlyRow at = stackRow(r);
            if (at.Row >= 0)
                std::copy_n(plies[size_t(at.Ply)].Pixels.data() + size_t(at.Row) * size_t(pw), pw,
                            stacked.begin() + std::ptrdiff_t(r) * pw);
        }
        StackedPlaces places;
        places.Xca = xca.data();
        places.Xsa = xsa.data();
        places.Hs = hs;
        places.Ws = o;
        places.TwistZ = twistZ;
        // The ply row counts from v for S, from nn - 1 - v for Z.
        places.Flip = twistZ ? -1 : 0;
        places.Offset = twistZ ? nn : 0;
        places.Columns = float(pw);
        places.Rows = float(total);
        places.PerColumn = 1.0f / places.Columns;
        places.PerRow = 1.0f / places.Rows;
        const uint16_t* const picture = stacked.data();
        const int blocks = w / kBlock;
        // The few pixels the stack cannot place (a row's last columns, the
        // rows of a Z yarn where the formula leaves pixels alone) are worked
        // out one by one.
        const auto readFormula = [&](uint16_t& pixel, int u, int v) {
            const PlyRow at = plyRowOf(v);
            if (at.Ply < 0) return;
            const YarnWorkImage& ply = plies[size_t(at.Ply)];
            pixel = at.Row < 0 ? 0 : ply.At(u % ply.Width, at.Row);
        };
        // The places of a whole row are worked out before any is read, so
        // that no read waits on the arithmetic just before it.
        std::vector<int> rowPlaces(static_cast<size_t>(blocks) * kBlock);
        for (int y = 0; y < h; ++y) {
            uint16_t* out = result.Pixels.data() + size_t(y) * size_t(w);
            if (PlaceRow(places, blocks, y * sa, y * ca, rowPlaces.data())) {
                const int* at = rowPlaces.data();
                // Unrolled, the reads of a row keep the load ports busy.
#pragma GCC unroll 8
                for (int x = 0; x < blocks * kBlock; ++x)
                    out[x] = picture[at[x]];
                if (blocks * kBlock < w)
                    readEach(y, blocks * kBlock, w - blocks * kBlock, readFormula);
            } else {
                for (int x0 = 0; x0 < w; x0 += kBlock)
                    readEach(y, x0, std::min(kBlock, w - x0), readFormula);
            }
        }
    } else {
        // Otherwise what a v leads to is looked up in tables made once
        // rather than worked out (two divisions and a search) for every
        // pixel: a ply's row and that ply's column of each u; a row of one 0
        // where the ply has no such row; no row where the pixel keeps what it
        // held.
        static const uint16_t zeroWord = 0;
        struct Across {
            const uint16_t* Row = nullptr;
            const int* Column = nullptr;
        };
        std::vector<std::vector<int>> columnOf(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const int kw = plies[size_t(k)].Width;
            if (kw <= 0) continue;
            std::vector<int>& c = columnOf[size_t(k)];
            c.resize(span);
            for (size_t u = 0, m = 0; u < span; ++u, m = m + 1 == size_t(kw) ? 0 : m + 1)
                c[u] = int(m);
        }
        const std::vector<int> zeroColumn(span, 0);
        std::vector<Across> across(span);
        for (size_t v = 0; v < span; ++v) {
            const PlyRow at = plyRowOf(int(v));
            if (at.Ply < 0) continue;
            const YarnWorkImage& ply = plies[size_t(at.Ply)];
            if (at.Row < 0)
                across[v] = {&zeroWord, zeroColumn.data()};
            else
                across[v] = {ply.Pixels.data() + size_t(at.Row) * size_t(ply.Width),
                             columnOf[size_t(at.Ply)].data()};
        }
        readRows([&](uint16_t& pixel, int u, int v) {
            const Across& at = across[size_t(v)];
            if (at.Row) pixel = at.Row[at.Column[u]];
        });
    }
    if (h >= 6) {
        const int length = int(std::trunc(h / (std::tan(a) * 3.0)));
        // Z marks backwards on the last row and forwards on the first; S the
        // other way round.
        const int backRow = twistZ ? h - 1 : 0;
        const int foreRow = twistZ ? 0 : h - 1;
        const int guardRow = twistZ ? 1 : h - 2;
        uint16_t backPrevious = 0, forePrevious = 0;
        for (int x = 0; x < w; ++x) {
            const uint16_t back = Code(result.At(x, backRow));
            if (back != backPrevious) MarkNotch(result, backRow, x, length, false);
            backPrevious = back;
            const uint16_t fore = Code(result.At(x, foreRow));
            if (fore != forePrevious && !(x == 0 && Code(result.At(0, guardRow)) != 0))
                MarkNotch(result, foreRow, x, length, true);
            forePrevious = fore;
        }
    }
    return 1.0 / std::tan(a);
}

} // namespace

double Plying(YarnWorkImage& result, const std::vector<YarnWorkImage>& plies,
              const YarnGeometry& geometry, bool twistZ) {
    const int n = int(plies.size());
    if (n == 0 || result.Width <= 0 || result.Height <= 0) return 0.0;
    std::vector<int> thickness(static_cast<size_t>(n));
    int total = 0;
    for (int k = 0; k < n; ++k) {
        thickness[size_t(k)] = std::max(0, geometry.ThicknessPx[size_t(k) + 1]);
        total += thickness[size_t(k)];
    }
    if (total <= 0) return 0.0;
    const int p0 = std::max(1, geometry.TwistLengthPx[0]);
    if (p0 <= total) {
        SideBySide(result, plies, thickness, total, p0);
        return 0.0;
    }
    return Helix(result, plies, thickness, total, p0, twistZ);
}

namespace {

// The low bytes of n words, sixteen at a time through blocks the compiler
// can move in whole registers.
void LowBytes(const uint16_t* in, uint8_t* out, int n) {
    constexpr int kBlock = 16;
    int x = 0;
    for (; x + kBlock <= n; x += kBlock) {
        uint16_t words[kBlock];
        uint8_t bytes[kBlock];
        std::memcpy(words, in + x, sizeof words);
        for (int k = 0; k < kBlock; ++k)
            bytes[k] = uint8_t(words[k] & 0xFF);
        std::memcpy(out + x, bytes, sizeof bytes);
    }
    for (; x < n; ++x)
        out[x] = uint8_t(in[x] & 0xFF);
}

struct RainbowSegments {
    std::vector<int> Length, End;
    int Sum = 0;
};

RainbowSegments SegmentsOf(const TYarnInfor& node) {
    RainbowSegments s;
    const int m = std::min(node.PairCount(), node.ColorCount());
    for (int j = 0; j < m; ++j) {
        const int len = std::max<int>(0, node.Pairs[size_t(j)].Value);
        s.Length.push_back(len);
        s.Sum += len;
        s.End.push_back(s.Sum);
    }
    return s;
}

} // namespace

void ConvertTo8Bit(const YarnWorkImage& work, YarnStrip& strip, const TYarnInfor& root,
                   double twistSlope) {
    const int top = (kYarnStripHeight - work.Height) / 2;
    const int columns = std::min(work.Width, strip.Width);
    const auto stripRow = [&](int i) { return top + i; };
    for (int i = 0; i < work.Height; ++i) {
        const int y = stripRow(i);
        if (y < 0 || y >= kYarnStripHeight) continue;
        LowBytes(work.Pixels.data() + size_t(i) * size_t(work.Width), strip.Row(y), columns);
    }
    if (root.PlyCount >= 2) {
        int sp = int(std::trunc(twistSlope + 0.5));
        if (root.TwistZ) sp = -sp;
        for (const TYarnInfor& ply : root.Children) {
            if (ply.YarnType != ytRainbow) continue;
            const RainbowSegments s = SegmentsOf(ply);
            const int m = int(s.Length.size());
            if (m == 0 || s.Sum <= 0) continue; // keeps its first colour
            const uint16_t base = uint16_t(ply.FirstGrade & 0x3F);
            for (int rr = 0; rr < work.Height; ++rr) {
                const int y = stripRow(rr);
                if (y < 0 || y >= kYarnStripHeight) continue;
                const int offset = sp * rr;
                int count = 0, seg = 0;
                for (int x = 0; x < columns; ++x) {
                    const uint16_t word = work.At(x, rr);
                    const int low = word & 0xFF;
                    if (Code(word) == base && low > 1) {
                        const int q = (offset + x) % s.Sum;
                        if (seg < m - 1 && q > s.End[size_t(seg)] &&
                            s.Length[size_t(seg)] < count) {
                            count = 0;
                            ++seg;
                        }
                        strip.At(x, y) = uint8_t(low + 7 * seg);
                    }
                    ++count;
                    if (x % s.Sum == 0) {
                        count = 0;
                        seg = 0;
                    }
                }
            }
        }
    } else if (root.YarnType == ytRainbow) {
        const RainbowSegments s = SegmentsOf(root);
        const int m = int(s.Length.size());
        if (m == 0 || s.Sum <= 0) return;
        for (int rr = 0; rr < work.Height; ++rr) {
            const int y = stripRow(rr);
            if (y < 0 || y >= kYarnStripHeight) continue;
            int seg = 0;
            for (int x = 0; x < columns; ++x) {
                if (x % s.Sum == s.End[size_t(seg)] - 1) {
                    ++seg;
                    if (seg == m) seg = 0;
                }
                strip.At(x, y) = uint8_t((work.At(x, rr) & 0xFF) + 7 * seg);
            }
        }
    }
}

void SetStripPalette(const TYarnData& yarn, std::array<uint32_t, 256>& palette) {
    const int colours = std::min(yarn.GradeCount(), (256 - 2) / 7);
    for (int c = 0; c < colours; ++c)
        for (int k = -3; k <= 3; ++k)
            if (const TColorData* shade = yarn.GradeColors[size_t(c)].GetShade(k))
                palette[size_t(StripValue(c, k + 3))] = shade->GetColorValue();
    palette[1] = 0x00FFFFFF;
}

YarnRenderResult Simulation(const TYarnData& yarn, const YarnGeometry& geometry,
                            const YarnRenderInput& input, const YarnRandom& random) {
    YarnRenderResult out;
    const TYarnInfor& root = yarn.Infor;
    const int width = ClampStripWidth(geometry.StripWidth);
    const int height = std::clamp(geometry.ThicknessPx[0], 0, 4 * kYarnStripHeight);
    // The work image is scratch, kept from one render to the next: made anew
    // it would cost the system a fresh page for each few columns of a strip.
    static thread_local YarnWorkImage work;
    work.Width = width;
    work.Height = height;
    work.Pixels.assign(size_t(width) * size_t(height), 0);
    const int n = std::min<int>(root.PlyCount, int(root.Children.size()));
    if (root.PlyCount <= 1 || n < 2) {
        RenderComponent(work, root, geometry.TwistLengthPx[0], random);
    } else {
        std::vector<YarnWorkImage> plies;
        for (int i = 1; i <= std::min(n, 4); ++i) {
            plies.emplace_back(
                std::max(1, geometry.TwistLengthPx[size_t(i)]),
                std::clamp(geometry.ThicknessPx[size_t(i)], 0, 4 * kYarnStripHeight));
            RenderComponent(plies.back(), root.Children[size_t(i - 1)],
                            geometry.TwistLengthPx[size_t(i)], random);
        }
        out.TwistSlope = Plying(work, plies, geometry, root.TwistZ != 0);
    }
    out.Strip = YarnStrip(width);
    ConvertTo8Bit(work, out.Strip, root, out.TwistSlope);

    const int core = std::clamp<int>(yarn.CoreThickness, 0, kYarnStripHeight);
    const bool stored =
        !yarn.Dyed && yarn.PixelBytes() > 0 && int64_t(yarn.Pixels.size()) >= yarn.PixelBytes();
    if (input.KeepFancy && stored) {
        DrawFancyStored(out.Strip, core, yarn.Pixels.data(), yarn.StripWidth, yarn.StripHeight);
    } else if (input.KeepFancy && input.Earlier) {
        DrawFancyImage(out.Strip, core, input.Earlier, input.EarlierWidth, input.EarlierStride,
                       input.CoreTop, input.CoreBottom);
    } else if (root.Hair) {
        DrawHair(out.Strip, geometry.ThicknessPx[0], input.HairLength, input.HairDensity,
                 root.TwistZ != 0, random);
    }
    out.CoreTop = (kYarnStripHeight - core) / 2;
    out.CoreBottom = out.CoreTop + core;
    return out;
}

int StripRowOfStored(int height) {
    return height <= kYarnStripHeight ? (kYarnStripHeight - height) / 2 : 0;
}

int StoredRowShown(int height) {
    return height <= kYarnStripHeight ? 0 : (height - kYarnStripHeight) / 2;
}

std::vector<uint8_t> StoredPixelsOfStrip(const uint8_t* strip, int stride, int width, int height) {
    width = std::max(width, 0);
    height = std::clamp(height, 0, kYarnStripHeight);
    std::vector<uint8_t> out(size_t(width) * size_t(height), 0);
    const int top = StripRowOfStored(height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = strip + size_t(top + y) * size_t(stride);
        for (int x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = StoredPixelOf(row[x]);
    }
    return out;
}

std::vector<uint8_t> StoredPixelsOfDyedStrip(const uint16_t* strip, int stride, int width,
                                             int height) {
    width = std::max(width, 0);
    height = std::clamp(height, 0, kYarnStripHeight);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 2, 0);
    const int top = StripRowOfStored(height);
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = strip + size_t(top + y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            const uint16_t v = row[x] == 0x7FFF ? 0x8000 : row[x];
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 2;
            out[at] = uint8_t(v & 0xFF);
            out[at + 1] = uint8_t(v >> 8);
        }
    }
    return out;
}

// Hair, fancy rows kept over a re-make, and repeats tiled over the strip.
#include "YarnRender.h"

#include "YarnDraws.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

// Steps of the eight hair directions; dy = +1 points away from the core.
constexpr int kHairDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kHairDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// A hair turns at most 90 degrees a step: from direction p it may go to p,
// p +- 1 and p +- 2 (modulo 8). Bit d of entry p says whether d is allowed.
constexpr uint8_t AllowedAfter(int previous) {
    constexpr unsigned kAround = 0b11000111; // -2 .. +2 round direction 0
    return uint8_t((kAround << previous | kAround >> (8 - previous)) & 0xFF);
}
constexpr uint8_t kAllowed[8] = {AllowedAfter(0), AllowedAfter(1), AllowedAfter(2),
                                 AllowedAfter(3), AllowedAfter(4), AllowedAfter(5),
                                 AllowedAfter(6), AllowedAfter(7)};

// The first direction a draw r of random(100) leads to, and the range of
// the second draw that is added to it (0: no second draw; Mask: Range - 1).
struct DirectionChoice {
    uint8_t First;
    uint8_t Range;
    uint8_t Mask;
};
constexpr DirectionChoice ChoiceOf(int r) {
    if (r < 35) return {2, 2, 1};
    if (r < 70) return {5, 2, 1};
    if (r < 85) return {4, 0, 0};
    return {0, 8, 7};
}

constexpr std::array<DirectionChoice, 100> kChoices = [] {
    std::array<DirectionChoice, 100> table{};
    for (int r = 0; r < 100; ++r)
        table[size_t(r)] = ChoiceOf(r);
    return table;
}();
// Every second draw is of a power of two, which the program's sequence
// takes as a mask rather than a division.
static_assert(std::all_of(kChoices.begin(), kChoices.end(), [](DirectionChoice c) {
    return c.Range ? (c.Range & c.Mask) == 0 && c.Mask == c.Range - 1 : c.Mask == 0;
}));

int NextDirection(int previous, YarnDraws::Called& random) {
    const unsigned allowed = kAllowed[previous & 7];
    for (;;) {
        const DirectionChoice choice = kChoices[size_t(random(100))];
        const int next = choice.First + (choice.Range ? random(choice.Range) : 0);
        if (allowed >> next & 1u) return next;
    }
}

// The same walk on the program's sequence, both draws of a turn worked out
// at once and the second kept only where the choice has one: a turn then
// waits on one step of the sequence and branches only where it is refused.
[[gnu::always_inline]] inline int NextDirection(int previous, YarnDraws::Sequence& random) {
    const unsigned allowed = kAllowed[previous & 7];
    for (;;) {
        const YarnDraws::Sequence::Ahead ahead = random.Peek();
        const DirectionChoice choice = kChoices[size_t(QbRandom::DrawOf(ahead.First) % 100)];
        const int next = choice.First + (QbRandom::DrawOf(ahead.Second) & choice.Mask);
        random.Take(ahead, choice.Range != 0);
        if (allowed >> next & 1u) return next;
    }
}

// Inlined, like the turn of the sequence's walk, so that the state of the
// sequence stays in a register all through a hair.
template <class Draws>
[[gnu::always_inline]] inline void HairStepWith(int& dx, int& dy, int& direction, bool twistZ,
                                                Draws& random) {
    const int next = NextDirection(direction, random);
    direction = next;
    dx = twistZ ? -kHairDx[next] : kHairDx[next];
    dy = kHairDy[next];
}

// One pass of hairs out of one core edge. outwards is -1 for the edge above
// the core (the walk's y runs upwards), +1 for the edge below.
template <class Draws>
void HairPass(YarnStrip& strip, int edge, int inside, int outwards, int coreThickness,
              int hairLength, int hairDensity, bool twistZ, int& stepFlag, Draws& random) {
    const double gap = 100.0 / hairDensity;
    // The steps of a hair for each draw of random(3), and the gaps to the
    // next hair for each draw of random(5).
    int stepsOf[3], gapOf[5];
    for (int r = 0; r < 3; ++r)
        stepsOf[r] = int(
            std::trunc((kYarnStripHeight - coreThickness) * 0.5 * hairLength * 0.01 / (r + 1) + 1));
    for (int r = 0; r < 5; ++r)
        gapOf[r] = int(std::trunc((r + 1) * gap));
    const int width = strip.Width;
    uint8_t* bytes = strip.Bytes.data();
    for (int x = 0; x < width;) {
        const int root = strip.At(x, edge) == kStripEmpty ? inside : edge;
        const int colourBase = ((strip.At(x, root) - 2) / 7) * 7 + 2;
        const int steps = stepsOf[random(3)];
        // The step on the strip: the walk's step turned to the edge's side.
        int hx = x, hy = root, direction = 4, stepX = 0, stepY = outwards;
        for (int i = 0; i < steps; ++i) {
            hx += stepX;
            hy += stepY;
            if (unsigned(hx) < unsigned(width) && unsigned(hy) < unsigned(kYarnStripHeight))
                bytes[size_t(hy) * size_t(width) + size_t(hx)] = uint8_t(colourBase + random(7));
            if (stepFlag == 0) {
                int dx = 0, dy = 0;
                HairStepWith(dx, dy, direction, twistZ, random);
                stepX = -outwards * dx;
                stepY = outwards * dy;
            }
            if (++stepFlag > 1) stepFlag = 0;
        }
        x += gapOf[random(5)];
    }
}

} // namespace

void HairStep(int& dx, int& dy, int& direction, bool twistZ, const YarnRandom& random) {
    YarnDraws::With(random, [&](auto& draws) { HairStepWith(dx, dy, direction, twistZ, draws); });
}

void DrawHair(YarnStrip& strip, int coreThickness, int hairLength, int hairDensity, bool twistZ,
              const YarnRandom& random) {
    hairLength = std::clamp(hairLength, 0, 100);
    hairDensity = std::clamp(hairDensity, 0, 100);
    if (hairLength == 0 || hairDensity == 0) return;
    if (coreThickness >= kYarnStripHeight || coreThickness < 0) return;
    const int top = (kYarnStripHeight - coreThickness) / 2, below = top + coreThickness;
    const struct {
        int Edge, Inside, Outwards;
    } edges[2] = {{top, top + 1, -1}, {below, below - 1, +1}};
    YarnDraws::With(random, [&](auto& draws) {
        int stepFlag = 1;
        for (const auto& e : edges)
            HairPass(strip, e.Edge, e.Inside, e.Outwards, coreThickness, hairLength, hairDensity,
                     twistZ, stepFlag, draws);
    });
}

void DrawFancyStored(YarnStrip& strip, int coreThickness, const uint8_t* stored, int width,
                     int height) {
    if (!stored || width <= 0 || height <= 0) return;
    const int t = std::clamp(coreThickness, 0, height);
    const int t1 = (kYarnStripHeight - coreThickness) / 2, b1 = t1 + coreThickness;
    const int t0 = (height - t) / 2, b0 = t0 + t;
    const int columns = std::min(width, strip.Width);
    const auto copyRow = [&](int y, int target) {
        if (y < 0 || y >= height || target < 0 || target >= kYarnStripHeight) return;
        const uint8_t* from = stored + size_t(y) * size_t(width);
        uint8_t* to = strip.Row(target);
        for (int x = 0; x < columns; ++x)
            if (const int v = from[x]) to[x] = uint8_t(2 + 7 * (v >> 3) + (v & 7) - 1);
    };
    for (int y = 0; y <= t0; ++y)
        copyRow(y, y + t1 - t0);
    for (int y = b0 - 1; y < height; ++y)
        copyRow(y, y - b0 + b1);
}

void DrawFancyImage(YarnStrip& strip, int coreThickness, const uint8_t* earlier, int width,
                    int stride, int coreTop, int coreBottom) {
    if (!earlier || width <= 0) return;
    const int t1 = (kYarnStripHeight - coreThickness) / 2, b1 = t1 + coreThickness;
    const int columns = std::min(width, strip.Width);
    // The earlier image is copied first, as the strip and it may overlap.
    std::vector<uint8_t> copy(size_t(columns) * kYarnStripHeight);
    for (int y = 0; y < kYarnStripHeight; ++y)
        std::copy_n(earlier + size_t(y) * size_t(stride), columns,
                    copy.begin() + std::ptrdiff_t(y) * columns);
    const auto copyRow = [&](int from, int to) {
        std::copy_n(copy.begin() + std::ptrdiff_t(from) * columns, columns, strip.Row(to));
    };
    for (int to = t1 - 1, from = coreTop - 1; to >= 0 && from >= 0; --to, --from)
        if (to < kYarnStripHeight && from < kYarnStripHeight) copyRow(from, to);
    for (int to = b1, from = coreBottom; to < kYarnStripHeight && from < kYarnStripHeight;
         ++to, ++from)
        if (to >= 0 && from >= 0) copyRow(from, to);
}

void RepeatYarnImage8(uint8_t* target, int stride, int stripWidth, const uint8_t* repeat,
                      int repeatWidth, const uint8_t* snapshot, int snapshotStride,
                      int coreThickness) {
    if (!target || !repeat || repeatWidth <= 0) return;
    const int top = (kYarnStripHeight - coreThickness) / 2, bottom = top + coreThickness;
    for (int y = 0; y < kYarnStripHeight; ++y) {
        uint8_t* row = target + size_t(y) * size_t(stride);
        const uint8_t* from = repeat + size_t(y) * size_t(repeatWidth);
        const bool keep = snapshot && (y < top || y >= bottom);
        const uint8_t* old = keep ? snapshot + size_t(y) * size_t(snapshotStride) : nullptr;
        for (int x = 0; x < stripWidth; ++x)
            row[x] = old && old[x] > 1 ? old[x] : from[x % repeatWidth];
    }
}

void RepeatYarnImage15(uint16_t* target, int stride, int stripWidth, const uint16_t* repeat,
                       int repeatWidth) {
    if (!target || !repeat || repeatWidth <= 0) return;
    for (int y = 0; y < kYarnStripHeight; ++y) {
        uint16_t* row = target + size_t(y) * size_t(stride);
        const uint16_t* from = repeat + size_t(y) * size_t(repeatWidth);
        for (int x = 0; x < stripWidth; ++x)
            row[x] = from[x % repeatWidth];
    }
}

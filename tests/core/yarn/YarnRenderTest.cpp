/*
 * Checks the yarn renderer from outside: small yarns are built in memory, CalcThickness turns them
 * into pixel sizes, Simulation draws a strip, and the tests read the strip's bytes back. A whole
 * render takes its steps in a fixed order: colours into the yarn, BuildGradeColors, geometry, core
 * thickness set on the yarn, then Simulation. Plying, the melange table, the palette and the
 * stored pixel forms are also called directly on hand-made input. Random numbers come from a
 * function passed in, so a fixed seed gives a repeatable strip. The last test compares whole
 * strips by checksum.
 */
#include "YarnRender.h"

#include "Random.h"
#include "Yarn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

// A seedable generator of the program's kind, owned by the test.
struct SeededRandom {
    // This one word is the whole state, so comparing it after two runs tells whether both took the
    // same number of steps.
    uint32_t State;
    explicit SeededRandom(uint32_t seed) : State(seed) {}
    int operator()(int n) {
        // Unsigned arithmetic wraps modulo 2^32. The step comes before n is looked at, so a call
        // with n of 0 moves the sequence on as well.
        State = State * 22695477u + 1u;
        // Bits 16 to 30 give a draw of 0 to 32767; the low bits of such a generator repeat after
        // short periods.
        const int draw = int((State >> 16) & 0x7FFF);
        return n > 0 ? draw % n : 0;
    }
};

// The returned function holds its generator by shared pointer, so copies of the function carry on
// one sequence instead of each starting again from the seed.
YarnRandom Seeded(uint32_t seed) {
    auto generator = std::make_shared<SeededRandom>(seed);
    return [generator](int n) { return (*generator)(n); };
}

TColorData Colour(uint8_t r, uint8_t g, uint8_t b) {
    TColorData c;
    c.SetNormal(r, g, b);
    return c;
}

// Makes the node a single ply. Each value is paired with its colour's index and means a percentage
// for a melange and a run length for a rainbow.
void MakeLeaf(TYarnInfor& node, uint8_t type, int16_t count, std::vector<int16_t> values) {
    node.YarnType = type;
    node.PlyCount = 1;
    node.CountValue = count;
    node.Tpi = 5;
    node.Colors.clear();
    node.Pairs.clear();
    // At least one colour goes in even without values, while the pairs then stay empty. Red steps
    // by 40 to tell the colours apart: {70, 30} gives reds 0 and 40.
    for (size_t i = 0; i < std::max<size_t>(1, values.size()); ++i) {
        node.Colors.push_back(Colour(uint8_t(40 * i), 100, 200));
        if (!values.empty()) node.Pairs.push_back({int16_t(i), values[i]});
    }
}

// A yarn of one ply at 160 dpi, 5 TPI, in Vor.
TYarnData OnePly(uint8_t type = ytNormal, std::vector<int16_t> values = {}, int16_t count = 1000) {
    TYarnData yarn;
    yarn.Dpi = 160;
    yarn.CountSystem = 0;
    MakeLeaf(yarn.Infor, type, count, values);
    yarn.BuildGradeColors();
    return yarn;
}

YarnGeometry Geometry(const TYarnData& yarn, int plies, int width = 800) {
    YarnGeometry g;
    g.StripWidth = width;
    CalcThickness(yarn, plies, g);
    return g;
}

// Undoes the packing of a drawn strip value, 2 + 7 x colour + shade: 12 is 10 above the base, so
// shade 3 of colour 1. Meant for values from 2 up; 0 and 1 would come out negative.
int Shade(uint8_t v) {
    return (v - 2) % 7;
}
// The empty value 0 and the notch value 1 also divide to colour 0 here, so a caller that may meet
// them has to sort them out first.
int ColourOf(uint8_t v) {
    return (v - 2) / 7;
}

} // namespace

TEST(YarnRenderTest, OnePlyCoreIsAZigzagOfOneTwistLength) {
    TYarnData yarn = OnePly();
    const YarnGeometry g = Geometry(yarn, 1);
    ASSERT_EQ(g.TwistLengthPx[0], 32); // 160 dpi / 5 TPI
    const int h = g.ThicknessPx[0];
    ASSERT_GT(h, 6);
    // The yarn carries its core thickness apart from the geometry. With both set to h, the core
    // can be expected centred in the 80 rows.
    yarn.CoreThickness = int16_t(h);
    const YarnRenderResult r = Simulation(yarn, g, {}, Seeded(1));
    EXPECT_EQ(r.CoreTop, (80 - h) / 2);
    EXPECT_EQ(r.CoreBottom, r.CoreTop + h);
    for (int y = 0; y < 80; ++y) {
        const bool core = y >= r.CoreTop && y < r.CoreBottom;
        for (int x = 0; x < 800; ++x) {
            const uint8_t v = r.Strip.At(x, y);
            if (!core) {
                ASSERT_EQ(v, kStripEmpty) << x << "," << y; // no hair bit
                continue;
            }
            ASSERT_GE(v, 2);
            ASSERT_EQ(ColourOf(v), 0);
            // Rows that start between two quarter shades settle at the first turn.
            if (x >= 32 && x + 32 < 800) {
                // The zigzag repeats every 32 pixels, so a pixel must equal the one a twist
                // further on. The first twist is left out because some rows have not settled
                // there.
                ASSERT_EQ(v, r.Strip.At(x + 32, y)) << x << "," << y;
            }
        }
    }
    // The first core row rises a quarter shade a pixel from 0 to 4 and back.
    const uint8_t* first = r.Strip.Row(r.CoreTop);
    // Pixel 4 has shade 4 / 4 = 1, pixel 16 is the turn at 16 / 4 = 4, and pixel 28 is on the way
    // down with (32 - 28) / 4 = 1.
    EXPECT_EQ(Shade(first[0]), 0);
    EXPECT_EQ(Shade(first[4]), 1);
    EXPECT_EQ(Shade(first[16]), 4);
    EXPECT_EQ(Shade(first[28]), 1);
    // The middle third of the rows is two shades lighter.
    const int middle = r.CoreTop + h / 2;
    // Both start outside the shade range 0 to 6, so the first pixel replaces them. Two shades
    // lighter turns the zigzag's 0 to 4 into 2 to 6.
    int lowest = 99, highest = -1;
    for (int x = 0; x < 32; ++x) {
        lowest = std::min(lowest, Shade(r.Strip.At(x, middle)));
        highest = std::max(highest, Shade(r.Strip.At(x, middle)));
    }
    EXPECT_EQ(highest, 6);
    EXPECT_GE(lowest, 2);
}

TEST(YarnRenderTest, ZTwistIsTheMirrorOfSTwist) {
    TYarnData s = OnePly();
    TYarnData z = OnePly();
    z.Infor.TwistZ = 1;
    // One geometry serves both yarns, so the twist direction is the single difference. Width 333
    // is no multiple of the 32-pixel twist: S column 332 lies 12 pixels into a twist, so in the
    // first core row Z starts at shade 3 where S starts at 0, and an unmirrored picture would
    // fail.
    const YarnGeometry g = Geometry(s, 1, 333);
    s.CoreThickness = z.CoreThickness = int16_t(g.ThicknessPx[0]);
    const YarnRenderResult rs = Simulation(s, g, {}, Seeded(1));
    const YarnRenderResult rz = Simulation(z, g, {}, Seeded(1));
    for (int y = rs.CoreTop; y < rs.CoreBottom; ++y)
        for (int x = 0; x < 333; ++x)
            ASSERT_EQ(rs.Strip.At(x, y), rz.Strip.At(332 - x, y)) << x << "," << y;
    // Z's last column mirrors S's column 0, where the first core row has shade 0.
    EXPECT_EQ(Shade(rz.Strip.At(332, rz.CoreTop)), 0);
}

// The table has one entry for each percent, holding a colour index, so counting the entries of a
// colour gives its share.
TEST(YarnRenderTest, MelangeTableGivesEachColourItsShare) {
    struct Case {
        std::vector<int16_t> Densities;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {{70, 30}, {70, 30}}, {{50, 25, 25}, {50, 25, 25}},
        {{100}, {100}},       {{60, 20}, {60, 40}}, // short of 100: the rest keeps the last colour
        {{0, 100}, {0, 100}},
    };
    for (const Case& c : cases) {
        TYarnInfor node;
        MakeLeaf(node, ytMelange, 10, c.Densities);
        std::array<uint8_t, 100> table{};
        MakeMelangeTable(table, node);
        std::vector<int> shares(c.Densities.size(), 0);
        for (uint8_t k : table) {
            // Ends the test before an index beyond the colours could write outside the vector.
            ASSERT_LT(k, shares.size());
            ++shares[k];
        }
        EXPECT_EQ(shares, c.Expected);
        // Sorted entries mean each colour fills one unbroken run, in index order: {50, 25, 25}
        // gives 0 up to entry 49, 1 up to 74, then 2.
        EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    }
}

TEST(YarnRenderTest, MelangePixelsFollowTheSeededGenerator) {
    TYarnData yarn = OnePly(ytMelange, {70, 30});
    const YarnGeometry g = Geometry(yarn, 1);
    yarn.CoreThickness = int16_t(g.ThicknessPx[0]);
    // Each run gets a new generator. One shared between the first two would go on from where the
    // first run stopped, and equal strips could not be expected.
    const YarnRenderResult a = Simulation(yarn, g, {}, Seeded(7));
    const YarnRenderResult b = Simulation(yarn, g, {}, Seeded(7));
    const YarnRenderResult c = Simulation(yarn, g, {}, Seeded(8));
    EXPECT_EQ(a.Strip.Bytes, b.Strip.Bytes);
    EXPECT_NE(a.Strip.Bytes, c.Strip.Bytes);
    int second = 0, total = 0;
    for (int y = a.CoreTop; y < a.CoreBottom; ++y)
        for (int x = 0; x < 800; ++x, ++total)
            second += ColourOf(a.Strip.At(x, y)) == 1;
    // The draws are random, so the second colour's 30 percent is met within two points over all
    // core pixels, not exactly.
    EXPECT_NEAR(double(second) / total, 0.30, 0.02);
}

TEST(YarnRenderTest, ThickPliesLieSideBySideInBands) {
    YarnGeometry g;
    g.StripWidth = 60;
    // Entry 0 is the whole yarn and the entries after it are its plies, in the twist lengths too.
    // Plying gets these numbers directly, without CalcThickness.
    g.ThicknessPx = {12, 10, 20, 0, 0};
    g.TwistLengthPx = {15, 32, 32, 0, 0}; // twist shorter than 30 rows of plies
    std::vector<YarnWorkImage> plies{{32, 10}, {32, 20}};
    // A ply's picture is filled with one word: the colour code from bit 10 up, and a strip value
    // in the low byte. Ply 1 gets code 3 and value 23, which is 2 + 7 x 3, so any pixel names its
    // ply.
    for (int k = 0; k < 2; ++k)
        std::fill(plies[size_t(k)].Pixels.begin(), plies[size_t(k)].Pixels.end(),
                  uint16_t((k * 3) << 10 | (2 + 21 * k)));
    YarnWorkImage result(60, 12);
    // Bands have no helix angle, so the returned slope is 0; the helix returns a positive one.
    EXPECT_EQ(Plying(result, plies, g, false), 0.0);
    // Bands of trunc(10/30 x 15 + 0.5) = 5 and trunc(20/30 x 15 + 0.5) = 10.
    const int row = 5;
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(result.At(x, row) >> 10, (x % 15) < 5 ? 0 : 3) << x;
    // Notches: band 1 (5 wide) 1 pixel either side of its start, band 2 (10)
    // 1 pixel either side.
    const std::set<int> notched{0, 4, 5, 14, 15, 19, 20, 29, 30, 34, 35, 44, 45, 49, 50};
    for (int x = 0; x < 60; ++x) {
        // In bands the notch replaces the whole word, colour code included, so the comparison is
        // with 1 and without a mask.
        EXPECT_EQ(result.At(x, 0) == 1, notched.count(x) == 1) << x;
        EXPECT_EQ(result.At(x, 11) == 1, notched.count(x) == 1) << x;
    }
}

TEST(YarnRenderTest, ThinPliesTwistAlongAHelix) {
    for (const int each : {3, 2}) {
        YarnGeometry g;
        g.StripWidth = 200;
        // The twist of 32 is longer than the 6 or 4 rows of plies, which selects the helix instead
        // of bands.
        g.ThicknessPx = {2 * each, each, each, 0, 0};
        g.TwistLengthPx = {32, 40, 40, 0, 0};
        std::vector<YarnWorkImage> plies{{40, each}, {40, each}};
        for (int k = 0; k < 2; ++k)
            std::fill(plies[size_t(k)].Pixels.begin(), plies[size_t(k)].Pixels.end(),
                      uint16_t((k * 5) << 10 | (2 + 35 * k)));
        YarnWorkImage result(200, 2 * each);
        const double slope = Plying(result, plies, g, false);
        // The helix angle has the yarn's thickness over its twist length as sine. For 6 rows this
        // is asin(6 / 32), and the slope comes to about 5.24.
        const double a = std::asin(2.0 * each / 32);
        EXPECT_DOUBLE_EQ(slope, 1.0 / std::tan(a));
        // Both plies show in every row; notches only on a core of 6 rows or more.
        int notches = 0;
        for (int y = 0; y < 2 * each; ++y) {
            std::set<int> codes;
            for (int x = 0; x < 200; ++x) {
                // A helix notch changes the low byte and keeps the colour code above it, so the
                // mask is needed here, and notched pixels still count for their ply below.
                if ((result.At(x, y) & 0xFF) == 1) ++notches;
                codes.insert(result.At(x, y) >> 10);
            }
            EXPECT_TRUE(codes.count(0) && codes.count(5)) << y;
        }
        if (each == 3)
            EXPECT_GT(notches, 0);
        else
            EXPECT_EQ(notches, 0);
    }
}

// The pixel the helix first drew each pixel with, one formula a pixel; kept
// to check the plying against on plies no whole render makes: ply pictures
// shorter than their share of the yarn, and plies without columns.
uint16_t ReferenceHelixPixel(const std::vector<YarnWorkImage>& plies,
                             const std::vector<int>& thickness, int p0, int w, int h, int x, int y,
                             bool twistZ, uint16_t held) {
    // Running sums give the first row of each ply in the stack: thicknesses 7 and 5 become 0, 7,
    // 12.
    std::vector<int> cum{0};
    for (const int t : thickness)
        cum.push_back(cum.back() + t);
    const int total = cum.back(), n = int(plies.size());
    // The arc sine needs a total no larger than the twist length p0.
    const double a = std::asin(double(total) / p0);
    const double sa = std::sin(a), ca = std::cos(a);
    int u, v, r;
    if (!twistZ) {
        // The point is turned by the helix angle: u runs along the ply and v across the stack.
        // Adding h x sa keeps u from going negative in the lower rows.
        u = int(std::trunc(x * ca - y * sa + h * sa + 0.5));
        v = int(std::trunc(x * sa + y * ca));
        r = v % total;
    } else {
        u = int(std::trunc(x * ca + y * sa));
        // Adding w x sa keeps v from going negative towards the right end, where x x sa nears its
        // largest value.
        v = int(std::trunc(y * ca - x * sa + w * sa));
        // Counts rows from the far side, which may end below 0, as the remainder keeps the sign.
        // With plies {9, 9}, twist 19, width 300, column 0: row 15 gives 289 - 289 - 1 = -1 and is
        // left alone, while row 14 gives 289 - 288 - 1 = 0.
        r = (int(std::trunc(h * ca + w * sa)) - v - 1) % total;
    }
    if (u < 0 || v < 0 || r < 0) return held;
    int k = 0;
    // Stops at the last ply at the latest. With sums 0, 7, 12, row 6 belongs to ply 0 and row 7 to
    // ply 1.
    while (k < n - 1 && cum[size_t(k) + 1] <= r)
        ++k;
    const YarnWorkImage& ply = plies[size_t(k)];
    // Without columns there is nothing to wrap u into, and the remainder below would divide by
    // zero. The pixel keeps what it held.
    if (ply.Width <= 0) return held;
    // Z reads the ply from its far edge. For sums 0, 7, 12 and r = 8, S takes row 1 of ply 1 and Z
    // takes row 12 - 8 - 1 = 3.
    const int row = twistZ ? cum[size_t(k) + 1] - r - 1 : r - cum[size_t(k)];
    // Along its length a ply repeats by its width. A row its picture is too short for comes out
    // empty, not held.
    return row < ply.Height ? ply.At(u % ply.Width, row) : 0;
}

TEST(YarnRenderTest, HelixOfOddPliesMatchesThePixelFormula) {
    struct Case {
        std::vector<int> Thickness;
        std::vector<std::pair<int, int>> PlySizes; // width x height of each picture
        int TwistLength;
    };
    const Case cases[] = {
        {{7, 5}, {{40, 3}, {33, 5}}, 31},            // the first ply short of its rows
        {{6, 6, 4}, {{25, 6}, {0, 0}, {19, 4}}, 40}, // a ply without columns
        {{9, 3, 5, 2}, {{13, 9}, {50, 1}, {7, 5}, {64, 2}}, 97},
        // Plies of one twist length, read as one stacked picture.
        {{7, 5}, {{40, 3}, {40, 5}}, 31},
        {{9, 3, 5, 2}, {{13, 9}, {13, 1}, {13, 5}, {13, 2}}, 97},
        {{1, 1}, {{1, 1}, {1, 1}}, 3},
        {{9, 9}, {{40, 9}, {40, 9}}, 19}, // Z leaves column 0 of rows 15-17 alone
    };
    // No ply word can equal this: their codes are 1 to 4 and their low bytes 2 to 252. A pixel
    // still holding it was not written, and a 0 or 1 in the low byte cannot come from a ply.
    constexpr uint16_t kHeld = 0x7777;
    for (const Case& c : cases)
        for (const bool twistZ : {false, true}) {
            std::vector<YarnWorkImage> plies;
            for (const auto& [pw, ph] : c.PlySizes) {
                plies.emplace_back(pw, ph);
                for (size_t i = 0; i < plies.back().Pixels.size(); ++i)
                    plies.back().Pixels[i] = uint16_t((plies.size() << 10) | (i % 251 + 2));
            }
            YarnGeometry g;
            g.ThicknessPx[0] = 0;
            for (size_t k = 0; k < c.Thickness.size(); ++k) {
                g.ThicknessPx[k + 1] = c.Thickness[k];
                g.ThicknessPx[0] += c.Thickness[k];
            }
            g.TwistLengthPx[0] = c.TwistLength;
            const int w = 300, h = g.ThicknessPx[0];
            YarnWorkImage result(w, h);
            std::fill(result.Pixels.begin(), result.Pixels.end(), kHeld);
            // A positive slope shows that the helix was taken and not the bands.
            ASSERT_GT(Plying(result, plies, g, twistZ), 0.0);
            // Rows 0 and h - 1 carry the notches besides: there a pixel may
            // be its formula's word made a notch.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint16_t expected = ReferenceHelixPixel(plies, c.Thickness, c.TwistLength,
                                                                  w, h, x, y, twistZ, kHeld);
                    // The notch keeps the upper byte of the pixel it marks, so even a held pixel
                    // has a predictable notched form.
                    const uint16_t notch = uint16_t((expected & 0xFF00) | 1);
                    const bool edge = y == 0 || y == h - 1;
                    if (edge && result.At(x, y) == notch) continue;
                    ASSERT_EQ(result.At(x, y), expected) << x << "," << y << (twistZ ? " Z" : " S");
                }
        }
}

TEST(YarnRenderTest, OnePlyRainbowChangesColourOneColumnEarly) {
    TYarnData yarn = OnePly(ytRainbow, {3, 2});
    const YarnGeometry g = Geometry(yarn, 1, 50);
    yarn.CoreThickness = int16_t(g.ThicknessPx[0]);
    const YarnRenderResult r = Simulation(yarn, g, {}, Seeded(1));
    for (int y = r.CoreTop; y < r.CoreBottom; ++y)
        for (int x = 0; x < 50; ++x) {
            const int phase = x % 5;
            // Runs of 3 and 2 repeat every 5 columns. Unshifted, colour 1 would take phases 3 and
            // 4; one column early it takes 2 and 3, and phase 4 is already colour 0.
            EXPECT_EQ(ColourOf(r.Strip.At(x, y)), (phase == 2 || phase == 3) ? 1 : 0) << x;
        }
}

TEST(YarnRenderTest, RainbowWithoutLengthsKeepsItsFirstColour) {
    // Run lengths that add up to 0 leave no period to take a phase in.
    TYarnData yarn = OnePly(ytRainbow, {0, 0});
    const YarnGeometry g = Geometry(yarn, 1, 40);
    yarn.CoreThickness = int16_t(g.ThicknessPx[0]);
    const YarnRenderResult r = Simulation(yarn, g, {}, Seeded(1));
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(ColourOf(r.Strip.At(x, r.CoreTop)), 0);
}

TEST(YarnRenderTest, TwoPlyMelangeFillsTheCoreWithBothPlies) {
    TYarnData yarn;
    yarn.Dpi = 160;
    yarn.Infor.PlyCount = 2;
    yarn.Infor.Tpi = 5;
    yarn.Infor.CountValue = 2000;
    yarn.Infor.Children.resize(2);
    MakeLeaf(yarn.Infor.Children[0], ytMelange, 1000, {50, 50});
    MakeLeaf(yarn.Infor.Children[1], ytNormal, 1000, {});
    yarn.BuildGradeColors();
    const YarnGeometry g = Geometry(yarn, 2);
    yarn.CoreThickness = int16_t(g.ThicknessPx[0]);
    const YarnRenderResult r = Simulation(yarn, g, {}, Seeded(3));
    // Colours are numbered on through the plies: the melange has 0 and 1, the plain ply 2. Values
    // 0 and 1 are skipped because ColourOf would report them as colour 0 and hide a missing one.
    std::set<int> colours;
    for (int y = r.CoreTop; y < r.CoreBottom; ++y)
        for (int x = 0; x < 800; ++x)
            if (r.Strip.At(x, y) > 1) colours.insert(ColourOf(r.Strip.At(x, y)));
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2}));
}

TEST(YarnRenderTest, HostileGeometryIsHeldToTheStrip) {
    TYarnData yarn = OnePly();
    yarn.Infor.Tpi = 0; // counts as one twist an inch
    YarnGeometry g = Geometry(yarn, 1, 100000);
    // 160 dpi at one twist an inch.
    EXPECT_EQ(g.TwistLengthPx[0], 160);
    // Set after CalcThickness to reach Simulation unchecked: 5000 rows and a core of 300 against a
    // strip of 80, besides a width of 100000.
    g.ThicknessPx[0] = 5000;
    yarn.CoreThickness = 300;
    const YarnRenderResult r = Simulation(yarn, g, {}, Seeded(1));
    EXPECT_EQ(r.Strip.Width, kMaxStripWidth);
    EXPECT_EQ(r.Strip.Bytes.size(), size_t(kMaxStripWidth) * 80);
}

TEST(YarnRenderTest, PaletteNamesEveryShadeOfEveryColour) {
    TYarnData yarn = OnePly(ytMelange, {50, 50});
    std::array<uint32_t, 256> palette{};
    // Two colours end at strip value 15, so entry 200 belongs to none of them and must survive.
    palette[200] = 0x123456;
    SetStripPalette(yarn, palette);
    EXPECT_EQ(palette[1], 0xFFFFFFu);
    // Strip shades 0 to 6 correspond to GetShade(-3) to GetShade(3): the middle one, 3, is the
    // colour's shade 0.
    EXPECT_EQ(palette[StripValue(1, 3)], yarn.GradeColors[1].GetShade(0)->GetColorValue());
    EXPECT_EQ(palette[StripValue(0, 0)], yarn.GradeColors[0].GetShade(-3)->GetColorValue());
    EXPECT_EQ(palette[200], 0x123456u);
}

TEST(YarnRenderTest, StripValuesAreStoredAsColourAndShade) {
    // Stored values count 8 to a colour: 8 x colour + shade + 1. Strip value 16 is colour 2, shade
    // 0, stored as 17; empty and notch are both stored as 0.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}, {9, 9}, {16, 17}};
    for (const auto& [strip, stored] : cases)
        EXPECT_EQ(StoredPixelOf(strip), stored) << int(strip);
    // A picture 60 rows high sits at rows 10..69; one 100 high shows rows 10..89.
    EXPECT_EQ(StripRowOfStored(60), 10);
    EXPECT_EQ(StoredRowShown(100), 10);
    YarnStrip strip(4);
    // Row 10 of the strip is row 0 of a 60-row picture, so this pixel comes out at index 2.
    strip.At(2, 10) = 9;
    const std::vector<uint8_t> stored = StoredPixelsOfStrip(strip.Bytes.data(), 4, 4, 60);
    ASSERT_EQ(stored.size(), 240u);
    EXPECT_EQ(stored[2], 9);
    EXPECT_EQ(stored[3], 0);
    std::vector<uint16_t> dyed(2 * 80, 0x7FFF);
    dyed[39 * 2 + 1] = 0x001F; // a one-row picture sits at row 39
    const std::vector<uint8_t> two = StoredPixelsOfDyedStrip(dyed.data(), 2, 2, 1);
    // Words are stored low byte first. The filler 0x7FFF becomes 0x8000, while 0x001F keeps its
    // value.
    EXPECT_EQ(two, (std::vector<uint8_t>{0x00, 0x80, 0x1F, 0x00}));
}

namespace {

// The 64-bit FNV-1a hash: each byte is mixed in before the multiplication, which wraps modulo
// 2^64. The order of the bytes counts, so swapped pixels change the result too.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// A yarn of plies at a resolution, with hair; ply 0 of the given type at 4
// TPI, the rest plain at their own twist. One ply is the yarn itself.
TYarnData Plied(int16_t dpi, int plies, uint8_t firstType, double rootTpi, bool twistZ,
                double otherTpi) {
    TYarnData yarn;
    yarn.Dpi = dpi;
    // Comes first because MakeLeaf also sets ply count, twist and count, which the lines below
    // replace with the root's own.
    if (plies == 1) MakeLeaf(yarn.Infor, firstType, 600, {60, 40});
    yarn.Infor.PlyCount = uint8_t(plies);
    yarn.Infor.Tpi = rootTpi;
    yarn.Infor.TwistZ = uint8_t(twistZ);
    yarn.Infor.Hair = 1;
    yarn.Infor.CountValue = int16_t(600 * plies);
    yarn.Infor.Children.resize(plies == 1 ? 0 : size_t(plies));
    for (int i = 0; i < int(yarn.Infor.Children.size()); ++i) {
        TYarnInfor& ply = yarn.Infor.Children[size_t(i)];
        if (i == 0)
            MakeLeaf(ply, firstType, 600, {60, 40});
        else
            MakeLeaf(ply, ytNormal, 600, {});
        ply.Tpi = i == 0 ? 4 : otherTpi;
        // Twists alternate, with odd plies in Z, so that a yarn of several plies draws both
        // directions.
        ply.TwistZ = uint8_t(i % 2);
    }
    yarn.BuildGradeColors();
    return yarn;
}

} // namespace

// Whole strips as the first, per-pixel renderer drew them; the checksums
// were taken from it, and any faster renderer must match them byte for byte.
TEST(YarnRenderTest, FullStripsKeepEveryByte) {
    struct Case {
        int16_t Dpi;
        int Plies;
        uint8_t FirstType;
        double RootTpi;
        bool TwistZ;
        // A value of 4 equals the first ply's twist; another one gives plies of unlike twist
        // lengths.
        double OtherPlyTpi;
        uint64_t Expected;
    };
    const Case cases[] = {
        {160, 2, ytMelange, 5, false, 4, 0xae32134b9767a3c2ull}, // helix
        {480, 2, ytMelange, 5, false, 4, 0x1599ecc000a88635ull}, // helix
        {160, 2, ytMelange, 5, true, 4, 0xd0b86450450451b7ull},  // helix
        {480, 2, ytMelange, 5, true, 4, 0xbd452db03da576d0ull},  // helix
        {160, 3, ytRainbow, 3, false, 4, 0xd4f24a3c1382bf95ull}, // helix
        {480, 3, ytRainbow, 3, true, 4, 0x6cc1b3aa04206426ull},  // helix
        {160, 2, ytMelange, 5, false, 7, 0x105877c13db7f84dull}, // helix of plies of two twists
        {480, 3, ytRainbow, 3, true, 9, 0xe57ad043e356d35dull},  // helix of plies of two twists
        {160, 2, ytNormal, 20, false, 4, 0x21bfd0f23fad9445ull}, // side by side
        {480, 4, ytMelange, 12, true, 4, 0x214e1035a7e37985ull}, // side by side
        {160, 1, ytMelange, 5, false, 4, 0xa00c6be013594d04ull}, // one ply
        {480, 1, ytRainbow, 5, true, 4, 0x6e0cdde9e47ef699ull},  // one ply
    };
    for (const Case& c : cases) {
        TYarnData yarn = Plied(c.Dpi, c.Plies, c.FirstType, c.RootTpi, c.TwistZ, c.OtherPlyTpi);
        const YarnGeometry g = Geometry(yarn, c.Plies, kMaxStripWidth);
        // A thick yarn at 480 dpi may need more rows than the strip has, so the core is held to
        // the strip height.
        yarn.CoreThickness = int16_t(std::min(g.ThicknessPx[0], kYarnStripHeight));
        // Kept by pointer here instead of through Seeded, because its final state is compared
        // below.
        const auto seeded = std::make_shared<SeededRandom>(11);
        const YarnRenderResult r =
            Simulation(yarn, g, {}, [seeded](int n) { return (*seeded)(n); });
        EXPECT_EQ(Fnv1a(r.Strip.Bytes), c.Expected)
            << c.Dpi << " dpi, " << c.Plies << " plies, root " << c.RootTpi << " TPI";
        // The program's own sequence, stepped in place, draws the same
        // numbers and leaves the sequence where the calls one by one do.
        QbRandom::SetState(11);
        const YarnRenderResult own = Simulation(yarn, g, {}, ProgramYarnRandom());
        EXPECT_EQ(own.Strip.Bytes, r.Strip.Bytes) << c.Dpi << " dpi, " << c.Plies << " plies";
        EXPECT_EQ(QbRandom::State(), seeded->State) << c.Dpi << " dpi, " << c.Plies << " plies";
    }
}

/*
 * Checks what is drawn over a yarn strip of 80 rows with a centred core: random hair, stored or
 * remade fancy rows, and repeated yarn images. Random draws come from a function passed in, so the
 * tests use fixed answers or a seeded generator and can predict each pixel. In a strip byte, 1 is
 * empty and colour c with shade s is 2 + 7 * c + s, with s from 0 to 6.
 */
#include "YarnRender.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Answers each modulus from a fixed rule, so that a walk can be told ahead.
YarnRandom Fixed(std::function<int(int)> rule) {
    return [rule](int n) { return rule(n); };
}

// A strip whose core rows hold one colour shade, the rest empty.
YarnStrip Cored(int width, int core, uint8_t value = 2 + 3) {
    YarnStrip strip(width);
    const int top = (80 - core) / 2;
    for (int y = top; y < top + core; ++y)
        std::fill_n(strip.Row(y), width, value);
    return strip;
}

// Counts pixels above and below the core that hold a colour, which means a value above 1.
int Outside(const YarnStrip& strip, int core) {
    const int top = (80 - core) / 2;
    int n = 0;
    for (int y = 0; y < 80; ++y)
        if (y < top || y >= top + core)
            for (int x = 0; x < strip.Width; ++x)
                n += strip.At(x, y) > 1;
    return n;
}

} // namespace

TEST(YarnOverlayTest, NoHairWithoutLengthOrDensityOrFreeRows) {
    const struct {
        int Core, Length, Density;
    } cases[] = {{20, 0, 50}, {20, 50, 0}, {80, 100, 100}};
    // The third case has a core of 80 rows, which leaves no row free for hair despite full length
    // and density.
    for (const auto& c : cases) {
        YarnStrip strip = Cored(200, c.Core);
        DrawHair(strip, c.Core, c.Length, c.Density, false, Fixed([](int) { return 0; }));
        EXPECT_EQ(Outside(strip, c.Core), 0) << c.Core << " " << c.Length << " " << c.Density;
    }
}

TEST(YarnOverlayTest, HairLengthFollowsTheDrawnDivisor) {
    // Core of 20 rows, length 100: 30 / (1, 2 or 3) + 1 steps straight out.
    for (const auto& [divisor, steps] : {std::pair{0, 31}, {1, 16}, {2, 11}}) {
        // A strip one column wide has a single root column, so each hair is a plain vertical run.
        YarnStrip strip = Cored(1, 20);
        DrawHair(strip, 20, 100, 100, false, Fixed([divisor = divisor](int n) {
                     // The draw out of 3 is the divisor less one: a draw of 1 gives 30 / 2 + 1 =
                     // 16 steps, from row 30 up to row 14 and from row 49 down to row 65.
                     if (n == 3) return divisor;
                     if (n == 100) return 80; // straight out
                     return 0;
                 }));
        // Upwards from row 30 the hair reaches row 30 - steps (clipped at 0).
        int top = 30;
        while (top > 0 && strip.At(0, top - 1) > 1)
            --top;
        EXPECT_EQ(top, std::max(0, 30 - steps)) << divisor;
        int bottom = 49;
        while (bottom < 79 && strip.At(0, bottom + 1) > 1)
            ++bottom;
        EXPECT_EQ(bottom, std::min(79, 49 + steps)) << divisor;
    }
}

TEST(YarnOverlayTest, HairsStartEveryOneToFiveGapsOfTheDensity) {
    // The gap is 100 / density, and the draw out of 5, plus one, multiplies it. Density 20 with a
    // draw of 4 puts a root at every 25th column, starting at 0.
    for (const auto& [density, gap] : {std::pair{100, 1}, {20, 5}}) {
        for (const int draw : {0, 4}) {
            YarnStrip strip = Cored(300, 20);
            DrawHair(strip, 20, 10, density, false, Fixed([draw = draw](int n) {
                         if (n == 5) return draw;
                         if (n == 100) return 80;
                         return 0;
                     }));
            // Length 10: 4 steps straight up from row 30, so row 29 marks the roots.
            for (int x = 0; x < 300; ++x)
                EXPECT_EQ(strip.At(x, 29) > 1, x % ((draw + 1) * gap) == 0) << density << " " << x;
        }
    }
}

TEST(YarnOverlayTest, HairTakesTheColourOfItsRootAndAnyShade) {
    YarnStrip strip = Cored(100, 20, 2 + 7 * 4 + 5);
    // A fixed seed makes the sequence, and so the picture, the same on every run.
    uint32_t state = 5;
    DrawHair(strip, 20, 80, 60, false, [&state](int n) {
        state = state * 22695477u + 1u;
        return n > 0 ? int((state >> 16) & 0x7FFF) % n : 0;
    });
    ASSERT_GT(Outside(strip, 20), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (strip.At(x, y) > 1) {
                // The core value is 2 + 7 * 4 + 5 = 35. Dividing by 7 drops the shade, so hair may
                // differ in shade but must stay in colour 4.
                EXPECT_EQ((strip.At(x, y) - 2) / 7, 4);
            }
}

TEST(YarnOverlayTest, HairStepStaysWithinTwoTurnsAndZMirrorsX) {
    uint32_t state = 11;
    const YarnRandom random = [&state](int n) {
        state = state * 22695477u + 1u;
        return n > 0 ? int((state >> 16) & 0x7FFF) % n : 0;
    };
    int dir = 4, dx = 0, dy = 1;
    for (int i = 0; i < 500; ++i) {
        const int previous = dir;
        // The generator's state is kept so that the Z step below can replay exactly the draws of
        // the S step.
        const uint32_t before = state;
        HairStep(dx, dy, dir, false, random);
        // Directions run round a circle of eight, so the difference is brought into 0 to 7: going
        // from 7 to 1 counts as a turn of 2, and 6 or 7 are turns the other way.
        const int turn = ((dir - previous) % 8 + 8) % 8;
        EXPECT_TRUE(turn <= 2 || turn >= 6);
        // The same draws for a Z yarn give the mirrored step.
        state = before;
        int zdir = previous, zdx = 0, zdy = 0;
        HairStep(zdx, zdy, zdir, true, random);
        EXPECT_EQ(zdir, dir);
        // Only the sideways step changes sign; the direction itself is stored alike for both
        // twists.
        EXPECT_EQ(zdx, -dx);
        EXPECT_EQ(zdy, dy);
    }
}

TEST(YarnOverlayTest, ZHairIsTheMirrorOfSHairAboutItsRoot) {
    // Density 1 puts the roots 100 .. 500 columns apart, at multiples of 100;
    // colour draws leave the sequence alone so both walks draw alike.
    const auto draws = [] {
        // The state is shared through a pointer so that copies of the function continue one
        // sequence, while each call of draws() starts again at 21.
        auto state = std::make_shared<uint32_t>(21);
        return YarnRandom([state](int n) {
            if (n == 7) return 3;
            *state = *state * 22695477u + 1u;
            return n > 0 ? int((*state >> 16) & 0x7FFF) % n : 0;
        });
    };
    YarnStrip s = Cored(2000, 20), z = Cored(2000, 20);
    DrawHair(s, 20, 100, 1, false, draws());
    DrawHair(z, 20, 100, 1, true, draws());
    int pixels = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 2000; ++x)
            if ((y < 30 || y >= 50) && s.At(x, y) > 1) {
                // Rounds to the nearest multiple of 100, taken as the hair's root: column 120
                // belongs to root 100 and its mirror is column 80.
                const int root = (x + 50) / 100 * 100;
                const int mirrored = 2 * root - x;
                // Near the ends of the strip a mirrored column can fall outside it and has no
                // counterpart to compare.
                if (mirrored < 0 || mirrored >= 2000) continue;
                EXPECT_EQ(z.At(mirrored, y), s.At(x, y)) << x << "," << y;
                ++pixels;
            }
    // Guards against passing because hardly any hair was drawn to compare.
    EXPECT_GT(pixels, 50);
}

TEST(YarnOverlayTest, StoredRowsReachTheStripAsShadesOfTheirColour) {
    // A stored yarn 10 wide, 40 high, core 10: rows 0..15 and 24..39 outside.
    std::vector<uint8_t> stored(10 * 40, 0);
    for (int x = 0; x < 7; ++x)
        stored[size_t(2 * 10 + x)] = uint8_t(9 + x); // colour 1, shades 1..7
    // Stored bytes use eight values per colour and strip bytes seven, so this 17 must arrive as 2
    // + 7 * 2 = 16. For colour 1 both codings happen to give the same numbers.
    stored[size_t(39 * 10)] = 8 * 2 + 1;             // colour 2, shade 1
    YarnStrip strip = Cored(10, 10);
    DrawFancyStored(strip, 10, stored.data(), 10, 40);
    // Old top 15, new top 35: shift 20.
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(strip.At(x, 22), 9 + x);
    EXPECT_EQ(strip.At(7, 22), 1); // zero bytes leave the strip alone
    // Old bottom 25, new 45: row 39 goes to 59.
    EXPECT_EQ(strip.At(0, 59), 2 + 14);
}

TEST(YarnOverlayTest, RemadeFancyRowsKeepTheirDistanceFromTheCore) {
    // Earlier: core rows 30..49, hair 5 rows above and 3 below.
    YarnStrip earlier = Cored(40, 20);
    earlier.At(7, 25) = 9;
    earlier.At(8, 52) = 16;
    for (const int core : {30, 10}) {
        YarnStrip strip = Cored(40, core);
        // 30 and 50 bound the earlier core, the end exclusive. Rows above move with the top edge
        // and rows below with the bottom one: for a core of 10, row 25 goes to 30 and row 52 to
        // 47.
        DrawFancyImage(strip, core, earlier.Bytes.data(), 40, 40, 30, 50);
        const int top = (80 - core) / 2;
        EXPECT_EQ(strip.At(7, top - 5), 9) << core;
        EXPECT_EQ(strip.At(8, top + core + 2), 16) << core;
        // Just the two hair pixels may appear outside; for the thinner core, copied rows of the
        // earlier core would show up here.
        EXPECT_EQ(Outside(strip, core), 2) << core;
    }
}

TEST(YarnOverlayTest, SuperKeepsColouredPixelsOutsideTheCore) {
    const int width = 12, core = 20;
    std::vector<uint8_t> repeat(size_t(4) * 80, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 4; ++x)
            repeat[size_t(y * 4 + x)] = uint8_t(20 + x);
    YarnStrip snapshot = Cored(width, core);
    snapshot.At(3, 10) = 44; // hair
    snapshot.At(3, 35) = 44; // in the core: the repeat wins
    for (const bool super : {true, false}) {
        std::vector<uint8_t> target(size_t(width) * 80, 1);
        // Without a snapshot the repeat covers everything. Column 3 then reads 20 + 3 = 23, and
        // column 9 reads 21 because 9 % 4 = 1.
        RepeatYarnImage8(target.data(), width, width, repeat.data(), 4,
                         super ? snapshot.Bytes.data() : nullptr, width, core);
        EXPECT_EQ(target[size_t(10 * width + 3)], super ? 44 : 23);
        EXPECT_EQ(target[size_t(35 * width + 3)], 23);
        EXPECT_EQ(target[size_t(10 * width + 9)], 21);
    }
}

TEST(YarnOverlayTest, DyedRepeatTilesAcrossTheStrip) {
    std::vector<uint16_t> repeat(size_t(3) * 80);
    for (size_t i = 0; i < repeat.size(); ++i)
        repeat[i] = uint16_t(i);
    std::vector<uint16_t> target(size_t(10) * 80, 0x7FFF);
    // The target is 10 pixels wide in memory but the strip covers 8. Column 7 takes repeat column
    // 7 % 3 = 1, and columns 8 and 9 keep their fill value, which no repeat pixel has.
    RepeatYarnImage15(target.data(), 10, 8, repeat.data(), 3);
    EXPECT_EQ(target[size_t(5 * 10 + 7)], repeat[size_t(5 * 3 + 1)]);
    EXPECT_EQ(target[size_t(5 * 10 + 8)], 0x7FFF); // past the strip width
}

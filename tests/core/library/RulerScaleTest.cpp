/*
 * Checks the arithmetic of a ruler in dots, inches and centimetres. RulerStepFor turns a unit, a
 * resolution and a zoom into the width and value of one division, and RulerTicks then walks that
 * step from a start over a length in pixels. The same unit and zoom go to both calls. The
 * resulting ticks are compared by offset, division number, class and label, mostly at 160 dots per
 * inch, where the expected pixels can be worked out by hand.
 */
#include "RulerScale.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The offset is in pixels from the start of the band, while the division is counted from the
// ruler's origin, so the two part when the band is scrolled.
struct Expected {
    double offset;
    int64_t division;
    int32_t tickClass;
    const char* label; // null: no label
};

// Checks the listed ticks, found by their division.
void ExpectTicks(const std::vector<TRulerTick>& ticks, std::initializer_list<Expected> expected) {
    // Only the listed ticks are looked at: extra ones pass unnoticed, so tests that care about
    // those count the ticks or join the labels.
    for (const Expected& e : expected) {
        const auto t = std::find_if(ticks.begin(), ticks.end(),
                                    [&](const TRulerTick& k) { return k.Division == e.division; });
        // A failed assertion leaves this function alone, not the test that called it, and keeps
        // the end iterator from being read below.
        ASSERT_NE(t, ticks.end()) << "division " << e.division;
        EXPECT_NEAR(t->Offset, e.offset, 1e-9) << "division " << e.division;
        EXPECT_EQ(t->Class, e.tickClass) << "division " << e.division;
        EXPECT_EQ(t->Labelled, e.label != nullptr) << "division " << e.division;
        if (e.label) {
            EXPECT_EQ(t->Label, QString::fromLatin1(e.label)) << "division " << e.division;
        }
    }
}

// At 160 dots per inch an eighth is 160 / 8 = 20 pixels; at zoom 2 a sixty-fourth is 320 / 64 = 5.
// Dot values count in hundreds: ten dots are 0.1. A millimetre is 160 / 25.4 = 6.299 pixels.
TEST(RulerScale, StepsOfTheUnits) {
    struct Case {
        TUnit unit;
        int32_t dpi;
        double zoom;
        double pixels, value;
    } cases[] = {
        {uInch, 160, 1.0, 20.0, 1.0 / 8},         // eighths of an inch
        {uInch, 160, 2.0, 5.0, 1.0 / 64},         // 40 pixels is too wide: sixty-fourths
        {uDot, 160, 1.0, 10.0, 0.1},              // ten dots
        {uDot, 160, 4.0, 4.0, 0.01},              // one dot
        {uDot, 160, 0.5, 50.0, 1.0},              // a hundred dots
        {uCm, 160, 1.0, 6.2992125984251963, 0.1}, // millimetres
    };
    for (const Case& c : cases) {
        const TRulerStep s = RulerStepFor(c.unit, c.dpi, c.zoom, true);
        ASSERT_TRUE(s.Valid);
        EXPECT_NEAR(s.PixelsPerDivision, c.pixels, 1e-9) << int(c.unit) << " " << c.zoom;
        EXPECT_NEAR(s.DivisionValue, c.value, 1e-12) << int(c.unit) << " " << c.zoom;
    }
    EXPECT_EQ(RulerStepFor(uInch, 160, 1, true).TickDivisor, 3);
    EXPECT_EQ(RulerStepFor(uCm, 160, 1, true).TickDivisor, 4);
    // The strip ruler divides by 2.54; the band ruler multiplies.
    EXPECT_NEAR(RulerStepFor(uCm, 160, 1, false).PixelsPerDivision, 160 / 2.54 / 10, 1e-12);
}

// Whatever step comes out of a bad resolution or zoom, RulerTicks must accept it and return an
// empty list. A walk by a width of zero or NaN pixels could never get to 500. Dots are refused
// without a resolution too.
TEST(RulerScale, NothingToLoopOverWithoutAResolutionOrZoom) {
    for (TUnit unit : {uDot, uInch, uCm})
        for (auto [dpi, zoom] : {std::pair{0, 1.0},
                                 {160, 0.0},
                                 {-5, 1.0},
                                 {160, -1.0},
                                 {160, std::nan("")},
                                 {160, HUGE_VAL}}) {
            const TRulerStep s = RulerStepFor(unit, dpi, zoom, true);
            EXPECT_TRUE(RulerTicks(unit, s, 0, zoom, 500).empty()) << dpi << " " << zoom;
        }
}

TEST(RulerScale, InchTicksAndFractionLabels) {
    const TRulerStep s1 = RulerStepFor(uInch, 160, 1.0, true);
    ExpectTicks(RulerTicks(uInch, s1, 0, 1.0, 400), {{0, 0, 1, "0"},
                                                     {20, 1, 2, nullptr},
                                                     {40, 2, 2, nullptr},
                                                     {160, 8, 1, "1"},
                                                     {320, 16, 1, "2"}});
    const std::vector<TRulerTick> t1 = RulerTicks(uInch, s1, 0, 1.0, 400);
    // 400 / 20 gives divisions 0 to 19; the one at 400 itself is outside the band.
    EXPECT_EQ(t1.size(), 20u);
    // Zoom 2: labels every 40 pixels read in eighths; past one inch as mixed numbers.
    const TRulerStep s2 = RulerStepFor(uInch, 160, 2.0, true);
    // Divisions are now sixty-fourths, 5 pixels wide, so every eighth one is labelled. The last
    // label is division 72 at 360 pixels: 72 / 64 = 1 1/8.
    const std::vector<TRulerTick> t2 = RulerTicks(uInch, s2, 0, 2.0, 400);
    QStringList labels;
    for (const TRulerTick& t : t2)
        if (t.Labelled) labels << t.Label + "@" + QString::number(t.Offset);
    // Joining all the labels also proves that no other tick has one.
    EXPECT_EQ(labels.join(' '), "0@0 1/8@40 1/4@80 3/8@120 1/2@160 5/8@200 3/4@240 7/8@280 "
                                "1@320 1 1/8@360");
}

// Labels give hundreds of dots with two decimals, so division 10 reads differently at each zoom:
// 100 dots are "1.00", 10 dots "0.10" and 1000 dots "10.00".
TEST(RulerScale, DotTicksAtThreeZooms) {
    const TRulerStep z1 = RulerStepFor(uDot, 160, 1.0, true);
    ExpectTicks(
        RulerTicks(uDot, z1, 0, 1.0, 210),
        {{0, 0, 0, "0.00"}, {10, 1, 3, nullptr}, {50, 5, 2, nullptr}, {100, 10, 0, "1.00"}});
    const TRulerStep z4 = RulerStepFor(uDot, 160, 4.0, true);
    ExpectTicks(RulerTicks(uDot, z4, 0, 4.0, 100), {{0, 0, 0, "0.00"}, {4, 1, 3, nullptr}});
    const std::vector<TRulerTick> t4 = RulerTicks(uDot, z4, 0, 4.0, 100);
    // With a start of 0 the index of a tick is its division.
    EXPECT_EQ(t4[10].Label, "0.10");
    EXPECT_EQ(t4[20].Label, "0.20");
    const TRulerStep half = RulerStepFor(uDot, 160, 0.5, true);
    ExpectTicks(
        RulerTicks(uDot, half, 0, 0.5, 1100),
        {{0, 0, 0, "0.00"}, {50, 1, 3, nullptr}, {500, 10, 0, "10.00"}, {1000, 20, 0, "20.00"}});
}

// The weave designer counts its cells: the same ticks, labelled with the
// number of dots, at the designer's zooms of the normal view (16, 1) and
// of the detail views (10), also from a scrolled start.
TEST(RulerScale, CountedDotLabelsNameTheCell) {
    struct Case {
        double zoom;
        int32_t start;
        std::vector<std::pair<double, const char*>> labels; // offset, text
    } cases[] = {
        {16.0, 0, {{0, "0"}, {160, "10"}, {320, "20"}}},
        {10.0, 0, {{0, "0"}, {100, "10"}, {900, "90"}}},
        {10.0, 985, {{50, "990"}}},
        {1.0, 0, {{0, "0"}, {100, "100"}, {900, "900"}}},
    };
    for (const Case& c : cases) {
        const TRulerStep step = RulerStepFor(uDot, 160, c.zoom, false);
        std::vector<std::pair<double, QString>> labels;
        // The start is in dots, not pixels: from 985 at zoom 10, dot 990 lies (990 - 985) x 10 =
        // 50 pixels in.
        for (const TRulerTick& t : RulerTicks(uDot, step, c.start, c.zoom, 1000, TDotLabels::Count))
            if (t.Labelled) labels.emplace_back(t.Offset, t.Label);
        ASSERT_GE(labels.size(), c.labels.size()) << c.zoom;
        for (size_t i = 0; i < c.labels.size(); ++i) {
            const auto found = std::find_if(labels.begin(), labels.end(), [&](const auto& l) {
                return std::abs(l.first - c.labels[i].first) < 1e-6;
            });
            ASSERT_NE(found, labels.end()) << c.zoom << " at " << c.labels[i].first;
            EXPECT_EQ(found->second, c.labels[i].second) << c.zoom;
        }
    }
    // Centimetres and inches read the same either way.
    EXPECT_EQ(RulerLabel(uCm, 10, 0.1, TDotLabels::Count), "1.00");
    // The fraction is reduced: 12 eighths are one inch and 4/8, written 1/2.
    EXPECT_EQ(RulerLabel(uInch, 12, 0.125, TDotLabels::Count), "1 1/2");
    EXPECT_EQ(RulerLabel(uInch, 17, 0.125, TDotLabels::Count), "2 1/8");
    EXPECT_EQ(RulerLabel(uInch, 10, 0.125, TDotLabels::Count), "1 1/4");
}

TEST(RulerScale, StartInsideADivision) {
    // Start 35 at zoom 1 in dots: o = 3.5; w = 0 is skipped and the first
    // tick is division 4, half a division (5 pixels) in, short and bare.
    const TRulerStep s = RulerStepFor(uDot, 160, 1.0, true);
    ExpectTicks(RulerTicks(uDot, s, 35, 1.0, 100),
                {{5, 4, 3, nullptr}, {15, 5, 2, nullptr}, {25, 6, 3, nullptr}});
    const std::vector<TRulerTick> t = RulerTicks(uDot, s, 35, 1.0, 100);
    // The list begins at division 4, so index 6 holds division 10, at 65 pixels.
    EXPECT_EQ(t[6].Division, 10);
    EXPECT_EQ(t[6].Label, "1.00");
    // The band ends before its length.
    EXPECT_LT(t.back().Offset, 100);
}

TEST(RulerScale, CentimetreLabels) {
    const TRulerStep s = RulerStepFor(uCm, 160, 1.0, true);
    const std::vector<TRulerTick> t = RulerTicks(uCm, s, 0, 1.0, 200);
    // Guards the fixed index below; 200 / 6.299 leaves room for 32 ticks.
    ASSERT_GT(t.size(), 20u);
    EXPECT_EQ(t[10].Label, "1.00");
    EXPECT_NEAR(t[10].Offset, 62.992125984251963, 1e-9);
    // Division 15 is the half centimetre between two labels; 16 eighths are a whole inch.
    EXPECT_EQ(RulerTickClass(uCm, 15), 2);
    EXPECT_EQ(RulerTickClass(uInch, 16), 1);
}

} // namespace

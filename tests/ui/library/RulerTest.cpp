#include "Ruler.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A 200 x 100 frame ruler as the design window sets it up.
struct Frame {
    Frame() {
        ruler.resize(200, 100);
        ruler.SetCoordinateSystem(csBottomLeft);
    }
    TPRuler2D ruler;
};

// The pixels of a label's strokes inside an area.
int DarkPixels(const QImage& p, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(p.pixel(x, y)) < 128;
    return dark;
}

TEST(TPRuler2D, CreatedWithItsDefaults) {
    TPRuler2D ruler;
    EXPECT_EQ(ruler.size(), QSize(200, 200));
    EXPECT_EQ(ruler.DPI, 160);
    EXPECT_EQ(ruler.Thick, 24);
    EXPECT_EQ(ruler.AUnit, uDot);
    EXPECT_EQ(ruler.CoordinateSystem, csTopLeft);
    EXPECT_TRUE(ruler.Degree);
}

TEST(TPRuler2D, BottomLeftDotTicks) {
    Frame f;
    const QImage p = Picture(f.ruler);
    // Horizontal band at the bottom: ticks every 10 pixels from x = 24,
    // running down from its top edge (y 76): class 3 for 6 pixels, class
    // 2 for 12, class 0 across the band.
    EXPECT_EQ(p.pixel(94, 78), kBlack);
    EXPECT_EQ(p.pixel(94, 81), kBlack);
    EXPECT_EQ(p.pixel(94, 82), kWhite);
    EXPECT_EQ(p.pixel(74, 87), kBlack);
    EXPECT_EQ(p.pixel(74, 88), kWhite);
    EXPECT_EQ(p.pixel(124, 98), kBlack);
    EXPECT_EQ(p.pixel(99, 80), kWhite);
    // Vertical band: ticks up from y = 75 every 10 pixels, from its inner
    // edge (x 23) outwards.
    EXPECT_EQ(p.pixel(20, 45), kBlack);
    EXPECT_EQ(p.pixel(10, 45), kWhite);
    EXPECT_EQ(p.pixel(13, 25), kBlack); // class 2 at 50 dots reaches x 13
    EXPECT_EQ(p.pixel(12, 25), kWhite);
    // The corner keeps the face colour.
    EXPECT_EQ(p.pixel(5, 90), qRgb(240, 240, 240));
    // A label near the first long tick of each band.
    EXPECT_GT(DarkPixels(p, QRect(127, 80, 23, 20)), 5);
}

// Centimetre labels of two figures are wider than the band with the
// usual font: they are written smaller, whole inside the band, so that
// none runs under the body that lies beside it.
TEST(TPRuler2D, VerticalLabelsStayInsideTheirBand) {
    TPRuler2D ruler;
    ruler.resize(200, 1000);
    ruler.SetCoordinateSystem(csBottomLeft);
    ruler.SetUnit(uCm);
    ruler.SetStartY(1600); // 10 cm at the foot of the band
    const QImage p = Picture(ruler);
    const int t = ruler.Thick, h = 1000 - t;
    for (int y = 0; y < h; ++y)
        for (int x = t; x < 200; ++x)
            ASSERT_EQ(p.pixel(x, y), qRgb(240, 240, 240)) << x << "," << y;
    EXPECT_GT(DarkPixels(p, QRect(1, 0, t - 2, h)), 200); // ticks and labels
}

// Every label of the vertical band keeps one clear pixel around it from
// every tick: the labels are found as the dark pixels of the band drawn
// without ticks, the ticks as those that only the full band has.
TEST(TPRuler2D, VerticalLabelsKeepClearOfTheTicks) {
    struct Case {
        TUnit unit;
        double zoom;
        TCoordinateSystem system;
    } cases[] = {{uDot, 1.0, csBottomLeft}, {uCm, 1.0, csBottomLeft}, {uInch, 2.0, csBottomLeft},
                 {uInch, 1.0, csTopLeft},   {uCm, 2.0, csTopLeft},    {uDot, 4.0, csBottomLeft}};
    for (const Case& c : cases) {
        TPRuler2D ruler;
        ruler.resize(120, 700);
        ruler.SetCoordinateSystem(c.system);
        ruler.SetUnit(c.unit);
        ruler.SetZoom(c.zoom);
        const QImage full = Picture(ruler);
        ruler.SetDegree(false);
        const QImage labels = Picture(ruler);
        const int t = ruler.Thick;
        const int top = c.system == csTopLeft ? t : 0, bottom = top + 700 - t;
        const auto dark = [](const QImage& p, int x, int y) { return qGray(p.pixel(x, y)) < 128; };
        int labelPixels = 0;
        for (int y = top + 1; y < bottom - 1; ++y)
            for (int x = 1; x < t - 1; ++x) {
                if (!dark(labels, x, y)) continue;
                ++labelPixels;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        ASSERT_FALSE(dark(full, x + dx, y + dy) && !dark(labels, x + dx, y + dy))
                            << int(c.unit) << " zoom " << c.zoom << " at " << x << "," << y;
            }
        EXPECT_GT(labelPixels, 20) << int(c.unit) << " zoom " << c.zoom;
    }
}

TEST(TPRuler2D, WithoutDegreeOnlyLabels) {
    Frame f;
    f.ruler.SetDegree(false);
    const QImage p = Picture(f.ruler);
    EXPECT_EQ(p.pixel(94, 78), kWhite);
    EXPECT_EQ(p.pixel(20, 45), kWhite);
    EXPECT_GT(DarkPixels(p, QRect(127, 80, 23, 20)), 5);
}

TEST(TPRuler2D, FollowsScrollAndZoom) {
    Frame f;
    f.ruler.SetStartX(35); // the first tick is half a division in
    QImage p = Picture(f.ruler);
    EXPECT_EQ(p.pixel(29, 78), kBlack);
    EXPECT_EQ(p.pixel(24 + 5 + 10, 85), kBlack); // division 5: class 2
    f.ruler.SetStartX(0);
    f.ruler.SetZoom(4); // one dot a division, 4 pixels apart
    p = Picture(f.ruler);
    EXPECT_EQ(p.pixel(28, 78), kBlack);
    EXPECT_EQ(p.pixel(30, 78), kWhite);
}

TEST(TPRuler2D, NoResolutionOrZoomDrawsNoTicks) {
    Frame f;
    for (auto [dpi, zoom] : {std::pair{0, 1.0}, {160, 0.0}}) {
        f.ruler.SetUnit(uInch);
        f.ruler.SetDPI(dpi);
        f.ruler.SetZoom(zoom);
        const QImage p = Picture(f.ruler);
        for (int x = 30; x < 199; ++x)
            ASSERT_EQ(p.pixel(x, 78), kWhite) << x;
    }
}

TEST(TPRuler2D, MarkerFollowsThePointer) {
    Frame f;
    const QImage plain = Picture(f.ruler);
    f.ruler.PositionBar({50, 20});
    const QImage once = Picture(f.ruler);
    f.ruler.PositionBar({50, 20});
    EXPECT_EQ(Picture(f.ruler), once); // one marker, not two
    // The marker's pixels lie on x = 24 + 50 and y = 100 - 1 - 24 - 20.
    int changed = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (plain.pixel(x, y) != once.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(x == 74 || y == 55) << x << "," << y;
            }
    EXPECT_GT(changed, 10);
    EXPECT_EQ(f.ruler.HorizontalMarker({50, 20}), QLine(74, 75, 74, 99));
    EXPECT_EQ(f.ruler.VerticalMarker({50, 20}), QLine(0, 55, 23, 55));
    // A setter repaints the ruler and leaves no marker behind.
    f.ruler.SetZoom(2);
    EXPECT_FALSE(f.ruler.MarkerShown);
    f.ruler.SetZoom(1);
    EXPECT_EQ(Picture(f.ruler), plain);
}

TEST(TPRuler2D, MarkerRepaintsOnlyItsStrips) {
    Frame f;
    ShowAndSettle(f.ruler);
    PaintRecorder recorder(f.ruler);
    f.ruler.PositionBar({50, 20});
    Settle();
    f.ruler.PositionBar({60, 30});
    Settle();
    ASSERT_GE(recorder.count, 1);
    const QRegion strips = QRegion(QRect(72, 0, 15, 100)) + QRegion(QRect(0, 43, 200, 14));
    EXPECT_TRUE((recorder.painted - strips).isEmpty());
}

TEST(TPRuler2D, TopLeftAndBottomRightBands) {
    TPRuler2D ruler;
    ruler.resize(200, 100);
    QImage p = Picture(ruler);          // top-left
    EXPECT_EQ(p.pixel(94, 21), kBlack); // from the inner edge (23) up
    EXPECT_EQ(p.pixel(94, 17), kWhite);
    EXPECT_EQ(p.pixel(20, 54), kBlack); // y = 24 + 30
    ruler.SetCoordinateSystem(csBottomRight);
    p = Picture(ruler);
    EXPECT_EQ(p.pixel(176 - 70, 78), kBlack); // x = W - T - 70
    EXPECT_EQ(p.pixel(179, 45), kBlack);      // vertical band on the right
}

TEST(TRuler, StripTicksAndMarker) {
    TRuler ruler;
    EXPECT_EQ(ruler.size(), QSize(200, 20));
    QImage p = Picture(ruler);
    EXPECT_EQ(p.pixel(70, 16), kBlack); // class 3 down to 15
    EXPECT_EQ(p.pixel(70, 12), kWhite);
    EXPECT_EQ(p.pixel(50, 12), kBlack); // class 2 down to 10
    EXPECT_EQ(p.pixel(100, 19), kBlack);
    ruler.PositionBar(73);
    const QImage marked = Picture(ruler);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (marked.pixel(x, y) != p.pixel(x, y)) {
                ++changed;
                EXPECT_EQ(x, 73);
            }
    EXPECT_GT(changed, 0);
    ruler.SetVisible(false);
    EXPECT_FALSE(ruler.MarkerShown);
    EXPECT_FALSE(ruler.GetVisible());
    ruler.SetOrientations(soBVert);
    ruler.resize(20, 200);
    p = Picture(ruler);
    EXPECT_EQ(p.pixel(16, 199 - 70), kBlack);
    ruler.SetZoom(0);
    p = Picture(ruler); // no zoom: no ticks, and no hang
    EXPECT_EQ(p.pixel(16, 199 - 70), kWhite);
}

} // namespace

#include "ControlEvents.h"
#include "PCMY.h"
#include "PHLS.h"
#include "Tclrutil.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(PCMYTest, ColourSetsTheThreeValues) {
    TPCMY picker; // 300 x 150
    SignalCount color(&picker, &TPCMY::OnColorChange);
    SignalCount cyan(&picker, &TPCMY::OnCyanChange);
    picker.SetColor(0xFFFFFF); // white, as it starts: nothing changes
    EXPECT_EQ(color.count(), 0);
    EXPECT_EQ(picker.Text(TPCMY::Cyan), "0%");

    picker.SetColor(0x000000);
    EXPECT_EQ(picker.GetCyan(), 255);
    EXPECT_EQ(picker.GetMagenta(), 255);
    EXPECT_EQ(picker.GetYellow(), 255);
    EXPECT_EQ(picker.Text(TPCMY::Yellow), "100%");
    EXPECT_EQ(color.count(), 1);
    EXPECT_EQ(cyan.count(), 1);

    picker.SetColor(PackRGB(127, 255, 0)); // COLORREF
    EXPECT_EQ(picker.GetCyan(), 128);
    EXPECT_EQ(picker.Text(TPCMY::Cyan), "50%");
    EXPECT_EQ(picker.GetMagenta(), 0);
    EXPECT_EQ(picker.GetYellow(), 255);

    picker.SetCyan(300);
    picker.SetCyan(-1);
    EXPECT_EQ(picker.GetCyan(), 128);
    picker.SetMagenta(51);
    EXPECT_EQ(picker.Text(TPCMY::Magenta), "20%");
    EXPECT_EQ(picker.Color(), PackRGB(127, 204, 0));
}

TEST(PCMYTest, DraggingABar) {
    TPCMY picker;
    // Horizontal: u = 18, the cyan bar (5, 0)-(295, 36), slider 290 long.
    EXPECT_EQ(picker.BarRect(TPCMY::Cyan), QRect(QPoint(5, 0), QPoint(294, 35)));
    EXPECT_EQ(picker.SliderLength(), 290);
    SignalCount cyan(&picker, &TPCMY::OnCyanChange);
    Move(&picker, QPoint(100, 10)); // no drag: the event fires, nothing changes
    EXPECT_EQ(picker.GetCyan(), 0);
    EXPECT_EQ(cyan.count(), 1);

    Press(&picker, QPoint(100, 10));
    EXPECT_TRUE(picker.Dragging(TPCMY::Cyan));
    Move(&picker, QPoint(400, 10), Qt::LeftButton); // far right: kept at the end
    EXPECT_EQ(picker.GetCyan(), 255);
    EXPECT_EQ(picker.Color() & 0xFF, 0u); // no red left
    Move(&picker, QPoint(150, 10), Qt::LeftButton);
    EXPECT_EQ(picker.GetCyan(), 145 * 255 / 290);
    // The drag stays with its bar: the magenta bar is not moved.
    Move(&picker, QPoint(150, 70), Qt::LeftButton);
    EXPECT_EQ(picker.GetMagenta(), 0);
    Release(&picker, QPoint(150, 70));
    EXPECT_FALSE(picker.Dragging(TPCMY::Cyan));
    Move(&picker, QPoint(20, 10));
    EXPECT_EQ(picker.GetCyan(), 145 * 255 / 290);

    // Painted: cyan up to the fill end, white beyond, the text ANDed on.
    picker.SetCyan(128);
    const QImage image = Painted(&picker);
    const int end = picker.GetLength(128); // 128 x 290 div 255 + 5 = 150
    EXPECT_EQ(end, 150);
    EXPECT_EQ(Probe(image, 10, 3), 0x00FFFFu);
    EXPECT_EQ(Probe(image, end - 1, 3), 0x00FFFFu);
    EXPECT_EQ(Probe(image, end, 3), 0xFFFFFFu);
    EXPECT_EQ(Probe(image, 280, 3), 0xFFFFFFu);
    bool dark = false;
    for (int x = 130; x < 170; ++x)
        for (int y = 10; y < 26; ++y)
            dark |= qGray(image.pixel(x, y)) < 60;
    EXPECT_TRUE(dark) << "the percentage is drawn on the bar";
}

// A click on a gauge sets it where it lands; no drag is needed.
TEST(PCMYTest, AClickSetsTheBarUnderThePointer) {
    TPCMY picker;
    SignalCount colour(&picker, &TPCMY::OnColorChange);
    Click(&picker, QPoint(150, 10)); // the cyan bar, 145 along its 290
    EXPECT_EQ(picker.GetCyan(), 145 * 255 / 290);
    EXPECT_EQ(picker.GetMagenta(), 0);
    EXPECT_GE(colour.count(), 1);
    Click(&picker, QPoint(295, 70)); // the magenta bar's far end
    EXPECT_EQ(picker.GetMagenta(), 255);
    EXPECT_EQ(picker.GetCyan(), 145 * 255 / 290);
    Click(&picker, QPoint(150, 45)); // between the bars: nothing
    EXPECT_EQ(picker.GetCyan(), 145 * 255 / 290);
    EXPECT_EQ(picker.GetMagenta(), 255);
}

TEST(PCMYTest, VerticalBarsCountFromTheBottom) {
    TPCMY picker;
    picker.SetCMYKind(Vertical);
    // u = 37; bars 5 to 145, slider 140 long.
    EXPECT_EQ(picker.BarRect(TPCMY::Yellow), QRect(QPoint(222, 5), QPoint(295, 144)));
    Press(&picker, QPoint(250, 100));
    Move(&picker, QPoint(250, 0), Qt::LeftButton); // top: full
    EXPECT_EQ(picker.GetYellow(), 255);
    Move(&picker, QPoint(250, 145), Qt::LeftButton); // bottom: none
    EXPECT_EQ(picker.GetYellow(), 0);
    Release(&picker, QPoint(250, 145));
    picker.SetYellow(255);
    const QImage image = Painted(&picker);
    EXPECT_EQ(Probe(image, 224, 8), 0xFFFF00u);
}

// A picker too small for its sliders takes no value and does not divide by
// nothing.
TEST(PCMYTest, TinyPicker) {
    TPCMY picker;
    picker.resize(8, 8);
    Press(&picker, QPoint(5, 0));
    Move(&picker, QPoint(6, 0), Qt::LeftButton);
    EXPECT_EQ(picker.GetCyan(), 0);
    picker.SetCMYKind(Vertical);
    Press(&picker, QPoint(0, 5));
    Move(&picker, QPoint(0, 6), Qt::LeftButton);
    Painted(&picker);
}

TEST(PHLSTest, ValuesClampAndMakeTheColour) {
    TPHLS picker;
    SignalCount hue(&picker, &TPHLS::OnHueChange);
    picker.SetHue(361);
    EXPECT_EQ(picker.Hue(), 359);
    picker.SetHue(360);
    EXPECT_EQ(picker.Hue(), 360);
    picker.SetHue(-5);
    EXPECT_EQ(picker.Hue(), 0);
    EXPECT_EQ(hue.count(), 3);
    picker.SetLig(150);
    EXPECT_EQ(picker.Lig(), 100);
    picker.SetSat(-3);
    EXPECT_EQ(picker.Sat(), 0);

    picker.SetHue(0);
    picker.SetLig(50);
    picker.SetSat(100);
    EXPECT_EQ(picker.ColorValue(), 0xFF0000u); // pure red
    EXPECT_EQ(picker.Color(), 0x0000FFu);

    picker.SetColor(PackRGB(0, 0, 255));
    EXPECT_EQ(picker.Hue(), 240);
    EXPECT_EQ(picker.Lig(), 50);
    EXPECT_EQ(picker.Sat(), 100);
    // A grey keeps the hue and has no saturation.
    picker.SetColor(PackRGB(128, 128, 128));
    EXPECT_EQ(picker.Hue(), 240);
    EXPECT_EQ(picker.Sat(), 0);
    EXPECT_EQ(picker.Lig(), 50);
    picker.SetColor(0);
    EXPECT_EQ(picker.Lig(), 0);
    // The same colour again still tells every listener.
    SignalCount color(&picker, &TPHLS::OnColorChange);
    picker.SetColor(0);
    EXPECT_EQ(color.count(), 1);
}

// The HLS conversion agrees with Python's colorsys for the picker's colours.
TEST(PHLSTest, ColoursAgreeWithColorsys) {
    TPHLS picker;
    picker.SetHue(200);
    picker.SetLig(30);
    picker.SetSat(80);
    const uint32_t v = picker.ColorValue();
    QProcess python;
    python.start("python3",
                 {"-c", "import colorsys; r,g,b = colorsys.hls_to_rgb(200/360, 0.3, 0.8);"
                        "print(int(r*255), int(g*255), int(b*255))"});
    ASSERT_TRUE(python.waitForFinished(10000));
    const QStringList rgb = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
    ASSERT_EQ(rgb.size(), 3);
    EXPECT_NEAR(int(v >> 16), rgb[0].trimmed().toInt(), 1);
    EXPECT_NEAR(int((v >> 8) & 0xFF), rgb[1].trimmed().toInt(), 1);
    EXPECT_NEAR(int(v & 0xFF), rgb[2].trimmed().toInt(), 1);
}

TEST(PHLSTest, PickingOnTheDiscAndTheLightnessBar) {
    TPHLS picker;
    picker.resize(210, 90); // u = 30, disc radius 44 around (44, 44)
    ASSERT_EQ(picker.Radius(), 44);
    EXPECT_EQ(picker.LightnessRect(), QRect(120, 0, 90, 90));
    SignalCount sat(&picker, &TPHLS::OnSatChange);
    Press(&picker, QPoint(44 + 22, 44)); // right of the centre, half way
    EXPECT_EQ(picker.Hue(), 0);
    EXPECT_EQ(picker.Sat(), 50);
    EXPECT_EQ(sat.count(), 1);
    Press(&picker, QPoint(44, 0)); // straight up, at the rim
    EXPECT_EQ(picker.Hue(), 90);
    EXPECT_EQ(picker.Sat(), 100);
    Press(&picker, QPoint(44, 44));
    EXPECT_EQ(picker.Hue(), 180);
    EXPECT_EQ(picker.Sat(), 0);
    // Only a move with the left button held picks.
    Move(&picker, QPoint(88, 44));
    EXPECT_EQ(picker.Hue(), 180);
    Move(&picker, QPoint(88, 44), Qt::LeftButton);
    EXPECT_EQ(picker.Hue(), 0);
    EXPECT_EQ(picker.Sat(), 100);

    Press(&picker, QPoint(150, 22)); // a quarter down the bar of 88
    EXPECT_EQ(picker.Lig(), 75);
    EXPECT_EQ(picker.ColorValue(), HlsToRgbValue(0, 0.75, 1.0));

    // The disc shows the hue around its centre at lightness 0.5.
    const QImage image = Painted(&picker);
    EXPECT_EQ(Probe(image, 80, 44), HlsToRgbValue(0, 0.5, 36.0 / 44.0) & 0xFFFFFF);
    const QRgb up = image.pixel(44, 10);
    EXPECT_GT(qGreen(up), 200); // hue 90: yellow-green
    EXPECT_LT(qBlue(up), 100);

    picker.SetHLSKind(VSeparation);
    picker.resize(90, 210);
    EXPECT_EQ(picker.LightnessRect(), QRect(0, 120, 90, 90));

    // After a change of layout the ring is drawn, not the disc painted before.
    picker.SetHLSKind(Union);
    picker.resize(104, 104);
    EXPECT_EQ(Probe(Painted(&picker), 52 + 45, 52), HlsToRgbValue(0, 0.5, 1.0));
}

TEST(PHLSTest, UnionRingAndTriangle) {
    TPHLS picker;
    picker.SetHLSKind(Union);
    picker.resize(104, 104); // side 100, R 50, r 40, centre (52, 52)
    SignalCount hue(&picker, &TPHLS::OnHueChange);
    Press(&picker, QPoint(52 + 45, 52)); // on the ring
    EXPECT_EQ(picker.Hue(), 0);
    EXPECT_EQ(hue.count(), 1);
    Move(&picker, QPoint(52, 52 - 45), Qt::LeftButton);
    EXPECT_EQ(picker.Hue(), 90);
    // A hue drag does not change lightness and saturation in the triangle,
    // though its events fire.
    SignalCount lig(&picker, &TPHLS::OnLigChange);
    const int ligBefore = picker.Lig();
    Move(&picker, QPoint(52, 80), Qt::LeftButton);
    EXPECT_EQ(picker.Lig(), ligBefore);
    EXPECT_EQ(lig.count(), 1);

    // A press in the triangle: the apex is the pure colour of the hue.
    Press(&picker, QPoint(52, 91)); // just inside the inner circle
    EXPECT_EQ(picker.Lig(), 50);
    EXPECT_EQ(picker.Sat(), 98); // 59 x 100 div 60
    EXPECT_EQ(picker.Hue(), 90);
    Move(&picker, QPoint(52 - 34, 32), Qt::LeftButton); // the white corner
    EXPECT_EQ(picker.Lig(), 100);
    EXPECT_EQ(picker.Sat(), 0);
    // ... and the ring does not turn during a triangle drag.
    Move(&picker, QPoint(52 + 45, 52), Qt::LeftButton);
    EXPECT_EQ(picker.Hue(), 90);

    const QImage image = Painted(&picker);
    const QRgb ring = image.pixel(52 + 45, 52); // hue 0 at full saturation
    EXPECT_EQ(ring & 0xFFFFFF, HlsToRgbValue(0, 0.5, 1.0));
    picker.resize(6, 6); // no triangle: nothing divided by nothing
    Press(&picker, QPoint(3, 3));
    Painted(&picker);
}

} // namespace

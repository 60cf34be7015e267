/*
 * Checks the yarn model in memory: conversion between yarn count and thickness, the seven shades
 * made from each colour, copying and emptying of the component tree, and drawing of the pixel
 * strip. Colours in the tree are numbered depth first into a grade table, and an undyed pixel code
 * picks a grade and a shade from that table, while dyed pixels carry their colour themselves. The
 * shade offsets are shared by the whole program, so tests that change them restore them through
 * ShadeOffsetsGuard. Drawing is checked by reading back single canvas pixels, both inside the
 * strip and around it.
 */
#include "Yarn.h"

#include "IniFile.h"
#include "TestEnvironment.h"
#include "YarnTestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace yarntest;

namespace {

// Puts the program-wide shade offsets back after a test changed them.
class ShadeOffsetsGuard {
public:
    ShadeOffsetsGuard() : saved_(YarnBrightnessOffsets) {}
    // Running in the destructor puts the offsets back even when an ASSERT leaves the test early.
    // The guard must be created before the first change, or it would save the changed values.
    ~ShadeOffsetsGuard() { YarnBrightnessOffsets = saved_; }

private:
    std::array<double, kYarnShadeCount> saved_;
};

// The fill differs from white and from the yarn colours in these tests, so a pixel that still has
// it was not drawn on, whereas an empty yarn pixel shows white.
QImage Canvas(int w, int h, QRgb fill = qRgb(1, 2, 3)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

} // namespace

TEST(YarnCountSystems, RowsOfTheSixSystemsAndNoOthers) {
    struct Case {
        uint8_t byte;
        // Bytes 0x00 and 0x01 are rows 0 and 1, and 0x80 to 0x83 follow as rows 2 to 5. -1 means
        // there is no such system, so it must be checked before it is used as an index.
        int row;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0x02, -1}, {0x7F, -1}, {0x80, 2},
                 {0x81, 3}, {0x82, 4}, {0x83, 5},  {0x84, -1}, {0xFF, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(YarnCountSystemRow(c.byte), c.row) << int(c.byte);
    EXPECT_STREQ(YarnCountSystems[0].Name, "Vor");
    EXPECT_STREQ(YarnCountSystems[4].Name, "Y.S.W.");
    EXPECT_EQ(YarnCountSystems[1].Factor, 2036.0);
    EXPECT_EQ(YarnCountSystems[5].Factor, 16.7);
}

TEST(YarnCountSystems, ThicknessFromCountAndBack) {
    // 160 x sqrt(30) / (678.6 x 0.4) and 160 / (sqrt(30) x 28 x 0.4).
    EXPECT_NEAR(CountToThickness(160, 30, 0x00, 0.4), 3.2285, 1e-4);
    EXPECT_NEAR(CountToThickness(160, 30, 0x80, 0.4), 2.6082, 1e-4);
    for (uint8_t system : {0x00, 0x01, 0x80, 0x81, 0x82, 0x83}) {
        // The count depends on thickness times factor, so a thickness of 1 with the factor 0.4 x t
        // stands for a thickness of t with the factor 0.4. This brings the exact fractional
        // thickness into the inverse.
        const double t = CountToThickness(300, 40, system, 0.4);
        ASSERT_GT(t, 0.0);
        // The inverse of an exact thickness gives the count again.
        const double count = ThicknessToCount(300, 1, system, 0.4 * t);
        EXPECT_NEAR(count, 40.0, 1e-9) << int(system);
    }
    // Thicker yarns: a larger direct count, a smaller indirect one.
    EXPECT_GT(ThicknessToCount(160, 6, 0x00, 0.4), ThicknessToCount(160, 3, 0x00, 0.4));
    // The count goes with the square of the thickness: from 3 to 6 a direct count becomes four
    // times as large and an indirect one a quarter.
    EXPECT_LT(ThicknessToCount(160, 6, 0x80, 0.4), ThicknessToCount(160, 3, 0x80, 0.4));
}

// Zero is the answer for input that has no result, so callers can test for it instead of meeting
// an infinity or NaN. The NaN factor needs its own case, because a comparison such as "factor <=
// 0" is false for it.
TEST(YarnCountSystems, InputsWithoutAThicknessGiveZero) {
    EXPECT_EQ(CountToThickness(160, 0, 0x80, 0.4), 0.0);
    EXPECT_EQ(CountToThickness(160, -5, 0x00, 0.4), 0.0);
    EXPECT_EQ(CountToThickness(160, 30, 0x02, 0.4), 0.0);
    EXPECT_EQ(CountToThickness(160, 30, 0x80, 0.0), 0.0);
    EXPECT_EQ(CountToThickness(160, 30, 0x80, std::nan("")), 0.0);
    EXPECT_EQ(CountToThickness(0, 30, 0x80, 0.4), 0.0);
    EXPECT_EQ(ThicknessToCount(160, 0, 0x80, 0.4), 0.0);
    EXPECT_EQ(ThicknessToCount(160, 3, 0x85, 0.4), 0.0);
    EXPECT_EQ(ThicknessToCount(0, 3, 0x80, 0.4), 0.0);
}

TEST(YarnProgramValues, BuiltInValuesAndTheSettingsFile) {
    ShadeOffsetsGuard guard;
    EXPECT_EQ(ThicknessFactor, 0.4);
    const auto defaults = DefaultYarnBrightnessOffsets();
    EXPECT_NEAR(defaults[0], -0.03, 1e-12);
    EXPECT_NEAR(defaults[3], 0.0, 1e-12);
    EXPECT_NEAR(defaults[6], 0.03, 1e-12);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("status.ini"));
    // Key 6 is written with a decimal comma and must still be read as 0.25. Key 1 is absent from
    // the file, and its offset stays at -0.02.
    WriteTestFile(path, "[YarnBrightness]\r\n0=-0.1\r\n6=0,25\r\n");
    TIniFile ini(path);
    LoadYarnBrightnessOffsets(ini);
    EXPECT_NEAR(YarnBrightnessOffsets[0], -0.1, 1e-12);
    EXPECT_NEAR(YarnBrightnessOffsets[1], -0.02, 1e-12);
    EXPECT_NEAR(YarnBrightnessOffsets[6], 0.25, 1e-12);
}

TEST(TGradeColor, ShadesFollowTheProgramOffsets) {
    ShadeOffsetsGuard guard;
    TGradeColor grade;
    TColorData base;
    base.SetUserColor(7, 3, 40, 120, 200, QStringLiteral("sky.fcr"), QStringLiteral("sky"));
    grade.SetColor(base, 17);
    EXPECT_EQ(grade.ColorNumber, 17);
    // Shade 0 is the given colour itself and not one converted to lightness and back, which could
    // change it by rounding and would lose the name.
    EXPECT_TRUE(*grade.GetShade(0) == base); // every field, the name too
    double h0, l0, s0;
    RgbToHls(40, 120, 200, h0, l0, s0);
    for (int shade = -3; shade <= 3; ++shade) {
        const TColorData* c = grade.GetShade(shade);
        double h, l, s;
        RgbToHls(c->R(), c->G(), c->B(), h, l, s);
        // Shades -3 to 3 use offsets 0 to 6. The base lightness is (200 + 40) / 2 / 255, about
        // 0.471, so shade -3 lies near 0.441. The tolerance of 1/255 covers the rounding of the
        // channels to whole numbers.
        EXPECT_NEAR(l, l0 + YarnBrightnessOffsets[size_t(shade + 3)], 1.0 / 255) << shade;
        EXPECT_NEAR(h, h0, 1.5) << shade;
    }
    EXPECT_EQ(grade.GetShade(-4), nullptr);
    EXPECT_EQ(grade.GetShade(4), nullptr);

    // Other offsets give other shades.
    YarnBrightnessOffsets[0] = -0.3;
    // SetColor is called again so that the shades are made with the changed offset.
    grade.SetColor(base, 0);
    double h, l, s;
    RgbToHls(grade.GetShade(-3)->R(), grade.GetShade(-3)->G(), grade.GetShade(-3)->B(), h, l, s);
    EXPECT_NEAR(l, l0 - 0.3, 1.0 / 255);
}

// Takes no guard because it changes nothing, but it relies on the built-in offsets: (255 + 250) /
// 2 / 255 is about 0.9902, and the 0.01 of shade +1 just takes it past 1.
TEST(TGradeColor, LightnessIsKeptWithinZeroAndOne) {
    TGradeColor grade;
    // Lightness 0.99: shades +1 ... +3 are white.
    grade.SetColor(Rgb(255, 250, 250), 0);
    for (int shade = 1; shade <= 3; ++shade)
        EXPECT_EQ(grade.GetShade(shade)->GetColorValue(), 0xFFFFFFu) << shade;
    grade.SetColor(Rgb(0, 0, 0), 0);
    for (int shade = -3; shade <= -1; ++shade)
        EXPECT_EQ(grade.GetShade(shade)->GetColorValue(), 0u) << shade;
}

TEST(TYarnInfor, AssignCopiesColoursAndRenumbersPairsButNoChildren) {
    TYarnInfor source;
    source.SetHeaderByte(0xD2); // Rainbow, 2 plies, Z, hair
    source.CountValue = 40;
    source.Tpi = 7.5;
    source.Colors = {Rgb(1, 2, 3), Rgb(4, 5, 6)};
    source.Pairs = {{3, 40}, {7, 60}};
    source.Children.resize(2);
    TYarnInfor copy;
    // The target starts with a colour of its own, so a copy that added to the list instead of
    // replacing it would end with three colours.
    copy.Colors = {Rgb(9, 9, 9)};
    copy.Assign(source);
    EXPECT_EQ(copy.HeaderByte(), 0xD2);
    EXPECT_EQ(copy.YarnType, ytRainbow);
    EXPECT_EQ(copy.PlyCount, 2);
    EXPECT_EQ(copy.TwistZ, 1);
    EXPECT_EQ(copy.Hair, 1);
    EXPECT_EQ(copy.CountValue, 40);
    EXPECT_EQ(copy.Tpi, 7.5);
    ASSERT_EQ(copy.ColorCount(), 2);
    EXPECT_EQ(copy.Colors[1].GetColorValue(), 0x040506u);
    // The first number of each pair becomes its position, 3 and 7 turning into 0 and 1, while the
    // second is kept.
    EXPECT_EQ(copy.Pairs, (std::vector<InforPair>{{0, 40}, {1, 60}}));
    // The ply count of 2 is copied although the components are not. The copy therefore needs its
    // components added before it is a complete plied yarn.
    EXPECT_TRUE(copy.Children.empty());
}

TEST(TYarnData, FreeYarnInforKeepsTheHeaderFields) {
    TYarnData y = MakeTwoPlyYarn();
    TYarnData::FreeYarnInfor(y.Infor);
    EXPECT_EQ(y.Infor.ColorCount(), 0);
    EXPECT_EQ(y.Infor.PairCount(), 0);
    EXPECT_TRUE(y.Infor.Children.empty());
    // The ply count stays at 2 with no components left, so after this call the header no longer
    // tells how many children there are.
    EXPECT_EQ(y.Infor.PlyCount, 2);
    EXPECT_EQ(y.Infor.TwistZ, 1);
    EXPECT_EQ(y.Infor.CountValue, 30);
    EXPECT_EQ(y.Infor.Tpi, 12.5);
}

TEST(TYarnData, GradeColoursFollowTheTreeDepthFirst) {
    TYarnData y = MakeTwoPlyYarn();
    ASSERT_EQ(y.GradeCount(), 5);
    EXPECT_EQ(TYarnData::GetColorCount(y.Infor, 0), 5);
    // The second argument is the number to start counting from, so the five colours give 4 + 5 =
    // 9. This is how the components get consecutive grade numbers.
    EXPECT_EQ(TYarnData::GetColorCount(y.Infor, 4), 9);
    EXPECT_EQ(y.Infor.Children[0].FirstGrade, 0);
    EXPECT_EQ(y.Infor.Children[1].FirstGrade, 3);
    EXPECT_EQ(y.GradeColors[2].GetShade(0)->GetColorValue(), 0x0A0AC8u);
    EXPECT_EQ(y.GradeColors[4].GetShade(0)->GetColorValue(), 0x00FAFAu);
    EXPECT_EQ(y.GradeColors[4].ColorNumber, 0);

    // A tree without colours has no table.
    TYarnData bare;
    bare.Infor.PlyCount = 2;
    bare.Infor.Children.resize(2);
    bare.BuildGradeColors();
    EXPECT_EQ(bare.GradeCount(), 0);
}

TEST(TYarnDataDraw, UndyedCodesDrawTheirShades) {
    TYarnData y = MakeTwoPlyYarn();
    y.StripWidth = 3;
    y.StripHeight = 1;
    // A code is (grade << 3) + shade + 4: 0x1B is 27 = 24 + 3, and 0x24 is 36 = 32 + 4. The 3 x 1
    // strip is drawn at (1, 1) on a 5 x 3 canvas to leave a border that shows any drawing outside
    // it.
    y.Pixels = {0x1B, 0x00, 0x24};
    QImage canvas = Canvas(5, 3);
    y.Draw(canvas, nullptr, 1, 1, 100);
    // 0x1B: grade 3, shade -1; 0x24: grade 4, shade 0; 0 white.
    EXPECT_EQ(canvas.pixel(1, 1) & 0xFFFFFF,
              SwapRedBlue(y.GradeColors[3].GetShade(-1)->GetCOLORREF()));
    EXPECT_EQ(canvas.pixel(2, 1), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(3, 1) & 0xFFFFFF, 0x00FAFAu);
    EXPECT_EQ(canvas.pixel(0, 1), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(4, 1), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(1, 2, 3));

    // A colourway passed in is drawn instead of the yarn's own colours.
    TGradeColorTable colorway(5);
    for (int i = 0; i < 5; ++i)
        colorway[size_t(i)].SetColor(Rgb(0, 0, 10 * i), i);
    // The code 0x24 now finds grade 4 of the table passed in, which has blue 40. The yarn's own
    // table and pixels are not changed for this.
    y.Draw(canvas, &colorway, 1, 1, 100);
    EXPECT_EQ(canvas.pixel(3, 1) & 0xFFFFFF, 40u);
}

TEST(TYarnDataDraw, NothingWithoutATableAndCodesOutsideItDrawWhite) {
    TYarnData y;
    y.StripWidth = 2;
    y.StripHeight = 1;
    y.Pixels = {0x0C, 0x0C};
    QImage canvas = Canvas(2, 1);
    // This yarn has no grade table and none is passed in, so the canvas must keep its fill; not
    // even white is drawn.
    y.Draw(canvas, nullptr, 0, 0, 10);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(1, 2, 3));

    TGradeColorTable one(1);
    y.Pixels = {0x0C, 0x00}; // grade 1 lies beyond a table of one; 0 is empty
    y.Draw(canvas, &one, 0, 0, 10);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(255, 255, 255));
}

TEST(TYarnDataDraw, DyedPixelsAreRgb555WithAnEmptyBit) {
    TYarnData y = MakeDyedYarn();
    QImage canvas = Canvas(2, 2);
    // Each pixel is two bytes, five bits per channel, and needs no grade table. A full channel of
    // 31 is drawn as 255.
    y.Draw(canvas, nullptr, 0, 0, 2);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0));     // 0x7C00
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0, 0, 255));     // 0x001F
    EXPECT_EQ(canvas.pixel(0, 1), qRgb(255, 255, 255)); // 0x8000
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 255, 0));     // 0x03E0
    // Byte 7 is the high byte of the fourth pixel, as the low byte comes first. 0x03E0 becomes
    // 0x83E0, and bit 15 makes the pixel empty whatever colour the other bits hold.
    y.Pixels[7] |= 0x80;                                // bit 15 over green
    y.Draw(canvas, nullptr, 0, 0, 2);
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(TYarnDataDraw, OnlyTheWidthIsCut) {
    TYarnData y = MakeDyedYarn();
    QImage canvas = Canvas(4, 4);
    // The last argument limits the columns drawn, here to one, and has no effect on the rows.
    y.Draw(canvas, nullptr, 1, 1, 1);
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(1, 2), qRgb(255, 255, 255)); // second row drawn
    EXPECT_EQ(canvas.pixel(2, 1), qRgb(1, 2, 3));       // second column not
    // A strip narrower than the width is drawn whole; the canvas edge clips.
    canvas = Canvas(4, 4);
    y.Draw(canvas, nullptr, 3, 3, 50);
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 0, 0));
    // At (-1, -1) one pixel of the 2 x 2 strip lands on the canvas: its lower right one, green.
    // The offset has to skip strip pixels on the left and top, not shift them into view.
    y.Draw(canvas, nullptr, -1, -1, 50);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0));
    // Other canvas formats take the same colours.
    QImage rgb888(2, 2, QImage::Format_RGB888);
    rgb888.fill(Qt::black);
    y.Draw(rgb888, nullptr, 0, 0, 2);
    EXPECT_EQ(rgb888.pixel(1, 0), qRgb(0, 0, 255));
    // A buffer shorter than the strip is not drawn.
    y.Pixels.resize(3);
    // The 2 x 2 dyed strip needs 8 bytes and 3 are left. A new canvas is used so that colours from
    // the earlier draws cannot be taken for a result.
    canvas = Canvas(2, 2);
    y.Draw(canvas, nullptr, 0, 0, 2);
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(1, 2, 3));
}

#pragma once
// Helpers of the yarn, yarn file and yarn arrangement tests: bytes written by
// hand, a stand-in for the current design, and small yarns.
#include "CurrentDesign.h"
#include "ListsAsNeeded.h"
#include "LittleEndianBytes.h"
#include "Palettes.h"
#include "TestEnvironment.h"
#include "Yarn.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

namespace yarntest {

using listsasneeded::WriteListsAsNeeded;

// The bytes of the yarn records by hand.
struct Bytes : LittleEndianBytes<Bytes> {
    // A plain colour record of form 1: flags, code, number, B, G, R, 0.
    Bytes& color1(int r, int g, int b) { return i16(0).i16(0).u8(0).raw({b, g, r, 0}); }
    // A plain colour record of form 2 of red r, without a tag list.
    Bytes& color2(int r) {
        i32(1).u8(0).i16(0).i16(0).u8(0).u8(0).zeros(6).raw({0, 0, r, 0});
        return f64(r).f64(0).f64(0).f64(999);
    }
    // An 8-byte old palette entry of kind 0 with 6-bit channels.
    Bytes& legacy(int r6, int g6, int b6) { return raw({0, r6, g6, b6, 0, 0, 0, 0}); }
    // A component record of body version 110: header, reserved, count,
    // 4 reserved, TPI.
    Bytes& header110(int type, int ply, int count, double tpi) {
        return u8(type | (ply << 3)).u8(0).i16(count).zeros(4).f64(tpi);
    }
    // The same header in the 12-byte form of version 100.
    Bytes& header100(int type, int ply, int count, double tpi) {
        return u8(type | (ply << 3)).u8(0).i16(count).f64(tpi);
    }
};

// The current design: a palette whose entry i is the colour (i, 255 - i, 2i).
class TestDesign : public TCurrentDesignSource {
public:
    explicit TestDesign(uint16_t dpi = 300) : dpi_(dpi) {
        for (int i = 0; i < TPalette::kEntryCount; ++i)
            palette_.SetNormal(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(2 * i));
        SetCurrentDesignSource(this);
    }
    ~TestDesign() override { SetCurrentDesignSource(nullptr); }
    TPalette* DesignPalette() const override { return &palette_; }
    uint16_t DesignResolution() const override { return dpi_; }
    void ClearWeaving() override { ++clearWeavingCalls; }

    int clearWeavingCalls = 0;

private:
    mutable TPalette palette_;
    uint16_t dpi_;
};

inline TColorData Rgb(int r, int g, int b) {
    TColorData c;
    c.SetNormal(uint8_t(r), uint8_t(g), uint8_t(b));
    return c;
}

// The colour of palette entry i of TestDesign.
inline uint32_t PaletteValue(int i) {
    return (uint32_t(i & 0xFF) << 16) | (uint32_t(255 - i) << 8) | uint32_t((2 * i) & 0xFF);
}

// An undyed two-ply yarn: component 0 "Melange" with 3 colours and shares,
// component 1 "Rainbow" with 2 colours; a 6 x 3 strip using every grade.
inline TYarnData MakeTwoPlyYarn() {
    TYarnData y;
    y.Name = QStringLiteral("Two ply");
    y.CountSystem = kIndirectCountSystem | 0; // cotton
    y.Dpi = 160;
    y.StripWidth = 6;
    y.StripHeight = 3;
    y.CoreThickness = 3;
    y.Factor = 0.4;
    y.Thickness = CountToThickness(160, 30, y.CountSystem, 0.4);
    y.Infor.PlyCount = 2;
    y.Infor.TwistZ = 1;
    y.Infor.CountValue = 30;
    y.Infor.Tpi = 12.5;
    y.Infor.Children.resize(2);
    TYarnInfor& a = y.Infor.Children[0];
    a.YarnType = ytMelange;
    a.CountValue = 60;
    a.Tpi = 20.0;
    a.Colors = {Rgb(200, 10, 10), Rgb(10, 200, 10), Rgb(10, 10, 200)};
    a.Pairs = {{0, 30}, {1, 30}, {2, 40}};
    TYarnInfor& b = y.Infor.Children[1];
    b.YarnType = ytRainbow;
    b.Hair = 1;
    b.CountValue = 60;
    b.Colors = {Rgb(250, 250, 0), Rgb(0, 250, 250)};
    b.Pairs = {{0, 5}, {1, 7}};
    for (int i = 0; i < 18; ++i)
        y.Pixels.push_back(i % 6 == 5 ? 0 : uint8_t(((i % 5) << 3) + 1 + i % 7));
    y.BuildGradeColors();
    return y;
}

// A dyed yarn of 2 x 2 RGB555 pixels.
inline TYarnData MakeDyedYarn() {
    TYarnData y;
    y.Name = QStringLiteral("Scanned");
    y.Dpi = 300;
    y.StripWidth = 2;
    y.StripHeight = 2;
    y.CoreThickness = 6;
    y.Thickness = 7.25;
    y.Factor = 0.4;
    y.Dyed = 1;
    y.Infor.PlyCount = 1;
    y.Infor.Colors = {Rgb(1, 2, 3)};
    y.Pixels = {0x00, 0x7C, 0x1F, 0x00, 0x00, 0x80, 0xE0, 0x03};
    y.BuildGradeColors();
    return y;
}

// A sandbox, the stand-in design, and the two yarns above written by the
// program into plied_ and dyed_.
class YarnFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        TYarnData plied = MakeTwoPlyYarn();
        ASSERT_EQ(plied.SaveToFile(plied_), 0u);
        TYarnData dyed = MakeDyedYarn();
        ASSERT_EQ(dyed.SaveToFile(dyed_), 0u);
    }

    TestSandbox sandbox_;
    QTemporaryDir dir_;
    QString plied_ = dir_.filePath("plied.yan");
    QString dyed_ = dir_.filePath("dyed.yan");
    TestDesign design_;
};

inline void ExpectSameTree(const TYarnInfor& a, const TYarnInfor& b) {
    EXPECT_EQ(a.HeaderByte(), b.HeaderByte());
    EXPECT_EQ(a.CountValue, b.CountValue);
    EXPECT_EQ(a.Tpi, b.Tpi);
    ASSERT_EQ(a.ColorCount(), b.ColorCount());
    for (int i = 0; i < a.ColorCount(); ++i)
        EXPECT_EQ(a.Colors[size_t(i)].GetColorValue(), b.Colors[size_t(i)].GetColorValue());
    EXPECT_EQ(a.Pairs, b.Pairs);
    ASSERT_EQ(a.Children.size(), b.Children.size());
    for (size_t k = 0; k < a.Children.size(); ++k)
        ExpectSameTree(a.Children[k], b.Children[k]);
}

inline void ExpectSameYarn(const TYarnData& a, const TYarnData& b) {
    EXPECT_EQ(a.CountSystem, b.CountSystem);
    EXPECT_EQ(a.Dpi, b.Dpi);
    EXPECT_EQ(a.StripWidth, b.StripWidth);
    EXPECT_EQ(a.StripHeight, b.StripHeight);
    EXPECT_EQ(a.CoreThickness, b.CoreThickness);
    EXPECT_EQ(a.Thickness, b.Thickness);
    EXPECT_EQ(a.Factor, b.Factor);
    EXPECT_EQ(a.Dyed, b.Dyed);
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_EQ(a.GradeCount(), b.GradeCount());
    ExpectSameTree(a.Infor, b.Infor);
}

} // namespace yarntest

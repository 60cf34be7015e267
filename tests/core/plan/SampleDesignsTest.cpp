// The sample designs shipped in the tree's Samples folder: each reads back
// whole as a woven A4 design whose stored picture the design window takes
// as it is, whose yarn colours are the palette entries their colourways
// name, and which the generator writes the same at every build.
#include "Configuration.h"
#include "DesignFile.h"
#include "File.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Plan.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace {

const QString kSampleFolder = QStringLiteral(QUILBA_TREE "/Samples");

struct SampleCase {
    const char* file;
    int yarns;         // slots holding a yarn
    int warpStripes;   // warp rows
    int weaves;        // weave slots
    uint8_t arrayMode; // 1 Normal (from the array), 0 Advanced (drawn)
    int patternEnds;
    int patternPicks;
    int plies; // of the first yarn
};

const SampleCase kSamples[] = {
    {"Gingham.trl", 2, 2, 1, 1, 2, 2, 1},
    {"Twill Stripe.trl", 5, 10, 1, 1, 4, 4, 2},
    {"Satin Check.trl", 2, 1, 2, 0, 40, 40, 1},
    {"Herringbone.trl", 2, 1, 2, 1, 16, 4, 2},
};

// Cases are named by their file in the test list.
void PrintTo(const SampleCase& sample, std::ostream* out) {
    *out << sample.file;
}

// Distinct colours of a 16-bit picture other than white.
std::set<uint16_t> ColoursBesidesWhite(const TMorvatBitmap& bitmap) {
    std::set<uint16_t> colours;
    for (int y = 0; y < bitmap.Height; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width; ++x)
            if ((row[x] & 0x7FFF) != 0x7FFF) colours.insert(row[x] & 0x7FFF);
    }
    return colours;
}

class SampleDesignsTest : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleDesignsTest, ReadsBackAsAWovenA4Design) {
    const SampleCase& sample = GetParam();
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap canvas;
    canvas.SetBottomUp(true);
    TPlan plan;
    ASSERT_EQ(LoadDesignFile(kSampleFolder + "/" + sample.file, palette, header, canvas, plan), 0u);

    EXPECT_EQ(header.Version.Number, 270);
    EXPECT_EQ(header.Canvas.SizeType, cstA4);
    EXPECT_EQ(header.Canvas.DPI, 160);
    EXPECT_EQ(header.Canvas.Width, 1247);
    EXPECT_EQ(header.Canvas.Height, 1760);
    EXPECT_EQ(canvas.Width, 1247);
    EXPECT_EQ(canvas.Height, 1760);
    EXPECT_TRUE(plan.IsWoven());
    EXPECT_TRUE(plan.IsBackWoven());
    ASSERT_TRUE(plan.frontPattern && plan.backPattern);
    // The stored pattern has the size the arrangement gives on this canvas,
    // so the design window shows the stored picture instead of weaving again.
    EXPECT_TRUE(plan.CheckPatternSize(canvas.Width, canvas.Height));
    EXPECT_GE(ColoursBesidesWhite(canvas).size(), 4u);

    const TYarnArrange& yarns = *plan.yarnArrange;
    EXPECT_EQ(yarns.YarnCount, sample.yarns);
    EXPECT_EQ(int(yarns.Rows[kWarpSide].size()), sample.warpStripes);
    EXPECT_FALSE(yarns.Rows[kWeftSide].empty());
    ASSERT_TRUE(yarns.Slots[0].HasYarn());
    EXPECT_EQ(yarns.Slots[0].Yarn->Infor.PlyCount, sample.plies);
    EXPECT_EQ(int(yarns.Slots[0].Yarn->Infor.Children.size()), sample.plies > 1 ? sample.plies : 0);
    // Every yarn colour is the palette entry its colourway names, so a
    // palette edit recolours the yarn and nothing turns black.
    for (int slot = 0; slot < yarns.YarnCount; ++slot) {
        const TYarnChoice& choice = yarns.Slots[size_t(slot)];
        ASSERT_TRUE(choice.HasYarn()) << slot;
        EXPECT_FALSE(choice.Yarn->Name.isEmpty());
        EXPECT_GT(choice.Yarn->Infor.CountValue, 0);
        ASSERT_TRUE(choice.HasColorway(0)) << slot;
        for (const TGradeColor& grade : *choice.Colorways[0]) {
            EXPECT_GE(grade.ColorNumber, 3) << slot;
            EXPECT_EQ(grade.GetShade(0)->GetColorValue(),
                      palette.GetColorData(uint8_t(grade.ColorNumber))->GetColorValue())
                << slot;
        }
    }

    const TTextureArrange& weaves = *plan.textureArrange;
    EXPECT_EQ(weaves.HasArrangement, 1);
    EXPECT_EQ(weaves.TextureCount, sample.weaves);
    EXPECT_EQ(weaves.ArrayMode, sample.arrayMode);
    EXPECT_EQ(weaves.ArrayRows.empty(), sample.arrayMode == 0);
    const TTextureChoice& pattern = weaves.Slots[TTextureArrange::kPatternSlot];
    ASSERT_TRUE(pattern.HoldsWeave());
    EXPECT_EQ(pattern.Width, sample.patternEnds);
    EXPECT_EQ(pattern.Height, sample.patternPicks);
    for (int slot = 0; slot < weaves.TextureCount; ++slot) {
        EXPECT_TRUE(weaves.Slots[size_t(slot)].HoldsWeave()) << slot;
        EXPECT_FALSE(weaves.Slots[size_t(slot)].TextureName.isEmpty()) << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SampleDesignsTest, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             QString name = QString::fromLatin1(info.param.file);
                             name.chop(4);
                             return name.remove(QLatin1Char(' ')).toStdString();
                         });

TEST(SampleDesigns, TheFolderHoldsTheFourSamplesOnly) {
    QStringList expected;
    for (const SampleCase& sample : kSamples)
        expected << QString::fromLatin1(sample.file);
    expected.sort();
    EXPECT_EQ(QDir(kSampleFolder).entryList(QDir::Files, QDir::Name), expected);
}

// The generator weaves every design from the start of the program's random
// sequence: run again, it writes the same bytes.
TEST(SampleDesigns, AreWrittenTheSameEveryTime) {
    QTemporaryDir dir(JoinPath(TempDir, QStringLiteral("samplesXXXXXX")));
    ASSERT_TRUE(dir.isValid());
    QProcess generator;
    generator.start(QStringLiteral(QUILBA_SAMPLEGEN), {dir.path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const SampleCase& sample : kSamples) {
        const QByteArray shipped = ReadTestFile(kSampleFolder + "/" + sample.file);
        ASSERT_FALSE(shipped.isEmpty()) << sample.file;
        EXPECT_TRUE(ReadTestFile(dir.filePath(sample.file)) == shipped) << sample.file;
    }
}

} // namespace

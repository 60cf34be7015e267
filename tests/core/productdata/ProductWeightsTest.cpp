/*
 * Checks the weights computed for warp and weft yarn, and the correction factors behind them,
 * against fixed numbers. The weight tests take a default TWeightCorrection, pack one of its direct
 * or indirect factors with a yarn count, and pass its Warp or Weft factor as a separate argument.
 * The settings test covers the other source of these factors, an ini file.
 */
#include "ProductWeights.h"

#include "Formats.h"
#include "TestEnvironment.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TYarnWeighing Yarn(int count, bool indirect, double factor) {
    return {count, indirect, factor};
}

struct WeightCase {
    const char* name;
    double weight;
    const char* shown;
};

TEST(ProductWeightsTest, WeightsOfTheWorkedExamples) {
    const TWeightCorrection c;
    const WeightCase cases[] = {
        {"warp on Vor 30", WarpYarnWeight(60, 2400, 40, 2400, Yarn(30, false, c.Direct[0]), c.Warp),
         "0.1086"},
        {"warp on Cotton 30",
         WarpYarnWeight(60, 2400, 40, 2400, Yarn(30, true, c.Indirect[0]), c.Warp), "0.0713"},
        {"weft on Vor 30", WeftYarnWeight(60, 50, 700, 700, Yarn(30, false, c.Direct[0]), c.Weft),
         "0.0753"},
    };
    for (const WeightCase& w : cases)
        EXPECT_EQ(FormatFixed(w.weight, 4), QString::fromLatin1(w.shown)) << w.name;
}

TEST(ProductWeightsTest, ZeroDivisorsWeighNothing) {
    const TWeightCorrection c;
    // Each row has exactly one zero: a plain argument, the count of an indirect yarn, or the
    // factor of a direct one.
    const double weights[] = {
        WarpYarnWeight(60, 2400, 0, 2400, Yarn(30, false, c.Direct[0]), c.Warp),
        WarpYarnWeight(60, 2400, 40, 0, Yarn(30, false, c.Direct[0]), c.Warp),
        WarpYarnWeight(60, 2400, 40, 2400, Yarn(0, true, c.Indirect[0]), c.Warp),
        WarpYarnWeight(60, 2400, 40, 2400, Yarn(30, false, 0.0), c.Warp),
        WeftYarnWeight(60, 50, 700, 0, Yarn(30, false, c.Direct[0]), c.Weft),
        WeftYarnWeight(60, 50, 700, 700, Yarn(0, true, c.Indirect[1]), c.Weft),
    };
    for (double w : weights) {
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_EQ(w, 0.0);
    }
}

TEST(ProductWeightsTest, CorrectionFactorsComeFromTheSettingsFile) {
    TestSandbox sandbox;
    const QString file = sandbox.Root() + QStringLiteral("/status.ini");
    // The file is not written yet, so this is the default.
    EXPECT_DOUBLE_EQ(LoadWeightCorrection(file).Warp, 1.1);
    // The decimal sign may be a comma or a point, and factors the file does not name keep their
    // defaults.
    WriteTestFile(file, "[Correction]\r\nWarp=1,5\r\nLinen=2.25\r\n");
    const TWeightCorrection c = LoadWeightCorrection(file);
    EXPECT_DOUBLE_EQ(c.Warp, 1.5);
    EXPECT_DOUBLE_EQ(c.Indirect[3], 2.25);
    EXPECT_DOUBLE_EQ(c.Weft, 1.0);
    EXPECT_DOUBLE_EQ(c.Direct[1], 9842.4);
}

} // namespace

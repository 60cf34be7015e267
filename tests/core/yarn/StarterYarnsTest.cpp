// The starter yarn library that the build writes into the program tree's
// Yarn folder: every file read back the way the program reads yarns, and
// each kind of yarn checked for what makes it that kind.
#include "Yarn.h"
#include "YarnDesignRules.h"
#include "YarnRender.h"

#include "TestEnvironment.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace {

const QString kRoot = QStringLiteral(QUILBA_TREE "/Yarn");

struct Shipped {
    QString folder; // COTTON, WORSTED, ...
    std::unique_ptr<TYarnData> yarn;
};

// Every ".yan" below the Yarn folder, read with the program's reader.
std::map<QString, Shipped> ReadAll() {
    std::map<QString, Shipped> all;
    QDirIterator files(kRoot, {QStringLiteral("*.yan")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        auto yarn = std::make_unique<TYarnData>();
        const ErrorCode status = yarn->LoadFromFile(info.filePath());
        EXPECT_EQ(status, 0u) << info.filePath().toStdString();
        if (status == 0) all[info.completeBaseName()] = {info.dir().dirName(), std::move(yarn)};
    }
    return all;
}

// The rows of the stored picture that hold any yarn pixel.
std::set<int> RowsWithYarn(const TYarnData& yarn, int x0, int x1) {
    std::set<int> rows;
    for (int y = 0; y < yarn.StripHeight; ++y)
        for (int x = x0; x < x1; ++x)
            if (yarn.Pixels[size_t(y) * size_t(yarn.StripWidth) + size_t(x)] != 0) rows.insert(y);
    return rows;
}

class StarterYarns : public testing::Test {
protected:
    static void SetUpTestSuite() { yarns = new std::map<QString, Shipped>(ReadAll()); }
    static void TearDownTestSuite() {
        delete yarns;
        yarns = nullptr;
    }
    static const TYarnData& Get(const char* name) {
        const auto it = yarns->find(QString::fromUtf8(name));
        if (it == yarns->end()) {
            ADD_FAILURE() << "no starter yarn " << name;
            static const TYarnData none;
            return none;
        }
        return *it->second.yarn;
    }
    static std::map<QString, Shipped>* yarns;
};
std::map<QString, Shipped>* StarterYarns::yarns = nullptr;

TEST_F(StarterYarns, EveryFileReadsAsAYarnOfYarnMaker) {
    ASSERT_GE(yarns->size(), 24u);
    std::set<QString> folders;
    for (const auto& [name, shipped] : *yarns) {
        SCOPED_TRACE(name.toStdString());
        const TYarnData& y = *shipped.yarn;
        folders.insert(shipped.folder);
        EXPECT_EQ(QFileInfo(y.Name).fileName(), name + ".yan");
        EXPECT_EQ(y.Dpi, 160);
        EXPECT_EQ(y.Dyed, 0);
        EXPECT_EQ(y.StripHeight, kYarnStripHeight);
        EXPECT_EQ(y.StripWidth, kDefaultStripWidth);
        ASSERT_EQ(int64_t(y.Pixels.size()), y.PixelBytes());
        // The core is as thick as the count makes it.
        const double thickness =
            CountToThickness(160, y.Infor.CountValue, y.CountSystem, kDefaultThicknessFactor);
        EXPECT_NEAR(y.Thickness, thickness, 1e-9);
        EXPECT_EQ(y.CoreThickness, int(std::ceil(thickness)));
        EXPECT_FALSE(YarnUnitName(y.CountSystem).isEmpty());
        // Every pixel names a shade of one of the yarn's own colours.
        ASSERT_GT(y.GradeCount(), 0);
        int drawn = 0;
        for (uint8_t v : y.Pixels) {
            if (v == 0) continue;
            ++drawn;
            ASSERT_LT((v - 1) >> 3, y.GradeCount()) << int(v);
            ASSERT_LT((v - 1) & 7, kYarnShadeCount) << int(v);
        }
        // The core rows are filled along the whole strip.
        EXPECT_GE(drawn, y.StripWidth * (y.CoreThickness - 1));
    }
    EXPECT_EQ(folders, (std::set<QString>{"COTTON", "WORSTED", "MELANGE", "FANCY"}));
}

TEST_F(StarterYarns, PlainCottonsAndWorstedsComeInSeveralCountsAndColours) {
    std::set<int> cottonCounts, worstedCounts;
    std::set<uint32_t> colours;
    for (const auto& [name, shipped] : *yarns) {
        const TYarnData& y = *shipped.yarn;
        if (shipped.folder != "COTTON" && shipped.folder != "WORSTED") continue;
        if (y.Infor.IsPlied()) continue;
        EXPECT_EQ(y.Infor.YarnType, ytNormal) << name.toStdString();
        ASSERT_EQ(y.Infor.ColorCount(), 1) << name.toStdString();
        colours.insert(y.Infor.Colors[0].GetColorValue());
        (y.CountSystem == (kIndirectCountSystem | 1) ? worstedCounts : cottonCounts)
            .insert(y.Infor.CountValue);
    }
    EXPECT_GE(cottonCounts.size(), 4u);
    EXPECT_GE(worstedCounts.size(), 3u);
    EXPECT_GE(colours.size(), 10u);
    // A finer count is a thinner yarn.
    EXPECT_GT(Get("Cotton 10s Ecru").CoreThickness, Get("Cotton 60s Pink").CoreThickness);
    EXPECT_EQ(Get("Worsted 1-48 Burgundy").CountSystem, kIndirectCountSystem | 1);
}

TEST_F(StarterYarns, MelangesMixTheirColoursByTheirShares) {
    int melanges = 0;
    for (const auto& [name, shipped] : *yarns) {
        if (shipped.folder != "MELANGE") continue;
        SCOPED_TRACE(name.toStdString());
        const TYarnData& y = *shipped.yarn;
        ++melanges;
        ASSERT_EQ(y.Infor.YarnType, ytMelange);
        const int n = y.Infor.ColorCount();
        ASSERT_GE(n, 2);
        ASSERT_EQ(y.Infor.PairCount(), n);
        int sum = 0;
        for (const InforPair& p : y.Infor.Pairs)
            sum += p.Value;
        EXPECT_EQ(sum, 100);
        // Each colour's share of the pixels is near its share of the yarn.
        std::vector<int> counts(size_t(n), 0);
        int total = 0;
        for (uint8_t v : y.Pixels)
            if (v) {
                ++counts[size_t((v - 1) >> 3)];
                ++total;
            }
        for (int c = 0; c < n; ++c)
            EXPECT_NEAR(100.0 * counts[size_t(c)] / total, y.Infor.Pairs[size_t(c)].Value, 5.0)
                << "colour " << c;
    }
    EXPECT_GE(melanges, 4);
}

TEST_F(StarterYarns, TheRainbowRunsThroughItsColoursInSegments) {
    const TYarnData& y = Get("Rainbow 16s");
    ASSERT_EQ(y.Infor.YarnType, ytRainbow);
    ASSERT_GE(y.Infor.ColorCount(), 5);
    int period = 0;
    for (const InforPair& p : y.Infor.Pairs)
        period += p.Value;
    // Along the middle row each segment shows its own colour.
    const int row = kYarnStripHeight / 2;
    const uint8_t* middle = y.Pixels.data() + size_t(row) * size_t(y.StripWidth);
    int start = 0;
    for (int c = 0; c < y.Infor.ColorCount(); ++c) {
        const int centre = start + y.Infor.Pairs[size_t(c)].Value / 2;
        ASSERT_NE(middle[centre], 0);
        EXPECT_EQ((middle[centre] - 1) >> 3, c) << "segment " << c;
        EXPECT_EQ((middle[centre + period] - 1) >> 3, c) << "segment " << c << ", next period";
        start += y.Infor.Pairs[size_t(c)].Value;
    }
}

TEST_F(StarterYarns, TheHairyYarnHasHairOutsideItsCoreAndThePlainOnesNone) {
    const TYarnData& hairy = Get("Mohair 1-16 Pink");
    EXPECT_EQ(hairy.Infor.Hair, 1);
    const int top =
        StripRowOfStored(hairy.StripHeight) + (kYarnStripHeight - hairy.CoreThickness) / 2;
    const std::set<int> rows = RowsWithYarn(hairy, 0, hairy.StripWidth);
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(*rows.begin(), top - 3);
    EXPECT_GT(*rows.rbegin(), top + hairy.CoreThickness + 3);
    const TYarnData& plain = Get("Cotton 20s Navy");
    EXPECT_EQ(plain.Infor.Hair, 0);
    EXPECT_EQ(int(RowsWithYarn(plain, 0, plain.StripWidth).size()), plain.CoreThickness);
}

TEST_F(StarterYarns, TheSlubSwellsInStretchesAndIsThinBetween) {
    const TYarnData& y = Get("Slub 20s Ecru");
    const int core = y.CoreThickness;
    int thick = 0, thin = 0;
    for (int x = 0; x < y.StripWidth; ++x) {
        const int rows = int(RowsWithYarn(y, x, x + 1).size());
        ASSERT_GE(rows, core) << x;
        if (rows >= core + 2)
            ++thick;
        else
            ++thin;
    }
    // Thick places of a few inches in all, the yarn plain for most of its length.
    EXPECT_GT(thick, y.StripWidth / 10);
    EXPECT_GT(thin, y.StripWidth / 2);
}

TEST_F(StarterYarns, TwoPlyTwistsAreTwoComponentsPliedTogether) {
    for (const char* name : {"Worsted 2-48 Charcoal", "Worsted 2-60 Grey", "Twist 2-30 Red White",
                             "Marl 2-20s Navy Teal"}) {
        SCOPED_TRACE(name);
        const TYarnData& y = Get(name);
        ASSERT_EQ(y.Infor.PlyCount, 2);
        ASSERT_EQ(y.Infor.Children.size(), 2u);
        // The plied count: half the singles' count in an indirect system.
        for (const TYarnInfor& ply : y.Infor.Children)
            EXPECT_EQ(ply.CountValue, 2 * y.Infor.CountValue);
        EXPECT_EQ(PlyCountOfTotal(y.Infor.CountValue, 2, y.CountSystem),
                  y.Infor.Children[0].CountValue);
    }
    // Plies of two colours both show along the yarn.
    const TYarnData& twist = Get("Twist 2-30 Red White");
    std::set<int> colours;
    for (uint8_t v : twist.Pixels)
        if (v) colours.insert((v - 1) >> 3);
    EXPECT_EQ(colours, (std::set<int>{0, 1}));
}

} // namespace

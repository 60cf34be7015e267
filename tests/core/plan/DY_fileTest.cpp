/*
 * Checks the export of a design as a text file for a loom: a line with the number of picks, then
 * one line per pick with the lifted shafts, a yarn selector and a density selector, each line
 * closed by CR. Tests either call ExportDYFile, which does the whole job and returns 0 or an error
 * code, or drive a TDYformat by hand. By hand the order is LoadDesign for the pattern,
 * MakeLiftingPlan, MakeWeftList for the weft rows, and then MakeFileText or SaveToFile. The
 * drafting and peg texts come from the same object but have no need of the weft list.
 */
#include "DY_file.h"

#include "Configuration.h"
#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plantest;

namespace {

// A pattern whose end c is lifted on the picks its column lists.
void SetColumns(TPlan& plan, int picks, const std::vector<std::vector<int>>& liftedPicks) {
    const int ends = int(liftedPicks.size());
    // Cells lie pick by pick, ends to a row, so end c on a pick is at pick * ends + c. Each listed
    // pick must be below picks; nothing here checks it.
    std::vector<uint8_t> cells(size_t(ends * picks), 0);
    for (int c = 0; c < ends; ++c)
        for (int pick : liftedPicks[size_t(c)])
            cells[size_t(pick * ends + c)] = 1;
    SetPattern(plan, ends, picks, cells);
}

// The pattern of a drafting: end c on shaft d[c] (1-based), shaft k lifted
// on pick k - 1 alone.
void SetDrafting(TPlan& plan, const std::vector<int>& shafts) {
    // Ends on the same shaft get equal columns, which is how the exporter can find the shafts
    // again. {1, 2, 1} gives the columns {0}, {1}, {0} over 2 picks. Shaft numbers must be 1 or
    // more, as s - 1 becomes a pick index.
    std::vector<std::vector<int>> columns;
    int picks = 1;
    for (int s : shafts) {
        columns.push_back({s - 1});
        picks = std::max(picks, s);
    }
    SetColumns(plan, picks, columns);
}

QList<QByteArray> Lines(const QByteArray& text) {
    // Splitting after a final CR leaves one empty piece at the end; it is checked and dropped, so
    // the result holds the real lines only.
    QList<QByteArray> lines = text.split('\r');
    EXPECT_TRUE(lines.last().isEmpty()); // every line ends with CR
    lines.removeLast();
    return lines;
}

class DYTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir{JoinPath(TempDir, QStringLiteral("dyXXXXXX"))};
    TPlan plan;
};

} // namespace

TEST_F(DYTest, ThePlainWeaveExampleToTheByte) {
    SetPattern(plan, 2, 2, {1, 0, 0, 1});
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 1, 40)};
    ASSERT_EQ(ExportDYFile(plan, dir.path(), QStringLiteral("plain.dy")), 0u);
    // Shaft 1 is the highest of 22 bits, 2^21 = 2097152, and shaft 2 is 2^20 = 1048576. The last
    // pick is written first: pick 1 lifts end 1 (shaft 2), pick 0 lifts end 0 (shaft 1).
    EXPECT_EQ(ReadTestFile(Path(QStringLiteral("plain.dy"))),
              QByteArray("2\r1048576,128,8\r2097152,128,8\r"));
}

TEST_F(DYTest, TheCurrentDesignIsExportedAndAFileThereIsReplaced) {
    TestWindow window(8, 8);
    SetPattern(*window.plan, 2, 2, {1, 0, 0, 1});
    window.plan->yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 1, 40)};
    const QString path = Path(QStringLiteral("old.dy"));
    WriteTestFile(path, QByteArray(100, 'x'));
    ASSERT_EQ(ExportDYFile(dir.path(), QStringLiteral("old.dy")), 0u);
    EXPECT_EQ(ReadTestFile(path).size(), 30);
}

TEST_F(DYTest, YarnAndDensitySelectorsCountTheirFirstAppearances) {
    SetColumns(plan, 1, {{0}});
    // Nine yarns at five densities, one pick each.
    for (int i = 0; i < 9; ++i)
        plan.yarnArrange->Rows[1].push_back(
            Row(MakeYarnCode(i % 8, i / 8), 1, 10.0 + std::min(i, 4)));
    TDYformat dy;
    ASSERT_TRUE(dy.LoadDesign(plan));
    dy.MakeLiftingPlan();
    ASSERT_TRUE(dy.MakeWeftList(plan));
    ASSERT_EQ(dy.WeftCount, 9);
    const QList<QByteArray> lines = Lines(dy.MakeFileText());
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "9");
    // The picks are read from the last one back.
    QList<QByteArray> yarns, densities;
    for (int k = 9; k >= 1; --k) {
        const QList<QByteArray> fields = lines[k].split(',');
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields[0], "2097152");
        yarns.append(fields[1]);
        densities.append(fields[2]);
    }
    // The first eight yarns get one bit each from 128 down to 1 and the ninth gets 0. Densities
    // work alike with four bits, so the fifth gets 0.
    EXPECT_EQ(yarns, (QList<QByteArray>{"128", "64", "32", "16", "8", "4", "2", "1", "0"}));
    EXPECT_EQ(densities, (QList<QByteArray>{"8", "4", "2", "1", "0", "0", "0", "0", "0"}));
}

TEST_F(DYTest, TwentyFourShaftsLiftTwentyTwoAndPegAll) {
    std::vector<std::vector<int>> columns;
    for (int c = 0; c < 24; ++c)
        columns.push_back({c});
    SetColumns(plan, 24, columns);
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(0, 0), 24, 40)};
    TDYformat dy;
    ASSERT_TRUE(dy.LoadDesign(plan));
    dy.MakeLiftingPlan();
    // The lifting bits stop at 22 shafts, while the pick count and the peg strings keep the whole
    // pattern.
    EXPECT_EQ(dy.ShaftCount, 22);
    EXPECT_EQ(dy.LiftingCount, 24);
    ASSERT_TRUE(dy.MakeWeftList(plan));
    const QList<QByteArray> lines = Lines(dy.MakeFileText());
    ASSERT_EQ(lines.size(), 25);
    // Line 2 is pattern pick 23 (shaft 24: not written), the last line pick 0.
    EXPECT_TRUE(lines[1].startsWith("0,"));
    EXPECT_TRUE(lines[2].startsWith("0,"));
    // Pattern pick 21 lifts shaft 22, the lowest bit.
    EXPECT_TRUE(lines[3].startsWith("1,"));
    EXPECT_TRUE(lines[24].startsWith("2097152,"));
    dy.MakePegingStrings();
    ASSERT_EQ(dy.PegStrings.size(), 24);
    EXPECT_EQ(dy.PegStrings[0], "1 ");
    EXPECT_EQ(dy.PegStrings[23], "24 ");
}

TEST_F(DYTest, TheLinesRunToTheLeastCommonMultiple) {
    SetColumns(plan, 4, {{0, 2}, {1, 3}});
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(0, 0), 6, 40)};
    TDYformat dy;
    ASSERT_TRUE(dy.LoadDesign(plan));
    dy.MakeLiftingPlan();
    ASSERT_TRUE(dy.MakeWeftList(plan));
    const QList<QByteArray> lines = Lines(dy.MakeFileText());
    // Pattern of 4 picks and weft of 6 meet again after 12, plus the count line.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "12");
    // The pattern goes round three times against two weft repeats.
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(lines[k], lines[(k - 1) % 4 + 1]) << k;
}

TEST_F(DYTest, WeftRowsAreMirroredAroundCenterRowsAndRepeatedInRuns) {
    const uint8_t a = MakeYarnCode(0, 0), b = MakeYarnCode(1, 0), c = MakeYarnCode(2, 0),
                  d = MakeYarnCode(3, 0);
    plan.yarnArrange->Rows[1] = {Row(a, 1, 40, 1, rmReverse), Row(b, 1, 40, 1, rmReverse),
                                 Row(c, 1, 40, 1, rmCenter), Row(d, 1, 40, 1, rmNormal)};
    TDYformat dy;
    ASSERT_TRUE(dy.MakeWeftList(plan));
    std::vector<uint8_t> codes;
    for (const DYStripe& s : dy.Stripes)
        codes.push_back(s.yarnCode);
    // The two reverse rows before the centre come back in opposite order after it, the centre row
    // stands once, and the normal row follows unmirrored.
    EXPECT_EQ(codes, (std::vector<uint8_t>{a, b, c, b, a, d}));

    plan.yarnArrange->Rows[1] = {Row(a, 3, 40, 2), Row(b, 1, 40, 1)};
    ASSERT_TRUE(dy.MakeWeftList(plan));
    codes.clear();
    for (const DYStripe& s : dy.Stripes)
        codes.push_back(s.yarnCode);
    EXPECT_EQ(codes, (std::vector<uint8_t>{a, a, b}));
    // Row a is 3 picks taken twice and b is 1 pick, so 3 x 2 + 1 = 7. The second MakeWeftList
    // replaces the stripes of the first.
    EXPECT_EQ(dy.WeftCount, 7);
}

TEST_F(DYTest, DraftingTexts) {
    struct Case {
        std::vector<int> shafts;
        const char* compact;
    };
    // A group counts as repeated only when it follows itself directly: {1, 2, 1, 3} stays a plain
    // list. Texts with a repeat end in a space, those without do not.
    const Case cases[] = {
        {{1, 2, 3, 4, 1, 2, 3, 4}, "2(1, 2, 3, 4) "},
        {{1, 2, 1, 2, 3}, "2(1, 2) 3 "},
        {{1, 2, 3}, "1 2 3"},
        {{1, 2, 2, 2, 1}, "1 3(2) 1 "},
        {{1, 1, 1, 1}, "4(1) "},
        {{1, 2, 1, 3}, "1 2 1 3"},
    };
    for (const Case& c : cases) {
        TPlan design;
        SetDrafting(design, c.shafts);
        TDYformat dy;
        ASSERT_TRUE(dy.LoadDesign(design));
        QString text;
        dy.MakeDraftingString(0, text);
        EXPECT_EQ(text, c.compact);
        // This holds because each case introduces its shafts in the order 1, 2, 3; a drafting that
        // began with shaft 2 would not test the same thing.
        EXPECT_EQ(dy.Drafting, std::vector<int32_t>(c.shafts.begin(), c.shafts.end()));
    }
    TDYformat dy;
    SetDrafting(plan, {1, 2, 3});
    ASSERT_TRUE(dy.LoadDesign(plan));
    QString list;
    dy.MakeDraftingString(1, list);
    EXPECT_EQ(list, "1, 2, 3");
}

TEST_F(DYTest, DesignsThatCannotBeExportedAreRefusedAndWriteNothing) {
    const QString name = QStringLiteral("refused.dy");
    // No pattern.
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(0, 0), 2, 40)};
    EXPECT_EQ(ExportDYFile(plan, dir.path(), name), TDYformat::kNotExportable);
    // More ends than a pattern wider than 255 ends has room for: 256 ends,
    // all different, need 256 of the 200 shafts.
    std::vector<std::vector<int>> columns;
    for (int c = 0; c < 256; ++c) {
        std::vector<int> picks;
        // Nine bits are needed because c + 1 reaches 256. No column is empty and no two are equal.
        for (int bit = 0; bit < 9; ++bit)
            if ((c + 1) & (1 << bit)) picks.push_back(bit);
        columns.push_back(picks);
    }
    SetColumns(plan, 9, columns);
    TDYformat wide;
    EXPECT_FALSE(wide.LoadDesign(plan));
    EXPECT_EQ(ExportDYFile(plan, dir.path(), name), TDYformat::kNotExportable);
    // No weft pick.
    SetPattern(plan, 2, 2, {1, 0, 0, 1});
    plan.yarnArrange->Rows[1].clear();
    EXPECT_EQ(ExportDYFile(plan, dir.path(), name), TDYformat::kNotExportable);
    // More picks than a file may hold, before anything is made of them.
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(0, 0), 1000, 40, 2000000000)};
    // 1000 picks times 2000000000 repeats is 2 x 10^12, beyond 32 bits, so the limit has to hold
    // without building the list or wrapping round.
    TDYformat many;
    EXPECT_FALSE(many.MakeWeftList(plan));
    EXPECT_TRUE(many.Stripes.empty() && many.WeftList.empty());
    EXPECT_EQ(ExportDYFile(plan, dir.path(), name), TDYformat::kNotExportable);
    // Lines beyond the bound: 3 picks of pattern against 2^21 + 2 weft picks.
    SetColumns(plan, 3, {{0}, {1}, {2}});
    // 2^21 + 2 = 2097154 is not divisible by 3, so the common multiple is the full product,
    // 6291462 lines.
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(0, 0), (1 << 21) + 2, 40)};
    EXPECT_EQ(ExportDYFile(plan, dir.path(), name), TDYformat::kNotExportable);
    EXPECT_FALSE(QFile::exists(Path(name)));
    // No current design.
    EXPECT_EQ(ExportDYFile(dir.path(), name), TDYformat::kNotExportable);
}

// Up to 255 ends every end may have a shaft of its own: the sheet's Draft and
// Peg texts are made for them; only the loom file stops at 200 shafts.
TEST_F(DYTest, NarrowPatternsOfMoreThan200ShaftsDraftButAreNotExported) {
    const QString name = QStringLiteral("many.dy");
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(0, 0), 8, 40)};
    // End c is lifted on the picks of the bits of c + 1 (c + 1 < 256).
    auto columns = [](int ends, int distinct) {
        std::vector<std::vector<int>> out;
        for (int c = 0; c < ends; ++c) {
            std::vector<int> picks;
            // Eight bits suffice as c % distinct + 1 is at most 255. Ends that lie distinct apart
            // get the same column, hence the same shaft.
            for (int bit = 0; bit < 8; ++bit)
                if ((c % distinct + 1) & (1 << bit)) picks.push_back(bit);
            out.push_back(picks);
        }
        return out;
    };
    // 201 is the first number of shafts over the loom file's limit, 255 the widest pattern where
    // each end may have its own.
    for (const int ends : {201, 255}) {
        SCOPED_TRACE(ends);
        SetColumns(plan, 8, columns(ends, ends));
        TDYformat dy;
        ASSERT_TRUE(dy.LoadDesign(plan));
        EXPECT_EQ(dy.DistinctEnds(), ends);
        QStringList shafts;
        for (int s = 1; s <= ends; ++s)
            shafts.append(QString::number(s));
        QString text;
        dy.MakeDraftingString(0, text);
        EXPECT_EQ(text, shafts.join(QLatin1Char(' ')));
        dy.MakeDraftingString(1, text);
        EXPECT_EQ(text, shafts.join(QStringLiteral(", ")));
        dy.MakePegingStrings();
        ASSERT_EQ(dy.PegStrings.size(), 8);
        // Pick 7 lifts the ends from 128 on: shafts 128 to the last.
        EXPECT_TRUE(dy.PegStrings[7].startsWith(QStringLiteral("128 129 ")));
        EXPECT_TRUE(dy.PegStrings[7].endsWith(QString::number(ends) + QLatin1Char(' ')));
        EXPECT_EQ(ExportDYFile(plan, dir.path(), name), TDYformat::kNotExportable);
        EXPECT_FALSE(QFile::exists(Path(name)));
    }
    // 220 ends on exactly 200 shafts are exported.
    SetColumns(plan, 8, columns(220, 200));
    EXPECT_EQ(ExportDYFile(plan, dir.path(), name), 0u);
    EXPECT_TRUE(QFile::exists(Path(name)));
}

TEST_F(DYTest, AFileThatCannotBeWrittenIsReported) {
    SetPattern(plan, 2, 2, {1, 0, 0, 1});
    plan.yarnArrange->Rows[1] = {Row(MakeYarnCode(1, 0), 1, 40)};
    EXPECT_EQ(ExportDYFile(plan, Path(QStringLiteral("missing/folder")), QStringLiteral("x.dy")),
              0x40000105u);
    TDYformat dy;
    ASSERT_TRUE(dy.LoadDesign(plan));
    dy.MakeLiftingPlan();
    ASSERT_TRUE(dy.MakeWeftList(plan));
    EXPECT_EQ(dy.SaveToFile(Path(QStringLiteral("missing")), QStringLiteral("x.dy")), -1);
    // The same object saves after the failed attempt: a failure leaves its lists usable.
    EXPECT_EQ(dy.SaveToFile(dir.path(), QStringLiteral("x.dy")), 0);
}

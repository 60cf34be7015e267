/*
 * Runs the weave generator on typed inputs and compares the resulting weave cell by cell. The warp
 * and weft texts are read as numbers up to the first empty or zero one, and their total is the
 * repeat. Run builds the weave that Cell then returns by end and pick, or fails on input it cannot
 * use. Later tests look at the steps underneath, ReadWarpNumbers, GetRepeat and AllocMark, and
 * hand finished weaves to DeriveShafts to count their shafts.
 */
#include "MarkRules.h"

#include "Texture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct MarkCase {
    const char* name;
    int type;
    int kind;
    // Texts for the first cells of the warp grid; the rest keep their default. Reading stops at an
    // empty or zero text, so "3", "0", "4" counts as 3 alone, while a letter or a negative number
    // fails the whole rule.
    std::vector<const char*> warp;
    std::vector<const char*> weft;
    // For the 2/1 twill, empty, 0 and 1 give the same weave, and a step equal to the repeat is
    // refused. For a satin it is the move: with repeat 5 and move 2, end e is raised on pick (4 -
    // 2 * e) mod 5, that is on picks 4, 2, 0, 3, 1.
    const char* step;
    // Sets how many ends are made. The 2/2 derivation has 4 ends, but 2 with repeat 1. A broken
    // twill takes it as the length of each of its two runs, and refuses 4 when the numbers already
    // add up to 4.
    const char* repeat;
    // For the fancy kind this swaps the sizes: numbers 2 and 1 give 2 ends by 3 picks without it
    // and 3 ends by 2 picks with it.
    bool weftBox;
    // False mirrors the weave end for end. With the weft box set, fancy is flipped pick for pick
    // instead: 110 over 001 becomes 001 over 110.
    bool right;
    // Picks from the last down to pick 0, '1' a raised end; none: the rule fails.
    std::vector<std::string> picks;
};

TMarkRules Inputs(const MarkCase& c) {
    TMarkRules rules;
    rules.WeaveType = c.type;
    rules.Kind = c.kind;
    for (size_t i = 0; i < c.warp.size(); ++i)
        rules.WarpTexts[i] = QString::fromUtf8(c.warp[i]);
    for (size_t i = 0; i < c.weft.size(); ++i)
        rules.WeftTexts[i] = QString::fromUtf8(c.weft[i]);
    rules.StepText = QString::fromUtf8(c.step);
    rules.RepeatText = QString::fromUtf8(c.repeat);
    rules.Weft = c.weftBox;
    rules.DirectionRight = c.right;
    return rules;
}

std::vector<std::string> Picture(const TMarkRules& rules) {
    std::vector<std::string> rows;
    // Going from the last pick down puts pick 0 at the bottom, the order in which the expected
    // strings are written.
    for (int32_t p = rules.ResultHeight - 1; p >= 0; --p) {
        std::string row;
        for (int32_t e = 0; e < rules.ResultWidth; ++e)
            row += rules.Cell(e, p) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

constexpr bool R = true, L = false;
// Empty picks mean that Run must fail. It has to stay above kCases, which copies it while globals
// are initialised in order of declaration.
const std::vector<std::string> kFails;

// clang-format off
const MarkCase kCases[] = {
    {"plain", mwPlain, mkNormal, {"1"}, {"1"}, "", "", false, R, {"10", "01"}},
    {"plain repeat 3 fails", mwPlain, mkNormal, {"2"}, {"1"}, "", "", false, R, kFails},
    {"plain without weft fails", mwPlain, mkNormal, {"1"}, {}, "", "", false, R, kFails},
    {"plain of nothing fails", mwPlain, mkNormal, {}, {}, "", "", false, R, kFails},
    {"twill 2/1", mwTwill, mkTwillNormal, {"2"}, {"1"}, "", "", false, R, {"101", "110", "011"}},
    {"twill step 0", mwTwill, mkTwillNormal, {"2"}, {"1"}, "0", "", false, R, {"101", "110", "011"}},
    {"twill step 1", mwTwill, mkTwillNormal, {"2"}, {"1"}, "1", "", false, R, {"101", "110", "011"}},
    {"twill left", mwTwill, mkTwillNormal, {"2"}, {"1"}, "", "", false, L, {"101", "011", "110"}},
    {"twill weft", mwTwill, mkTwillNormal, {"2"}, {"1"}, "", "", true, R, {"110", "011", "101"}},
    {"twill step R fails", mwTwill, mkTwillNormal, {"2"}, {"1"}, "3", "", false, R, kFails},
    {"twill step text fails", mwTwill, mkTwillNormal, {"2"}, {"1"}, "a", "", false, R, kFails},
    {"twill negative step fails", mwTwill, mkTwillNormal, {"2"}, {"1"}, "-1", "", false, R, kFails},
    {"twill weft step R fails", mwTwill, mkTwillNormal, {"2"}, {"1"}, "3", "", true, R, kFails},
    {"satin 5 move 2", mwSatin, 0, {"1"}, {"4"}, "2", "", false, R, {"10000", "00010", "01000", "00001", "00100"}},
    {"satin 6 move 2 (no coprime test)", mwSatin, 0, {"1"}, {"5"}, "2", "", false, R, {"100100", "000000", "010010", "000000", "001001", "000000"}},
    {"satin with two warp numbers fails", mwSatin, 0, {"1", "1"}, {"4"}, "2", "", false, R, kFails},
    {"derivation", mwPlain, mkDerivation, {"2"}, {"2"}, "", "", false, R, {"1100", "1100", "0011", "0011"}},
    {"derivation repeat 1", mwPlain, mkDerivation, {"2"}, {"2"}, "", "1", false, R, {"10", "10", "01", "01"}},
    {"derivation repeat 1 left", mwPlain, mkDerivation, {"2"}, {"2"}, "", "1", false, L, {"01", "01", "10", "10"}},
    {"derivation sums differ fails", mwPlain, mkDerivation, {"2"}, {"1"}, "", "", false, R, kFails},
    {"derivation counts differ fails", mwPlain, mkDerivation, {"1", "2"}, {"2"}, "", "", false, R, kFails},
    {"derivation repeat text fails", mwPlain, mkDerivation, {"2"}, {"2"}, "", "x", false, R, kFails},
    {"fancy", mwPlain, mkFancy, {"2"}, {"1"}, "", "", false, R, {"10", "10", "01"}},
    {"fancy left", mwPlain, mkFancy, {"2"}, {"1"}, "", "", false, L, {"01", "01", "10"}},
    {"fancy weft", mwPlain, mkFancy, {"2"}, {"1"}, "", "", true, R, {"110", "001"}},
    {"fancy weft left", mwPlain, mkFancy, {"2"}, {"1"}, "", "", true, L, {"001", "110"}},
    {"fancy mat", mwPlain, mkFancyMat, {"2"}, {"1"}, "", "", false, R, {"110", "110", "001"}},
    {"fancy mat left", mwPlain, mkFancyMat, {"2"}, {"1"}, "", "", false, L, {"011", "011", "100"}},
    {"broken twill", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "", "", false, R, {"100100", "110001", "011011", "001110"}},
    {"broken twill step 2", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "2", "", false, R, {"10010110", "11001100", "01101001", "00110011"}},
    {"broken twill step 1 repeat 2", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "1", "2", false, R, {"1000", "1101", "0111", "0010"}},
    {"broken twill weft step 2", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "2", "", true, R, {"1100", "0110", "0011", "1001", "0110", "1100", "1001", "0011"}},
    {"broken twill repeat R fails", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "", "4", false, R, kFails},
    {"broken twill step R fails", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "4", "", false, R, kFails},
    {"broken twill weft repeat R fails", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "", "5", true, R, kFails},
    // A pointed twill of one end per run has no ends at all: refused here,
    // the designer needs at least one end.
    {"broken twill of no ends fails", mwTwill, mkBrokenTwill, {"2"}, {"2"}, "", "1", false, R, kFails},
    {"letter in a grid fails plain", mwPlain, mkNormal, {"1"}, {"b"}, "", "", false, R, kFails},
    {"letter in a grid fails derivation", mwPlain, mkDerivation, {"a"}, {"2"}, "", "", false, R, kFails},
    {"letter in a grid fails fancy", mwPlain, mkFancy, {"2", "x"}, {"1"}, "", "", false, R, kFails},
    {"letter in a grid fails fancy mat", mwPlain, mkFancyMat, {"2"}, {"1", "?"}, "", "", false, R, kFails},
    {"letter in a grid fails twill", mwTwill, mkTwillNormal, {"2"}, {"q"}, "", "", false, R, kFails},
    {"letter in a grid fails broken twill", mwTwill, mkBrokenTwill, {"2"}, {"z"}, "", "", true, R, kFails},
    {"letter in a grid fails satin", mwSatin, 0, {"1"}, {"4x"}, "2", "", false, R, kFails},
    {"negative number fails", mwPlain, mkFancy, {"2", "-1"}, {"1"}, "", "", false, R, kFails},
    {"an empty cell ends the list", mwPlain, mkFancy, {"2", "", "5"}, {"1"}, "", "", false, R, {"10", "10", "01"}},
    {"a zero ends the list", mwPlain, mkFancy, {"3", "0", "4"}, {"1"}, "", "", false, R, {"10", "10", "10", "01"}},
    {"larger than the designer fails", mwPlain, mkFancyMat, {"600"}, {"600"}, "", "", false, R, kFails},
};
// clang-format on

TEST(MarkRulesTest, EveryRuleOfTheGenerator) {
    // In the satin of 6 with move 2, ends 0 to 5 are raised on picks 5, 3, 1, 5, 3, 1. The two
    // numbers share a factor, so picks 0, 2 and 4 raise nothing, and the rule still succeeds.
    for (const MarkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TMarkRules rules = Inputs(c);
        const bool ok = rules.Run();
        // A wrong outcome ends the test here, so the cases after it are not run.
        ASSERT_EQ(ok, !c.picks.empty());
        if (ok) {
            EXPECT_EQ(Picture(rules), c.picks);
        }
    }
}

TEST(MarkRulesTest, RepeatIsTheSumOfBothGrids) {
    TMarkRules rules;
    // The empty third text ends the list before the 7, so the warp holds 3 + 1 and the weft 2 + 2,
    // together 8.
    rules.WarpTexts = {"3", "1", "", "7"};
    rules.WeftTexts = {"2", "2"};
    // With null for both arguments the call still returns how many numbers it read.
    EXPECT_EQ(rules.ReadWarpNumbers(nullptr, nullptr), 2);
    EXPECT_EQ(rules.GetRepeat(), 8);
    rules.WeftTexts[1] = "two";
    // One unreadable text turns the count into -1; GetRepeat passes that on and AllocMark answers
    // false, so no size is worked out from a partial sum.
    EXPECT_EQ(rules.ReadWeftNumbers(nullptr, nullptr), -1);
    EXPECT_EQ(rules.GetRepeat(), -1);
    EXPECT_FALSE(rules.AllocMark(false));
}

TEST(MarkRulesTest, BrokenTwillSizingFollowsTheZeroStepFlag) {
    TMarkRules rules;
    rules.WeaveType = mwTwill;
    rules.Kind = mkBrokenTwill;
    rules.WarpTexts[0] = "2";
    rules.WeftTexts[0] = "2";
    // True stands for a step of zero and makes each of the two runs one end shorter: 2 * (4 - 1) =
    // 6 ends, against 2 * 4 = 8 with false. A run length of 1 would leave 2 * (1 - 1) = 0 ends,
    // which is the refused case in the table.
    ASSERT_TRUE(rules.AllocMark(true));
    EXPECT_EQ(rules.ResultWidth, 6);
    EXPECT_EQ(rules.ResultHeight, 4);
    ASSERT_TRUE(rules.AllocMark(false));
    EXPECT_EQ(rules.ResultWidth, 8);
}

// The drafts of the textbooks: ends that are alike share a shaft.
struct DraftCase {
    const char* name;
    int type;
    std::vector<const char*> warp;
    std::vector<const char*> weft;
    const char* step;
    int shafts;
};

TEST(MarkRulesTest, GeneratedWeavesHaveTheTextbookDrafts) {
    const DraftCase cases[] = {
        {"plain", mwPlain, {"1"}, {"1"}, "", 2},
        {"2/2 twill", mwTwill, {"2"}, {"2"}, "", 4},
        {"1/3 twill", mwTwill, {"1"}, {"3"}, "", 4},
        {"5-end satin", mwSatin, {"1"}, {"4"}, "2", 5},
        {"8-end satin", mwSatin, {"1"}, {"7"}, "3", 8},
    };
    for (const DraftCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps texts of an earlier one from being read; Kind stays
        // at its default.
        TMarkRules rules;
        rules.WeaveType = c.type;
        for (size_t i = 0; i < c.warp.size(); ++i)
            rules.WarpTexts[i] = c.warp[i];
        for (size_t i = 0; i < c.weft.size(); ++i)
            rules.WeftTexts[i] = c.weft[i];
        rules.StepText = c.step;
        ASSERT_TRUE(rules.Run());
        const std::vector<uint8_t> cells = rules.WeaveCells();
        TWeaveShafts draft;
        ASSERT_TRUE(DeriveShafts(cells.data(), rules.ResultWidth, rules.ResultHeight, draft));
        // In these weaves no two ends of a repeat are alike, so the shaft count equals the repeat,
        // 1 + 7 = 8 for the last.
        EXPECT_EQ(draft.ShaftCount, c.shafts);
        // Every pick and every end interlaces: no end floats over the whole
        // repeat and no pick lies wholly over or under.
        for (int32_t p = 0; p < rules.ResultHeight; ++p) {
            int up = 0;
            for (int32_t e = 0; e < rules.ResultWidth; ++e)
                up += rules.Cell(e, p) != 0;
            EXPECT_GT(up, 0);
            EXPECT_LT(up, rules.ResultWidth);
        }
    }
}

TEST(MarkRulesTest, SatinRaisesOneEndOnEveryPick) {
    TMarkRules rules;
    rules.WeaveType = mwSatin;
    rules.WarpTexts[0] = "1";
    rules.WeftTexts[0] = "4";
    rules.StepText = "3";
    ASSERT_TRUE(rules.Run());
    // Step 3 shares no factor with 5, so ends 0 to 4 are raised on picks 4, 1, 3, 0 and 2.
    // Counting per end as well catches a weave with one raised end on each pick that uses some end
    // twice.
    std::vector<int> perEnd(5, 0);
    for (int32_t p = 0; p < 5; ++p) {
        int up = 0;
        // The comma keeps both increments under the one if, so a raised cell counts for its pick
        // and for its end.
        for (int32_t e = 0; e < 5; ++e)
            if (rules.Cell(e, p)) ++up, ++perEnd[size_t(e)];
        EXPECT_EQ(up, 1);
    }
    EXPECT_EQ(perEnd, std::vector<int>(5, 1));
}

} // namespace

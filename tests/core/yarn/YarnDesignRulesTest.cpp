/*
 * Checks the rules behind the yarn design dialog with tables of inputs and expected results. They
 * cover count notation and its sharing among plies, strip width from a length, file names, and the
 * values entered for the colours of melange and rainbow yarns. Lengths are converted at 160 dots
 * per inch throughout, and values beyond a limit are either corrected or refused.
 */
#include "YarnDesignRules.h"

#include "Yarn.h"

#include <gtest/gtest.h>

TEST(YarnDesignRulesTest, TotalCountInTradeNotation) {
    // Units without the 0x80 bit are direct and their counts add up: 20 and 30 make 50. With the
    // bit they are indirect and the reciprocals add up: 60 and 40 make 60 * 40 / 100 = 24. Equal
    // counts are written once with the number of plies, unequal ones are joined by an asterisk.
    const struct {
        std::vector<int> Counts;
        uint8_t Unit;
        double Total;
        const char* Text;
    } cases[] = {
        {{20, 20}, 0x00, 40, "20/2"},    // Vor
        {{60, 60}, 0x81, 30, "2/60"},    // Worsted
        {{20, 30}, 0x00, 50, "20*30/2"}, // Vor, unequal
        {{60, 40}, 0x82, 24, "2/60*40"}, // Y.S.W
        {{30, 30}, 0x80, 15, "30/2"},    // Cotton writes the count first
        {{5}, 0x01, 5, "5/1"},           // Denier
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TotalCountText(c.Counts, c.Unit), QString::fromLatin1(c.Text)) << c.Text;
        EXPECT_DOUBLE_EQ(TotalCount(c.Counts, c.Unit), c.Total) << c.Text;
    }
}

TEST(YarnDesignRulesTest, TotalCountSharedOutToThePlies) {
    // The inverse of the total: a direct total is divided by the plies, an indirect one
    // multiplied. 1 / 3 would truncate to 0, hence the floor of 1.
    EXPECT_EQ(PlyCountOfTotal(50, 2, 0x00), 25);  // Vor
    EXPECT_EQ(PlyCountOfTotal(50, 2, 0x80), 100); // Cotton
    EXPECT_EQ(PlyCountOfTotal(1, 3, 0x00), 1);    // never below 1 in a direct system
}

TEST(YarnDesignRulesTest, NamesAndLabelsOfTheCountSystems) {
    const char* names[] = {"Vor", "Denier", "Cotton", "Worsted", "Y.S.W", "Linen"};
    // The item index and the unit byte must convert both ways without loss, and the names follow
    // the item order.
    for (int item = 0; item < 6; ++item) {
        const uint8_t unit = CountUnitOfItem(item);
        EXPECT_EQ(ItemOfCountUnit(unit), item);
        EXPECT_EQ(YarnUnitName(unit), QString::fromLatin1(names[item]));
        EXPECT_EQ(CountLabelText(12, unit),
                  (item == 3 || item == 4) ? QStringLiteral("1/12") : QStringLiteral("12/1"));
    }
    EXPECT_EQ(ItemOfCountUnit(0x05), -1);
    EXPECT_EQ(ItemOfCountUnit(0x84), -1);
    EXPECT_EQ(YarnUnitName(0x05), QString());

    TYarnInfor node;
    node.CountValue = 60;
    node.YarnType = ytMelange;
    EXPECT_EQ(YarnRowText(node, 2, 0x81), QStringLiteral("2) Melange, 1/60"));
    EXPECT_EQ(YarnRowText(node, 2, 0x00), QStringLiteral("2) Melange, 60/1"));
    // A count of 0 marks a row without a yarn, so its type is not shown.
    node.CountValue = 0;
    EXPECT_EQ(YarnRowText(node, 3, 0x00), QStringLiteral("3) None"));
}

TEST(YarnDesignRulesTest, LengthGivesAStripWidthWithinItsLimits) {
    // Unit 1 is inches and unit 2 centimetres: 12.7 / 2.54 * 160 = 800. Widths are held between 16
    // and 3200 pixels, and a corrected result also returns the length that fits, such as 3200 /
    // 160 = 20 inches for an entered 30.
    const struct {
        double Value;
        int Dpi, Unit, Width;
        bool Corrected;
        double Field;
    } cases[] = {
        {12.7, 160, 2, 800, false, 0},     {5.0, 160, 1, 800, false, 0},
        {30.0, 160, 1, 3200, true, 20.0},  {0.05, 160, 1, 16, true, 0.1},
        {600.0, 160, 2, 3200, true, 50.8}, {0.0, 160, 2, 16, true, 0.254},
    };
    for (const auto& c : cases) {
        double field = -1;
        bool corrected = false;
        EXPECT_EQ(StripWidthOfLength(c.Value, c.Dpi, c.Unit, field, corrected), c.Width) << c.Value;
        EXPECT_EQ(corrected, c.Corrected) << c.Value;
        if (c.Corrected) {
            EXPECT_NEAR(field, c.Field, 1e-9) << c.Value;
        }
    }
}

TEST(YarnDesignRulesTest, YanExtensionOnTheFileNamePart) {
    EXPECT_EQ(AddYanExtension(QStringLiteral("abc")), QStringLiteral("abc.yan"));
    EXPECT_EQ(AddYanExtension(QStringLiteral("ABC.YAN")), QStringLiteral("ABC.YAN"));
    // Both kinds of slash end a folder part, which is dropped. A path ending in a slash leaves an
    // empty name that still gets the extension.
    EXPECT_EQ(AddYanExtension(QStringLiteral("/tmp/x/sub\\abc")), QStringLiteral("abc.yan"));
    EXPECT_EQ(AddYanExtension(QStringLiteral(".yan")), QStringLiteral(".yan.yan"));
    EXPECT_EQ(AddYanExtension(QStringLiteral("/a/b/")), QStringLiteral(".yan"));
}

namespace {

std::vector<int> Values(const std::vector<YarnColorEntry>& entries) {
    std::vector<int> v;
    for (const auto& e : entries)
        v.push_back(e.Value);
    return v;
}

// Enters a value for one entry as the dialog does: stored, fixed, balanced.
void Enter(std::vector<YarnColorEntry>& entries, int index, int value) {
    entries[size_t(index)].Value = int16_t(value);
    entries[size_t(index)].Fixed = true;
    // The index tells the balancing which entry was just entered, so that this one keeps its value
    // when the fixed entries alone exceed 100.
    BalanceEntryValues(entries, kYarnEntryMelange, index);
}

} // namespace

// Entries not fixed share what the fixed ones leave, and the last takes the rounding remainder:
// 33, 33, 34. When 60 is entered twice for two colours, the later entry stays and the earlier one
// drops to 40.
TEST(YarnDesignRulesTest, MelangeSharesBalanceToOneHundred) {
    const struct {
        int Colours;
        std::vector<std::pair<int, int>> Entered;
        std::vector<int> Expected;
    } cases[] = {
        {3, {{0, 50}}, {50, 25, 25}},
        {3, {{0, 30}}, {30, 35, 35}},
        {3, {{0, 30}, {1, 40}}, {30, 40, 30}},
        {2, {{0, 60}, {1, 60}}, {40, 60}},
        {3, {}, {33, 33, 34}},
    };
    for (const auto& c : cases) {
        std::vector<YarnColorEntry> entries(size_t(c.Colours));
        BalanceEntryValues(entries, kYarnEntryMelange, 0);
        for (const auto& [index, value] : c.Entered)
            Enter(entries, index, value);
        EXPECT_EQ(Values(entries), c.Expected);
    }
}

TEST(YarnDesignRulesTest, RainbowLengthsNotEnteredAreOneInch) {
    std::vector<YarnColorEntry> entries(3);
    // 480 pixels are three inches and stay as entered. The others become 160, and unlike melange
    // shares the values need not reach a fixed sum.
    entries[1] = {1, 480, true};
    BalanceEntryValues(entries, kYarnEntryRainbow, 1);
    EXPECT_EQ(Values(entries), (std::vector<int>{160, 480, 160}));
}

TEST(YarnDesignRulesTest, EnteredValuesWithinTheirLimits) {
    EXPECT_TRUE(IsEntryValueValid(100, kYarnEntryMelange, true));
    EXPECT_FALSE(IsEntryValueValid(100.5, kYarnEntryMelange, true));
    EXPECT_FALSE(IsEntryValueValid(-1, kYarnEntryMelange, true));
    // The last argument selects inches; 20 inches and 50.80 centimetres are the same upper limit.
    EXPECT_TRUE(IsEntryValueValid(20.00, kYarnEntryRainbow, true));
    EXPECT_FALSE(IsEntryValueValid(20.01, kYarnEntryRainbow, true));
    EXPECT_TRUE(IsEntryValueValid(50.80, kYarnEntryRainbow, false));
    EXPECT_FALSE(IsEntryValueValid(50.81, kYarnEntryRainbow, false));
    EXPECT_EQ(EntryValueOf(20.0, kYarnEntryRainbow, true), 3200);
    EXPECT_EQ(EntryValueOf(2.54, kYarnEntryRainbow, false), 160);
    // Melange shares are whole percentages, with the fraction cut off rather than rounded.
    EXPECT_EQ(EntryValueOf(33.9, kYarnEntryMelange, false), 33);
}

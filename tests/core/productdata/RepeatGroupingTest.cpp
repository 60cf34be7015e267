/*
 * Checks how MakeRepeatData turns a flat list of yarn rows into a tree of stripes and repeat
 * groups. Describe writes the tree as a short text, so one string comparison covers order,
 * nesting, repeats and thread counts. The looked-up yarn count and the width are not in that text
 * and have a test of their own at the end.
 */
#include "RepeatGrouping.h"

#include "ArrangeDatas.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A row of yarn code `code` (its threads 10 x code unless given).
YarnArrayRow Row(int code, int repeat, uint8_t mode = rmNormal, int threads = 0) {
    YarnArrayRow row;
    row.YarnCode = uint8_t(code);
    // 0 means not given, so this helper cannot make a row without threads.
    row.ThreadCount = threads ? threads : 10 * code;
    row.RepeatCount = repeat;
    row.RepeatMode = mode;
    row.StripeWidth = 0.5;
    return row;
}

// A stripe as "code:threads", a group as "repeat*items[members]".
std::string Describe(const TRepeatProductList& list) {
    std::string text;
    for (const auto& record : list) {
        if (!text.empty()) text += ' ';
        // Info is read only for a stripe and Children only for a group. Groups within groups come
        // out as nested brackets.
        if (record->IsGroup)
            text += std::to_string(record->RepeatCount) + '*' + std::to_string(record->ItemCount) +
                    '[' + Describe(record->Children) + ']';
        else
            text += std::to_string(record->Info->YarnCode) + ':' +
                    std::to_string(record->Info->Threads);
    }
    return text;
}

struct GroupingCase {
    const char* name;
    std::vector<YarnArrayRow> rows;
    // In "3*5[2*2[1:10 2:20] 3:30 2*2[2:20 1:10]]" the 5 counts the stripes at both depths, 2 + 1
    // + 2, without their inner repeats. A folded row multiplies its threads instead: 24 threads 3
    // times give 72.
    const char* expected;
};

// Yarn codes 1 to 4 stand for the rows A to D of the cases.
const GroupingCase kCases[] = {
    {"empty", {}, ""},
    {"single row folds its repeats", {Row(1, 3, rmNormal, 24)}, "1:72"},
    {"normal rows stand alone", {Row(1, 1), Row(2, 1), Row(3, 1)}, "1:10 2:20 3:30"},
    {"equal repeats group",
     {Row(1, 1), Row(2, 3), Row(3, 3), Row(4, 1)},
     "1:10 3*2[2:20 3:30] 4:40"},
    {"different repeats fold", {Row(1, 1), Row(2, 2)}, "1:10 2:40"},
    {"reverse run mirrored in a group",
     {Row(1, 1, rmReverse), Row(2, 1, rmReverse), Row(3, 2, rmCenter)},
     "2*5[1:10 2:20 3:30 2:20 1:10]"},
    {"center once mirrors at top level",
     {Row(1, 1, rmReverse), Row(2, 1, rmReverse), Row(3, 1, rmCenter)},
     "1:10 2:20 3:30 2:20 1:10"},
    {"one reverse row around a center",
     {Row(1, 1, rmReverse), Row(3, 4, rmCenter)},
     "4*3[1:10 3:30 1:10]"},
    {"one normal row before a center", {Row(1, 1), Row(3, 1, rmCenter)}, "1*2[1:10 3:30]"},
    {"nested repeats",
     {Row(1, 2, rmReverse), Row(2, 2, rmReverse), Row(3, 3, rmCenter)},
     "3*5[2*2[1:10 2:20] 3:30 2*2[2:20 1:10]]"},
    {"normal run then its own center",
     {Row(1, 1), Row(2, 1), Row(3, 2, rmCenter), Row(4, 1)},
     "2*3[1:10 2:20 3:30] 4:40"},
    {"last row opens a new run", {Row(1, 1), Row(2, 1), Row(3, 2, rmReverse)}, "1:10 2:20 3:60"},
    {"folded threads stay in 32 bits", {Row(1, 100000, rmNormal, 100000)}, "1:2147483647"},
};

// gtest finds this function through the argument's namespace, so it has to stay beside
// GroupingCase. A failure then prints the case name instead of raw bytes.
void PrintTo(const GroupingCase& c, std::ostream* os) {
    *os << c.name;
}

class RepeatGroupingTest : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(RepeatGroupingTest, RowsGiveTheirRecords) {
    TRepeatProductList out;
    MakeRepeatData(
        GetParam().rows, [](int code) { return int16_t(code * 10); }, out);
    EXPECT_EQ(Describe(out), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatGroupingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // gtest allows only letters, digits and underscores here, and the
                             // names must still differ after the replacement.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(RepeatGroupingTest, StripesCarryCountAndWidthAndMirroredCopiesLookUpAgain) {
    TRepeatProductList out;
    // The counter tells the lookups apart: the mirrored row gives 309, from a third lookup, where
    // a copy of the first stripe would repeat 109.
    int lookups = 0;
    MakeRepeatData(
        {Row(9, 1, rmReverse), Row(17, 2, rmCenter)},
        [&](int code) { return int16_t(++lookups * 100 + code); }, out);
    ASSERT_EQ(out.size(), 1u);
    const auto& members = out[0]->Children;
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0]->Info->YarnCount, 109);
    EXPECT_EQ(members[1]->Info->YarnCount, 217);
    EXPECT_EQ(members[2]->Info->YarnCount, 309);
    EXPECT_DOUBLE_EQ(members[2]->Info->Width, 0.5);
}

} // namespace

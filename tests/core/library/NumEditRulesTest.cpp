/*
 * Feeds typed characters, whole texts and numbers to the rules of a numeric edit field and
 * compares the answers with fixed tables. A key is judged by the text around it and the caret, a
 * finished text by its digits after the point, and a value by how it is rounded and then written.
 * The cases are independent and share no state.
 */
#include "NumEditRules.h"

#include <gtest/gtest.h>

namespace {

using namespace NumEditRules;

// One key press: the text already in the field, the caret position in it, the character, whether
// the field takes whole numbers only, and the expected verdict. The caret may lie beyond the text,
// as in the row with "-0" and caret 3.
struct KeyCase {
    const char* rest;
    int caret;
    char key;
    bool integerOnly;
    bool accepted;
};

// The verdict on one typed character.
TEST(NumEditRulesTest, KeyTable) {
    const KeyCase cases[] = {
        // whole numbers
        {"", 0, '5', true, true},
        {"", 0, '0', true, false},   // a lone 0
        {"12", 0, '0', true, false}, // a leading 0
        {"12", 1, '0', true, true},
        {"12", 2, '0', true, true},
        {"-12", 1, '0', true, false}, // -012
        {"-12", 0, '0', true, false},
        {"-12", 2, '0', true, true},
        {"-", 1, '0', true, false}, // "-" reads as 0
        {"5", 0, '-', true, true},
        {"5", 1, '-', true, false},
        {"-5", 0, '-', true, false},
        {"", 0, '-', true, true},
        {"", 0, '.', true, false},
        {"", 0, 'a', true, false},
        {"12", 2, '\b', true, true},
        // decimals
        {"", 0, '.', false, true},
        {"1.5", 3, '.', false, false}, // a second point
        {"15", 1, '.', false, true},
        {"", 0, '0', false, true},
        {"0", 1, '0', false, false}, // 00
        {"0", 0, '0', false, false},
        {"0.", 2, '0', false, true},
        {"-", 1, '0', false, true},
        {"-0", 2, '0', false, false}, // -00
        {"-0", 3, '0', false, true},  // caret beyond 2
        {"-1.5", 1, '0', false, false},
        {"-12", 1, '0', false, true},
        {"3", 0, '-', false, true},
        {"-3", 0, '-', false, false},
        {"3", 1, '-', false, false},
        {"3", 1, 'e', false, false},
        {"3", 1, '\b', false, true},
    };
    // The message repeats the whole case, because all rows fail on the same source line and could
    // not be told apart otherwise.
    for (const KeyCase& c : cases)
        EXPECT_EQ(KeyAccepted(QChar(c.key), QString::fromLatin1(c.rest), c.caret, c.integerOnly),
                  c.accepted)
            << '"' << c.rest << "\" caret " << c.caret << " key " << c.key
            << (c.integerOnly ? " whole" : " decimal");
}

// The last argument limits the digits after the point: "1.234" has three, so a limit of 2 refuses
// it. The limit plays no part for whole numbers or for a text without a point.
TEST(NumEditRulesTest, DigitsAfterThePoint) {
    EXPECT_TRUE(AllowData("1.23", false, 2));
    EXPECT_FALSE(AllowData("1.234", false, 2));
    EXPECT_TRUE(AllowData("1.234", false, 0)); // no limit
    EXPECT_TRUE(AllowData("1.234", true, 2));
    EXPECT_TRUE(AllowData("1234", false, 2));
}

// Halves go to the even neighbour.
TEST(NumEditRulesTest, RoundingAndTexts) {
    // 0.125 and 0.375 are exact in binary and so are true halves at two decimals: 12.5 hundredths
    // go down to 12, 37.5 go up to 38.
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Zeros at the end are not written: 1.005 at one decimal is 1.0 and gives "1", and 62.5 at
    // three decimals stays "62.5".
    const Case cases[] = {{0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.5, 0, "2"},
                          {3.5, 0, "4"},      {-2.5, 0, "-2"},    {1.005, 1, "1"},
                          {62.5, 3, "62.5"},  {0.1, 5, "0.1"},    {12345, 0, "12345"}};
    for (const Case& c : cases)
        EXPECT_EQ(ValueText(RoundValue(c.value, c.decimals)), QString::fromLatin1(c.text))
            << c.value << " at " << c.decimals;
}

} // namespace

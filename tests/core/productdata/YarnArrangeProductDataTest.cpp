/*
 * Checks how a tree of stripes and repeat groups is flattened into table columns and repeat spans.
 * The helpers build such trees: a stripe becomes one column, a group becomes a span over the
 * columns of its members. BuildFromRepeats returns 0 on success; a tree it refuses leaves the view
 * as it was. Cell texts are then read by row and column, with yarn count in row 0, yarn label in
 * row 1 and threads in row 2.
 */
#include "YarnArrangeProductData.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A leaf of the tree. It keeps the default ItemCount of 1, which the builder demands of a stripe.
// Code and count are narrowed to 16 bits.
std::unique_ptr<RepeatProductData> Stripe(int code, int threads, int count = 30) {
    auto node = std::make_unique<RepeatProductData>();
    node->Info = std::make_unique<tagProductInfo>();
    node->Info->YarnCode = int16_t(code);
    node->Info->YarnCount = int16_t(count);
    node->Info->Width = 0.25;
    node->Info->Threads = threads;
    return node;
}

// A group's ItemCount is the number of stripes below it at any depth, not of its direct members: a
// group of one stripe and an inner group of two counts 3. The sum reads each member, so a null
// member must not be passed here.
std::unique_ptr<RepeatProductData> Group(int repeats, TRepeatProductList members) {
    auto node = std::make_unique<RepeatProductData>();
    node->IsGroup = 1;
    node->RepeatCount = repeats;
    node->ItemCount = 0;
    for (const auto& m : members)
        node->ItemCount += m->ItemCount;
    // Must come after the sum, because the move empties the list it runs over.
    node->Children = std::move(members);
    return node;
}

// Nodes have a single owner and cannot be copied, which rules out an initializer list. The fold
// moves them in from left to right, so the order of arguments is the order of columns.
template <typename... T> TRepeatProductList List(T... nodes) {
    TRepeatProductList list;
    (list.push_back(std::move(nodes)), ...);
    return list;
}

TEST(YarnArrangeProductDataTest, NewRecordsHaveTheirDefaults) {
    RepeatProductData node;
    EXPECT_EQ(node.IsGroup, 0);
    EXPECT_EQ(node.RepeatCount, 1);
    EXPECT_EQ(node.ItemCount, 1);
    EXPECT_FALSE(node.Info);
    EXPECT_TRUE(node.Children.empty());

    YarnArrangeProductData view;
    EXPECT_EQ(view.ItemCount(), 0);
    EXPECT_EQ(view.RowCount, 3);
    EXPECT_TRUE(view.Repeats.empty());
    EXPECT_TRUE(view.NestedRepeats.empty());
}

TEST(YarnArrangeProductDataTest, NoRecordsGiveNoColumns) {
    YarnArrangeProductData view;
    ASSERT_EQ(view.BuildFromRepeats({}), 0u);
    EXPECT_EQ(view.ItemCount(), 0);
    EXPECT_TRUE(view.Repeats.empty());
    EXPECT_TRUE(view.NestedRepeats.empty());
    // Runs one row past either end of the three rows, so both real and outside rows must give
    // empty text without columns.
    for (int row = -1; row <= 3; ++row)
        EXPECT_EQ(view.GetCellText(row, 0), QString());
}

// A top-level group of single, inner group (two stripes), single: the inner
// span stands in Repeats, the outer one over all four columns in
// NestedRepeats.
TEST(YarnArrangeProductDataTest, GroupsBecomeSpansInTheOrderTheyEnd) {
    // Flattened, the stripes take columns 0 to 7: yarn 1, then 2, 9, 10, 2 of the outer group,
    // then 17, 18, then 64.
    const TRepeatProductList records = List(
        Stripe(1, 10),
        Group(3, List(Stripe(2, 4), Group(2, List(Stripe(9, 6), Stripe(10, 8))), Stripe(2, 4))),
        Group(5, List(Stripe(17, 2, -2), Stripe(18, 3))), Stripe(64, 72));
    YarnArrangeProductData view;
    ASSERT_EQ(view.BuildFromRepeats(records), 0u);

    ASSERT_EQ(view.ItemCount(), 8);
    const int codes[] = {1, 2, 9, 10, 2, 17, 18, 64};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(view.Items[size_t(i)].YarnCode, codes[i]);
        EXPECT_EQ(view.GetCellText(1, i), QString::number(codes[i]));
    }
    EXPECT_EQ(view.GetCellText(0, 0), QStringLiteral("30"));
    EXPECT_EQ(view.GetCellText(0, 5), QStringLiteral("-2"));
    EXPECT_EQ(view.GetCellText(2, 7), QStringLiteral("72"));
    EXPECT_EQ(view.GetItemText(2, 3), QStringLiteral("8"));

    // Each span is first column, column count and repeats. The inner group holds columns 2 and 3,
    // the group of 17 and 18 holds 5 and 6, and the outer group holds 1 to 4. A top-level group
    // without an inner group thus goes to Repeats; only the one around another group goes to
    // NestedRepeats.
    const std::vector<RepeatSpan> repeats = {{2, 2, 2}, {5, 2, 5}};
    const std::vector<RepeatSpan> nested = {{1, 4, 3}};
    EXPECT_EQ(view.Repeats, repeats);
    EXPECT_EQ(view.NestedRepeats, nested);
    EXPECT_TRUE(view.IsConsistent());
}

TEST(YarnArrangeProductDataTest, CellsOutsideTheTableAreEmpty) {
    YarnArrangeProductData view;
    ASSERT_EQ(view.BuildFromRepeats(List(Stripe(5, 12), Stripe(6, 13))), 0u);
    EXPECT_EQ(view.GetCellText(3, 0), QString());
    EXPECT_EQ(view.GetCellText(-1, 0), QString());
    EXPECT_EQ(view.GetCellText(0, -1), QString());
    EXPECT_EQ(view.GetCellText(0, 2), QString());
    EXPECT_EQ(view.GetCellText(2, 1), QStringLiteral("13"));
}

TEST(YarnArrangeProductDataTest, SetLabelNamesEveryColumnOfTheYarn) {
    YarnArrangeProductData view;
    // Yarn 9 stands once at the top level and once inside a group, so the label has to reach
    // columns 0 and 2 and leave yarn 3 with its number.
    ASSERT_EQ(view.BuildFromRepeats(List(Stripe(9, 1), Stripe(3, 1), Group(2, List(Stripe(9, 1))))),
              0u);
    view.SetLabel(9, QStringLiteral("silk"));
    EXPECT_EQ(view.GetCellText(1, 0), QStringLiteral("silk"));
    EXPECT_EQ(view.GetCellText(1, 1), QStringLiteral("3"));
    EXPECT_EQ(view.GetCellText(1, 2), QStringLiteral("silk"));
}

// Group counts that disagree with the stripes would size the columns wrong;
// such a tree is refused and the view keeps what it had.
TEST(YarnArrangeProductDataTest, TreesThatDisagreeWithTheirStripesAreRefused) {
    struct Case {
        const char* name;
        std::function<TRepeatProductList()> make;
    };
    // Most cases spoil a count after the helper has set it correctly. The empty group and the
    // three levels have counts that agree with their members, 0 and 1, and are still refused: a
    // group needs a stripe, and groups nest two deep at most.
    const Case cases[] = {
        {"group count too small",
         [] {
             auto g = Group(2, List(Stripe(1, 1), Stripe(2, 1)));
             g->ItemCount = 1;
             return List(std::move(g));
         }},
        {"group count too large",
         [] {
             auto g = Group(2, List(Stripe(1, 1)));
             g->ItemCount = 5;
             return List(std::move(g));
         }},
        {"inner group count wrong",
         [] {
             auto inner = Group(2, List(Stripe(1, 1), Stripe(2, 1)));
             inner->ItemCount = 3;
             return List(Group(2, List(std::move(inner))));
         }},
        {"stripe counting two",
         [] {
             auto s = Stripe(1, 1);
             s->ItemCount = 2;
             return List(std::move(s));
         }},
        {"stripe without record",
         [] {
             auto s = Stripe(1, 1);
             s->Info.reset();
             return List(std::move(s));
         }},
        {"empty group", [] { return List(Group(2, {})); }},
        {"three levels",
         [] { return List(Group(2, List(Group(2, List(Group(2, List(Stripe(1, 1)))))))); }},
        {"missing record", [] { return List(Stripe(1, 1), std::unique_ptr<RepeatProductData>()); }},
    };
    for (const Case& c : cases) {
        YarnArrangeProductData view;
        // A good view with yarn 7 goes in first, so that a refused tree which still changed the
        // columns would be noticed.
        ASSERT_EQ(view.BuildFromRepeats(List(Stripe(7, 7))), 0u);
        EXPECT_EQ(view.BuildFromRepeats(c.make()), 0x40000104u) << c.name;
        ASSERT_EQ(view.ItemCount(), 1) << c.name;
        EXPECT_EQ(view.Items[0].YarnCode, 7) << c.name;
    }
}

TEST(YarnArrangeProductDataTest, SpansMustLieInsideTheColumns) {
    YarnArrangeProductData view;
    view.Items.resize(4);
    EXPECT_TRUE(view.IsConsistent());
    // A span over all four columns, 0 to 3, is the largest that fits.
    view.Repeats = {{0, 4, 2}};
    EXPECT_TRUE(view.IsConsistent());
    // The bad spans end at 5 of 4 columns, start before column 0, cover nothing, or overflow: the
    // sum of the last pair does not fit in 32 bits and could wrap to -2, which would look like an
    // end inside the table. Repeats stays valid, so the failure comes from NestedRepeats.
    for (RepeatSpan bad : {RepeatSpan{1, 4, 2}, RepeatSpan{-1, 2, 2}, RepeatSpan{0, 0, 2},
                           RepeatSpan{INT32_MAX, INT32_MAX, 2}}) {
        view.NestedRepeats = {bad};
        EXPECT_FALSE(view.IsConsistent()) << bad.FirstItem << " " << bad.ItemCount;
    }
}

TEST(YarnArrangeProductDataTest, ClearChildrenFreesTheWholeTree) {
    // An inner group is included, so the clearing has more than one level to go through. The outer
    // node itself remains, with an empty list.
    auto group = Group(2, List(Stripe(1, 1), Group(3, List(Stripe(2, 2)))));
    group->ClearChildren();
    EXPECT_TRUE(group->Children.empty());
}

} // namespace

/*
 * Checks how a weave is split into a threading and a lift and put together again. SetDetailImage
 * gives alike ends the same shaft, numbered by first appearance: shaft k is threading row Height -
 * 1 - k and lift column k. ShaftMinimize does the same and can cut both grids down to the shafts
 * in use. CenterImageChange rebuilds the weave from the pair, which the tests use as the way back.
 */
#include "DesignerDetail.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// A weave whose end e is the column pattern columnOf[e] (bit p: pick p up).
TWeaveGrid WeaveOfColumns(const std::vector<uint32_t>& columnOf, int32_t height) {
    // Pattern bits at or above height are dropped, so two different numbers can yield the same
    // end.
    TWeaveGrid g(int32_t(columnOf.size()), height);
    for (int32_t e = 0; e < g.Width; ++e)
        for (int32_t p = 0; p < height; ++p)
            g.At(e, p) = (columnOf[size_t(e)] >> p) & 1;
    return g;
}

// The threading row of every end, -1 for an end without a mark.
std::vector<int32_t> ThreadingRows(const TWeaveGrid& threading) {
    // A later row overwrites an earlier one, so an end with several marks reports its highest row
    // index.
    std::vector<int32_t> rows(size_t(threading.Width), -1);
    for (int32_t e = 0; e < threading.Width; ++e)
        for (int32_t r = 0; r < threading.Height; ++r)
            if (threading.At(e, r)) rows[size_t(e)] = r;
    return rows;
}

std::vector<uint8_t> LiftColumn(const TWeaveGrid& lift, int32_t k) {
    std::vector<uint8_t> c;
    for (int32_t p = 0; p < lift.Height; ++p)
        c.push_back(lift.At(k, p));
    return c;
}
// Weave and lift both hold one column by picks, so an end can be compared directly with a shaft's
// lift.
std::vector<uint8_t> End(const TWeaveGrid& weave, int32_t e) {
    return LiftColumn(weave, e);
}

TEST(DesignerDetailTest, PlainWeaveOnTwoShafts) {
    const TWeaveGrid plain = WeaveOfColumns({0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, 8);
    TWeaveGrid threading(8, 8), lift(8, 8);
    EXPECT_EQ(SetDetailImage(plain, threading, lift), 2);
    EXPECT_EQ(ThreadingRows(threading), (std::vector<int32_t>{7, 6, 7, 6, 7, 6, 7, 6}));
    EXPECT_EQ(LiftColumn(lift, 0), End(plain, 0));
    EXPECT_EQ(LiftColumn(lift, 1), End(plain, 1));

    EXPECT_EQ(ShaftMinimize(plain, threading, lift), 2);
    EXPECT_EQ(threading.Width, 8);
    EXPECT_EQ(threading.Height, 2);
    EXPECT_EQ(lift.Width, 2);
    EXPECT_EQ(lift.Height, 8);
    // With two rows left, shafts 0 and 1 move from rows 7 and 6 to rows 1 and 0.
    EXPECT_EQ(ThreadingRows(threading), (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
    TWeaveGrid again(8, 8);
    ASSERT_TRUE(CenterImageChange(threading, lift, again));
    EXPECT_EQ(again, plain);
}

TEST(DesignerDetailTest, AlikeEndsShareTheirShaft) {
    const TWeaveGrid weave = WeaveOfColumns({0x3, 0x6, 0x3, 0x6}, 4);
    TWeaveGrid threading(4, 6), lift(6, 4);
    EXPECT_EQ(SetDetailImage(weave, threading, lift), 2);
    EXPECT_EQ(ThreadingRows(threading), (std::vector<int32_t>{5, 4, 5, 4}));
}

TEST(DesignerDetailTest, OneKindOfEndIsNotMinimized) {
    const TWeaveGrid weave = WeaveOfColumns({0x5, 0x5, 0x5}, 4);
    TWeaveGrid threading(3, 4), lift(4, 4);
    // One distinct end is reported, yet both grids keep their four shafts and the marks stay in
    // row 3.
    EXPECT_EQ(ShaftMinimize(weave, threading, lift), 1);
    EXPECT_EQ(threading.Height, 4);
    EXPECT_EQ(lift.Width, 4);
    EXPECT_EQ(ThreadingRows(threading), (std::vector<int32_t>{3, 3, 3}));
}

TEST(DesignerDetailTest, EndsBeyondTheShaftsFollowShaftZero) {
    // 24 distinct ends, 20 shafts; ends 24 and 25 repeat ends 0 and 22.
    std::vector<uint32_t> columns;
    // The values 1 to 24 fit in the 5 picks, so no two of these ends coincide.
    for (uint32_t i = 0; i < 24; ++i)
        columns.push_back(i + 1);
    columns.push_back(1);
    columns.push_back(23);
    const TWeaveGrid weave = WeaveOfColumns(columns, 5);
    TWeaveGrid threading(26, 20), lift(20, 5);
    // The result counts distinct ends, including the four that get no shaft.
    EXPECT_EQ(SetDetailImage(weave, threading, lift), 24);
    const std::vector<int32_t> rows = ThreadingRows(threading);
    for (int32_t e = 0; e < 20; ++e)
        EXPECT_EQ(rows[size_t(e)], 19 - e);
    for (int32_t e = 20; e < 24; ++e)
        EXPECT_EQ(rows[size_t(e)], -1);
    EXPECT_EQ(rows[24], 19);
    // End 25 is like end 22, which got no shaft, so it stays unthreaded too, while end 24 shares
    // shaft 0 in row 19.
    EXPECT_EQ(rows[25], -1);
    for (int32_t k = 0; k < 20; ++k)
        EXPECT_EQ(LiftColumn(lift, k), End(weave, k));

    // Ends without a mark are rebuilt from lift column 0, so they come back as copies of end 0 and
    // not as themselves.
    TWeaveGrid recomputed(26, 5);
    ASSERT_TRUE(CenterImageChange(threading, lift, recomputed));
    for (int32_t e : {20, 21, 22, 23, 25})
        EXPECT_EQ(End(recomputed, e), End(weave, 0));
}

TEST(DesignerDetailTest, ShaftMinimizeKeepsToTheShaftsThereAre) {
    // Five distinct ends on three shafts: n would be 5, beyond the threading.
    const TWeaveGrid weave = WeaveOfColumns({1, 2, 3, 4, 5}, 3);
    TWeaveGrid threading(5, 3), lift(3, 3);
    // Unlike SetDetailImage, which counted 24 kinds on 20 shafts, the result here is capped at the
    // shafts available.
    EXPECT_EQ(ShaftMinimize(weave, threading, lift), 3);
    EXPECT_EQ(threading.Height, 3);
    EXPECT_EQ(lift.Width, 3);
    // 24 distinct ends on 20 shafts keep 20.
    std::vector<uint32_t> columns;
    for (uint32_t i = 0; i < 24; ++i)
        columns.push_back(i + 1);
    TWeaveGrid wide = WeaveOfColumns(columns, 5), t20(24, 20), l20(20, 5);
    EXPECT_EQ(ShaftMinimize(wide, t20, l20), 20);
    EXPECT_EQ(t20.Height, 20);
}

TEST(DesignerDetailTest, GroupsAgreeWithComparingEveryEnd) {
    std::mt19937 random(42);
    for (int round = 0; round < 20; ++round) {
        const int32_t w = 1 + int32_t(random() % 60), h = 1 + int32_t(random() % 12);
        // At most 12 kinds on 20 shafts: no end is left unthreaded, so the rebuilt weave must
        // equal the input.
        const uint32_t kinds = 1 + random() % 12;
        std::vector<uint32_t> patterns(kinds), columns;
        for (uint32_t& p : patterns)
            p = random();
        for (int32_t e = 0; e < w; ++e)
            columns.push_back(patterns[random() % kinds]);
        const TWeaveGrid weave = WeaveOfColumns(columns, h);
        TWeaveGrid threading(w, 20), lift(20, h);
        const int32_t distinct = SetDetailImage(weave, threading, lift);

        // Shafts as the designer numbers them, end against every earlier end.
        std::vector<int32_t> shaftOf(size_t(w), -1);
        // Kinds a, b, a, c get shafts 0, 1, 0, 2 and so rows 19, 18, 19, 17. Ends are compared by
        // their cells, since different patterns may agree in their low h bits.
        int32_t shafts = 0;
        for (int32_t i = 0; i < w; ++i) {
            for (int32_t j = 0; j < i && shaftOf[size_t(i)] < 0; ++j)
                if (End(weave, i) == End(weave, j)) shaftOf[size_t(i)] = shaftOf[size_t(j)];
            if (shaftOf[size_t(i)] < 0) shaftOf[size_t(i)] = shafts++;
        }
        EXPECT_EQ(distinct, shafts);
        const std::vector<int32_t> rows = ThreadingRows(threading);
        for (int32_t e = 0; e < w; ++e)
            EXPECT_EQ(rows[size_t(e)], 19 - shaftOf[size_t(e)]);
        TWeaveGrid recomputed(w, h);
        ASSERT_TRUE(CenterImageChange(threading, lift, recomputed));
        EXPECT_EQ(recomputed, weave);
    }
}

TEST(DesignerDetailTest, SizesThatDoNotAgreeAreRefused) {
    const TWeaveGrid weave(4, 3);
    // Only the threading's width of 5 is at odds with the weave's 4 ends; its 4 rows match the
    // lift's 4 columns.
    TWeaveGrid threading(5, 4), lift(4, 3), target(4, 3);
    EXPECT_EQ(SetDetailImage(weave, threading, lift), 0);
    EXPECT_EQ(ShaftMinimize(weave, threading, lift), 0);
    EXPECT_FALSE(CenterImageChange(threading, lift, target));
}

TEST(DesignerDetailTest, ThreadingMarkOnlyInside) {
    TWeaveGrid threading(2, 3);
    SetThreadingMark(threading, 0, 1);
    // Row 3, end 2 and row -1 lie just outside the 2 by 3 grid and must be ignored.
    SetThreadingMark(threading, 0, 3);
    SetThreadingMark(threading, 2, 0);
    SetThreadingMark(threading, 1, -1);
    EXPECT_EQ(ThreadingRows(threading), (std::vector<int32_t>{1, -1}));
}

} // namespace

/*
 * Builds weave arrangements in memory and checks how they are edited, tiled into a pattern, turned
 * into shaft data, saved, loaded and undone. Small builders make slots from strings of 0 and 1,
 * and a byte writer composes expected or damaged blocks by hand, so a layout is checked against
 * bytes that the saving code did not produce. Save and Load pass these through memory buffers, and
 * the comparison helpers then hold two arrangements against each other. The undo tests also share
 * the global TempDir, which their fixture points at a directory of its own so that snapshot files
 * can be counted.
 */
#include "TextureArrange.h"

#include "CodePage.h"
#include "Configuration.h"
#include "LittleEndianBytes.h"
#include "MorvatBitmap.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Successful saves and loads give 0, so the failure tests compare with the exact status; a check
// for nonzero would also accept a read that failed with the write status.
constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

// The bytes of the weave arrangement files by hand.
struct Bytes : LittleEndianBytes<Bytes> {
    // A 22-byte 8-bit name field.
    Bytes& ansi(const QString& s) { return field(TextToAnsi(s), 22); }
    // Writes the values as bare bytes with no length in front, because the blocks leave the count
    // to be worked out from the sizes. That also makes it usable for raw filler, such as a 22-byte
    // name field without a zero byte.
    Bytes& cells(const std::vector<uint8_t>& v) {
        for (uint8_t c : v)
            u8(c);
        return *this;
    }
    // A stored row takes 12 bytes: the weave number counted from 1, the repeats, and the ends the
    // row covers. The third value is written as given, so a test can store a count that does not
    // match the weave.
    Bytes& row(int no, int repeats, int ends) { return i32(no).i32(repeats).i32(ends); }
};

// Cells from picks, pick 0 first; '1' marks an end up.
std::vector<uint8_t> Grid(std::initializer_list<const char*> picks) {
    // Cells lie pick after pick, so the cell of end x on pick y is at y * width + x. Widths are
    // not compared here: picks of unequal length would shift the cells after them.
    std::vector<uint8_t> cells;
    for (const char* p : picks)
        for (const char* c = p; *c; ++c)
            cells.push_back(*c == '1');
    return cells;
}

// Makes a slot without loom data. The width comes from the first pick alone, so at least one pick
// is needed and the others must be equally long: {"110", "011"} gives width 3, height 2 and 6
// cells. The group name gets a "G-" prefix so that swapped name fields show up.
TTextureChoice Choice(const QString& name, std::initializer_list<const char*> picks,
                      uint8_t category = 0, uint8_t sub = 1) {
    TTextureChoice c;
    c.Category = category;
    c.SubCategory = sub;
    c.GroupName = "G-" + name;
    c.TextureName = name;
    c.Height = int16_t(picks.size());
    c.Width = int16_t(std::strlen(*picks.begin()));
    c.Cells = Grid(picks);
    return c;
}

// Gives a slot loom data of its own.
void GiveShafts(TTextureChoice& c, int shafts, const std::vector<uint8_t>& lift,
                const std::vector<uint8_t>& threading) {
    // Sizes are not checked, so the caller has to match them to the weave: the lifting plan holds
    // height times shafts bytes, the threading shafts times width. An 8 x 6 weave on 4 shafts
    // needs 24 and 32.
    c.HasShafts = 1;
    c.ShaftCount = shafts;
    c.LiftPlan = lift;
    c.Threading = threading;
}

// Uses EXPECT throughout, so one run reports all fields that differ instead of stopping at the
// first; the trace adds the label of the comparison to those messages.
void ExpectSameSlot(const TTextureChoice& a, const TTextureChoice& b, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(a.Category, b.Category);
    EXPECT_EQ(a.SubCategory, b.SubCategory);
    EXPECT_EQ(a.GroupName, b.GroupName);
    EXPECT_EQ(a.TextureName, b.TextureName);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Cells, b.Cells);
    EXPECT_EQ(a.HasShafts, b.HasShafts);
    EXPECT_EQ(a.ShaftCount, b.ShaftCount);
    EXPECT_EQ(a.LiftPlan, b.LiftPlan);
    EXPECT_EQ(a.Threading, b.Threading);
}

// Weaves in slots 0.. and their count, as the editor leaves them.
void Fill(TTextureArrange& a, std::vector<TTextureChoice> weaves) {
    // The count is set from the list, and slots behind it keep what they held. At most 15 weaves
    // may be given, since the last of the 16 slots holds the pattern.
    a.TextureCount = int32_t(weaves.size());
    for (size_t i = 0; i < weaves.size(); ++i)
        a.Slots[i] = std::move(weaves[i]);
}

// A failed save is reported here but still returns what was written, so a caller's later failure
// may only be a consequence of this one.
QByteArray Save(const TTextureArrange& a, int selector) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(a.SaveToFile(buffer, selector), 0u);
    return buffer.data();
}

// The end position is handed out on failure too. Comparing it with the block's size shows that a
// form was read to its last byte and no further, which a status of 0 alone would not prove.
ErrorCode Load(TTextureArrange& a, const QByteArray& bytes, TQbVersion version,
               qint64* endPos = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const ErrorCode code = a.LoadFromFile(buffer, version);
    if (endPos) *endPos = buffer.pos();
    return code;
}

TQbVersion PT(uint16_t n) {
    return QbVersion('P', 'T', n);
}

// The three weaves and the pattern most tests use.
void Sample(TTextureArrange& a) {
    // The rows give 2 x 2 + 1 x 4 + 3 x 1 = 11 ends, and the heights 2, 4 and 3 give 12 picks, so
    // the pattern is 11 x 12. Other tests rely on the 11. Only the twill carries loom data, so
    // both kinds of slot record occur.
    Fill(a, {Choice("plain", {"10", "01"}), Choice("twill", {"1100", "0110", "0011", "1001"}),
             Choice("rib", {"1", "0", "1"}, 2, 0)});
    GiveShafts(a.Slots[1], 4, Grid({"1100", "0110", "0011", "1001"}),
               Grid({"1000", "0100", "0010", "0001"}));
    a.AddArray(1, 2);
    a.AddArray(2, 1);
    a.AddArray(3, 3);
    // An ASSERT in a helper returns from the helper only; the test that called it runs on, with
    // its failure already noted.
    ASSERT_TRUE(a.MakePatternFromArray());
    a.Slots[15].TextureName = "pattern";
}

// Covers all 16 slots, the pattern included, with the count, the rows and the mode.
// HasArrangement, the shaft data and the history are left out, because a loaded arrangement
// differs there from one built by hand; tests that care check them separately.
void ExpectSameArrangement(const TTextureArrange& a, const TTextureArrange& b) {
    EXPECT_EQ(a.TextureCount, b.TextureCount);
    for (int i = 0; i < 16; ++i)
        ExpectSameSlot(a.Slots[i], b.Slots[i], "slot");
    EXPECT_EQ(a.ArrayRows, b.ArrayRows);
    EXPECT_EQ(a.ArrayMode, b.ArrayMode);
}

// ---------------------------------------------------------------------------
// Slots, array and pattern

TEST(TextureArrangeModel, NewArrangementIsEmptyInNormalMode) {
    TTextureArrange a;
    EXPECT_EQ(a.TextureCount, 0);
    EXPECT_EQ(a.HasArrangement, 0);
    EXPECT_EQ(a.ArrayMode, 1);
    EXPECT_EQ(a.Undo.OwnerKind, 3);
    for (const TTextureChoice& s : a.Slots) {
        EXPECT_FALSE(s.HoldsWeave());
        EXPECT_EQ(s.Width, 0);
        EXPECT_EQ(s.HasShafts, 0);
        EXPECT_EQ(s.ShaftCount, 0);
    }
    EXPECT_TRUE(a.ArrayRows.empty());
}

TEST(TextureArrangeModel, LeastCommonMultiple) {
    struct Case {
        int32_t a, b;
        int64_t lcm;
    };
    // The largest int and its predecessor are neighbours and so share no factor, which makes their
    // multiple the full product of about 62 bits. The table also fixes that an operand of zero or
    // below drops out: (-4, 6) gives 6, not 12, and (0, 0) gives 1, so a result can be used as a
    // divisor.
    const int32_t big = std::numeric_limits<int32_t>::max();
    const Case cases[] = {{4, 6, 12},
                          {5, 5, 5},
                          {0, 7, 7},
                          {1, 9, 9},
                          {0, 0, 1},
                          {-4, 6, 6},
                          {181, 191, 34571},
                          // Beyond 32 bits, and found at once by remainders.
                          {1, big, big},
                          {big, big - 1, int64_t(big) * (big - 1)}};
    for (const Case& c : cases)
        EXPECT_EQ(TTextureArrange::LeastCommonMultiple(c.a, c.b), c.lcm) << c.a << " " << c.b;
}

TEST(TextureArrangeModel, SetAndCopyTextureTakeCellsAndLoomData) {
    TVorBitData w;
    ASSERT_TRUE(w.Create("twill", 3, 3, 3));
    for (int i = 0; i < 9; ++i)
        w.Cells[size_t(i)] = uint8_t(i % 2);
    w.LiftPlan.assign(9, 1);
    w.Threading.assign(9, 0);
    TTextureArrange a;
    a.Slots[4].TextureName = "kept";
    ASSERT_TRUE(a.SetTexture(4, w));
    const TTextureChoice& s = a.Slots[4];
    EXPECT_EQ(s.Width, 3);
    EXPECT_EQ(s.Height, 3);
    EXPECT_EQ(s.Cells, w.Cells);
    EXPECT_EQ(s.HasShafts, 1);
    EXPECT_EQ(s.ShaftCount, 3);
    EXPECT_EQ(s.LiftPlan, w.LiftPlan);
    EXPECT_EQ(s.TextureName, "kept");

    ASSERT_TRUE(a.CopyTexture(0, a.Slots[4]));
    EXPECT_EQ(a.Slots[0].Cells, w.Cells);
    EXPECT_EQ(a.Slots[0].Threading, w.Threading);
    // Neither call carries a name: slot 4 kept the one it had and slot 0 still has none. Code that
    // fills a slot this way must set the names itself.
    EXPECT_TRUE(a.Slots[0].TextureName.isEmpty());
    // Copying a slot onto itself keeps it.
    ASSERT_TRUE(a.CopyTexture(0, a.Slots[0]));
    EXPECT_EQ(a.Slots[0].Cells, w.Cells);

    // A weave without cells leaves the slot without a weave.
    EXPECT_FALSE(a.SetTexture(4, TVorBitData()));
    // The refusal is not free of effects: the slot has already lost the cells it held before the
    // call.
    EXPECT_FALSE(a.Slots[4].HoldsWeave());
    // Slots run from 0 to 15, so 16 is the first index out of range.
    EXPECT_FALSE(a.SetTexture(16, w));
}

// Sizes and shaft count outlive the cells, so a nonzero width does not mean that a slot holds a
// weave; HoldsWeave has to be asked.
TEST(TextureArrangeModel, FreeTextureKeepsSizes) {
    TTextureArrange a;
    a.Slots[2] = Choice("x", {"10", "01", "11"});
    GiveShafts(a.Slots[2], 1, {1, 0, 1}, {1, 1});
    a.FreeTexture(2);
    EXPECT_FALSE(a.Slots[2].HoldsWeave());
    EXPECT_TRUE(a.Slots[2].LiftPlan.empty());
    EXPECT_EQ(a.Slots[2].Width, 2);
    EXPECT_EQ(a.Slots[2].Height, 3);
    EXPECT_EQ(a.Slots[2].ShaftCount, 1);
}

TEST(TextureArrangeModel, ArrayRowsAreAddedInsertedAndRenumbered) {
    TTextureArrange a;
    Fill(a, {Choice("a", {"10000000"}), Choice("b", {"100"}), Choice("c", {"1"})});
    ASSERT_TRUE(a.AddArray(1, 3));
    // Three repeats of the 8 ends of weave 1 make the stored 24. Weave numbers in rows count from
    // 1 to 15, one more than the slot index, which is why 0 and 16 are refused below.
    EXPECT_EQ(a.ArrayRows.back(), (TextureArrayRow{1, 3, 24}));
    EXPECT_FALSE(a.AddArray(0, 1));
    EXPECT_FALSE(a.AddArray(16, 1));
    EXPECT_FALSE(a.AddArray(1, -1));
    // The position may equal the row count, which appends. The new row names weave 1 with no
    // repeats and no ends, so it adds no width until it is filled in. Position 3 is refused below
    // because only two rows exist by then.
    ASSERT_TRUE(a.InsertArray(1));
    EXPECT_EQ(a.ArrayRows.back(), (TextureArrayRow{1, 0, 0}));
    EXPECT_FALSE(a.InsertArray(3));

    a.ArrayRows = {{1, 1, 8}, {2, 1, 3}, {3, 1, 1}, {2, 2, 6}};
    // The argument is a slot index, so 1 means weave number 2. Both rows naming 2 go, and the row
    // naming 3 now names 2, because the weaves behind the removed one move down a slot.
    a.RemoveTextureFromArray(1);
    EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 1, 8}, {2, 1, 1}}));
    EXPECT_TRUE(a.DeleteArray(0));
    EXPECT_FALSE(a.DeleteArray(1));
    a.ClearArray();
    EXPECT_TRUE(a.ArrayRows.empty());
}

TEST(TextureArrangeModel, PatternTilesEachBandFromItsWeavesOrigin) {
    TTextureArrange a;
    // An 8 x 4 weave and a 6 x 6 weave.
    Fill(a, {Choice("a", {"11000000", "01100000", "00110000", "00011001"}),
             Choice("b", {"100000", "010000", "001000", "000100", "000010", "000001"})});
    // Widths add up and heights take their least common multiple: 2 x 8 + 1 x 6 = 22 ends and
    // lcm(4, 6) = 12 picks, so weave a fits three times in height and b twice.
    a.AddArray(1, 2);
    a.AddArray(2, 1);
    ASSERT_TRUE(a.MakePatternFromArray());
    const TTextureChoice& p = a.Slots[15];
    ASSERT_EQ(p.Width, 22);
    ASSERT_EQ(p.Height, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 22; ++x) {
            // The second band counts its ends from column 16, not from the pattern's edge. At x =
            // 17 it reads end 1 of weave b, while 17 % 6 would wrongly give end 5.
            const uint8_t expected = x < 16 ? a.Slots[0].Cells[size_t((y % 4) * 8 + x % 8)]
                                            : a.Slots[1].Cells[size_t((y % 6) * 6 + (x - 16))];
            ASSERT_EQ(p.Cells[size_t(y * 22 + x)], expected) << x << "," << y;
        }

    // One row three times across.
    a.ArrayRows = {{1, 3, 24}};
    ASSERT_TRUE(a.MakePatternFromArray());
    EXPECT_EQ(p.Width, 24);
    EXPECT_EQ(p.Height, 4);
    // Repeats 0 adds no columns but its weave's height still counts.
    a.ArrayRows = {{1, 1, 8}, {2, 0, 0}};
    ASSERT_TRUE(a.MakePatternFromArray());
    EXPECT_EQ(p.Width, 8);
    EXPECT_EQ(p.Height, 12);
    // No rows: no pattern.
    a.ArrayRows.clear();
    // An empty array counts as success and clears the slot, so the result alone does not tell
    // whether a pattern exists.
    ASSERT_TRUE(a.MakePatternFromArray());
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.Height, 0);
    EXPECT_FALSE(p.HoldsWeave());
}

TEST(TextureArrangeModel, PatternBeyondSixteenBitsIsRefusedAndKept) {
    TTextureArrange a;
    TTextureChoice tall181, tall191;
    tall181.Width = tall191.Width = 1;
    tall181.Height = 181;
    tall191.Height = 191;
    tall181.Cells.assign(181, 1);
    tall191.Cells.assign(191, 1);
    Fill(a, {std::move(tall181), std::move(tall191), Choice("w", {"10000000"})});
    a.AddArray(3, 2);
    ASSERT_TRUE(a.MakePatternFromArray());
    const std::vector<uint8_t> before = a.Slots[15].Cells;

    // Heights 181 and 191 need 34571 picks.
    a.ArrayRows = {{1, 1, 1}, {2, 1, 1}};
    // Slot sizes are 16-bit, with 32767 as the largest. Since 181 and 191 share no factor, their
    // common height of 34571 does not fit, and the earlier pattern must survive the refusal.
    EXPECT_FALSE(a.MakePatternFromArray());
    // 8 ends 5000 times across.
    a.ArrayRows.clear();
    // The row itself is accepted with its 40000 ends; the limit applies when the pattern is built
    // from it.
    ASSERT_TRUE(a.AddArray(3, 5000));
    EXPECT_FALSE(a.MakePatternFromArray());
    EXPECT_EQ(a.Slots[15].Width, 16);
    EXPECT_EQ(a.Slots[15].Cells, before);
    // The largest pattern that fits is built.
    a.ArrayRows = {{3, 4095, 32760}, {3, 0, 7}};
    // The width is the sum of the ends stored in the rows, not of repeats times weave width: 32760
    // + 7 = 32767, although the second row has no repeats. One more end would be refused.
    EXPECT_TRUE(a.MakePatternFromArray());
    EXPECT_EQ(a.Slots[15].Width, 32767);
}

TEST(TextureArrangeModel, RowsNamingMissingWeavesLeaveTheirBandEmpty) {
    TTextureArrange a;
    Fill(a, {Choice("a", {"11"})});
    // Neither weave 5 nor weave 99 exists here, but their rows still take up their stored 3 and 2
    // ends. The pattern is 2 + 3 + 2 = 7 ends wide and one pick high, with zeros in the last five.
    a.ArrayRows = {{1, 1, 2}, {5, 1, 3}, {99, 1, 2}};
    ASSERT_TRUE(a.MakePatternFromArray());
    EXPECT_EQ(a.Slots[15].Cells, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0}));
}

TEST(TextureArrangeModel, RebuiltPatternDropsItsOwnLoomData) {
    TTextureArrange a;
    Sample(a);
    // The loom data are sized to fit the pattern, so no size check would reject them. A rebuild
    // still has to drop them, as they describe the lifts of the cells that were there before.
    GiveShafts(a.Slots[15], 2, std::vector<uint8_t>(size_t(a.Slots[15].Height) * 2, 1),
               std::vector<uint8_t>(size_t(a.Slots[15].Width) * 2, 0));
    ASSERT_TRUE(a.MakePatternFromArray());
    EXPECT_EQ(a.Slots[15].HasShafts, 0);
    EXPECT_TRUE(a.Slots[15].LiftPlan.empty());
}

TEST(TextureArrangeModel, ShaftsAreDerivedFromAlikeEnds) {
    TTextureArrange a;
    Fill(a, {Choice("abab", {"1010", "0101", "1010", "1111"})});
    // Ends with the same cells on all picks share a shaft. Ends 0 and 2 both read 1, 0, 1, 1 and
    // ends 1 and 3 read 0, 1, 0, 1, which gives two shafts, numbered in the order in which their
    // ends first appear.
    ASSERT_TRUE(a.MakeShaftData());
    const TextureShaftData& d = a.ShaftData[0];
    ASSERT_EQ(d.ShaftCount, 2);
    EXPECT_EQ(d.Threading, Grid({"1010", "0101"}));
    // Lifting plan: column A then column B, on rows of Width bytes.
    ASSERT_EQ(d.LiftRowBytes, 4);
    // Rows of the derived plan are 4 bytes apart although only 2 shafts are used, so a reader must
    // step by LiftRowBytes and not by ShaftCount. Ends 0 and 1 are the first on their shafts, so
    // the plan's two columns can be compared directly with theirs.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(d.LiftPlan[size_t(y * 4)], a.Slots[0].Cells[size_t(y * 4)]);
        EXPECT_EQ(d.LiftPlan[size_t(y * 4 + 1)], a.Slots[0].Cells[size_t(y * 4 + 1)]);
    }
    a.FreeShaftData();
    EXPECT_TRUE(a.ShaftData[0].LiftPlan.empty());
}

TEST(TextureArrangeModel, OwnLoomDataWiderThanTheWeaveFitsItsRows) {
    TTextureArrange a;
    // Two ends on five shafts: the rows of the lifting plan must hold five.
    Fill(a, {Choice("narrow", {"10", "01", "11"})});
    const std::vector<uint8_t> lift = Grid({"10101", "01010", "11111"});
    // The threading has one row per shaft and one column per end: end 0 is on shaft 0, end 1 on
    // shaft 1, and the last three shafts carry nothing. EndShaft holds the same facts by end, as
    // {0, 1}.
    GiveShafts(a.Slots[0], 5, lift, Grid({"10", "01", "00", "00", "00"}));
    ASSERT_TRUE(a.MakeShaftData());
    const TextureShaftData& d = a.ShaftData[0];
    EXPECT_EQ(d.ShaftCount, 5);
    EXPECT_EQ(d.LiftRowBytes, 5);
    EXPECT_EQ(d.LiftPlan, lift);
    EXPECT_EQ(d.Threading, a.Slots[0].Threading);
    EXPECT_EQ(d.EndShaft, (std::vector<int32_t>{0, 1}));
}

TEST(TextureArrangeModel, ShaftDataFollowsTheMode) {
    TTextureArrange a;
    Sample(a);
    a.Slots[2].HasShafts = 7; // a flag of no known meaning gives no entry
    ASSERT_TRUE(a.MakeShaftData());
    // In mode 1 the weaves get entries and the pattern gets none. The plain weave has no loom
    // data, so its 2 shafts are derived from its cells, while the twill brings its own 4.
    EXPECT_EQ(a.ShaftData[0].ShaftCount, 2);
    EXPECT_EQ(a.ShaftData[1].ShaftCount, 4);
    EXPECT_TRUE(a.ShaftData[2].Threading.empty());
    EXPECT_TRUE(a.ShaftData[15].Threading.empty());

    a.ArrayMode = 0;
    // The same call in mode 0 covers the pattern alone and must also empty the entries left from
    // mode 1. The threading then has one row of 11 bytes for each shaft, 11 being the width of the
    // sample pattern.
    ASSERT_TRUE(a.MakeShaftData());
    EXPECT_TRUE(a.ShaftData[0].Threading.empty());
    EXPECT_FALSE(a.ShaftData[15].Threading.empty());
    EXPECT_EQ(a.ShaftData[15].Threading.size(), size_t(a.ShaftData[15].ShaftCount) * 11);

    // A flag that promises loom data the slot lacks: derived from the cells.
    a.ArrayMode = 1;
    // HasShafts stays 1 with the plan gone, so the flag alone cannot be relied on. The four ends
    // of the twill all differ, so deriving puts each on its own shaft and the threading becomes a
    // diagonal.
    a.Slots[1].LiftPlan.clear();
    ASSERT_TRUE(a.MakeShaftData());
    EXPECT_EQ(a.ShaftData[1].ShaftCount, 4);
    EXPECT_EQ(a.ShaftData[1].Threading, Grid({"1000", "0100", "0010", "0001"}));
}

// ---------------------------------------------------------------------------
// The block as written

TEST(TextureArrangeBlock, ThreeWeavesAndAPatternAreWrittenFieldByField) {
    TTextureArrange a;
    Fill(a, {Choice("p", {"10", "01"}), Choice("q", {"1"}), Choice("r", {"11"})});
    GiveShafts(a.Slots[1], 2, {1, 0}, {1, 0});
    a.Slots[15] = Choice("pat", {"101"}, 3, 0);
    a.ArrayRows = {{1, 1, 2}, {2, 1, 1}};
    Bytes e;
    // The count comes first, then one mask byte in which bit i stands for slot i: three weaves in
    // slots 0 to 2 give 0x07.
    e.i32(3).u8(0x07);
    e.u8(0).u8(1).utf16("G-p").utf16("p").i16(2).i16(2).i32(0).cells({1, 0, 0, 1});
    // With the flag at 1 the shaft count follows it, ahead of the cells. The lifting plan and then
    // the threading come after the cells; here each is {1, 0}, joined in one call. With the flag
    // at 0 none of the three is written.
    e.u8(0).u8(1).utf16("G-q").utf16("q").i16(1).i16(1).i32(1).i32(2).cells({1}).cells(
        {1, 0, 1, 0});
    e.u8(0).u8(1).utf16("G-r").utf16("r").i16(2).i16(1).i32(0).cells({1, 1});
    // The pattern's record follows the weaves without a mask bit of its own. Behind it come the
    // mode byte, the row count and the rows.
    e.u8(3).u8(0).utf16("G-pat").utf16("pat").i16(3).i16(1).i32(0).cells({1, 0, 1});
    e.u8(1).i32(2).row(1, 1, 2).row(2, 1, 1);
    EXPECT_EQ(Save(a, kTextureFormatCurrent).toHex(), e.b.toHex());

    // "V10.0": the same with 22-byte names.
    Bytes v;
    v.i32(3).u8(0x07);
    v.u8(0).u8(1).ansi("G-p").ansi("p").i16(2).i16(2).i32(0).cells({1, 0, 0, 1});
    // Only the count, the mask and the first weave are compared byte by byte here; the total size
    // below stands for the rest.
    EXPECT_TRUE(Save(a, kTextureFormatV10).startsWith(v.b));
    // Eight counted UTF-16 names of 20 units in all become eight 22-byte fields.
    EXPECT_EQ(Save(a, kTextureFormatV10).size(), e.b.size() - (8 * 4 + 2 * 20) + 8 * 22);
}

TEST(TextureArrangeBlock, SlotRecordLengthWithShafts) {
    // 8 x 6 weave on 4 shafts.
    TTextureChoice c;
    c.GroupName = "Twill";
    c.TextureName = "2/2 twill";
    c.Width = 8;
    c.Height = 6;
    c.Cells.assign(48, 1);
    GiveShafts(c, 4, std::vector<uint8_t>(24, 1), std::vector<uint8_t>(32, 0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(c.SaveToFile(buffer, 0), 0u);
    EXPECT_EQ(buffer.size(), 2 + (4 + 2 * 5) + (4 + 2 * 9) + 2 + 2 + 4 + 4 + 48 + 24 + 32);
}

TEST(TextureArrangeBlock, TenWeavesFillTheMask) {
    TTextureArrange a;
    std::vector<TTextureChoice> weaves;
    for (int i = 0; i < 10; ++i)
        weaves.push_back(Choice(QString::number(i), {"1"}));
    Fill(a, std::move(weaves));
    a.Slots[15] = Choice("pat", {"1"});
    const QByteArray bytes = Save(a, kTextureFormatCurrent);
    // The mask is byte 4, behind the four bytes of the count. It has room for eight weaves, so
    // slots 8 and 9 have no bit, yet the load below must still bring both back.
    EXPECT_EQ(uint8_t(bytes[4]), 0xFF);
    TTextureArrange b;
    ASSERT_EQ(Load(b, bytes, PT(270)), 0u);
    ExpectSameArrangement(a, b);
}

TEST(TextureArrangeBlock, AdvancedModeStoresNoRows) {
    TTextureArrange a;
    Sample(a);
    a.ArrayMode = 0;
    const QByteArray bytes = Save(a, kTextureFormatCurrent);
    // The array rows stay in memory in mode 0 but are not written, not even their count. That is
    // why the two arrangements are not compared as a whole here.
    EXPECT_EQ(bytes.back(), '\0'); // the mode is the last byte
    TTextureArrange b;
    ASSERT_EQ(Load(b, bytes, PT(270)), 0u);
    EXPECT_EQ(b.ArrayMode, 0);
    EXPECT_TRUE(b.ArrayRows.empty());
    ExpectSameSlot(a.Slots[15], b.Slots[15], "pattern");
}

TEST(TextureArrangeBlock, CurrentFormRoundTrips) {
    TTextureArrange a;
    Sample(a);
    a.Slots[0].GroupName = QString::fromUtf8("평직 기본"); // UTF-16 names come back whole
    a.Slots[2].TextureName = QString(300, QChar(0xAC00));
    const QByteArray bytes = Save(a, kTextureFormatCurrent);
    TTextureArrange b;
    qint64 end = 0;
    ASSERT_EQ(Load(b, bytes, PT(270), &end), 0u);
    // Reading has to stop exactly at the block's end, so that whatever follows it in a larger file
    // would be read from the right place.
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(b.HasArrangement, 1);
    ExpectSameArrangement(a, b);
    // And the same bytes once more.
    EXPECT_EQ(Save(b, kTextureFormatCurrent), bytes);
}

TEST(TextureArrangeBlock, V10FormRoundTripsWithShortenedNames) {
    TTextureArrange a;
    Sample(a);
    a.Slots[0].TextureName = QString(30, QChar('x'));
    // Fifteen syllables are 30 bytes in the code page: ten whole ones fit.
    a.Slots[1].GroupName = QString(15, QChar(0xD3C9));
    const QByteArray bytes = Save(a, kTextureFormatV10);
    TTextureArrange b;
    ASSERT_EQ(Load(b, bytes, PT(250)), 0u);
    // The 22-byte field leaves 21 for text and one for a closing zero. The syllables take two
    // bytes each, so the eleventh would need bytes 21 and 22 and is dropped whole instead of being
    // cut in half.
    EXPECT_EQ(b.Slots[0].TextureName, QString(21, QChar('x')));
    EXPECT_EQ(b.Slots[1].GroupName, QString(10, QChar(0xD3C9)));
    // The shortened names are copied back into the source so that the full comparison can show
    // that nothing else was lost.
    a.Slots[0].TextureName = b.Slots[0].TextureName;
    a.Slots[1].GroupName = b.Slots[1].GroupName;
    ExpectSameArrangement(a, b);
}

TEST(TextureArrangeBlock, EmptyPatternAndEmptySlotsStillReadBack) {
    TTextureArrange a;
    Fill(a, {Choice("a", {"1"}), TTextureChoice(), Choice("c", {"01"})});
    a.Slots[1].Category = 3;
    a.Slots[7] = Choice("stray", {"1"}); // beyond the count: not stored
    a.ArrayRows = {{1, 1, 1}};
    const QByteArray bytes = Save(a, kTextureFormatCurrent);
    // Bits 0 and 2 are set for the first and third weave. The empty slot between them still
    // counts, so the third weave keeps its number and rows that name it stay right.
    EXPECT_EQ(uint8_t(bytes[4]), 0x05);
    TTextureArrange b;
    ASSERT_EQ(Load(b, bytes, PT(270)), 0u);
    EXPECT_EQ(b.TextureCount, 3);
    EXPECT_FALSE(b.Slots[1].HoldsWeave());
    EXPECT_EQ(b.Slots[1].Category, 3);
    EXPECT_FALSE(b.Slots[7].HoldsWeave());
    // The row is read back but no pattern is made from it: this form takes the pattern as stored,
    // even when it is empty.
    EXPECT_FALSE(b.Slots[15].HoldsWeave());
    EXPECT_EQ(b.ArrayRows, a.ArrayRows);
}

TEST(TextureArrangeBlock, FailedWriteGivesTheWriteStatus) {
    TTextureArrange a;
    Sample(a);
    QBuffer buffer;
    // A buffer opened for reading only refuses writes, which makes a save fail without touching a
    // disk.
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(a.SaveToFile(buffer, kTextureFormatCurrent), kWriteFailed);
    EXPECT_EQ(a.Slots[0].SaveToFile(buffer, kTextureFormatV10), kWriteFailed);
}

// ---------------------------------------------------------------------------
// The forms of every version

// Hand-made blocks of each form: two 2 x 2 weaves (the second on 2 shafts
// where the form has loom data), rows {1, 2, stored 9} and {2, 1, stored 9}.
QByteArray CurrentBlock(bool utf16Names) {
    // The two forms differ only in how names are stored, so one builder serves both. The 9 ends in
    // the rows are wrong on purpose, as the rows cover 2 x 2 = 4 and 1 x 2 = 2 ends, and the 1 x 1
    // pattern does not fit them either. A loader that recounted or rebuilt would be noticed.
    Bytes b;
    auto names = [&](const QString& g, const QString& n) -> Bytes& {
        return utf16Names ? b.utf16(g).utf16(n) : b.ansi(g).ansi(n);
    };
    b.i32(2).u8(0x03);
    b.u8(0).u8(0);
    names("Plain", "p1").i16(2).i16(2).i32(0).cells({1, 0, 0, 1});
    b.u8(1).u8(2);
    names("Satin", "s1").i16(2).i16(2).i32(1).i32(2).cells({1, 1, 0, 0});
    b.cells({1, 0, 0, 1}).cells({1, 0, 0, 1});
    b.u8(3).u8(0);
    names("", "pat").i16(1).i16(1).i32(0).cells({1});
    b.u8(1).i32(2).row(1, 2, 9).row(2, 1, 9);
    return b.b;
}

QByteArray Block240() {
    // Has the pattern record and the mode byte of the later forms, but no shaft flag: the cells
    // follow the sizes directly.
    Bytes b;
    b.i32(2).u8(0x03);
    b.u8(0).u8(0).ansi("Plain").ansi("p1").i16(2).i16(2).cells({1, 0, 0, 1});
    b.u8(1).u8(2).ansi("Satin").ansi("s1").i16(2).i16(2).cells({1, 1, 0, 0});
    b.u8(3).u8(0).ansi("").ansi("pat").i16(1).i16(1).cells({1});
    b.u8(1).i32(2).row(1, 2, 9).row(2, 1, 9);
    return b.b;
}

// Version 230: weaves in the slots of the mask bits 0x05, rows re-counted.
QByteArray Block230() {
    // Three weaves are counted but only slots 0 and 2 have a record, as mask 0x05 says. There is
    // no pattern record and no mode byte, so the loader must build the pattern and supply the mode
    // itself.
    Bytes b;
    b.i32(3).u8(0x05);
    b.u8(0).u8(0).ansi("Plain").ansi("p1").i16(2).i16(2).cells({1, 0, 0, 1});
    b.u8(1).u8(2).ansi("Satin").ansi("s3").i16(3).i16(1).cells({1, 1, 0});
    b.i32(2).row(1, 2, 9).row(3, 1, 9);
    return b.b;
}

// The earliest generation: numbered names, one-byte count.
QByteArray LegacyBlock() {
    // No mask here: the count is one byte, and the group and weave names are one-byte numbers that
    // are read back as decimal text. The stored ends of 0 and 77 are wrong so that the recounting
    // shows.
    Bytes b;
    b.u8(2);
    b.u8(0).u8(1).u8(3).u8(12).i16(2).i16(2).cells({1, 0, 0, 1});
    b.u8(2).u8(0).u8(0).u8(255).i16(1).i16(3).cells({1, 0, 1});
    b.i32(2).row(1, 3, 0).row(2, 2, 77);
    return b.b;
}

TEST(TextureArrangeVersions, EachStampReadsItsForm) {
    struct Case {
        const char* form;
        TQbVersion version;
        QByteArray bytes;
    };
    // The version pairs sit on both sides of the limits 200, 240, 250 and 270. A stamp that starts
    // with P but has no T behind it reads the earliest form whatever its number, as PV 270 does.
    const Case cases[] = {
        {"current", PT(270), CurrentBlock(true)},
        {"current", PT(300), CurrentBlock(true)},
        {"V10.0", PT(250), CurrentBlock(false)},
        {"V10.0", PT(269), CurrentBlock(false)},
        {"240", PT(240), Block240()},
        {"240", PT(249), Block240()},
        {"230", PT(200), Block230()},
        {"230", PT(239), Block230()},
        {"legacy", PT(199), LegacyBlock()},
        {"legacy", QbVersion('P', 'V', 270), LegacyBlock()},
        {"legacy", QbVersion('P', 0, 0), LegacyBlock()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.version.Number));
        TTextureArrange a;
        qint64 end = 0;
        ASSERT_EQ(Load(a, c.bytes, c.version, &end), 0u);
        EXPECT_EQ(end, c.bytes.size());
        EXPECT_EQ(a.HasArrangement, 1);
        // Holds for the two oldest forms as well, which store no mode.
        EXPECT_EQ(a.ArrayMode, 1);
        const std::string form = c.form;
        if (form == "current" || form == "V10.0" || form == "240") {
            EXPECT_EQ(a.TextureCount, 2);
            EXPECT_EQ(a.Slots[0].TextureName, "p1");
            EXPECT_EQ(a.Slots[1].GroupName, "Satin");
            EXPECT_EQ(a.Slots[1].SubCategory, 2);
            EXPECT_EQ(a.Slots[1].HasShafts, form == "240" ? 0 : 1);
            EXPECT_EQ(a.Slots[1].LiftPlan.size(), form == "240" ? 0u : 4u);
            EXPECT_EQ(a.Slots[15].TextureName, "pat");
            // Rows as stored, pattern as stored.
            EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 2, 9}, {2, 1, 9}}));
            EXPECT_EQ(a.Slots[15].Cells, std::vector<uint8_t>{1});
        } else if (form == "230") {
            EXPECT_EQ(a.TextureCount, 3);
            EXPECT_TRUE(a.Slots[0].HoldsWeave());
            EXPECT_FALSE(a.Slots[1].HoldsWeave());
            EXPECT_EQ(a.Slots[2].TextureName, "s3");
            // Ends are recounted as repeats times weave width: 2 x 2 = 4 and 1 x 3 = 3, in place
            // of the stored 9s.
            EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 2, 4}, {3, 1, 3}}));
            // Pattern 7 x 2 built from the rows.
            EXPECT_EQ(a.Slots[15].Width, 7);
            EXPECT_EQ(a.Slots[15].Height, 2);
            // The first four ends repeat weave 1 twice, 1010 over 0101. The last three repeat the
            // single pick 110 of the third weave on both picks, since lcm(2, 1) = 2.
            EXPECT_EQ(a.Slots[15].Cells, Grid({"1010110", "0101110"}));
        } else {
            EXPECT_EQ(a.TextureCount, 2);
            EXPECT_EQ(a.Slots[0].GroupName, "3");
            EXPECT_EQ(a.Slots[0].TextureName, "12");
            EXPECT_EQ(a.Slots[1].TextureName, "255");
            EXPECT_EQ(a.Slots[1].Category, 2);
            EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 3, 6}, {2, 2, 2}}));
            // Recounted ends 6 + 2 give the width, and the heights 2 and 3 meet at 6 picks.
            EXPECT_EQ(a.Slots[15].Width, 8);
            EXPECT_EQ(a.Slots[15].Height, 6);
        }
    }
}

TEST(TextureArrangeVersions, StampWithoutPReadsNothing) {
    TTextureArrange a;
    Sample(a);
    TTextureArrange before;
    Sample(before);
    qint64 end = -1;
    // Returns success without reading a byte. A caller therefore cannot tell from the status that
    // something was loaded; HasArrangement stays 0 and the old contents remain.
    EXPECT_EQ(Load(a, CurrentBlock(true), QbVersion('M', 'T', 270), &end), 0u);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(a.HasArrangement, 0);
    ExpectSameArrangement(a, before);
}

TEST(TextureArrangeVersions, SlotRecordFormsByVersion) {
    struct Case {
        int32_t version;
        QByteArray bytes;
        int32_t hasShafts;
    };
    const Case cases[] = {
        {270,
         Bytes().u8(1).u8(2).utf16("g").utf16("n").i16(1).i16(1).i32(1).i32(1).cells({1, 1, 1}).b,
         1},
        {260, Bytes().u8(1).u8(2).ansi("g").ansi("n").i16(1).i16(1).i32(0).cells({1}).b, 0},
        {249, Bytes().u8(1).u8(2).ansi("g").ansi("n").i16(1).i16(1).cells({1}).b, 0},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        TTextureChoice slot;
        // A single record takes the bare version number, not the whole stamp. Of the three forms,
        // 270 has counted UTF-16 names and the shaft flag, 260 has fixed 8-bit names with the
        // flag, and 249 has those names without it.
        ASSERT_EQ(slot.LoadFromFile(buffer, c.version), 0u) << c.version;
        EXPECT_TRUE(buffer.atEnd()) << c.version;
        EXPECT_EQ(slot.GroupName, "g");
        EXPECT_EQ(slot.TextureName, "n");
        EXPECT_EQ(slot.HasShafts, c.hasShafts);
        EXPECT_TRUE(slot.HoldsWeave());
    }
    // A 22-byte name with no zero byte is read whole.
    QBuffer buffer;
    buffer.setData(
        Bytes().u8(0).u8(0).cells(std::vector<uint8_t>(22, 'a')).ansi("").i16(0).i16(0).b);
    buffer.open(QIODevice::ReadOnly);
    TTextureChoice slot;
    ASSERT_EQ(slot.LoadFromFile(buffer, 240), 0u);
    EXPECT_EQ(slot.GroupName, QString(22, QChar('a')));
}

// ---------------------------------------------------------------------------
// Bad input

// Every block cut short at any byte fails with the read status and leaves
// the arrangement as it was; one case per form so that they run side by side.
struct TruncationCase {
    // The bytes come from a function, so a case is cheap to register and its block is built when
    // the test runs. Lambdas without captures convert to this pointer type.
    const char* name;
    QByteArray (*bytes)();
    TQbVersion version;
};

// GoogleTest finds this by its argument type and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const TruncationCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureArrangeTruncation : public testing::TestWithParam<TruncationCase> {};

TEST_P(TextureArrangeTruncation, EveryCutFailsAndChangesNothing) {
    const QByteArray bytes = GetParam().bytes();
    TTextureArrange sample;
    Sample(sample);
    // Stops one short of the full size, because the whole block is valid. A fresh sample for each
    // cut keeps damage done by one load from being carried into the next.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TTextureArrange a;
        Sample(a);
        ASSERT_EQ(Load(a, bytes.left(n), GetParam().version), kReadFailed) << "cut at " << n;
        EXPECT_EQ(a.HasArrangement, 0);
        ExpectSameArrangement(a, sample);
    }
}

QByteArray SampleCurrent() {
    // A block as the program writes it, with a 4-shaft twill and three rows, adds cuts at places
    // that the smaller hand-made blocks do not have.
    TTextureArrange a;
    Sample(a);
    return Save(a, kTextureFormatCurrent);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TextureArrangeTruncation,
    testing::Values(TruncationCase{"Written", &SampleCurrent, PT(270)},
                    TruncationCase{"Current", [] { return CurrentBlock(true); }, PT(270)},
                    TruncationCase{"V10", [] { return CurrentBlock(false); }, PT(250)},
                    TruncationCase{"Form240", &Block240, PT(245)},
                    TruncationCase{"Form230", &Block230, PT(230)},
                    TruncationCase{"Legacy", &LegacyBlock, PT(100)}),
    [](const testing::TestParamInfo<TruncationCase>& info) {
        // The text becomes part of the test's name, so it must be unique and made of letters,
        // digits and underscores only.
        return std::string(info.param.name);
    });

TEST(TextureArrangeBadInput, CountsAndSizesBeyondTheFormAreRefused) {
    // Builds a slot record up to the cells, which the caller appends. Leaving them off is itself a
    // case: sizes of 32767 x 32767 promise about a billion cells that never come.
    auto record = [](int w, int h, int has, int shafts) {
        Bytes b;
        b.u8(0).u8(0).utf16("g").utf16("n").i16(w).i16(h).i32(has);
        if (has) b.i32(shafts);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        TQbVersion version;
    };
    // Filler behind a bad count or size makes sure that the value is what gets refused, not a lack
    // of bytes. With 40000 shafts, one cell, 40000 lifts and 40000 threading bytes need 80001, and
    // 90000 are there. Records with a weave count of 0 are the pattern's, which come before the
    // mode and the rows.
    const Case cases[] = {
        {"sixteen weaves", Bytes().i32(16).u8(0).b + QByteArray(4000, '\0'), PT(270)},
        {"negative count", Bytes().i32(-1).u8(0).b + QByteArray(400, '\0'), PT(270)},
        {"sixteen old weaves", Bytes().i32(16).u8(0).b + QByteArray(400, '\0'), PT(230)},
        {"sixteen legacy weaves", Bytes().u8(16).b + QByteArray(400, '\0'), PT(150)},
        {"negative width", Bytes().i32(1).u8(1).b + record(-1, 1, 0, 0).b, PT(270)},
        {"negative shafts", Bytes().i32(1).u8(1).b + record(1, 1, 1, -1).cells({1}).b, PT(270)},
        {"too many shafts",
         Bytes().i32(1).u8(1).b + record(1, 1, 1, 40000).b + QByteArray(90000, 1), PT(270)},
        {"cells beyond the end", Bytes().i32(1).u8(1).b + record(32767, 32767, 0, 0).b, PT(270)},
        {"huge name", Bytes().i32(1).u8(1).u8(0).u8(0).i32(0x7FFFFFFF).b, PT(270)},
        {"negative rows", Bytes().i32(0).u8(0).b + record(1, 1, 0, 0).cells({1}).u8(1).i32(-1).b,
         PT(270)},
        {"rows beyond the end",
         Bytes().i32(0).u8(0).b +
             record(1, 1, 0, 0).cells({1}).u8(1).i32(0x7FFFFFFF).row(1, 1, 1).b,
         PT(270)},
        {"weave 0",
         Bytes().i32(0).u8(0).b + record(1, 1, 0, 0).cells({1}).u8(1).i32(1).row(0, 1, 1).b,
         PT(270)},
        {"weave 16",
         Bytes().i32(0).u8(0).b + record(1, 1, 0, 0).cells({1}).u8(1).i32(1).row(16, 1, 1).b,
         PT(270)},
        {"negative ends",
         Bytes().i32(0).u8(0).b + record(1, 1, 0, 0).cells({1}).u8(1).i32(1).row(1, 1, -8).b,
         PT(270)},
        {"negative repeats", Bytes().i32(0).u8(0).i32(1).row(1, -1, 0).b, PT(230)},
        // 8 ends 5000 times across: a pattern wider than 32767 ends.
        {"pattern too wide",
         Bytes()
             .i32(1)
             .u8(1)
             .u8(0)
             .u8(0)
             .ansi("g")
             .ansi("n")
             .i16(8)
             .i16(1)
             .cells(std::vector<uint8_t>(8, 1))
             .i32(1)
             .row(1, 5000, 0)
             .b,
         PT(230)},
        {"ends beyond 32 bits",
         Bytes()
             .u8(1)
             .u8(0)
             .u8(0)
             .u8(1)
             .u8(1)
             .i16(30000)
             .i16(1)
             .cells(std::vector<uint8_t>(30000, 1))
             .i32(1)
             .row(1, 0x7FFFFFFF, 0)
             .b,
         PT(150)},
    };
    TTextureArrange sample;
    Sample(sample);
    for (const Case& c : cases) {
        TTextureArrange a;
        Sample(a);
        EXPECT_EQ(Load(a, c.bytes, c.version), kReadFailed) << c.what;
        EXPECT_EQ(a.HasArrangement, 0) << c.what;
        ExpectSameArrangement(a, sample);
    }
}

TEST(TextureArrangeBadInput, FailedSlotRecordHoldsNoWeave) {
    TTextureChoice slot = Choice("kept", {"11"});
    QBuffer buffer;
    // Two bytes follow the sizes, fewer than the four of the shaft flag, so the read ends there.
    // Unlike a whole arrangement, which keeps its contents when a load fails, a single slot loses
    // its earlier weave.
    buffer.setData(Bytes().u8(0).u8(0).utf16("g").utf16("n").i16(4).i16(4).cells({1, 1}).b);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(slot.LoadFromFile(buffer, 270), kReadFailed);
    EXPECT_FALSE(slot.HoldsWeave());
    EXPECT_TRUE(slot.LiftPlan.empty());
}

// ---------------------------------------------------------------------------
// Undo and redo

class TextureArrangeUndo : public testing::Test {
protected:
    // Snapshots are written to the global TempDir. Pointing it at a new directory for each test
    // means that Files() sees only what this test's history has written.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        saved_ = TempDir;
        TempDir = dir_.path();
    }
    void TearDown() override {
        // By now the arrangements local to the test body are destroyed, and their histories with
        // them, so a file still present was left behind by some path through undo or redo.
        EXPECT_TRUE(Files().isEmpty()) << Files().join(",").toStdString();
        TempDir = saved_;
    }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }

    // What the editor does when it adds a weave and when it deletes one.
    static void AddWeave(TTextureArrange& a, TTextureChoice weave) {
        // An addition is recorded after the weave is in its slot and counted. Undoing it is what
        // needs a snapshot, so no file is written at this point.
        const int s = a.TextureCount;
        a.Slots[size_t(s)] = std::move(weave);
        ++a.TextureCount;
        ASSERT_TRUE(a.SaveStateForUndo(1, s));
    }
    static void DeleteWeave(TTextureArrange& a, int s) {
        // A deletion must be recorded first, while the weave and the rows that name it are still
        // there to be saved. Only then do the later weaves move down, the freed last slot is
        // emptied, and the rows are renumbered by slot index.
        ASSERT_TRUE(a.SaveStateForUndo(2, s));
        for (int i = s; i < a.TextureCount - 1; ++i)
            a.Slots[size_t(i)] = a.Slots[size_t(i + 1)];
        a.Slots[size_t(a.TextureCount - 1)] = TTextureChoice();
        a.Slots[size_t(a.TextureCount - 1)].Category = 3;
        --a.TextureCount;
        a.RemoveTextureFromArray(s);
    }
    static std::vector<TTextureChoice> FourWeaves() {
        // Only B has loom data, on 2 shafts: 2 picks x 2 = 4 lifts and 2 x 3 ends = 6 threading
        // marks. A snapshot that lost them would show when B comes back.
        std::vector<TTextureChoice> w = {Choice("A", {"10", "01"}), Choice("B", {"110", "011"}),
                                         Choice("C", {"1"}), Choice("D", {"1000", "0100"})};
        GiveShafts(w[1], 2, {1, 0, 0, 1}, {1, 1, 0, 0, 0, 1});
        return w;
    }

    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(TextureArrangeUndo, AddedWeaveLeavesAndReturnsThroughAFile) {
    const auto w = FourWeaves();
    {
        TTextureArrange a;
        AddWeave(a, w[0]);
        AddWeave(a, w[1]);
        // The operation codes are not the numbers passed when recording: an addition is recorded
        // as 1 and reported as 2, a deletion as 2 and reported as 3. Drawing steps report 1 and
        // array edits 4.
        EXPECT_EQ(a.UndoOperation(), 2);
        ASSERT_TRUE(a.UndoState());
        EXPECT_EQ(a.TextureCount, 1);
        EXPECT_EQ(a.Slots[1].Category, 3);
        EXPECT_FALSE(a.Slots[1].HoldsWeave());
        EXPECT_EQ(Files().size(), 1);
        EXPECT_EQ(a.RedoOperation(), 2);

        ASSERT_TRUE(a.RedoState());
        EXPECT_EQ(a.TextureCount, 2);
        ExpectSameSlot(a.Slots[1], w[1], "B back");
        // Redoing the addition puts the weave back from its snapshot and removes the file, so each
        // undone addition owns one file until it is redone or dropped.
        EXPECT_TRUE(Files().isEmpty());
        EXPECT_FALSE(a.CanRedo());
        // The history rebuilt as if the weaves had been added one by one:
        // undoing removes them from the last.
        ASSERT_TRUE(a.UndoState());
        ASSERT_TRUE(a.UndoState());
        EXPECT_EQ(a.TextureCount, 0);
        EXPECT_EQ(Files().size(), 2);
    }
    // The arrangement's end takes the files of its history with it.
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(TextureArrangeUndo, DeletedWeaveComesBackWithTheRowsAsTheyWere) {
    const auto w = FourWeaves();
    TTextureArrange a;
    Fill(a, {w[0], w[1], w[2]});
    a.ArrayRows = {{1, 1, 2}, {2, 2, 6}, {3, 1, 1}};
    const TTextureRowList rows = a.ArrayRows;
    DeleteWeave(a, 0);
    // Weave 1 is gone with its row, and the rows for 2 and 3 now name 1 and 2. Undo has to bring
    // back the dropped row as well as the old numbers.
    EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 2, 6}, {2, 1, 1}}));
    EXPECT_EQ(a.UndoOperation(), 3);
    EXPECT_EQ(Files().size(), 1);

    ASSERT_TRUE(a.UndoState());
    EXPECT_EQ(a.TextureCount, 3);
    for (int i = 0; i < 3; ++i)
        ExpectSameSlot(a.Slots[size_t(i)], w[size_t(i)], "after undo");
    EXPECT_EQ(a.ArrayRows, rows);
    EXPECT_TRUE(Files().isEmpty());

    ASSERT_TRUE(a.RedoState());
    EXPECT_EQ(a.TextureCount, 2);
    ExpectSameSlot(a.Slots[0], w[1], "B first");
    ExpectSameSlot(a.Slots[1], w[2], "C second");
    EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 2, 6}, {2, 1, 1}}));
    // The files run the other way round for a deletion: its snapshot exists while the weave is
    // deleted, is used up by undo, and is written again by redo.
    EXPECT_EQ(Files().size(), 1);
    a.ClearUndo();
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(TextureArrangeUndo, MiddleWeaveDeletedUndoneAndRedone) {
    const auto w = FourWeaves();
    TTextureArrange a;
    Fill(a, w);
    // Deleting from the middle makes undo move C and D up again before B can return to slot 1, and
    // redo move them down once more.
    DeleteWeave(a, 1);
    ASSERT_TRUE(a.UndoState());
    for (int i = 0; i < 4; ++i)
        ExpectSameSlot(a.Slots[size_t(i)], w[size_t(i)], "all four");
    ASSERT_TRUE(a.RedoState());
    EXPECT_EQ(a.TextureCount, 3);
    ExpectSameSlot(a.Slots[0], w[0], "A");
    ExpectSameSlot(a.Slots[1], w[2], "C");
    ExpectSameSlot(a.Slots[2], w[3], "D");
    EXPECT_FALSE(a.Slots[3].HoldsWeave());
    a.ClearUndo();
}

TEST_F(TextureArrangeUndo, ArrayEditsOfEveryKind) {
    TTextureArrange a;
    Fill(a, FourWeaves());
    const TTextureRowList start = {{1, 1, 2}, {2, 1, 3}, {3, 4, 4}, {4, 1, 4}};
    a.ArrayRows = start;
    uint8_t kind = 0;
    int32_t index = -1;

    // Kind 2: row 2 deleted.
    ASSERT_TRUE(a.RecordArrayUndo(2, 2));
    a.DeleteArray(2);
    // Both routines report the kind and the row of the edit they reversed, here the third row, as
    // indexes count from 0.
    ASSERT_TRUE(a.UndoArray(kind, index));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(a.ArrayRows, start);
    ASSERT_TRUE(a.RedoArray(kind, index));
    EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 1, 2}, {2, 1, 3}, {4, 1, 4}}));
    a.ArrayRows = start;
    // The rows were just reset by hand, so the record of the redone deletion no longer describes
    // them and is dropped.
    a.ClearUndo();

    // Kind 3: row 1 changed.
    ASSERT_TRUE(a.RecordArrayUndo(3, 1));
    a.ArrayRows[1] = {4, 2, 8};
    ASSERT_TRUE(a.UndoArray(kind, index));
    EXPECT_EQ(a.ArrayRows, start);
    // The record was made before the row was changed, so the new values can only have been picked
    // up during undo. Redo would have nothing to restore otherwise.
    ASSERT_TRUE(a.RedoArray(kind, index));
    EXPECT_EQ(a.ArrayRows[1], (TextureArrayRow{4, 2, 8}));
    a.ArrayRows = start;

    // Kinds 1 and 4: a row appended or inserted.
    for (uint8_t k : {uint8_t(1), uint8_t(4)}) {
        // Kind 1 is tried at index 4, behind the four rows, and kind 4 at the front, where undoing
        // has to close the gap by moving all the others.
        const int at = k == 1 ? 4 : 0;
        ASSERT_TRUE(a.RecordArrayUndo(k, at));
        a.InsertArray(at);
        a.ArrayRows[size_t(at)] = {2, 3, 9};
        ASSERT_TRUE(a.UndoArray(kind, index));
        EXPECT_EQ(kind, k);
        EXPECT_EQ(a.ArrayRows, start);
        ASSERT_TRUE(a.RedoArray(kind, index));
        EXPECT_EQ(a.ArrayRows[size_t(at)], (TextureArrayRow{2, 3, 9}));
        EXPECT_EQ(a.ArrayRows.size(), 5u);
        ASSERT_TRUE(a.UndoArray(kind, index));
        EXPECT_EQ(a.ArrayRows, start);
    }

    // Kind 5: four rows replaced by none.
    ASSERT_TRUE(a.RecordArrayUndo(5, 0));
    a.ClearArray();
    ASSERT_TRUE(a.UndoArray(kind, index));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(a.ArrayRows, start);
    ASSERT_TRUE(a.RedoArray(kind, index));
    EXPECT_TRUE(a.ArrayRows.empty());
}

TEST_F(TextureArrangeUndo, DrawingStepThatResizedThePattern) {
    TTextureArrange a;
    TMorvatBitmap b;
    ASSERT_TRUE(b.Create(3, 2, 8, nullptr));
    b.ScanLine(0)[1] = 1;
    // Recorded before the step, with one cell already drawn, so undo must restore the 3 x 2 size
    // and that cell together.
    ASSERT_TRUE(a.RecordPatternUndo(b));
    ASSERT_TRUE(b.ResizeCanvas(5, 4, 0));
    b.ScanLine(3)[4] = 1;
    EXPECT_EQ(a.UndoOperation(), 1);
    ASSERT_TRUE(a.UndoPattern(b));
    EXPECT_EQ(b.Width, 3);
    EXPECT_EQ(b.Height, 2);
    EXPECT_EQ(b.ScanLine(0)[1], 1);
    EXPECT_EQ(b.ScanLine(1)[2], 0);
    ASSERT_TRUE(a.RedoPattern(b));
    EXPECT_EQ(b.Width, 5);
    EXPECT_EQ(b.Height, 4);
    EXPECT_EQ(b.ScanLine(3)[4], 1);
    EXPECT_EQ(b.ScanLine(0)[1], 1);
    // A bitmap that cannot take cells leaves the history as it was.
    TMorvatBitmap colour;
    ASSERT_TRUE(colour.Create(2, 2, 24, nullptr));
    // A 24-bit bitmap cannot take one-byte cells. The record is not used up, so the call can be
    // repeated with a fitting bitmap.
    EXPECT_FALSE(a.UndoPattern(colour));
    EXPECT_EQ(a.UndoOperation(), 1);
}

TEST_F(TextureArrangeUndo, NewRecordClearsRedo) {
    TTextureArrange a;
    AddWeave(a, FourWeaves()[0]);
    ASSERT_TRUE(a.UndoState());
    EXPECT_TRUE(a.CanRedo());
    EXPECT_EQ(Files().size(), 1);
    // The undone addition had left its weave in a file for redo. A new record makes that redo
    // impossible, so the file has to go along with it.
    ASSERT_TRUE(a.RecordArrayUndo(1, 0));
    EXPECT_FALSE(a.CanRedo());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(TextureArrangeUndo, WrongRoutineLeavesTheRecord) {
    TTextureArrange a;
    a.ArrayRows = {{1, 1, 1}};
    ASSERT_TRUE(a.RecordArrayUndo(3, 0));
    TMorvatBitmap b;
    ASSERT_TRUE(b.Create(1, 1, 8, nullptr));
    // The top record is an array edit, which only UndoArray may take. The other two refuse it and
    // leave it in place, so a caller should look at UndoOperation first and then pick the routine.
    EXPECT_FALSE(a.UndoState());
    EXPECT_FALSE(a.UndoPattern(b));
    EXPECT_EQ(a.UndoOperation(), 4);
    EXPECT_FALSE(a.RecordArrayUndo(2, 1));  // no row 1
    EXPECT_FALSE(a.SaveStateForUndo(2, 0)); // no weave 0
    EXPECT_FALSE(a.SaveStateForUndo(7, 0));
}

TEST_F(TextureArrangeUndo, SnapshotThatCannotBeWrittenChangesNothing) {
    const auto w = FourWeaves();
    TTextureArrange a;
    AddWeave(a, w[0]);
    AddWeave(a, w[1]);
    // The directory does not exist, so no snapshot can be created in it.
    TempDir = dir_.path() + "/missing";
    // Undoing the addition needs a snapshot: the weave stays, and so does the record.
    EXPECT_FALSE(a.UndoState());
    EXPECT_EQ(a.TextureCount, 2);
    ExpectSameSlot(a.Slots[1], w[1], "kept");
    EXPECT_EQ(a.UndoOperation(), 2);
    // A deletion that cannot be recorded drops the history.
    EXPECT_FALSE(a.SaveStateForUndo(2, 0));
    // Here the whole history goes, including the additions, while the failed undo above kept its
    // record. A caller has to treat a failed recording as the loss of undo.
    EXPECT_FALSE(a.CanUndo());
    EXPECT_FALSE(a.CanRedo());
    TempDir = dir_.path();
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(TextureArrangeUndo, SnapshotThatCannotBeReadBackChangesNothing) {
    const auto w = FourWeaves();
    for (bool removeFile : {false, true}) {
        TTextureArrange a;
        Fill(a, {w[0], w[1], w[2]});
        a.ArrayRows = {{1, 1, 2}, {2, 1, 3}};
        DeleteWeave(a, 1);
        // Spoil the snapshot behind the record's back.
        std::unique_ptr<TUndoData> top = a.Undo.PopUndo();
        // The record is taken off only to read its file name and is then pushed back. The cast
        // holds because the deletion just made is on top, and the name is copied before ownership
        // moves on.
        const QString file = static_cast<TTextureArrangeUndoData*>(top.get())->FileName;
        a.Undo.PushUndo(std::move(top));
        if (removeFile) {
            ASSERT_TRUE(QFile::remove(file));
        } else {
            // The length is given because the bytes start with zeros, at which a plain C string
            // would end. Three bytes are too few for a weave record.
            WriteTestFile(file, QByteArray("\x00\x00\x05", 3));
        }
        EXPECT_FALSE(a.UndoState());
        EXPECT_EQ(a.TextureCount, 2);
        ExpectSameSlot(a.Slots[0], w[0], "A");
        ExpectSameSlot(a.Slots[1], w[2], "C");
        EXPECT_FALSE(a.Slots[2].HoldsWeave());
        EXPECT_EQ(a.ArrayRows, (TTextureRowList{{1, 1, 2}}));
        // A snapshot that cannot be read will not become readable, so the history is dropped, the
        // spoiled file included, and the arrangement stays as it was after the deletion.
        EXPECT_FALSE(a.CanUndo());
        EXPECT_TRUE(Files().isEmpty());
    }
}

TEST_F(TextureArrangeUndo, ArrayRecordThatNoLongerFitsIsDropped) {
    TTextureArrange a;
    a.ArrayRows = {{1, 1, 1}, {1, 2, 2}};
    // Two records lie on the stack. When the upper one finds no row 1 to restore, the lower one is
    // dropped too, so CanUndo is false after a single failed call.
    ASSERT_TRUE(a.RecordArrayUndo(2, 1));
    ASSERT_TRUE(a.RecordArrayUndo(3, 1));
    a.ArrayRows.clear(); // changed without a record
    uint8_t kind;
    int32_t index;
    EXPECT_FALSE(a.UndoArray(kind, index));
    EXPECT_FALSE(a.CanUndo());
    EXPECT_TRUE(a.ArrayRows.empty());
}

TEST_F(TextureArrangeUndo, LoadedArrangementStartsWithoutHistory) {
    TTextureArrange a;
    Sample(a);
    const QByteArray bytes = Save(a, kTextureFormatCurrent);
    // Leaves a deletion with its snapshot file in the history, so the load has something to clear
    // away. Kept, it would later put a weave back into an arrangement it never belonged to.
    DeleteWeave(a, 0);
    ASSERT_EQ(Load(a, bytes, PT(270)), 0u);
    EXPECT_FALSE(a.CanUndo());
    EXPECT_EQ(a.TextureCount, 3);
    EXPECT_TRUE(Files().isEmpty());
}

} // namespace

/*
 * Checks how an arrangement keeps its yarn slots, their colourways, the yarn count and the warp
 * and weft rows consistent while they are loaded, edited and cleared. The fixture supplies a plied
 * and a dyed yarn file and a design that counts how often its weaving result is cleared. Slots and
 * rows are linked only through the yarn code in a row, so several tests set codes or densities
 * without loading a yarn. Loading reports its outcome as a number, with 0 for success.
 */
#include "YarnArrange.h"

#include "TestEnvironment.h"
#include "YarnTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace yarntest;

namespace {

class YarnArrangeTest : public YarnFilesTest {};

YarnArrayRow Row(int code, double density = 0, int sucker = 0) {
    YarnArrayRow row;
    row.YarnCode = uint8_t(code);
    row.DensityPerInch = density;
    row.SuckerStripe = uint8_t(sucker);
    return row;
}

} // namespace

TEST_F(YarnArrangeTest, ANewArrangementIsEmpty) {
    TYarnArrange arrange;
    EXPECT_EQ(arrange.YarnCount, 0);
    EXPECT_EQ(arrange.Undo->OwnerKind, 1);
    EXPECT_FALSE(arrange.CanUndo());
    EXPECT_EQ(arrange.WarpReady + arrange.WeftReady + arrange.SuckerView, 0);
    for (const TYarnChoice& slot : arrange.Slots) {
        EXPECT_FALSE(slot.HasYarn());
        EXPECT_EQ(slot.DyeColor, 0);
        EXPECT_EQ(slot.FullDensity, 0.0);
        for (int c = 0; c < 8; ++c)
            EXPECT_FALSE(slot.HasColorway(c));
    }
    EXPECT_EQ(arrange.RowCount(kWarpSide) + arrange.RowCount(kWeftSide), 0);
}

TEST_F(YarnArrangeTest, LoadingAYarnCountsItAndGivesUndyedYarnsColourwayZero) {
    TYarnArrange arrange;
    // An assertion, not an expectation, because the lines below read through the slot's yarn
    // pointer.
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 2, 300), 0u);
    const TYarnChoice& slot = arrange.Slots[2];
    ASSERT_TRUE(slot.HasYarn());
    EXPECT_EQ(slot.Yarn->Name, plied_);
    EXPECT_DOUBLE_EQ(slot.FullDensity, 300.0 / slot.Yarn->Thickness);
    ASSERT_TRUE(slot.HasColorway(0));
    EXPECT_EQ(slot.Colorways[0]->size(), 5u);
    EXPECT_FALSE(slot.HasColorway(1));
    EXPECT_EQ(arrange.YarnCount, 1);

    ASSERT_EQ(arrange.LoadSlotYarn(dyed_, 3, 300), 0u);
    for (int c = 0; c < 8; ++c)
        EXPECT_FALSE(arrange.Slots[3].HasColorway(c));
    EXPECT_DOUBLE_EQ(arrange.Slots[3].FullDensity, 50.0); // 300 dpi, 6 pixels

    // SetSlotYarn counts the yarn as LoadSlotYarn does, but creates no colourway, even for this
    // undyed yarn.
    ASSERT_EQ(arrange.SetSlotYarn(plied_, 4, 300), 0u);
    EXPECT_FALSE(arrange.Slots[4].HasColorway(0));
    EXPECT_EQ(arrange.YarnCount, 3);

    // Loading over a yarn the caller forgot to clear keeps the count true.
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 4, 300), 0u);
    EXPECT_EQ(arrange.YarnCount, 3);
}

// The two codes tell a file that does not exist from one whose content is not a yarn. Either way
// the slot stays empty and the count does not move.
TEST_F(YarnArrangeTest, AFileThatCannotBeReadLeavesTheSlotEmpty) {
    TYarnArrange arrange;
    EXPECT_EQ(arrange.LoadSlotYarn(dir_.filePath("none.yan"), 1, 300), 0x40000101u);
    WriteTestFile(dir_.filePath("bad.yan"), "PX");
    EXPECT_EQ(arrange.SetSlotYarn(dir_.filePath("bad.yan"), 1, 300), 0x40000104u);
    EXPECT_FALSE(arrange.Slots[1].HasYarn());
    EXPECT_EQ(arrange.YarnCount, 0);
}

TEST_F(YarnArrangeTest, ColourwaysAndClearingSlots) {
    TYarnArrange arrange;
    ASSERT_EQ(arrange.LoadSlotYarn(plied_, 0, 160), 0u);
    arrange.AddColorway(0, 5);
    ASSERT_TRUE(arrange.Slots[0].HasColorway(5));
    EXPECT_EQ(arrange.Slots[0].Colorways[5]->size(), 5u);
    arrange.AddColorway(1, 0); // empty slot: nothing
    EXPECT_FALSE(arrange.Slots[1].HasColorway(0));
    arrange.DeleteColorway(0, 5);
    // Colourway 6 was not added; deleting it must do nothing.
    arrange.DeleteColorway(0, 6);
    EXPECT_FALSE(arrange.Slots[0].HasColorway(5));
    EXPECT_TRUE(arrange.Slots[0].HasColorway(0));

    arrange.ClearSlot(1); // empty: count unchanged
    EXPECT_EQ(arrange.YarnCount, 1);
    arrange.Slots[0].DyeColor = 0x123456;
    arrange.ClearSlot(0);
    EXPECT_FALSE(arrange.Slots[0].HasYarn());
    EXPECT_FALSE(arrange.Slots[0].HasColorway(0));
    // The dye colour outlives the yarn: clearing a slot drops the yarn and its colourways only.
    EXPECT_EQ(arrange.Slots[0].DyeColor, 0x123456);
    EXPECT_EQ(arrange.YarnCount, 0);

    // The count is set wrong on purpose. All the slots are empty by now, so subtracting one per
    // cleared yarn would leave 7; ClearSlots has to set it to 0.
    arrange.YarnCount = 7;
    arrange.ClearSlots();
    EXPECT_EQ(arrange.YarnCount, 0);
}

TEST_F(YarnArrangeTest, RowsAreAddedInsertedAndDeleted) {
    TYarnArrange arrange;
    // AddRow takes the density from the slot that the code names: (17 - 1) / 8 = 2, remainder 0. A
    // yarn in that slot is not needed.
    arrange.Slots[2].FullDensity = 42.5;
    arrange.AddRow(17, kWeftSide); // slot 2, colourway 0
    const YarnArrayRow* row = arrange.GetRow(0, kWeftSide);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->YarnCode, 17);
    EXPECT_EQ(row->DensityPerInch, 42.5);
    EXPECT_EQ(row->RepeatCount, 1);
    EXPECT_EQ(row->RepeatMode, rmNormal);
    EXPECT_EQ(row->StripeWidth, 0.0);
    EXPECT_EQ(row->ThreadCount, 0);
    EXPECT_EQ(row->SuckerStripe, 0);

    arrange.InsertRow(1, kWeftSide); // at the count: appends
    // The rows are now blank, 17, blank. They are fetched again after each insertion, since a
    // growing list may move its rows and leave `row` dangling.
    arrange.InsertRow(0, kWeftSide);
    ASSERT_EQ(arrange.RowCount(kWeftSide), 3);
    EXPECT_EQ(*arrange.GetRow(2, kWeftSide), YarnArrayRow());
    EXPECT_EQ(arrange.GetRow(1, kWeftSide)->YarnCode, 17);
    arrange.InsertRow(9, kWeftSide); // beyond the count: ignored
    // Removes the blank first row, which brings 17 back to the front. Row 5 on the next line does
    // not exist, and that call is ignored.
    arrange.DeleteRow(0, kWeftSide);
    arrange.DeleteRow(5, kWeftSide);
    EXPECT_EQ(arrange.RowCount(kWeftSide), 2);
    EXPECT_EQ(arrange.GetRow(0, kWeftSide)->YarnCode, 17);
    EXPECT_EQ(arrange.GetRow(2, kWeftSide), nullptr);
    EXPECT_EQ(arrange.RowCount(kWarpSide), 0);
}

TEST_F(YarnArrangeTest, SlotUseLooksAtOneSideAndRealCodesOnly) {
    TYarnArrange arrange;
    arrange.Rows[kWarpSide] = {Row(0), Row(9), Row(16)}; // slot 1, colourways 0 and 7
    arrange.Rows[kWeftSide] = {Row(64)};                 // slot 7
    EXPECT_TRUE(arrange.IsSlotUsed(1, kWarpSide));
    EXPECT_FALSE(arrange.IsSlotUsed(1, kWeftSide));
    // Code 0 needs a check of its own: in C++ integer arithmetic (0 - 1) / 8 is 0, which would
    // name slot 0.
    EXPECT_FALSE(arrange.IsSlotUsed(0, kWarpSide)); // code 0 names no slot
    EXPECT_TRUE(arrange.IsSlotUsed(7, kWeftSide));
    EXPECT_FALSE(arrange.IsSlotUsed(7, kWarpSide));
}

TEST_F(YarnArrangeTest, CopyingTheWarpClearsTheWovenResultAndSeersucker) {
    TYarnArrange arrange;
    // Every field gets a value other than its default, so one that is lost or wrongly kept in the
    // copy shows up in the comparison.
    YarnArrayRow warp = Row(10, 33.0, 1);
    warp.Spare = 5;
    warp.Reserved = 6;
    warp.RepeatMode = rmCenter;
    warp.StripeWidth = 1.25;
    warp.ThreadCount = 41;
    warp.RepeatCount = 3;
    arrange.Rows[kWarpSide] = {warp, Row(1)};
    arrange.Rows[kWeftSide] = {Row(2), Row(3), Row(4)};
    arrange.ProductRows[kWeftSide] = {Row(5)};
    arrange.CopyWarpToWeft();
    EXPECT_EQ(design_.clearWeavingCalls, 1);
    // The weft is replaced, not extended: its three rows give way to the two of the warp.
    ASSERT_EQ(arrange.RowCount(kWeftSide), 2);
    YarnArrayRow expected = warp;
    expected.Spare = expected.Reserved = expected.SuckerStripe = 0;
    EXPECT_EQ(arrange.Rows[kWeftSide][0], expected);
    // ProductRows is separate from the rows being edited, and the copy leaves it alone.
    EXPECT_EQ(arrange.ProductRows[kWeftSide].size(), 1u);

    // An empty warp leaves an empty weft and still discards the result.
    arrange.Rows[kWarpSide].clear();
    arrange.CopyWarpToWeft();
    EXPECT_EQ(arrange.RowCount(kWeftSide), 0);
    EXPECT_EQ(design_.clearWeavingCalls, 2);
    // The warp is already empty, yet the design is told to clear its weaving once more.
    arrange.ClearRows(kWarpSide);
    EXPECT_EQ(design_.clearWeavingCalls, 3);
    EXPECT_EQ(arrange.ProductRows[kWeftSide].size(), 1u);
}

TEST_F(YarnArrangeTest, ClearingRowsWithoutADesignIsHarmless) {
    SetCurrentDesignSource(nullptr);
    TYarnArrange arrange;
    arrange.Rows[kWarpSide] = {Row(1)};
    arrange.ClearRows(kWarpSide);
    EXPECT_EQ(arrange.RowCount(kWarpSide), 0);
    // Puts the fixture's design back. The checks above are expectations, so this line is reached
    // even when one of them fails.
    SetCurrentDesignSource(&design_);
}

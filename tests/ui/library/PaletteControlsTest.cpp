/*
 * Checks three colour controls by their state, their signals and the pixels they paint: the
 * 256-entry palette, the list of selected colours and the colour grid. The first two work on a
 * TPalette that the test owns and binds with SetPalette, and the palette control also changes that
 * palette's entries and count. The grid is given its colours cell by cell. Mouse events go
 * straight to a control at fixed points, so the expected entries follow from the default sizes and
 * cell counts.
 */
#include "ColorSelector.h"
#include "ControlEvents.h"
#include "DIB256Palette.h"
#include "PColorGrid.h"
#include "Palettes.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Gives entry i the colour R = i, G = 255 - i, B = 40, so a painted pixel tells which entry it
// came from. All 256 entries are filled, whatever the count, so that a test can see those beyond
// the count turn white.
TPalette PaletteOf(int count, int useColor) {
    TPalette palette;
    palette.SetColorCount(uint16_t(count));
    palette.SetUseColor(uint16_t(useColor));
    for (int i = 0; i < 256; ++i)
        palette.SetNormal(uint8_t(i), uint8_t(i), uint8_t(255 - i), 40);
    return palette;
}

TEST(DIB256PaletteTest, BindingWhitensUndefinedEntries) {
    TPalette palette = PaletteOf(10, 5);
    TDIB256Palette control;
    // Connected before the palette is bound, because binding itself raises each signal once.
    SignalCount cursor(&control, &TDIB256Palette::OnCursorIndexChange);
    SignalCount use(&control, &TDIB256Palette::OnUseColorChange);
    control.SetPalette(&palette);
    EXPECT_EQ(palette.GetColorCount(), 10);
    // Entry 9 is R 9, G 246, B 40. It is the last of the ten defined entries and keeps its colour,
    // while entry 10 turns white.
    EXPECT_EQ(palette.GetColorData(9)->GetColorValue(), 0x09F628u);
    EXPECT_EQ(palette.GetColorData(10)->GetColorValue(), 0xFFFFFFu);
    EXPECT_EQ(palette.GetColorData(255)->GetColorValue(), 0xFFFFFFu);
    EXPECT_EQ(cursor.count(), 1);
    EXPECT_EQ(use.count(), 1);
    EXPECT_EQ(control.ScrollBar()->maximum(), 26); // 32 - 6
    control.SetNumXSquares(10);
    EXPECT_EQ(control.ScrollBar()->maximum(), 19); // 25 - 6
    EXPECT_EQ(control.ScrollBar()->pageStep(), 6);
}

TEST(DIB256PaletteTest, ChoosingRaisesCountsAndScrolls) {
    TPalette palette = PaletteOf(10, 5);
    TDIB256Palette control;
    control.SetPalette(&palette);
    SignalCount choice(&control, &TDIB256Palette::OnChoiceIndexChange);
    control.SetChoiceIndex(40);
    // Choosing an entry beyond the count raises the count to the index plus one.
    EXPECT_EQ(palette.GetColorCount(), 41);
    EXPECT_EQ(palette.GetUseColor(), 40);
    EXPECT_EQ(control.GetPreviousChoiceIndex(), 1);
    EXPECT_EQ(choice.count(), 1);
    // 40 is in view (entries 2 to 49): no scrolling.
    EXPECT_EQ(control.GetFirstVisibleIndex(), 2);
    control.SetChoiceIndex(200);
    // Row (200 - 1) div 8 - 3 = 21.
    EXPECT_EQ(control.ScrollBar()->value(), 21);
    EXPECT_EQ(control.GetFirstVisibleIndex(), 21 * 8 + 2);
    control.SetChoiceIndex(200); // already chosen: nothing
    EXPECT_EQ(choice.count(), 2);
    // At 8 bits the value is a palette index, marked by a high byte of 1 as in the Win32
    // PALETTEINDEX macro. At 24 bits it is the colour itself.
    EXPECT_EQ(control.GetFGCOLORREF(8), 0x01000000u + 200);
    EXPECT_EQ(control.GetBGCOLORREF(8), 0x01000001u);
    EXPECT_EQ(control.GetFGCOLORREF(24), palette.GetCOLORREF(200));
    EXPECT_EQ(control.GetForegroundRgb(), palette.GetColorData(200)->GetColorValue());
}

TEST(DIB256PaletteTest, SettersRaiseTheCount) {
    TPalette palette = PaletteOf(10, 5);
    TDIB256Palette control;
    control.SetPalette(&palette);
    control.SetNormal(20, 1, 2, 3);
    // Setting an undefined entry adds one to the count, 10 to 11, even though the index is 20.
    // Copy below differs: it raises the count to the index plus one, 21.
    EXPECT_EQ(palette.GetColorCount(), 11);
    control.SetQBStandardColor(30, 25, 3, 4, 5, 6);
    EXPECT_EQ(palette.GetColorCount(), 12);
    EXPECT_EQ(palette.GetColorData(30)->Kind(), ckQBStandard);
    TColorData copy;
    copy.SetNormal(9, 9, 9);
    control.Copy(20, copy);
    EXPECT_EQ(palette.GetColorCount(), 21);
    control.SetColor(uint8_t(3));
    EXPECT_EQ(palette.GetColorData(3)->GetColorValue(), 0x640000u);
    control.LeaveUseColorOnly();
    // The use colour is 5, so entries 0 to 5 remain.
    EXPECT_EQ(palette.GetColorCount(), 6);
    EXPECT_EQ(palette.GetColorData(30)->GetColorValue(), 0xFFFFFFu);
    control.ClearAll();
    // Clearing whitens the entries but leaves the count at its full 256, not 0.
    EXPECT_EQ(palette.GetColorCount(), 256);
    EXPECT_EQ(palette.GetColorData(0)->GetColorValue(), 0xFFFFFFu);
    EXPECT_EQ(palette.GetColorData(255)->GetColorValue(), 0xFFFFFFu);
    // These four values are out of range and are ignored, not clamped: the defaults 8, 6 and 2
    // stay.
    control.SetNumXSquares(17);
    control.SetNumYSquares(0);
    control.SetTab(0);
    control.SetTab(7);
    EXPECT_EQ(control.XSquares(), 8);
    EXPECT_EQ(control.YSquares(), 6);
    EXPECT_EQ(control.Tab(), 2);
}

TEST(DIB256PaletteTest, MouseChoosesAndPaints) {
    TPalette palette = PaletteOf(30, 5);
    TDIB256Palette control;
    control.SetPalette(&palette);
    // Cells of 10 x 16; entry 2 + 8 + 3 = 13 at row 1, column 3.
    SignalCount cursor(&control, &TDIB256Palette::OnCursorIndexChange);
    Move(&control, QPoint(35, 20));
    EXPECT_EQ(control.GetCursorIndex(), 13);
    EXPECT_EQ(cursor.count(), 1);
    Click(&control, QPoint(35, 20));
    EXPECT_EQ(control.GetChoiceIndex(), 13);
    EXPECT_EQ(control.GetFGColor(), palette.GetCOLORREF(13));

    const QImage image = Painted(&control);
    // The square of entry 13 is filled with its colour (R 13, G 242, B 40).
    EXPECT_EQ(Probe(image, 35, 25), 0x0DF228u);
    // The chosen entry's frame reaches Tab below its square, in its own colour.
    EXPECT_EQ(Probe(image, 35, 32 + 1), 0x0DF228u);
    // Entry 2 at the top left.
    EXPECT_EQ(Probe(image, 6, 8), 0x02FD28u);
    // Entry 31 onward is not defined: hatched in the diagonal colour on white.
    const QRect undefined = control.Layout().Square(3, 5); // entry 2 + 24 + 5 = 31
    bool hatch = false, white = false;
    // The loops leave out the square's outer pixels, which have a grey of their own, and look for
    // both hatch and white inside.
    for (int y = undefined.top() + 1; y < undefined.bottom(); ++y)
        for (int x = undefined.left() + 1; x < undefined.right(); ++x) {
            hatch |= Probe(image, x, y) == 0xEAEAEA;
            white |= Probe(image, x, y) == 0xFFFFFF;
        }
    EXPECT_TRUE(hatch && white);
    EXPECT_EQ(Probe(image, undefined.left(), undefined.top()), 0xDCDCDCu);
    // The silver frame at the left edge.
    EXPECT_EQ(Probe(image, 0, 50), 0xC0C0C0u);

    // The last cell area chooses 251 at most.
    control.SetPosition(100);
    // Position 100 is held at the last one, 26, where the first visible entry is 26 * 8 + 2 = 210.
    // The bottom row then starts at 250 and would run to 257, past the last entry that can be
    // chosen.
    EXPECT_EQ(control.ScrollBar()->value(), 26);
    Click(&control, QPoint(80, 95));
    EXPECT_EQ(control.GetChoiceIndex(), 251);
}

// A control too small for its cells must not divide by nothing.
TEST(DIB256PaletteTest, TinyControlSurvivesTheMouse) {
    TPalette palette = PaletteOf(30, 5);
    TDIB256Palette control;
    control.SetPalette(&palette);
    // Three pixels of height for six rows leave less than one pixel for a row.
    control.resize(12, 3);
    Move(&control, QPoint(5, 1));
    Click(&control, QPoint(5, 1));
    EXPECT_GE(control.GetChoiceIndex(), 2);
    EXPECT_LE(control.GetChoiceIndex(), 251);
    Painted(&control);
}

TEST(DIB256PaletteTest, WithoutPaletteNothingIsChosen) {
    TDIB256Palette control;
    Click(&control, QPoint(35, 20));
    // The choice keeps its starting value of 1, which lies below the entries 2 to 251 that the
    // mouse can choose.
    EXPECT_EQ(control.GetChoiceIndex(), 1);
    EXPECT_EQ(control.GetFGColor(), 0u);
    const QImage image = Painted(&control);
    EXPECT_EQ(Probe(image, 35, 25), 0xFFFFFFu);
}

TEST(ColorSelectorTest, ClickRemovesTheColourUnderThePointer) {
    TPalette palette = PaletteOf(30, 5);
    TColorSelector selector;
    selector.SetPalette(&palette);
    ASSERT_TRUE(selector.AddColor(7));
    ASSERT_TRUE(selector.AddColor(9));
    ASSERT_TRUE(selector.AddColor(11));
    // A colour already in the list is refused and the count stays at 3.
    EXPECT_FALSE(selector.AddColor(9));
    EXPECT_EQ(selector.Count(), 3);
    EXPECT_EQ(selector.ScrollBar()->maximum(), 0);

    // Cells of 16 x 24: the second cell's square starts at (18, 2).
    QImage image = Painted(&selector);
    EXPECT_EQ(Probe(image, 22, 10), palette.GetColorData(9)->GetColorValue());
    EXPECT_EQ(Probe(image, 22 + 32, 10), 0xFFFFFFu); // no fourth colour

    Click(&selector, QPoint(22, 10));
    ASSERT_EQ(selector.Count(), 2);
    EXPECT_EQ(selector.GetCode(0), 7);
    EXPECT_EQ(selector.GetCode(1), 11); // the third moved up
    image = Painted(&selector);
    EXPECT_EQ(Probe(image, 22, 10), palette.GetColorData(11)->GetColorValue());

    // Connected after the click, so the one emission counted comes from Change alone.
    SignalCount change(&selector, &TColorSelector::OnChange);
    selector.Change();
    EXPECT_EQ(change.count(), 1);
    selector.Initial();
    EXPECT_EQ(selector.Count(), 0);
}

TEST(ColorSelectorTest, ScrollsWhenTheListOutgrowsTheCells) {
    TPalette palette = PaletteOf(256, 5);
    TColorSelector selector;
    selector.SetPalette(&palette);
    // Codes 2 to 32 give 31 items, and item i holds code i + 2. They fill seven rows of five, of
    // which four are visible, so the scroll bar ends at 3.
    for (int i = 2; i < 2 + 31; ++i)
        ASSERT_TRUE(selector.AddColor(i));
    EXPECT_EQ(selector.ScrollBar()->maximum(), 3); // 30 div 5 - 4 + 1
    // Two rows of five are scrolled away, so item 10 comes first, and it holds code 12.
    selector.ScrollBar()->setValue(2);
    // The first cell now shows item 10.
    EXPECT_EQ(selector.ItemAt(5, 5), 10);
    EXPECT_EQ(Probe(Painted(&selector), 6, 8), palette.GetColorData(12)->GetColorValue());
    selector.SetNumXSquares(0);
    selector.SetTab(9);
    EXPECT_EQ(selector.XSquares(), 5);
    EXPECT_EQ(selector.Tab(), 2);
    selector.resize(10, 2);
    Click(&selector, QPoint(3, 1)); // tiny: no division by nothing
}

TEST(PColorGridTest, LayoutFrameAndGaps) {
    TPColorGrid grid;
    grid.SetColorCount(20);
    EXPECT_FALSE(grid.Layout().Scrolling);
    EXPECT_EQ(grid.Layout().Columns, 10);
    EXPECT_EQ(grid.Layout().CellWidth, 16);
    EXPECT_EQ(grid.Layout().CellHeight, 46);
    // The colour passed in has red in its low byte and the cell number in its blue byte. The image
    // is read with red on top, so cell 11 appears as FF000B.
    for (int i = 0; i < 20; ++i)
        grid.ReDrawCell(i, 0x0000FF | (uint32_t(i) << 16)); // reds
    // Cells are 16 wide with gaps of 4: the first covers x 2 to 17 and the second starts at 22, so
    // 19 belongs to neither.
    EXPECT_EQ(grid.GetColorIndex(19, 10), -1);              // gap
    EXPECT_EQ(grid.GetColorIndex(30, 60), 11);
    EXPECT_EQ(grid.FramedIndex(), -1); // no outline: nothing framed
    grid.SetOutline(true);
    // The same lookup as before now also frames the cell it finds, because the outline is on.
    EXPECT_EQ(grid.GetColorIndex(30, 60), 11);
    EXPECT_EQ(grid.FramedIndex(), 11);

    const QImage image = Painted(&grid);
    // Cell 11's square (22, 52, 16 x 46): black frame 2 pixels inside, 3 wide.
    EXPECT_EQ(Probe(image, 22, 60), 0xFF000Bu);
    EXPECT_EQ(Probe(image, 24, 60), 0x000000u);
    EXPECT_EQ(Probe(image, 26, 60), 0x000000u);
    EXPECT_EQ(Probe(image, 27, 60), 0xFF000Bu);
    // Cell 0: frame 1 pixel inside, 1 wide.
    EXPECT_EQ(Probe(image, 3, 20), 0x000000u);
    EXPECT_EQ(Probe(image, 4, 20), 0xFF0000u);
    EXPECT_EQ(Probe(image, 19, 20), 0xFFFFFFu); // the back colour in the gap

    grid.SetColorCount(60);
    EXPECT_TRUE(grid.Layout().Scrolling);
    EXPECT_EQ(grid.Layout().MaxPos, 1);
    // Growing the grid keeps the colours already drawn, and the new cells from 20 on start out
    // white.
    EXPECT_EQ(grid.CellColor(19), 0x0000FFu | (19u << 16));
    EXPECT_EQ(grid.CellColor(20), 0xFFFFFFu);
    grid.SetPos(2);
    // A position beyond MaxPos is ignored, not clamped to 1.
    EXPECT_EQ(grid.Pos(), 0);
    grid.SetPos(1);
    EXPECT_EQ(grid.Pos(), 1);
    grid.DrawNullSquare();
    EXPECT_EQ(grid.CellColor(0), 0xFFFFFFu);

    grid.resize(8, 8); // too small for one cell: no division by nothing
    grid.SetColorCount(3);
    Painted(&grid);
}

} // namespace

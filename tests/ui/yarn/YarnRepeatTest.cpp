#include "YarnRepeat_F.h"

#include "TestEnvironment.h"

#include <QSpinBox>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::array<uint32_t, 256> GreyPalette() {
    std::array<uint32_t, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = uint32_t(i * 0x010101);
    return palette;
}

// A block whose value names its column.
std::vector<uint8_t> ColumnBlock(int width, int height) {
    std::vector<uint8_t> block(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            block[size_t(y * width + x)] = uint8_t(100 + x);
    return block;
}

} // namespace

TEST(YarnRepeatTest, TheSeamIsShownInTheMiddleAndOKWithoutChangesKeepsTheBlock) {
    std::vector<uint8_t> block = ColumnBlock(7, 80);
    const std::vector<uint8_t> given = block;
    TYarnRepeatForm editor;
    ASSERT_TRUE(editor.SetImage8(block.data(), 7, 80, GreyPalette()));
    EXPECT_EQ(editor.Picture.constScanLine(0)[0], 103);
    EXPECT_EQ(editor.Picture.constScanLine(0)[4], 100);
    editor.bbOKClick();
    EXPECT_EQ(block, given);
}

TEST(YarnRepeatTest, PenWidthsCoverTheirSquares) {
    const struct {
        int Width, First, Last;
    } cases[] = {{1, 10, 10}, {2, 9, 10}, {3, 8, 10}, {5, 7, 11}};
    for (const auto& c : cases) {
        std::vector<uint8_t> block(size_t(30) * 80, 9);
        TYarnRepeatForm editor;
        ASSERT_TRUE(editor.SetImage8(block.data(), 30, 80, GreyPalette()));
        editor.spPenWidth->setValue(c.Width);
        editor.BeginStroke(10, 10);
        editor.EndStroke(10, 10);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= c.First && x <= c.Last && y >= c.First && y <= c.Last;
                // Before any pick the pen paints empty.
                EXPECT_EQ(editor.Picture.constScanLine(y)[x], inside ? 1 : 9) << c.Width;
            }
    }
}

TEST(YarnRepeatTest, PaintAfterAPickSprinklesTheShadesOfThatColour) {
    std::vector<uint8_t> block(size_t(20) * 80, 1);
    block[size_t(5 * 20 + 15)] = 2 + 7 * 3 + 5; // shown at column 5
    TYarnRepeatForm editor;
    ASSERT_TRUE(editor.SetImage8(block.data(), 20, 80, GreyPalette()));
    editor.Pick(5, 5);
    EXPECT_EQ(editor.PenValue, 23);
    editor.spPenWidth->setValue(5);
    editor.BeginStroke(10, 10);
    editor.PaintAt(12, 12);
    editor.EndStroke(12, 12);
    // Squares 7..11 and 9..13: 41 pixels, all shades of colour 3.
    int painted = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 20; ++x) {
            const int v = editor.Picture.constScanLine(y)[x];
            if (v == 1 || (x == 5 && y == 5)) continue;
            EXPECT_TRUE(v >= 23 && v <= 29) << x << "," << y;
            ++painted;
        }
    EXPECT_EQ(painted, 41);
    // Undo takes the stroke back, a second undo brings it again.
    const QImage stroke = editor.Picture.copy();
    editor.sbUndoClick();
    EXPECT_EQ(editor.Picture.constScanLine(10)[10], 1);
    editor.sbUndoClick();
    EXPECT_EQ(editor.Picture, stroke);
    // Cancel leaves the block as given.
    editor.reject();
    EXPECT_EQ(block[size_t(10 * 20)], 1);
}

TEST(YarnRepeatTest, DyedPaintBeforeAPickIsWhiteAndZoomStaysInItsRange) {
    std::vector<uint16_t> block(size_t(10) * 80, 0x001F);
    TYarnRepeatForm editor;
    ASSERT_TRUE(editor.SetImage16(block.data(), 10, 80));
    editor.BeginStroke(3, 3);
    editor.EndStroke(3, 3);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(editor.Picture.constScanLine(3))[3], 0x7FFF);
    editor.bbOKClick();
    EXPECT_EQ(block[size_t(3 * 10 + (3 + 5) % 10)], 0x7FFF);
    EXPECT_EQ(block[size_t(3 * 10 + 3)], 0x001F);
    for (int i = 0; i < 3; ++i)
        editor.sbZoomClick(true);
    EXPECT_EQ(editor.ZoomLevel, 5);
    for (int i = 0; i < 6; ++i)
        editor.sbZoomClick(false);
    EXPECT_EQ(editor.ZoomLevel, 1);
}

/*
 * Drives the repeat editor through synthetic mouse events, button clicks and direct handler calls,
 * and compares its Picture with expected pixels. The editor shows the caller's block rolled
 * sideways by half its width, so shown column x is block column (x + width / 2) % width. Edits
 * stay in Picture until bbOKClick rolls them back into the block, which is why tests check both.
 * The fixture starts each of its tests with a window already drawn; the plain tests build their
 * own editor for other sizes, 16-bit pixels, strokes and zoom.
 */
#include "YarnRepeat_F.h"

#include "TestEnvironment.h"
#include "UserInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Multiplying by 0x010101 puts the same byte in all three colour channels, so index 100 becomes
// 0x646464 and neighbouring indexes stay distinguishable when the view is grabbed.
std::array<uint32_t, 256> GreyPalette() {
    std::array<uint32_t, 256> palette{};
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = uint32_t(i * 0x010101);
    return palette;
}

// A block whose value names its column.
std::vector<uint8_t> ColumnBlock(int width, int height) {
    // Values start at 100, clear of the 1 that the editor uses for empty 8-bit pixels. They stay
    // unique up to 156 columns, after which the byte wraps. Rows are identical, so only a sideways
    // shift changes the picture.
    std::vector<uint8_t> block(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            block[size_t(y * width + x)] = uint8_t(100 + x);
    return block;
}

// A mouse event at the middle of an image pixel of the editor's view (zoom 8).
void Mouse(TYarnRepeatForm& editor, QEvent::Type type, int x, int y,
           Qt::MouseButton button = Qt::LeftButton) {
    // Image pixel 5 gives view position 44, the middle of the cell spanning 40 to 47, so rounding
    // cannot pick a neighbour.
    const QPointF at(x * 8 + 4, y * 8 + 4);
    // A move carries no held button, so it acts as hovering, not dragging. A release also reports
    // no held buttons, since the button is already up by then.
    QMouseEvent e(
        type, at, editor.Image->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the handlers have finished when it returns and the
    // caller can check the editor at once.
    QApplication::sendEvent(editor.Image, &e);
}

void Press(TYarnRepeatForm& editor, int x, int y) {
    Mouse(editor, QEvent::MouseButtonPress, x, y);
    Mouse(editor, QEvent::MouseButtonRelease, x, y);
}

uint8_t At(const QImage& picture, int x, int y) {
    return picture.constScanLine(y)[x];
}

// The editor over a 30 x 20 block whose values name their columns, with a
// window from (2, 3) to (5, 6) drawn with the window tool.
class YarnRepeatWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // The ASSERT checks stop a test before its body if the window could not be drawn, because
        // the later expectations all depend on it.
        block_ = ColumnBlock(30, 20);
        ASSERT_TRUE(editor_.SetImage8(block_.data(), 30, 20, GreyPalette()));
        // copy() makes a deep copy, so this snapshot keeps the unedited picture while the editor
        // changes its own.
        shown_ = editor_.Picture.copy();
        editor_.sbWindow->click();
        ASSERT_EQ(editor_.ToolMode, 1);
        EXPECT_FALSE(editor_.sbMove->isEnabled());
        Press(editor_, 5, 6);
        Mouse(editor_, QEvent::MouseMove, 2, 3);
        // Both corners belong to the window: columns 2 to 5 make a width of 5 - 2 + 1 = 4. The
        // corners are given in reverse here, so the rectangle has to be normalised.
        EXPECT_EQ(editor_.Band, QRect(2, 3, 4, 4));
        Press(editor_, 2, 3);
        ASSERT_EQ(editor_.WorkArea, QRect(2, 3, 4, 4));
        EXPECT_TRUE(editor_.Band.isNull());
        EXPECT_TRUE(editor_.sbMove->isEnabled());
        EXPECT_TRUE(editor_.sbCopy->isEnabled());
    }

    // The shown picture with the source box's contents at a place.
    QImage WithPieceAt(QImage picture, QPoint at) const {
        // Pixels come from shown_, not from the picture passed in, so calls can be nested without
        // one stamp feeding the next. The picture is a by-value copy that detaches on writing. The
        // 4 x 4 target must lie wholly inside it.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                picture.scanLine(at.y() + y)[at.x() + x] = At(shown_, 2 + x, 3 + y);
        return picture;
    }

    // Declared before editor_ so that it is destroyed after it: the editor writes into this memory
    // on O.K.
    std::vector<uint8_t> block_;
    TYarnRepeatForm editor_;
    QImage shown_;
};

} // namespace

TEST_F(YarnRepeatWindowTest, ThePenWidthTakesWhatIsTyped) {
    userinput::ShowActive(&editor_);
    userinput::ExpectTypedValuesCommitInRange(
        {"pen width", [&] { return editor_.spPenWidth; }, 1, 5});
}

TEST_F(YarnRepeatWindowTest, MoveFollowsThePointerLandsInsideAndTheWindowFollows) {
    editor_.sbMove->click();
    ASSERT_EQ(editor_.ToolMode, 2);
    // Hovering previews the piece; nothing is kept.
    Mouse(editor_, QEvent::MouseMove, 15, 10);
    EXPECT_EQ(editor_.Picture, WithPieceAt(shown_, QPoint(13, 8)));
    // Near the right edge the piece lands flush with it.
    Press(editor_, 29, 10);
    // The piece is centred on the pointer, so (29, 10) asks for column 27, where four columns
    // would end at 30, past the last column 29. It is held at 26. The source box is emptied to 1
    // only now; the hover preview left it filled.
    QImage moved = shown_.copy();
    for (int y = 3; y < 7; ++y)
        for (int x = 2; x < 6; ++x)
            moved.scanLine(y)[x] = 1;
    moved = WithPieceAt(moved, QPoint(26, 8));
    EXPECT_EQ(editor_.Picture, moved);
    EXPECT_EQ(editor_.WorkArea, QRect(26, 8, 4, 4));
    EXPECT_EQ(editor_.ToolMode, 0);
    EXPECT_FALSE(editor_.sbMove->isChecked());
    // Undo takes the move back; O.K writes what is shown.
    editor_.sbUndoClick();
    EXPECT_EQ(editor_.Picture, shown_);
    // A second undo reverses the first, so the move is back before O.K. Shown column 2 then lands
    // in block column 17, and shown column 26 in (26 + 15) % 30 = 11.
    editor_.sbUndoClick();
    editor_.bbOKClick();
    EXPECT_EQ(block_[size_t(3 * 30 + (2 + 15) % 30)], 1);
    EXPECT_EQ(block_[size_t(8 * 30 + (26 + 15) % 30)], At(shown_, 2, 3));
}

TEST_F(YarnRepeatWindowTest, CopyStampsOnEveryPressUntilRaised) {
    editor_.sbCopy->click();
    ASSERT_EQ(editor_.ToolMode, 3);
    Press(editor_, 10, 2);
    Press(editor_, 20, 15);
    // Each press stamps two pixels up and left of the pointer: (10, 2) gives (8, 0) and (20, 15)
    // gives (18, 13). Unlike a move, the window stays on its source, so the second stamp takes the
    // same piece.
    const QImage stamped = WithPieceAt(WithPieceAt(shown_, QPoint(8, 0)), QPoint(18, 13));
    EXPECT_EQ(editor_.Picture, stamped);
    EXPECT_EQ(editor_.WorkArea, QRect(2, 3, 4, 4));
    EXPECT_EQ(editor_.ToolMode, 3);
    // Raising Copy drops the preview and keeps the stamps.
    Mouse(editor_, QEvent::MouseMove, 25, 5);
    editor_.sbCopy->click();
    EXPECT_EQ(editor_.ToolMode, 0);
    EXPECT_EQ(editor_.Picture, stamped);
}

TEST(YarnRepeatTest, EndingAPendingMoveRestoresThePicture) {
    // Window tool off, Undo and O.K each end a move under way first.
    const std::function<void(TYarnRepeatForm&)> enders[] = {
        [](TYarnRepeatForm& e) { e.sbWindow->click(); },
        [](TYarnRepeatForm& e) { e.sbUndoClick(); },
        [](TYarnRepeatForm& e) { e.bbOKClick(); },
    };
    // Each way of ending gets a fresh block and editor, so no state carries over from the previous
    // one.
    for (const auto& end : enders) {
        std::vector<uint8_t> block = ColumnBlock(30, 20);
        const std::vector<uint8_t> given = block;
        TYarnRepeatForm editor;
        ASSERT_TRUE(editor.SetImage8(block.data(), 30, 20, GreyPalette()));
        const QImage shown = editor.Picture.copy();
        editor.sbWindow->click();
        Press(editor, 1, 1);
        Press(editor, 3, 3);
        editor.sbMove->click();
        Mouse(editor, QEvent::MouseMove, 20, 10);
        // Proves that a preview is really showing; otherwise the restore check below would pass
        // with nothing to restore.
        ASSERT_NE(editor.Picture, shown);
        end(editor);
        EXPECT_EQ(editor.Picture, shown);
        EXPECT_EQ(editor.ToolMode, 0);
        EXPECT_FALSE(editor.sbMove->isChecked());
        // Holds for O.K too: the pending piece is dropped before the picture is written out, so
        // the block receives its original contents.
        EXPECT_EQ(block, given);
    }
}

TEST_F(YarnRepeatWindowTest, AWindowBesideTheImageKeepsToItAndCopiesStayInside) {
    // At zoom 8 the view is wider than the 30 x 20 image.
    Press(editor_, 40, 30);
    // The first corner at (40, 30) is held to the last pixel (29, 19), which leaves 29 - 27 + 1 =
    // 3 pixels each way.
    Press(editor_, 27, 17);
    EXPECT_EQ(editor_.WorkArea, QRect(27, 17, 3, 3));
    editor_.sbCopy->click();
    // Centred on (0, 0), the 3 x 3 piece would start at negative coordinates, so it is pushed to
    // the corner and its first and last pixels land at (0, 0) and (2, 2).
    Press(editor_, 0, 0);
    EXPECT_EQ(At(editor_.Picture, 0, 0), At(shown_, 27, 17));
    EXPECT_EQ(At(editor_.Picture, 2, 2), At(shown_, 29, 19));
}

TEST_F(YarnRepeatWindowTest, TheWindowsOutlineRunsOnceASecond) {
    EXPECT_EQ(editor_.Timer1->interval(), 1000);
    EXPECT_TRUE(editor_.Timer1->isActive());
    editor_.resize(editor_.sizeHint());
    const QImage first = editor_.Image->grab().toImage();
    // Calling the handler directly advances the outline without waiting for the real timer.
    editor_.Timer1Timer();
    const QImage second = editor_.Image->grab().toImage();
    EXPECT_NE(first, second);
    // Only the outline changes: the cells inside look the same.
    const QRect inside(2 * 8 + 2, 3 * 8 + 2, 4 * 8 - 4, 4 * 8 - 4);
    EXPECT_EQ(first.copy(inside), second.copy(inside));
    // With the call above this makes eight steps, after which the outline pattern is back where it
    // began.
    for (int i = 1; i < 8; ++i)
        editor_.Timer1Timer();
    EXPECT_EQ(editor_.Image->grab().toImage(), first);
    // Without a window the timer changes nothing.
    editor_.sbWindow->click();
    const int phase = editor_.OutlinePhase;
    editor_.Timer1Timer();
    EXPECT_EQ(editor_.OutlinePhase, phase);
}

TEST(YarnRepeatTest, TheSeamIsShownInTheMiddleAndOKWithoutChangesKeepsTheBlock) {
    // An odd width matters: 7 / 2 is 3, and rolling by 3 twice moves 6 columns, not 7. O.K
    // therefore has to reverse the roll, not repeat it.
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
    // The pick drops the shade and keeps the first value of the colour: 28 is 2 + 7 * 3 + 5, so
    // the pen holds 2 + 7 * 3 = 23 and paints from 23 to 29.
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
    // Two 5 x 5 squares share columns and rows 9 to 11, so 25 + 25 - 9 = 41.
    EXPECT_EQ(painted, 41);
    // Undo takes the stroke back, a second undo brings it again.
    const QImage stroke = editor.Picture.copy();
    editor.sbUndoClick();
    EXPECT_EQ(editor.Picture.constScanLine(10)[10], 1);
    editor.sbUndoClick();
    EXPECT_EQ(editor.Picture, stroke);
    // Cancel leaves the block as given.
    editor.reject();
    // Block column 0 is shown at column 10, so this pixel was painted on screen and would differ
    // had the stroke been written back.
    EXPECT_EQ(block[size_t(10 * 20)], 1);
}

TEST(YarnRepeatTest, ADyedMoveLeavesEmptyPixelsBehind) {
    std::vector<uint16_t> block(size_t(10) * 10, 0x001F);
    TYarnRepeatForm editor;
    ASSERT_TRUE(editor.SetImage16(block.data(), 10, 10));
    editor.sbWindow->click();
    Press(editor, 0, 0);
    Press(editor, 1, 1);
    editor.sbMove->click();
    Press(editor, 8, 8);
    // Scan lines are byte pointers, so they are recast to index whole 16-bit pixels.
    const auto pixel = [&editor](int x, int y) {
        return reinterpret_cast<const uint16_t*>(editor.Picture.constScanLine(y))[x];
    };
    // Empty is 0xFFFF in 16-bit pictures, where 8-bit ones use 1. Pixel (2, 2) lies just outside
    // the source and must keep its value.
    EXPECT_EQ(pixel(0, 0), 0xFFFF);
    EXPECT_EQ(pixel(1, 1), 0xFFFF);
    EXPECT_EQ(pixel(8, 8), 0x001F);
    EXPECT_EQ(pixel(2, 2), 0x001F);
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
    // Going from 5 to 1 takes four single steps, so the extra calls check that the level stops at
    // its lower end.
    for (int i = 0; i < 6; ++i)
        editor.sbZoomClick(false);
    EXPECT_EQ(editor.ZoomLevel, 1);
}

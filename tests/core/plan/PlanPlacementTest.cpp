/*
 * Checks how a plan turns a row of its yarn table into a placement (pitch, core, hair, picture and
 * code), and how the painters lay a placement into layers, hair layers, strips and colour bars.
 * The first tests go from a yarn in a slot through MakeYarnTable to GetYarnPlacement, so the table
 * is made again whenever the rows or the resolution change. The painter tests skip that path: they
 * fill a placement by hand and set the yarn's phase in columnBuffer or rowBuffer, which the layer
 * painters for 8-bit pictures also advance.
 */
#include "Plan.h"

#include "PlanTestSupport.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

// A plan with one warp row of a yarn in slot 0, its yarn table made.
void OneRow(TPlan& plan, std::unique_ptr<TYarnData> yarn, const YarnArrayRow& row) {
    SetSlot(plan, 0, std::move(yarn));
    plan.yarnArrange->Rows[0] = {row};
    plan.yarnArrange->WarpReady = 1;
    // Comes last, as the table is worked out from the rows set above.
    plan.MakeYarnTable(0);
}

// A placement over a picture held by the test.
YarnPlacement Over(const std::vector<uint8_t>& picture, int width, int height, int core,
                   int position, bool dyed = false) {
    YarnPlacement p;
    // The placement only borrows the pixels, so the vector has to outlive it. A dyed picture takes
    // two bytes a pixel, low byte first.
    p.pixels = picture.data();
    p.pictureWidth = p.imageWidth = width;
    p.pictureHeight = p.imageHeight = height;
    p.coreWidth = core;
    // The core lies in the middle across the picture: 9 rows with a core of 3 give an offset of 3
    // and 3 hair rows on either side.
    p.coreOffset = (height - core) >> 1;
    p.hairRows = (height - core) >> 1;
    p.position = position;
    p.dyed = dyed ? 1 : 0;
    return p;
}

} // namespace

TEST(PlanPlacementTest, ExactSizePlacementKeepsTheYarnsOwnCore) {
    TPlan plan;
    OneRow(plan, MakeYarn(40, 9, 3, 3.2, {Colour(9, 9, 9)}), Row(1, 10, 40));
    // Ten threads at 40 per inch take a quarter of an inch, 40 pixels at 160 dpi, which makes the
    // pitch 40 / 10 = 4.
    ASSERT_EQ(plan.yarnTable[0][0].stripePx, 40);
    YarnPlacement p;
    ASSERT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_DOUBLE_EQ(p.pitch, 4.0);
    EXPECT_EQ(p.coreWidth, 3);
    EXPECT_EQ(p.shift, 1);
    EXPECT_EQ(p.play, 0.0);
    EXPECT_EQ(p.coreOffset, 3);
    EXPECT_EQ(p.hairRows, 3);
    EXPECT_EQ(p.yarnCount, 10);
    EXPECT_EQ(p.imageWidth, 40);
    EXPECT_EQ(p.imageHeight, 9);
    // The placement points into the slot's own picture and colourway, so it is good only while
    // both stay where they are.
    EXPECT_EQ(p.pixels, plan.yarnArrange->Slots[0].Yarn->Pixels.data());
    EXPECT_EQ(p.grades, &*plan.yarnArrange->Slots[0].Colorways[0]);
    EXPECT_EQ(p.code, 0);
}

TEST(PlanPlacementTest, NormalModeGivesTheYarnRoomToWobble) {
    TPlan plan;
    plan.option.modeFlag = 1;
    OneRow(plan, MakeYarn(40, 9, 3, 3.0, {Colour(9, 9, 9)}), Row(2, 3, 7));
    // Yarn code 2 names colourway 1 of slot 0, which has to be in use or the row would lay
    // nothing.
    plan.yarnArrange->Slots[0].Colorways[1] = plan.yarnArrange->Slots[0].Colorways[0];
    // Set by hand to fix the pitch: 68 pixels over 3 threads are 22.667.
    plan.yarnTable[0][0].stripePx = 68;
    YarnPlacement p;
    ASSERT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_NEAR(p.pitch, 22.667, 0.001);
    EXPECT_NEAR(p.play, 3.0, 1e-9);
    EXPECT_EQ(p.shift, 0);
    EXPECT_EQ(p.slot, 0);
    EXPECT_EQ(p.colourway, 1);
    // The slot counts 2048 and the colourway 256 in a map code: 0 x 2048 + 1 x 256.
    EXPECT_EQ(p.code, 256);

    // A core wider than the pitch is narrowed to it: no room at all.
    plan.yarnArrange->Slots[0].Yarn->CoreThickness = 30;
    ASSERT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_LT(p.play, 0.0);
    // The pitch of 22.667 rounded up to a whole pixel.
    EXPECT_EQ(p.coreWidth, 23);
}

TEST(PlanPlacementTest, CorrectionCountsWholeYarnsOfTheStripe) {
    TPlan plan;
    plan.option.modeFlag = 1;
    plan.option.exactColor = 1;
    OneRow(plan, MakeYarn(40, 3, 3, 3.0, {Colour(9, 9, 9)}), Row(1, 3, 7, 1, rmNormal, 0.5));
    YarnPlacement p;
    ASSERT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_EQ(p.yarnCount, 4);
    // The pitch is cut to whole pixels, 22 for 160 / 7 = 22.857, and the stripe holds 4 yarns
    // where the row names 3 threads.
    EXPECT_DOUBLE_EQ(p.pitch, 22.0);
}

TEST(PlanPlacementTest, RowsThatLayNothingAndRowsThatCannotBeLaid) {
    TPlan plan;
    OneRow(plan, MakeYarn(40, 3, 3, 3.0, {Colour(9, 9, 9)}), Row(1, 0, 40));
    YarnPlacement p;
    // Stale values, to show that a row which lays nothing clears the placement and does not just
    // leave it alone.
    p.pitch = 9;
    p.yarnCount = 9;
    EXPECT_TRUE(plan.GetYarnPlacement(p, 0, 0)); // no threads
    EXPECT_EQ(p.yarnCount, 0);
    EXPECT_EQ(p.pitch, 0.0);
    // Yarn codes count from 1 with eight to a slot: 17 - 1 = 2 x 8 + 0, so slot 2, colourway 0.
    plan.yarnArrange->Rows[0] = {Row(17, 4, 40)}; // slot 2 holds no yarn
    plan.MakeYarnTable(0);
    EXPECT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_EQ(p.yarnCount, 0);
    plan.yarnArrange->Rows[0] = {Row(2, 4, 40)}; // colourway 1 not in use
    plan.MakeYarnTable(0);
    EXPECT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_EQ(p.yarnCount, 0);
    plan.yarnArrange->Rows[0] = {Row(1, 4, 40)};
    plan.MakeYarnTable(0);
    // The rows above are passed over with true and a count of 0. A row that has threads but no
    // width is a failure instead, and the yarn walk then counts nothing.
    plan.yarnTable[0][0].stripePx = 0; // a stripe of no width
    EXPECT_FALSE(plan.GetYarnPlacement(p, 0, 0));
    EXPECT_EQ(plan.CountYarns(0, 1000), 0);
}

TEST(PlanPlacementTest, HighResolutionReadsThePictureResampledToIt) {
    TPlan plan;
    std::vector<uint8_t> pixels(40 * 9);
    // The values 4, 12 and 20 are colours 0, 1 and 2 at shade 4. Neighbours differ both along and
    // across the picture, so a pixel taken from next to the right one is noticed.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(4 + 8 * (i % 3));
    OneRow(plan,
           MakeYarn(40, 9, 3, 3.2, {Colour(1, 1, 1), Colour(2, 2, 2), Colour(3, 3, 3)}, pixels),
           Row(1, 10, 40));
    plan.dpi = 480;
    plan.MakeYarnTable(0);
    YarnPlacement p;
    ASSERT_TRUE(plan.GetYarnPlacement(p, 0, 0));
    ASSERT_TRUE(plan.slotImages[0]);
    const TSlotImage& image = *plan.slotImages[0];
    EXPECT_EQ(p.pixels, image.pixels.data());
    EXPECT_EQ(image.width, 120); // 40 x 3
    EXPECT_EQ(p.coreWidth, 10);  // ceil(9.6)
    // The height follows the rounded core, not the resolution: 10 pixels for 3 core rows make 9 x
    // 10 / 3 = 30, where three times the resolution alone would give 27.
    EXPECT_EQ(image.height, 30); // 9 x 10 div 3
    EXPECT_EQ(p.imageHeight, 30);
    EXPECT_EQ(p.pictureHeight, 30);
    // Nearest sampling: pixel (x, y) from (x / 3, y x 3 div 10).
    EXPECT_EQ(image.pixels[size_t(29 * 120 + 119)], pixels[size_t(8 * 40 + 39)]);
    // Column 7 / 3 is 2 and row 13 x 3 / 10 is 3, both cut to whole numbers.
    EXPECT_EQ(image.pixels[size_t(13 * 120 + 7)], pixels[size_t(3 * 40 + 2)]);

    // At 160 dpi the length is the picture's own again, but the core of 3.2 still rounds up to 4,
    // so the height becomes 9 x 4 / 3 = 12.
    plan.MakeYarnImages(160);
    EXPECT_EQ(plan.slotImages[0]->width, 40);
    EXPECT_EQ(plan.slotImages[0]->height, 12); // 9 x ceil(3.2) div 3
    EXPECT_FALSE(plan.slotImages[1]);
}

TEST(PlanPlacementTest, TheYarnWalkCountsTheYarnsThatFit) {
    TPlan plan;
    MakePlainDesign(plan);
    plan.MakeYarnTable(0);
    EXPECT_EQ(plan.CountYarns(0, 9), 2);
    EXPECT_EQ(plan.CountYarns(0, 16), 3);
    EXPECT_EQ(plan.CountYarns(0, 17), 4);
    plan.yarnArrange->WarpReady = 0; // one pass only
    // A pass over the rows lays 2 yarns, so without repeating even 100 pixels hold no more.
    EXPECT_EQ(plan.CountYarns(0, 100), 2);
    // Rows that all lay nothing would never move on: none counted.
    plan.yarnArrange->WarpReady = 1;
    // Each row is empty for a reason of its own: no threads, code 0, and a code that names slot 2.
    plan.yarnArrange->Rows[0] = {Row(1, 0, 40), Row(0, 3, 40), Row(17, 2, 40)};
    plan.MakeYarnTable(0);
    EXPECT_EQ(plan.CountYarns(0, 100), 0);
}

TEST(PlanPlacementTest, LayerPaintersWriteCodesAndAdvanceThePhase) {
    TPlan plan;
    const std::vector<uint8_t> picture = {0x4C, 0x4C, 0x00, 0x4C}; // 2 long, 2 across
    YarnPlacement p = Over(picture, 2, 2, 2, 3);
    // Slot 2 and colourway 1 make 2 x 2048 + 256 = 0x1100; the painter adds the picture's byte
    // 0x4C to get 0x114C.
    p.code = MakeMapCode(2, 1, 0);
    plan.columnBuffer.assign(1, 0);
    plan.rowBuffer.assign(1, 1);
    TYarnMap layer(6, 6);
    layer.Lock();
    // The phase picks the column along the picture. At phase 0 the two core rows read 0x4C and
    // 0x00, at phase 1 both read 0x4C, and after 2 lines the phase is back at 0.
    plan.PutWarpYarn8(p, &layer, 0);
    EXPECT_EQ(*layer.GetPointer(3, 0), 0x114C);
    EXPECT_EQ(*layer.GetPointer(4, 0), 0); // the empty picture pixel
    EXPECT_EQ(plan.columnBuffer[0], 1);
    plan.PutWarpYarn8(p, &layer, 1);
    EXPECT_EQ(*layer.GetPointer(3, 1), 0x114C);
    EXPECT_EQ(*layer.GetPointer(4, 1), 0x114C);
    EXPECT_EQ(plan.columnBuffer[0], 0); // wrapped at the picture's end

    plan.PutWeftYarn8(p, &layer, 5);
    // A weft yarn runs along x and lies across y, and its cells carry the bit 0x4000 on top of the
    // code: 0x114C becomes 0x514C.
    EXPECT_EQ(*layer.GetPointer(5, 3), 0x514C);
    EXPECT_EQ(*layer.GetPointer(5, 4), 0x514C);
    EXPECT_EQ(plan.rowBuffer[0], 0);

    // A core reaching past the edge is cut there.
    p.position = 5;
    // The core wants columns 5 and 6, but the layer ends at column 5.
    plan.PutWarpYarn8(p, &layer, 2);
    EXPECT_EQ(*layer.GetPointer(5, 2), 0x114C);
}

TEST(PlanPlacementTest, DyedPixelsBecomeDirectColours) {
    TPlan plan;
    // In a dyed picture the top bit marks an empty pixel, while in the map it marks a direct
    // colour. So 0x7FFF is written as 0xFFFF, and 0x8000 is not written.
    const std::vector<uint8_t> picture = {0xFF, 0x7F, 0x00, 0x80}; // 0x7FFF, 0x8000
    YarnPlacement p = Over(picture, 1, 2, 2, 0, true);
    plan.columnBuffer.assign(1, 0);
    TYarnMap layer(3, 1);
    uint16_t* cells = layer.Lock();
    // Tells a cell left alone from one overwritten with 0.
    cells[1] = 77;
    plan.PutWarpYarn16(p, &layer, 0);
    EXPECT_EQ(cells[0], 0xFFFF);
    EXPECT_EQ(cells[1], 77);
    plan.rowBuffer.assign(1, 0);
    TYarnMap weft(1, 3);
    weft.Lock();
    plan.PutWeftYarn16(p, &weft, 0);
    EXPECT_EQ(Cells(weft), (std::vector<uint16_t>{0xFFFF, 0, 0})); // no weft bit
}

TEST(PlanPlacementTest, HairOfPicturesWrapsAndOfDyedPicturesIsCut) {
    TPlan plan;
    // 9 rows across: 3 hair, 3 core, 3 hair; every pixel present.
    const std::vector<uint8_t> picture(9, 0x0C);
    YarnPlacement p = Over(picture, 1, 9, 3, 1);
    plan.columnBuffer.assign(1, 0);
    plan.hairLayer = std::make_unique<TYarnMap>(8, 1);
    plan.hairLayer->Lock();
    TYarnMap layer(8, 1);
    layer.Lock();
    // The core covers cells 1 to 3. The hair before it falls on -2, -1 and 0, of which the first
    // two wrap to 6 and 7; the hair after it falls on 4, 5 and 6.
    plan.PutWarpYarnHair8(p, &layer, 0);
    const std::vector<uint16_t> hair = Cells(*plan.hairLayer);
    EXPECT_EQ(hair, (std::vector<uint16_t>{0x0C, 0, 0, 0, 0x0C, 0x0C, 0x0C, 0x0C}));
    EXPECT_EQ(Cells(layer), (std::vector<uint16_t>{0, 0x0C, 0x0C, 0x0C, 0, 0, 0, 0}));

    std::vector<uint8_t> words;
    for (int i = 0; i < 9; ++i) {
        words.push_back(0x1F);
        words.push_back(0x00);
    }
    YarnPlacement d = Over(words, 1, 9, 3, 1, true);
    // Clears the 8 cells of two bytes each, or the hair of the first drawing would still stand in
    // cell 7.
    std::memset(plan.hairLayer->Elements(), 0, 16);
    plan.PutWarpYarnHair16(d, &layer, 0);
    // Cells -2 and -1 are dropped here, so cell 7 stays empty; cell 6 is still reached by the hair
    // after the core.
    EXPECT_EQ(Cells(*plan.hairLayer),
              (std::vector<uint16_t>{0x801F, 0, 0, 0, 0x801F, 0x801F, 0x801F, 0}));
}

TEST(PlanPlacementTest, PaintersNeverReadOutsideThePicture) {
    TPlan plan;
    const std::vector<uint8_t> picture = {4, 4};
    YarnPlacement p = Over(picture, 1, 2, 2, 0);
    // Core row r reads picture row r - 3, so of the rows 0 to 8 only two find a pixel. The hair
    // rows and the image height also ask for more than the 2 rows held.
    p.coreWidth = 9; // wider than the picture
    p.coreOffset = -3;
    p.hairRows = 5;
    p.imageHeight = 20;
    plan.columnBuffer.assign(1, 0);
    plan.hairLayer = std::make_unique<TYarnMap>(4, 4);
    plan.hairLayer->Lock();
    TYarnMap layer(12, 4);
    layer.Lock();
    plan.PutWarpYarnHair8(p, &layer, 0);
    // Only core rows 3 and 4 lie in the picture (rows 0 and 1).
    EXPECT_EQ(Cells(layer)[3], 4);
    EXPECT_EQ(Cells(layer)[4], 4);
    EXPECT_EQ(Cells(layer)[2], 0);
    EXPECT_EQ(Cells(layer)[5], 0);
}

TEST(PlanPlacementTest, StripPaintersFollowTheLineAndKeepThePhase) {
    TPlan plan;
    const std::vector<uint8_t> picture = {0x04, 0x0C, 0x14}; // 3 long, 1 across
    YarnPlacement p = Over(picture, 3, 1, 1, 1);
    plan.columnBuffer.assign(1, 2);
    TYarnMap strip(3, 4);
    strip.Lock();
    for (int line = 0; line < 4; ++line)
        plan.PutWarpBarYarn8(p, &strip, line);
    // Strip painters take the phase plus the line and store nothing back, so the phase is still 2
    // after 4 lines.
    EXPECT_EQ(plan.columnBuffer[0], 2);
    EXPECT_EQ(*strip.GetPointer(1, 0), 0x14); // (2 + 0) mod 3
    EXPECT_EQ(*strip.GetPointer(1, 1), 0x04);
    EXPECT_EQ(*strip.GetPointer(1, 2), 0x0C);
    EXPECT_EQ(*strip.GetPointer(1, 3), 0x14);

    // Colour bars: the yarn's shade as RGB555, the back one mirrored.
    TGradeColorTable grades(3);
    grades[0].SetColor(Colour(255, 0, 0), 0);
    grades[1].SetColor(Colour(0, 0, 255), 0);
    grades[2].SetColor(Colour(0, 255, 0), 0);
    p.grades = &grades;
    TMorvatBitmap bar;
    ASSERT_TRUE(bar.Create(4, 2, 16, nullptr));
    plan.PaintWarpBarYarn8(p, &bar, 0);
    plan.PaintWarpBackBarYarn8(p, &bar, 1);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(bar.ScanLine(0))[1], 0x03E0); // green
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(bar.ScanLine(1))[2], 0x7C00); // red, mirrored
}

/*
 * Checks the path from a scanned picture to a yarn file: cropping, telling background from yarn,
 * cutting out the strip, and saving it so that TYarnData can load it again. The pictures are plain
 * arrays of 15-bit pixels made by the two helpers, so expected results can be worked out by hand.
 * The last test covers the small conversions for distances, units, zoom steps and resolution.
 */
#include "YarnScan.h"

#include "Yarn.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Five bits a channel, red highest. Channels must be 0 to 31, as a larger one would run into its
// neighbour.
uint16_t Rgb(int r, int g, int b) {
    return uint16_t(r << 10 | g << 5 | b);
}

ScanPicture Uniform(int width, int height, uint16_t v) {
    ScanPicture p;
    p.Width = width;
    p.Height = height;
    p.Pixels.assign(size_t(width) * size_t(height), v);
    return p;
}

} // namespace

TEST(YarnScanTest, CropIsHeldToThePictureAfterItsSize) {
    // The 80 rows around row 20 run from -20 to 60. Holding the top to 0 afterwards leaves the
    // bottom at 60; held before, it would be 80. Columns -5 to 95 are cut to 0 and 60.
    const ScanRect r = GetCropRect(-5, 20, 100, 80, 60, 200);
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    EXPECT_EQ(r.Right, 60);
    EXPECT_EQ(r.Bottom, 60);
}

TEST(YarnScanTest, TheFilterTestsTheSignedSumOfDifferences) {
    const struct {
        double Sum;
        int Filter;
        bool Background;
    } cases[] = {
        {2.9, 1, true}, {3.0, 1, false}, {-3.5, 1, false}, {299, 100, true}, {300, 100, false}};
    for (const auto& c : cases) {
        // A black pixel against a mean whose differences sum to c.Sum.
        ScanBackground shifted;
        shifted.Taken = true;
        // The black pixel minus a mean of -Sum gives +Sum. The pixel counts as background while
        // the sum's size is below three times the filter: 2.9 passes filter 1 and 3.0 does not.
        shifted.Blue = -c.Sum;
        EXPECT_EQ(IsBackgroundPixel(0, shifted, c.Filter), c.Background) << c.Sum;
    }
    // Much brighter red and much darker blue cancel out.
    ScanBackground grey;
    grey.Taken = true;
    grey.Red = grey.Green = grey.Blue = 132; // channel 16 widens to 132
    // The channels widen to 255, 132 and 8, so the differences are 123, 0 and -124. Their sum of
    // -1 is well under 3 x 5.
    EXPECT_TRUE(IsBackgroundPixel(Rgb(31, 16, 1), grey, 5));
}

TEST(YarnScanTest, StripTakesYarnPixelsAndEmptiesBackgroundAndOutside) {
    // White background, a red yarn in rows 45..54, picture 100 x 70.
    ScanPicture p = Uniform(100, 70, Rgb(31, 31, 31));
    for (int y = 45; y < 55; ++y)
        for (int x = 0; x < 100; ++x)
            p.Pixels[size_t(y * 100 + x)] = Rgb(31, 0, 0);
    // Centre row 50: the strip's rows 0..79 are picture rows 10..89.
    const std::vector<uint16_t> strip = ScanStripPixels(p, 80, 50, 40, 80, 20);
    ASSERT_EQ(strip.size(), 40u * 80u);
    EXPECT_EQ(strip[0], kEmptyDyedPixel);                    // background
    EXPECT_EQ(strip[size_t(35 * 40 + 0)], Rgb(31, 0, 0));    // yarn, row 45
    EXPECT_EQ(strip[size_t(35 * 40 + 25)], kEmptyDyedPixel); // beyond the right edge
    EXPECT_EQ(strip[size_t(70 * 40 + 0)], kEmptyDyedPixel);  // below the picture
    // A centre row below the picture: nothing of it, all empty.
    for (uint16_t v : ScanStripPixels(p, 0, 500, 10, 80, 20))
        ASSERT_EQ(v, kEmptyDyedPixel);
}

TEST(YarnScanTest, SavedScanReadsBackAsADyedYarn) {
    QTemporaryDir dir;
    std::vector<uint16_t> strip(size_t(3) * 80, kEmptyDyedPixel);
    strip[40 * 3 + 1] = Rgb(1, 2, 3);
    const QString path = dir.filePath("scan.yan");
    ASSERT_EQ(SaveScannedYarn(strip, 3, 80, 12, path), 0u);
    TYarnData yarn;
    ASSERT_EQ(yarn.LoadFromFile(path), 0u);
    EXPECT_EQ(yarn.Dyed, 1);
    EXPECT_EQ(yarn.Dpi, 160);
    EXPECT_EQ(yarn.StripWidth, 3);
    EXPECT_EQ(yarn.CoreThickness, 12);
    EXPECT_EQ(yarn.Infor.PlyCount, 1);
    ASSERT_EQ(yarn.Pixels.size(), 3u * 80u * 2u);
    // Loaded pixels are bytes, two to a pixel, low byte first. Rgb(1, 2, 3) is 0x0443, so 0x43 is
    // expected here.
    EXPECT_EQ(yarn.Pixels[(40 * 3 + 1) * 2], Rgb(1, 2, 3) & 0xFF);
}

TEST(YarnScanTest, MeasuresUnitsZoomsAndRescaling) {
    EXPECT_EQ(MarkDistance(0, 0, 30, 40), 50); // diagonal, not the span
    EXPECT_EQ(MarkDistance(0, 0, 1, 1), 1);
    // The thickness is twice the row's distance from the centre, held to 80: row 40 would give
    // 120, row 130 gives 60.
    EXPECT_EQ(ThickOfRow(100, 40), 80);
    EXPECT_EQ(ThickOfRow(100, 130), 60);
    EXPECT_EQ(ScanUnitText(160, 0), "160.00");
    EXPECT_EQ(ScanUnitText(160, 1), "1.00");
    EXPECT_EQ(ScanUnitText(160, 2), "2.54");
    const char* texts[] = {"1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16"};
    for (int i = 0; i < kScanZoomSteps; ++i)
        EXPECT_EQ(ScanZoomText(i), texts[i]);
    int w, h;
    // Both sides scale by 160 / 300: 600 becomes 320 and 300 becomes 160. A picture already at 160
    // dpi keeps its size.
    RescaledTo160(600, 300, 300, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 160);
    RescaledTo160(600, 300, 160, w, h);
    EXPECT_EQ(w, 600);
}

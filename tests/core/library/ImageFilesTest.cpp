/*
 * Picture files are exchanged between the kit and ImageMagick's command-line tools, so that each
 * side checks the other's reading and writing. A test paints or builds a bitmap, saves or loads it
 * in the fixture's temporary directory, and compares pixels, depth and resolution with what the
 * tools report. Paint gives the sample picture, Ppm turns it into a neutral reference, and Compare
 * measures a written file against that reference. The later tests cover palettes, bit depths,
 * recognition by name, and loads and saves that must fail. They need compare, convert and identify
 * to be runnable.
 */
#include "ImageFiles.h"
#include "BitmapTestSupport.h"
#include "MorvatBitmap.h"
#include "ProgramModulesMissing.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of the table below. The kit value goes to SaveImageFile, while magick becomes the
// "name:" prefix that tells the tools which coder to use.
struct Format {
    int kit;
    const char* extension;
    const char* magick; // ImageMagick's name, for the reference tools
    bool lossless;
    bool storesDpi;
};

// Both nine-format tests walk this table. JPEG is the one lossy row, and a false storesDpi only
// switches off the resolution check after loading.
const Format kFormats[] = {
    {kffBitmap, "bmp", "bmp", true, true},     {kffJpeg, "jpg", "jpeg", false, true},
    {kffPict, "pct", "pict", true, false},     {kffPcx, "pcx", "pcx", true, true},
    {kffPng, "png", "png", true, true},        {kffPsd, "psd", "psd", true, true},
    {kffSunRaster, "ras", "sun", true, false}, {kffTarga, "tga", "tga", true, false},
    {kffTiff, "tif", "tiff", true, true},
};

// A smooth picture with a sharp edge: many colours, nothing a format must smooth away.
void Paint(TMorvatBitmap& bitmap) {
    // Works on 24-bit pictures only, since it steps three bytes per pixel. At 37 by 23 the ramps
    // end at 36 * 6 = 216 and 22 * 9 = 198, so neither wraps; the edge falls at column 18.
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 6);
            p[1] = uint8_t(y * 9);
            p[2] = x < bitmap.Width / 2 ? 40 : 220;
        }
}

// The picture as a binary PPM, the reference the tools compare with.
QByteArray Ppm(const TMorvatBitmap& bitmap) {
    QByteArray ppm = QString("P6\n%1 %2\n255\n").arg(bitmap.Width).arg(bitmap.Height).toLatin1();
    for (int y = 0; y < bitmap.Height; ++y)
        for (int x = 0; x < bitmap.Width; ++x) {
            // Read as a colour, not from the raw row, so depth and palette do not matter. The
            // lowest byte is red, which is also the first byte PPM wants.
            const uint32_t c = KitGetPixelColor(bitmap.Kit(), x, y);
            ppm += char(c & 0xFF);
            ppm += char((c >> 8) & 0xFF);
            ppm += char((c >> 16) & 0xFF);
        }
    return ppm;
}

// Googletest builds a fresh fixture for each test, so every test starts with its own empty
// directory and file names can repeat between tests.
class ImageFilesTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // ImageMagick's compare: the number of pixels that differ (AE), or the
    // normalised root-mean-square error.
    double Compare(const QString& file, const char* magick, const QByteArray& ppm,
                   const char* metric) {
        // Rewritten on each call, so the reference always belongs to the ppm passed in.
        WriteTestFile(Path("reference.ppm"), ppm);
        const ToolResult r =
            RunTool("compare", {"-metric", metric, QString("%1:%2").arg(magick, file),
                                Path("reference.ppm"), "null:"});
        // compare exits with 1 when the pictures merely differ, so only 2 counts as a failure of
        // the tool itself.
        EXPECT_NE(r.exitCode, 2) << r.err.toStdString();
        const QByteArray text = r.err.trimmed();
        // The metric arrives on the error stream. RMSE looks like "983.025 (0.015)", and the
        // normalised 0.015 in brackets is wanted; a plain count such as "0" has no brackets and is
        // taken as it stands.
        const qsizetype open = text.indexOf('(');
        return open >= 0 ? text.mid(open + 1, text.indexOf(')') - open - 1).toDouble()
                         : text.split(' ').first().toDouble();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ImageFilesTest, NineFormatsWrittenAndReadByImageMagick) {
    TMorvatBitmap picture;
    // An odd width on purpose: 37 pixels take 111 bytes, which is not a multiple of four, so
    // mistakes in row padding would shift the picture and show up.
    ASSERT_TRUE(picture.Create(37, 23, 24, nullptr));
    Paint(picture);
    const QByteArray ppm = Ppm(picture);
    for (const Format& f : kFormats) {
        const QString file = Path(QString("written.%1").arg(f.extension));
        ASSERT_TRUE(picture.SaveImageFile(file, f.kit, 2, 160)) << f.extension;
        // Lossless formats must match in every pixel. JPEG may stray, but by less than 3 percent
        // of the full range on average.
        if (f.lossless)
            EXPECT_EQ(Compare(file, f.magick, ppm, "AE"), 0.0) << f.extension;
        else
            EXPECT_LT(Compare(file, f.magick, ppm, "RMSE"), 0.03) << f.extension;
    }
}

TEST_F(ImageFilesTest, NineFormatsMadeByImageMagickAreRead) {
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(37, 23, 24, nullptr));
    Paint(picture);
    WriteTestFile(Path("source.ppm"), Ppm(picture));
    for (const Format& f : kFormats) {
        const QString file = Path(QString("made.%1").arg(f.extension));
        // The resolution is set explicitly so that the Dpi check below has a known value to find.
        const ToolResult made =
            RunTool("convert", {Path("source.ppm"), "-density", "150", "-units", "PixelsPerInch",
                                QString("%1:%2").arg(f.magick, file)});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // The reference is ImageMagick's own reading of the file.
        const ToolResult decoded =
            RunTool("convert", {QString("%1:%2[0]").arg(f.magick, file), "-depth", "8", "rgb:-"});
        // Must hold before the pixel loop, which indexes this buffer without further checks: 37 *
        // 23 * 3 = 2553 bytes.
        ASSERT_EQ(decoded.out.size(), 37 * 23 * 3) << f.extension;

        TMorvatBitmap loaded;
        ASSERT_TRUE(loaded.LoadImageFile(file)) << f.extension;
        EXPECT_EQ(loaded.Width, 37);
        EXPECT_EQ(loaded.Height, 23);
        // The depth follows from what the tool chose to store, so both are accepted; the pixel
        // comparison works on colours and suits either.
        EXPECT_TRUE(loaded.BitsPerPixel == 24 || loaded.BitsPerPixel == 8) << f.extension;
        if (f.storesDpi) {
            EXPECT_EQ(loaded.Dpi, 150) << f.extension;
        }
        // Counted rather than checked one by one, so a bad format gives one message instead of up
        // to 851.
        int differ = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const uint32_t c = KitGetPixelColor(loaded.Kit(), x, y);
                // Pixel (2, 1) is number 39 in reading order, so its red byte is at 117.
                const char* want = decoded.out.constData() + 3 * (y * 37 + x);
                // The casts matter where char is signed: a byte of 220 would otherwise compare as
                // -36.
                differ += (c & 0xFF) != uint8_t(want[0]) || ((c >> 8) & 0xFF) != uint8_t(want[1]) ||
                          ((c >> 16) & 0xFF) != uint8_t(want[2]);
            }
        // Zero is expected for JPEG too, because its loss is already in the file before either
        // side decodes it.
        EXPECT_EQ(differ, 0) << f.extension;
    }
}

TEST_F(ImageFilesTest, PaletteFilesKeepWhiteAndUseTheFirst250Entries) {
    // 256 different colours, white among them, in an 8-bit bitmap file.
    RGBQUAD palette[256];
    // The first field counts up with i, so no two entries are equal even though i * 7 wraps past
    // 255.
    for (int i = 0; i < 256; ++i)
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    palette[17] = {255, 255, 255, 0};
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(16, 16, 8, palette));
    // Uses each index exactly once; pixel (1, 1) gets 16 + 1 = 17, the white entry.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.ScanLine(y)[x] = uint8_t(16 * y + x);
    const QString file = Path("palette.bmp");
    ASSERT_TRUE(picture.SaveImageFile(file, kffBitmap));
    const ToolResult type = RunTool("identify", {"-format", "%z %k", file});
    // All 256 colours reach the file, so the cut to 250 entries checked below happens on loading.
    EXPECT_EQ(type.out, "8 256");

    TMorvatBitmap loaded;
    ASSERT_TRUE(loaded.LoadImageFile(file));
    ASSERT_EQ(loaded.BitsPerPixel, 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_LT(loaded.ScanLine(y)[x], 250);
    // White has to survive the reduction exactly, not as a near match.
    EXPECT_EQ(KitGetPixelColor(loaded.Kit(), 1, 1), 0x00FFFFFFu);
}

TEST_F(ImageFilesTest, DepthsOfLoadedFiles) {
    const QString colours4 = Path("four.bmp"), colours32 = Path("alpha.bmp");
    // Twelve colours are too many for one bit and fit in four. The identify check after it makes
    // sure the tool really wrote that depth.
    ASSERT_EQ(RunTool("convert", {"-size", "10x4", "gradient:red-blue", "-colors", "12", "-type",
                                  "Palette", "bmp3:" + colours4})
                  .exitCode,
              0);
    ASSERT_EQ(RunTool("identify", {"-format", "%z", colours4}).out, "4");
    ASSERT_EQ(RunTool("convert",
                      {"-size", "6x3", "xc:#336699", "-alpha", "set", "-channel", "A", "-evaluate",
                       "set", "50%", "-define", "bmp:format=bmp4", "bmp:" + colours32})
                  .exitCode,
              0);
    TMorvatBitmap loaded;
    ASSERT_TRUE(loaded.LoadImageFile(colours4));
    EXPECT_EQ(loaded.BitsPerPixel, 4);
    ASSERT_TRUE(loaded.LoadImageFile(colours32));
    EXPECT_EQ(loaded.BitsPerPixel, 24);
    // The half-transparent alpha is dropped, not blended: #336699 comes back unchanged, with red
    // 0x33 in the lowest byte.
    EXPECT_EQ(KitGetPixelColor(loaded.Kit(), 2, 1), 0x00996633u);

    // A 16-bit picture is written as a 16-bit bitmap and read back at 24 bits.
    TMorvatBitmap page;
    ASSERT_TRUE(page.Create(5, 2, 16, nullptr));
    // The low five bits of a 16-bit pixel are blue, so 0x1F is full blue and must widen to 255,
    // not 248.
    page.ScanLine(0)[0] = 0x1F;
    const QString file16 = Path("page.bmp");
    ASSERT_TRUE(page.SaveImageFile(file16, kffBitmap, 0, 200));
    const QByteArray header = ReadTestFile(file16);
    // Byte 28 of a bitmap file is the low byte of its bits-per-pixel field.
    EXPECT_EQ(uint8_t(header[28]), 16);
    ASSERT_TRUE(loaded.LoadImageFile(file16));
    EXPECT_EQ(loaded.BitsPerPixel, 24);
    // The file holds whole pixels per metre. 200 dpi is 7874.02, and a stored 7874 converts back
    // to 199.9996, so rounding is needed to arrive at 200.
    EXPECT_EQ(loaded.Dpi, 200);
    EXPECT_EQ(KitGetPixelColor(loaded.Kit(), 0, 0), 0x00FF0000u);

    TMorvatBitmap mask;
    ASSERT_TRUE(mask.Create(9, 3, 1, nullptr));
    // The top bit is the leftmost pixel, so only (0, 1) is set; without a palette given, set means
    // white and clear means black.
    mask.ScanLine(1)[0] = 0x80;
    const QString file1 = Path("mask.bmp");
    ASSERT_TRUE(mask.SaveImageFile(file1, kffBitmap));
    EXPECT_EQ(RunTool("identify", {"-format", "%z", file1}).out, "1");
    ASSERT_TRUE(loaded.LoadImageFile(file1));
    EXPECT_EQ(loaded.BitsPerPixel, 1);
    EXPECT_EQ(KitGetPixelColor(loaded.Kit(), 0, 1), 0x00FFFFFFu);
    EXPECT_EQ(KitGetPixelColor(loaded.Kit(), 1, 1), 0u);
}

TEST_F(ImageFilesTest, TargaIsKnownByItsNameOnly) {
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(7, 5, 24, nullptr));
    Paint(picture);
    const QString file = Path("shot.tga");
    ASSERT_TRUE(picture.SaveImageFile(file, kffTarga));
    EXPECT_EQ(KitFileFormat(file), kffTarga);
    TMorvatBitmap loaded;
    EXPECT_TRUE(loaded.LoadImageFile(file));
    const QString renamed = Path("shot.dat");
    // The bytes are identical, so only the changed extension can explain the different result.
    ASSERT_TRUE(QFile::copy(file, renamed));
    EXPECT_EQ(KitFileFormat(renamed), kffUnknown);
    EXPECT_FALSE(loaded.LoadImageFile(renamed));
    // The earlier load had succeeded, so this shows that a failed load also drops the picture held
    // before.
    EXPECT_FALSE(loaded.HasPixels());
}

TEST_F(ImageFilesTest, UnreadableFilesFail) {
    TMorvatBitmap loaded;
    EXPECT_FALSE(loaded.LoadFromFile(Path("missing.bmp")));
    // The right signature followed by nonsense header fields, so the failure has to come after the
    // format is recognised.
    WriteTestFile(Path("garbage.bmp"), QByteArray("BM") + QByteArray(100, '\x7F'));
    EXPECT_FALSE(loaded.LoadFromFile(Path("garbage.bmp")));
    WriteTestFile(Path("empty.png"), QByteArray());
    EXPECT_FALSE(loaded.LoadFromFile(Path("empty.png")));
    // Formats outside the nine are not read, whatever ImageMagick could do.
    ASSERT_EQ(RunTool("convert", {"-size", "4x4", "xc:red", "gif:" + Path("red.gif")}).exitCode, 0);
    EXPECT_FALSE(loaded.LoadFromFile(Path("red.gif")));
    // A header naming a picture over 65535 a side is refused before decoding.
    ASSERT_EQ(RunTool("convert", {"-size", "4x4", "xc:red", "bmp3:" + Path("huge.bmp")}).exitCode,
              0);
    QByteArray huge = ReadTestFile(Path("huge.bmp"));
    // The width is stored at bytes 18 to 21, lowest first. Byte 21 is still zero from the original
    // width of 4, which makes 0x00010000.
    huge[18] = char(0x00);
    huge[19] = char(0x00);
    huge[20] = char(0x01); // width 65536
    WriteTestFile(Path("huge.bmp"), huge);
    EXPECT_FALSE(loaded.LoadFromFile(Path("huge.bmp")));
    // Every load above failed, so there are no pixels to save.
    EXPECT_FALSE(loaded.SaveImageFile(Path("none.bmp"), kffBitmap));
    // With a valid picture in place, only the unknown format number can make the next save fail.
    ASSERT_TRUE(loaded.Create(2, 2, 24, nullptr));
    EXPECT_FALSE(loaded.SaveImageFile(Path("odd.xyz"), 999));
}

TEST_F(ImageFilesTest, WithoutTheirModuleFilesFailAndNothingIsWritten) {
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(6, 4, 24, nullptr));
    Paint(picture);
    // Saved while the modules are still there, so the reads below fail for want of a module and
    // not of a file.
    ASSERT_TRUE(picture.SaveImageFile(Path("kept.png"), kffPng));
    // Stays in force until the end of the test, so everything that needs a module must come before
    // it.
    const ProgramModulesMissing missing;
    EXPECT_FALSE(picture.SaveImageFile(Path("new.png"), kffPng));
    EXPECT_FALSE(QFile::exists(Path("new.png")));
    TKitFileInfo info;
    EXPECT_FALSE(KitFileInfo(Path("kept.png"), info));
    TMorvatBitmap loaded;
    EXPECT_FALSE(loaded.LoadFromFile(Path("kept.png")));
    EXPECT_FALSE(loaded.HasPixels());
    // The signature is read without the module.
    EXPECT_EQ(KitFileFormat(Path("kept.png")), kffPng);
}

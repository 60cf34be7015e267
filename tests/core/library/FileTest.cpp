/*
 * Checks the reading and writing of design and picture containers, from the old single-letter
 * forms to the tiled pictures of version 300 and later, and also file kinds, thumbnail drawing and
 * backups. Helpers build files byte by byte or through SaveToMorvatFile, and the tests load them
 * back from memory. A container runs from the header or signature through thumbnail, use colour
 * and palette, in an order that depends on the version, to the pixels. Many tests append "PLAN" or
 * other bytes to show that the reader stops right behind the pixels. Expected offsets and sizes
 * are worked out from this layout, so a format change has to be followed in the helpers and in the
 * sums.
 */
#include "File.h"
#include "BinaryStream.h"
#include "BitmapTestSupport.h"
#include "Compress.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Low byte first: 270 is 0x010E and gives the bytes 0E 01.
QByteArray Le16(uint16_t v) {
    return QByteArray(1, char(v)) + char(v >> 8);
}
QByteArray Le32(uint32_t v) {
    return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16));
}

// Makes a header with the 'P', 'T' signature and a user-defined canvas of 160 DPI. It checks
// nothing, so the damage tests can also use it for zero, negative or huge sizes.
TMorvatFileHeader Header(uint16_t version, int32_t width, int32_t height, uint16_t bits,
                         uint8_t packing) {
    TMorvatFileHeader header;
    header.Version = QbVersion('P', 'T', version);
    header.Canvas.SizeType = cstUserDefined;
    header.Canvas.DPI = 160;
    header.Canvas.Width = width;
    header.Canvas.Height = height;
    header.BitsPerPixel = bits;
    header.Packing = packing;
    return header;
}

// The serialized header is 32 bytes long. Tests compare headers through these bytes and use 32 as
// the offset of what follows.
QByteArray HeaderBytes(const TMorvatFileHeader& header) {
    uint8_t bytes[32];
    header.WriteTo(bytes);
    return QByteArray(reinterpret_cast<char*>(bytes), 32);
}

// Gives the 256 entries different colours, so a shifted or swapped entry shows. The third
// component wraps in its byte: entry 100 gets 300 - 256 = 44.
void FillPalette(TPalette& palette) {
    for (int i = 0; i < 256; ++i)
        palette.SetNormal(uint8_t(i), uint8_t(i), uint8_t(255 - i), uint8_t(i * 3));
    palette.SetUseColor(40);
}

// Fills whole rows including their padding bytes, because Stored() compares the padding too.
void FillPicture(TMorvatBitmap& picture) {
    for (int y = 0; y < picture.Height; ++y) {
        uint8_t* row = picture.ScanLine(y);
        for (int i = 0; i < picture.GetBytesPerLine(); ++i)
            row[i] = uint8_t(y * 13 + i * 5 + 3);
    }
}

// Copies the pixel memory in one piece, which relies on the rows lying one after the other from
// ScanLine(0) upward.
QByteArray Stored(const TMorvatBitmap& bitmap) {
    return QByteArray(reinterpret_cast<const char*>(bitmap.ScanLine(0)),
                      qsizetype(bitmap.Kit().SizeInBytes()));
}

// A thumbnail whose row i holds the value i (8 bits) or blue i (24 bits).
void RowNumberedTag(TMorvatBitmap& tag, uint16_t bits) {
    // A failed ASSERT leaves this helper but not its caller, which would go on with an unfilled
    // tag.
    ASSERT_TRUE(tag.Create(kTagWidth, kTagHeight, bits, nullptr));
    for (int y = 0; y < kTagHeight; ++y) {
        uint8_t* row = tag.ScanLine(y);
        // Sets the first byte of each pixel, which is the index at 8 bits and blue at 24 bits.
        for (int x = 0; x < kTagWidth; ++x)
            row[x * (bits / 8)] = uint8_t(y);
    }
}

// A whole container, written by SaveToMorvatFile, followed by "PLAN".
QByteArray Container(const TMorvatFileHeader& header, const TPalette& palette,
                     const TMorvatBitmap& picture, int kind, uint16_t tagBits = 24) {
    // The test goes on after a failed save, since a function that returns a value cannot use
    // ASSERT. Callers subtract the 4 bytes of "PLAN" when they need the length of the container
    // itself.
    TMorvatBitmap tag;
    RowNumberedTag(tag, tagBits);
    MemoryFile file;
    EXPECT_TRUE(SaveToMorvatFile(file, palette, header, tag, picture, kind));
    return file.data() + "PLAN";
}

// The legacy palette table: entry i is kind 0, 6-bit grey i % 64.
QByteArray LegacyTable() {
    QByteArray table;
    // The table has 225 entries of 8 bytes, 1800 bytes in all, and so covers fewer than the 256
    // indexes of a palette.
    for (int i = 0; i < 225; ++i) {
        const char v = char(i % 64);
        const char entry[8] = {0, v, v, v, 0, 0, 0, 0};
        table += QByteArray(entry, 8);
    }
    return table;
}

// A palette block of form 0: 256 records of 10 bytes.
QByteArray Form0Block() {
    QByteArray block;
    // The colour sits in bytes 6 to 8 of a record as i, 2 * i and 255 - i. Entry 3 holds 3, 6 and
    // 252, the numbers that the version 209 test expects back.
    for (int i = 0; i < 256; ++i)
        block +=
            Le16(0) + Le16(0) + char(0) + char(0) + char(i) + char(2 * i) + char(255 - i) + char(0);
    return block;
}

// An old thumbnail is 80 x 100 bytes without a depth word. Row i holds the value i, so the first
// byte of a loaded row tells which stored row it came from.
QByteArray OldTag() {
    QByteArray tag;
    for (int i = 0; i < kTagHeight; ++i)
        tag += QByteArray(kTagWidth, char(i));
    return tag;
}

// Holds the targets of a load as members, so a test can look at them after Load(). They are not
// reset between two loads of one test; tests that must see an untouched bitmap declare their own.
class FileTest : public ::testing::Test {
protected:
    // Failures write error-log records: into the sandbox's folders.
    void SetUp() override { sandbox.LoadFolders(); }
    // Loads from a fresh in-memory file that starts at its first byte. The position is reported
    // after a failed load as well.
    ErrorCode Load(const QByteArray& bytes, int kind, qint64* position = nullptr) {
        MemoryFile file(bytes);
        const ErrorCode status = LoadFromMorvatFile(file, palette, header, bitmap, kind);
        if (position) *position = file.pos();
        return status;
    }
    // Declared first and so destroyed last: the sandbox outlives the palette and the bitmap.
    TestSandbox sandbox;
    TPalette palette;
    TMorvatFileHeader header;
    TMorvatBitmap bitmap;
};

} // namespace

// Runs twelve cases: two palette forms, three depths and two packings. Each is written, loaded and
// compared field by field.
TEST_F(FileTest, DesignsRoundTripInBothForms) {
    struct Case {
        uint16_t version;
        int kind;
        int form;
    } cases[] = {{kMorvatFileVersion, mfkDesign, 2}, {kMorvatFileVersionV10, mfkDesignV10, 1}};
    for (const Case& c : cases)
        for (uint16_t bits : {8, 16, 24})
            for (uint8_t packing : {kPackingRaw, kPackingZlib}) {
                TPalette source;
                FillPalette(source);
                TMorvatBitmap picture;
                RGBQUAD quads[256];
                source.GetRGBQuads(reinterpret_cast<uint8_t*>(quads), 256);
                // A width of 23 makes padding necessary at each depth: rows of 23, 46 and 69 bytes
                // are stored as 24, 48 and 72.
                ASSERT_TRUE(picture.Create(23, 11, bits, quads));
                FillPicture(picture);
                const TMorvatFileHeader written = Header(c.version, 23, 11, bits, packing);
                const QByteArray bytes = Container(written, source, picture, c.kind);
                const std::string what = std::to_string(c.version) + "/" + std::to_string(bits) +
                                         "/" + std::to_string(packing);

                // The palette block's form shows in the bytes after the use colour.
                if (c.form == 2)
                    EXPECT_EQ(bytes.mid(34, 4), Le32(112)) << what;
                else
                    EXPECT_EQ(bytes.mid(34 + 256 * 9, 2), Le16(24)) << what;

                qint64 position = 0;
                // These locals hide the fixture's members, so each of the twelve cases loads into
                // fresh objects.
                TPalette palette;
                TMorvatFileHeader header;
                TMorvatBitmap bitmap;
                MemoryFile file(bytes);
                ASSERT_EQ(LoadFromMorvatFile(file, palette, header, bitmap, c.kind), 0u) << what;
                position = file.pos();
                // The reader must stop exactly in front of "PLAN", so that a caller can go on
                // reading whatever follows the container.
                EXPECT_EQ(position, bytes.size() - 4) << what;
                EXPECT_EQ(file.read(4), QByteArray("PLAN"));
                EXPECT_EQ(HeaderBytes(header), HeaderBytes(written));
                EXPECT_EQ(palette.GetUseColor(), 40);
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ(palette.GetColorData(uint8_t(i))->GetColorValue(),
                              source.GetColorData(uint8_t(i))->GetColorValue());
                EXPECT_EQ(bitmap.BitsPerPixel, bits);
                EXPECT_EQ(Stored(bitmap), Stored(picture)) << what;
                // An 8-bit bitmap has a colour table, which the load must fill from the palette;
                // the deeper ones have none to compare.
                if (bits == 8) {
                    RGBQUAD back[256];
                    bitmap.GetColors(0, 256, back);
                    EXPECT_EQ(back[77], quads[77]);
                }
            }
}

TEST_F(FileTest, SixteenBitCanvasLayout) {
    TPalette source;
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(5, 3, 16, nullptr));
    const QByteArray bytes =
        Container(Header(270, 5, 3, 16, kPackingRaw), source, picture, mfkDesign);
    // header, use colour, form-2 block, depth, 24000 thumbnail bytes, 3 rows of 12 bytes.
    const qsizetype block = bytes.size() - 4 - 32 - 2 - 2 - 24000 - 36;
    // The depth word belongs to the thumbnail and stays 24 although the canvas has 16 bits.
    EXPECT_EQ(bytes.mid(32 + 2 + qsizetype(block), 2), Le16(24));
    EXPECT_EQ(Load(bytes, mfkDesign), 0u);
    EXPECT_EQ(bitmap.GetBytesPerLine(), 12);
}

// Versions 221 and 222 are the two sides of the change in row order. The same tag is saved under
// both, and below 222 the reader turns it over: row 0 of the image then holds 99, and row 99 holds
// 0.
TEST_F(FileTest, ThumbnailRowOrderByVersion) {
    TPalette source;
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(2, 2, 8, nullptr));
    for (uint16_t version : {221, 222})
        for (uint16_t bits : {8, 24}) {
            const QByteArray bytes =
                Container(Header(version, 2, 2, 8, kPackingRaw), source, picture, mfkDesign, bits);
            TFileInfor entry;
            // The caller supplies the image. Without one LoadFromMorvatTag returns
            // kMorvatNoMemory, as the damage test shows.
            entry.Thumbnail = std::make_unique<QImage>();
            MemoryFile file(bytes);
            TQbVersion stamp;
            ASSERT_EQ(LoadFromMorvatTag(file, entry, mfkDesign, &stamp), 0u);
            EXPECT_EQ(stamp, QbVersion('P', 'T', version));
            ASSERT_EQ(entry.Thumbnail->size(), QSize(80, 100));
            EXPECT_EQ(entry.Thumbnail->depth(), bits == 8 ? 8 : 24);
            for (int row : {0, 1, 99}) {
                const int expected = version < 222 ? 99 - row : row;
                EXPECT_EQ(entry.Thumbnail->constScanLine(row)[0], expected)
                    << version << " " << row;
            }
        }
}

// The limit follows the kind passed to the load, not the one used for saving: version 271 is too
// new as a design but loads as mfkAfterProcess. In the same way 270 loads as a design but not as
// mfkDesignV10.
TEST_F(FileTest, VersionLimitsByKind) {
    TPalette source;
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(3, 2, 8, nullptr));
    const QByteArray newer =
        Container(Header(271, 3, 2, 8, kPackingZlib), source, picture, mfkAfterProcess);
    EXPECT_EQ(Load(newer, mfkDesign), kMorvatNewerVersion);
    EXPECT_EQ(Load(newer, mfkOther), kMorvatNewerVersion);
    EXPECT_EQ(Load(newer, mfkAfterProcess), 0u);
    const QByteArray design =
        Container(Header(270, 3, 2, 8, kPackingZlib), source, picture, mfkDesign);
    EXPECT_EQ(Load(design, mfkDesignV10), kMorvatNewerVersion);
    TFileInfor entry;
    entry.Thumbnail = std::make_unique<QImage>();
    MemoryFile file(newer);
    // Reading just the thumbnail applies the same version limit as a full load.
    EXPECT_EQ(LoadFromMorvatTag(file, entry, mfkDesign), kMorvatNewerVersion);
}

TEST_F(FileTest, PicturesFromVersion300AreTiled) {
    // A 100 x 70 picture in tiles of 64: 2 x 2 tiles, the last one white.
    TPalette source;
    // Entry 255 is white and is also the index that the blank tile is filled with.
    source.SetNormal(255, 255, 255, 255);
    QByteArray bytes = HeaderBytes(Header(300, 100, 70, 8, kPackingZlib)) + Le16(1);
    {
        MemoryFile block;
        BinaryWriter writer(block);
        ASSERT_EQ(source.WriteTo(writer, 1), 0u);
        bytes += block.data();
    }
    bytes += Le16(8) + QByteArray(8000, '\0');
    // The tile size comes first, then a reserved word, then one flag byte per tile, row by row.
    // Flag 1 marks a blank tile, which has no block. The explicit length 4 is needed because the
    // literal starts with zero bytes.
    bytes += Le32(64) + Le32(0) + QByteArray("\0\0\0\1", 4);
    // Columns are 64 and 100 - 64 = 36 wide, rows 64 and 70 - 64 = 6 high. Tile t takes column t %
    // 2 and row t / 2, so tile 2 is 64 x 6 at the lower left.
    const int widths[] = {64, 36}, heights[] = {64, 6};
    for (int t = 0; t < 3; ++t) {
        TMorvatBitmap tile;
        ASSERT_TRUE(tile.Create(widths[t % 2], heights[t / 2], 8, nullptr));
        for (int y = 0; y < tile.Height; ++y)
            std::memset(tile.ScanLine(y), t + 1, size_t(tile.Width));
        MemoryFile block;
        // Each tile is packed as a block of its own, in the order of the flags.
        ASSERT_TRUE(tile.WriteCompressed(block, kPackingZlib));
        bytes += block.data();
    }
    qint64 position = 0;
    ASSERT_EQ(Load(bytes + "PLAN", mfkPicture256, &position), 0u);
    EXPECT_EQ(position, bytes.size());
    // Pixels 63 and 64 lie on both sides of the tile border, and row 69 crosses the cut lower
    // tiles. Pixel 99 there belongs to the blank tile and reads 255.
    EXPECT_EQ(bitmap.ScanLine(0)[63], 1);
    EXPECT_EQ(bitmap.ScanLine(0)[64], 2);
    EXPECT_EQ(bitmap.ScanLine(69)[0], 3);
    EXPECT_EQ(bitmap.ScanLine(69)[99], 255);
    // The same version is no design version.
    EXPECT_EQ(Load(bytes, mfkDesign), kMorvatNewerVersion);
}

// The program writes pictures from version 300 as the reader takes them:
// tiles of 256, those of the last column and row cut.
TEST_F(FileTest, PicturesFromVersion300AreWrittenInTiles) {
    for (int bits : {8, 24}) {
        TPalette source;
        TMorvatBitmap picture;
        // With tiles of 256, 300 x 260 gives columns of 256 and 44 and rows of 256 and 4, so the
        // right, lower and corner tiles are all cut.
        ASSERT_TRUE(picture.Create(300, 260, uint16_t(bits), nullptr));
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.RectRowLength(picture.Width); ++x)
                picture.ScanLine(y)[x] = uint8_t(x * 7 + y * 13);
        const QByteArray bytes = Container(Header(303, 300, 260, uint16_t(bits), kPackingZlib),
                                           source, picture, mfkAfterProcess);
        qint64 position = 0;
        ASSERT_EQ(Load(bytes, mfkAfterProcess, &position), 0u) << bits;
        EXPECT_EQ(position, bytes.size() - 4);
        const int row = picture.RectRowLength(picture.Width);
        // Comparing row by row names the depth and the first row that differs when a tile lands in
        // the wrong place.
        for (int y = 0; y < picture.Height; ++y)
            ASSERT_EQ(std::memcmp(bitmap.ScanLine(y), picture.ScanLine(y), size_t(row)), 0)
                << bits << " " << y;
        // Designs keep their rows in one block.
        EXPECT_EQ(Load(Container(Header(270, 300, 260, uint16_t(bits), kPackingZlib), source,
                                 picture, mfkDesign),
                       mfkDesign),
                  0u);
    }
}

TEST_F(FileTest, EarlyCurrentForms) {
    // 215: raw rows padded to 4 bytes; 221: one block of rows without padding.
    TPalette source;
    QByteArray paletteBlock;
    {
        MemoryFile block;
        BinaryWriter writer(block);
        ASSERT_EQ(source.WriteTo(writer, 1), 0u);
        paletteBlock = block.data();
    }
    const QByteArray start215 = HeaderBytes(Header(215, 3, 2, 24, kPackingRaw)) + Le16(5) +
                                paletteBlock + Le16(8) + QByteArray(8000, 'x');
    // Three 24-bit pixels take 9 bytes and are padded to 12, so the second row starts at byte 12
    // with 'j'.
    const QByteArray rows215 = QByteArray("abcdefghi\0\0\0jklmnopqr\0\0\0", 24);
    ASSERT_EQ(Load(start215 + rows215, mfkDesign), 0u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bitmap.ScanLine(1)), 9), QByteArray("jklmnopqr"));

    const QByteArray start221 = HeaderBytes(Header(221, 3, 2, 16, kPackingZlib)) + Le16(5) +
                                paletteBlock + Le16(24) + QByteArray(24000, 'x');
    MemoryFile block;
    // Two rows of 3 * 2 = 6 bytes are packed together without padding. A reader that expected rows
    // padded to 8 bytes would start the second one at "cdef" instead of "abcdef".
    ASSERT_TRUE(WriteBlock(block, "ABCDEFabcdef", 12, kPackingZlib));
    qint64 position = 0;
    ASSERT_EQ(Load(start221 + block.data() + "PLAN", mfkDesign, &position), 0u);
    EXPECT_EQ(position, start221.size() + block.data().size());
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bitmap.ScanLine(1)), 6), QByteArray("abcdef"));
    // 16 bits did not exist before 220.
    EXPECT_EQ(Load(HeaderBytes(Header(215, 3, 2, 16, kPackingRaw)) + start215.mid(32) + rows215,
                   mfkDesign),
              kMorvatReadFailed);
}

TEST_F(FileTest, OldTFileOfVersion209) {
    // 'P', 'T', 209: an old 'T' file with a form-0 palette, flags and a canvas record.
    QByteArray bytes = QByteArray("PT") + Le16(209) + OldTag() + Le16(7) + Form0Block();
    bytes += Le32(0x10); // raw rows, padded
    // The record holds the size type, one more byte, the DPI and then width 5 and height 2 as
    // 32-bit numbers. Each row of 5 pixels is padded to 8 bytes, here with dots.
    bytes += QByteArray(1, char(cstA4)) + char(1) + Le16(200) + Le32(5) + Le32(2); // canvas record
    bytes += QByteArray("12345...67890...", 16);
    qint64 position = 0;
    ASSERT_EQ(Load(bytes + "PLAN", mfkDesign, &position), 0u);
    EXPECT_EQ(position, bytes.size());
    EXPECT_EQ(header.Canvas.SizeType, cstA4);
    EXPECT_EQ(header.Canvas.DPI, 200);
    EXPECT_EQ(header.Packing, kPackingRaw);
    EXPECT_EQ(palette.GetUseColor(), 7); // not raised: the palette is a whole one
    // Record 3 holds 3, 6 and 252 (0xFC), the first of them in the lowest byte of the colour
    // value. As an RGBQUAD, whose order is blue, green, red, this is blue 3 and red 252.
    EXPECT_EQ(palette.GetColorData(3)->GetColorValue(), 0x00FC0603u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(bitmap.ScanLine(1)), 5), QByteArray("67890"));
    EXPECT_EQ(bitmap.BitsPerPixel, 8);
    RGBQUAD quads[256];
    bitmap.GetColors(0, 256, quads);
    EXPECT_EQ(quads[3], (RGBQUAD{3, 6, 252, 0}));

    TFileInfor entry;
    entry.Thumbnail = std::make_unique<QImage>();
    MemoryFile file(bytes);
    ASSERT_EQ(LoadFromMorvatTag(file, entry, mfkDesign), 0u);
    EXPECT_EQ(entry.Thumbnail->constScanLine(0)[0], 99); // bottom row first
    EXPECT_EQ(entry.Thumbnail->color(3), qRgb(252, 6, 3));
}

TEST_F(FileTest, OldVFileRaisesIndexes) {
    // The pixels are 0 to 18 and a final 255. Loading raises each index by one, except 255, which
    // has no room above it.
    QByteArray pixels;
    for (int i = 0; i < 20; ++i)
        pixels += char(i == 19 ? 255 : i);
    const QByteArray bytes =
        QByteArray("?V\0\0", 4) + OldTag() + Le16(30) + LegacyTable() + Le16(10) + Le16(2) + pixels;
    // Signature and version take 4 bytes, the thumbnail 8000, the use colour 2, the table 1800,
    // width and height 4 and the pixels 20. The sum guards the fixed offset 8004 used further
    // down.
    ASSERT_EQ(bytes.size(), 4 + 8000 + 2 + 1800 + 4 + 20);
    qint64 position = 0;
    ASSERT_EQ(Load(bytes, mfkDesign, &position), 0u);
    EXPECT_EQ(position, bytes.size());
    // This old form stores neither DPI nor size type, so the reader supplies 160 and
    // cstUserDefined.
    EXPECT_EQ(header.Canvas.DPI, 160);
    EXPECT_EQ(header.Canvas.SizeType, cstUserDefined);
    EXPECT_EQ(header.Canvas.Width, 10);
    EXPECT_EQ(bitmap.Width, 10);
    EXPECT_EQ(bitmap.Height, 2);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(bitmap.ScanLine(i / 10)[i % 10], i + 1);
    EXPECT_EQ(bitmap.ScanLine(1)[9], 255); // no room above 255: never wrapped to 0
    EXPECT_EQ(palette.GetUseColor(), 31);
    // Entry 0 is black after the load, and entry 230, beyond the 225 stored ones, is a grey of its
    // own index (0xE6 = 230).
    EXPECT_EQ(palette.GetColorData(0)->GetColorValue(), 0u);
    EXPECT_EQ(palette.GetColorData(230)->GetColorValue(), 0x00E6E6E6u);

    TFileInfor entry;
    entry.Thumbnail = std::make_unique<QImage>();
    MemoryFile file(bytes);
    ASSERT_EQ(LoadFromMorvatTag(file, entry, mfkDesign), 0u);
    EXPECT_EQ(entry.Thumbnail->constScanLine(5)[0], 5); // top row first
    EXPECT_EQ(entry.Thumbnail->color(0), qRgb(255, 255, 255));
    // The old thumbnail has its own colour table: white at 0, then a 6 x 6 x 6 cube at 1 + 36r +
    // 6g + b in steps of 51. Index 189 has r = 5, g = 1, b = 2 and so 255, 51, 102. The cube ends
    // at 216, and 217 is white again.
    EXPECT_EQ(entry.Thumbnail->color(1 + 36 * 5 + 6 * 1 + 2), qRgb(255, 51, 102));
    EXPECT_EQ(entry.Thumbnail->color(217), qRgb(255, 255, 255));

    // The raised use colour stays inside the palette.
    QByteArray full = bytes;
    // Offset 8004 is the use colour, behind 4 + 8000 bytes. Raising 255 must stop at 255, because
    // 256 would not fit in a byte.
    full.replace(8004, 2, Le16(255));
    ASSERT_EQ(Load(full, mfkDesign), 0u);
    EXPECT_EQ(palette.GetUseColor(), 255);
}

namespace {

// LZW of a byte string as single-symbol codes with a clear every 200 codes,
// so the 9-bit width never grows.
QByteArray LzwStream(const QByteArray& data) {
    QByteArray packed;
    uint32_t bits = 0;
    int count = 0;
    // Appends a 9-bit code, lowest bits first. Fewer than 8 bits remain after each call, so 32
    // bits are ample for the buffer.
    auto put = [&](int code) {
        bits |= uint32_t(code) << count;
        count += 9;
        while (count >= 8) {
            packed += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Code 256 clears the decoder's table and 257 ends the stream. New table entries start at 258,
    // so about 200 codes between two clears stay below 512, where a tenth bit would be needed.
    put(256);
    for (int i = 0; i < data.size(); ++i) {
        if (i % 200 == 199) put(256);
        put(uint8_t(data[i]));
    }
    put(257);
    // The last code rarely ends on a byte border, so the remaining bits go out as one more byte
    // filled up with zeros.
    if (count) packed += char(bits & 0xFF);
    QByteArray framed;
    // The stream is cut into pieces of at most 255 bytes, each behind its length byte. A length of
    // zero ends the stream, which lets a reader find the end without a stored size.
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray piece = packed.mid(at, 255);
        framed += char(piece.size()) + piece;
    }
    return framed + '\0';
}

} // namespace

TEST_F(FileTest, OldLzwFiles) {
    QByteArray pixels;
    // The values stay below 225, so after the raise by one they still point into the stored
    // table's entries.
    for (int i = 0; i < 12 * 40; ++i)
        pixels += char((i * 7) % 225);
    const QByteArray stream = LzwStream(pixels);

    // 'C': no stored length; the position ends just behind the stream.
    const QByteArray cFile =
        QByteArray("?C\0\0", 4) + OldTag() + Le16(3) + LegacyTable() + Le16(12) + Le16(40) + stream;
    qint64 position = 0;
    ASSERT_EQ(Load(cFile + "PLAN and more", mfkDesign, &position), 0u);
    EXPECT_EQ(position, cFile.size());
    EXPECT_EQ(header.Packing, kPackingLzw);
    // The last pixel is 479 * 7 % 225 = 203 and is loaded as 204, so the raise applies to packed
    // rows too.
    EXPECT_EQ(bitmap.ScanLine(39)[11], uint8_t(pixels[479]) + 1);

    // 'T' above version 100: a stored length, rows padded.
    QByteArray padded;
    // Twelve pixels already fill a multiple of 4 bytes, so the padded rows equal the plain ones.
    for (int y = 0; y < 40; ++y)
        padded += pixels.mid(12 * y, 12);
    const QByteArray tStream = LzwStream(padded);
    // Here a flags word and the DPI stand in front of width and height, and the stream follows its
    // 32-bit length.
    const QByteArray tFile = QByteArray("?T", 2) + Le16(150) + OldTag() + Le16(3) + LegacyTable() +
                             Le32(0x11) + Le16(120) + Le16(12) + Le16(40) +
                             Le32(uint32_t(tStream.size())) + tStream + "junk";
    ASSERT_EQ(Load(tFile + "PLAN", mfkDesign, &position), 0u);
    EXPECT_EQ(position, tFile.size() - 4); // the stored length, not the junk behind it
    EXPECT_EQ(header.Canvas.DPI, 120);
    EXPECT_EQ(bitmap.ScanLine(1)[0], uint8_t(pixels[12]) + 1);

    // A stream that decodes to too few rows is bad content.
    const QByteArray shortFile =
        QByteArray("?C\0\0", 4) + OldTag() + Le16(3) + LegacyTable() + Le16(12) + Le16(41) + stream;
    EXPECT_EQ(Load(shortFile, mfkDesign), kMorvatReadFailed);
    // The stored length of 1000000 bytes goes far beyond the end of the file.
    const QByteArray longLength = QByteArray("?T", 2) + Le16(150) + OldTag() + Le16(3) +
                                  LegacyTable() + Le32(0x11) + Le16(120) + Le16(12) + Le16(40) +
                                  Le32(1000000) + tStream;
    EXPECT_EQ(Load(longLength, mfkDesign), kMorvatReadFailed);
}

TEST_F(FileTest, SizesTheFileCannotHoldAreRefusedBeforeThePictureIsMade) {
    // About 10 KB of file each, headers asking for a picture of about 1 GiB:
    // the read status, and neither the picture nor a row buffer is made.
    const QByteArray stream = LzwStream(QByteArray(9000, 'a'));
    const QByteArray oldStart = OldTag() + Le16(3) + LegacyTable();
    const QByteArray canvas = QByteArray(1, char(cstUserDefined)) + char(0) + Le16(160);
    TPalette source;
    QByteArray pictureStart = Le16(1);
    {
        MemoryFile block;
        BinaryWriter writer(block);
        ASSERT_EQ(source.WriteTo(writer, 1), 0u);
        pictureStart += block.data() + Le16(8) + QByteArray(8000, '\0');
    }
    // Builds a version 300 picture of 32000 x 32000 up to and including the reserved word; the
    // caller adds flags and blocks.
    auto tiled = [&](uint32_t tile, const QByteArray& rest) {
        return HeaderBytes(Header(300, 32000, 32000, 8, kPackingZlib)) + pictureStart + Le32(tile) +
               Le32(0) + rest;
    };
    // A well-formed block, but it unpacks to 4 bytes where a single tile of 32000 x 32000 needs
    // 1024000000.
    MemoryFile tinyBlock;
    ASSERT_TRUE(WriteBlock(tinyBlock, "abcd", 4, kPackingZlib));
    // The tile counts decide these cases. Tiles of 64 need 500 * 500 = 250000 flags and get 10000
    // bytes, tiles of 256 need 125 * 125 = 15625 and get them all as blank, and tiles of 4096 need
    // 8 * 8 = 64, followed by far too few raw bytes.
    struct Case {
        const char* what;
        QByteArray bytes;
        int kind;
    } cases[] = {
        {"old C file", QByteArray("?C\0\0", 4) + oldStart + Le16(32000) + Le16(32000) + stream,
         mfkDesign},
        {"T file of version 200",
         QByteArray("PT", 2) + Le16(200) + OldTag() + Le16(3) + Form0Block() + Le32(1) + Le16(160) +
             Le32(32000) + Le32(32000) + Le32(uint32_t(stream.size())) + stream,
         mfkDesign},
        {"T file of version 209",
         QByteArray("PT", 2) + Le16(209) + OldTag() + Le16(3) + Form0Block() + Le32(0x11) + canvas +
             Le32(32000) + Le32(32000) + Le32(uint32_t(stream.size())) + stream,
         mfkDesign},
        {"T file whose stored length claims more than the file",
         QByteArray("PT", 2) + Le16(209) + OldTag() + Le16(3) + Form0Block() + Le32(0x11) + canvas +
             Le32(32000) + Le32(32000) + Le32(0x7FFFFFFF) + stream,
         mfkDesign},
        {"tiles of 64 with their flags cut short", tiled(64, QByteArray(10000, '\0')),
         mfkPicture256},
        {"one tile whose block is far too small",
         tiled(32000, QByteArray(1, '\0') + tinyBlock.data() + QByteArray(10000, 'x')),
         mfkPicture256},
        {"one blank tile of 1 GiB", tiled(32000, QByteArray(1, '\1')), mfkPicture256},
        {"blank tiles of 256 making 1 GiB", tiled(256, QByteArray(125 * 125, '\1')), mfkPicture256},
        {"raw tiles of 4096 cut short",
         HeaderBytes(Header(300, 32000, 32000, 8, kPackingRaw)) + pictureStart + Le32(4096) +
             Le32(0) + QByteArray(64 + 10000, '\0'),
         mfkPicture256},
    };
    for (const Case& c : cases) {
        // A new bitmap per case, so HasPixels() tells whether this very load created the picture.
        TMorvatBitmap fresh;
        MemoryFile file(c.bytes);
        EXPECT_EQ(LoadFromMorvatFile(file, palette, header, fresh, c.kind), kMorvatReadFailed)
            << c.what;
        EXPECT_FALSE(fresh.HasPixels()) << c.what;
    }
    // Blank tiles up to 64 MiB need no bytes behind them.
    TMorvatBitmap blank;
    // 8192 x 8192 pixels of one byte are exactly 64 MiB, the largest size the limit still lets
    // through.
    MemoryFile file(HeaderBytes(Header(300, 8192, 8192, 8, kPackingZlib)) + pictureStart +
                    Le32(8192) + Le32(0) + QByteArray(1, '\1'));
    ASSERT_EQ(LoadFromMorvatFile(file, palette, header, blank, mfkPicture256), 0u);
    EXPECT_EQ(blank.Width, 8192);

    // The kept files of such pictures (a kind byte, then the file).
    for (const char* name : {"tiled-one-blank-tile-of-1-gib", "tiled-blank-tiles-of-1-gib"}) {
        const QByteArray bytes =
            ReadTestFile(QStringLiteral(QUILBA_FIXTURES "/fuzz/picture/") + name);
        // An empty file would give kMorvatReadFailed as well, so a missing fixture would pass
        // unnoticed without this check.
        ASSERT_FALSE(bytes.isEmpty()) << name;
        TMorvatBitmap fresh;
        MemoryFile kept(bytes.mid(1));
        EXPECT_EQ(LoadFromMorvatFile(kept, palette, header, fresh, mfkPicture256),
                  kMorvatReadFailed)
            << name;
        EXPECT_FALSE(fresh.HasPixels()) << name;
    }
}

TEST_F(FileTest, DamagedContainersFailCleanly) {
    TPalette source;
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(9, 7, 24, nullptr));
    FillPicture(picture);
    const QByteArray good =
        Container(Header(270, 9, 7, 24, kPackingZlib), source, picture, mfkDesign);
    const QByteArray body = good.left(good.size() - 4);
    // Every cut: never a crash, always the read status.
    for (qsizetype cut = 0; cut < body.size(); cut += (cut < 40 ? 1 : 397))
        ASSERT_EQ(Load(body.left(cut), mfkDesign), kMorvatReadFailed) << cut;

    TMorvatBitmap indexed;
    ASSERT_TRUE(indexed.Create(9, 7, 8, nullptr));
    const QByteArray raw300 =
        Container(Header(300, 9, 7, 8, kPackingRaw), source, indexed, mfkPicture256);
    // The writer's pixels: tile size, reserved word, one flag and the one
    // tile's 7 rows of 12 bytes.
    const QByteArray tiledStart = raw300.left(raw300.size() - 4 - (4 + 4 + 1 + 12 * 7));
    // Proves that the start itself loads: tiles of 4 give 3 columns and 2 rows for 9 x 7, hence 6
    // blank flags. The failures of the tile cases below then come from their tile fields.
    ASSERT_EQ(Load(tiledStart + Le32(4) + Le32(0) + QByteArray(6, '\1'), mfkPicture256), 0u);

    // Puts a different header in front of the body written for 9 x 7 at 24 bits, so size or depth
    // no longer matches the stored pixels.
    auto withHeader = [&](int32_t width, int32_t height, uint16_t bits) {
        return HeaderBytes(Header(270, width, height, bits, kPackingZlib)) + body.mid(32);
    };
    // The first letter of each text matters: a 't' makes the loop load the case as a picture,
    // another letter as a design. For tiles of 2 the picture needs 5 * 4 = 20 flags, and 14 are
    // given.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"zero width", withHeader(0, 7, 24)},
        {"negative height", withHeader(9, -7, 24)},
        {"huge size", withHeader(65535, 65535, 24)},
        {"over 65535 a side", withHeader(70000, 1, 8)},
        {"odd depth", withHeader(9, 7, 7)},
        {"more rows than stored", withHeader(9, 8, 24)},
        {"a block far too small for its picture", withHeader(40000, 40000, 8)},
        {"unknown old signature", QByteArray("?X\0\0", 4) + OldTag() + Le16(3) + LegacyTable() +
                                      Le16(10) + Le16(2) + QByteArray(20, '\0')},
        {"old file with negative width", QByteArray("?V\0\0", 4) + OldTag() + Le16(3) +
                                             LegacyTable() + Le16(uint16_t(-10)) + Le16(2) +
                                             QByteArray(20, '\0')},
        {"old raw rows cut short", QByteArray("?V\0\0", 4) + OldTag() + Le16(3) + LegacyTable() +
                                       Le16(10) + Le16(2) + QByteArray(19, '\0')},
        {"tile size 0", tiledStart + Le32(0) + Le32(0) + QByteArray(4, '\0')},
        {"tile flags cut short", tiledStart + Le32(2) + Le32(0) + QByteArray(14, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.bytes, c.what[0] == 't' ? mfkPicture256 : mfkDesign), kMorvatReadFailed)
            << c.what;

    TFileInfor entry;
    entry.Thumbnail = std::make_unique<QImage>();
    for (qsizetype cut : {0, 10, 40, 3000, 20000}) {
        MemoryFile file(body.left(cut));
        EXPECT_EQ(LoadFromMorvatTag(file, entry, mfkDesign), kMorvatReadFailed) << cut;
    }
    // This entry has no image to fill, so even the complete file ends with kMorvatNoMemory.
    TFileInfor noThumbnail;
    MemoryFile file(body);
    EXPECT_EQ(LoadFromMorvatTag(file, noThumbnail, mfkDesign), kMorvatNoMemory);
}

TEST_F(FileTest, WriterRefusesMismatchedPictures) {
    TPalette source;
    TMorvatBitmap picture, tag;
    ASSERT_TRUE(picture.Create(4, 4, 24, nullptr));
    ASSERT_TRUE(tag.Create(kTagWidth, kTagHeight, 24, nullptr));
    MemoryFile file;
    // The header must agree with the picture in size and depth, and the tag must have the fixed
    // thumbnail size. Each refusal comes before the first byte is written, which the size of 0
    // confirms.
    EXPECT_FALSE(SaveToMorvatFile(file, source, Header(270, 5, 4, 24, 0), tag, picture, mfkDesign));
    EXPECT_FALSE(SaveToMorvatFile(file, source, Header(270, 4, 4, 8, 0), tag, picture, mfkDesign));
    TMorvatBitmap smallTag;
    ASSERT_TRUE(smallTag.Create(10, 10, 24, nullptr));
    EXPECT_FALSE(
        SaveToMorvatFile(file, source, Header(270, 4, 4, 24, 0), smallTag, picture, mfkDesign));
    EXPECT_EQ(file.size(), 0);
    file.close();
    // Now header, tag and picture all match, so the refusal comes from the file being open for
    // reading alone.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(SaveToMorvatFile(file, source, Header(270, 4, 4, 24, 0), tag, picture, mfkDesign));
}

TEST(FileKindTest, KindsAndLimits) {
    // The extension is matched in any letter case but needs its dot: "trl" counts as mfkOther.
    EXPECT_EQ(GetFileKind(".TRL"), mfkDesign);
    EXPECT_EQ(GetFileKind(".trv"), mfkOldDesign);
    EXPECT_EQ(GetFileKind(".Trc"), mfkColor);
    EXPECT_EQ(GetFileKind(".apt"), mfkAfterProcess);
    EXPECT_EQ(GetFileKind(".mvx"), mfkPicture256);
    EXPECT_EQ(GetFileKind(".MVF"), mfkPictureFull);
    EXPECT_EQ(GetFileKind(".*"), mfkAllFiles);
    EXPECT_EQ(GetFileKind(".bmp"), mfkOther);
    EXPECT_EQ(GetFileKind("trl"), mfkOther);
    // Gives for each kind number the highest version it loads and the version from which the
    // palette has form 2. For kind 2 the limit of 250 lies below 270, so form 2 stays out of its
    // reach; kinds 6 to 8 change over at 302.
    const struct {
        int kind;
        uint16_t highest, form2;
    } table[] = {{0, 270, 270}, {1, 270, 270}, {2, 250, 270}, {3, 270, 270}, {4, 270, 270},
                 {5, 270, 270}, {6, 303, 302}, {7, 303, 302}, {8, 303, 302}, {9, 270, 270}};
    for (const auto& row : table) {
        EXPECT_EQ(GetMaxFileVersion(row.kind), row.highest) << row.kind;
        EXPECT_EQ(GetPaletteFormVersion(row.kind), row.form2) << row.kind;
    }
}

TEST(MakeMorvatTagTest, DrawnAtTheTopLeftOverTheFill) {
    TestSandbox sandbox;
    sandbox.LoadFolders();
    TMorvatBitmap tall, tag;
    ASSERT_TRUE(tall.Create(400, 1000, 24, nullptr)); // black
    // Fitting 400 x 1000 into 80 x 100 takes a factor of 1/10 and gives 40 x 100, so column 39 is
    // still picture and column 40 is the white fill.
    MakeMorvatTag(tag, tall, QRect(0, 0, 400, 1000));
    ASSERT_EQ(tag.BitsPerPixel, 24);
    EXPECT_EQ(tag.GetPixel(39, 99), 0u);
    EXPECT_EQ(tag.GetPixel(40, 0), 0x00FFFFFFu);

    TMorvatBitmap wide;
    ASSERT_TRUE(wide.Create(1000, 200, 16, nullptr));
    // Here the width decides: 80 / 1000 gives 80 x 16, so row 15 is the last one drawn.
    MakeMorvatTag(tag, wide, QRect(0, 0, 1000, 200));
    EXPECT_EQ(tag.GetPixel(79, 15), 0u);
    EXPECT_EQ(tag.GetPixel(0, 16), 0x00FFFFFFu);

    // An empty rectangle leaves the fill.
    MakeMorvatTag(tag, wide, QRect(5, 5, 0, 10));
    EXPECT_EQ(tag.GetPixel(0, 0), 0x00FFFFFFu);

    RGBQUAD palette[256] = {};
    palette[6] = {1, 2, 3, 0};
    TMorvatBitmap indexed;
    ASSERT_TRUE(indexed.Create(8, 10, 8, palette));
    for (int y = 0; y < 10; ++y)
        std::memset(indexed.ScanLine(y), 6, 8);
    // An 8-bit source gives an 8-bit thumbnail that keeps the indexes and the colour table. 8 x 10
    // grows tenfold and covers the whole tag; 8 x 5 becomes 80 x 50 and leaves index 255 below.
    MakeMorvatTag(tag, indexed, QRect(0, 0, 8, 10));
    ASSERT_EQ(tag.BitsPerPixel, 8);
    EXPECT_EQ(tag.GetPixel(79, 99), 6u);
    MakeMorvatTag(tag, indexed, QRect(0, 0, 8, 5));
    EXPECT_EQ(tag.GetPixel(0, 0), 6u);
    EXPECT_EQ(tag.GetPixel(79, 99), 255u);
    RGBQUAD back[256];
    tag.GetColors(0, 256, back);
    EXPECT_EQ(back[6], palette[6]);

    // No context on the source: logged and shown, the thumbnail keeps its fill.
    TKitDC* dc = indexed.GetDC();
    // Cleared first, so that the count of one belongs to the next call.
    TestPrompter().Clear();
    MakeMorvatTag(tag, indexed, QRect(0, 0, 8, 10));
    EXPECT_EQ(tag.GetPixel(0, 0), 255u);
    EXPECT_EQ(TestPrompter().shown().size(), 1u);
    indexed.ReleaseDC(dc);
}

TEST(BackupFileTest, MakeAndRestore) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    WriteTestFile(folder + "/design.trl", "first");
    // Without a backup the restore returns false and leaves the design as it was.
    EXPECT_FALSE(RestoreBackupFile(folder, "design.trl"));
    EXPECT_EQ(ReadTestFile(folder + "/design.trl"), QByteArray("first"));
    ASSERT_TRUE(MakeBackupFile(folder, "design.trl"));
    EXPECT_EQ(ReadTestFile(folder + "/Backup/design.trl.bak"), QByteArray("first"));
    WriteTestFile(folder + "/design.trl", "second");
    // The second backup replaces the first under the same name, so one step back is kept: the
    // restore brings "second", not "first".
    ASSERT_TRUE(MakeBackupFile(folder, "design.trl"));
    EXPECT_EQ(ReadTestFile(folder + "/Backup/design.trl.bak"), QByteArray("second"));
    WriteTestFile(folder + "/design.trl", "broken");
    ASSERT_TRUE(RestoreBackupFile(folder, "design.trl"));
    EXPECT_EQ(ReadTestFile(folder + "/design.trl"), QByteArray("second"));
    // Neither a missing source file nor a missing folder can be backed up, and both are reported
    // through the result.
    EXPECT_FALSE(MakeBackupFile(folder, "missing.trl"));
    EXPECT_FALSE(MakeBackupFile(folder + "/no/such", "design.trl"));
}

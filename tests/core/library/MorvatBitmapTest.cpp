/*
 * Checks TMorvatBitmap by writing bytes through ScanLine, running an operation and comparing the
 * stored bytes, colours, region or change count. Row buffers, device contexts and canvases are
 * taken and given back in pairs, and the tests pin what is refused or kept while one is out. The
 * compression tests write rows to a MemoryFile and read them into a bitmap of matching size and
 * depth, since the reader is given only the packing and takes the shape from the bitmap.
 * FillCounting supplies distinguishable content, and Stored takes snapshots for whole-buffer
 * comparison.
 */
#include "MorvatBitmap.h"
#include "BitmapTestSupport.h"
#include "Compress.h"

#include <QPainter>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A bitmap whose stored bytes count up, so rows and columns can be told apart.
void FillCounting(TMorvatBitmap& bitmap) {
    // The loop runs over GetBytesPerLine, not the width, so padding bytes get values too and
    // whole-buffer comparisons cover them. Values wrap at 256: row 2, byte 3 holds 62 + 21 + 1 =
    // 84.
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t i = 0; i < bitmap.GetBytesPerLine(); ++i)
            row[i] = uint8_t(y * 31 + i * 7 + 1);
    }
}

// Copies the whole pixel block, padding included, starting at row 0. The bitmap must already have
// pixels. Being a deep copy, the result still holds the old bytes after the bitmap changes.
QByteArray Stored(const TMorvatBitmap& bitmap) {
    return QByteArray(reinterpret_cast<const char*>(bitmap.ScanLine(0)),
                      qsizetype(bitmap.Kit().SizeInBytes()));
}

// Writes one 24-bit pixel in its stored order of blue, green, red. It checks no bounds, so x and y
// must lie inside a bitmap of that depth.
void Set24(TMorvatBitmap& bitmap, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

} // namespace

TEST(MorvatBitmapTest, RowAccessNestsAroundOneBuffer) {
    TMorvatBitmap bitmap;
    // Without pixels there is no row to buffer: access is refused and the count stays at 0, so no
    // EndAccess is owed.
    EXPECT_FALSE(bitmap.BeginAccess());
    EXPECT_EQ(bitmap.GetAccessCount(), 0);

    ASSERT_TRUE(bitmap.Create(5, 8, 8, nullptr));
    FillCounting(bitmap);
    ASSERT_TRUE(bitmap.BeginAccess());
    ASSERT_TRUE(bitmap.BeginAccess());
    // Closes only the inner of the two accesses; the buffer must survive until the outer one ends.
    bitmap.EndAccess();
    EXPECT_TRUE(bitmap.HasRowBuffer());
    uint8_t* row3 = bitmap.GetRow(3);
    uint8_t* row5 = bitmap.GetRow(5);
    // Both calls return the same buffer, so fetching row 5 has overwritten row 3. A caller needing
    // two rows at once must copy one.
    EXPECT_EQ(row3, row5);
    // Five 8-bit pixels are padded to a multiple of four bytes, so the row is 8 bytes long and its
    // padding is copied as well.
    EXPECT_EQ(std::memcmp(row5, bitmap.ScanLine(5), 8), 0);
    row5[0] = 0xEE;
    EXPECT_NE(bitmap.ScanLine(5)[0], 0xEE); // a copy until put back
    bitmap.PutRow(5);
    EXPECT_EQ(bitmap.ScanLine(5)[0], 0xEE);
    bitmap.EndAccess();
    EXPECT_FALSE(bitmap.HasRowBuffer());
    // One EndAccess more than BeginAccess must leave the count at 0, not push it below.
    bitmap.EndAccess();
    EXPECT_EQ(bitmap.GetAccessCount(), 0);

    // A deeper depth inside the access: the buffer grows with the row.
    ASSERT_TRUE(bitmap.BeginAccess());
    bitmap.SetBitsPerPixel(24);
    uint8_t* wide = bitmap.GetRow(7);
    ASSERT_NE(wide, nullptr);
    // At 24 bits the row needs 5 * 3 = 15 bytes, padded to 16, twice what the buffer held when the
    // access began.
    EXPECT_EQ(std::memcmp(wide, bitmap.ScanLine(7), 16), 0);
    bitmap.EndAccess();
}

TEST(MorvatBitmapTest, BottomUpFlipsOnceAndTellsOnce) {
    TMorvatBitmap bitmap;
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    ASSERT_TRUE(bitmap.Create(3, 4, 24, nullptr));
    EXPECT_EQ(changes, 1);
    FillCounting(bitmap);
    const uint8_t firstOfRow3 = bitmap.ScanLine(3)[0];
    bitmap.SetBottomUp(true);
    // Setting the value it already has must neither flip the rows back nor raise OnChange, so the
    // count stays at 2: one for Create, one for the first call.
    bitmap.SetBottomUp(true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(bitmap.ScanLine(0)[0], firstOfRow3);
}

TEST(MorvatBitmapTest, ChangeDepthKeepsPureWhiteApart) {
    RGBQUAD palette[256] = {};
    palette[0] = {255, 255, 255, 0};
    palette[1] = {0, 0, 0, 0};
    palette[2] = {254, 254, 254, 0}; // near white: must not swallow white
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 1, 8, palette));
    bitmap.ScanLine(0)[0] = 0;
    bitmap.ScanLine(0)[1] = 1;
    bitmap.ScanLine(0)[2] = 2;
    RGBQUAD table[256];
    // Every entry is offered as free, so the reduction may choose all the colours itself.
    for (RGBQUAD& e : table)
        e = {0, 0, 0, kitEntryFree};
    ASSERT_TRUE(bitmap.ChangeDepth(8, kitConvertOptimized, table, 250));
    RGBQUAD result[256];
    bitmap.GetColors(0, 256, result);
    const uint8_t white = bitmap.ScanLine(0)[0];
    EXPECT_EQ(result[white], (RGBQUAD{255, 255, 255, 0}));
    EXPECT_EQ(result[bitmap.ScanLine(0)[1]], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_NE(bitmap.ScanLine(0)[2], white);
    EXPECT_EQ(result[bitmap.ScanLine(0)[2]], (RGBQUAD{254, 254, 254, 0}));
    // With pure white in the picture, 253, 252, 253 must not be left in any palette entry. The
    // second half shows that a picture which really holds this colour keeps it.
    for (int i = 0; i < 256; ++i)
        EXPECT_FALSE(result[i] == (RGBQUAD{253, 252, 253, 0})) << i;

    // Without pure white the palette stays as the reduction made it.
    RGBQUAD standIn[256] = {};
    standIn[0] = {253, 252, 253, 0};
    TMorvatBitmap other;
    ASSERT_TRUE(other.Create(1, 1, 8, standIn));
    for (RGBQUAD& e : table)
        e = {0, 0, 0, kitEntryFree};
    ASSERT_TRUE(other.ChangeDepth(8, kitConvertOptimized, table, 250));
    other.GetColors(0, 256, result);
    EXPECT_EQ(result[other.ScanLine(0)[0]], (RGBQUAD{253, 252, 253, 0}));
}

TEST(MorvatBitmapTest, ResizeCanvasKeepsTopLeftPaletteAndRegion) {
    RGBQUAD palette[256] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = {uint8_t(i), uint8_t(255 - i), 7, 0};
    // The only pure white entry, so the fill colour 0x00FFFFFF must resolve to index 200. The
    // pixels themselves use 0 to 33, which keeps old and new columns apart.
    palette[200] = {255, 255, 255, 0};
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 4, 8, palette));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.ScanLine(y)[x] = uint8_t(10 * y + x);
    bitmap.SetRegion(QRegion(1, 1, 2, 2), krmSet);
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    // Wider and lower at once: the row length goes from 4 to 8 bytes, so rows must be moved one by
    // one, and the fourth row is dropped.
    ASSERT_TRUE(bitmap.ResizeCanvas(6, 3, 0x00FFFFFF));
    EXPECT_EQ(bitmap.Width, 6);
    EXPECT_EQ(bitmap.Height, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bitmap.ScanLine(y)[x], 10 * y + x);
        EXPECT_EQ(bitmap.ScanLine(y)[4], 200);
        EXPECT_EQ(bitmap.ScanLine(y)[5], 200);
    }
    EXPECT_EQ(bitmap.GetRegion(false), QRegion(1, 1, 2, 2));
    RGBQUAD kept[256];
    bitmap.GetColors(0, 256, kept);
    EXPECT_EQ(kept[3], palette[3]);
    const QByteArray before = Stored(bitmap);
    // Resizing to the present size succeeds and leaves every byte alone, the fill colour having
    // nothing to fill.
    EXPECT_TRUE(bitmap.ResizeCanvas(6, 3, 0));
    EXPECT_EQ(Stored(bitmap), before);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(bitmap.ResizeCanvas(0, 3, 0));
}

TEST(MorvatBitmapTest, ResizeScalesAndCreatesWhenEmpty) {
    TMorvatBitmap bitmap;
    bitmap.BitsPerPixel = 8;
    // With no pixels yet there is nothing to scale, so Resize creates a bitmap at the depth set
    // beforehand.
    ASSERT_TRUE(bitmap.Resize(3, 2));
    EXPECT_TRUE(bitmap.HasPixels());
    bitmap.ScanLine(0)[0] = 1;
    bitmap.ScanLine(0)[1] = 2;
    bitmap.ScanLine(1)[0] = 3;
    ASSERT_TRUE(bitmap.Resize(6, 4));
    // Doubling both sides turns each source pixel into a 2 x 2 block: target (2, 1) reads source
    // (1, 0), which is 2, and target (1, 3) reads source (0, 1), which is 3.
    EXPECT_EQ(bitmap.ScanLine(0)[0], 1);
    EXPECT_EQ(bitmap.ScanLine(1)[1], 1);
    EXPECT_EQ(bitmap.ScanLine(1)[2], 2);
    EXPECT_EQ(bitmap.ScanLine(3)[1], 3);
    EXPECT_FALSE(bitmap.Resize(0, 1));
}

TEST(MorvatBitmapTest, BlitsKeepTheRegionAndNeedTheSourceContext) {
    TMorvatBitmap empty, source;
    ASSERT_TRUE(source.Create(4, 4, 24, nullptr));
    FillCounting(source);
    // Drawing onto an empty bitmap counts as success but creates nothing. Assign is the call that
    // takes over the size and the pixels.
    EXPECT_TRUE(empty.Draw(0, 0, source, SRCCOPY));
    EXPECT_FALSE(empty.HasPixels());
    ASSERT_TRUE(empty.Assign(source, SRCCOPY));
    EXPECT_EQ(Stored(empty), Stored(source));

    TMorvatBitmap target;
    ASSERT_TRUE(target.Create(6, 6, 24, nullptr));
    target.SetRegion(QRegion(0, 0, 2, 2), krmSet);
    ASSERT_TRUE(target.Draw(3, 3, source, SRCCOPY)); // clipped to 3 x 3
    EXPECT_EQ(std::memcmp(target.ScanLine(3) + 9, source.ScanLine(0), 9), 0);
    EXPECT_EQ(std::memcmp(target.ScanLine(5) + 9, source.ScanLine(2), 9), 0);
    EXPECT_EQ(target.GetRegion(false), QRegion(0, 0, 2, 2));

    // Here the offsets apply to the source: its pixel (1, 1) lands at (0, 0). Three columns remain
    // from there, hence the 9 bytes compared.
    ASSERT_TRUE(target.CopyFrom(source, 1, 1, SRCCOPY));
    EXPECT_EQ(std::memcmp(target.ScanLine(0), source.ScanLine(1) + 3, 9), 0);

    TKitDC* dc = source.GetDC();
    ASSERT_NE(dc, nullptr);
    // Only one context or canvas can be out at a time; a second request returns null until the
    // first is released.
    EXPECT_EQ(source.GetDC(), nullptr);
    EXPECT_EQ(source.GetCanvas(), nullptr);
    const QByteArray before = Stored(target);
    // The blit needs the source's own context, which is still held, so it must fail before
    // touching any target pixel. After ReleaseDC the same call succeeds.
    EXPECT_FALSE(target.CopyRect(0, 0, 2, 2, source, 0, 0, NOTSRCCOPY));
    EXPECT_EQ(Stored(target), before);
    source.ReleaseDC(dc);
    EXPECT_TRUE(target.CopyRect(0, 0, 2, 2, source, 0, 0, NOTSRCCOPY));
    EXPECT_EQ(target.ScanLine(0)[0], uint8_t(~source.ScanLine(0)[0]));
}

TEST(MorvatBitmapTest, FillRectKeepsTheRegionAndTakesPaletteIndexes) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 5, 8, nullptr));
    const QRegion region(QRect(0, 0, 5, 5), QRegion::Ellipse);
    bitmap.SetRegion(region, krmSet);
    // kPaletteIndexColor plus n selects entry n directly instead of matching a colour. The
    // rectangle covers x 1 to 3 and y 2 to 3.
    bitmap.FillRect(kPaletteIndexColor + 9, QRect(1, 2, 3, 2));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bitmap.ScanLine(y)[x], (x >= 1 && x < 4 && y >= 2 && y < 4) ? 9 : 0);
    // Passing true hands the region over and clears it from the bitmap; false, as used in the
    // other tests, leaves it in place.
    EXPECT_EQ(bitmap.GetRegion(true), region);
    EXPECT_FALSE(bitmap.HasRegion());
    bitmap.FillRect(0xFFFFFFFF, QRect(0, 0, 1, 1)); // white: the grey ramp's last entry
    EXPECT_EQ(bitmap.ScanLine(0)[0], 255);
    EXPECT_FALSE(bitmap.HasRegion());
}

TEST(MorvatBitmapTest, GetPixelByDepth) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 1, 24, nullptr));
    Set24(bitmap, 1, 0, 1, 2, 3);
    // The result has red in the low byte and blue in the third, the reverse of the RGBQUAD layout:
    // blue 1, green 2, red 3 gives 0x00010203.
    EXPECT_EQ(bitmap.GetPixel(1, 0), 0x00010203u);
    ASSERT_TRUE(bitmap.Create(1, 1, 16, nullptr));
    bitmap.ScanLine(0)[0] = 0x1F; // pure blue in 5-5-5
    // The five-bit maximum 31 must widen to the full 255, not to 31 * 8 = 248.
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0x00FF0000u);
    ASSERT_TRUE(bitmap.Create(1, 1, 8, nullptr));
    bitmap.ScanLine(0)[0] = 77;
    // At 8 bits the result is the palette index, not the colour behind it. KitGetPixelColor gives
    // the colour.
    EXPECT_EQ(bitmap.GetPixel(0, 0), 77u);
}

TEST(MorvatBitmapTest, RopCopyRectOfAMask) {
    TMorvatBitmap mask, picture;
    ASSERT_TRUE(mask.Create(10, 2, 1, nullptr));
    mask.ScanLine(0)[0] = 0xA0; // pixels 0 and 2
    mask.ScanLine(1)[1] = 0x40; // pixel 9
    ASSERT_TRUE(picture.Create(12, 3, 24, nullptr));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x)
            Set24(picture, x, y, 10, 20, 30);
    // Reaches past both bitmaps: cut to 10 x 2 at (1, 1).
    ASSERT_TRUE(picture.RopCopyRect(1, 1, 50, 50, mask, 0, 0, SRCPAINT));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) {
            // Mask bits run from the top bit down and shift by (1, 1): pixels 0 and 2 of row 0
            // land at x 1 and 3 of row 1, and pixel 9 of row 1 at x 10 of row 2. SRCPAINT turns
            // set bits white and leaves the picture under clear ones.
            const bool white = (y == 1 && (x == 1 || x == 3)) || (y == 2 && x == 10);
            EXPECT_EQ(picture.GetPixel(x, y), white ? 0x00FFFFFFu : 0x000A141Eu) << x << "," << y;
        }
    // SRCCOPY also writes the clear bits, as black: mask pixel 1 replaces the picture's colour
    // with 0.
    ASSERT_TRUE(picture.RopCopyRect(0, 0, 3, 1, mask, 0, 0, SRCCOPY));
    EXPECT_EQ(picture.GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(picture.GetPixel(1, 0), 0u);

    TMorvatBitmap a, b;
    ASSERT_TRUE(a.Create(9, 1, 1, nullptr));
    ASSERT_TRUE(b.Create(9, 1, 1, nullptr));
    b.ScanLine(0)[0] = 0xF0;
    a.ScanLine(0)[0] = 0x3C;
    // Between two masks the operation works on the bits: 0x3C and 0xF0 give 0x30, and the inverted
    // copy of 0xF0 gives 0x0F.
    ASSERT_TRUE(a.RopCopyRect(0, 0, 8, 1, b, 0, 0, SRCAND));
    EXPECT_EQ(a.ScanLine(0)[0], 0x30);
    ASSERT_TRUE(a.RopCopyRect(0, 0, 8, 1, b, 0, 0, NOTSRCCOPY));
    EXPECT_EQ(a.ScanLine(0)[0], 0x0F);
    // Oversized rectangles are cut, but one with nothing left after cutting, or with no width, is
    // reported as a failure.
    EXPECT_FALSE(a.RopCopyRect(9, 0, 1, 1, b, 0, 0, SRCCOPY));
    EXPECT_FALSE(a.RopCopyRect(0, 0, 0, 1, b, 0, 0, SRCCOPY));
}

TEST(MorvatBitmapTest, RowsMoveTopDownOrBottomUp) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 3, 8, nullptr));
    FillCounting(bitmap);
    QByteArray buffer(12, '\0');
    // True puts the bottom row first: the 12-byte buffer starts with row 2 and ends with row 0.
    // PutRows with the same flag undoes this, so the round trip restores the order.
    bitmap.GetRows(reinterpret_cast<uint8_t*>(buffer.data()), 4, true);
    EXPECT_EQ(std::memcmp(buffer.constData(), bitmap.ScanLine(2), 4), 0);
    EXPECT_EQ(std::memcmp(buffer.constData() + 8, bitmap.ScanLine(0), 4), 0);
    const QByteArray before = Stored(bitmap);
    TMorvatBitmap other;
    ASSERT_TRUE(other.Create(4, 3, 8, nullptr));
    other.PutRows(reinterpret_cast<const uint8_t*>(buffer.constData()), 4, true);
    EXPECT_EQ(Stored(other), before);
}

TEST(MorvatBitmapTest, CompressedRowsRoundTrip) {
    // A width of 13 leaves padding at each depth: rows take 4, 16, 28 and 40 bytes.
    for (int bits : {1, 8, 16, 24}) {
        for (int packing : {kPackingRaw, kPackingZlib}) {
            TMorvatBitmap bitmap;
            ASSERT_TRUE(bitmap.Create(13, 7, uint16_t(bits), nullptr));
            FillCounting(bitmap);
            MemoryFile file;
            ASSERT_TRUE(bitmap.WriteCompressed(file, packing));
            const qint64 end = file.pos();
            TMorvatBitmap back;
            ASSERT_TRUE(back.Create(13, 7, uint16_t(bits), nullptr));
            file.seek(0);
            ASSERT_TRUE(back.ReadCompressed(file, packing));
            // The reader must stop exactly where the writer did, or data following in the same
            // file would be read from the wrong place.
            EXPECT_EQ(file.pos(), end);
            EXPECT_EQ(Stored(back), Stored(bitmap)) << bits << " " << packing;
        }
    }
}

TEST(MorvatBitmapTest, FailedCompressedReadLeavesTheRows) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(20, 20, 8, nullptr));
    MemoryFile file;
    ASSERT_TRUE(bitmap.WriteCompressed(file, kPackingZlib));
    // The rows now differ from those in the file, so a read that stored even part of its output
    // before failing would show up.
    FillCounting(bitmap);
    const QByteArray before = Stored(bitmap);
    MemoryFile cut(file.data().left(file.data().size() - 3));
    EXPECT_FALSE(bitmap.ReadCompressed(cut, kPackingZlib));
    EXPECT_EQ(Stored(bitmap), before);
}

TEST(MorvatBitmapTest, RectRowsPackFromTheFirstByte) {
    TMorvatBitmap mask;
    ASSERT_TRUE(mask.Create(20, 2, 1, nullptr));
    mask.ScanLine(0)[0] = 0x08; // pixel 4
    mask.ScanLine(1)[1] = 0x08; // pixel 12
    // Nine pixels need two bytes, and rows are padded to four.
    EXPECT_EQ(mask.RectRowLength(9), 4);
    MemoryFile file;
    ASSERT_TRUE(mask.WriteCompressedRect(file, kPackingRaw, QRect(4, 0, 9, 2)));
    const QByteArray rows = file.data();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(uint8_t(rows[0]), 0x80); // pixel 4: the top bit of byte 0
    EXPECT_EQ(uint8_t(rows[5]), 0x80); // pixel 12, the ninth: the top bit of byte 1
    // Rows are 4 bytes long, so index 5 is byte 1 of the second row. Pixel 12 is ninth counted
    // from the rectangle's left edge at 4, and so opens a new byte.
    EXPECT_EQ(rows.count('\0'), 6);

    TMorvatBitmap colour;
    ASSERT_TRUE(colour.Create(5, 3, 24, nullptr));
    FillCounting(colour);
    MemoryFile rect;
    ASSERT_TRUE(colour.WriteCompressedRect(rect, kPackingZlib, QRect(1, 1, 3, 2)));
    TMorvatBitmap back;
    ASSERT_TRUE(back.Create(3, 2, 24, nullptr));
    rect.seek(0);
    ASSERT_TRUE(back.ReadCompressed(rect, kPackingZlib));
    // The rectangle starts at (1, 1), so its second row is source row 2 from byte 3 on.
    EXPECT_EQ(std::memcmp(back.ScanLine(1), colour.ScanLine(2) + 3, 9), 0);
    // The rectangle would end at column 7 of a bitmap 5 wide. Here it is refused, not cut as the
    // blits do.
    EXPECT_FALSE(colour.WriteCompressedRect(rect, kPackingRaw, QRect(3, 0, 5, 1)));
}

namespace {

// Least significant byte first, whatever the byte order of the machine: 4 becomes 4, 0, 0, 0.
QByteArray Le32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

} // namespace

TEST(MorvatBitmapTest, TiledStreamFillsTilesAndWhitensFlaggedOnes) {
    // 10 x 5 at 8 bits, tiles of 4: 3 x 2 tiles; the middle top tile is white.
    TMorvatBitmap bitmap;
    RGBQUAD palette[256] = {};
    palette[255] = {255, 255, 255, 0};
    ASSERT_TRUE(bitmap.Create(10, 5, 8, palette));
    // The header holds the tile size, a second 32-bit value and one flag byte per tile, row by
    // row. Index 1 is the middle tile of the top row.
    QByteArray stream = Le32(4) + Le32(0) + QByteArray("\0\1\0\0\0\0", 6);
    const int widths[] = {4, 4, 2}, heights[] = {4, 1};
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            // A flagged tile has no block in the stream; the next block belongs to the tile after
            // it.
            if (ty == 0 && tx == 1) continue;
            TMorvatBitmap tile;
            ASSERT_TRUE(tile.Create(widths[tx], heights[ty], 8, palette));
            for (int y = 0; y < heights[ty]; ++y)
                std::memset(tile.ScanLine(y), 10 * ty + tx + 1, size_t(widths[tx]));
            MemoryFile block;
            ASSERT_TRUE(tile.WriteCompressed(block, kPackingZlib));
            stream += block.data();
        }
    MemoryFile file(stream + "rest");
    ASSERT_TRUE(bitmap.ReadTiled(file, kPackingZlib));
    // Reading ends with the last tile's block and leaves the bytes that follow for the caller.
    EXPECT_EQ(file.pos(), stream.size());
    // Digits stand for the small values 1 to 3 and the other bytes for themselves. The literals
    // are split because a hex escape would otherwise take in the digits after it.
    const char* expected[] = {"1111\xFF\xFF\xFF\xFF"
                              "33",
                              "1111\xFF\xFF\xFF\xFF"
                              "33",
                              "1111\xFF\xFF\xFF\xFF"
                              "33",
                              "1111\xFF\xFF\xFF\xFF"
                              "33",
                              "\x0B\x0B\x0B\x0B\x0C\x0C\x0C\x0C\x0D\x0D"};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t want = uint8_t(expected[y][x]);
            if (want >= '1' && want <= '3') want = uint8_t(want - '0');
            EXPECT_EQ(bitmap.ScanLine(y)[x], want) << x << "," << y;
        }

    TMorvatBitmap again;
    ASSERT_TRUE(again.Create(10, 5, 8, palette));
    // A tile size of 0 gives no tile count and must be refused.
    MemoryFile zeroTile(Le32(0) + Le32(0) + QByteArray(6, '\0'));
    EXPECT_FALSE(again.ReadTiled(zeroTile, kPackingZlib));
    MemoryFile cut(stream.left(stream.size() - 4));
    EXPECT_FALSE(again.ReadTiled(cut, kPackingZlib));
    // Tiles of 1 make 10 * 5 = 50 tiles, so 49 flags are one short.
    MemoryFile fewFlags(Le32(1) + Le32(0) + QByteArray(49, '\0'));
    EXPECT_FALSE(again.ReadTiled(fewFlags, kPackingZlib));
}

TEST(MorvatBitmapTest, ImageViewSharesThePixels) {
    for (int bits : {1, 8, 16, 24, 32}) {
        TMorvatBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(7, 3, uint16_t(bits), nullptr));
        // The view borrows the bitmap's memory, so it must not be used after the bitmap is gone or
        // its pixels are replaced.
        const QImage view = bitmap.Image();
        EXPECT_EQ(view.constBits(), bitmap.ScanLine(0)) << bits;
        EXPECT_EQ(view.bytesPerLine(), bitmap.GetBytesPerLine());
    }
}

TEST(MorvatBitmapTest, CanvasPaintsInPlaceOrByNearestIndex) {
    TMorvatBitmap page;
    ASSERT_TRUE(page.Create(8, 8, 16, nullptr));
    QPainter* canvas = page.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(page.GetCanvas(), nullptr);
    canvas->fillRect(QRect(2, 2, 3, 3), QColor(255, 0, 0));
    page.ReleaseCanvas(canvas);
    EXPECT_EQ(page.GetPixel(3, 3), 0x000000FFu);
    EXPECT_EQ(page.GetPixel(0, 0), 0u);

    RGBQUAD palette[256] = {};
    palette[4] = {0, 0, 250, 0}; // nearly red
    palette[9] = {0, 0, 0, 0};   // black, as entry 0
    TMorvatBitmap indexed;
    ASSERT_TRUE(indexed.Create(6, 6, 8, palette));
    // Entry 9 has the same colour as entry 0, so matching every pixel by colour on release could
    // not restore it. Only painted pixels may be given new indexes.
    std::memset(indexed.ScanLine(5), 9, 6);
    canvas = indexed.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->fillRect(QRect(0, 0, 2, 2), QColor(255, 0, 0));
    indexed.ReleaseCanvas(canvas);
    EXPECT_EQ(indexed.ScanLine(0)[0], 4);
    EXPECT_EQ(indexed.ScanLine(1)[1], 4);
    EXPECT_EQ(indexed.ScanLine(2)[2], 0);
    EXPECT_EQ(indexed.ScanLine(5)[0], 9); // untouched black keeps its own entry
}

TEST(MorvatBitmapTest, DepthChanges) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 2, 24, nullptr));
    Set24(bitmap, 0, 0, 0, 0, 255);
    Set24(bitmap, 1, 0, 0, 255, 0);
    bitmap.SetBitsPerPixel(8);
    EXPECT_EQ(bitmap.BitsPerPixel, 8);
    // At 8 bits GetPixel returns indexes whose values depend on the palette made, so only their
    // difference is checked here; the colours are looked up next.
    EXPECT_EQ(bitmap.GetPixel(0, 0) == bitmap.GetPixel(1, 0), false);
    EXPECT_EQ(KitGetPixelColor(bitmap.Kit(), 0, 0), 0x000000FFu);
    EXPECT_EQ(KitGetPixelColor(bitmap.Kit(), 1, 0), 0x0000FF00u);
    EXPECT_EQ(KitGetPixelColor(bitmap.Kit(), 3, 1), 0u);
    bitmap.SetBitsPerPixel(24);
    EXPECT_EQ(bitmap.GetPixel(1, 0), 0x0000FF00u);
    TMorvatBitmap empty;
    // Width and height are set while no pixels exist; choosing the depth then creates them.
    empty.Width = 3;
    empty.Height = 2;
    empty.SetBitsPerPixel(16);
    EXPECT_TRUE(empty.HasPixels());
}

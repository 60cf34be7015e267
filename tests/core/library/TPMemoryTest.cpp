#include "TPMemory.h"
#include "BitmapTestSupport.h"
#include "Compress.h"

#include <gtest/gtest.h>

TEST(TPMemoryTest, LockTwiceGivesOneAddressAndOneUnlockReleases) {
    TPMemory<unsigned char> block(16);
    ASSERT_TRUE(block.IsAllocated());
    EXPECT_EQ(block.Elements(), nullptr);
    unsigned char* first = block.Lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(block.Lock(), first);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first[i], 0);
    block.Unlock();
    EXPECT_EQ(block.Elements(), nullptr);
    EXPECT_TRUE(block.IsAllocated());
}

TEST(TPMemoryTest, FreeTwiceKeepsTheCount) {
    TPMemory<unsigned short> block(7);
    block.Lock();
    block.Free();
    EXPECT_FALSE(block.IsAllocated());
    EXPECT_EQ(block.Elements(), nullptr);
    block.Free();
    EXPECT_EQ(block.Count(), 7);
    EXPECT_EQ(block.Lock(), nullptr);
}

TEST(TPMemoryTest, AreaAddressesByColumnAndRow) {
    TPMemoryArea<unsigned short> area(5, 3);
    ASSERT_TRUE(area.IsAllocated());
    EXPECT_EQ(area.Count(), 15);
    EXPECT_EQ(area.SizeInBytes(), 30);
    unsigned short* base = area.Lock();
    EXPECT_EQ(area.GetPointer(2, 1), base + 7);
    EXPECT_EQ(reinterpret_cast<char*>(area.GetPointer(2, 1)) - reinterpret_cast<char*>(base), 14);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(base[i], 0);
}

TEST(TPMemoryTest, HostileSizesLeaveNoBlock) {
    struct Case {
        int32_t w, h;
    } cases[] = {{-1, 5}, {5, -1}, {65536, 65536}, {INT32_MAX, 2}};
    for (const Case& c : cases) {
        TPMemoryArea<unsigned short> area(c.w, c.h);
        EXPECT_FALSE(area.IsAllocated()) << c.w << " x " << c.h;
        EXPECT_EQ(area.Width(), 0);
        EXPECT_EQ(area.Height(), 0);
    }
    TPMemory<unsigned char> negative(-4);
    EXPECT_FALSE(negative.IsAllocated());
    EXPECT_FALSE(negative.Allocate(0));
}

TEST(TPMemoryTest, ReadCompressedFillsTheLockedBlock) {
    QByteArray data(300, '\0');
    for (int i = 0; i < 300; ++i)
        data[i] = char(i % 7);
    MemoryFile file;
    ASSERT_TRUE(WriteBlock(file, data.constData(), data.size(), kPackingZlib));
    file.seek(0);
    TPMemory<unsigned char> block(300);
    EXPECT_FALSE(block.ReadCompressed(file, kPackingZlib)); // not locked
    block.Lock();
    ASSERT_TRUE(block.ReadCompressed(file, kPackingZlib));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.Elements()), 300), data);
}

TEST(TPBitmapTest, RowsArePaddedToFourBytes) {
    struct Case {
        int32_t w, h;
        uint16_t bits;
        int32_t rowBytes;
    } cases[] = {{10, 4, 8, 12}, {3, 2, 24, 12}, {9, 1, 1, 4}, {33, 1, 1, 8}, {4, 1, 8, 4}};
    for (const Case& c : cases) {
        TPBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(c.w, c.h, c.bits));
        EXPECT_EQ(bitmap.BytesPerRow(), c.rowBytes) << c.w << " " << c.bits;
    }
}

TEST(TPBitmapTest, FillSetsEveryByteWithPadding) {
    TPBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(10, 4, 8));
    uint8_t* locked = bitmap.Lock();
    EXPECT_EQ(locked, bitmap.ScanLine(0));
    bitmap.Fill(0xFF);
    const uint8_t* p = bitmap.ScanLine(0);
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(p[i], 0xFF) << i;
    EXPECT_EQ(bitmap.ScanLine(3) - bitmap.ScanLine(0), 36);
    bitmap.Unlock();
    bitmap.Free();
    EXPECT_FALSE(bitmap.IsAllocated());
}

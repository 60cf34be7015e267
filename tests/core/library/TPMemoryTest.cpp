/*
 * Checks the memory blocks that hold cells and pixels, and the allocation functions beneath them.
 * A block is allocated when it is made but shows its address only between Lock and Unlock, and
 * Free gives up the memory yet keeps the count. Areas and bitmaps add addressing by column and
 * row. The raw functions are tested by filling neighbouring blocks with patterns, freeing every
 * other one and reading those that remain; a unique_ptr with FreeBlock as its deleter owns each.
 */
#include "TPMemory.h"
#include "BitmapTestSupport.h"
#include "Compress.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mman.h>
#include <vector>

// Locking is a state, not a count: the second Lock hands out the same address and a single Unlock
// takes it away. Code that nests locks loses the address at the inner Unlock.
TEST(TPMemoryTest, LockTwiceGivesOneAddressAndOneUnlockReleases) {
    TPMemory<unsigned char> block(16);
    ASSERT_TRUE(block.IsAllocated());
    // The memory exists already, but its address is withheld until Lock.
    EXPECT_EQ(block.Elements(), nullptr);
    unsigned char* first = block.Lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(block.Lock(), first);
    // A new block reads as zeros without being cleared by the caller.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first[i], 0);
    block.Unlock();
    EXPECT_EQ(block.Elements(), nullptr);
    EXPECT_TRUE(block.IsAllocated());
}

// Free works on a locked block and may be repeated. Since the count stays at 7, it does not tell
// whether there is memory; IsAllocated does, and Lock then returns null.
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
    // The column comes first: row 1 of width 5, column 2, is element 1 x 5 + 2 = 7, at byte 14.
    // Rows follow each other without padding, unlike those of a bitmap.
    EXPECT_EQ(area.GetPointer(2, 1), base + 7);
    EXPECT_EQ(reinterpret_cast<char*>(area.GetPointer(2, 1)) - reinterpret_cast<char*>(base), 14);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(base[i], 0);
}

// Negative sides and products beyond 32 bits are refused: 65536 x 65536 would wrap to 0 there, and
// INT32_MAX x 2 to -2. Width and height fall back to 0, so a loop over a refused area does
// nothing.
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
    // Zero elements count as a failure, not as an empty block.
    EXPECT_FALSE(negative.Allocate(0));
}

TEST(TPMemoryTest, ReadCompressedFillsTheLockedBlock) {
    QByteArray data(300, '\0');
    for (int i = 0; i < 300; ++i)
        data[i] = char(i % 7);
    MemoryFile file;
    ASSERT_TRUE(WriteBlock(file, data.constData(), data.size(), kPackingZlib));
    // Writing left the position at the end of the data.
    file.seek(0);
    TPMemory<unsigned char> block(300);
    // The next read follows without another seek, so this refused one must leave the file where it
    // was.
    EXPECT_FALSE(block.ReadCompressed(file, kPackingZlib)); // not locked
    block.Lock();
    ASSERT_TRUE(block.ReadCompressed(file, kPackingZlib));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.Elements()), 300), data);
}

// A row's bits are rounded up to a multiple of 32: 10 pixels of 8 bits are 80, which become 96, or
// 12 bytes; 33 pixels of 1 bit become 64, or 8 bytes. A row of exactly 32 bits gets no padding.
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
    // Four rows of 12 bytes make 48, of which 2 in each row are padding.
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(p[i], 0xFF) << i;
    // Rows lie in ascending order, so row 3 starts 3 x 12 = 36 bytes in.
    EXPECT_EQ(bitmap.ScanLine(3) - bitmap.ScanLine(0), 36);
    bitmap.Unlock();
    bitmap.Free();
    EXPECT_FALSE(bitmap.IsAllocated());
}

// Blocks of a large page and more start on a large page, read as zeros where
// asked to, and are freed each on its own: freeing one leaves the blocks
// mapped beside it whole. Smaller blocks come and go as before.
TEST(TPMemoryTest, LargeBlocksStartOnALargePageAndAreFreedAlone) {
    constexpr int64_t kLargePage = int64_t(2) << 20;
    using Block = std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock>;
    // The odd sizes make sure that the start is aligned even when the length is no multiple of a
    // page.
    struct Case {
        int64_t size;
        bool zeroed;
    } cases[] = {{kLargePage, true},
                 {3 * kLargePage + 4095, true},
                 {kLargePage + 1, false},
                 {5 << 20, false}};
    std::vector<Block> blocks;
    for (const Case& c : cases) {
        void* block = c.zeroed ? TPMemoryDetail::AllocateZeroed(c.size, 1)
                               : TPMemoryDetail::AllocateUninitialised(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePage, 0u) << c.size;
        auto* bytes = static_cast<uint8_t*>(block);
        // Blocks from AllocateUninitialised promise nothing about their bytes, so those are not
        // read before being written.
        if (c.zeroed) {
            EXPECT_EQ(bytes[0], 0);
            EXPECT_EQ(bytes[c.size / 2], 0);
            EXPECT_EQ(bytes[c.size - 1], 0);
        }
        std::memset(bytes, 0xA5, size_t(c.size));
        blocks.emplace_back(bytes);
    }
    Block small(static_cast<uint8_t*>(TPMemoryDetail::AllocateZeroed(1000, 2)));
    ASSERT_NE(small, nullptr);
    // 1000 elements of 2 bytes: the last byte is 1999.
    EXPECT_EQ(small.get()[1999], 0);
    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    // Blocks and cases share their index. Had a neighbour's release unmapped part of a survivor,
    // these reads and the write after them would fault.
    for (size_t i = 1; i < blocks.size(); i += 2) {
        uint8_t* bytes = blocks[i].get();
        const int64_t size = cases[i].size;
        EXPECT_EQ(bytes[0], 0xA5);
        EXPECT_EQ(bytes[size - 1], 0xA5);
        std::memset(bytes, 0x5A, size_t(size));
    }
}

// Working buffers from a quarter of a megabyte up start on a large page and
// are freed each on its own; smaller ones come from the heap. A vector
// growing through that size keeps its elements across the move.
TEST(TPMemoryTest, WorkingBuffersOfSomeSizeStartOnALargePage) {
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    constexpr size_t kOnLargePages = size_t(256) << 10;
    using Block = std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock>;
    // An empty request gives null, so null alone does not mean that memory ran out.
    EXPECT_EQ(TPMemoryDetail::AllocateWorkingBuffer(0), nullptr);
    // The sizes sit on both sides of the limit. After the even entries are freed, one heap block
    // and one block on a large page remain.
    const size_t sizes[] = {1000, kOnLargePages - 1, kOnLargePages, 300000, kLargePage + 1};
    std::vector<Block> blocks;
    for (size_t size : sizes) {
        auto* bytes = static_cast<uint8_t*>(TPMemoryDetail::AllocateWorkingBuffer(size));
        ASSERT_NE(bytes, nullptr) << size;
        if (size >= kOnLargePages) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % kLargePage, 0u) << size;
        }
        // The pattern follows the size, so the two survivors differ: 262143 gives 127 and 300000
        // gives 96.
        std::memset(bytes, int(size & 0x7F), size);
        blocks.emplace_back(bytes);
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    for (size_t i = 1; i < blocks.size(); i += 2) {
        const uint8_t* bytes = blocks[i].get();
        EXPECT_EQ(bytes[0], sizes[i] & 0x7F) << sizes[i];
        EXPECT_EQ(bytes[sizes[i] - 1], sizes[i] & 0x7F) << sizes[i];
    }

    TWorkingVector<uint16_t> cells(1000, 7);
    // The cells grow from 2000 bytes to 4 MiB, so they must move from the heap to a large page.
    cells.resize(kLargePage, 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cells.data()) % kLargePage, 0u);
    EXPECT_EQ(cells[999], 7);
    EXPECT_EQ(cells[1000], 9);
    EXPECT_EQ(cells.back(), 9);
}

// Asking for the pages of a large block brings every page of it in at once,
// its bytes as they were; a heap block is left alone.
TEST(TPMemoryTest, AskingForALargeBlocksPagesBringsThemInAsTheyWere) {
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "the system cannot be asked for pages";
#else
    // The last page is only partly used: 1024 + 3 + 1 = 1028 pages in all.
    constexpr size_t kSize = (size_t(4) << 20) + 3 * 4096 + 100;
    using Block = std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock>;
    Block block(static_cast<uint8_t*>(TPMemoryDetail::AllocateZeroed(int64_t(kSize), 1)));
    ASSERT_NE(block, nullptr);
    // Touching one byte brings in its page, but not the whole block.
    block.get()[kSize / 2] = 0x5A;
    const auto resident = [&block] {
        std::vector<unsigned char> pages((kSize + 4095) / 4096);
        // mincore wants an address at the start of a page, which a large block has. A failure
        // counts as no resident pages, so the equality below would catch it.
        if (mincore(block.get(), kSize, pages.data()) != 0) return size_t(0);
        return size_t(
            std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
    };
    EXPECT_LT(resident(), (kSize + 4095) / 4096);
    TPMemoryDetail::AskForPages(block.get(), kSize);
    EXPECT_EQ(resident(), (kSize + 4095) / 4096);
    EXPECT_EQ(block.get()[0], 0);
    EXPECT_EQ(block.get()[kSize / 2], 0x5A);
    EXPECT_EQ(block.get()[kSize - 1], 0);

    Block small(static_cast<uint8_t*>(TPMemoryDetail::AllocateZeroed(1000, 1)));
    ASSERT_NE(small, nullptr);
    TPMemoryDetail::AskForPages(small.get(), 1000);
    EXPECT_EQ(small.get()[999], 0);
#endif
}

// A long copy goes in pieces: every byte arrives, those on either side of
// each piece's edge too, and nothing past the run is written.
TEST(TPMemoryTest, LongRunsAreCopiedWholeAcrossTheirPieces) {
    constexpr size_t kPiece = size_t(512) << 10;
    for (const size_t bytes : {size_t(0), size_t(1), kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 7,
                               (size_t(5) << 20) + 3}) {
        SCOPED_TRACE(bytes);
        // One spare byte before the run and two after it keep 0xEE if the copy stays within its
        // bounds.
        std::vector<uint8_t> from(bytes + 3), to(bytes + 3, 0xEE);
        // Without i / 251 the bytes would repeat every 256 and all full pieces would look alike.
        // One piece further on, the term adds 2088 or 2089, so a piece taken from the wrong place
        // shows.
        for (size_t i = 0; i < from.size(); ++i)
            from[i] = uint8_t(i * 131 + i / 251);
        // Neither run starts on an aligned address.
        CopyLongRun(to.data() + 1, from.data() + 2, bytes);
        EXPECT_EQ(to[0], 0xEE);
        EXPECT_TRUE(
            std::equal(to.begin() + 1, to.begin() + 1 + ptrdiff_t(bytes), from.begin() + 2));
        EXPECT_EQ(to[bytes + 1], 0xEE);
        EXPECT_EQ(to[bytes + 2], 0xEE);
    }
}

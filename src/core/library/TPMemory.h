#pragma once
// Zero-filled memory blocks for large pixel buffers and cell maps. The owner
// creates a block, checks that it exists, locks it, works through the raw
// pointer and frees it; nothing here reports an error, a failed allocation
// simply leaves no block.
#include "Compress.h"

#include <QIODevice>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace TPMemoryDetail {
// Frees a block of either allocation below.
struct FreeBlock {
    void operator()(void* p) const;
};
// count x elementSize zero bytes, or null when the count is not above 0, the
// size overflows or memory is short.
void* AllocateZeroed(int64_t count, size_t elementSize);
// size bytes that are about to be overwritten whole; null as above.
void* AllocateUninitialised(int64_t size);
// size bytes of a working buffer, not cleared; null as above. A buffer of a
// quarter of a megabyte and more lies on large pages of its own, whole:
// a weave's bands of rows are new memory at a design's first weave, and
// small pages would cost the system a fault every 4 KiB of them.
void* AllocateWorkingBuffer(size_t size);
// Asks the system in one call for the pages of a block mapped on its own
// that is about to be written whole, where writing it would take a fault
// each page. Other blocks are left as they are.
void AskForPages(void* block, size_t size);
} // namespace TPMemoryDetail

// Copies `bytes` from `from` to `to`, which do not overlap, in pieces the C
// library copies with the processor's string instructions. One call over
// megabytes takes the library's long-copy path instead, which on some
// processors copies at half the speed.
void CopyLongRun(void* to, const void* from, size_t bytes);

// The allocator of vectors a weave works through: their memory comes from
// AllocateWorkingBuffer.
template <typename T> struct TWorkingAllocator {
    using value_type = T;
    TWorkingAllocator() = default;
    template <typename U> TWorkingAllocator(const TWorkingAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        void* block = TPMemoryDetail::AllocateWorkingBuffer(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t) noexcept { TPMemoryDetail::FreeBlock()(p); }
    friend bool operator==(const TWorkingAllocator&, const TWorkingAllocator&) { return true; }
};
template <typename T> using TWorkingVector = std::vector<T, TWorkingAllocator<T>>;

// A block of count elements of a plain type.
template <typename T> class TPMemory {
    static_assert(std::is_trivial_v<T>, "blocks hold plain values");

public:
    TPMemory() = default;
    // The count is kept even when the allocation failed.
    explicit TPMemory(int32_t count)
        : block(static_cast<T*>(TPMemoryDetail::AllocateZeroed(count, sizeof(T)))), count(count) {}
    TPMemory(const TPMemory&) = delete;
    TPMemory& operator=(const TPMemory&) = delete;
    virtual ~TPMemory() { Free(); }

    bool Allocate(int32_t n) { return Take(n, true); }
    // For a block about to be written whole: its elements are not cleared.
    bool AllocateForOverwrite(int32_t n) { return Take(n, false); }
    bool IsAllocated() const { return block != nullptr; }
    // Locks at most once: a second call returns the same address.
    T* Lock() {
        if (!elements) elements = block.get();
        return elements;
    }
    void Unlock() { elements = nullptr; }
    // The count is left as it was.
    void Free() {
        if (!block) return;
        Unlock();
        block.reset();
    }
    // Does not lock: the caller locks first.
    T* GetPointer(int64_t offset) const { return elements + offset; }
    // One compressed block of count elements' bytes into the locked block.
    bool ReadCompressed(QIODevice& file, int packing) {
        if (!elements) return false;
        return ReadBlock(file, elements, int64_t(count) * int64_t(sizeof(T)), packing);
    }

    int32_t Count() const { return count; }
    T* Elements() const { return elements; }
    int64_t SizeInBytes() const { return IsAllocated() ? int64_t(count) * int64_t(sizeof(T)) : 0; }

protected:
    bool Take(int32_t n, bool zeroed) {
        Free();
        block.reset(static_cast<T*>(
            zeroed ? TPMemoryDetail::AllocateZeroed(n, sizeof(T))
                   : TPMemoryDetail::AllocateUninitialised(int64_t(n) * int64_t(sizeof(T)))));
        if (block) count = n;
        return IsAllocated();
    }

    std::unique_ptr<T, TPMemoryDetail::FreeBlock> block;
    T* elements = nullptr;
    int32_t count = 0;
};

// A block addressed by column and row: element (x, y) is y x width + x, rows
// without padding.
template <typename T> class TPMemoryArea : public TPMemory<T> {
public:
    TPMemoryArea() = default;
    TPMemoryArea(int32_t width, int32_t height) { Allocate(width, height); }

    // False, and no block, for a negative size or one whose count overflows.
    bool Allocate(int32_t w, int32_t h) { return TakeArea(w, h, true); }
    // For a block about to be written whole: its elements are not cleared.
    bool AllocateForOverwrite(int32_t w, int32_t h) { return TakeArea(w, h, false); }
    // Does not lock and does not check the range.
    T* GetPointer(int32_t x, int32_t y) const { return this->elements + int64_t(y) * width + x; }

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }

private:
    bool TakeArea(int32_t w, int32_t h, bool zeroed) {
        this->Free();
        width = 0;
        height = 0;
        const int64_t n = int64_t(w) * int64_t(h);
        if (w < 0 || h < 0 || n > INT32_MAX) return false;
        if (!this->Take(static_cast<int32_t>(n), zeroed)) return false;
        width = w;
        height = h;
        return true;
    }

    int32_t width = 0;
    int32_t height = 0;
};

// A plain pixel block: width, height, bits per pixel, rows padded to 4 bytes.
class TPBitmap {
public:
    TPBitmap() = default;
    TPBitmap(const TPBitmap&) = delete;
    TPBitmap& operator=(const TPBitmap&) = delete;
    ~TPBitmap() { Free(); }

    // Rows hold width x bits per pixel bits rounded up to whole bytes and then
    // to a multiple of 4. False, and no block, for a negative size.
    bool Create(int32_t w, int32_t h, uint16_t bitsPerPixel);
    uint8_t* Lock() {
        if (block) pixels = block.get();
        return pixels;
    }
    void Unlock() { pixels = nullptr; }
    void Free();
    // Every byte of every row, padding included; the block must be locked.
    void Fill(uint8_t value);
    uint8_t* ScanLine(int32_t y) const { return pixels + int64_t(y) * bytesPerRow; }

    bool IsAllocated() const { return block != nullptr; }
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    uint16_t BitsPerPixel() const { return bitsPerPixel; }
    int32_t BytesPerRow() const { return bytesPerRow; }

private:
    std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock> block;
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    int32_t bytesPerRow = 0;
};

#include "TPMemory.h"

#include <cstring>
#include <sys/mman.h>

namespace TPMemoryDetail {

void AdviseLargePages(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
    // A canvas is written through once as a whole: large pages save the
    // system most of the page faults of the first pass.
    constexpr size_t kPage = 4096, kLarge = size_t(8) << 20;
    if (!block || size < kLarge) return;
    const auto start = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~uintptr_t(kPage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~uintptr_t(kPage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void* AllocateZeroed(int64_t count, size_t elementSize) {
    if (count <= 0 || elementSize == 0) return nullptr;
    if (uint64_t(count) > SIZE_MAX / elementSize) return nullptr;
    // calloc hands out zero pages lazily, so a large map costs nothing until written.
    void* block = std::calloc(static_cast<size_t>(count), elementSize);
    AdviseLargePages(block, static_cast<size_t>(count) * elementSize);
    return block;
}

void* AllocateUninitialised(int64_t size) {
    if (size <= 0 || uint64_t(size) > SIZE_MAX) return nullptr;
    void* block = std::malloc(static_cast<size_t>(size));
    AdviseLargePages(block, static_cast<size_t>(size));
    return block;
}

} // namespace TPMemoryDetail

bool TPBitmap::Create(int32_t w, int32_t h, uint16_t bits) {
    Free();
    if (w < 0 || h < 0) return false;
    const int64_t rowBits = int64_t(w) * bits;
    const int64_t rowBytes = ((rowBits + 31) / 32) * 4;
    if (rowBytes > INT32_MAX) return false;
    width = w;
    height = h;
    bitsPerPixel = bits;
    bytesPerRow = static_cast<int32_t>(rowBytes);
    block.reset(static_cast<uint8_t*>(TPMemoryDetail::AllocateZeroed(rowBytes * h, 1)));
    return IsAllocated();
}

void TPBitmap::Free() {
    if (!block) return;
    Unlock();
    block.reset();
}

void TPBitmap::Fill(uint8_t value) {
    if (!pixels) return;
    std::memset(pixels, value, static_cast<size_t>(int64_t(bytesPerRow) * height));
}

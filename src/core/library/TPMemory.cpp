#include "TPMemory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace TPMemoryDetail {

namespace {

constexpr uintptr_t kPage = 4096;
// One large page of the system's. A block of at least this many bytes is
// mapped on its own, starting on a large page, so that every whole large
// page of it can be one: a canvas or a cell map is written through once as
// a whole, and a large page costs the system one fault where small pages
// cost 512. Only such blocks start on a large page, so most blocks are
// freed without a look in the table below.
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

// The blocks mapped on their own and their lengths, a start of 0 marking a
// free entry. The table is neither constructed nor destroyed, so a block
// held by an object of static duration can be freed at any time.
struct MappedBlock {
    uintptr_t start;
    size_t length;
};
std::mutex g_mappedLock;
std::array<MappedBlock, 4096> g_mapped{};

// Working buffers of this size and more lie on large pages of their own.
// Below it the whole large page the system clears costs more than the small
// pages' faults it saves.
constexpr size_t kWorkingOnLargePages = size_t(256) << 10;

// size bytes of zeros fresh from the system, or null when the system has
// none or the table is full. With `wholePages` the block takes its last
// large page whole, so that no part of it lies on small pages.
void* MapLarge(size_t size, bool wholePages = false) {
    const uintptr_t unit = wholePages ? kLargePage : kPage;
    const size_t length = (size + unit - 1) & ~size_t(unit - 1);
    if (length < size || length > SIZE_MAX - kLargePage) return nullptr;
    void* area = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    // The bytes before the first large page and after the block go back.
    const auto base = reinterpret_cast<uintptr_t>(area);
    const uintptr_t start = (base + kLargePage - 1) & ~(kLargePage - 1);
    if (start > base) munmap(area, start - base);
    munmap(reinterpret_cast<void*>(start + length), base + kLargePage - start);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
    const std::lock_guard<std::mutex> lock(g_mappedLock);
    for (MappedBlock& entry : g_mapped) {
        if (entry.start != 0) continue;
        entry = {start, length};
        return reinterpret_cast<void*>(start);
    }
    munmap(reinterpret_cast<void*>(start), length);
    return nullptr;
}

} // namespace

void FreeBlock::operator()(void* p) const {
    const auto address = reinterpret_cast<uintptr_t>(p);
    if (address != 0 && (address & (kLargePage - 1)) == 0) {
        size_t length = 0;
        {
            const std::lock_guard<std::mutex> lock(g_mappedLock);
            for (MappedBlock& entry : g_mapped) {
                if (entry.start != address) continue;
                length = entry.length;
                entry = {};
                break;
            }
        }
        if (length != 0) {
            munmap(p, length);
            return;
        }
    }
    std::free(p);
}

void* AllocateZeroed(int64_t count, size_t elementSize) {
    if (count <= 0 || elementSize == 0) return nullptr;
    if (uint64_t(count) > SIZE_MAX / elementSize) return nullptr;
    const size_t size = static_cast<size_t>(count) * elementSize;
    if (size >= kLargePage)
        if (void* block = MapLarge(size)) return block;
    // calloc hands out zero pages lazily, so a large map costs nothing until written.
    return std::calloc(static_cast<size_t>(count), elementSize);
}

void* AllocateUninitialised(int64_t size) {
    if (size <= 0 || uint64_t(size) > SIZE_MAX) return nullptr;
    if (uint64_t(size) >= kLargePage)
        if (void* block = MapLarge(static_cast<size_t>(size))) return block;
    return std::malloc(static_cast<size_t>(size));
}

void* AllocateWorkingBuffer(size_t size) {
    if (size == 0) return nullptr;
    if (size >= kWorkingOnLargePages)
        if (void* block = MapLarge(size, true)) return block;
    return std::malloc(size);
}

void AskForPages(void* block, size_t size) {
#ifdef MADV_POPULATE_WRITE
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (address == 0 || (address & (kLargePage - 1)) != 0 || size < kLargePage) return;
    madvise(block, size, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)size;
#endif
}

} // namespace TPMemoryDetail

void CopyLongRun(void* to, const void* from, size_t bytes) {
    // Below the size from which the library leaves its string copy.
    constexpr size_t kPiece = size_t(512) << 10;
    auto* out = static_cast<uint8_t*>(to);
    const auto* in = static_cast<const uint8_t*>(from);
    for (size_t done = 0; done < bytes; done += kPiece)
        std::memcpy(out + done, in + done, std::min(kPiece, bytes - done));
}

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

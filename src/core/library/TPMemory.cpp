#include "TPMemory.h"

#include <cstring>

namespace TPMemoryDetail {

void* AllocateZeroed(int64_t count, size_t elementSize) {
    if (count <= 0 || elementSize == 0) return nullptr;
    if (uint64_t(count) > SIZE_MAX / elementSize) return nullptr;
    // calloc hands out zero pages lazily, so a large map costs nothing until written.
    return std::calloc(static_cast<size_t>(count), elementSize);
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

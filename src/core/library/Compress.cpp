#include "Compress.h"

#include "BinaryStream.h"
#include "TPMemory.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <libdeflate.h>

namespace {

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeBytes>;

// Uninitialised bytes, in large pages when there are many.
Bytes AllocateBytes(uint64_t size) {
    return Bytes(static_cast<uint8_t*>(
        TPMemoryDetail::AllocateUninitialised(int64_t(std::max<uint64_t>(size, 1)))));
}

bool WriteAll(QIODevice& file, const void* data, int64_t size) {
    BinaryWriter writer(file);
    writer.Write(data, size);
    return writer.ok();
}

// The level zlib's compress uses.
constexpr int kDeflateLevel = 6;

// One compressor and one decompressor per thread, made at first use: their
// tables are large enough that making them for every block would show.
struct FreeCompressor {
    void operator()(libdeflate_compressor* p) const { libdeflate_free_compressor(p); }
};
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
};

libdeflate_compressor* Compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    return compressor.get();
}

libdeflate_decompressor* Decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// Inflates the zlib stream at the start of `stored` bytes of the file into
// exactly size bytes of the buffer; bytes of the block behind the stream
// are not part of it.
bool InflateFromFile(BinaryReader& reader, uint8_t* buffer, int64_t size, int64_t stored) {
    libdeflate_decompressor* decompressor = Decompressor();
    Bytes input = AllocateBytes(uint64_t(stored));
    if (!decompressor || !input || !reader.Read(input.get(), stored)) return false;
    size_t consumed = 0, produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor, input.get(), size_t(stored), buffer, size_t(size), &consumed, &produced);
    return result == LIBDEFLATE_SUCCESS && int64_t(produced) == size;
}

} // namespace

bool WriteBlock(QIODevice& file, const void* buffer, int64_t size, int packing) {
    if (packing == kPackingLzw) return false;
    if (size < 0 || size > int64_t(UINT32_MAX)) return false;
    if (packing != kPackingZlib) return WriteAll(file, buffer, size);

    // A stream is kept only when it is shorter than the bytes themselves: the
    // room given is one byte less, and a stream that does not fit is not made.
    libdeflate_compressor* compressor = Compressor();
    if (!compressor) return false;
    Bytes packed = size > 1 ? AllocateBytes(uint64_t(size - 1)) : nullptr;
    size_t packedLength = 0;
    if (packed)
        packedLength = libdeflate_zlib_compress(compressor, buffer, size_t(size), packed.get(),
                                                size_t(size - 1));

    BinaryWriter writer(file);
    if (packedLength > 0) {
        writer.U32(static_cast<uint32_t>(packedLength));
        writer.Write(packed.get(), static_cast<int64_t>(packedLength));
    } else {
        writer.U32(static_cast<uint32_t>(size));
        writer.Write(buffer, size);
    }
    return writer.ok();
}

bool ReadBlock(QIODevice& file, void* buffer, int64_t size, int packing) {
    if (packing == kPackingLzw) return false;
    if (size < 0) return false;
    BinaryReader reader(file);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (packing != kPackingZlib) return reader.Read(bytes, size);

    const uint32_t stored = reader.U32();
    if (!reader.ok()) return false;
    if (int64_t(stored) < size) {
        if (!reader.Need(stored)) return false;
        return InflateFromFile(reader, bytes, size, stored);
    }
    if (!reader.Read(bytes, size)) return false;
    return reader.Skip(int64_t(stored) - size);
}

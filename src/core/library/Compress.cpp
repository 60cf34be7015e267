#include "Compress.h"

#include "BinaryStream.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <zlib.h>

namespace {

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeBytes>;

Bytes AllocateBytes(uint64_t size) {
    return Bytes(
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max<uint64_t>(size, 1)))));
}

bool WriteAll(QIODevice& file, const void* data, int64_t size) {
    BinaryWriter writer(file);
    writer.Write(data, size);
    return writer.ok();
}

// Inflates exactly `stored` bytes of the file into size bytes of the buffer,
// reading the stream in pieces so that no buffer of the stored length is needed.
bool InflateFromFile(BinaryReader& reader, uint8_t* buffer, int64_t size, int64_t stored) {
    constexpr int64_t kPiece = 256 * 1024;
    Bytes input = AllocateBytes(std::min(stored, kPiece));
    if (!input) return false;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    int64_t left = stored;
    int64_t produced = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (left == 0) break; // the stored bytes ended inside the stream
            const int64_t piece = std::min(left, kPiece);
            if (!reader.Read(input.get(), piece)) break;
            left -= piece;
            stream.next_in = input.get();
            stream.avail_in = static_cast<uInt>(piece);
        }
        const int64_t room = size - produced;
        stream.next_out = buffer + produced;
        stream.avail_out = static_cast<uInt>(std::min<int64_t>(room, UINT32_MAX));
        const uInt before = stream.avail_out;
        status = inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END) break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != size) return false;
    // Bytes of the block behind the stream are not part of it: step over them.
    return left == 0 || reader.Skip(left);
}

} // namespace

bool WriteBlock(QIODevice& file, const void* buffer, int64_t size, int packing) {
    if (packing == kPackingLzw) return false;
    if (size < 0 || size > int64_t(UINT32_MAX)) return false;
    if (packing != kPackingZlib) return WriteAll(file, buffer, size);

    // One call into a buffer large enough for any input gives the same stream
    // as trying ever larger buffers would: zlib's output does not depend on
    // the room it was given, only whether it fits.
    const uLong bound = compressBound(static_cast<uLong>(size));
    Bytes packed = AllocateBytes(bound);
    if (!packed) return false;
    uLongf packedLength = bound;
    const bool compressed = size > 0 &&
                            compress(packed.get(), &packedLength, static_cast<const Bytef*>(buffer),
                                     static_cast<uLong>(size)) == Z_OK &&
                            int64_t(packedLength) < size;

    BinaryWriter writer(file);
    if (compressed) {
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

#include "Compress.h"

#include "BinaryStream.h"
#include "TPMemory.h"

#include <QBuffer>
#include <algorithm>
#include <cstdlib>
#include <libdeflate.h>
#include <memory>
#include <sys/mman.h>
#include <system_error>
#include <thread>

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

// A large buffer fresh from the system costs a page fault for every page
// the inflate first writes, each clearing its page on the inflating thread.
// While a buffer is filled a second thread asks for its pages ahead, so the
// inflate finds them ready; pages already there are left as they are.
class PagesAhead {
public:
    PagesAhead(uint8_t* buffer, int64_t size) {
#ifdef MADV_POPULATE_WRITE
        constexpr uintptr_t kPage = 4096;
        constexpr int64_t kWorthIt = int64_t(8) << 20;
        if (size < kWorthIt) return;
        const auto start = (reinterpret_cast<uintptr_t>(buffer) + kPage - 1) & ~(kPage - 1);
        const auto end = (reinterpret_cast<uintptr_t>(buffer) + uint64_t(size)) & ~(kPage - 1);
        try {
            thread_ = std::thread([start, end] {
                madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
            });
        } catch (const std::system_error&) {
            // No thread: the inflate takes the page faults itself.
        }
#else
        (void)buffer;
        (void)size;
#endif
    }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;
    ~PagesAhead() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

// The stored bytes of a block, taken where they are: a buffer in memory
// lends them in place, any other device reads them once into memory of
// their own. The device is left after them.
class StoredBytes {
public:
    bool Take(BinaryReader& reader, int64_t count) {
        if (!reader.Need(count)) return false;
        if (auto* buffer = qobject_cast<QBuffer*>(&reader.Device())) {
            const QByteArray& bytes = buffer->data();
            const int64_t at = buffer->pos();
            if (at >= 0 && count <= int64_t(bytes.size()) - at) {
                data_ = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
                return reader.Seek(at + count);
            }
        }
        owned_ = AllocateBytes(uint64_t(count));
        data_ = owned_.get();
        if (!owned_) return false;
        const PagesAhead pages(owned_.get(), count);
        return reader.Read(owned_.get(), count);
    }
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_ = nullptr;
    Bytes owned_;
};

// Inflates the zlib stream at the start of `stored` bytes of the file into
// exactly size bytes of the buffer; bytes of the block behind the stream
// are not part of it.
bool InflateFromFile(BinaryReader& reader, uint8_t* buffer, int64_t size, int64_t stored) {
    libdeflate_decompressor* decompressor = Decompressor();
    StoredBytes input;
    if (!decompressor || !input.Take(reader, stored)) return false;
    const PagesAhead pages(buffer, size);
    size_t consumed = 0, produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor, input.data(), size_t(stored), buffer, size_t(size), &consumed, &produced);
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
    if (int64_t(stored) < size) return InflateFromFile(reader, bytes, size, stored);
    if (!reader.Read(bytes, size)) return false;
    return reader.Skip(int64_t(stored) - size);
}

#include "Compress.h"

#include "BinaryStream.h"
#include "TPMemory.h"

#include <QBuffer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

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
constexpr int kDeflateLevel = Z_DEFAULT_COMPRESSION;

// A block is deflated in pieces of this many bytes, each on its own, so
// that workers can pack and unpack them side by side. Every piece but the
// last ends in an empty stored block, at a whole byte: the pieces follow
// one another as one zlib stream that any inflater reads. The pieces depend
// on the block's size alone, never on the number of workers, so a file is
// the same byte for byte however many processors wrote it.
constexpr int64_t kPieceSize = int64_t(1) << 20;
// The end of every piece but the last: an empty stored block's lengths.
constexpr uint8_t kPieceEnd[4] = {0x00, 0x00, 0xFF, 0xFF};
// A final empty block of fixed codes, put behind a piece so that it can be
// inflated on its own.
constexpr uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};
constexpr int kZlibHeaderBytes = 2;
constexpr int kZlibCheckBytes = 4;

std::atomic<int> g_workerLimit{0};

int ProcessorsAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return int(std::max(std::thread::hardware_concurrency(), 1u));
}

int Workers(int64_t pieces) {
    const int limit = g_workerLimit.load(std::memory_order_relaxed);
    const int allowed = limit > 0 ? limit : ProcessorsAllowed();
    return int(std::clamp<int64_t>(pieces, 1, allowed));
}

// Runs work() on `count` workers, the calling thread being the first; work
// takes its jobs from a shared counter, so a worker that could not be started
// leaves its share to the others. False when a worker ran out of memory.
template <typename Work> bool OnWorkers(int count, Work work) {
    std::atomic<bool> failed{false};
    auto guarded = [&failed, &work] {
        try {
            work();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    std::vector<std::thread> threads;
    for (int worker = 1; worker < count; ++worker) {
        try {
            threads.emplace_back(guarded);
        } catch (const std::system_error&) {
            break;
        }
    }
    guarded();
    for (std::thread& thread : threads)
        thread.join();
    return !failed;
}

// The two header bytes zlib writes for a stream of the level.
void ZlibHeader(int level, uint8_t header[kZlibHeaderBytes]) {
    const int flags = level == Z_DEFAULT_COMPRESSION || level == 6 ? 2
                      : level < 2                                  ? 0
                      : level < 6                                  ? 1
                                                                   : 3;
    unsigned value = (0x78u << 8) | unsigned(flags << 6);
    value += 31 - value % 31;
    header[0] = uint8_t(value >> 8);
    header[1] = uint8_t(value);
}

struct PackedPiece {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    uLong adler = 1;
};

// One worker's raw deflater, made once for all the pieces it packs.
class PieceDeflater {
public:
    PieceDeflater() {
        ok_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~PieceDeflater() {
        if (ok_) deflateEnd(&stream_);
    }
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    bool Pack(const uint8_t* data, size_t size, bool last, PackedPiece& piece) {
        if (!ok_ || deflateReset(&stream_) != Z_OK) return false;
        // Room for the stored blocks of bytes that do not pack, and for the
        // piece's end.
        const size_t room = deflateBound(&stream_, uLong(size)) + 16;
        if (scratch_.size() < room) scratch_.resize(room);
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = uInt(size);
        stream_.next_out = scratch_.data();
        stream_.avail_out = uInt(room);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (last ? result != Z_STREAM_END
                 : result != Z_OK || stream_.avail_in != 0 || stream_.avail_out == 0)
            return false;
        piece.length = room - stream_.avail_out;
        piece.bytes = std::make_unique_for_overwrite<uint8_t[]>(piece.length);
        std::memcpy(piece.bytes.get(), scratch_.data(), piece.length);
        piece.adler = libdeflate_adler32(1, data, size);
        return true;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
    std::vector<uint8_t> scratch_;
};

int64_t PieceCount(int64_t size) {
    return std::max<int64_t>((size + kPieceSize - 1) / kPieceSize, 1);
}

// The block's bytes as one zlib stream of pieces; false when a piece could
// not be packed.
bool DeflatePieces(const uint8_t* data, int64_t size, std::vector<PackedPiece>& pieces) {
    const int64_t count = PieceCount(size);
    pieces.clear();
    pieces.resize(size_t(count));
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    const bool ran = OnWorkers(Workers(count), [&] {
        PieceDeflater deflater;
        for (int64_t i = next++; i < count && !failed; i = next++) {
            const int64_t at = i * kPieceSize;
            const int64_t length = std::min(kPieceSize, size - at);
            if (!deflater.Pack(data + at, size_t(length), i == count - 1, pieces[size_t(i)]))
                failed = true;
        }
    });
    return ran && !failed;
}

uLong CombinedAdler(const std::vector<PackedPiece>& pieces, int64_t size) {
    uLong adler = 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int64_t at = int64_t(i) * kPieceSize;
        adler = adler32_combine64(adler, pieces[i].adler, std::min(kPieceSize, size - at));
    }
    return adler;
}

// One decompressor per thread, made at first use: its tables are large
// enough that making them for every piece would show.
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
};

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
        if (size < kWorthIt || Workers(2) < 2) return;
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
        return reader.Read(owned_.get(), count);
    }
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_ = nullptr;
    Bytes owned_;
};

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Inflates a stream this program wrote, its pieces on workers side by side.
// The pieces are found by their ends; a stream that is not made of exactly
// the pieces its size gives, or whose pieces do not each inflate alone to
// their share, is left to the whole-stream inflate (false). The check value
// is compared over the whole block.
bool InflatePieces(const uint8_t* stream, int64_t stored, uint8_t* buffer, int64_t size) {
    const int64_t count = PieceCount(size);
    const int workers = Workers(count);
    if (count < 2 || workers < 2 || stored < kZlibHeaderBytes + kZlibCheckBytes) return false;
    // A plain deflate stream without a preset dictionary.
    if ((stream[0] & 0x0F) != Z_DEFLATED || (stream[0] >> 4) > 7 || (stream[1] & 0x20) != 0 ||
        (unsigned(stream[0]) << 8 | stream[1]) % 31 != 0)
        return false;
    const uint8_t* const body = stream + kZlibHeaderBytes;
    const uint8_t* const bodyEnd = stream + stored - kZlibCheckBytes;
    std::vector<const uint8_t*> starts{body};
    for (const uint8_t* at = body; int64_t(starts.size()) <= count;) {
        const void* found = memmem(at, size_t(bodyEnd - at), kPieceEnd, sizeof kPieceEnd);
        if (!found) break;
        at = static_cast<const uint8_t*>(found) + sizeof kPieceEnd;
        starts.push_back(at);
    }
    if (int64_t(starts.size()) != count) return false;
    starts.push_back(bodyEnd);

    std::vector<uLong> adlers(size_t(count), 1);
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    const bool ran = OnWorkers(workers, [&] {
        libdeflate_decompressor* decompressor = Decompressor();
        if (!decompressor) {
            failed = true;
            return;
        }
        std::vector<uint8_t> piece;
        for (int64_t i = next++; i < count && !failed; i = next++) {
            const uint8_t* from = starts[size_t(i)];
            size_t length = size_t(starts[size_t(i) + 1] - from);
            if (i < count - 1) {
                piece.assign(from, from + length);
                piece.insert(piece.end(), std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock));
                from = piece.data();
                length = piece.size();
            }
            uint8_t* to = buffer + i * kPieceSize;
            const size_t produced = size_t(std::min(kPieceSize, size - i * kPieceSize));
            size_t consumed = 0;
            if (libdeflate_deflate_decompress_ex(decompressor, from, length, to, produced,
                                                 &consumed, nullptr) != LIBDEFLATE_SUCCESS ||
                consumed != length) {
                failed = true;
                return;
            }
            adlers[size_t(i)] = libdeflate_adler32(1, to, produced);
        }
    });
    if (!ran || failed) return false;
    uLong adler = 1;
    for (int64_t i = 0; i < count; ++i)
        adler = adler32_combine64(adler, adlers[size_t(i)],
                                  std::min(kPieceSize, size - i * kPieceSize));
    return adler == BigEndian32(bodyEnd);
}

// Inflates the zlib stream at the start of `stored` bytes of the file into
// exactly size bytes of the buffer; bytes of the block behind the stream
// are not part of it.
bool InflateFromFile(BinaryReader& reader, uint8_t* buffer, int64_t size, int64_t stored) {
    StoredBytes input;
    if (!input.Take(reader, stored)) return false;
    if (InflatePieces(input.data(), stored, buffer, size)) return true;
    libdeflate_decompressor* decompressor = Decompressor();
    if (!decompressor) return false;
    const PagesAhead pages(buffer, size);
    size_t consumed = 0, produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor, input.data(), size_t(stored), buffer, size_t(size), &consumed, &produced);
    return result == LIBDEFLATE_SUCCESS && int64_t(produced) == size;
}

} // namespace

void SetBlockWorkers(int count) {
    g_workerLimit.store(std::max(count, 0), std::memory_order_relaxed);
}

bool WriteBlock(QIODevice& file, const void* buffer, int64_t size, int packing) {
    if (packing == kPackingLzw) return false;
    if (size < 0 || size > int64_t(UINT32_MAX)) return false;
    if (packing != kPackingZlib) return WriteAll(file, buffer, size);

    // A stream is kept only when it is shorter than the bytes themselves.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::vector<PackedPiece> pieces;
    if (!DeflatePieces(bytes, size, pieces)) return false;
    int64_t length = kZlibHeaderBytes + kZlibCheckBytes;
    for (const PackedPiece& piece : pieces)
        length += int64_t(piece.length);

    BinaryWriter writer(file);
    if (length >= size) {
        writer.U32(static_cast<uint32_t>(size));
        writer.Write(buffer, size);
        return writer.ok();
    }
    writer.U32(static_cast<uint32_t>(length));
    uint8_t header[kZlibHeaderBytes];
    ZlibHeader(kDeflateLevel, header);
    writer.Write(header, kZlibHeaderBytes);
    for (const PackedPiece& piece : pieces)
        writer.Write(piece.bytes.get(), int64_t(piece.length));
    const uLong adler = CombinedAdler(pieces, size);
    const uint8_t check[kZlibCheckBytes] = {uint8_t(adler >> 24), uint8_t(adler >> 16),
                                            uint8_t(adler >> 8), uint8_t(adler)};
    writer.Write(check, kZlibCheckBytes);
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

#include "Compress.h"

#include "BinaryStream.h"
#include "QuickDeflate.h"
#include "TPMemory.h"
#include "WorkerPool.h"

#include <QBuffer>
#include <algorithm>
#include <atomic>
#include <bit>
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

using Bytes = std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock>;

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

// libdeflate's level that packs these blocks at least as tightly as zlib's
// default, in less time.
constexpr int kDeflateLevel = 7;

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
// takes its jobs from a shared counter, so a worker that is missing leaves
// its share to the others. False when a worker ran out of memory.
template <typename Work> bool OnWorkers(int count, Work work) {
    std::atomic<bool> failed{false};
    auto guarded = [&failed, &work] {
        try {
            work();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    };
    RunOnWorkers(
        count, [](void* context) { (*static_cast<decltype(guarded)*>(context))(); }, &guarded);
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

// The bits of a raw deflate stream, lowest first, as an inflater takes them.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size)
        : data_(data), size_(size), bits_(uint64_t(size) * 8) {}
    // The next count bits, up to 24, left where they are; bits beyond the
    // end read as zeros.
    uint32_t Peek(int count) const {
        const size_t byte = size_t(at_ >> 3);
        uint64_t window = 0;
        if (std::endian::native == std::endian::little && byte + 8 <= size_) {
            std::memcpy(&window, data_ + byte, 8);
        } else {
            for (size_t i = byte; i < std::min(byte + 8, size_); ++i)
                window |= uint64_t(data_[i]) << (8 * (i - byte));
        }
        return uint32_t(window >> (at_ & 7)) & ((1u << count) - 1);
    }
    // False, and nothing taken, when the stream has fewer bits left.
    bool Take(int count, uint32_t& value) {
        if (at_ + uint64_t(count) > bits_) return false;
        value = Peek(count);
        at_ += uint64_t(count);
        return true;
    }
    bool Skip(uint64_t count) {
        if (at_ + count > bits_) return false;
        at_ += count;
        return true;
    }
    void ToByte() { at_ = std::min((at_ + 7) & ~uint64_t(7), bits_); }
    uint64_t At() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t bits_;
    uint64_t at_ = 0;
};

// A canonical Huffman code as deflate gives it: how many codes of each
// length, and the symbols in code order. The short codes, which are nearly
// all of a stream, are also looked up at once by their next bits.
struct HuffmanCode {
    static constexpr int kQuickBits = 10;
    uint16_t count[16] = {};
    uint16_t symbol[288] = {};
    // By the next kQuickBits bits as they come: the length of the code they
    // begin with and its symbol (length << 9 | symbol), 0 for a longer code.
    uint16_t quick[1 << kQuickBits] = {};

    // False for lengths that give more codes than bits allow.
    bool Make(const uint8_t* lengths, int n) {
        std::fill(std::begin(count), std::end(count), uint16_t(0));
        for (int i = 0; i < n; ++i)
            ++count[lengths[i]];
        int left = 1;
        for (int length = 1; length < 16; ++length) {
            left = 2 * left - count[length];
            if (left < 0) return false;
        }
        uint16_t offset[16] = {};
        for (int length = 1; length < 15; ++length)
            offset[length + 1] = uint16_t(offset[length] + count[length]);
        for (int i = 0; i < n; ++i)
            if (lengths[i] != 0) symbol[offset[lengths[i]]++] = uint16_t(i);

        std::fill(std::begin(quick), std::end(quick), uint16_t(0));
        int code = 0, index = 0;
        for (int length = 1; length <= kQuickBits; ++length, code <<= 1) {
            for (int k = 0; k < count[length]; ++k, ++code, ++index) {
                // Codes are sent from their highest bit down.
                int sent = 0;
                for (int bit = 0; bit < length; ++bit)
                    sent |= ((code >> bit) & 1) << (length - 1 - bit);
                for (int next = sent; next < (1 << kQuickBits); next += 1 << length)
                    quick[next] = uint16_t(length << 9 | symbol[index]);
            }
        }
        return true;
    }

    // The next symbol, or -1 for a code that is not there.
    int Decode(BitReader& bits) const {
        const uint16_t known = quick[bits.Peek(kQuickBits)];
        if (known != 0) return bits.Skip(known >> 9) ? known & 0x1FF : -1;
        return DecodeLong(bits);
    }

    // A code longer than the quick ones, bit by bit.
    [[gnu::noinline]] int DecodeLong(BitReader& bits) const {
        int code = 0, first = 0, index = 0;
        for (int length = 1; length < 16; ++length) {
            uint32_t bit = 0;
            if (!bits.Take(1, bit)) return -1;
            code |= int(bit);
            const int n = count[length];
            if (code - n < first) return symbol[index + (code - first)];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }
};

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Walks the symbols of one block of codes up to its end.
bool WalkCodes(BitReader& bits, const HuffmanCode& lengths, const HuffmanCode& distances) {
    for (;;) {
        const int symbol = lengths.Decode(bits);
        if (symbol < 0) return false;
        if (symbol < 256) continue;
        if (symbol == 256) return true;
        uint32_t extra = 0;
        if (symbol - 257 >= 29 || !bits.Take(kLengthExtra[symbol - 257], extra)) return false;
        const int distance = distances.Decode(bits);
        if (distance < 0 || distance >= 30 || !bits.Take(kDistanceExtra[distance], extra))
            return false;
    }
}

bool WalkFixedBlock(BitReader& bits) {
    static const auto codes = [] {
        std::pair<HuffmanCode, HuffmanCode> made;
        uint8_t lengths[288];
        std::fill(lengths, lengths + 144, uint8_t(8));
        std::fill(lengths + 144, lengths + 256, uint8_t(9));
        std::fill(lengths + 256, lengths + 280, uint8_t(7));
        std::fill(lengths + 280, lengths + 288, uint8_t(8));
        made.first.Make(lengths, 288);
        std::fill(lengths, lengths + 30, uint8_t(5));
        made.second.Make(lengths, 30);
        return made;
    }();
    return WalkCodes(bits, codes.first, codes.second);
}

bool WalkDynamicBlock(BitReader& bits) {
    uint32_t lengthCount = 0, distanceCount = 0, codeCount = 0;
    if (!bits.Take(5, lengthCount) || !bits.Take(5, distanceCount) || !bits.Take(4, codeCount))
        return false;
    lengthCount += 257;
    distanceCount += 1;
    codeCount += 4;
    if (lengthCount > 286 || distanceCount > 30) return false;
    constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[320] = {};
    for (uint32_t i = 0; i < codeCount; ++i) {
        uint32_t length = 0;
        if (!bits.Take(3, length)) return false;
        lengths[kOrder[i]] = uint8_t(length);
    }
    HuffmanCode lengthCode;
    if (!lengthCode.Make(lengths, 19)) return false;
    std::fill(std::begin(lengths), std::end(lengths), uint8_t(0));
    for (uint32_t i = 0; i < lengthCount + distanceCount;) {
        const int symbol = lengthCode.Decode(bits);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint32_t repeat = 0;
        uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0 || !bits.Take(2, repeat)) return false;
            value = lengths[i - 1];
            repeat += 3;
        } else if (symbol == 17) {
            if (!bits.Take(3, repeat)) return false;
            repeat += 3;
        } else {
            if (!bits.Take(7, repeat)) return false;
            repeat += 11;
        }
        if (i + repeat > lengthCount + distanceCount) return false;
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }
    if (lengths[256] == 0) return false;
    HuffmanCode lengthSymbols, distanceSymbols;
    return lengthSymbols.Make(lengths, int(lengthCount)) &&
           distanceSymbols.Make(lengths + lengthCount, int(distanceCount)) &&
           WalkCodes(bits, lengthSymbols, distanceSymbols);
}

// Where the last block of a raw deflate stream begins and where its end
// code ends, in bits; false for a stream that is not whole.
bool FindLastBlock(const uint8_t* data, size_t size, uint64_t& start, uint64_t& end) {
    BitReader bits(data, size);
    for (;;) {
        start = bits.At();
        uint32_t last = 0, type = 0;
        if (!bits.Take(1, last) || !bits.Take(2, type)) return false;
        bool walked = false;
        if (type == 0) {
            bits.ToByte();
            uint32_t length = 0, complement = 0;
            walked = bits.Take(16, length) && bits.Take(16, complement) &&
                     length == (~complement & 0xFFFF) && bits.Skip(uint64_t(length) * 8);
        } else if (type == 1) {
            walked = WalkFixedBlock(bits);
        } else if (type == 2) {
            walked = WalkDynamicBlock(bits);
        }
        if (!walked) return false;
        if (last) {
            end = bits.At();
            return true;
        }
    }
}

// Keeps a packed piece.
void KeepPiece(const uint8_t* packed, size_t length, const uint8_t* data, size_t size,
               PackedPiece& piece) {
    piece.length = length;
    piece.bytes = std::make_unique_for_overwrite<uint8_t[]>(length);
    std::memcpy(piece.bytes.get(), packed, length);
    piece.adler = libdeflate_adler32(1, data, size);
}

// zlib's raw deflater, for a piece that libdeflate's could not pack so
// that the next one follows.
class ZlibPieceDeflater {
public:
    ZlibPieceDeflater() {
        ok_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ZlibPieceDeflater() {
        if (ok_) deflateEnd(&stream_);
    }
    ZlibPieceDeflater(const ZlibPieceDeflater&) = delete;
    ZlibPieceDeflater& operator=(const ZlibPieceDeflater&) = delete;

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
        KeepPiece(scratch_.data(), room - stream_.avail_out, data, size, piece);
        return true;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
    std::vector<uint8_t> scratch_;
};

// One worker's deflater, made once for all the pieces it packs. A piece of
// short matches, as a yarn map's are, is packed by the quick deflater, which
// ends it as the stream needs. Any other piece is deflated whole by
// libdeflate, which ends it with a last block; every piece but the block's
// last is then made to go on: its last block loses that mark, and an empty
// stored block brings the stream to a whole byte, as zlib's flush does.
// A piece made to go on, and any of the quick deflater's, is inflated once
// to make sure that it holds its bytes; one that does not is packed by zlib
// instead, which depends on the bytes alone.
class PieceDeflater {
public:
    PieceDeflater()
        : compressor_(libdeflate_alloc_compressor(kDeflateLevel)),
          decompressor_(libdeflate_alloc_decompressor()) {}
    ~PieceDeflater() {
        libdeflate_free_compressor(compressor_);
        libdeflate_free_decompressor(decompressor_);
    }
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    bool Pack(const uint8_t* data, size_t size, bool last, PackedPiece& piece) {
        if (!compressor_ || !decompressor_) return false;
        if (quick_.Suits(data, size)) {
            quickOut_.clear();
            quick_.Pack(data, size, last, quickOut_);
            const size_t length = quickOut_.size();
            quickOut_.resize(length + sizeof kFinalEmptyBlock);
            if (!Holds(quickOut_, length, last, data, size))
                return zlib_.Pack(data, size, last, piece);
            KeepPiece(quickOut_.data(), length, data, size, piece);
            return true;
        }
        const size_t room = libdeflate_deflate_compress_bound(compressor_, size) + 1 +
                            sizeof kPieceEnd + sizeof kFinalEmptyBlock;
        if (scratch_.size() < room) scratch_.resize(room);
        size_t length = libdeflate_deflate_compress(compressor_, data, size, scratch_.data(), room);
        if (length == 0) return false;
        if (!last) {
            length = GoOn(length);
            if (length == 0 || !Holds(scratch_, length, last, data, size))
                return zlib_.Pack(data, size, last, piece);
        }
        KeepPiece(scratch_.data(), length, data, size, piece);
        return true;
    }

private:
    // The piece's new length, or 0 when its blocks could not be walked.
    size_t GoOn(size_t length) {
        uint64_t start = 0, end = 0;
        if (!FindLastBlock(scratch_.data(), length, start, end)) return 0;
        scratch_[start >> 3] = uint8_t(scratch_[start >> 3] & ~(1u << (start & 7)));
        // The stored block's three header bits, all clear, right after the
        // end code; then its lengths at the next whole byte.
        const size_t endByte = size_t(end >> 3);
        scratch_[endByte] = uint8_t(scratch_[endByte] & ((1u << (end & 7)) - 1));
        const size_t header = size_t((end + 3 + 7) / 8);
        std::fill(scratch_.begin() + std::ptrdiff_t(endByte) + 1,
                  scratch_.begin() + std::ptrdiff_t(header), uint8_t(0));
        std::copy(std::begin(kPieceEnd), std::end(kPieceEnd),
                  scratch_.begin() + std::ptrdiff_t(header));
        return header + sizeof kPieceEnd;
    }

    // Whether the piece inflates to the bytes; one that is not the last is
    // closed by a last empty block behind it first, in the packed bytes'
    // room for it.
    bool Holds(std::vector<uint8_t>& packed, size_t length, bool last, const uint8_t* data,
               size_t size) {
        if (!last)
            std::copy(std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock),
                      packed.begin() + std::ptrdiff_t(length));
        const size_t whole = last ? length : length + sizeof kFinalEmptyBlock;
        if (check_.size() < size) check_.resize(size);
        size_t consumed = 0, produced = 0;
        return libdeflate_deflate_decompress_ex(decompressor_, packed.data(), whole, check_.data(),
                                                size, &consumed, &produced) == LIBDEFLATE_SUCCESS &&
               consumed == whole && produced == size && std::memcmp(check_.data(), data, size) == 0;
    }

    libdeflate_compressor* compressor_;
    libdeflate_decompressor* decompressor_;
    std::vector<uint8_t> scratch_;
    std::vector<uint8_t> check_;
    ZlibPieceDeflater zlib_;
    QuickDeflater quick_;
    std::vector<uint8_t> quickOut_;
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

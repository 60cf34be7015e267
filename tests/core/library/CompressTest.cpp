/*
 * Tests WriteBlock and ReadBlock, which in zlib packing store a 32-bit length followed by a zlib
 * stream, or by the raw bytes when packing does not make them shorter. Python, zlib's own
 * functions and libdeflate serve as references for what is written and read. Helpers make
 * repeatable data, and Written and ReadBack run one block through a MemoryFile. Large blocks are
 * packed in 1 MiB pieces by several workers, whose number is set for the whole program through
 * SetBlockWorkers; the later tests require that the bytes do not depend on it.
 */
#include "Compress.h"
#include "BitmapTestSupport.h"

#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

// Repeats every period bytes, so long data packs well. The product wraps to one byte: with i %
// period = 7, 7 * 37 = 259 is stored as 3.
QByteArray Pattern(int size, int period) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i % period) * 37);
    return data;
}

// A fixed seed gives the same bytes on each run, so lengths and failures can be repeated.
QByteArray Noise(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(random.bounded(256));
    return data;
}

QByteArray Written(const QByteArray& data, int packing, bool* ok = nullptr) {
    MemoryFile file;
    const bool written = WriteBlock(file, data.constData(), data.size(), packing);
    if (ok) *ok = written;
    return file.data();
}

// The length field, low byte first. Each char goes through uint8_t, since a signed char of 0xFF
// would spread its sign over the upper bits; the top byte is widened to uint32_t so the shift
// stays out of an int's sign bit.
uint32_t LengthOf(const QByteArray& block) {
    return uint8_t(block[0]) | uint8_t(block[1]) << 8 | uint8_t(block[2]) << 16 |
           uint32_t(uint8_t(block[3])) << 24;
}

QByteArray Le32(uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

bool ReadBack(const QByteArray& stored, qsizetype size, int packing, QByteArray* out,
              qint64* position = nullptr) {
    MemoryFile file(stored);
    // The buffer is filled with 0x55 first, so bytes that the reader fails to write do not pass
    // for expected ones, such as zeros.
    out->fill('\x55', size);
    const bool ok = ReadBlock(file, out->data(), size, packing);
    if (position) *position = file.pos();
    return ok;
}

} // namespace

TEST(CompressTest, ZerosAreStoredAsAZlibStreamThatPythonInflates) {
    const QByteArray zeros(100000, '\0');
    const QByteArray block = Written(zeros, kPackingZlib);
    const uint32_t length = LengthOf(block);
    ASSERT_LT(length, 1000u);
    ASSERT_EQ(block.size(), 4 + int(length));
    // The script drops the four length bytes, and what remains must be a whole zlib stream.
    const ToolResult inflated = RunPython(
        "import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()[4:]))",
        block);
    ASSERT_EQ(inflated.exitCode, 0) << inflated.err.toStdString();
    EXPECT_EQ(inflated.out, zeros);
    QByteArray back;
    ASSERT_TRUE(ReadBack(block, zeros.size(), kPackingZlib, &back));
    EXPECT_EQ(back, zeros);
}

TEST(CompressTest, StreamsDeflatedByPythonAreRead) {
    const QByteArray data = Pattern(50000, 251);
    for (const char* level : {"1", "6", "9"}) {
        const ToolResult deflated = RunPython(
            "import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read(), "
            "int(sys.argv[1])))",
            data, {level});
        ASSERT_EQ(deflated.exitCode, 0);
        QByteArray back;
        qint64 position = 0;
        // The four bytes behind the stream are not counted in the length; the reader must stop
        // before them.
        const QByteArray stored = Le32(uint32_t(deflated.out.size())) + deflated.out + "tail";
        ASSERT_TRUE(ReadBack(stored, data.size(), kPackingZlib, &back, &position)) << level;
        EXPECT_EQ(back, data);
        EXPECT_EQ(position, stored.size() - 4);
    }
}

// Every other reader of the format inflates with zlib: zlib's own
// uncompress reads each stream written, and a stream is kept only when it
// is shorter than the bytes.
TEST(CompressTest, ZlibsUncompressReadsWhatIsWritten) {
    // packs tells whether the stream comes out shorter than the data. For two or three bytes it
    // cannot, as zlib's header and check value alone take six.
    const struct {
        QByteArray data;
        bool packs;
    } cases[] = {{QByteArray(4096, 'a'), true}, {Pattern(10000, 3), true},
                 {Pattern(300000, 200), true},  {Pattern(70001, 4999), true},
                 {Noise(5000, 7), false},       {Noise(3, 1), false},
                 {QByteArray("ab"), false}};
    for (const auto& c : cases) {
        const QByteArray block = Written(c.data, kPackingZlib);
        const uint32_t length = LengthOf(block);
        ASSERT_EQ(block.size(), 4 + qsizetype(length)) << c.data.size();
        if (!c.packs) {
            EXPECT_EQ(block.mid(4), c.data) << c.data.size();
            continue;
        }
        ASSERT_LT(qsizetype(length), c.data.size());
        // The 16 spare bytes let a stream that inflates to a little too much show up as wrong data
        // and not as a full buffer.
        QByteArray inflated(c.data.size() + 16, '\0');
        uLongf inflatedLength = uLongf(inflated.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedLength,
                             reinterpret_cast<const Bytef*>(block.constData()) + 4, length),
                  Z_OK)
            << c.data.size();
        EXPECT_EQ(inflated.left(qsizetype(inflatedLength)), c.data);
    }
}

TEST(CompressTest, RandomBytesAreStoredRawAndReadWithoutZlib) {
    const QByteArray data = Noise(2000, 42);
    const QByteArray block = Written(data, kPackingZlib);
    // A length equal to the size of the data is what tells the reader that the bytes are raw.
    EXPECT_EQ(block, Le32(2000) + data);
    QByteArray back;
    ASSERT_TRUE(ReadBack(block, data.size(), kPackingZlib, &back));
    EXPECT_EQ(back, data);
}

TEST(CompressTest, AStoredLengthAboveTheSizeIsCutAndSkipped) {
    const QByteArray stored = Le32(10) + QByteArray("0123456789") + "next";
    QByteArray back;
    qint64 position = 0;
    // The length 10 is not below the 6 bytes asked for, so the block is raw: six bytes are
    // delivered, four are skipped, and the position ends at 4 + 10 = 14.
    ASSERT_TRUE(ReadBack(stored, 6, kPackingZlib, &back, &position));
    EXPECT_EQ(back, QByteArray("012345"));
    EXPECT_EQ(position, 14);
}

TEST(CompressTest, RawAndLzwPackings) {
    const QByteArray data = Pattern(37, 5);
    bool ok = false;
    EXPECT_EQ(Written(data, kPackingRaw, &ok), data);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Written(data, 7, &ok), data); // any other value is raw too
    EXPECT_TRUE(ok);
    // LZW is refused both ways: nothing is written, and the failed read below leaves the position
    // at 0.
    EXPECT_EQ(Written(data, kPackingLzw, &ok), QByteArray());
    EXPECT_FALSE(ok);
    QByteArray back;
    qint64 position = -1;
    EXPECT_FALSE(ReadBack(data, data.size(), kPackingLzw, &back, &position));
    EXPECT_EQ(position, 0);
    ASSERT_TRUE(ReadBack(data, data.size(), kPackingRaw, &back));
    EXPECT_EQ(back, data);
}

TEST(CompressTest, AnEmptyBlockIsALengthOfZero) {
    EXPECT_EQ(Written(QByteArray(), kPackingZlib), Le32(0));
    QByteArray back;
    EXPECT_TRUE(ReadBack(Le32(0), 0, kPackingZlib, &back));
}

TEST(CompressTest, DamagedBlocksFail) {
    const QByteArray data = Pattern(20000, 13);
    const QByteArray good = Written(data, kPackingZlib);
    const uint32_t length = LengthOf(good);
    QByteArray corrupt = good;
    // Byte 10 lies in the deflate data, behind four length bytes and two of zlib's header. The
    // last byte, changed below, belongs to the Adler-32 value, so there the data still inflates
    // and only the check can fail.
    corrupt[10] = char(corrupt[10] ^ 0x5A);
    QByteArray badCheck = good;
    badCheck[badCheck.size() - 1] = char(badCheck[badCheck.size() - 1] ^ 1);

    // size is the number of bytes asked for. In the case of the raw remainder the 50 bytes wanted
    // are there, but only 10 of the 50 to be skipped are, and this must fail too.
    struct Case {
        const char* what;
        QByteArray stored;
        qsizetype size;
        int packing;
    } cases[] = {
        {"stream cut short", good.left(good.size() - 5), data.size(), kPackingZlib},
        {"length beyond the file", Le32(length + 100) + good.mid(4), data.size() + 1000,
         kPackingZlib},
        {"length field cut short", good.left(3), data.size(), kPackingZlib},
        {"damaged stream", corrupt, data.size(), kPackingZlib},
        {"damaged check value", badCheck, data.size(), kPackingZlib},
        {"inflates to more than the size", good, data.size() - 1, kPackingZlib},
        {"inflates to less than the size", good, data.size() + 1, kPackingZlib},
        {"raw block cut short", Le32(100) + QByteArray(50, 'x'), 100, kPackingZlib},
        {"raw remainder cut short", Le32(100) + QByteArray(60, 'x'), 50, kPackingZlib},
        {"raw bytes cut short", QByteArray(10, 'x'), 11, kPackingRaw},
    };
    for (const Case& c : cases) {
        QByteArray back;
        EXPECT_FALSE(ReadBack(c.stored, c.size, c.packing, &back)) << c.what;
    }
}

// A block is taken in place from a buffer in memory and read whole from a
// file on disk; a canvas-sized block is filled while its pages are asked for
// ahead. Both ways give the same bytes, leave the device after the block and
// refuse the same damage.
TEST(CompressTest, BlocksReadTheSameFromMemoryAndFromDisk) {
    const QByteArray small = Pattern(30000, 97);
    QByteArray large = Pattern(12 << 20, 4093);
    // A changed byte every 65537 bytes keeps the pattern from being a plain repetition through all
    // 12 MiB.
    for (qsizetype i = 0; i < large.size(); i += 65537)
        large[i] = char(i >> 16);
    const QByteArray front("lead");
    const QByteArray tail("next");
    const QByteArray largeBlock = Written(large, kPackingZlib);
    QByteArray damaged = largeBlock;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x21);

    struct Case {
        const char* what;
        QByteArray data;
        QByteArray block;
        bool good;
    } cases[] = {
        {"small stream", small, Written(small, kPackingZlib), true},
        {"canvas-sized stream", large, largeBlock, true},
        {"canvas-sized stream cut short", large, largeBlock.left(largeBlock.size() / 2), false},
        {"canvas-sized stream damaged", large, damaged, false},
    };
    for (const Case& c : cases) {
        // Bad blocks get no tail, so a cut stream really runs into the end of the device and
        // cannot take the tail for its own bytes.
        const QByteArray bytes = front + c.block + (c.good ? tail : QByteArray());
        QTemporaryFile disk;
        ASSERT_TRUE(disk.open());
        ASSERT_EQ(disk.write(bytes), bytes.size());
        MemoryFile memory(bytes);
        for (QIODevice* file : {static_cast<QIODevice*>(&memory), static_cast<QIODevice*>(&disk)}) {
            const char* where = file == &memory ? "memory" : "disk";
            // Reading starts behind four leading bytes, so a reader that took the block to be at
            // position 0 would fail.
            ASSERT_TRUE(file->seek(front.size()));
            QByteArray back(c.data.size(), '\x55');
            const bool read = ReadBlock(*file, back.data(), back.size(), kPackingZlib);
            EXPECT_EQ(read, c.good) << c.what << " from " << where;
            if (!c.good) continue;
            // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes.
            EXPECT_TRUE(back == c.data) << c.what << " from " << where;
            EXPECT_EQ(file->pos(), bytes.size() - tail.size()) << c.what << " from " << where;
            EXPECT_EQ(file->read(4), tail) << c.what << " from " << where;
        }
    }
}

namespace {

// Sets how many workers pack and unpack blocks while it lives.
struct Workers {
    explicit Workers(int count) { SetBlockWorkers(count); }
    // Sets 0 and not the earlier count, so a nested object would not bring back the outer one's
    // count. A copy's destructor would reset the count early, hence no copying.
    ~Workers() { SetBlockWorkers(0); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
};

// A canvas-like block of several megabytes: repeating rows with a little
// noise, and a run of noise with the bytes that end a piece strewn in it,
// which cannot be packed.
QByteArray LargeBlock(bool withMarks) {
    QByteArray data = Pattern(5 << 20, 9973);
    QRandomGenerator random(5);
    for (qsizetype i = 0; i < data.size(); i += 4099)
        data[i] = char(random.bounded(256));
    if (withMarks) {
        const QByteArray noise = Noise(300000, 11);
        data.replace(1500000, noise.size(), noise);
        // The four bytes are the length 0 and its complement 0xFFFF of an empty stored block.
        // Strewn in noise they look like the end of a piece where there is none.
        for (qsizetype i = 1500000; i < 1800000; i += 1000)
            data.replace(i, 4, QByteArray("\0\0\xFF\xFF", 4));
    }
    return data;
}

// The bit at which each deflate block of a raw stream ends, as zlib's
// inflate finds them; empty when the stream does not inflate.
std::vector<uint64_t> BlockEnds(const QByteArray& stream, qsizetype size) {
    z_stream z{};
    // Negative window bits select a raw stream, without zlib's header and check value.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    // size must be at least the inflated length; with a smaller buffer inflate stops before the
    // end of the stream and the result is empty.
    QByteArray out(size, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    std::vector<uint64_t> ends;
    for (;;) {
        const int result = inflate(&z, Z_BLOCK);
        if (result != Z_OK && result != Z_STREAM_END) break;
        // With Z_BLOCK, inflate returns at each block's end and sets bit 128; the low bits count
        // the unused bits of the last byte taken. Ten bytes read with three bits unused give 10 *
        // 8 - 3 = 77. The last block's end also comes with Z_OK, one call before Z_STREAM_END.
        if ((z.data_type & 128) != 0 && result == Z_OK)
            ends.push_back(uint64_t(z.total_in) * 8 - uint64_t(z.data_type & 63));
        if (result == Z_STREAM_END) {
            inflateEnd(&z);
            return ends;
        }
    }
    inflateEnd(&z);
    return {};
}

// The block as the writer is meant to store it, made here on its own: each
// 1 MiB piece packed by libdeflate at level 7; every piece but the last with
// its last block's final mark cleared and, after that block, an empty stored
// block at a whole byte; zlib's header and check value around them.
QByteArray PiecesAsLibdeflatePacksThem(const QByteArray& data) {
    constexpr qsizetype kPiece = 1 << 20;
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(7), libdeflate_free_compressor);
    QByteArray stream("\x78\xDA", 2);
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        const qsizetype size = std::min(kPiece, data.size() - at);
        QByteArray piece(
            qsizetype(libdeflate_deflate_compress_bound(compressor.get(), size_t(size))), '\0');
        piece.resize(qsizetype(libdeflate_deflate_compress(compressor.get(), data.constData() + at,
                                                           size_t(size), piece.data(),
                                                           size_t(piece.size()))));
        if (at + size < data.size()) {
            const std::vector<uint64_t> ends = BlockEnds(piece, size);
            if (ends.empty()) return {};
            // The last block starts where the one before it ends, or at bit 0 when there is just
            // one. Its first bit is the final mark, and bits fill a byte from the lowest: a start
            // at 77 is bit 5 of byte 9.
            const uint64_t lastStart = ends.size() > 1 ? ends[ends.size() - 2] : 0;
            piece[qsizetype(lastStart / 8)] =
                char(uint8_t(piece[qsizetype(lastStart / 8)]) & ~(1u << (lastStart % 8)));
            const uint64_t end = ends.back();
            // Cuts behind the last used bit and clears the rest of that byte: an end at 77 keeps
            // 10 bytes and, with 77 % 8 = 5, the mask 0x1F.
            piece.truncate(qsizetype((end + 7) / 8));
            if (end % 8 != 0)
                piece[piece.size() - 1] =
                    char(uint8_t(piece[piece.size() - 1]) & ((1u << (end % 8)) - 1));
            // An empty stored block opens with three zero bits and then goes on at a whole byte.
            // After 1 to 5 used bits they fit in the current byte; after 6, 7 or a full byte
            // another zero byte is needed.
            if (end % 8 == 0 || end % 8 > 5) piece += '\0';
            piece += QByteArray("\0\0\xFF\xFF", 4);
        }
        stream += piece;
    }
    const uLong adler =
        adler32(1, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    // The check value goes highest byte first, unlike the block's length.
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char(adler >> shift);
    return Le32(uint32_t(stream.size())) + stream;
}

} // namespace

// Large blocks are packed in pieces by several workers: the bytes written do
// not depend on how many, zlib's uncompress reads them, and every number of
// workers reads them back.
TEST(CompressTest, BlocksPackedByWorkersAreTheSameForAnyNumberOfThem) {
    for (const bool withMarks : {false, true}) {
        const QByteArray data = LargeBlock(withMarks);
        QByteArray alone;
        {
            // The scope ends before the loop, so this object's reset to 0 cannot undo a later
            // count.
            Workers one(1);
            alone = Written(data, kPackingZlib);
        }
        ASSERT_LT(qsizetype(LengthOf(alone)), data.size() / 4) << withMarks;
        for (const int count : {2, 3, 8}) {
            Workers workers(count);
            EXPECT_TRUE(Written(data, kPackingZlib) == alone) << count << " " << withMarks;
        }
        QByteArray inflated(data.size(), '\0');
        uLongf inflatedLength = uLongf(inflated.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedLength,
                             reinterpret_cast<const Bytef*>(alone.constData()) + 4,
                             LengthOf(alone)),
                  Z_OK);
        EXPECT_TRUE(inflated == data);
        for (const int count : {1, 4}) {
            Workers workers(count);
            QByteArray back;
            ASSERT_TRUE(ReadBack(alone, data.size(), kPackingZlib, &back)) << count;
            EXPECT_TRUE(back == data) << count << " " << withMarks;
        }
    }
}

// Streams not made of this program's pieces, or pieces that do not hold,
// are read whole, or refused, alike by one worker and by several.
TEST(CompressTest, LargeStreamsOfOtherWritersAndDamagedPiecesReadAsOneStream) {
    const QByteArray data = LargeBlock(false);
    QByteArray zlibStream(qsizetype(compressBound(uLong(data.size()))), '\0');
    uLongf zlibLength = uLongf(zlibStream.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlibStream.data()), &zlibLength,
                       reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())),
              Z_OK);
    zlibStream.truncate(qsizetype(zlibLength));
    const QByteArray pieces = Written(data, kPackingZlib);
    const QByteArray stream = pieces.mid(4);
    QByteArray damagedPiece = pieces;
    damagedPiece[pieces.size() / 3] = char(damagedPiece[pieces.size() / 3] ^ 0x40);
    QByteArray damagedCheck = pieces;
    // The stream ends in the four bytes of the check value, so this change leaves every piece
    // intact.
    damagedCheck[pieces.size() - 2] = char(damagedCheck[pieces.size() - 2] ^ 0x01);

    // In the second case the length counts three bytes that the stream does not use; a good read
    // still has to end behind the whole block, past them.
    const struct {
        const char* what;
        QByteArray block;
        bool good;
    } cases[] = {
        {"zlib's compress", Le32(uint32_t(zlibStream.size())) + zlibStream, true},
        {"bytes behind the stream", Le32(uint32_t(stream.size() + 3)) + stream + "xyz", true},
        {"a piece damaged", damagedPiece, false},
        {"check value damaged", damagedCheck, false},
        {"last piece cut short", pieces.left(pieces.size() - 100), false},
    };
    for (const auto& c : cases) {
        for (const int count : {1, 4}) {
            Workers workers(count);
            QByteArray back;
            qint64 position = 0;
            const bool read = ReadBack(c.block, data.size(), kPackingZlib, &back, &position);
            EXPECT_EQ(read, c.good) << c.what << " with " << count;
            if (!c.good) continue;
            EXPECT_TRUE(back == data) << c.what << " with " << count;
            EXPECT_EQ(position, c.block.size()) << c.what << " with " << count;
        }
    }
}

// Each piece of a block ends in whatever kind of deflate block its last
// bytes pack best as: stored for noise, codes of its own for patterns,
// short runs. However a piece ends, it is libdeflate's own, found and
// made to go on (not left to zlib's deflater), the pieces follow one another
// as one stream that zlib's uncompress reads, and they read back piece by
// piece.
TEST(CompressTest, PiecesEndingInEveryKindOfDeflateBlockFormOneStream) {
    constexpr int kPiece = 1 << 20;
    const QByteArray noise = Noise(400000, 3);
    const QByteArray pattern = Pattern(kPiece, 251);
    const QByteArray zeros(kPiece, '\0');
    const QByteArray tiny = QByteArray("ab").repeated(kPiece / 2);
    const struct {
        const char* what;
        QByteArray tail;
    } tails[] = {{"noise", noise},
                 {"pattern", pattern},
                 {"zeros", zeros},
                 {"a short run", tiny},
                 {"noise and a few letters", noise + QByteArray("abcabcabcabc")},
                 {"noise and a few words", noise + QByteArray("hello world ").repeated(25)}};
    for (const auto& t : tails) {
        // Three whole pieces that end in the tail, and a short last one.
        QByteArray data;
        for (int piece = 0; piece < 3; ++piece) {
            // Each piece gets another period, and its end is overwritten in place, so it stays
            // exactly 1 MiB and the tail stops at the piece's border; a tail may therefore not be
            // longer than a piece. Tails of 1 MiB replace the whole body. With the 12345 bytes
            // added below, four pieces are packed.
            QByteArray body = Pattern(kPiece, 97 + piece);
            body.replace(kPiece - t.tail.size(), t.tail.size(), t.tail);
            data += body;
        }
        data += Pattern(12345, 7);
        QByteArray alone;
        {
            Workers one(1);
            alone = Written(data, kPackingZlib);
        }
        ASSERT_LT(qsizetype(LengthOf(alone)), data.size()) << t.what;
        // The reference is built here from libdeflate's own output. If that fails it is an empty
        // array, which differs from the block and fails here too.
        EXPECT_TRUE(alone == PiecesAsLibdeflatePacksThem(data)) << t.what;
        {
            Workers three(3);
            EXPECT_TRUE(Written(data, kPackingZlib) == alone) << t.what;
        }
        QByteArray inflated(data.size(), '\0');
        uLongf inflatedLength = uLongf(inflated.size());
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflatedLength,
                             reinterpret_cast<const Bytef*>(alone.constData()) + 4,
                             LengthOf(alone)),
                  Z_OK)
            << t.what;
        EXPECT_TRUE(inflated == data) << t.what;
        for (const int count : {1, 4}) {
            Workers workers(count);
            QByteArray back;
            ASSERT_TRUE(ReadBack(alone, data.size(), kPackingZlib, &back)) << t.what << count;
            EXPECT_TRUE(back == data) << t.what << " with " << count;
        }
    }
}

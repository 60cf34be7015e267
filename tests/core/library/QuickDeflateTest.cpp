#include "QuickDeflate.h"
#include "BitmapTestSupport.h"
#include "Compress.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Cells of two bytes as a woven design's yarn maps hold them: a side flag
// that follows the weave and a shade that changes every few cells.
Bytes ShadedCells(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Bytes cells;
    cells.reserve(size_t(width) * size_t(height) * 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool warp = (x + 2 * y) % 5 < 2;
            const uint8_t shade = uint8_t(2 + (x / 3 + y % 4 + (random() % 7 == 0)) % 5);
            cells.push_back(shade);
            cells.push_back(warp ? 0x48 : 0x00);
        }
    }
    return cells;
}

// 20 byte values with counts that grow as Fibonacci's numbers, strewn at
// random, few enough for one block of codes: a Huffman tree of them is 19
// levels deep, beyond deflate's 15.
Bytes SkewedBytes() {
    Bytes bytes;
    uint32_t a = 1, b = 1;
    for (uint8_t value = 0; value < 20; ++value) {
        bytes.insert(bytes.end(), a, uint8_t('A' + value));
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(3));
    return bytes;
}

Bytes Noise(size_t size) {
    std::mt19937 random(9);
    Bytes bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

// The raw deflate stream inflated by zlib; `whole` says whether it ended in
// its final block.
Bytes Inflated(const Bytes& stream, size_t size, bool& whole) {
    z_stream z{};
    Bytes out(size + 64);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_SYNC_FLUSH);
    whole = result == Z_STREAM_END;
    const bool read = (result == Z_OK || result == Z_STREAM_END) && z.avail_in == 0;
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return read ? out : Bytes{};
}

} // namespace

// Whatever the bytes, a piece inflates with zlib to exactly them: the last
// one ends in the final block, any other in an empty stored block at a whole
// byte and nothing after it, so that the next piece follows.
TEST(QuickDeflateTest, PiecesInflateWithZlibToTheirBytes) {
    const std::string words = "the warp and the weft ";
    Bytes text;
    for (int i = 0; i < 3000; ++i)
        text.insert(text.end(), words.begin(), words.end() - i % 5);
    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"shaded cells", ShadedCells(1201, 300, 1)},
        {"deflate's longest codes", SkewedBytes()},
        {"noise", Noise(70001)},
        {"zeros", Bytes(100003, 0)},
        {"words", text},
        {"seven bytes", Bytes{1, 2, 3, 1, 2, 3, 1}},
        {"nothing", Bytes{}},
    };
    QuickDeflater deflater;
    for (const auto& c : cases) {
        for (const bool last : {false, true}) {
            Bytes packed;
            deflater.Pack(c.data.data(), c.data.size(), last, packed);
            bool whole = false;
            EXPECT_EQ(Inflated(packed, c.data.size(), whole), c.data) << c.what << " " << last;
            EXPECT_EQ(whole, last) << c.what;
            if (!last) {
                ASSERT_GE(packed.size(), 4u) << c.what;
                EXPECT_EQ(Bytes(packed.end() - 4, packed.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF}))
                    << c.what;
            }
        }
    }
}

// The deflater takes the pieces whose matches are short, and leaves to the
// one that weighs every match the pieces of long runs and the small ones.
TEST(QuickDeflateTest, SuitsPiecesOfShortMatchesOnly) {
    // A woven picture's rows, repeating every few hundred bytes.
    Bytes repeats(1 << 20);
    for (size_t i = 0; i < repeats.size(); ++i)
        repeats[i] = uint8_t(i % 251 * 37);
    const struct {
        const char* what;
        Bytes data;
        bool suits;
    } cases[] = {
        {"shaded cells", ShadedCells(4801, 110, 2), true},
        {"noise", Noise(1 << 20), true},
        {"a short repeat", repeats, false},
        {"zeros", Bytes(1 << 20, 0), false},
        {"a small piece of shaded cells", ShadedCells(401, 20, 2), false},
    };
    QuickDeflater deflater;
    for (const auto& c : cases)
        EXPECT_EQ(deflater.Suits(c.data.data(), c.data.size()), c.suits) << c.what;
}

// A large block of shaded cells, as a woven design's maps are, is packed in
// pieces by this deflater: the same bytes for any number of workers, no
// larger than zlib's own compress makes them, read by zlib's uncompress and
// read back by one worker or several.
TEST(QuickDeflateTest, LargeBlocksOfShadedCellsPackAsTightlyAsZlib) {
    const Bytes data = ShadedCells(4801, 700, 4);
    std::vector<QByteArray> written;
    for (const int workers : {1, 2, 8}) {
        SetBlockWorkers(workers);
        MemoryFile file;
        EXPECT_TRUE(WriteBlock(file, data.data(), int64_t(data.size()), kPackingZlib));
        SetBlockWorkers(0);
        written.push_back(file.data());
    }
    EXPECT_TRUE(written[1] == written[0]);
    EXPECT_TRUE(written[2] == written[0]);
    const QByteArray stream = written[0].mid(4);

    uLongf zlibLength = compressBound(uLong(data.size()));
    Bytes zlibStream(zlibLength);
    ASSERT_EQ(compress(zlibStream.data(), &zlibLength, data.data(), uLong(data.size())), Z_OK);
    EXPECT_LE(double(stream.size()), 1.05 * double(zlibLength));

    Bytes inflated(data.size());
    uLongf inflatedLength = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &inflatedLength,
                         reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())),
              Z_OK);
    EXPECT_TRUE(inflated == data);
    for (const int workers : {1, 4}) {
        SetBlockWorkers(workers);
        MemoryFile file(written[0]);
        Bytes back(data.size(), 0x55);
        EXPECT_TRUE(ReadBlock(file, back.data(), int64_t(back.size()), kPackingZlib)) << workers;
        SetBlockWorkers(0);
        EXPECT_TRUE(back == data) << workers;
    }
}

// Codes are complete and never longer than deflate allows, however unequal
// the frequencies: counts that grow as Fibonacci's numbers make a Huffman
// tree as deep as there are symbols.
TEST(QuickDeflateTest, CodeLengthsAreCompleteAndWithinTheLimit) {
    std::vector<uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (size_t i = 2; i < fibonacci.size(); ++i)
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    std::vector<uint32_t> even(286, 7);
    const struct {
        const char* what;
        std::vector<uint32_t> freq;
        int maxBits;
    } cases[] = {
        {"Fibonacci's counts, 15 bits", fibonacci, 15},
        {"Fibonacci's counts cut to 19 symbols, 7 bits",
         std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
        {"even counts", even, 15},
        {"one symbol", {0, 0, 5, 0}, 15},
        {"no symbol", {0, 0, 0}, 7},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> freq = c.freq;
        std::vector<uint8_t> length(freq.size());
        MakeCodeLengths(freq.data(), int(freq.size()), c.maxBits, length.data());
        double kraft = 0;
        int coded = 0;
        for (size_t i = 0; i < length.size(); ++i) {
            EXPECT_LE(length[i], c.maxBits) << c.what;
            if (c.freq[i] != 0) {
                EXPECT_GT(length[i], 0) << c.what << " " << i;
            }
            if (length[i] != 0) kraft += std::ldexp(1.0, -length[i]), ++coded;
        }
        EXPECT_EQ(kraft, 1.0) << c.what;
        EXPECT_GE(coded, 2) << c.what;
        // The rarer of two symbols never has the shorter code.
        for (size_t i = 0; i + 1 < length.size(); ++i)
            if (c.freq[i] != 0 && c.freq[i] < c.freq[i + 1]) {
                EXPECT_GE(length[i], length[i + 1]) << c.what << " " << i;
            }
    }
}

#include "Lzw.h"
#include "BitmapTestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Code {
    int value;
    int width;
};

// Packs codes least-significant bit first and frames them in sub-blocks of at
// most blockSize bytes, closed by a zero-length sub-block.
QByteArray Frame(const QByteArray& data, int blockSize = 255) {
    QByteArray framed;
    for (int at = 0; at < data.size(); at += blockSize) {
        const QByteArray piece = data.mid(at, blockSize);
        framed += char(piece.size());
        framed += piece;
    }
    framed += '\0';
    return framed;
}

QByteArray Pack(const std::vector<Code>& codes) {
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    for (const Code& c : codes) {
        bits |= uint32_t(c.value) << count;
        count += c.width;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) data += char(bits & 0xFF);
    return data;
}

QByteArray Decode1(const QByteArray& stream, int capacity, int64_t* result) {
    MemoryFile file(stream);
    QByteArray out(capacity, '\0');
    *result = LZWdecoder_1(file, reinterpret_cast<uint8_t*>(out.data()), capacity, stream.size());
    return *result >= 0 ? out.left(int(*result)) : QByteArray();
}

// The LZW data and colour table of the first picture of a GIF file.
struct GifPicture {
    int codeSize = 0;
    QByteArray colours; // 3 bytes per entry
    int dataOffset = 0; // the first sub-block
};

GifPicture ParseGif(const QByteArray& gif) {
    GifPicture picture;
    const auto byte = [&](int i) { return uint8_t(gif[i]); };
    int at = 6;
    const uint8_t screenFlags = byte(at + 4);
    at += 7;
    if (screenFlags & 0x80) {
        const int entries = 2 << (screenFlags & 7);
        picture.colours = gif.mid(at, 3 * entries);
        at += 3 * entries;
    }
    while (byte(at) == 0x21) { // extensions: label, then sub-blocks
        at += 2;
        while (byte(at) != 0)
            at += byte(at) + 1;
        ++at;
    }
    EXPECT_EQ(byte(at), 0x2C);
    const uint8_t imageFlags = byte(at + 9);
    at += 10;
    if (imageFlags & 0x80) {
        const int entries = 2 << (imageFlags & 7);
        picture.colours = gif.mid(at, 3 * entries);
        at += 3 * entries;
    }
    picture.codeSize = byte(at);
    picture.dataOffset = at + 1;
    return picture;
}

} // namespace

TEST(LzwTest, HandMadeStreams) {
    struct Case {
        const char* what;
        std::vector<Code> codes;
        QByteArray expected;
    } cases[] = {
        {"entry added while decoding", {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}, "ABAB"},
        {"code not yet in the table", {{256, 9}, {65, 9}, {258, 9}, {257, 9}}, "AAA"},
        {"decoding starts cleared", {{65, 9}, {66, 9}, {258, 9}, {257, 9}}, "ABAB"},
        {"clear forgets the previous code",
         {{256, 9}, {65, 9}, {256, 9}, {66, 9}, {258, 9}, {257, 9}},
         "ABBB"},
    };
    for (const Case& c : cases) {
        int64_t result = 0;
        EXPECT_EQ(Decode1(Frame(Pack(c.codes)), 100, &result), c.expected) << c.what;
    }
}

TEST(LzwTest, WidthGrowsWhenTheNextCodeReaches512) {
    std::vector<Code> codes{{256, 9}};
    QByteArray expected;
    for (int i = 0; i < 255; ++i) { // adds 254 entries: the next free code becomes 512
        codes.push_back({i, 9});
        expected += char(i);
    }
    codes.push_back({258, 10}); // "\0\1"
    codes.push_back({511, 10}); // the last 9-bit entry: 253, 254
    codes.push_back({257, 10});
    expected += QByteArray("\0\1", 2) + char(253) + char(254);
    int64_t result = 0;
    EXPECT_EQ(Decode1(Frame(Pack(codes)), 1000, &result), expected);
}

TEST(LzwTest, BadCodesAreBadContent) {
    struct Case {
        const char* what;
        std::vector<Code> codes;
    } cases[] = {
        {"code beyond the table", {{256, 9}, {65, 9}, {300, 9}, {257, 9}}},
        {"unknown code after a clear", {{256, 9}, {258, 9}, {257, 9}}},
        {"unknown code after a second clear", {{256, 9}, {65, 9}, {66, 9}, {256, 9}, {259, 9}}},
    };
    for (const Case& c : cases) {
        int64_t result = 0;
        Decode1(Frame(Pack(c.codes)), 100, &result);
        EXPECT_EQ(result, kLzwBadContent) << c.what;
        MemoryFile file(Frame(Pack(c.codes)));
        uint8_t out[100];
        EXPECT_EQ(LZWdecoder(file, out, 100), kLzwBadContent) << c.what;
    }
}

TEST(LzwTest, OutputIsCutAtTheCapacityAndInputEndsQuietly) {
    int64_t result = 0;
    const QByteArray stream = Frame(Pack({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}));
    EXPECT_EQ(Decode1(stream, 3, &result), QByteArray("ABA"));
    // No end code and no closing sub-block: what was decoded stays.
    EXPECT_EQ(Decode1(Pack({{256, 9}, {65, 9}, {66, 9}}).prepend(char(4)), 10, &result),
              QByteArray("AB"));
}

TEST(LzwTest, StreamWithoutLengthReportsWhatItTook) {
    // The end code in the first sub-block; the rest of it and a second
    // sub-block are skipped up to the closing one: 300 bytes in all.
    QByteArray first = Pack({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}});
    first += QByteArray(255 - first.size(), 'j');
    const QByteArray stream =
        char(255) + first + char(42) + QByteArray(42, 'k') + QByteArray(1, '\0');
    ASSERT_EQ(stream.size(), 300);
    MemoryFile file(stream + QByteArray(5000, 'z'));
    uint8_t out[16];
    int64_t produced = 0;
    EXPECT_EQ(LZWdecoder(file, out, 16, &produced), 300);
    EXPECT_EQ(produced, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 4), QByteArray("ABAB"));
    EXPECT_EQ(file.pos(), 300);
}

TEST(LzwTest, DecodesGifStreamsWrittenByImageMagick) {
    // Two pictures: noise (the table fills and is cleared) and smooth bands.
    QRandomGenerator random(5);
    QByteArray noise(160 * 120, '\0');
    for (char& c : noise)
        c = char(random.bounded(256));
    QByteArray bands(300 * 200, '\0');
    for (int i = 0; i < bands.size(); ++i)
        bands[i] = char(((i % 300) / 2 + (i / 300) / 3) & 0xFF);
    const struct {
        QByteArray gray;
        int width, height;
    } pictures[] = {{noise, 160, 120}, {bands, 300, 200}};

    for (const auto& p : pictures) {
        const ToolResult gif = RunTool("convert",
                                       {"-size", QString("%1x%2").arg(p.width).arg(p.height),
                                        "-depth", "8", "gray:-", "-interlace", "none", "gif:-"},
                                       p.gray);
        ASSERT_EQ(gif.exitCode, 0) << gif.err.toStdString();
        const GifPicture picture = ParseGif(gif.out);
        ASSERT_EQ(picture.codeSize, 8);
        const int64_t size = int64_t(p.width) * p.height;

        MemoryFile file(gif.out);
        file.seek(picture.dataOffset);
        QByteArray indexes(int(size), '\0');
        int64_t produced = 0;
        const int64_t taken =
            LZWdecoder(file, reinterpret_cast<uint8_t*>(indexes.data()), size, &produced);
        ASSERT_EQ(produced, size);
        // The picture's data ends with its closing sub-block; the trailer follows.
        EXPECT_EQ(picture.dataOffset + taken, gif.out.size() - 1);
        EXPECT_EQ(file.pos(), gif.out.size() - 1);

        // The writer may have reduced the colours: compare with its own reading.
        const ToolResult reference =
            RunTool("convert", {"gif:-", "-depth", "8", "gray:-"}, gif.out);
        ASSERT_EQ(reference.out.size(), size);
        QByteArray gray(int(size), '\0');
        for (int i = 0; i < size; ++i)
            gray[i] = picture.colours[3 * uint8_t(indexes[i])];
        EXPECT_EQ(gray, reference.out);

        file.seek(picture.dataOffset);
        EXPECT_EQ(LZWdecoder_1(file, reinterpret_cast<uint8_t*>(indexes.data()), size, taken),
                  size);
        EXPECT_EQ(file.pos(), picture.dataOffset + taken);
    }
}

TEST(LzwTest, MostOutputBoundsTheDensestStream) {
    // Each code names the entry the one before it just made: the n-th code
    // stands for n bytes, the most any stream can do, through every width up
    // to a full table, then the longest entry again and again.
    std::vector<Code> codes = {{256, 9}, {0, 9}};
    int width = 9;
    for (int code = 258; code < 4096; ++code) {
        codes.push_back({code, width});
        if (code + 1 >= (1 << width) && width < 12) ++width;
    }
    for (int i = 0; i < 50; ++i)
        codes.push_back({4095, 12});
    codes.push_back({257, 12});
    const QByteArray stream = Frame(Pack(codes));
    const int64_t expected = 3839 * 3840 / 2 + 50 * 3839;
    std::vector<uint8_t> out(size_t(expected + 10));
    MemoryFile file(stream);
    int64_t produced = 0;
    ASSERT_GT(LZWdecoder(file, out.data(), int64_t(out.size()), &produced), 0);
    EXPECT_EQ(produced, expected);
    EXPECT_GE(LzwMostOutput(stream.size()), produced);
    EXPECT_LT(LzwMostOutput(stream.size()), 16 * produced); // a bound, not a guess
    EXPECT_EQ(LzwMostOutput(0), 0);
    EXPECT_EQ(LzwMostOutput(-5), 0);
}

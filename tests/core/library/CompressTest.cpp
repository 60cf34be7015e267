#include "Compress.h"
#include "BitmapTestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray Pattern(int size, int period) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i % period) * 37);
    return data;
}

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

// The stored block of the old writer: compress tried with a quarter, a third,
// half and the whole size as room, raw when none fits below the size.
QByteArray OldWriterBlock(const QByteArray& data) {
    const uLong size = data.size();
    for (uLong room : {size / 4, size / 3, size / 2, size}) {
        QByteArray out(int(room), '\0');
        uLongf length = room;
        if (room > 0 && compress(reinterpret_cast<Bytef*>(out.data()), &length,
                                 reinterpret_cast<const Bytef*>(data.constData()), size) == Z_OK) {
            if (length < size) return Le32(uint32_t(length)) + out.left(int(length));
            break;
        }
    }
    return Le32(uint32_t(size)) + data;
}

bool ReadBack(const QByteArray& stored, qsizetype size, int packing, QByteArray* out,
              qint64* position = nullptr) {
    MemoryFile file(stored);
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
        const QByteArray stored = Le32(uint32_t(deflated.out.size())) + deflated.out + "tail";
        ASSERT_TRUE(ReadBack(stored, data.size(), kPackingZlib, &back, &position)) << level;
        EXPECT_EQ(back, data);
        EXPECT_EQ(position, stored.size() - 4);
    }
}

TEST(CompressTest, OneCallGivesTheOldWritersBytes) {
    const QByteArray inputs[] = {QByteArray(4096, 'a'), Pattern(10000, 3), Pattern(10000, 200),
                                 Noise(5000, 7),        Noise(3, 1),       QByteArray("ab")};
    for (const QByteArray& data : inputs) {
        const QByteArray block = Written(data, kPackingZlib);
        EXPECT_EQ(block, OldWriterBlock(data)) << data.size();
        const ToolResult python = RunPython(
            "import sys, zlib; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))",
            data);
        if (int(LengthOf(block)) < data.size()) {
            EXPECT_EQ(block.mid(4), python.out);
        }
    }
}

TEST(CompressTest, RandomBytesAreStoredRawAndReadWithoutZlib) {
    const QByteArray data = Noise(2000, 42);
    const QByteArray block = Written(data, kPackingZlib);
    EXPECT_EQ(block, Le32(2000) + data);
    QByteArray back;
    ASSERT_TRUE(ReadBack(block, data.size(), kPackingZlib, &back));
    EXPECT_EQ(back, data);
}

TEST(CompressTest, AStoredLengthAboveTheSizeIsCutAndSkipped) {
    const QByteArray stored = Le32(10) + QByteArray("0123456789") + "next";
    QByteArray back;
    qint64 position = 0;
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
    corrupt[10] = char(corrupt[10] ^ 0x5A);
    QByteArray badCheck = good;
    badCheck[badCheck.size() - 1] = char(badCheck[badCheck.size() - 1] ^ 1);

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

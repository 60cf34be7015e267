/*
 * Turns numbers and texts into little-endian bytes and back, over a QIODevice or, for reading
 * only, a block of memory. Field reads end in Read, which serves memory directly and leaves the
 * rest to ReadChecked; that one has Need weigh the count against Remaining before a byte is moved.
 * The writer's fields all end in Write. A failed step clears ok_, and since nothing here sets it
 * again, later reads give zeros or empty values.
 */
#include "BinaryStream.h"

#include "CodePage.h"

#include <QIODevice>
#include <cmath>
#include <cstring>
#include <limits>

// With the single answer true, the first call returns true and moves next_ to 1; a second returns
// false and moves it to 2, which no longer equals the number of answers.
bool OptionalParts::Take() {
    if (next_ < answers_.size()) return answers_[next_++];
    // Counted, so that AllAsked tells a read that asked for more.
    ++next_;
    return false;
}

BinaryReader::BinaryReader(QIODevice& device) : device_(&device) {
    if (!device_->isOpen() || !device_->isReadable()) ok_ = false;
}

BinaryReader::BinaryReader(const char* bytes, int64_t size, int64_t pos)
    : memory_(bytes), memorySize_(size), memoryPos_(pos) {
    // A position equal to the size is accepted and leaves nothing to read, while a null block
    // fails even with size 0.
    if (!bytes || size < 0 || pos < 0 || pos > size) ok_ = false;
}

int64_t BinaryReader::Remaining() const {
    if (!ok_) return 0;
    if (!device_) return memorySize_ - memoryPos_;
    // A sequential device has no size to measure against, so only bytes that have already arrived
    // count, and asking for more than those fails the reader.
    if (device_->isSequential()) return device_->bytesAvailable();
    const int64_t left = device_->size() - device_->pos();
    return left > 0 ? left : 0;
}

int64_t BinaryReader::Pos() const {
    return device_ ? device_->pos() : memoryPos_;
}

bool BinaryReader::Seek(int64_t pos) {
    if (!ok_) return false;
    if (!device_) {
        if (pos < 0 || pos > memorySize_) {
            ok_ = false;
            return false;
        }
        memoryPos_ = pos;
        return true;
    }
    // Some devices accept a seek beyond their end, so the size is tested first. Landing exactly on
    // the end is allowed.
    if (pos < 0 || (!device_->isSequential() && pos > device_->size()) || !device_->seek(pos)) {
        ok_ = false;
        return false;
    }
    return true;
}

bool BinaryReader::Skip(int64_t count) {
    if (!Need(count)) return false;
    // A sequential device cannot seek, so the bytes are read and dropped instead.
    if (device_ && device_->isSequential()) {
        const QByteArray skipped = device_->read(count);
        if (skipped.size() != count) ok_ = false;
        return ok_;
    }
    return Seek(Pos() + count);
}

bool BinaryReader::Need(int64_t count) {
    if (!ok_) return false;
    if (count < 0 || count > Remaining()) {
        ok_ = false;
        return false;
    }
    return true;
}

bool BinaryReader::ReadChecked(void* target, int64_t count) {
    if (!Need(count)) {
        // The target is zeroed so that a caller who ignores the result still sees defined values.
        // A negative count leaves it untouched.
        if (count > 0) std::memset(target, 0, static_cast<size_t>(count));
        return false;
    }
    if (count == 0) return true;
    if (!device_) {
        std::memcpy(target, memory_ + memoryPos_, static_cast<size_t>(count));
        memoryPos_ += count;
        return true;
    }
    if (device_->read(static_cast<char*>(target), count) != count) {
        ok_ = false;
        // A short read may have filled part of the target, which is cleared so that no half-read
        // value gets out.
        std::memset(target, 0, static_cast<size_t>(count));
        return false;
    }
    return true;
}

float BinaryReader::F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double BinaryReader::F64() {
    const uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

double BinaryReader::F80() {
    uint8_t b[10] = {};
    if (!Read(b, 10)) return 0.0;
    const uint64_t mantissa = [&] {
        uint64_t m = 0;
        for (int i = 7; i >= 0; --i)
            m = (m << 8) | b[i];
        return m;
    }();
    const int exponent = ((b[9] & 0x7F) << 8) | b[8];
    const bool negative = (b[9] & 0x80) != 0;
    double v;
    // The mantissa holds its own integer bit at the top, so it is scaled down by 63 places besides
    // the exponent's bias of 16383. 1.0 is stored as mantissa 2^63 with exponent 16383, and 2^63 *
    // 2^-63 gives 1. At exponent 0x7FFF, shifting that top bit out leaves zero for infinity and
    // something else for NaN.
    if (exponent == 0 && mantissa == 0)
        v = 0.0;
    else if (exponent == 0x7FFF)
        v = mantissa << 1 ? std::numeric_limits<double>::quiet_NaN()
                          : std::numeric_limits<double>::infinity();
    else
        v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -v : v;
}

QByteArray BinaryReader::Bytes(int64_t count) {
    if (!Need(count)) return {};
    QByteArray data(static_cast<qsizetype>(count), Qt::Uninitialized);
    if (!Read(data.data(), count)) return {};
    return data;
}

QString BinaryReader::Utf16Units(int64_t count) {
    // What is left is halved rather than count doubled, because count * 2 could overflow for a
    // huge count.
    if (count < 0 || count > Remaining() / 2) {
        ok_ = false;
        return {};
    }
    const QByteArray raw = Bytes(count * 2);
    if (!ok_) return {};
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.constData());
    for (qsizetype i = 0; i < count; ++i)
        text[i] = QChar(static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return text;
}

QString BinaryReader::Utf16Text() {
    const int32_t count = I32();
    if (!ok_) return {};
    return Utf16Units(count);
}

QString BinaryReader::AnsiText(int64_t count) {
    const QByteArray raw = Bytes(count);
    return ok_ ? AnsiToText(raw) : QString();
}

BinaryWriter::BinaryWriter(QIODevice& device) : device_(device) {
    if (!device_.isOpen() || !device_.isWritable()) ok_ = false;
}

int64_t BinaryWriter::Pos() const {
    return device_.pos();
}

bool BinaryWriter::Seek(int64_t pos) {
    if (!ok_ || pos < 0 || !device_.seek(pos)) ok_ = false;
    return ok_;
}

void BinaryWriter::Write(const void* source, int64_t count) {
    // An empty or negative count is ignored without failing the writer, whereas a short write
    // fails it.
    if (!ok_ || count <= 0) return;
    if (device_.write(static_cast<const char*>(source), count) != count) ok_ = false;
}

void BinaryWriter::U8(uint8_t v) {
    Write(&v, 1);
}

void BinaryWriter::U16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void BinaryWriter::U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

void BinaryWriter::U64(uint64_t v) {
    // The low half goes first, the order in which the reader's U64 takes the two halves back.
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

void BinaryWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void BinaryWriter::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
}

void BinaryWriter::F80(double v) {
    // A zero of either sign matches none of the branches below and is written as these ten zero
    // bytes.
    uint8_t b[10] = {};
    if (v != 0.0 && std::isfinite(v)) {
        const bool negative = std::signbit(v);
        int exp = 0;
        const double m = std::frexp(std::fabs(v), &exp); // m in [0.5, 1)
        // Scaling by 2^64 puts the leading 1 in the top bit. For 1.0, frexp gives m = 0.5 and exp
        // = 1, so the mantissa is 2^63 and the biased exponent 1 - 1 + 16383 = 16383.
        const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
        const int biased = exp - 1 + 16383;
        for (int i = 0; i < 8; ++i)
            b[i] = uint8_t(mantissa >> (8 * i));
        b[8] = uint8_t(biased);
        b[9] = uint8_t(((biased >> 8) & 0x7F) | (negative ? 0x80 : 0));
    } else if (std::isinf(v)) {
        b[7] = 0x80;
        b[8] = 0xFF;
        b[9] = uint8_t(0x7F | (v < 0 ? 0x80 : 0));
    } else if (std::isnan(v)) {
        // The bit below the integer bit is set too; without it F80 of the reader would take the
        // value for infinity.
        b[7] = 0xC0;
        b[8] = 0xFF;
        b[9] = 0x7F;
    }
    Write(b, 10);
}

void BinaryWriter::Bytes(const QByteArray& bytes) {
    Write(bytes.constData(), bytes.size());
}

void BinaryWriter::Utf16Units(const QString& text) {
    QByteArray raw(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        raw[2 * i] = char(u & 0xFF);
        raw[2 * i + 1] = char(u >> 8);
    }
    Bytes(raw);
}

void BinaryWriter::Utf16Text(const QString& text) {
    I32(static_cast<int32_t>(text.size()));
    Utf16Units(text);
}

int64_t BinaryWriter::AnsiText(const QString& text) {
    // The length returned is that of the converted bytes, which can exceed text.size(): a Hangul
    // syllable is one UTF-16 unit but two bytes in CP949.
    const QByteArray raw = TextToAnsi(text);
    Bytes(raw);
    return raw.size();
}

#pragma once
// The one little-endian reader and writer of the program's binary formats.
// Both are sticky: after the first failure every later call does nothing and
// ok() stays false, so a reader checks ok() where it matters instead of after
// every field. The reader never reads past the end and checks every length
// against what is left before anything is allocated.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

class QIODevice;

// Some formats hold optional parts that only what follows them tells apart
// from the next field. A read given the answers, chosen beforehand by
// looking at the whole stream, asks Take() at each such part in turn.
class OptionalParts {
public:
    // Parts beyond the answers are not taken.
    explicit OptionalParts(std::vector<bool> answers = {}) : answers_(std::move(answers)) {}
    bool Take();
    // Whether the read asked about exactly the parts it was given answers for.
    bool AllAsked() const { return next_ == answers_.size(); }

private:
    std::vector<bool> answers_;
    size_t next_ = 0;
};

class BinaryReader {
public:
    explicit BinaryReader(QIODevice& device);
    // Reads bytes already in memory from pos on, with the same checks and
    // positions as a device holding them; no device behind it.
    BinaryReader(const char* bytes, int64_t size, int64_t pos);

    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }
    // Bytes left between the position and the end (0 after a failure).
    int64_t Remaining() const;
    int64_t Pos() const;
    bool Seek(int64_t pos);
    bool Skip(int64_t count);
    // False, and the reader failed, when fewer than count bytes are left.
    bool Need(int64_t count);

    uint8_t U8() {
        uint8_t b[1] = {0};
        Read(b, 1);
        return b[0];
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() {
        uint8_t b[2] = {0, 0};
        Read(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        uint8_t b[4] = {0, 0, 0, 0};
        Read(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
               (uint32_t(b[3]) << 24);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() {
        const uint64_t lo = U32();
        const uint64_t hi = U32();
        return lo | (hi << 32);
    }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32();
    double F64();
    // An 80-bit extended real, returned as double.
    double F80();
    bool Bool() { return U8() != 0; }
    // Exactly count bytes, or an empty array and a failed reader.
    QByteArray Bytes(int64_t count);
    // Bytes in memory take the short way here: the palettes' many small
    // fields are read one by one.
    bool Read(void* target, int64_t count) {
        if (!device_ && ok_ && count >= 0 && count <= memorySize_ - memoryPos_) {
            std::memcpy(target, memory_ + memoryPos_, static_cast<size_t>(count));
            memoryPos_ += count;
            return true;
        }
        return ReadChecked(target, count);
    }
    // A text counted in UTF-16 units: a signed 32-bit count, then the units.
    // A negative count or one beyond what is left fails the reader.
    QString Utf16Text();
    // count UTF-16 units with no count in front.
    QString Utf16Units(int64_t count);
    // An 8-bit text of count bytes in the system code page.
    QString AnsiText(int64_t count);

    // The device read; only for a reader made over one.
    QIODevice& Device() { return *device_; }

    // The answers for the optional parts of this read; none when null.
    void SetOptionalParts(OptionalParts* parts) { parts_ = parts; }
    OptionalParts* Parts() const { return parts_; }

private:
    bool ReadChecked(void* target, int64_t count);

    QIODevice* device_ = nullptr;
    const char* memory_ = nullptr;
    int64_t memorySize_ = 0;
    int64_t memoryPos_ = 0;
    bool ok_ = true;
    OptionalParts* parts_ = nullptr;
};

class BinaryWriter {
public:
    explicit BinaryWriter(QIODevice& device);

    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }
    int64_t Pos() const;
    bool Seek(int64_t pos);

    void U8(uint8_t v);
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v);
    void F64(double v);
    void F80(double v);
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Bytes(const QByteArray& bytes);
    void Write(const void* source, int64_t count);
    // A signed 32-bit count of UTF-16 units, then the units.
    void Utf16Text(const QString& text);
    // The UTF-16 units alone.
    void Utf16Units(const QString& text);
    // The text in the system code page, without a count; returns its length.
    int64_t AnsiText(const QString& text);

    QIODevice& Device() { return device_; }

private:
    QIODevice& device_;
    bool ok_ = true;
};

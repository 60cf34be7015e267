/*
 * Decodes LZW streams from a device into a caller's buffer. LzwInput takes bytes through a
 * read-ahead buffer and strips the sub-block framing; Decode collects the data bytes into codes,
 * rebuilds the string table as it goes and writes each code's string, cut at the capacity. The two
 * entry points differ in how they bound the input: LZWdecoder reads ahead freely and afterwards
 * seeks back to the end of the bytes really taken, while LZWdecoder_1 caps the reading at a given
 * length. LzwMostOutput bounds the output from the input size alone.
 */
#include "Lzw.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kTableSize = 4096;
constexpr int kMaxWidth = 12;

// Bytes of the stream through a 4096-byte buffer, counted as they are taken.
class LzwInput {
public:
    LzwInput(QIODevice& file, int64_t limit) : file_(file), limit_(limit) {}

    // taken_ moves only for bytes handed out, so it can trail read_ by up to a buffer; LZWdecoder
    // needs that difference to place the file.
    bool NextByte(uint8_t& b) {
        if (pos_ == fill_ && !Refill()) return false;
        b = buffer_[pos_++];
        ++taken_;
        return true;
    }
    // The next data byte of the sub-blocks; false at the closing sub-block
    // or when the input ran out.
    bool NextDataByte(uint8_t& b) {
        if (ended_) return false;
        if (subLeft_ == 0) {
            uint8_t length = 0;
            if (!NextByte(length) || length == 0) {
                ended_ = true;
                return false;
            }
            subLeft_ = length;
        }
        if (!NextByte(b)) {
            ended_ = true;
            return false;
        }
        --subLeft_;
        return true;
    }
    // After the end code: the rest of the current sub-block, then whole
    // sub-blocks up to and including the closing one.
    void Drain() {
        uint8_t b;
        while (subLeft_ > 0 && NextByte(b))
            --subLeft_;
        subLeft_ = 0;
        while (!ended_) {
            uint8_t length = 0;
            if (!NextByte(length) || length == 0) break;
            for (int i = 0; i < length; ++i)
                if (!NextByte(b)) break;
        }
        ended_ = true;
    }
    int64_t Taken() const { return taken_; }

private:
    bool Refill() {
        int64_t want = sizeof(buffer_);
        // With a stored length the last read is shortened, so the read-ahead cannot run into what
        // follows the stream.
        if (limit_ >= 0) want = std::min(want, limit_ - read_);
        if (want <= 0) return false;
        const int64_t got = file_.read(reinterpret_cast<char*>(buffer_), want);
        if (got <= 0) return false;
        read_ += got;
        pos_ = 0;
        fill_ = static_cast<int>(got);
        return true;
    }

    QIODevice& file_;
    int64_t limit_;     // -1: no stored length
    int64_t read_ = 0;  // bytes read from the file
    int64_t taken_ = 0; // bytes taken out of the buffer
    uint8_t buffer_[4096];
    int pos_ = 0;
    int fill_ = 0;
    int subLeft_ = 0;
    bool ended_ = false;
};

struct LzwResult {
    int64_t produced = 0;
    bool bad = false;
};

LzwResult Decode(LzwInput& in, uint8_t* output, int64_t capacity) {
    std::vector<int16_t> prefix(kTableSize, -1);
    std::vector<uint8_t> suffix(kTableSize, 0);
    std::vector<uint8_t> first(kTableSize, 0);
    for (int i = 0; i < 256; ++i) {
        suffix[i] = static_cast<uint8_t>(i);
        first[i] = static_cast<uint8_t>(i);
    }
    uint8_t stack[kTableSize];

    int next = kFirstFree;
    int width = 9;
    int limit = 512;
    int previous = -1;
    uint32_t bits = 0;
    int bitCount = 0;
    LzwResult result;

    // Enters string p followed by symbol. A full table takes no more entries until a clear code.
    // The width grows as soon as the next free code needs it: after entry 511, next is 512 and
    // codes are read with 10 bits.
    auto add = [&](int p, uint8_t symbol) {
        if (next >= kTableSize) return;
        prefix[next] = static_cast<int16_t>(p);
        suffix[next] = symbol;
        first[next] = first[p];
        ++next;
        if (next >= limit && width < kMaxWidth) {
            ++width;
            limit *= 2;
        }
    };

    for (;;) {
        while (bitCount < width) {
            uint8_t b;
            if (!in.NextDataByte(b)) return result; // input ran out: decoding ends
            bits |= uint32_t(b) << bitCount;
            bitCount += 8;
        }
        const int code = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;

        if (code == kClearCode) {
            next = kFirstFree;
            width = 9;
            limit = 512;
            previous = -1;
            continue;
        }
        if (code == kEndCode) {
            in.Drain();
            return result;
        }
        const bool known = code < 256 || (code >= kFirstFree && code < next);
        if (known) {
            if (previous >= 0) add(previous, first[code]);
        } else if (code == next && previous >= 0) {
            // The code names the entry about to be made: the previous string plus its own first
            // byte. After a clear, codes 65 and 258 give 65, then 65 65.
            add(previous, first[previous]);
        } else {
            // Beyond the table, or not yet known with nothing before it.
            result.bad = true;
            return result;
        }

        int depth = 0;
        // Walks from the last byte of the string to the first and stops at a literal, whose prefix
        // is -1; the copy below therefore reads the stack backwards.
        for (int c = code; c >= 0; c = prefix[c])
            stack[depth++] = suffix[c];
        const int64_t room = capacity - result.produced;
        const int64_t count = std::min<int64_t>(depth, std::max<int64_t>(room, 0));
        for (int64_t i = 0; i < count; ++i)
            output[result.produced + i] = stack[depth - 1 - i];
        result.produced += count;
        previous = code;
    }
}

} // namespace

int64_t LZWdecoder(QIODevice& file, uint8_t* output, int64_t capacity, int64_t* produced) {
    const int64_t start = file.pos();
    LzwInput in(file, -1);
    const LzwResult result = Decode(in, output, capacity);
    if (produced) *produced = result.produced;
    if (result.bad) return kLzwBadContent;
    if (!file.isSequential()) file.seek(start + in.Taken());
    return in.Taken();
}

int64_t LZWdecoder_1(QIODevice& file, uint8_t* output, int64_t capacity, int64_t length) {
    if (length < 0) return kLzwBadContent;
    LzwInput in(file, length);
    const LzwResult result = Decode(in, output, capacity);
    return result.bad ? kLzwBadContent : result.produced;
}

int64_t LzwMostOutput(int64_t inputBytes) {
    if (inputBytes <= 0) return 0;
    // For example, 9 bytes hold at most 8 codes, which give at most 1 + 2 + ... + 8 = 36 bytes.
    // Past 4096 codes, each further one adds 4096.
    const int64_t codes = inputBytes * 8 / 9;
    if (codes <= kTableSize) return codes * (codes + 1) / 2;
    return int64_t(kTableSize) * (kTableSize + 1) / 2 + (codes - kTableSize) * kTableSize;
}

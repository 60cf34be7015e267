#include "QuickDeflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kWindow = 32768;
constexpr uint32_t kMinMatch = 8;
constexpr uint32_t kMaxMatch = 258;
// How many earlier places with the same next bytes are tried, and the
// match that ends the search at once.
constexpr int kSearchDepth = 24;
constexpr uint32_t kNiceMatch = 128;
constexpr int kHashBits = 16;
// Symbols coded with one set of codes: enough for the codes to pay for
// themselves, few enough to follow the bytes as they change.
constexpr size_t kBlockSymbols = size_t(1) << 15;
// The bytes at the start of a piece that tell its kind, and the mean match
// above which a piece is left to the deflater that weighs every match.
constexpr uint32_t kProbeBytes = 32768;
constexpr uint32_t kLongMatches = 64;

constexpr int kLiteralCodes = 286;
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 19;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxLengthCodeBits = 7;
constexpr uint8_t kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

uint64_t Load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint32_t Hash(const uint8_t* p) {
    return uint32_t((Load64(p) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t length = 0;
    while (length + 8 <= limit) {
        const uint64_t diff = Load64(a + length) ^ Load64(b + length);
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return length + uint32_t(std::countr_zero(diff) >> 3);
            break;
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

// A symbol as kept until its block is coded: a literal byte, or a match's
// length above 16 bits and its distance below.
uint32_t Literal(uint8_t byte) {
    return byte;
}
uint32_t Match(uint32_t length, uint32_t distance) {
    return length << 16 | distance;
}

// Deflate's code for a match length (3..258), its extra bits and their value.
struct Coded {
    int code;
    int extraBits;
    uint32_t extra;
};

Coded LengthCode(uint32_t length) {
    if (length == kMaxMatch) return {285, 0, 0};
    const uint32_t x = length - 3;
    if (x < 8) return {257 + int(x), 0, 0};
    const int top = std::bit_width(x) - 1;
    return {257 + 4 * (top - 1) + int((x >> (top - 2)) & 3), top - 2, x & ((1u << (top - 2)) - 1)};
}

Coded DistanceCode(uint32_t distance) {
    const uint32_t x = distance - 1;
    if (x < 4) return {int(x), 0, 0};
    const int top = std::bit_width(x) - 1;
    return {2 * top + int((x >> (top - 1)) & 1), top - 1, x & ((1u << (top - 1)) - 1)};
}

// A code's bits in the order deflate sends them.
uint16_t Reversed(uint32_t code, int count) {
    uint32_t reversed = 0;
    for (int i = 0; i < count; ++i)
        reversed |= ((code >> i) & 1) << (count - 1 - i);
    return uint16_t(reversed);
}

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t bits, int count) {
        buffer_ |= uint64_t(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const size_t at = out_.size();
            out_.resize(at + 4);
            for (int i = 0; i < 4; ++i)
                out_[at + size_t(i)] = uint8_t(buffer_ >> (8 * i));
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }
    // Pads with zeros to a whole byte and writes what is held.
    void Flush() {
        while (filled_ > 0) {
            out_.push_back(uint8_t(buffer_));
            buffer_ >>= 8;
            filled_ = std::max(filled_ - 8, 0);
        }
        buffer_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t buffer_ = 0;
    int filled_ = 0;
};

} // namespace

void MakeCodeLengths(uint32_t* freq, int n, int maxBits, uint8_t* length) {
    int used = 0;
    for (int i = 0; i < n; ++i)
        used += freq[i] != 0;
    for (int i = 0; used < 2 && i < n; ++i)
        if (freq[i] == 0) freq[i] = 1, ++used;

    // The symbols by frequency, then a tree of them made by always
    // joining the two lightest: leaves and joins each come in order of
    // weight, so two queues replace a heap.
    int order[kLiteralCodes];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (freq[i] != 0) order[m++] = i;
    std::stable_sort(order, order + m, [freq](int a, int b) { return freq[a] < freq[b]; });
    uint64_t weight[2 * kLiteralCodes];
    int parent[2 * kLiteralCodes];
    for (int i = 0; i < m; ++i)
        weight[i] = freq[order[i]];
    int leaf = 0, join = m, made = m;
    auto lightest = [&] {
        return leaf < m && (join >= made || weight[leaf] <= weight[join]) ? leaf++ : join++;
    };
    while (made < 2 * m - 1) {
        const int a = lightest();
        const int b = lightest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
        ++made;
    }
    int depth[2 * kLiteralCodes];
    depth[made - 1] = 0;
    for (int i = made - 2; i >= 0; --i)
        depth[i] = depth[parent[i]] + 1;

    // Lengths above the limit are cut to it, and codes made longer from
    // the shortest ones below until the lengths fit exactly again.
    int count[kMaxCodeBits + 1] = {};
    for (int i = 0; i < m; ++i)
        ++count[std::min(depth[i], maxBits)];
    uint32_t total = 0;
    for (int bitsLong = 1; bitsLong <= maxBits; ++bitsLong)
        total += uint32_t(count[bitsLong]) << (maxBits - bitsLong);
    while (total > (1u << maxBits)) {
        --count[maxBits];
        for (int shorter = maxBits - 1; shorter > 0; --shorter) {
            if (count[shorter] != 0) {
                --count[shorter];
                count[shorter + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The rarest symbols take the longest codes.
    std::fill(length, length + n, uint8_t(0));
    int next = 0;
    for (int bitsLong = maxBits; bitsLong > 0; --bitsLong)
        for (int k = 0; k < count[bitsLong]; ++k)
            length[order[next++]] = uint8_t(bitsLong);
}

namespace {

// A Huffman code of at most maxBits bits a code, as deflate sends it: the
// lengths, and the codes bit-reversed, since codes go out from their highest
// bit. Every symbol that occurs has a code; at least two have, so that the
// code is complete, as every inflater takes it.
struct Code {
    uint8_t length[kLiteralCodes] = {};
    uint16_t bits[kLiteralCodes] = {};

    void Make(uint32_t* freq, int n, int maxBits) {
        MakeCodeLengths(freq, n, maxBits, length);
        uint16_t first[kMaxCodeBits + 2] = {};
        int lengthCount[kMaxCodeBits + 1] = {};
        for (int i = 0; i < n; ++i)
            ++lengthCount[length[i]];
        lengthCount[0] = 0;
        for (int bitsLong = 1; bitsLong <= kMaxCodeBits; ++bitsLong)
            first[bitsLong + 1] = uint16_t((first[bitsLong] + lengthCount[bitsLong]) << 1);
        for (int i = 0; i < n; ++i) {
            if (length[i] == 0) continue;
            const uint32_t code = first[length[i]]++;
            bits[i] = Reversed(code, length[i]);
        }
    }
};

} // namespace

namespace {

// One block of codes made for its symbols: the codes' lengths sent as
// deflate sends them, run-length coded, then the symbols and the block's end.
void WriteBlockOfCodes(const std::vector<uint32_t>& symbols, bool final, BitWriter& bits) {
    uint32_t literalFreq[kLiteralCodes] = {};
    uint32_t distanceFreq[kLiteralCodes] = {};
    for (const uint32_t symbol : symbols) {
        if (symbol < 256) {
            ++literalFreq[symbol];
        } else {
            ++literalFreq[LengthCode(symbol >> 16).code];
            ++distanceFreq[DistanceCode(symbol & 0xFFFF).code];
        }
    }
    literalFreq[kEndOfBlock] = 1;
    Code literals, distances;
    literals.Make(literalFreq, kLiteralCodes, kMaxCodeBits);
    distances.Make(distanceFreq, kDistanceCodes, kMaxCodeBits);

    int literalCount = kLiteralCodes;
    while (literalCount > 257 && literals.length[literalCount - 1] == 0)
        --literalCount;
    int distanceCount = kDistanceCodes;
    while (distanceCount > 1 && distances.length[distanceCount - 1] == 0)
        --distanceCount;
    uint8_t lengths[kLiteralCodes + kDistanceCodes];
    std::copy(literals.length, literals.length + literalCount, lengths);
    std::copy(distances.length, distances.length + distanceCount, lengths + literalCount);
    const int lengthTotal = literalCount + distanceCount;

    // The lengths as runs: 16 repeats the last length 3 to 6 times, 17 and
    // 18 give 3 to 10 and 11 to 138 zeros. Kept as symbol | extra << 8.
    std::vector<uint16_t> runs;
    uint32_t runFreq[kLiteralCodes] = {};
    for (int i = 0; i < lengthTotal;) {
        const uint8_t value = lengths[i];
        int run = 1;
        while (i + run < lengthTotal && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const int take = std::min(run, 138);
                runs.push_back(uint16_t(18 | (take - 11) << 8));
                run -= take;
            }
            if (run >= 3) {
                runs.push_back(uint16_t(17 | (run - 3) << 8));
                run = 0;
            }
        } else {
            runs.push_back(value);
            --run;
            while (run >= 3) {
                const int take = std::min(run, 6);
                runs.push_back(uint16_t(16 | (take - 3) << 8));
                run -= take;
            }
        }
        for (; run > 0; --run)
            runs.push_back(value);
    }
    for (const uint16_t run : runs)
        ++runFreq[run & 0xFF];
    Code lengthCode;
    lengthCode.Make(runFreq, kLengthCodes, kMaxLengthCodeBits);
    int lengthCodeCount = kLengthCodes;
    while (lengthCodeCount > 4 && lengthCode.length[kLengthOrder[lengthCodeCount - 1]] == 0)
        --lengthCodeCount;

    bits.Put(final ? 1 : 0, 1);
    bits.Put(2, 2);
    bits.Put(uint32_t(literalCount - 257), 5);
    bits.Put(uint32_t(distanceCount - 1), 5);
    bits.Put(uint32_t(lengthCodeCount - 4), 4);
    for (int i = 0; i < lengthCodeCount; ++i)
        bits.Put(lengthCode.length[kLengthOrder[i]], 3);
    constexpr int kRunExtraBits[3] = {2, 3, 7};
    for (const uint16_t run : runs) {
        const int symbol = run & 0xFF;
        bits.Put(lengthCode.bits[symbol], lengthCode.length[symbol]);
        if (symbol >= 16) bits.Put(uint32_t(run >> 8), kRunExtraBits[symbol - 16]);
    }

    for (const uint32_t symbol : symbols) {
        if (symbol < 256) {
            bits.Put(literals.bits[symbol], literals.length[symbol]);
            continue;
        }
        const Coded length = LengthCode(symbol >> 16);
        bits.Put(literals.bits[length.code], literals.length[length.code]);
        bits.Put(length.extra, length.extraBits);
        const Coded distance = DistanceCode(symbol & 0xFFFF);
        bits.Put(distances.bits[distance.code], distances.length[distance.code]);
        bits.Put(distance.extra, distance.extraBits);
    }
    bits.Put(literals.bits[kEndOfBlock], literals.length[kEndOfBlock]);
}

} // namespace

QuickDeflater::QuickDeflater() : head_(size_t(1) << kHashBits), chain_(kWindow) {
    symbols_.reserve(kBlockSymbols);
}

void QuickDeflater::Reset() {
    std::fill(head_.begin(), head_.end(), 0u);
}

// Places are kept one above their offset, so that 0 is none.
void QuickDeflater::Insert(const uint8_t* data, uint32_t at) {
    uint32_t& head = head_[Hash(data + at)];
    chain_[at & (kWindow - 1)] = head;
    head = at + 1;
}

uint32_t QuickDeflater::Longest(const uint8_t* data, uint32_t at, uint32_t size,
                                uint32_t& distance) const {
    const uint32_t limit = std::min(kMaxMatch, size - at);
    uint32_t best = kMinMatch - 1;
    uint32_t candidate = head_[Hash(data + at)];
    for (int depth = kSearchDepth; candidate != 0 && depth > 0; --depth) {
        const uint32_t from = candidate - 1;
        // A place further back than the window has had its link taken by a
        // later one: the chain ends there.
        if (at - from > kWindow) break;
        if (data[from + best] == data[at + best]) {
            const uint32_t length = MatchLength(data + from, data + at, limit);
            if (length > best) {
                best = length;
                distance = at - from;
                if (length >= kNiceMatch || length == limit) break;
            }
        }
        candidate = chain_[from & (kWindow - 1)];
    }
    return best >= kMinMatch ? best : 0;
}

bool QuickDeflater::Suits(const uint8_t* data, size_t size) {
    if (size < kProbeBytes) return false;
    const uint32_t end = kProbeBytes;
    Reset();
    uint64_t matched = 0, matches = 0;
    for (uint32_t at = 0; at + kMinMatch <= end;) {
        uint32_t distance = 0;
        const uint32_t length = Longest(data, at, end, distance);
        if (length == 0) {
            Insert(data, at++);
            continue;
        }
        matched += length;
        ++matches;
        for (const uint32_t stop = at + length; at < stop; ++at)
            if (at + kMinMatch <= end) Insert(data, at);
    }
    return matched < kLongMatches * matches || matches == 0;
}

void QuickDeflater::Pack(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out) {
    Reset();
    BitWriter bits(out);
    symbols_.clear();
    const uint32_t end = uint32_t(size);
    uint32_t at = 0;
    while (at < end) {
        uint32_t distance = 0;
        const uint32_t length = at + kMinMatch <= end ? Longest(data, at, end, distance) : 0;
        if (length == 0) {
            if (at + kMinMatch <= end) Insert(data, at);
            symbols_.push_back(Literal(data[at++]));
        } else {
            symbols_.push_back(Match(length, distance));
            for (const uint32_t stop = at + length; at < stop; ++at)
                if (at + kMinMatch <= end) Insert(data, at);
        }
        if (symbols_.size() == kBlockSymbols && at < end) {
            WriteBlockOfCodes(symbols_, false, bits);
            symbols_.clear();
        }
    }
    WriteBlockOfCodes(symbols_, last, bits);
    if (!last) {
        // An empty stored block: its three header bits, then its lengths
        // at the next whole byte.
        bits.Put(0, 3);
        bits.Flush();
        out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
    } else {
        bits.Flush();
    }
}

#pragma once
// A raw deflater for the pieces of large blocks whose matches are short and
// whose bytes are few, as in the yarn maps of a woven design: a cell's shade
// repeats at many distances, each for a few cells only. A deflater that
// tries every three- or four-byte match walks long chains of them for
// little; this one looks only for matches of eight bytes and more, takes the
// longest of a few, and codes literals that cost two or three bits each.
#include <cstddef>
#include <cstdint>
#include <vector>

// The lengths of a Huffman code for up to 286 symbols of these
// frequencies, none longer than maxBits (at most 15), the rarest symbols
// taking the longest. At least two symbols get a code, a symbol that does
// not occur being counted once when fewer occur, so that the code is
// complete as every inflater wants it.
void MakeCodeLengths(uint32_t* freq, int n, int maxBits, uint8_t* length);

class QuickDeflater {
public:
    QuickDeflater();

    // Whether the piece's first bytes match in short runs, as the pieces
    // this deflater is made for do; pieces of long runs pack far smaller by
    // a deflater that weighs every match, and small pieces cost little
    // either way.
    bool Suits(const uint8_t* data, size_t size);

    // Appends the piece's raw deflate blocks to `out`. The last piece of a
    // stream ends in a final block; any other ends in an empty stored block
    // at a whole byte, so that the next piece follows it.
    void Pack(const uint8_t* data, size_t size, bool last, std::vector<uint8_t>& out);

private:
    void Reset();
    void Insert(const uint8_t* data, uint32_t at);
    // The longest match of at least kMinMatch bytes at `at`, 0 for none.
    uint32_t Longest(const uint8_t* data, uint32_t at, uint32_t size, uint32_t& distance) const;

    std::vector<uint32_t> head_;
    std::vector<uint32_t> chain_;
    std::vector<uint32_t> symbols_;
};

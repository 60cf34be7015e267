#pragma once
// Weaves the weave designer's benchmarks share.
#include "TextureArrangeCanvas.h"

#include <cstdint>

// A size x size weave whose ends all differ, the hard case for grouping ends
// by their cells: cells from a multiplicative hash of end and pick.
inline TWeaveGrid DistinctEndsWeave(int32_t size) {
    TWeaveGrid weave(size, size);
    for (int32_t p = 0; p < size; ++p)
        for (int32_t e = 0; e < size; ++e) {
            uint32_t x = uint32_t(e) * 2654435761u + uint32_t(p) * 40503u;
            x ^= x >> 15;
            x *= 0x2c1b3c6du;
            x ^= x >> 12;
            weave.At(e, p) = uint8_t(x & 1);
        }
    return weave;
}

#pragma once
// Writing bytes once, as the floor a measured item is held against, in two
// ways: the C library's fill, and a loop of plain vector stores. On the
// shared machines these benches run on, the fill's string instruction runs
// at times at little more than half the speed of the loop (on some
// processors and not others, changing within the hour), and at others
// faster than it: a floor made by the fill alone then halves or doubles
// with no change in the program. Each floor is measured both ways in the
// same run and takes the faster.
#include "ThreadTime.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

enum class FloorWay { kLibrary, kStores };
constexpr std::array<FloorWay, 2> kFloorWays{FloorWay::kLibrary, FloorWay::kStores};

namespace FloorWriteDetail {
#if defined(__x86_64__) && defined(__GNUC__)
using Bytes32 = char __attribute__((vector_size(32)));
__attribute__((target("avx2"))) inline void StoreLoop(uint8_t* data, int value, size_t size) {
    Bytes32 fill{};
    fill += char(value);
    size_t at = 0;
    for (; at + 128 <= size; at += 128)
        for (size_t k = 0; k < 128; k += 32)
            std::memcpy(data + at + k, &fill, sizeof fill);
    for (; at + 32 <= size; at += 32)
        std::memcpy(data + at, &fill, sizeof fill);
    std::memset(data + at, value, size - at);
}
#endif
} // namespace FloorWriteDetail

inline void FloorWrite(void* data, int value, size_t size, FloorWay way) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (way == FloorWay::kStores && __builtin_cpu_supports("avx2")) {
        FloorWriteDetail::StoreLoop(static_cast<uint8_t*>(data), value & 0xFF, size);
        return;
    }
#endif
    std::memset(data, value, size);
}

// The smaller of a floor's figures the two ways, `seconds(way)`.
template <typename Seconds> double FasterWay(Seconds&& seconds) {
    double best = 0;
    for (const FloorWay way : kFloorWays) {
        const double figure = seconds(way);
        best = best > 0 ? std::min(best, figure) : figure;
    }
    return best;
}

// A floor's samples, each way apart; the floor is the smaller median.
struct FloorSamples {
    std::array<std::vector<double>, 2> samples;
    void Add(FloorWay way, double seconds) { samples[size_t(way)].push_back(seconds); }
    bool Empty() const { return samples[0].empty() && samples[1].empty(); }
    double Median() const {
        double best = 0;
        for (const auto& way : samples)
            if (!way.empty()) {
                const double median = ::Median(way);
                best = best > 0 ? std::min(best, median) : median;
            }
        return best;
    }
    double Best() const {
        double best = 0;
        for (const auto& way : samples)
            for (const double seconds : way)
                best = best > 0 ? std::min(best, seconds) : seconds;
        return best;
    }
};

#pragma once
// Small arithmetic shared by the parts of the simulation. Real numbers turn
// into integers by truncation toward zero as the simulation defines it;
// values that do not fit (or are not numbers, from a damaged file) are held
// at the ends of the range instead of overflowing.
#include "ArrangeDatas.h"
#include "YarnArrange.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The widest stripe in pixels the tables keep.
inline constexpr int64_t kMaxStripePx = int64_t(1) << 24;

inline int64_t TruncToInt64(double v) {
    if (!(v == v)) return 0; // not a number
    constexpr double lim = 9.0e18;
    if (v >= lim) return int64_t(lim);
    if (v <= -lim) return -int64_t(lim);
    return static_cast<int64_t>(v);
}

inline int64_t CeilToInt64(double v) {
    return TruncToInt64(std::ceil(v));
}

// Sums and products of row values from a file (billions of threads at a
// density near nothing) held at the ends of the 64-bit range.
inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t SaturatingMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                                  : std::numeric_limits<int64_t>::max();
    return r;
}

inline int32_t ClampInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline int32_t ClampStripe(int64_t v) {
    return static_cast<int32_t>(v < 0 ? 0 : (v > kMaxStripePx ? kMaxStripePx : v));
}

// A density, thickness or width that is a positive finite number, else 0.
inline double PositiveOrZero(double v) {
    return (v > 0.0 && v < std::numeric_limits<double>::infinity()) ? v : 0.0;
}

// A new density group starts where a density differs from the previous one
// by a whole thread per inch or more (the difference truncated is not 0).
inline bool DensityBreak(double density, double previous) {
    return std::fabs(density - previous) >= 1.0;
}

// The yarn of a slot (0..7), or null.
inline const TYarnData* SlotYarn(const TYarnArrange* arrange, int slot) {
    if (!arrange || slot < 0 || slot >= kYarnSlotCount) return nullptr;
    return arrange->Slots[size_t(slot)].Yarn.get();
}

// A yarn whose picture is there and holds what its sizes say.
inline bool YarnPictureUsable(const TYarnData& yarn) {
    return yarn.StripWidth > 0 && yarn.StripHeight > 0 &&
           int64_t(yarn.Pixels.size()) >= yarn.PixelBytes();
}

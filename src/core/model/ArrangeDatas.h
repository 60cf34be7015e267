#pragma once
// The row records of the two arrangements of a design: one stripe of the
// warp or the weft (YarnArrayRow) and one band of the weave array
// (TextureArrayRow). The arrangements own the lists; the design file and the
// undo records store the rows field for field.
#include <cstdint>

// A yarn code names a yarn slot and one of its colourways in one byte:
// 0 no yarn, else slot * 8 + colourway + 1 (1 to 64).
inline constexpr int kYarnSlotCount = 8;
inline constexpr int kYarnColorwayCount = 8;
inline constexpr uint8_t kNoYarnCode = 0;
inline constexpr uint8_t kMaxYarnCode = kYarnSlotCount * kYarnColorwayCount;

// The code of a slot and colourway, or 0 when either lies outside 0..7.
constexpr uint8_t MakeYarnCode(int slot, int colorway) {
    if (slot < 0 || slot >= kYarnSlotCount || colorway < 0 || colorway >= kYarnColorwayCount)
        return kNoYarnCode;
    return static_cast<uint8_t>(slot * kYarnColorwayCount + colorway + 1);
}
constexpr bool IsYarnCode(int code) {
    return code >= 1 && code <= kMaxYarnCode;
}
// The slot (0..7) and colourway (0..7) a code names; -1 for 0 and codes above 64.
constexpr int YarnCodeSlot(int code) {
    return IsYarnCode(code) ? (code - 1) / kYarnColorwayCount : -1;
}
constexpr int YarnCodeColorway(int code) {
    return IsYarnCode(code) ? (code - 1) % kYarnColorwayCount : -1;
}

// How the plan repeats a stripe.
enum TRepeatMode : uint8_t { rmNormal = 0, rmReverse = 1, rmCenter = 2 };

// One stripe of the warp or the weft. The two spare bytes come from the older
// row form; they are kept as read and never interpreted.
struct YarnArrayRow {
    uint8_t Spare = 0;
    uint8_t YarnCode = kNoYarnCode;
    uint8_t RepeatMode = rmNormal;
    uint8_t Reserved = 0;
    double StripeWidth = 0.0; // inches
    int32_t ThreadCount = 0;  // ends (warp) or picks (weft)
    double DensityPerInch = 0.0;
    int32_t RepeatCount = 1;
    uint8_t SuckerStripe = 0; // 1: a seersucker stripe

    bool operator==(const YarnArrayRow&) const = default;
};

// One band of the weave array: weave TextureNo (slot + 1, 1..15) repeated
// Repeats times across, covering EndCount ends.
struct TextureArrayRow {
    int32_t TextureNo = 0;
    int32_t Repeats = 0;
    int32_t EndCount = 0;

    bool operator==(const TextureArrayRow&) const = default;
};

// A row for a weave of weaveWidth ends repeated repeats times. False, and the
// row untouched, when a count is negative or the ends do not fit 32 bits.
bool MakeTextureArrayRow(int32_t textureNo, int32_t repeats, int32_t weaveWidth,
                         TextureArrayRow& row);

#pragma once
// The channels of a colour value 0x00RRGGBB, as the palette window's
// editors and library panel handle colours.
#include <cstdint>

inline uint8_t RedOf(uint32_t v) {
    return uint8_t(v >> 16);
}
inline uint8_t GreenOf(uint32_t v) {
    return uint8_t(v >> 8);
}
inline uint8_t BlueOf(uint32_t v) {
    return uint8_t(v);
}
inline uint32_t RgbValue(int r, int g, int b) {
    return (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

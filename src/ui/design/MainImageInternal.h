#pragma once
// What the sources of the design window share among themselves.
#include <cstdint>

class TDesignHost;

// The host of the design windows, or one that does nothing.
TDesignHost& DesignHostOrNone();

// The base resolution at which the design window weaves and draws.
inline constexpr int32_t kDesignDpi = 160;

#pragma once
// What the sources of the design window share among themselves.
#include <QString>
#include <cstdint>

class TDesignHost;

// The host of the design windows, or one that does nothing.
TDesignHost& DesignHostOrNone();

// The base resolution at which the design window weaves and draws.
inline constexpr int32_t kDesignDpi = 160;

// The folder a design was last opened from or saved into in this run; the
// save dialog of a design never saved starts there.
void NoteDesignFolder(const QString& folder);

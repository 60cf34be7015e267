#pragma once
// Whether a canvas record from a file or a dialog describes a canvas the
// program can hold, before anything is allocated for it.
#include "CanvasInfo.h"

#include <QString>
#include <cstdint>

// The most bytes one picture may take.
inline constexpr int64_t kMaxPictureBytes = int64_t(2) * 1024 * 1024 * 1024;
inline constexpr int32_t kMaxPictureSide = 65535;

// True for a known paper type (0 to 8), a resolution above 0 and a size of
// 1 to 65535 dots a side whose rows, at the given depth and padded to 4
// bytes, take at most 2 GiB. Named paper types are measured from their paper
// and resolution, the user-defined type by its stored dots.
bool IsCanvasInfoUsable(const CanvasInfo& info, int bitsPerPixel = 16);

// The side lengths a canvas dialog takes, as texts in its unit (0 dots,
// 1 inches, 2 centimetres) at a resolution: whole dots, else two decimals
// rounded inward, so that both texts give sides of 1 to kMaxPictureSide dots.
void CanvasSideRange(int unit, int dpi, QString& lowest, QString& highest);

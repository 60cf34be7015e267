/*
 * Turns points on the colour pickers into values, and a lightness and saturation back into a
 * point, truncating to whole numbers. Functions that would divide by a length or radius refuse one
 * below 1 and leave the output untouched. THlsUnionLayout has to be filled by Compute before its
 * triangle functions are asked.
 */
#include "PickerMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool CmySliderValue(int position, int sliderLength, bool vertical, int& value) {
    if (sliderLength < 1) return false;
    // With length 200, position 55 gives p = 50: the value is 63 across, and 191 on a vertical
    // slider.
    const int p = std::clamp(position - 5, 0, sliderLength);
    value = vertical ? (sliderLength - p) * 255 / sliderLength : p * 255 / sliderLength;
    return true;
}

int ClampPickerHue(int v) {
    if (v < 0) return 0;
    if (v > 360) return 359;
    return v;
}

int ClampPickerPercent(int v) {
    return std::clamp(v, 0, 100);
}

int HlsDiscRadius(int unit) {
    const int side = 3 * unit;
    return side % 2 == 0 ? (side - 2) / 2 : (side - 1) / 2;
}

int HlsAngle(double dx, double dy) {
    if (dx == 0.0 && dy == 0.0) return 180;
    // Screen y grows downward; the angle counts counter-clockwise as seen.
    double degrees = std::atan2(-dy, dx) * 180.0 / std::numbers::pi;
    if (degrees < 0.0) degrees += 360.0;
    const int hue = static_cast<int>(degrees);
    // A tiny negative angle plus 360 can round to 360.0 itself, which is hue 0.
    return hue >= 360 ? 0 : hue;
}

bool HlsDiscSaturation(double dx, double dy, int radius, int& sat) {
    if (radius < 1) return false;
    const double distance = std::sqrt(dx * dx + dy * dy);
    sat = std::min(static_cast<int>(distance * 100.0 / radius), 100);
    return true;
}

bool HlsLightnessAt(int offset, int radius, int& lig) {
    if (radius < 1) return false;
    lig = ClampPickerPercent(static_cast<int>(100.0 - offset * 100.0 / (2.0 * radius)));
    return true;
}

void THlsUnionLayout::Compute(int width, int height) {
    const int side = std::min(width, height);
    Side = std::max(side % 2 == 0 ? side - 4 : side - 5, 0);
    Outer = Side / 2;
    Inner = static_cast<int>(Outer * 0.8);
    const double half = Inner / 2;
    const double root = std::sqrt(double(Inner) * Inner - half * half) - 0.5;
    HalfSide = std::max(static_cast<int>(root), 0);
    // The top side lies half of Inner above the centre, the apex a full Inner below: Outer 100 and
    // Inner 80 give 60 and 180.
    Top = Outer - Inner + Inner / 2;
    Apex = Outer + Inner;
    Slope = Apex > Top ? double(HalfSide) / (Apex - Top) : 0.0;
}

bool THlsUnionLayout::TrianglePoint(int px, int py, int& lig, int& sat) const {
    if (HalfSide < 1 || !(Slope > 0.0)) return false;
    const int x = px - (Centre().x() - HalfSide);
    const int y = py - (2 + Top);
    lig = ClampPickerPercent((2 * HalfSide - x) * 100 / (2 * HalfSide));
    // The triangle's height at this x, full in the middle and 0 at the corners, where the division
    // below has to be avoided.
    const int w = static_cast<int>((HalfSide - std::abs(x - HalfSide)) / Slope);
    sat = w == 0 ? 0 : ClampPickerPercent(y * 100 / w);
    return true;
}

QPoint THlsUnionLayout::TrianglePointOf(int lig, int sat) const {
    const int x = HalfSide > 0 ? 2 * HalfSide - lig * 2 * HalfSide / 100 : 0;
    const int w = Slope > 0.0 ? static_cast<int>((HalfSide - std::abs(x - HalfSide)) / Slope) : 0;
    return QPoint(Centre().x() - HalfSide + x, 2 + Top + sat * w / 100);
}

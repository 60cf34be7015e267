#pragma once
// The arithmetic of the CMY and HLS pickers: value ranges, slider positions
// and the points of the hue disc, the hue ring and the lightness triangle.
// A picker too small for its areas (a slider or radius of no length) takes
// no value from a point.
#include <QPoint>
#include <cstdint>

// ---- CMY sliders: values 0-255 -------------------------------------------

inline bool CmyValueAccepted(int v) {
    return v >= 0 && v <= 255;
}
// v x 100 div 255.
inline int CmyPercentage(int v) {
    return v * 100 / 255;
}
// Where a bar's fill ends: v x length div 255 + 5.
inline int CmyFillEnd(int v, int sliderLength) {
    return v * sliderLength / 255 + 5;
}
// The value at a position along a slider of the given length (the position
// counted from the control's edge, the slider starting at 5). A vertical
// slider counts from its bottom. False for a slider of no length.
bool CmySliderValue(int position, int sliderLength, bool vertical, int& value);
// The COLORREF of the three values: red = 255 - cyan and so on.
inline uint32_t CmyColorRef(int cyan, int magenta, int yellow) {
    return uint32_t(255 - cyan) | (uint32_t(255 - magenta) << 8) | (uint32_t(255 - yellow) << 16);
}

// ---- HLS values --------------------------------------------------------

// Below 0 gives 0, above 360 gives 359; 0-360 stay.
int ClampPickerHue(int v);
// 0-100.
int ClampPickerPercent(int v);

// The separated layouts: the disc's radius for a square of side 3u.
int HlsDiscRadius(int unit);
// Hue (degrees counter-clockwise from the right, 0-359; 180 at the centre)
// of a point around a centre.
int HlsAngle(double dx, double dy);
// Saturation of a point in the disc: trunc(distance x 100 / r), at most 100.
// False for a disc of no radius.
bool HlsDiscSaturation(double dx, double dy, int radius, int& sat);
// Lightness at an offset along a lightness area of length 2r: trunc(100 -
// p x 100 / 2r) kept within 0-100. False for an area of no length.
bool HlsLightnessAt(int offset, int radius, int& lig);

// The union layout: a hue ring between radii r and R around the centre of a
// square area, a triangle of lightness and saturation inside the ring.
struct THlsUnionLayout {
    int Side = 0;     // the square area is (2, 2) to (Side + 2, Side + 2)
    int Outer = 0;    // R
    int Inner = 0;    // r
    int HalfSide = 0; // h: the triangle's top side reaches h each way
    int Top = 0;      // the triangle's top side, below the area's top
    int Apex = 0;     // the triangle's apex, below the area's top
    double Slope = 0; // h / (Apex - Top)

    void Compute(int width, int height);
    QPoint Centre() const { return QPoint(2 + Outer, 2 + Outer); }
    // Lightness and saturation of a point given relative to the control;
    // both kept within 0-100. False for a triangle of no size.
    bool TrianglePoint(int x, int y, int& lig, int& sat) const;
    // The point of the triangle that shows a lightness and saturation.
    QPoint TrianglePointOf(int lig, int sat) const;
};

#pragma once
// The controls keep their colours as COLORREF values (0x00BBGGRR), as the
// program's colour records give them; Qt paints with QColor.
#include <QColor>
#include <cstdint>

inline QColor ColorRefToQColor(uint32_t colorref) {
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

inline uint32_t QColorToColorRef(const QColor& color) {
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

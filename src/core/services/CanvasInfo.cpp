/*
 * Converts between paper types, sizes in dots and their texts, and holds the resolution shared by
 * the program. Named papers are measured from a table in inches, turned by the landscape flag and
 * scaled by the record's resolution, while the user-defined type keeps its stored dots.
 */
#include "CanvasInfo.h"

#include "Formats.h"

#include <cmath>

namespace {

struct Paper {
    double shortSide;
    double longSide;
};

Paper PaperOf(uint8_t type) {
    switch (type) {
    case cstA3: return {11.0, 15.6};
    case cstA2: return {15.6, 22.0};
    case cstA1: return {22.0, 31.2};
    case cstA0: return {31.2, 44.0};
    case cstLetter: return {8.0, 10.3};
    case cstLegal: return {8.0, 13.2};
    case cstTabloid: return {10.3, 16.0};
    default: return {7.8, 11.0}; // A4, and any unknown type
    }
}

} // namespace

// Multiplies in whole numbers and drops the fraction, so no rounding can lift a side to the next
// dot. The double nearest 7.8 lies just below it: at 160 dpi the result is 1247, where a plain
// double product would round to 1248. Zero, negative or NaN inches and a zero resolution give 0.
int32_t SideDots(uint16_t dpi, double inches) {
    if (!(inches > 0) || dpi == 0) return 0;
    int exponent = 0;
    const double fraction = std::frexp(inches, &exponent);     // inches = fraction * 2^exponent
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53)); // exact
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * dpi;
    const int shift = 53 - exponent; // inches = mantissa * 2^-shift
    if (shift <= 0) return static_cast<int32_t>(product << -shift);
    // The product is below 2^69, so a shift this large leaves nothing; returning early also avoids
    // shifting by the type's full width, which is undefined.
    if (shift >= 127) return 0;
    return static_cast<int32_t>(product >> shift);
}

// DPI and Landscape must already be set, since a named type derives its dots from them and ignores
// the width and height passed in.
void SetCanvasInfo(CanvasInfo& info, uint8_t sizeType, int32_t width, int32_t height) {
    info.SizeType = sizeType;
    if (sizeType == cstUserDefined) {
        info.Width = width;
        info.Height = height;
    } else {
        info.Width = PaperWidthDots(info);
        info.Height = PaperHeightDots(info);
    }
}

int32_t PaperWidthDots(const CanvasInfo& info) {
    if (info.SizeType == cstUserDefined) return info.Width;
    const Paper p = PaperOf(info.SizeType);
    return SideDots(info.DPI, info.Landscape ? p.longSide : p.shortSide);
}

int32_t PaperHeightDots(const CanvasInfo& info) {
    if (info.SizeType == cstUserDefined) return info.Height;
    const Paper p = PaperOf(info.SizeType);
    return SideDots(info.DPI, info.Landscape ? p.shortSide : p.longSide);
}

// Named papers give their name alone. Otherwise the size comes from the arguments, not from the
// record's stored sides; 800 dots at 160 dpi are 5 inches or 12.7 cm. Without a resolution only
// dots can be shown.
QString PaperSizeText(const CanvasInfo& info, TUnit unit, int32_t width, int32_t height) {
    switch (info.SizeType) {
    case cstA4: return QStringLiteral("A4");
    case cstA3: return QStringLiteral("A3");
    case cstA2: return QStringLiteral("A2");
    case cstA1: return QStringLiteral("A1");
    case cstA0: return QStringLiteral("A0");
    case cstLetter: return QStringLiteral("Letter");
    case cstLegal: return QStringLiteral("Legal");
    case cstTabloid: return QStringLiteral("Tabloid");
    default: break;
    }
    const double dpi = info.DPI;
    switch (unit) {
    case uDot: return QStringLiteral("%1 x %2").arg(width).arg(height);
    case uInch:
        if (dpi == 0) return QString();
        return FormatFixed(width / dpi) + QStringLiteral(" x ") + FormatFixed(height / dpi);
    case uCm:
        if (dpi == 0) return QString();
        return FormatFixed(width * 2.54 / dpi) + QStringLiteral(" x ") + FormatFixed(height * 2.54 / dpi);
    }
    return QString();
}

// The index found is the type itself, so the names must stay in the order of the type values. The
// user-defined name is passed over and gives -1 like an unknown one, although CanvasSizeTypeName
// does return it.
int CanvasSizeTypeFromName(const QString& name) {
    static const char* const names[] = {"cstA4", "cstA3", "cstA2", "cstA1", "cstA0",
                                        "cstUserDefined", "cstLetter", "cstLegal", "cstTabloid"};
    for (int i = 0; i < 9; ++i)
        if (i != cstUserDefined && name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString CanvasSizeTypeName(uint8_t sizeType) {
    static const char* const names[] = {"cstA4", "cstA3", "cstA2", "cstA1", "cstA0",
                                        "cstUserDefined", "cstLetter", "cstLegal", "cstTabloid"};
    return sizeType < 9 ? QLatin1String(names[sizeType]) : QString();
}

// Both axes hold 160 until SetGlobalDPI copies a canvas's single resolution into them.
int GlobalDpiX = 160;
int GlobalDpiY = 160;

void SetGlobalDPI(const CanvasInfo& info) {
    GlobalDpiX = info.DPI;
    GlobalDpiY = info.DPI;
}

/*
 * Converts between yarn count and pixel thickness, and turns a tree of component yarns into the
 * shade table through which undyed strips are drawn. BuildGradeColors counts the leaf colours,
 * sizes the table and lets SetColorIndexes fill it; both walks must visit the leaves in the same
 * order, or the codes in Pixels would name the wrong colours. Shades are computed when a colour is
 * set, from the shared YarnBrightnessOffsets, so these must be loaded before any table is built.
 * Draw only reads the result.
 */
#include "Yarn.h"

#include "IniFile.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Count systems

const std::array<TYarnCountSystem, kYarnCountSystemCount> YarnCountSystems = {{
    {"Vor", 678.6},
    {"Denier", 2036.0},
    {"Cotton", 28.0},
    {"Worsted", 22.8},
    {"Y.S.W.", 15.4},
    {"Linen", 16.7},
}};

int YarnCountSystemRow(uint8_t countSystem) {
    const int index = countSystem & 0x7F;
    // The indirect systems follow the two direct ones in the table: 0x82 gives row 4, while 0x02
    // has no row and gives -1.
    if (countSystem & kIndirectCountSystem) return index <= 3 ? index + 2 : -1;
    return index <= 1 ? index : -1;
}

namespace {

bool Positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

} // namespace

// Thickness grows with the square root of a direct count and shrinks with that of an indirect one.
// At 160 dpi and m 0.4, Cotton 16 gives 160 / (4 x 28 x 0.4), about 3.57 pixels.
double CountToThickness(uint16_t dpi, int16_t count, uint8_t countSystem, double m) {
    const int row = YarnCountSystemRow(countSystem);
    if (row < 0 || dpi == 0 || count <= 0 || !Positive(m)) return 0.0;
    const double f = YarnCountSystems[size_t(row)].Factor;
    const double root = std::sqrt(double(count));
    if (countSystem & kIndirectCountSystem) return double(dpi) / (root * f * m);
    return double(dpi) * root / (f * m);
}

// Solves the same formula for the count. Thickness is a whole number here, so rounding shows
// strongly: Cotton 16 is about 3.57 pixels at 160 dpi and m 0.4, but 4 pixels give back about
// 12.8.
double ThicknessToCount(uint16_t dpi, int16_t thickness, uint8_t countSystem, double m) {
    const int row = YarnCountSystemRow(countSystem);
    if (row < 0 || dpi == 0 || thickness <= 0 || !Positive(m)) return 0.0;
    const double f = YarnCountSystems[size_t(row)].Factor;
    if (countSystem & kIndirectCountSystem) {
        const double r = double(dpi) / (f * m * double(thickness));
        return r * r;
    }
    const double r = f * m * double(thickness) / double(dpi);
    return r * r;
}

// ---------------------------------------------------------------------------
// Program-wide values

double ThicknessFactor = kDefaultThicknessFactor;

std::array<double, kYarnShadeCount> DefaultYarnBrightnessOffsets() {
    std::array<double, kYarnShadeCount> offsets{};
    for (int i = 0; i < kYarnShadeCount; ++i)
        offsets[size_t(i)] = -0.03 + 0.01 * i;
    return offsets;
}

std::array<double, kYarnShadeCount> YarnBrightnessOffsets = DefaultYarnBrightnessOffsets();

void LoadYarnBrightnessOffsets(const TIniFile& ini) {
    const auto defaults = DefaultYarnBrightnessOffsets();
    for (int i = 0; i < kYarnShadeCount; ++i)
        YarnBrightnessOffsets[size_t(i)] = ini.ReadFloat(QStringLiteral("YarnBrightness"),
                                                         QString::number(i), defaults[size_t(i)]);
}

// ---------------------------------------------------------------------------
// TGradeColor

TColorData* TGradeColor::GetShade(int shade) {
    if (shade < -3 || shade > 3) return nullptr;
    return &Shades[size_t(shade + 3)];
}

const TColorData* TGradeColor::GetShade(int shade) const {
    if (shade < -3 || shade > 3) return nullptr;
    return &Shades[size_t(shade + 3)];
}

void TGradeColor::SetColor(const TColorData& base, int32_t number) {
    // The base is copied and skipped in the loop, which spares it the rounding of a trip through
    // HLS; the offset at index 3 therefore has no effect.
    Shades[3].Assign(base);
    double h = 0.0, l = 0.0, s = 0.0;
    RgbValueToHls(base.GetColorValue(), h, l, s);
    for (int k = 0; k < kYarnShadeCount; ++k) {
        if (k == 3) continue;
        // Near black or white the clamp makes neighbouring shades coincide: from lightness 0.99,
        // offsets 0.02 and 0.03 both end at 1.0.
        const double shaded = std::clamp(l + YarnBrightnessOffsets[size_t(k)], 0.0, 1.0);
        Shades[size_t(k)].SetColorValue(HlsToRgbValue(h, shaded, s));
    }
    ColorNumber = number;
}

// ---------------------------------------------------------------------------
// TYarnInfor

TYarnInfor::TYarnInfor() = default;

uint8_t TYarnInfor::HeaderByte() const {
    // Each field is cut to its width, so a PlyCount of 8 would be stored as 0. Type 1, two plies
    // and Z twist give 1 + 16 + 64 = 0x51.
    return uint8_t((YarnType & 7) | ((PlyCount & 7) << 3) | ((TwistZ & 1) << 6) |
                   ((Hair & 1) << 7));
}

void TYarnInfor::SetHeaderByte(uint8_t v) {
    YarnType = v & 7;
    PlyCount = (v >> 3) & 7;
    TwistZ = (v >> 6) & 1;
    Hair = (v >> 7) & 1;
}

void TYarnInfor::Clear() {
    Colors.clear();
    Pairs.clear();
    Children.clear();
}

void TYarnInfor::Assign(const TYarnInfor& source) {
    // Without this test Clear would wipe the source as well.
    if (this == &source) return;
    Clear();
    YarnType = source.YarnType;
    // A plied source leaves this node with a PlyCount of 2 or more and no children until the
    // caller adds them.
    PlyCount = source.PlyCount;
    TwistZ = source.TwistZ;
    Hair = source.Hair;
    CountValue = source.CountValue;
    Tpi = source.Tpi;
    Colors = source.Colors;
    Pairs.reserve(source.Pairs.size());
    for (size_t i = 0; i < source.Pairs.size(); ++i)
        Pairs.push_back({int16_t(i), source.Pairs[i].Value});
}

// ---------------------------------------------------------------------------
// TYarnData

TYarnData::TYarnData() {
    // The root starts at 0 instead of the node default 1; both count as a leaf, since IsPlied
    // begins at 2.
    Infor.PlyCount = 0;
}

int64_t TYarnData::PixelBytes() const {
    // Tested one by one, because two negative sizes would multiply to a positive count.
    if (StripWidth < 0 || StripHeight < 0) return 0;
    return int64_t(StripWidth) * int64_t(StripHeight) * BytesPerPixel();
}

void TYarnData::FreeYarnInfor(TYarnInfor& node) {
    node.Clear();
}

int TYarnData::GetColorCount(const TYarnInfor& node, int start) {
    // Colours held by a plied node itself are not counted; only leaves add to the running total.
    if (!node.IsPlied()) return start + node.ColorCount();
    for (const TYarnInfor& child : node.Children)
        start = GetColorCount(child, start);
    return start;
}

int TYarnData::SetColorIndexes(TYarnInfor& node, int start) {
    if (node.IsPlied()) {
        for (TYarnInfor& child : node.Children)
            start = SetColorIndexes(child, start);
        return start;
    }
    // Leaves with 2 and 3 colours, starting at 0, get FirstGrade 0 and 2, and the call returns 5.
    node.FirstGrade = int16_t(start);
    for (const TColorData& color : node.Colors) {
        // Indexes run on past the end of a table that is too short, but nothing is written there.
        if (start >= 0 && start < GradeCount()) GradeColors[size_t(start)].SetColor(color, 0);
        ++start;
    }
    return start;
}

void TYarnData::BuildGradeColors() {
    GradeColors.clear();
    const int count = GetColorCount(Infor, 0);
    // The table must have its full size before the next call, which fills existing entries and
    // adds none.
    if (count > 0) GradeColors.resize(size_t(count));
    SetColorIndexes(Infor, 0);
}

void TYarnData::Empty() {
    FreeYarnInfor(Infor);
    Pixels.clear();
    GradeColors.clear();
}

void TYarnData::Draw(QImage& canvas, const TGradeColorTable* table, int x, int y,
                     int maxWidth) const {
    if (StripWidth <= 0 || StripHeight <= 0 || canvas.isNull()) return;
    // Empty drops the pixels but keeps the strip size, so the size alone does not prove that there
    // are rows to read.
    if (int64_t(Pixels.size()) < PixelBytes()) return;
    const QRgb white = qRgb(255, 255, 255);
    std::array<QRgb, 256> lookup{};
    if (!Dyed) {
        // Only a null table falls back to the yarn's own colours; a given table without entries
        // draws every code white.
        if (table == nullptr) table = GradeColors.empty() ? nullptr : &GradeColors;
        if (table == nullptr) return;
        // Every code drawn through one lookup: 0 and codes that name no shade
        // of the table are empty.
        lookup.fill(white);
        for (int v = 1; v < 256; ++v) {
            const size_t grade = size_t(v >> 3);
            if (grade >= table->size()) continue;
            // The upper five bits name the grade and the lower three the shade plus 4: code 21 is
            // grade 2, shade +1. Code 16 would be shade -4, for which GetShade returns null, so it
            // stays white.
            const TColorData* shade = (*table)[grade].GetShade((v & 7) - 4);
            if (shade) lookup[size_t(v)] = qRgb(shade->R(), shade->G(), shade->B());
        }
    }
    const int columns = std::min<int>(StripWidth, std::max(maxWidth, 0));
    const int firstColumn = std::max(0, -x);
    // Columns are clipped in strip coordinates: with x at -5 and a canvas 100 wide, a long strip
    // draws its columns 5 to 104.
    const int endColumn = std::min(columns, canvas.width() - x);
    if (firstColumn >= endColumn) return;
    // At 32 bits a pixel the row can be written as QRgb values directly; other depths need
    // setPixelColor to convert each colour.
    const bool direct = canvas.depth() == 32;
    const size_t rowBytes = size_t(StripWidth) * size_t(BytesPerPixel());
    for (int r = 0; r < StripHeight; ++r) {
        const int cy = y + r;
        if (cy < 0 || cy >= canvas.height()) continue;
        const uint8_t* source = Pixels.data() + size_t(r) * rowBytes;
        QRgb* target = direct ? reinterpret_cast<QRgb*>(canvas.scanLine(cy)) : nullptr;
        for (int c = firstColumn; c < endColumn; ++c) {
            QRgb color;
            if (Dyed) {
                const uint16_t p = uint16_t(source[2 * c] | (source[2 * c + 1] << 8));
                // The empty bit is tested before unpacking, and the alpha byte is set by hand to
                // make the colour opaque.
                color = (p & kEmptyDyedPixel) ? white : (0xFF000000u | UnpackColor555(p));
            } else {
                color = lookup[source[c]];
            }
            if (direct)
                target[x + c] = color;
            else
                canvas.setPixelColor(x + c, cy, QColor(color));
        }
    }
}

#include "ViewRaster.h"

#include "Processor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// An RGB555 word as an opaque colour, each channel widened as
// (v << 3) | (v >> 2).
inline QRgb Widen555(uint32_t word) {
    const uint32_t r = (word >> 10) & 31, g = (word >> 5) & 31, b = word & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}

// Every word's colour, looked up where columns are read one by one.
const std::array<QRgb, 32768>& Rgb555Table() {
    static const std::array<QRgb, 32768> table = [] {
        std::array<QRgb, 32768> t{};
        for (uint32_t v = 0; v < 32768; ++v)
            t[v] = Widen555(v);
        return t;
    }();
    return table;
}

// A run of n RGB555 words from row on, eight a step, worked out as
// Widen555 does: faster than looking each up where the words follow one
// another.
using EightWords = uint16_t __attribute__((vector_size(16)));
using EightColours = uint32_t __attribute__((vector_size(32)));

inline __attribute__((always_inline)) void Widen555Loop(QRgb* __restrict out,
                                                        const uint8_t* __restrict row, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        EightWords words;
        std::memcpy(&words, row + 2 * int64_t(i), sizeof words);
        const auto w = __builtin_convertvector(words, EightColours);
        const EightColours r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
        const EightColours colours =
            0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
        std::memcpy(out + i, &colours, sizeof colours);
    }
    for (; i < n; ++i)
        out[i] = Widen555(row[2 * i] | (uint32_t(row[2 * i + 1]) << 8));
}

void Widen555Run(QRgb* out, const uint8_t* row, int32_t n) {
    Widen555Loop(out, row, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void Widen555RunWide(QRgb* out, const uint8_t* row, int32_t n) {
    Widen555Loop(out, row, n);
}
#endif

// Reads the pixels of one depth as colours.
class PixelReader {
public:
    explicit PixelReader(const TKitBitmap& bitmap) : bitmap_(bitmap), bits_(bitmap.BitsPerPixel) {
        if (bits_ <= 8) {
            const int entries = 1 << bits_;
            for (int i = 0; i < entries; ++i) {
                const RGBQUAD& c = bitmap.Palette[size_t(i)];
                palette_[size_t(i)] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
            }
        }
    }

    bool Supported() const {
        return bits_ == 1 || bits_ == 4 || bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32;
    }

    // out[i] = colour of column first + i of the stored row (all inside).
    void ReadRun(QRgb* out, int32_t first, int32_t n, int32_t storedRow) const {
        if (bits_ != 16) return; // the others go through Read
        const uint8_t* row = bitmap_.Row(storedRow) + 2 * int64_t(first);
#if defined(__x86_64__) && defined(__GNUC__)
        if (ProcessorHasAvx2()) return Widen555RunWide(out, row, n);
#endif
        Widen555Run(out, row, n);
    }
    bool ReadsRuns() const {
        return bits_ == 16;
    }

    // out[i] = colour of column cols[i] of the stored row (cols all inside).
    void Read(QRgb* out, const int32_t* cols, int32_t n, int32_t storedRow) const {
        const uint8_t* row = bitmap_.Row(storedRow);
        switch (bits_) {
        case 1:
            for (int32_t i = 0; i < n; ++i)
                out[i] = palette_[(row[cols[i] >> 3] >> (7 - (cols[i] & 7))) & 1];
            break;
        case 4:
            for (int32_t i = 0; i < n; ++i)
                out[i] = palette_[(row[cols[i] >> 1] >> ((cols[i] & 1) ? 0 : 4)) & 15];
            break;
        case 8:
            for (int32_t i = 0; i < n; ++i)
                out[i] = palette_[row[cols[i]]];
            break;
        case 16: {
            const auto& table = Rgb555Table();
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* p = row + 2 * int64_t(cols[i]);
                out[i] = table[(p[0] | (uint32_t(p[1]) << 8)) & 0x7FFF];
            }
            break;
        }
        case 24:
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* p = row + 3 * int64_t(cols[i]);
                out[i] = qRgb(p[2], p[1], p[0]);
            }
            break;
        case 32:
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* p = row + 4 * int64_t(cols[i]);
                out[i] = qRgb(p[2], p[1], p[0]);
            }
            break;
        default:
            break;
        }
    }

private:
    const TKitBitmap& bitmap_;
    int bits_;
    std::array<QRgb, 256> palette_{};
};

// Source index of view pixel t of an axis: origin + t * sourceSize / viewSize.
inline int64_t MapAxis(int64_t t, int32_t origin, int32_t sourceSize, int32_t viewSize) {
    return origin + t * sourceSize / viewSize;
}

int32_t StoredRow(const TViewSource& s, int64_t pictureRow) {
    return static_cast<int32_t>(s.bottomUp ? s.bitmap->Height - 1 - pictureRow : pictureRow);
}

} // namespace

QRgb ViewPixelColor(const TKitBitmap& bitmap, int32_t x, int32_t storedRow) {
    if (!bitmap.Allocated || x < 0 || storedRow < 0 || x >= bitmap.Width ||
        storedRow >= bitmap.Height)
        return 0;
    const PixelReader reader(bitmap);
    if (!reader.Supported()) return 0;
    QRgb c = 0;
    reader.Read(&c, &x, 1, storedRow);
    return c;
}

bool PaintViewNearest(QImage& target, QPoint origin, const QRect& dirty, const QSize& view,
                      const TViewSource& picture, const QRect& source, const TViewSource* mask) {
    if (!picture.bitmap || !picture.bitmap->Allocated) return false;
    if (target.format() != QImage::Format_RGB32) return false;
    if (view.width() < 1 || view.height() < 1 || source.width() < 1 || source.height() < 1)
        return false;
    const QRect area = dirty & target.rect().translated(origin) & QRect(QPoint(0, 0), view);
    if (area.isEmpty()) return false;
    const TKitBitmap& bitmap = *picture.bitmap;
    const PixelReader reader(bitmap);
    if (!reader.Supported()) return false;
    const bool masked = mask && mask->bitmap && mask->bitmap->Allocated;
    const PixelReader maskReader(masked ? *mask->bitmap : bitmap);
    if (masked && !maskReader.Supported()) return false;

    // The painted columns as one run of source columns inside the bitmap;
    // view columns outside it stay as they are.
    std::vector<int32_t> cols, maskCols;
    int32_t first = -1;
    for (int32_t x = area.left(); x <= area.right(); ++x) {
        const int64_t sx = MapAxis(x, source.x(), source.width(), view.width());
        if (sx < 0 || sx >= bitmap.Width) {
            if (first >= 0) break;
            continue;
        }
        if (first < 0) first = x;
        cols.push_back(static_cast<int32_t>(sx));
    }
    if (cols.empty()) return true;
    const int32_t n = static_cast<int32_t>(cols.size());
    // At zoom 1 the columns are one run: read as such where the depth can.
    const bool run = reader.ReadsRuns() && cols.back() - cols.front() == n - 1;
    std::vector<QRgb> maskRow;
    if (masked) maskRow.resize(size_t(n));

    int64_t previousRow = -1;
    QRgb* previousOut = nullptr;
    for (int32_t y = area.top(); y <= area.bottom(); ++y) {
        const int64_t py = MapAxis(y, source.y(), source.height(), view.height());
        if (py < 0 || py >= bitmap.Height) continue;
        QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(y - origin.y())) + (first - origin.x());
        // Zoomed in, many view rows show the same picture row.
        if (py == previousRow && previousOut) {
            std::memcpy(out, previousOut, size_t(n) * sizeof(QRgb));
            continue;
        }
        if (run)
            reader.ReadRun(out, cols.front(), n, StoredRow(picture, py));
        else
            reader.Read(out, cols.data(), n, StoredRow(picture, py));
        if (masked) {
            const TKitBitmap& m = *mask->bitmap;
            if (py < m.Height) {
                // Mask columns beyond the mask's width leave the pixel alone.
                int32_t k = 0;
                while (k < n && cols[size_t(k)] < m.Width)
                    ++k;
                maskReader.Read(maskRow.data(), cols.data(), k, StoredRow(*mask, py));
                for (int32_t i = 0; i < k; ++i)
                    out[i] = 0xFF000000u | ((out[i] ^ maskRow[size_t(i)]) & 0x00FFFFFFu);
            }
        }
        previousRow = py;
        previousOut = out;
    }
    return true;
}

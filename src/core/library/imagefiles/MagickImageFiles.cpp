// The image files module: pictures decoded and encoded through ImageMagick.
#include "ImageFiles.h"
#include "ImageFilesModule.h"

#include <Magick++.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Decode and Save both come through here; call_once makes threads that arrive together wait until
// the single initialisation has finished.
void InitializeImageMagick() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// ToByte and ToQuantum scale by this value, so the assertion stops a build against a library of
// another sample depth instead of letting colours come out wrong.
constexpr uint32_t kQuantumRange = 65535; // the 16-bit build of ImageMagick
static_assert(MAGICKCORE_QUANTUM_DEPTH == 16);

// Rounds to the nearest byte by adding half the divisor: 128 gives 0 and 129 gives 1. The largest
// product, 65535 * 255, still fits 32 bits.
uint8_t ToByte(double q) {
    return static_cast<uint8_t>((uint32_t(q) * 255 + kQuantumRange / 2) / kQuantumRange);
}

// The division is exact, as 65535 is 255 * 257: 128 becomes 32896, and ToByte brings each such
// value back to the same byte.
MagickCore::Quantum ToQuantum(uint8_t v) {
    return static_cast<MagickCore::Quantum>(uint32_t(v) * kQuantumRange / 255);
}

// Zero, negative and NaN resolutions all fail the test and give 0, meaning none. Values per
// centimetre are converted first: 118.11 becomes 299.9994 and rounds to 300.
int32_t Dpi(const Magick::Image& image, double value) {
    if (!(value > 0)) return 0;
    if (image.resolutionUnits() == MagickCore::PixelsPerCentimeterResolution) value *= 2.54;
    return static_cast<int32_t>(std::lround(value));
}

// Goes by the colour space alone; an RGB picture that happens to hold only greys is not
// recognised.
bool IsGrey(const Magick::Image& image) {
    const MagickCore::ColorspaceType space = image.colorSpace();
    return space == MagickCore::GRAYColorspace || space == MagickCore::Rec601LumaColorspace ||
           space == MagickCore::Rec709LumaColorspace;
}

// The depth a decoded picture gets.
int DepthOf(const Magick::Image& image) {
    // Only a palette of 1 to 256 colours decides the depth: 2 colours give 1 bit, 3 to 16 give 4,
    // and 17 give 8. Otherwise a grey picture without transparency gets 8 bits and the rest 24.
    const size_t entries =
        image.classType() == MagickCore::PseudoClass ? image.constImage()->colors : 0;
    if (entries > 0 && entries <= 256) return entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
    if (IsGrey(image) && !image.matte()) return 8;
    return 24;
}

// Reads the blob of a named format; false on any error of ImageMagick.
bool Decode(const QByteArray& bytes, const char* magick, Magick::Image& image, bool pingOnly) {
    if (!magick || bytes.isEmpty()) return false;
    InitializeImageMagick();
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        // Quiet keeps mere warnings from being thrown, so a slightly irregular file still loads.
        image.quiet(true);
        // Naming the format before the read makes ImageMagick use that decoder for the blob.
        image.magick(magick);
        // A ping reads the attributes without decoding pixels, which is enough for HeaderOf but
        // not for ReadPixels.
        if (pingOnly)
            image.ping(blob);
        else
            image.read(blob);
        return image.columns() > 0 && image.rows() > 0;
    } catch (const Magick::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// The header of a decoded picture; false when a side does not fit the kit.
bool HeaderOf(const Magick::Image& image, TKitFileInfo& header) {
    // The sides are compared in their full width, before the narrowing casts below could cut them.
    // On failure the header is left untouched.
    if (image.columns() > size_t(kKitMaxSide) || image.rows() > size_t(kKitMaxSide)) return false;
    header.Width = int32_t(image.columns());
    header.Height = int32_t(image.rows());
    header.BitsPerPixel = DepthOf(image);
    header.XResolution = Dpi(image, image.xResolution());
    header.YResolution = Dpi(image, image.yResolution());
    return true;
}

// Fills a bitmap already allocated to the size and depth of HeaderOf. Palette pictures copy their
// indexes, other 8-bit ones their grey level, and the rest become BGR triples without opacity.
void ReadPixels(Magick::Image& image, TKitBitmap& bitmap) {
    const int32_t width = bitmap.Width, height = bitmap.Height;
    const int bits = bitmap.BitsPerPixel;
    if (image.classType() == MagickCore::PseudoClass && bits <= 8) {
        const size_t entries = image.colorMapSize();
        for (size_t i = 0; i < entries && i < 256; ++i) {
            const Magick::Color c = image.colorMap(i);
            bitmap.Palette[i] = {ToByte(c.blueQuantum()), ToByte(c.greenQuantum()),
                                 ToByte(c.redQuantum()), 0};
        }
        for (int32_t y = 0; y < height; ++y) {
            // The indexes belong to the pixel area fetched last, so each row must be fetched
            // before its indexes are asked for.
            image.getConstPixels(0, y, size_t(width), 1);
            const Magick::IndexPacket* indexes = image.getConstIndexes();
            // Load catches this and reports a failed load.
            if (!indexes) throw std::runtime_error("no indexes");
            uint8_t* row = bitmap.Row(y);
            if (bits == 8) {
                for (int32_t x = 0; x < width; ++x)
                    row[x] = static_cast<uint8_t>(indexes[x]);
            } else {
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 9 lands in byte 1 with shift 6. Bits are only added by or,
                // so the rows must be zero beforehand.
                const int perByte = 8 / bits;
                for (int32_t x = 0; x < width; ++x) {
                    const int shift = 8 - bits * (x % perByte + 1);
                    row[x / perByte] = static_cast<uint8_t>(
                        row[x / perByte] | ((int(indexes[x]) & ((1 << bits) - 1)) << shift));
                }
            }
        }
    } else if (bits == 8) {
        // Grey pictures: the grey level is the palette index.
        std::vector<uint8_t> grey(static_cast<size_t>(width));
        for (int32_t y = 0; y < height; ++y) {
            // One channel is enough, since red, green and blue are equal in a grey pixel. The
            // palette is not written in this branch.
            image.write(0, y, size_t(width), 1, "R", Magick::CharPixel, grey.data());
            std::memcpy(bitmap.Row(y), grey.data(), grey.size());
        }
    } else {
        // A single export writes the rows without gaps, which fits only when a line has no
        // padding. With padding, each row after the first would start too early, so those bitmaps
        // are filled row by row.
        const bool unpadded = bitmap.BytesPerLine == width * 3;
        if (unpadded) {
            image.write(0, 0, size_t(width), size_t(height), "BGR", Magick::CharPixel,
                        bitmap.Row(0));
        } else {
            for (int32_t y = 0; y < height; ++y)
                image.write(0, y, size_t(width), 1, "BGR", Magick::CharPixel, bitmap.Row(y));
        }
    }
}

// Keeps nothing between calls: each one builds its own Image, so the single shared instance
// carries no picture state.
class TMagickImageFiles final : public TImageFilesModule {
public:
    bool Ping(const QByteArray& bytes, const char* magick, TKitFileInfo& header) const override {
        try {
            Magick::Image image;
            return Decode(bytes, magick, image, true) && HeaderOf(image, header);
        } catch (const std::exception&) {
            return false;
        }
    }

    bool Load(const QByteArray& bytes, const char* magick, TKitFileInfo& header,
              const std::function<TKitBitmap*(const TKitFileInfo&)>& allocate) const override {
        // Nothing of ImageMagick's may escape: its errors are a failed load.
        try {
            Magick::Image image;
            if (!Decode(bytes, magick, image, false) || !HeaderOf(image, header)) return false;
            // The header must be complete here, because the caller sizes the bitmap from it. The
            // bitmap is not freed here, and if ReadPixels fails it stays with the caller partly
            // filled.
            TKitBitmap* bitmap = allocate(header);
            if (!bitmap) return false;
            ReadPixels(image, *bitmap);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    bool Save(const TKitBitmap& bitmap, int format, const char* magick, int quality,
              const std::function<void(int32_t y, uint8_t* bgr)>& toBgr,
              QByteArray& file) const override {
        InitializeImageMagick();
        try {
            Magick::Blob blob;
            if (!Encode(bitmap, format, magick, quality, toBgr, blob)) return false;
            // The bytes are copied, as the blob ends with this block. An encoding that fails
            // leaves file as it was.
            file = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    // Builds an ImageMagick picture from the bitmap, sets the options of the format and writes it
    // to blob. ImageMagick's errors leave as exceptions, which Save turns into false.
    static bool Encode(const TKitBitmap& bitmap, int format, const char* name, int quality,
                       const std::function<void(int32_t y, uint8_t* bgr)>& toBgr,
                       Magick::Blob& blob) {
        const int32_t width = bitmap.Width, height = bitmap.Height;
        const int bits = bitmap.BitsPerPixel;
        Magick::Image image(Magick::Geometry(size_t(width), size_t(height)),
                            Magick::Color(0, 0, 0));
        image.quiet(true);
        // Direct pixel access needs an image that shares its data with no other reference.
        image.modifyImage();
        if (bits <= 8) {
            const int entries = 1 << bits;
            // Indexes exist only in a palette image, so the class and colour map are set before
            // the rows are filled.
            image.classType(MagickCore::PseudoClass);
            image.colorMapSize(size_t(entries));
            for (int i = 0; i < entries; ++i) {
                const RGBQUAD& c = bitmap.Palette[size_t(i)];
                image.colorMap(size_t(i), Magick::Color(ToQuantum(c.rgbRed), ToQuantum(c.rgbGreen),
                                                        ToQuantum(c.rgbBlue)));
            }
        }
        std::vector<uint8_t> bgr(size_t(width) * 3);
        for (int32_t y = 0; y < height; ++y) {
            // Pixels and indexes point into the same fetched row; syncPixels below must follow
            // before the next row is fetched, or the changes may be lost.
            Magick::PixelPacket* pixels = image.getPixels(0, y, size_t(width), 1);
            Magick::IndexPacket* indexes = bits <= 8 ? image.getIndexes() : nullptr;
            toBgr(y, bgr.data());
            const uint8_t* row = bitmap.Row(y);
            for (int32_t x = 0; x < width; ++x) {
                pixels[x].blue = ToQuantum(bgr[3 * size_t(x)]);
                pixels[x].green = ToQuantum(bgr[3 * size_t(x) + 1]);
                pixels[x].red = ToQuantum(bgr[3 * size_t(x) + 2]);
                // In this pixel form 0 means fully opaque.
                pixels[x].opacity = 0;
                if (indexes) {
                    // Undoes the packing of ReadPixels: with a byte of 0xA3 at 4 bits, the even x
                    // gives 10 and the odd one 3.
                    int v;
                    if (bits == 8)
                        v = row[x];
                    else if (bits == 4)
                        v = x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
                    else
                        v = (row[x >> 3] >> (7 - (x & 7))) & 1;
                    indexes[x] = Magick::IndexPacket(v);
                }
            }
            image.syncPixels();
        }
        image.resolutionUnits(MagickCore::PixelsPerInchResolution);
        // Negative resolutions are raised to 0 first, since the cast to size_t would make them
        // huge.
        image.density(Magick::Geometry(size_t(std::max(bitmap.XResolution, 0)),
                                       size_t(std::max(bitmap.YResolution, 0))));
        switch (format) {
        case kffBitmap:
            if (bits == 16) {
                // 16-bit bitmaps keep their 5-5-5 form.
                image.defineValue("bmp", "subtype", "RGB555");
                name = "BMP";
            } else if (bits > 8) {
                image.type(MagickCore::TrueColorType);
            }
            break;
        case kffJpeg:
        case kffJfif: {
            // The scale runs backwards, a higher number meaning stronger compression: 0 or less
            // gives 90, 1 and 2 give 100, 128 gives 100 - 49 = 51, and 255 gives 1. Larger values
            // are held at 1.
            const int q = quality <= 0   ? 90
                          : quality <= 2 ? 100
                                         : std::max(1, 100 - (quality - 2) * 99 / 253);
            image.quality(size_t(q));
            break;
        }
        case kffTiff:
            image.compressType(MagickCore::NoCompression);
            break;
        case kffPng:
            // Without this the PNG encoder may drop or reorder palette entries, and the stored
            // indexes would no longer match the bitmap's.
            if (bits <= 8) image.defineValue("png", "preserve-colormap", "true");
            break;
        default:
            break;
        }
        image.magick(name);
        image.write(&blob);
        return true;
    }
};

} // namespace

// The entry ProgramModule() looks for.
extern "C" Q_DECL_EXPORT void* QuilbaImageFiles() {
    // Created at the first call and owned here, so the caller must not delete it.
    static TMagickImageFiles module;
    // Converted to the interface before it becomes void*, because the receiver can only cast it
    // back to that same type.
    return static_cast<TImageFilesModule*>(&module);
}

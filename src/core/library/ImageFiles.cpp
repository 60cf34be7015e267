#include "ImageFiles.h"

#include "SaveFile.h"

#include <Magick++.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

void InitializeImageMagick() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

const char* MagickName(TKitFileFormat format) {
    switch (format) {
    case kffBitmap:
        return "BMP3";
    case kffJpeg:
    case kffJfif:
        return "JPEG";
    case kffPict:
        return "PICT";
    case kffPcx:
        return "PCX";
    case kffPng:
        return "PNG";
    case kffPsd:
        return "PSD";
    case kffSunRaster:
        return "SUN";
    case kffTarga:
        return "TGA";
    case kffTiff:
        return "TIFF";
    default:
        return nullptr;
    }
}

TKitFileFormat FormatOfExtension(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == "tga" || ext == "vda" || ext == "icb" || ext == "vst") return kffTarga;
    if (ext == "pct" || ext == "pict" || ext == "pic") return kffPict;
    return kffUnknown;
}

TKitFileFormat FormatOfBytes(const QByteArray& head, const QString& fileName) {
    const auto at = [&](int i) { return i < head.size() ? uint8_t(head[i]) : 0; };
    // Targa has no signature of its own, so its name wins over any bytes.
    const TKitFileFormat named = FormatOfExtension(fileName);
    if (named == kffTarga) return kffTarga;
    if (head.startsWith("BM")) return kffBitmap;
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return kffJpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return kffPng;
    if (head.startsWith("8BPS")) return kffPsd;
    if (at(0) == 0x59 && at(1) == 0xA6 && at(2) == 0x6A && at(3) == 0x95) return kffSunRaster;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return kffTiff;
    if (at(0) == 0x0A && (at(1) <= 5 && at(1) != 1) && at(2) <= 1 &&
        (at(3) == 1 || at(3) == 2 || at(3) == 4 || at(3) == 8))
        return kffPcx;
    // PICT: the version opcode behind the 512-byte header and the picture frame.
    if ((at(522) == 0x00 && at(523) == 0x11 && at(524) == 0x02 && at(525) == 0xFF) ||
        (at(522) == 0x11 && at(523) == 0x01))
        return kffPict;
    return named;
}

QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

constexpr uint32_t kQuantumRange = 65535; // the 16-bit build of ImageMagick
static_assert(MAGICKCORE_QUANTUM_DEPTH == 16);

uint8_t ToByte(double q) {
    return static_cast<uint8_t>((uint32_t(q) * 255 + kQuantumRange / 2) / kQuantumRange);
}

MagickCore::Quantum ToQuantum(uint8_t v) {
    return static_cast<MagickCore::Quantum>(uint32_t(v) * kQuantumRange / 255);
}

int32_t Dpi(const Magick::Image& image, double value) {
    if (!(value > 0)) return 0;
    if (image.resolutionUnits() == MagickCore::PixelsPerCentimeterResolution) value *= 2.54;
    return static_cast<int32_t>(std::lround(value));
}

bool IsGrey(const Magick::Image& image) {
    const MagickCore::ColorspaceType space = image.colorSpace();
    return space == MagickCore::GRAYColorspace || space == MagickCore::Rec601LumaColorspace ||
           space == MagickCore::Rec709LumaColorspace;
}

// The depth a decoded picture gets.
int DepthOf(const Magick::Image& image) {
    const size_t entries =
        image.classType() == MagickCore::PseudoClass ? image.constImage()->colors : 0;
    if (entries > 0 && entries <= 256) return entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
    if (IsGrey(image) && !image.matte()) return 8;
    return 24;
}

bool SizeFits(size_t width, size_t height) {
    return width >= 1 && height >= 1 && width <= size_t(kKitMaxSide) &&
           height <= size_t(kKitMaxSide) &&
           int64_t(KitBytesPerLine(int32_t(width), 24)) * int64_t(height) <= kKitMaxBytes;
}

// Reads the blob of a named format; false on any error of ImageMagick.
bool Decode(const QByteArray& bytes, TKitFileFormat format, Magick::Image& image, bool pingOnly) {
    const char* name = MagickName(format);
    if (!name || bytes.isEmpty()) return false;
    InitializeImageMagick();
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        image.quiet(true);
        image.magick(format == kffBitmap ? "BMP" : name);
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

} // namespace

TKitFileFormat KitFileFormat(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return kffUnknown;
    return FormatOfBytes(file.read(600), fileName);
}

bool KitFileInfo(const QString& fileName, TKitFileInfo& info) {
    info = TKitFileInfo();
    const QByteArray bytes = ReadWholeFile(fileName);
    const TKitFileFormat format = FormatOfBytes(bytes.left(600), fileName);
    Magick::Image image;
    if (!Decode(bytes, format, image, true)) return false;
    if (!SizeFits(image.columns(), image.rows())) return false;
    try {
        info.Width = int32_t(image.columns());
        info.Height = int32_t(image.rows());
        info.BitsPerPixel = DepthOf(image);
        info.XResolution = Dpi(image, image.xResolution());
        info.YResolution = Dpi(image, image.yResolution());
        info.Format = format;
    } catch (const std::exception&) {
        info = TKitFileInfo();
        return false;
    }
    return true;
}

namespace {

bool LoadFile(const QString& fileName, TKitBitmap& bitmap, TKitFileInfo* info) {
    const QByteArray bytes = ReadWholeFile(fileName);
    const TKitFileFormat format = FormatOfBytes(bytes.left(600), fileName);
    Magick::Image image;
    // The size is checked on the header alone before the pixels are decoded.
    Magick::Image header;
    if (!Decode(bytes, format, header, true) || !SizeFits(header.columns(), header.rows()))
        return false;
    if (!Decode(bytes, format, image, false) || !SizeFits(image.columns(), image.rows()))
        return false;
    const auto width = int32_t(image.columns()), height = int32_t(image.rows());
    const int bits = DepthOf(image);
    if (!KitAllocate(bitmap, width, height, bits)) return false;
    bitmap.XResolution = Dpi(image, image.xResolution());
    bitmap.YResolution = Dpi(image, image.yResolution());
    if (bitmap.XResolution <= 0) bitmap.XResolution = kKitDefaultResolution;
    if (bitmap.YResolution <= 0) bitmap.YResolution = bitmap.XResolution;

    try {
        if (image.classType() == MagickCore::PseudoClass && bits <= 8) {
            const size_t entries = image.colorMapSize();
            for (size_t i = 0; i < entries && i < 256; ++i) {
                const Magick::Color c = image.colorMap(i);
                bitmap.Palette[i] = {ToByte(c.blueQuantum()), ToByte(c.greenQuantum()),
                                     ToByte(c.redQuantum()), 0};
            }
            for (int32_t y = 0; y < height; ++y) {
                image.getConstPixels(0, y, size_t(width), 1);
                const Magick::IndexPacket* indexes = image.getConstIndexes();
                if (!indexes) throw std::runtime_error("no indexes");
                uint8_t* row = bitmap.Row(y);
                if (bits == 8) {
                    for (int32_t x = 0; x < width; ++x)
                        row[x] = static_cast<uint8_t>(indexes[x]);
                } else {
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
                image.write(0, y, size_t(width), 1, "R", Magick::CharPixel, grey.data());
                std::memcpy(bitmap.Row(y), grey.data(), grey.size());
            }
        } else {
            const bool unpadded = bitmap.BytesPerLine == width * 3;
            if (unpadded) {
                image.write(0, 0, size_t(width), size_t(height), "BGR", Magick::CharPixel,
                            bitmap.Row(0));
            } else {
                for (int32_t y = 0; y < height; ++y)
                    image.write(0, y, size_t(width), 1, "BGR", Magick::CharPixel, bitmap.Row(y));
            }
        }
    } catch (const std::exception&) {
        KitFree(bitmap);
        return false;
    }
    if (info) {
        info->Width = width;
        info->Height = height;
        info->BitsPerPixel = bits;
        info->XResolution = Dpi(image, image.xResolution());
        info->YResolution = Dpi(image, image.yResolution());
        info->Format = format;
    }
    return true;
}

} // namespace

bool KitLoadFile(const QString& fileName, TKitBitmap& bitmap, TKitFileInfo* info) {
    KitFree(bitmap);
    // Nothing of ImageMagick's may escape: its errors are a failed load.
    try {
        if (LoadFile(fileName, bitmap, info)) return true;
    } catch (const std::exception&) {
    }
    KitFree(bitmap);
    return false;
}

bool KitSaveFile(const QString& fileName, const TKitBitmap& bitmap, int format, int quality) {
    const char* name = MagickName(static_cast<TKitFileFormat>(format));
    if (!name || !bitmap.Allocated) return false;
    InitializeImageMagick();
    const int32_t width = bitmap.Width, height = bitmap.Height;
    const int bits = bitmap.BitsPerPixel;
    Magick::Blob blob;
    try {
        Magick::Image image(Magick::Geometry(size_t(width), size_t(height)),
                            Magick::Color(0, 0, 0));
        image.quiet(true);
        image.modifyImage();
        if (bits <= 8) {
            const int entries = 1 << bits;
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
            Magick::PixelPacket* pixels = image.getPixels(0, y, size_t(width), 1);
            Magick::IndexPacket* indexes = bits <= 8 ? image.getIndexes() : nullptr;
            KitRowToBgr(bitmap, y, 0, width, bgr.data());
            const uint8_t* row = bitmap.Row(y);
            for (int32_t x = 0; x < width; ++x) {
                pixels[x].blue = ToQuantum(bgr[3 * size_t(x)]);
                pixels[x].green = ToQuantum(bgr[3 * size_t(x) + 1]);
                pixels[x].red = ToQuantum(bgr[3 * size_t(x) + 2]);
                pixels[x].opacity = 0;
                if (indexes) {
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
            if (bits <= 8) image.defineValue("png", "preserve-colormap", "true");
            break;
        default:
            break;
        }
        image.magick(name);
        image.write(&blob);
    } catch (const std::exception&) {
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(static_cast<const char*>(blob.data()), qint64(blob.length())) !=
        qint64(blob.length()))
        return false;
    return CommitSaveFile(file);
}

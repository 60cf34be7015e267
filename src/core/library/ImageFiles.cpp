/*
 * Recognises, measures, loads and saves picture files, holding each encoded file whole in memory
 * and leaving the coding to a module loaded on demand. A read goes from the bytes to a format,
 * from the format to the module's name for it, then through a size check on the header before any
 * pixels are decoded. A save runs the other way and touches the target after encoding has
 * succeeded. Failures come back as false or kffUnknown, without a reason.
 */
#include "ImageFiles.h"

#include "ImageFilesModule.h"
#include "ProgramModule.h"
#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// ImageMagick is loaded with the first picture file; until then the
// program does without it.
const TImageFilesModule* Module() {
    // The loader's error text is dropped here; callers just test for a null module.
    QString error;
    return ProgramModule<TImageFilesModule>(kImageFilesModule, kImageFilesEntry, error);
}

// Also the gate for formats: a number without a name gives nullptr, and the callers refuse it
// before the module is asked.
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

// Names just the two formats whose bytes may not identify them; a ".png" name gives kffUnknown
// here and has to be recognised by its signature.
TKitFileFormat FormatOfExtension(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == "tga" || ext == "vda" || ext == "icb" || ext == "vst") return kffTarga;
    if (ext == "pct" || ext == "pict" || ext == "pic") return kffPict;
    return kffUnknown;
}

TKitFileFormat FormatOfBytes(const QByteArray& head, const QString& fileName) {
    // Positions past the end read as 0, so short files need no length checks below. The cast
    // matters where char is signed: a byte of 0xFF would otherwise compare as -1.
    const auto at = [&](int i) { return i < head.size() ? uint8_t(head[i]) : 0; };
    // Targa has no signature of its own, so its name wins over any bytes.
    const TKitFileFormat named = FormatOfExtension(fileName);
    if (named == kffTarga) return kffTarga;
    if (head.startsWith("BM")) return kffBitmap;
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) return kffJpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n")) return kffPng;
    if (head.startsWith("8BPS")) return kffPsd;
    if (at(0) == 0x59 && at(1) == 0xA6 && at(2) == 0x6A && at(3) == 0x95) return kffSunRaster;
    // The lengths are given because both signatures contain a zero byte; as plain C strings they
    // would shrink to "II*" and "MM" and match far more files.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return kffTiff;
    // One leading byte is weak evidence, so the version, encoding and bit depth must be plausible
    // too: 0A 05 01 08 passes, 0A 01 01 08 does not.
    if (at(0) == 0x0A && (at(1) <= 5 && at(1) != 1) && at(2) <= 1 &&
        (at(3) == 1 || at(3) == 2 || at(3) == 4 || at(3) == 8))
        return kffPcx;
    // PICT: the version opcode behind the 512-byte header and the picture frame.
    if ((at(522) == 0x00 && at(523) == 0x11 && at(524) == 0x02 && at(525) == 0xFF) ||
        (at(522) == 0x11 && at(523) == 0x01))
        return kffPict;
    // Targa has already returned, so this is kffPict or kffUnknown: a ".pct" file without a
    // recognised opcode still counts as PICT.
    return named;
}

// A file that cannot be opened and an empty one both give an empty array, which the callers treat
// as failure.
QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The name a file of the format is read by.
const char* DecodeName(TKitFileFormat format) {
    // Bitmaps are written as "BMP3", one particular version, but read under the general name
    // "BMP".
    return format == kffBitmap ? "BMP" : MagickName(format);
}

// Measures at 24 bits, the greatest depth a picture is loaded at, so the limit holds for the lower
// depths too. The sides are checked first, and the product is taken in 64 bits: 60000 x 60000
// pixels need at least 10.8 billion bytes, beyond 32 bits.
bool SizeFits(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kKitMaxSide && height <= kKitMaxSide &&
           int64_t(KitBytesPerLine(width, 24)) * int64_t(height) <= kKitMaxBytes;
}

} // namespace

TKitFileFormat KitFileFormat(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return kffUnknown;
    // 600 bytes are enough, as the furthest byte examined is number 525.
    return FormatOfBytes(file.read(600), fileName);
}

bool KitFileInfo(const QString& fileName, TKitFileInfo& info) {
    info = TKitFileInfo();
    const QByteArray bytes = ReadWholeFile(fileName);
    const TKitFileFormat format = FormatOfBytes(bytes.left(600), fileName);
    const char* name = DecodeName(format);
    if (!name || bytes.isEmpty()) return false;
    const TImageFilesModule* module = Module();
    // The module fills a local header, so after a failure the caller's info holds the defaults and
    // no partial values.
    TKitFileInfo header;
    if (!module || !module->Ping(bytes, name, header) || !SizeFits(header.Width, header.Height))
        return false;
    info = header;
    info.Format = format;
    return true;
}

namespace {

bool LoadFile(const QString& fileName, TKitBitmap& bitmap, TKitFileInfo* info) {
    const QByteArray bytes = ReadWholeFile(fileName);
    const TKitFileFormat format = FormatOfBytes(bytes.left(600), fileName);
    const char* name = DecodeName(format);
    if (!name || bytes.isEmpty()) return false;
    const TImageFilesModule* module = Module();
    if (!module) return false;
    // The size is checked on the header alone before the pixels are decoded.
    TKitFileInfo header;
    if (!module->Ping(bytes, name, header) || !SizeFits(header.Width, header.Height)) return false;
    // Called back by the module once it knows the decoded size and depth. The size is checked
    // again because this one comes from the decoder and need not equal the one Ping reported.
    const auto allocate = [&bitmap](const TKitFileInfo& decoded) -> TKitBitmap* {
        if (!SizeFits(decoded.Width, decoded.Height) ||
            !KitAllocate(bitmap, decoded.Width, decoded.Height, decoded.BitsPerPixel))
            return nullptr;
        bitmap.XResolution = decoded.XResolution;
        bitmap.YResolution = decoded.YResolution;
        if (bitmap.XResolution <= 0) bitmap.XResolution = kKitDefaultResolution;
        // Must follow the line for X, whose value may just have been replaced: 300 by 0 becomes
        // 300 by 300, and 0 by 0 becomes the default both ways. These defaults are set in the
        // bitmap alone.
        if (bitmap.YResolution <= 0) bitmap.YResolution = bitmap.XResolution;
        return &bitmap;
    };
    if (!module->Load(bytes, name, header, allocate)) return false;
    if (info) {
        *info = header;
        info->Format = format;
    }
    return true;
}

} // namespace

// The old picture is freed first and is lost even if loading fails. The second KitFree is needed
// because decoding can fail after the bitmap was allocated. On failure info is left untouched.
bool KitLoadFile(const QString& fileName, TKitBitmap& bitmap, TKitFileInfo* info) {
    KitFree(bitmap);
    if (LoadFile(fileName, bitmap, info)) return true;
    KitFree(bitmap);
    return false;
}

bool KitSaveFile(const QString& fileName, const TKitBitmap& bitmap, int format, int quality) {
    const char* name = MagickName(static_cast<TKitFileFormat>(format));
    if (!name || !bitmap.Allocated) return false;
    const TImageFilesModule* module = Module();
    QByteArray encoded;
    // Lets the module fetch full-width rows as 24-bit colour without knowing how the bitmap stores
    // them.
    const auto toBgr = [&bitmap](int32_t y, uint8_t* bgr) {
        KitRowToBgr(bitmap, y, 0, bitmap.Width, bgr);
    };
    if (!module || !module->Save(bitmap, format, name, quality, toBgr, encoded)) return false;
    // QSaveFile writes to a temporary file, so returning before the commit discards it and leaves
    // an existing picture as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(encoded) != encoded.size()) return false;
    return CommitSaveFile(file);
}

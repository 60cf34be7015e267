#pragma once
// What the image files module (quilba-imagefiles.so, over ImageMagick)
// offers ImageFiles.cpp: decoding and encoding of a whole file in memory.
// The file formats, the size limits and the files themselves stay with the
// caller.
#include "ImageFiles.h"

#include <QByteArray>
#include <cstdint>
#include <functional>

class TImageFilesModule {
public:
    // The header of a picture in ImageMagick's format named magick, without
    // decoding its pixels (all but its Format); false when it cannot be read.
    virtual bool Ping(const QByteArray& bytes, const char* magick, TKitFileInfo& header) const = 0;
    // Decodes the picture, asks allocate for a bitmap of its size and depth
    // (nullptr refuses it) and fills the bitmap's rows and palette.
    virtual bool Load(const QByteArray& bytes, const char* magick, TKitFileInfo& header,
                      const std::function<TKitBitmap*(const TKitFileInfo&)>& allocate) const = 0;
    // Encodes the bitmap in the kit's file format (magick its name there);
    // toBgr gives row y as blue, green and red bytes.
    virtual bool Save(const TKitBitmap& bitmap, int format, const char* magick, int quality,
                      const std::function<void(int32_t y, uint8_t* bgr)>& toBgr,
                      QByteArray& file) const = 0;

protected:
    ~TImageFilesModule() = default;
};

inline constexpr char kImageFilesModule[] = "quilba-imagefiles.so";
// extern "C" void* QuilbaImageFiles(), a TImageFilesModule*
inline constexpr char kImageFilesEntry[] = "QuilbaImageFiles";

#pragma once
// Image files of the common formats read and written for the imaging kit
// through ImageMagick: Windows bitmap, JPEG, PICT, PCX, PNG, Photoshop, Sun
// raster, Targa and TIFF. The format is taken from the file's signature
// (Targa has none and PICT hides its own behind a 512-byte header, so those
// two go by extension); no other format and none of ImageMagick's helper
// programs are ever reached. ImageMagick is loaded with the first file read
// or written (ImageFilesModule.h); without it every call fails.
#include "ImagingKit.h"

#include <QString>

// The kit's file-format numbers that callers pass to SaveImageFile.
enum TKitFileFormat : int {
    kffUnknown = 0,
    kffBitmap = 6, // Windows bitmap
    kffJpeg = 10,  // JPEG
    kffJfif = 23,  // JPEG as well
    kffPict = 30,  // Macintosh PICT
    kffPcx = 31,   // PC Paintbrush
    kffPng = 32,   // PNG
    kffPsd = 33,   // Photoshop
    kffSunRaster = 34,
    kffTarga = 35,
    kffTiff = 36, // TIFF without compression
};

struct TKitFileInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int BitsPerPixel = 0;    // the depth the picture gets when loaded
    int32_t XResolution = 0; // dots per inch, 0 when the file names none
    int32_t YResolution = 0;
    TKitFileFormat Format = kffUnknown;
};

// The format of a file by its signature, or by its extension for Targa and
// PICT; kffUnknown for anything else.
TKitFileFormat KitFileFormat(const QString& fileName);

// Size, resolution and format without decoding the pixels. False for a file
// that cannot be read, of another format, or over 65535 a side.
bool KitFileInfo(const QString& fileName, TKitFileInfo& info);

// Loads a picture keeping its depth: palette pictures of up to 2, 16 and 256
// colours at 1, 4 and 8 bits, grey pictures at 8 bits with a grey palette,
// every other picture at 24 bits. False, and the bitmap left empty, when the
// file cannot be read.
bool KitLoadFile(const QString& fileName, TKitBitmap& bitmap, TKitFileInfo* info = nullptr);

// Saves the bitmap in a format with its resolution. quality is the kit's
// factor for JPEG (2 best, 255 smallest, 0 a default); other formats ignore
// it. The file is replaced atomically.
bool KitSaveFile(const QString& fileName, const TKitBitmap& bitmap, int format, int quality);

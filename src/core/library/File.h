#pragma once
// The image container that begins every design, colour and picture file: a
// 32-byte header, the palette, an 80 x 100 thumbnail and the pixels, in every
// version the program has written, the oldest forms with 4-byte signatures
// and LZW rows included. Design and colour files go on with the plan block
// right where the container ends.
#include "CanvasInfo.h"
#include "ErrorCode.h"
#include "MorvatBitmap.h"
#include "Palettes.h"
#include "Tputils.h"

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

// File kinds by extension; a kind decides the highest version read and the
// version from which the palette is stored in form 2.
enum TMorvatFileKind : int {
    mfkOther = 0,
    mfkDesign = 1,       // ".trl"
    mfkDesignV10 = 2,    // a design written in the older form, version 250
    mfkOldDesign = 3,    // ".trv"
    mfkColor = 5,        // ".trc"
    mfkAfterProcess = 6, // ".apt"
    mfkPicture256 = 7,   // ".mvx"
    mfkPictureFull = 8,  // ".mvf"
    mfkAllFiles = 9,     // ".*", the file lists' pattern
};

// Versions the writers stamp.
inline constexpr uint16_t kMorvatFileVersion = 270;
inline constexpr uint16_t kMorvatFileVersionV10 = 250;
inline constexpr uint16_t kPagePictureVersion = 225;

// Statuses of the container routines.
inline constexpr ErrorCode kMorvatNewerVersion = 0xC0000017;
inline constexpr ErrorCode kMorvatReadFailed = 0x40000104;
inline constexpr ErrorCode kMorvatNoMemory = 0x40000010;
inline constexpr ErrorCode kMorvatNoContext = 0x40000011;
inline constexpr ErrorCode kMorvatUnexpected = 0x10000001;

// The thumbnail's size.
inline constexpr int kTagWidth = 80;
inline constexpr int kTagHeight = 100;

// The 32-byte header: stamp, canvas, depth, packing, 13 reserved bytes
// (written as zeros, never read).
struct TMorvatFileHeader {
    static constexpr int kSize = 32;
    TQbVersion Version;
    CanvasInfo Canvas;
    uint16_t BitsPerPixel = 0;
    uint8_t Packing = 0;

    // The current form: 'P', 'T' and a version of 210 or above.
    bool IsCurrentForm() const;
    void ReadFrom(const uint8_t bytes[kSize]);
    void WriteTo(uint8_t bytes[kSize]) const;
};

// The case of extensions does not matter; the dot is part of it.
int GetFileKind(const QString& extension);
uint16_t GetMaxFileVersion(int kind);
uint16_t GetPaletteFormVersion(int kind);

// One entry of a thumbnail list.
struct TFileInfor {
    QString FileName;
    QString Text;
    int Tag = 0;
    // The picture goes before the thumbnail: members die in reverse order.
    std::unique_ptr<QImage> Thumbnail;
    std::unique_ptr<TMorvatBitmap> Picture;
};

// Reads a whole container from the file's position into the palette, the
// header and the bitmap (recreated at the file's size and depth), and leaves
// the file after the pixels, where the plan block begins. 0, or
// 0xC0000017 for a newer version than the kind takes, 0x40000104 for a failed
// read or bad content, 0x40000010 when memory is short. On failure the
// palette, header and bitmap may be partly filled and are to be dropped.
ErrorCode LoadFromMorvatFile(QIODevice& file, TPalette& palette, TMorvatFileHeader& header,
                             TMorvatBitmap& bitmap, int kind);

// Reads the header, palette and thumbnail into the entry's thumbnail, which
// the caller has made (any image: it is replaced by an 80 x 100 picture of 8
// bits with the palette's colours, or of 24 bits). The first four header
// bytes go to version when given.
ErrorCode LoadFromMorvatTag(QIODevice& file, TFileInfor& entry, int kind,
                            TQbVersion* version = nullptr);

// Writes a container at the file's position: header, use colour, palette
// block, thumbnail (80 x 100 at 8 or 24 bits, bare rows) and the picture in
// one block of the header's packing, or for pictures (kinds 6 to 8) from
// version 300 in the tiled stream. False at the first failed write, and
// before writing anything when the thumbnail or the picture does not match.
bool SaveToMorvatFile(QIODevice& file, const TPalette& palette, const TMorvatFileHeader& header,
                      const TMorvatBitmap& thumbnail, const TMorvatBitmap& picture, int kind);

// Makes the 80 x 100 thumbnail of a rectangle of a source, anchored at the
// top left: 8 bits with the source's palette over entry 255 for an 8-bit
// source, else 24 bits over white. Failures are logged and shown.
void MakeMorvatTag(TMorvatBitmap& thumbnail, TMorvatBitmap& source, const QRect& rect);

// Copies folder/name to folder/Backup/name.bak (making Backup), or back.
bool MakeBackupFile(const QString& folder, const QString& name);
bool RestoreBackupFile(const QString& folder, const QString& name);

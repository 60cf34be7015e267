#pragma once
// The colour file (".trc"): a whole design (the image container of kind 5
// and the plan block, as in a design file) followed by the four colourway
// palettes, each a palette block. Its thumbnail shows the four colourway
// pictures in its quadrants.
#include "ErrorCode.h"

#include <QString>
#include <array>

class QIODevice;
class TMorvatBitmap;
class TPalette;
class TPlan;
struct TMorvatFileHeader;

using TColorwayPalettes = std::array<TPalette*, 4>;
using TColorwayPictures = std::array<TMorvatBitmap*, 4>;

// The 80 x 100 thumbnail of 24 bits: white, with the four pictures
// stretched (nearest pixels) into 38 x 48 boxes at (0, 0), (42, 0), (0, 52)
// and (42, 52); every picture is taken over the size of the first one.
// 0; 0x40000010 when the thumbnail cannot be made; 0x40000011 when a picture
// has no pixels.
ErrorCode MakeColorFileThumbnail(TMorvatBitmap& thumbnail, const TColorwayPictures& pictures);

// The four palette blocks after the plan block: bare records (form 1) for a
// file below version 270, else blocks with their header (form 2). All four
// are read before any is changed: 0, or 0x40000104 with the palettes as they
// were.
ErrorCode ReadColorwayPalettes(QIODevice& file, const TMorvatFileHeader& header,
                               const TColorwayPalettes& palettes);

// Writes the colour file at path, beside the file that is there and put in
// its place only when complete: a failure leaves no partial file and the old
// file as it was. 0; 0x40000100 when the file cannot be created; 0x40000105
// when the container, a palette or the commit fails; or the plan block
// writer's status. The header's version is the caller's (270).
ErrorCode SaveColorFile(const QString& path, const TPalette& palette,
                        const TMorvatFileHeader& header, TMorvatBitmap& canvas, TPlan& plan,
                        const TMorvatBitmap& thumbnail, const TColorwayPalettes& colorways);

// Reads a whole colour file into a design's palette, header, canvas and a
// new plan, and the four colourways. 0x40000101 when it cannot be opened;
// else the design readers' status, or ReadColorwayPalettes's.
ErrorCode LoadColorFile(const QString& path, TPalette& palette, TMorvatFileHeader& header,
                        TMorvatBitmap& canvas, TPlan& plan, const TColorwayPalettes& colorways);

// The name a typed colour file name is saved under: ".trc" appended unless
// it already ends in exactly ".trc" (letter case counts).
QString ColorFileName(const QString& typedName);

#pragma once
// A whole design file: the image container (header, palette, thumbnail,
// canvas picture) and the plan block that follows it. The design window
// reads and writes its files through these two routines.
#include "ErrorCode.h"

#include <QString>
#include <functional>

class QByteArray;
class QIODevice;
class QSaveFile;
class TMorvatBitmap;
class TPalette;
class TPlan;
struct TMorvatFileHeader;

// Reads the file at path into the palette, the header, the bitmap (made at
// the stored size) and a new plan. 0; 0x40000101 (logged) when the file
// cannot be opened; else the status of the container reader or of the
// plan block reader, passed on. The caller drops the plan and the bitmap on
// failure.
ErrorCode LoadDesignFile(const QString& path, TPalette& palette, TMorvatFileHeader& header,
                         TMorvatBitmap& bitmap, TPlan& plan);
// The same from an open file at its position, of a file kind (GetFileKind);
// the file is left after the plan block (a colour file's palettes follow).
ErrorCode LoadDesignFile(QIODevice& file, int kind, TPalette& palette, TMorvatFileHeader& header,
                         TMorvatBitmap& bitmap, TPlan& plan);

// Writes the container (its thumbnail made from the whole canvas) and the
// plan block into a save file the caller has opened, and commits it; the
// header's version chooses the form (250 the "V10.0" form). A form the plan
// cannot be written in is refused before anything is written. On any
// failure the writing is cancelled, so the file that was there stays as it
// was. 0; 0x40000105 (form refused, container or commit failed), 0x40000010
// (no thumbnail), or the plan block writer's status.
// Before a byte is written, the plan block is read back in memory: written
// as this program writes it, or, where that would not read back as the
// design, in the other form the format allows; where neither does,
// 0x40000106 and the old file stays. readerFault: see
// TPlan::ReadsBackAsWritten.
ErrorCode SaveDesignFile(QSaveFile& file, const TPalette& palette, const TMorvatFileHeader& header,
                         TMorvatBitmap& canvas, TPlan& plan,
                         const std::function<void(QByteArray&, bool)>& readerFault = {});
// The same at a path: a refused form creates no file at all; 0x40000100
// (logged) when the file cannot be created.
ErrorCode SaveDesignFile(const QString& path, const TPalette& palette,
                         const TMorvatFileHeader& header, TMorvatBitmap& canvas, TPlan& plan);

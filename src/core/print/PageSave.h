#pragma once
// Writing a composed page to a picture file instead of the printer: the
// JPEG (quality 30, 160 dots per inch) and the Windows bitmap (the canvas
// resolution), and the replacement of an existing file of the same
// name, which is first moved to its backup name and moved back when the
// writing fails.
#include <QString>
#include <functional>

class TMorvatBitmap;

// Extension by the save dialog's filter index 1..4 (".jpg", ".bmp",
// ".mvx", ".mvf"); empty for any other index.
QString PageFileExtension(int filterIndex);
// The backup of a replaced file: the path without its last four
// characters, ".~" and the path's last three characters (page.~jpg).
QString PageBackupName(const QString& path);

// A 24-bit copy of the page as a JPEG of quality 30 recording 160 dots per
// inch.
bool WritePageJpeg(const TMorvatBitmap& page, const QString& path);
// The page as a Windows bitmap at its own depth recording dpi: 16 bits
// (RGB555) for the design pages, 24 for the product data sheet page.
bool WritePageBitmap(const TMorvatBitmap& page, const QString& path, int dpi);

enum class TPageSaveResult { Saved, Refused, Failed };
// Writes path with write; an existing file is first moved aside to its
// backup name (an older backup deleted) when confirm agrees, and put back
// when write fails. Refused: confirm said no, nothing moved or written.
TPageSaveResult SavePageReplacing(const QString& path, const std::function<bool()>& confirm,
                                  const std::function<bool(const QString&)>& write);

class TMainImageRecord;
// The page as a picture container of the suite: ".mvx" reduced in place to
// 256 colours (black, white and 250 chosen), anything else at the page's
// own depth. False when the file or its thumbnail cannot be made or the
// writer fails; a file begun is removed then.
bool SavePageAsImage(const TMainImageRecord& form, TMorvatBitmap& page, const QString& path);

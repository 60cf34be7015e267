#pragma once
// What the file lists show of a folder: the names of one kind, the size,
// kind and date texts of each file, their sort keys, and the thumbnail each
// container file carries at its head. Folders come from the user's disk and
// are not trusted: every header is read through the checked container reader.
#include "ErrorCode.h"
#include "Tputils.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

// The regular, visible files of a folder whose extension is the mask's
// ("*.trl"), in any letter case; with a search text only names holding it
// (letter case counting). Sorted as the file lists sort names. Dot-files,
// folders, devices and pipes never appear.
QStringList ScanListFolder(const QString& folder, const QString& mask,
                           const QString& searchText = QString());

// "12.345KB": the low 32 bits of the size times 0.001 in general float text.
QString ListSizeText(int64_t bytes);
// ".TRL": the extension with its dot, in upper case.
QString ListKindText(const QString& name);
// "2009-3-7  9:5": year, month, day, two blanks, hour and minute.
QString ListDateText(const QDateTime& localTime);

// The sort keys read back from those texts.
double SizeTextToNumber(const QString& text);
int64_t DateTextToNumber(const QString& text);

struct TListItemTexts {
    QString Caption, Size, Kind, Date;
};
// The list's order for a column (0 name, 1 size, 2 kind, 3 date): negative
// when a goes first.
int CompareListItems(const TListItemTexts& a, const TListItemTexts& b, int column, bool ascending);

// One listed file: its texts and, when asked for, its stored thumbnail.
struct TListedFile {
    bool Listed = false; // false: the file is left out of the list
    // Listed, but its head (the thumbnail asked for) could not be read: a
    // damaged file, or one that is no design at all.
    bool Unreadable = false;
    TListItemTexts Texts;
    // 0 with the thumbnail, 0xC0000017 for a file of a newer version (no
    // thumbnail), other codes when it was not read or not asked for.
    ErrorCode ThumbnailStatus = 0x40000104;
    QImage Thumbnail; // 80 x 100
    TQbVersion Version;
};

// Reads one file of a folder for the list; a file kind of 4 (DY) has no
// thumbnail to read. A file that cannot be opened is not listed; one whose
// thumbnail was asked for and cannot be read is listed as unreadable. A
// damaged file in a folder is the user's, not a fault of the program: the
// reads write no error log, however often the folder is listed.
TListedFile ListFile(const QString& folder, const QString& name, int fileKind, bool withThumbnail);

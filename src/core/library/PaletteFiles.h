#pragma once
// What the palette file manager does to palette files and palettes, apart
// from its window: the listing of a folder and the merging of one palette
// into another.
#include <QString>
#include <QStringList>

class TPalette;

// The palette files of a folder that match a mask ("*.fcr"): no folders,
// no hidden or system files, sorted without regard to case. When the mask
// matches nothing, every file whose extension equals the mask's (in any
// case) is listed instead.
QStringList ListPaletteFiles(const QString& folder, const QString& mask);

// Appends the colours of `file` (its entries 2 up to its colour count - 1)
// after the used entries of `design`, stopping at entry 251; the colour
// count of `design` grows to cover them, its use colour stays. Returns the
// number of entries written.
int MergePaletteEntries(TPalette& design, const TPalette& file);

#pragma once
// What the two product data dialogs share: their window set-up and their
// numeric fields.
#include "Formats.h"
#include "NumEdit.h"
#include "StringTable.h"

#include <QDialog>

class QTableWidget;

// Names the dialog, gives it the system menu only, loads its texts from the
// section named like it, takes its caption from text captionText there and
// gives it the program font.
void SetUpProductDialog(QDialog* dialog, const QString& name, TStringTable& strings,
                        const QString& section, int captionText);
// A right-aligned field that allows a blank; whole numbers without decimals.
TNumEdit* ProductNumberField(QWidget* parent, int decimals);
// A stored text read as a number; 0 for a text that is none.
double ProductNumber(const QString& text);
// The plan keeps the reed width, the weft density and the length of fabric in
// one unit whatever the design window shows: inches, picks per inch and
// yards, to four decimals. Both dialogs and both pages read them so.
QString StoredMeasure(double value);
// The value in the plan's unit that a field showing it in the display unit
// (display = value x toDisplay) stands for: the kept value while the field
// still shows it rounded, else what the field now holds.
double MeasureOfField(const TNumEdit* field, double kept, double toDisplay);
// Widens the columns of a table that are narrower than their heads or texts
// (never narrows one), and keeps the table at least as wide as its columns,
// so that a dialog shows its yarn tables whole.
void FitColumnsToTexts(QTableWidget* grid);
inline bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

#pragma once
// What the two product data dialogs share: their window set-up and their
// numeric fields.
#include "Formats.h"
#include "NumEdit.h"
#include "StringTable.h"

#include <QDialog>

// Names the dialog, gives it the system menu only, loads its texts from the
// section named like it, takes its caption from text captionText there and
// gives it the program font.
void SetUpProductDialog(QDialog* dialog, const QString& name, TStringTable& strings,
                        const QString& section, int captionText);
// A right-aligned field that allows a blank; whole numbers without decimals.
TNumEdit* ProductNumberField(QWidget* parent, int decimals);
// A stored text read as a number; 0 for a text that is none.
double ProductNumber(const QString& text);
inline bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

#pragma once
// Made-up PANTONE book colours for the colour library tests: no real
// colour standard's values.
#include "PantoneBook.h"
#include "Tclrutil.h"

// A made-up book colour with order, code and name tags.
inline TColorData BookColor(int n, uint8_t r, uint8_t g, uint8_t b, uint8_t readOnly = 0) {
    TColorData c;
    c.SetNormal(r, g, b);
    c.Flags = ckPantoneLibrary;
    const int32_t order = n;
    c.Tags.AddTag(kTagBookOrder, 4, 1, &order);
    const QByteArray code = "HM " + QByteArray::number(1000 + n) + '\0';
    c.Tags.AddTag(kTagPantoneCode, 2, code.size(), code.constData());
    const QByteArray name = "Made-up " + QByteArray::number(n) + '\0';
    c.Tags.AddTag(kTagPantoneColorName, 2, name.size(), name.constData());
    c.Tags.AddTag(kTagReadOnly, 1, 1, &readOnly);
    if (n == 1) {
        const QByteArray title("PANTONE  Hand Made", 19);
        c.Tags.AddTag(kTagBookTitle, 2, title.size(), title.constData());
    }
    return c;
}


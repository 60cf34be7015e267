#pragma once
// Small image container files built in code for the listing tests: a
// picture of a few pixels, a thumbnail whose rows are numbered, and the
// version stamp the test asks for. Header-only over the library's headers,
// so that every test area that links the library can use it.
#include "File.h"
#include "MorvatBitmap.h"
#include "Palettes.h"

#include <QBuffer>
#include <QByteArray>

namespace testcontainer {

// A container of a 4 x 4, 24-bit picture whose thumbnail row y is blue y
// plus `shade`, followed by "PLAN"; written as a file of the given kind.
inline QByteArray DesignBytes(uint16_t version = 270, uint8_t shade = 0, int kind = mfkDesign) {
    TMorvatFileHeader header;
    header.Version = QbVersion('P', 'T', version);
    header.Canvas.SizeType = cstUserDefined;
    header.Canvas.DPI = 160;
    header.Canvas.Width = 4;
    header.Canvas.Height = 4;
    header.BitsPerPixel = 24;
    header.Packing = 0;
    TPalette palette;
    TMorvatBitmap picture, tag;
    if (!picture.Create(4, 4, 24, nullptr) || !tag.Create(kTagWidth, kTagHeight, 24, nullptr))
        return {};
    for (int y = 0; y < kTagHeight; ++y) {
        uint8_t* row = tag.ScanLine(y);
        for (int x = 0; x < kTagWidth; ++x)
            row[x * 3] = uint8_t(y + shade);
    }
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    if (!SaveToMorvatFile(file, palette, header, tag, picture, kind)) return {};
    return file.data() + "PLAN";
}

} // namespace testcontainer

#pragma once
// A yarn arrangement block made of nothing but places where a tag list may
// begin, for the test of the search's bound and its benchmark: one yarn of
// many colours in all eight colourways, each record written by the program
// with its empty list, so that every record may be read with its list or
// without it. In the "V10.0" form (selector 1) the colours are PANTONE
// library colours of no code, whose bytes are nearly all 0: a reading that
// leaves a list out reads on from the list's bytes, and keeps going.
// Header-only over the model's headers.
#include "BinaryStream.h"
#include "YarnArrange.h"

#include <QBuffer>
#include <QByteArray>
#include <memory>

namespace hostileyarn {

// The block of a yarn of `colours` colours, written with the selector.
inline QByteArray Block(int colours, int selector = 2) {
    TYarnArrange arrange;
    auto yarn = std::make_unique<TYarnData>();
    yarn->Dpi = 160;
    yarn->StripWidth = 1;
    yarn->StripHeight = 1;
    yarn->CoreThickness = 1;
    yarn->Thickness = 1.0;
    yarn->Factor = 0.4;
    for (int i = 0; i < colours; ++i) {
        TColorData c;
        if (selector == 1) {
            c.Flags = ckPantoneLibrary;
        } else {
            c.SetNormal(uint8_t(0x32 * (i % 2)), 0, uint8_t(0xFF * (i % 3 == 0)));
            c.Code = uint16_t(i % 2 ? 0x00FF : 0x0032);
        }
        yarn->Infor.Colors.push_back(c);
    }
    yarn->Pixels.assign(1, 0);
    yarn->BuildGradeColors();
    TYarnChoice& slot = arrange.Slots[0];
    for (auto& colourway : slot.Colorways)
        colourway = yarn->GradeColors;
    slot.Yarn = std::move(yarn);
    arrange.YarnCount = 1;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter file(buffer);
    if (arrange.SaveToFile(file, selector) != 0) return {};
    return buffer.data();
}

} // namespace hostileyarn

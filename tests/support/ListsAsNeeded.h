/*
 * Writes a yarn arrangement by descending through three overloads: the arrangement writes the yarn
 * of each filled slot, a yarn writes its colour node, and a plied node writes its children. All
 * append to the same writer, so the order of calls is the layout of the block. The selector passes
 * down unchanged and decides the colour record form and how names are stored.
 */
#pragma once
// The yarn records as an independent writer that follows the format to the
// letter writes them: a colour record carries a tag list only when it has
// tags ("V10.0" records, form 1, never), unlike this program's writer,
// which always writes one. For the readers' tests and the fuzz seeds;
// header-only over the model's headers.
#include "BinaryStream.h"
#include "CodePage.h"
#include "Yarn.h"
#include "YarnArrange.h"

namespace listsasneeded {

inline void WriteListsAsNeeded(BinaryWriter& file, const TYarnInfor& node, int selector) {
    const int form = selector == 1 ? 1 : 2;
    file.U8(node.HeaderByte());
    file.U8(0);
    file.I16(node.CountValue);
    file.U32(0);
    file.F64(node.Tpi);
    file.I16(int16_t(node.ColorCount()));
    for (const TColorData& colour : node.Colors)
        colour.WriteTo(file, form, false);
    file.I16(int16_t(node.PairCount()));
    for (const InforPair& pair : node.Pairs) {
        file.I16(pair.Index);
        file.I16(pair.Value);
    }
    // Children follow their parent depth first, with no separate count written in front of them.
    if (node.IsPlied())
        for (const TYarnInfor& child : node.Children)
            WriteListsAsNeeded(file, child, selector);
}

inline void WriteListsAsNeeded(BinaryWriter& file, const TYarnData& yarn, bool withName,
                               int selector) {
    if (withName) {
        if (selector == 1) {
            // The length counts the converted bytes, not the characters of the name, so the
            // conversion comes first.
            const QByteArray name = TextToAnsi(yarn.Name);
            file.I32(int32_t(name.size()));
            file.Bytes(name);
        } else {
            file.Utf16Text(yarn.Name);
        }
    }
    file.U8(yarn.CountSystem);
    file.I16(yarn.Dpi);
    file.I16(yarn.StripWidth);
    file.I16(yarn.StripHeight);
    file.I16(yarn.CoreThickness);
    file.F64(yarn.Factor);
    file.U8(yarn.Dyed);
    WriteListsAsNeeded(file, yarn.Infor, selector);
    // A dyed yarn stores its core thickness, widened to a double, in the place of Thickness.
    file.F64(yarn.Dyed ? double(yarn.CoreThickness) : yarn.Thickness);
    file.Write(yarn.Pixels.data(), yarn.PixelBytes());
}

inline void WriteListsAsNeeded(BinaryWriter& file, const TYarnArrange& arrange, int selector) {
    file.I32(arrange.YarnCount);
    // Bit i stands for slot i: yarns in slots 0 and 2 give 1 + 4 = 5. The yarns follow in slot
    // order without an index, so the mask alone tells where each belongs.
    uint8_t mask = 0;
    for (int i = 0; i < kYarnSlotCount; ++i)
        if (arrange.Slots[size_t(i)].HasYarn()) mask |= uint8_t(1 << i);
    file.U8(mask);
    for (const TYarnChoice& slot : arrange.Slots) {
        if (!slot.HasYarn()) continue;
        WriteListsAsNeeded(file, *slot.Yarn, true, selector);
        // A dyed yarn ends with its dye colour and has no colourway mask or grades.
        if (slot.Yarn->Dyed) {
            file.I32(slot.DyeColor);
            continue;
        }
        uint8_t colourways = 0;
        for (int j = 0; j < kYarnColorwayCount; ++j)
            if (slot.HasColorway(j)) colourways |= uint8_t(1 << j);
        file.U8(colourways);
        for (const auto& colourway : slot.Colorways) {
            if (!colourway) continue;
            for (const TGradeColor& grade : *colourway) {
                file.I32(grade.ColorNumber);
                // Only shade 0 of a grade is written.
                grade.GetShade(0)->WriteTo(file, selector == 1 ? 1 : 2, false);
            }
        }
    }
    // The four lists have a fixed order, and an empty one still writes its count of 0.
    for (const TYarnRowList* rows :
         {&arrange.Rows[0], &arrange.Rows[1], &arrange.ProductRows[0], &arrange.ProductRows[1]}) {
        file.I32(int32_t(rows->size()));
        for (const YarnArrayRow& row : *rows) {
            // A row takes 40 bytes; the zero fields place the two doubles at offsets 8 and 24.
            file.U8(row.Spare);
            file.U8(row.YarnCode);
            file.U8(row.RepeatMode);
            file.U8(row.Reserved);
            file.U32(0);
            file.F64(row.StripeWidth);
            file.I32(row.ThreadCount);
            file.U32(0);
            file.F64(row.DensityPerInch);
            file.I32(row.RepeatCount);
            file.U8(row.SuckerStripe);
            file.U8(0);
            file.U16(0);
        }
    }
}

} // namespace listsasneeded

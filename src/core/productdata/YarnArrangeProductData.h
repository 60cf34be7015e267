#pragma once
// The records behind the warp and weft views of the C-type product sheet: the
// repeat tree that the analysis of the yarn arrangement builds, the flat row
// of stripe columns with its repeat spans that the sheet keeps per side, and
// one line of a side's yarn table.
#include "ErrorCode.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BinaryReader;
class BinaryWriter;

// One stripe of the arrangement, as the repeat analysis and the product data
// dialogs use it. The four texts start empty; the analysis never fills them.
struct tagProductInfo {
    int16_t YarnCode = 0; // slot * 8 + colourway + 1
    QString Text1;
    QString Text2;
    int16_t YarnCount = 0; // count of the yarn's root component yarn
    QString Text3;
    double Width = 0.0; // inches
    int32_t Threads = 0;
    QString Text4;
};

// One node of the repeat tree: a single stripe (Info set) or a repeat group
// (members in Children). The tree is at most two group levels deep: a
// top-level group holds single stripes and inner groups, an inner group holds
// single stripes only.
struct RepeatProductData {
    uint8_t IsGroup = 0;
    int32_t RepeatCount = 1;
    // Stripe columns the node covers when shown: 1 for a single stripe; for a
    // group its stripes, an inner group's stripes counted once.
    int32_t ItemCount = 1;
    std::unique_ptr<tagProductInfo> Info;
    std::vector<std::unique_ptr<RepeatProductData>> Children;

    // Frees the members from the last to the first, each with its own.
    void ClearChildren();
};
using TRepeatProductList = std::vector<std::unique_ptr<RepeatProductData>>;

// One stripe column of the sheet.
struct ItemData {
    int32_t YarnCode = 0;
    int32_t YarnCount = 0;
    int32_t Threads = 0;
    // The yarn's name on the sheet: the yarn code's number until the user
    // names the yarn in a yarn table.
    QString Label;

    bool operator==(const ItemData&) const = default;
};

// One repeat group over the stripe columns.
struct RepeatSpan {
    int32_t FirstItem = 0;
    int32_t ItemCount = 0;
    int32_t RepeatCount = 0;

    bool operator==(const RepeatSpan&) const = default;
};

// The sheet's view of one side's arrangement: stripe columns in weaving order
// and the repeat groups over them.
class YarnArrangeProductData {
public:
    // Rows the sheet shows per stripe column: yarn count, label, threads.
    static constexpr int32_t kRowCount = 3;

    std::vector<ItemData> Items;
    int32_t RowCount = kRowCount;
    // Groups that hold single stripes only, at either level, in the order in
    // which they end (an inner group before the group around it).
    std::vector<RepeatSpan> Repeats;
    // Top-level groups that hold at least one inner group.
    std::vector<RepeatSpan> NestedRepeats;

    int32_t ItemCount() const { return static_cast<int32_t>(Items.size()); }

    // Makes the columns and spans from the top-level records of the repeat
    // analysis; the records stay the caller's. A tree whose group counts do
    // not match its stripes, deeper than two levels or with a stripe that
    // has no stripe record is refused with 0x40000104 and the view is left
    // as it was.
    ErrorCode BuildFromRepeats(const TRepeatProductList& records);

    // Row 0 the column's yarn count, 1 its label, 2 its threads; empty
    // outside the rows and columns.
    QString GetCellText(int row, int column) const;
    // The same; the name the sheet editor's side uses.
    QString GetItemText(int kind, int item) const { return GetCellText(kind, item); }
    // Every column of the yarn code gets the text as its label.
    void SetLabel(int yarnCode, const QString& text);

    // True when every span lies inside the stripe columns and covers at
    // least one of them: what the product data block can store and read.
    bool IsConsistent() const;

    // The stripe table of the product data block. The writer refuses a view
    // that is not consistent before it writes anything (0x40000105); the
    // reader takes the table whole or leaves the view as it was
    // (0x40000104), leaving the file readable after a table that was read
    // to its end but is not consistent. Neither logs: the product data block
    // that calls them writes the one record of a failure.
    ErrorCode SaveToFile(BinaryWriter& file) const;
    ErrorCode LoadFromFile(BinaryReader& file);
};

// One line of a side's yarn table on the sheet.
struct SYarnColorAndUsages {
    // The yarn code as decimal text; never edited; names the yarn on both
    // sides.
    QString Number;
    QString Name;                 // column 0; starts as Number
    int32_t Color = 0xFFFFFF;     // 0x00BBGGRR; white for a dyed yarn
    std::array<QString, 5> Texts; // columns 1 to 5; Texts[0] is written over the colour
    QString Threads;              // column 6, computed
    QString Text7;                // column 7
    QString Percent;              // column 8, computed: share of the side's threads
    QString Text9;                // columns 9 to 11
    QString Text10;
    QString Text11;

    bool operator==(const SYarnColorAndUsages&) const = default;
};
using TYarnUsageLines = std::vector<SYarnColorAndUsages>;

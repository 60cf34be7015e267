#pragma once
// What the weave designer and the weave arrangement editor exchange with the
// weave library browser, the weave generator and the designer's print sheet.
// Those windows are reached through FramePlugIns(), so each side builds and
// runs without the other.
#include <QString>
#include <cstdint>
#include <vector>

class TVorBitData;

// An editor the weave library browser serves: 1 the weave arrangement
// editor, 2 the weave designer. The browser calls back into it.
class TTextureOwner {
public:
    virtual ~TTextureOwner() = default;
    virtual int OwnerKind() const = 0;
    // Ends and picks of the owner's current design (Save rules, New Folder).
    virtual int DesignWidth() const = 0;
    virtual int DesignHeight() const = 0;
    // Read: the library weave replaces the owner's design.
    virtual void ReadNormal(const TVorBitData& weave) = 0;
    // Merge: the owner lets the user place the weave with further clicks
    // (the designer only; the arrangement editor treats it as Read).
    virtual void ReadWindow(const TVorBitData& weave) = 0;
    // Save and Save As: the owner's current design into the weave.
    virtual void CopyToVorBitData(TVorBitData& weave) = 0;
    // The user closed the browser.
    virtual void LibraryClosed() = 0;
};

// The browser's mode while it is open.
enum class TWeaveLibraryMode { None = 0, Read = 1, Merge = 2, Save = 4, Delete = 5, Rename = 6 };

// The generator's result: Width ends, Height picks and Width columns of
// Height cells each (1 raised, 0 not), each column from the first pick.
struct TWeaveGeneratorResult {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<std::vector<int32_t>> Columns;
};

// What the designer hands to its print sheet: the weave, its lifting plan and
// threading as byte arrays (1 set, 0 not) prepared for the sheet.
struct TWeaveSheetData {
    QString Title;             // the weave's name or the design's file name
    int32_t Width = 0;         // ends
    int32_t Height = 0;        // picks
    int32_t Shafts = 0;        // v
    std::vector<uint8_t> Weave;     // Height rows of Width bytes, first pick first
    std::vector<uint8_t> LiftPlan;  // Height rows of Shafts bytes, first pick first
    std::vector<uint8_t> Threading; // Shafts rows of Width bytes, first shaft first
};

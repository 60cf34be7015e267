#pragma once
// The palette of a design (256 colour records and two counters), its block
// inside image containers and colour files, the ".fcr" palette file with its
// older forms, and the list of chosen palette colours kept in a section of an
// initialisation file.
#include "ErrorCode.h"
#include "Tclrutil.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class BinaryReader;
class BinaryWriter;

class TPalette {
public:
    static constexpr int kEntryCount = 256;
    // The highest use colour and the most entries a palette can count.
    static constexpr uint16_t kMaxUseColor = 255;
    static constexpr uint16_t kMaxColorCount = 256;
    // Version written into palette blocks and palette files.
    static constexpr uint16_t kFileVersion = 112;
    // Entries of the old headerless table (1800 bytes of 8-byte entries).
    static constexpr int kLegacyEntryCount = 225;
    static constexpr int kLegacyEntrySize = 8;

    TPalette();
    // A copy holds the same colours but is a palette of its own; an
    // assignment takes the colours and stays the palette it was.
    TPalette(const TPalette& other);
    TPalette& operator=(const TPalette& other);

    // Who the palette is, apart from where it lies: it expires with the
    // palette, and a palette made later at the same address has another one,
    // so that what is kept for a palette (its undo steps) never passes to
    // another.
    std::weak_ptr<const void> Identity() const { return identity_; }

    TColorData* GetColorData(uint8_t index) { return &entries_[index]; }
    const TColorData* GetColorData(uint8_t index) const { return &entries_[index]; }
    uint32_t GetCOLORREF(uint8_t index) const { return entries_[index].GetCOLORREF(); }
    void GetHLS(uint8_t index, double& h, double& l, double& s) const;

    void AssignEntry(uint8_t index, const TColorData& color) { entries_[index].Assign(color); }
    void SetNormal(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
        entries_[index].SetNormal(r, g, b);
    }
    void SetPrinterColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                         uint8_t b) {
        entries_[index].SetPrinterColor(code, number, r, g, b);
    }
    void SetPantone1000(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                        uint8_t b) {
        entries_[index].SetPantone1000(code, number, r, g, b);
    }
    void SetPantoneTextile(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                           uint8_t b) {
        entries_[index].SetPantoneTextile(code, number, r, g, b);
    }
    void SetQBStandardColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                            uint8_t b) {
        entries_[index].SetQBStandardColor(code, number, r, g, b);
    }
    void SetQBTextileColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                           uint8_t b) {
        entries_[index].SetQBTextileColor(code, number, r, g, b);
    }
    void SetPantoneColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g,
                         uint8_t b) {
        entries_[index].SetPantoneColor(code, number, r, g, b);
    }
    void SetUserColor(uint8_t index, uint16_t code, uint8_t number, uint8_t r, uint8_t g, uint8_t b,
                      const std::optional<QString>& fileName,
                      const std::optional<QString>& colorName) {
        entries_[index].SetUserColor(code, number, r, g, b, fileName, colorName);
    }
    void AssignUserColor(uint8_t index, const TColorData& color) {
        entries_[index].AssignUserColor(color);
    }
    void AssignPantoneColor(uint8_t index, const TColorData& color) {
        entries_[index].AssignPantoneColor(color);
    }

    uint16_t GetUseColor() const { return useColor_; }
    uint16_t GetColorCount() const { return colorCount_; }
    // Both counters are kept within the palette: use colour at most 255,
    // colour count at most 256.
    void SetColorCount(uint16_t n);
    void SetUseColor(uint16_t n);

    // The Color bytes (B, G, R, 0) of entries 0 to n - 1 into a bitmap colour
    // table of 4 bytes an entry; n is cut to 0..256.
    void GetRGBQuads(uint8_t* table, int n) const;
    // Entry 0 black, entry i (1 <= i <= n) from old 8-byte entry i - 1, the rest
    // the grey of their own index; n is cut to 0..255. Counters unchanged.
    void SetFromLegacyTable(const uint8_t* entries, int n);

    // The palette block at the file position: form 2 or more with its header,
    // forms 0 and 1 as 256 bare records. A failed read returns 0x40000104 and
    // leaves the palette as it was.
    ErrorCode ReadFrom(BinaryReader& file, int form);
    // Form 1 writes bare form-1 records, every other form the form-2 block.
    // A failed write returns 0x40000105.
    ErrorCode WriteTo(BinaryWriter& file, int form) const;

    // The ".fcr" palette file. Loading sets the colour count to 256 first, as
    // every palette file counts all its entries; then 0x40000101 when the file
    // cannot be opened, 0x40000104 for a short or corrupt file (entries and
    // use colour left as they were), 0 on success.
    ErrorCode LoadFromFile(const QString& name);
    // Replaces the file atomically: 0x40000100 when it cannot be created,
    // 0x40000105 when the writing fails (the old file stays).
    ErrorCode SaveToFile(const QString& name) const;

private:
    std::array<TColorData, kEntryCount> entries_;
    uint16_t useColor_ = 1;
    uint16_t colorCount_ = 2;
    std::shared_ptr<const char> identity_ = std::make_shared<char>();
};

// Old pictures index a 225-entry palette that now begins at entry 1: every
// pixel index moves up by one, and an index that has no room above (255)
// stays 255 instead of wrapping to 0.
void RaiseLegacyIndexes(uint8_t* pixels, int64_t count);

// The palette colours a user has chosen, in choosing order.
class TChoiceColor {
public:
    static constexpr int kMaxCount = 256;
    static constexpr uint8_t kNone = 255;

    TChoiceColor() { Clear(); }

    int Count = 0;
    std::array<std::unique_ptr<TColorData>, kMaxCount> Items;
    std::array<uint8_t, kMaxCount> IndexOf{};    // palette index of item i
    std::array<uint8_t, kMaxCount> PositionOf{}; // item position of palette index p

    void Clear();
    // False when the list is full, the index is outside 0-255 or already chosen.
    bool AddColor(int paletteIndex, const TPalette& palette);
    bool DeleteColor(int paletteIndex);
    bool IsChosen(int paletteIndex) const;

    // Reads the list from a section; a missing file or section is an empty
    // list. Counts are cut to 256 and indexes outside 0-255 become kNone.
    void LoadFromFile(const QString& iniFileName, const QString& section);
    // Replaces the section with the list; an empty list writes nothing.
    // 0x40000105 when the file cannot be written.
    ErrorCode SaveToFile(const QString& iniFileName, const QString& section) const;

private:
    void RebuildPositions();
};

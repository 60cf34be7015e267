#pragma once
// Weaves (textures) and the weave library.
//
// A weave is one repeat of interlacing: Width ends by Height picks, one byte a
// cell (1 marked: the end is up, 0 not), stored pick by pick from pick 0, the
// bottom row of a drawing. A weave may carry its loom data: the threading
// (which shaft each end is drawn on) and the lifting plan (which shafts rise
// on each pick).
//
// The library is a folder tree under the weave data folder; every group file
// (".ksd") holds one named group of weaves. The seven lists of TTexture
// mirror the seven folders Found/Plain ... Special; every change is written
// to the group's file at once.
#include "ErrorCode.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

// The largest count a 16-bit size field of a weave can hold.
inline constexpr int kMaxWeaveSize = 32767;

class TVorBitData {
public:
    TVorBitData() = default;
    ~TVorBitData() { FreeData(); }
    TVorBitData(const TVorBitData&) = default;
    TVorBitData& operator=(const TVorBitData&) = default;
    TVorBitData(TVorBitData&&) = default;
    TVorBitData& operator=(TVorBitData&&) = default;

    // Frees the three arrays; HasShafts 0; the sizes stay.
    void FreeData();
    // New zeroed arrays for the sizes given; with shafts above 0 the weave
    // carries loom data. False, and the weave without arrays, when a size lies
    // outside 0..32767 or memory is short.
    bool Create(const QString& name, int width, int height, int shafts);
    // New zeroed arrays for other sizes (the cells are not carried over); the
    // same sizes with the arrays present change nothing. False, and the old
    // arrays kept, when a size is out of range or memory is short.
    bool Resize(int width, int height, int shafts);

    // The stored weave record at the device's position (name, HasShafts,
    // Width, Height, cells, then with loom data ShaftCount, lifting plan and
    // threading). 0, or 0x40000105 at the first failed write.
    ErrorCode SaveToFile(QIODevice& file) const;
    // Reads a weave record. 0, or after FreeData and one log record 0x40000104
    // (failed read or bad content) or 0x40000010 (no memory).
    ErrorCode LoadFromFile(QIODevice& file);
    // The oldest record form of the old library: Width, Height and the cells;
    // the weave takes the name given.
    ErrorCode LoadFromOldFile(QIODevice& file, const QString& name);
    // The old form: a 22-byte 8-bit name, HasShafts, Width, Height, cells and
    // the loom data.
    ErrorCode LoadFromOldFile(QIODevice& file);

    // Cell access; the caller keeps x and y within the weave.
    uint8_t Cell(int x, int y) const { return Cells[size_t(y) * size_t(Width) + size_t(x)]; }
    void SetCell(int x, int y, uint8_t v) { Cells[size_t(y) * size_t(Width) + size_t(x)] = v; }
    // True when the arrays hold exactly what the sizes say.
    bool IsConsistent() const;

    QString Name;
    int16_t HasShafts = 0;
    int16_t Width = 0;
    int16_t Height = 0;
    std::vector<uint8_t> Cells;     // Width x Height, pick by pick
    int16_t ShaftCount = 0;         // meaningful when HasShafts is not 0
    std::vector<uint8_t> LiftPlan;  // Height rows of ShaftCount bytes
    std::vector<uint8_t> Threading; // ShaftCount rows of Width bytes
};

// Loom data of one weave laid out for the loom views and print pages: the
// lifting plan has Height rows of LiftRowBytes bytes each, of which the first
// ShaftCount are used; LiftRowBytes is the larger of Width and ShaftCount so
// that a weave with more shafts than ends still fits its rows. The threading
// has ShaftCount rows of Width bytes.
struct TWeaveShafts {
    int32_t ShaftCount = 0;
    int32_t LiftRowBytes = 0;
    std::vector<uint8_t> LiftPlan;
    std::vector<uint8_t> Threading;
    // Per end the shaft it is drawn on (-1 for an end on no shaft).
    std::vector<int32_t> EndShaft;
};

// Derives loom data from cells alone: ends that are alike in every pick share
// a shaft; shafts are numbered in the order their first end comes from the
// left, and the lifting plan of shaft k is the column of that first end.
// False when the sizes are out of range or memory is short.
bool DeriveShafts(const uint8_t* cells, int width, int height, TWeaveShafts& out);
// The weave's own loom data when it carries them, else derived from its cells.
bool MakeWeaveShafts(const TVorBitData& weave, TWeaveShafts& out);
// Gives the weave loom data derived from its cells (HasShafts 1); the cells
// stay. False, and the weave unchanged, when memory is short.
bool SetDerivedShafts(TVorBitData& weave);

// One group of weaves, stored as one group file.
class TTextureItem {
public:
    TTextureItem() = default;
    TTextureItem(const QString& path, const QString& name) : Path(path), Name(name) {}
    ~TTextureItem() { ClearList(); }
    TTextureItem(const TTextureItem&) = delete;
    TTextureItem& operator=(const TTextureItem&) = delete;

    void ClearList() { Textures.clear(); }
    // Name as a decimal integer (the repeat size of a "Found" group), or -1.
    int GetSize() const;
    // Deletes the file at Path; true when no file is left there.
    bool DeleteFile() const;
    // Reads the group file at path; Path becomes path. On failure one log
    // record and a message box; the weaves read before the failure stay.
    bool LoadFromFile(const QString& path);
    // Writes the group file at Path as a whole: the old file is replaced only
    // when the new one is complete. 0, or after one log record and a message
    // box 0x40000100 (cannot be created) or 0x40000105 (write failed).
    ErrorCode SaveToFile() const;

    QString Path;
    QString Name;
    std::vector<std::unique_ptr<TVorBitData>> Textures;
};

using TTextureList = std::vector<std::unique_ptr<TTextureItem>>;

// Categories and sub-categories of the library.
enum TTextureCategory : int { tcFound = 0, tcDeriv = 1, tcSpecial = 2 };
enum TTextureSubCategory : int { tsPlain = 0, tsTwill = 1, tsSatin = 2 };

// The weave library.
class TTexture {
public:
    static constexpr int kListCount = 7;

    TTexture() = default;
    ~TTexture() { Clear(); }
    TTexture(const TTexture&) = delete;
    TTexture& operator=(const TTexture&) = delete;

    // Frees every group; the lists become absent.
    void Clear();
    // Converts an old library left under root, then reads every group file of
    // the seven folders. Always true; unreadable groups are reported and left out.
    bool LoadFromDirectory(const QString& root);
    // A new empty group in the list's folder under the first free name
    // (Found_Plain_0.ksd, ..., Special_0.ksd, ...), written at once and appended.
    // False, and nothing appended, when the file cannot be written.
    bool AddItem(int category, int subCategory, const QString& root, const QString& name);
    // Appends the weave (when given) to the group and rewrites the group's
    // file. False, and the group as before (the weave freed), when the file
    // cannot be written.
    bool AddBitData(int category, int subCategory, int groupIndex,
                    std::unique_ptr<TVorBitData> weave);
    // Deletes the group's file and the group. False, and the group kept, when
    // the file cannot be deleted.
    bool DeleteItem(int category, int subCategory, int groupIndex);
    // Removes the weave and rewrites the group's file. False, and the weave
    // kept, when the file cannot be written.
    bool DeleteBitData(int category, int subCategory, int groupIndex, int weaveIndex);
    // Renames after a duplicate check (exact, case-sensitive) that warns and
    // refuses; false also when the file cannot be rewritten (the old name kept).
    bool RenameItem(int category, int subCategory, int groupIndex, const QString& newName);
    bool RenameBitData(int category, int subCategory, int groupIndex, int weaveIndex,
                       const QString& newName);
    // Converts the old library (".inf" index files and numbered group files)
    // into group files and moves the old files into "OldBackup" folders. True
    // when nothing was left to convert or everything was converted.
    bool CheckOldTextureFile(const QString& root);

    // The list of a category and sub-category; null before a load or for a
    // category outside 0..2. Category 2 ignores the sub-category.
    TTextureList* List(int category, int subCategory);
    const TTextureList* List(int category, int subCategory) const;
    // The group at index, or null.
    TTextureItem* Item(int category, int subCategory, int groupIndex);

    // Index 0..6 of a list, or -1.
    static int ListIndex(int category, int subCategory);
    static QString CategoryName(int category);       // "Found", "Deriv", "Special"
    static QString SubCategoryName(int subCategory); // "Plain", "Twill", "Satin"
    // The folder of a list under root, with a trailing "/". Existing folders
    // are found without regard to letter case.
    static QString ListFolder(const QString& root, int category, int subCategory);

    std::array<std::optional<TTextureList>, kListCount> Lists;
};

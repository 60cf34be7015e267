#pragma once
// The plan behind one design window: the weaving settings, the yarn and
// weave arrangements, the product data, and everything the weaving
// simulation makes from them. The simulation builds per-side yarn tables,
// lays every warp end and weft pick into layer maps with a random phase and
// a lateral wobble, interlaces the layers crossing by crossing into a front
// and a back yarn map, adds hair, and colours one repeat of each side into a
// 16-bit pattern bitmap that the design window tiles over its canvas.
//
// Sides are 0 the warp and 1 the weft everywhere. Pixel sizes are at the
// plan's resolution `dpi`; a resolution of 320 or more (printing) works on a
// second set of tables, maps and pattern bitmaps. Every random number comes
// from the program's one sequence (Random.h) in a fixed order, so the same
// design weaves the same way from the same point of the sequence.
#include "ArrangeDatas.h"
#include "ErrorCode.h"
#include "MorvatBitmap.h"
#include "TPMemory.h"
#include "TextureArrange.h"
#include "YarnArrange.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QByteArray;

class QIODevice;
class TCodeColors;
class TProductDataCtype;
struct TMorvatFileHeader;
class TLayerPainting;

// ---------------------------------------------------------------------------
// Yarn-map cells

// One cell of a yarn map, layer map or strip map:
//   0                 empty;
//   bit 15 set        a direct RGB555 colour in bits 0-14 (dyed yarns);
//   otherwise         bits 0-2 shade 1..7 (4 the yarn's own colour), bits 3-7
//                     the colour index in the yarn picture, bits 8-10 the
//                     colourway, bits 11-13 the yarn slot, bit 14 laid by the
//                     weft.
using YarnMapCode = uint16_t;
using TYarnMap = TPMemoryArea<uint16_t>;

inline constexpr YarnMapCode kDirectColorBit = 0x8000;
inline constexpr YarnMapCode kWeftCellBit = 0x4000;

constexpr bool IsDirectColorCode(YarnMapCode c) {
    return (c & kDirectColorBit) != 0;
}
constexpr bool IsYarnPixelCode(YarnMapCode c) {
    return c != 0 && !IsDirectColorCode(c);
}
constexpr int MapCodeShade(YarnMapCode c) {
    return c & 7;
}
constexpr int MapCodeColorIndex(YarnMapCode c) {
    return (c >> 3) & 31;
}
constexpr int MapCodeColorway(YarnMapCode c) {
    return (c >> 8) & 7;
}
constexpr int MapCodeSlot(YarnMapCode c) {
    return (c >> 11) & 7;
}
constexpr bool MapCodeIsWeft(YarnMapCode c) {
    return (c & kWeftCellBit) != 0;
}
// The code of an 8-bit yarn picture pixel laid by a yarn of a slot and
// colourway (without the weft bit).
constexpr YarnMapCode MakeMapCode(int slot, int colorway, uint8_t picturePixel) {
    return static_cast<YarnMapCode>(((slot & 7) << 11) + ((colorway & 7) << 8) + picturePixel);
}

// ---------------------------------------------------------------------------
// Settings

enum THairEffect : uint8_t { heNone = 0, heShort = 1, heNormal = 2, heLong = 3, heActual = 4 };
enum TWovenEffect : uint8_t { weSolid = 0, weTypeA = 1, weTypeB = 2 };
enum THairDirection : int32_t { hdNormal = 0, hdHorizontal = 1, hdVertical = 2 };

// The weaving settings of a plan. The simulation mode the user sees is
// 2 x modeFlag + exactColor: 0 Exact Size, 1 Exact Color, 2 Normal Mode,
// 3 Correction.
struct TWeavingOption {
    uint8_t hairEffect = heNone;
    int32_t hairRatio = 0; // 0..6, see the hair pass
    uint8_t wovenEffect = weSolid;
    uint8_t backSide = 0; // the hair covers the back too
    int32_t hairDirection = hdNormal;
    uint8_t exactColor = 0;
    int32_t tension = 50; // 5..50
    // One repeat in yarn-map pixels plus one, kept by a screen weaving.
    int32_t repeatWidth = 0;
    int32_t repeatHeight = 0;
    uint8_t seersucker = 0;
    uint8_t modeFlag = 0;

    bool IsExactSize() const { return exactColor == 0 && modeFlag == 0; }
    bool IsCorrection() const { return exactColor != 0 && modeFlag != 0; }
    int SimulationMode() const { return 2 * (modeFlag ? 1 : 0) + (exactColor ? 1 : 0); }
    bool operator==(const TWeavingOption&) const = default;
};

// The seersucker picture and its settings.
struct TSuckerData {
    std::unique_ptr<TMorvatBitmap> image;         // 8 bits with a colour table
    std::unique_ptr<TPMemoryArea<uint8_t>> thumb; // 80 x 100
    double reproportion = 0.0;                    // picture scale, 0.2 .. 3.0
    double concentration = 0.0;                   // strength, 0 .. 0.02
    QString fileName;
};

// ---------------------------------------------------------------------------
// Yarn tables, walk state, placements

// One record of a side's yarn table. Record r carries rowGroup for
// arrangement row r; record g carries the other fields for group g.
struct YarnTableRec {
    int32_t rowGroup = 0;
    uint16_t yarnCode = 0;
    int32_t amount = 0;   // stripes of the group per repeat (correction: threads)
    int32_t yarnPx = 0;   // correction: one yarn's width at 160 dpi; else the thread count
    int32_t stripePx = 0; // exact: the stripe at dpi; knapsack: at 160 dpi, corrected
};

// The remainder spreading of the knapsack table: which groups get one more
// pixel per stripe so that the repeat's whole pixels add up to its real
// width. Search gives the subset the exhaustive depth-first search (Solve)
// would find, from a table of reachable sums in polynomial time.
class TKnapsack {
public:
    explicit TKnapsack(int32_t count);

    void SetItem(int32_t index, int32_t value);
    // The depth-first subset search: items in index order, inclusion first;
    // true when items from index on add up to rest - offset, the indices
    // recorded deepest first.
    bool Solve(int64_t rest, int32_t index);
    // Tries the sums n, n + 1, n - 1, n + 2, ... (offsets 0, -1, +1, -2, ...
    // while |offset| < n) and keeps the first subset found.
    void Search(int64_t n);
    // The same search through Solve; exponential, kept as the reference.
    void SearchExhaustive(int64_t n);

    std::vector<int32_t> items;
    int32_t itemCount = 0;
    int64_t offset = 0;
    std::vector<int32_t> chosen;
    int32_t chosenCount = 0;

    // Sums above this are treated as out of reach by Search.
    static constexpr int64_t kMaxSum = int64_t(1) << 22;
};

// The state of one walk over a side's arrangement rows.
struct ArrayWalkState {
    int32_t scanRow = 0;
    int32_t outRow = 0;
    int32_t runStart = 0;
    int32_t runLeft = 0;
    int32_t blockLeft = 0;
    int32_t blockStart = 0;
    int32_t normalStart = 0;
    bool iterFlagA = false;
    bool iterFlagB = false;
    // Rows delivered since the pass began, and passes begun again; they let
    // the covering walks notice a pass that lays nothing and bound one pass.
    int32_t visits = 0;
    int32_t restarts = 0;
};

// Where and how one yarn of a row is laid.
struct YarnPlacement {
    const uint8_t* pixels = nullptr; // picture rows along the yarn; 2 bytes a pixel when dyed
    int32_t yarnIndex = 0;
    int32_t slot = 0;
    int32_t colourway = 0;
    int32_t imageWidth = 0;
    int32_t position = 0;
    int32_t coreWidth = 0;
    int32_t imageHeight = 0;
    int32_t coreOffset = 0;
    int32_t hairRows = 0;
    int32_t yarnCount = 0;
    double pitch = 0.0;
    double play = 0.0;
    int16_t shift = 0;
    const TGradeColorTable* grades = nullptr;
    uint8_t dyed = 0;
    uint16_t code = 0;
    // The picture the pixels really hold; the painters read nothing outside.
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

// A slot's yarn picture resampled to a resolution.
struct TSlotImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpi = 0;
    uint8_t dyed = 0;
    std::vector<uint8_t> pixels;
};

// The yarn lists of the product data (filled by the usage list operations).
struct YarnUsageItem {
    uint16_t code = 0;
    double width = 0.0;
    int32_t threads = 0;
    double weightPerYard = 0.0;
};
struct YarnSpecItem {
    uint16_t code = 0;
    QString specText1;
    QString specText2;
    uint16_t count = 0;
    QString specText3;
    double width = 0.0;
    int32_t threads = 0;
    QString specText4;
};
struct YarnSequenceItem {
    uint16_t letter = 0;
    int32_t threads = 0;
};

// A background colour of the old-design views, 0x00RRGGBB; a type of its own
// so that a colour is never taken for a resolution.
enum class TRgbColor : uint32_t {};

struct TProductDataDeleter {
    void operator()(TProductDataCtype* p) const;
};

// ---------------------------------------------------------------------------

class TPlan {
public:
    static constexpr int kHairVariantMax = 5;
    static constexpr int kSlotImageCount = kYarnSlotCount;
    // The base resolution and the first high resolution.
    static constexpr int32_t kBaseDpi = 160;
    static constexpr int32_t kHighDpi = 320;
    // One pass of a side's walk delivers at most this many rows.
    static constexpr int32_t kMaxPassVisits = 1 << 20;
    // Yarns closer than this many pixels are refused like a pitch of 0.
    static constexpr double kMinPitch = 1.0 / 16.0;
    // Status of a failed plan calculation.
    static constexpr ErrorCode kPlanCalcFailed = 0x40000600;

    TPlan();
    ~TPlan();
    TPlan(const TPlan&) = delete;
    TPlan& operator=(const TPlan&) = delete;

    // ---- model
    bool IsReady() const;
    bool IsWoven() const;
    bool IsBackWoven() const;
    bool SetCanvasSize(int32_t width, int32_t height);
    void ClearWeaving();
    // Copies the source map (which must be locked) into the destination,
    // re-allocating the destination to the source's size when they differ.
    static bool CopyMap(TYarnMap* destination, TYarnMap* source);

    // ---- arrangement walk
    // A fresh walk of a side: every field at its start value.
    ArrayWalkState StartWalk(int side) const;
    // 0 a row in outRow; 1 the pass is over (side not ready); 2 the pass is
    // over and the walk began again at row 0 (0 for an old design).
    int32_t NextArrayRow(int side, ArrayWalkState& state);

    // ---- yarn tables and width tables
    void MakeYarnTable(int side);
    void FreeYarnTable(int side);
    int32_t GetGroupCount(int side);
    int32_t GetStripeCount(int side);
    void AllocWidthTables(int side);
    void AllocWidthTablesHigh(int side);
    void FreeWidthTables(int side);
    void FreeWidthTablesHigh(int side);
    int32_t MakeWidthTables(int side, int32_t& maxYarnLength, int32_t limit);
    int32_t MakeWidthTablesNormal(int side, int32_t& maxYarnLength, int32_t limit);
    void FitRepeatCount(int side, int32_t passThreads, int32_t maxYarnLength, int32_t canvasSize);

    // ---- placement and painters
    bool GetYarnPlacement(YarnPlacement& placement, int side, int32_t rowIndex);
    int32_t CountYarns(int side, int32_t length);
    void MakeYarnImages(int32_t dpi);

    void PutWarpYarn8(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWarpYarn16(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWarpYarnHair8(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWarpYarnHair16(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWeftYarn8(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWeftYarn16(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWeftYarnHair8(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWeftYarnHair16(const YarnPlacement& p, TYarnMap* layer, int32_t line);
    void PutWarpBarYarn8(const YarnPlacement& p, TYarnMap* strip, int32_t line);
    void PutWarpBarYarn16(const YarnPlacement& p, TYarnMap* strip, int32_t line);
    void PutWeftBarYarn8(const YarnPlacement& p, TYarnMap* strip, int32_t line);
    void PutWeftBarYarn16(const YarnPlacement& p, TYarnMap* strip, int32_t line);
    void PaintWarpBarYarn8(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line);
    void PaintWarpBackBarYarn8(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line);
    void PaintWarpBarYarn16(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line);
    void PaintWarpBackBarYarn16(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line);
    void PaintWeftBarYarn8(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line);
    void PaintWeftBarYarn16(const YarnPlacement& p, TMorvatBitmap* bar, int32_t line);

    // ---- layers, interlacing, hair
    void calc_warp();
    void calc_weft();
    void CopyWarpCrossing(TYarnMap* sideMap);
    void CopyWeftCrossing(TYarnMap* sideMap);
    void calc_weave(TMorvatBitmap* canvas);
    void MakeHairEffect(TYarnMap* front, TYarnMap* back);

    // ---- pattern bitmaps and strip colouring
    bool MakePatternBitmap(TMorvatBitmap* target, TYarnMap* map, uint32_t background,
                           int32_t progressBase, int32_t progressSpan);
    void PaintWarpBar(int32_t group, TMorvatBitmap* bar, TYarnMap* strip, uint32_t background);
    void PaintWeftBar(int32_t group, TMorvatBitmap* bar, TYarnMap* strip, uint32_t background);
    void TileBar(int side, TMorvatBitmap* bar, TMorvatBitmap* strip, bool mirror);
    void GetFrontPatternBitmap();
    void GetBackPatternBitmap();

    // ---- the weaving
    // Weaves the design at a resolution and colours side 0 (front), 1 (back)
    // or 2 (both). canvas null: the current design window's canvas.
    bool MakeWeaving(TMorvatBitmap* canvas, uint32_t background, int16_t side, int32_t dpi);

    // ---- views and strips. Backgrounds are 0x00RRGGBB.
    // Tiles the side's pattern of the resolution over the canvas (the back
    // mirrored left to right); seersucker drawn over it when it is on.
    void DrawFront(TMorvatBitmap* canvas, int32_t dpi);
    void DrawBack(TMorvatBitmap* canvas, int32_t dpi);
    // Old designs: the canvas coloured cell by cell from the side's map.
    void DrawFront(TMorvatBitmap* canvas, TRgbColor background);
    void DrawBack(TMorvatBitmap* canvas, TRgbColor background);
    // The strip of one repeat in warpBar / weftBar, copied across the bar
    // when one is given. 0, 0x40000600 (no yarn can be laid) or 0x40000010.
    ErrorCode DrawWarpBar(TMorvatBitmap* bar, uint32_t background, int32_t dpi, bool back);
    ErrorCode DrawWeftBar(TMorvatBitmap* bar, uint32_t background, int32_t dpi);
    // Old designs: the yarns laid straight into the bar in colour.
    ErrorCode DrawWarpBarFront(TMorvatBitmap* bar);
    ErrorCode DrawWarpBarBack(TMorvatBitmap* bar);
    ErrorCode DrawWeftBar(TMorvatBitmap* bar);
    // The yarn cell under a canvas pixel of the side shown; 0 for none or a
    // direct colour.
    YarnMapCode GetYarn(int32_t x, int32_t y, bool back);
    // The pixel size of whole passes of the arrangement (not simulated
    // repeats) at the low or the high resolution.
    void GetRepeatSize(int32_t warpRepeats, int32_t weftRepeats, bool high, int32_t& width,
                       int32_t& height);

    // ---- recolouring without weaving again
    void ChangeColorFront(TMorvatBitmap* canvas, uint32_t background, bool fillWhenNotWoven);
    void ChangeColorBack(TMorvatBitmap* canvas, uint32_t background, bool fillWhenNotWoven);
    void ChangeColorHigh(TMorvatBitmap* canvas, uint32_t background, int32_t dpi);
    // Old designs: codes are slot x 2048 + colourway x 256 + colour x 8.
    void ChangeColorFront(TMorvatBitmap* canvas, const uint16_t* codes, int32_t count);
    void ChangeColorBack(TMorvatBitmap* canvas, const uint16_t* codes, int32_t count);
    void ChangeBackGroundColorFront(TMorvatBitmap* canvas, uint16_t background555);
    void ChangeBackGroundColorBack(TMorvatBitmap* canvas, uint16_t background555);

    // ---- the plan block of design and colour files, governed by the
    // container header just written or read (version 250 the "V10.0" form)
    // 0, or 0x40000105 when the form cannot be written (a never-woven design
    // in the "V10.0" form, texts too long for the block); nothing written.
    ErrorCode CheckSaveForm(const TMorvatFileHeader& header) const;
    // The large blocks of a woven plan, its two maps and two patterns: the
    // progress moves one step after each, on from the blocks written before.
    static constexpr int kWovenBlocks = 4;
    // The yarn arrangement's colour records carry a tag list each, or, with
    // yarnListsAlways false, only where they have tags.
    ErrorCode SaveToFile(QIODevice& file, const TMorvatFileHeader& header, int blocksBefore = 0,
                         bool yarnListsAlways = true);
    // Whether the block written in this form reads back as the plan it was
    // written from: written into memory with the maps and patterns left out,
    // read into a new plan, compared. readerFault, for the tests, stands for
    // a fault of the reader: it changes the bytes before they are read.
    using ReaderFault = std::function<void(QByteArray& bytes, bool yarnListsAlways)>;
    bool ReadsBackAsWritten(const TMorvatFileHeader& header, bool yarnListsAlways,
                            const ReaderFault& readerFault = {});
    // The form a save writes the block in: a tag list behind every yarn
    // colour record, or, where that would not read back, lists only where
    // records have tags. 0, or 0x40000106 (logged) when neither form reads
    // back: nothing is to be written.
    static constexpr ErrorCode kNotReadBack = 0x40000106;
    ErrorCode ChooseSaveForm(const TMorvatFileHeader& header, bool& yarnListsAlways,
                             const ReaderFault& readerFault = {});
    // Into a new plan. 0, 0xC0000017 (newer), 0x40000104 (short or bad
    // block), 0x40000010, 0x40000011, or the nested readers' statuses.
    // What a read that went through left uncertain or out is in readNotes.
    ErrorCode LoadFromFile(QIODevice& file, const TMorvatFileHeader& header);
    // readNotes: the yarn arrangement read more than one way and the one
    // taken is not sure; the product data could not be read and was left out.
    static constexpr uint8_t kReadYarnsUncertain = 1;
    static constexpr uint8_t kReadProductDataLeftOut = 2;
    uint8_t readNotes = 0;
    bool CheckPatternSize(int32_t canvasWidth, int32_t canvasHeight);

    // ---- yarn usage over one pass of a side; totals are added to
    void MakeYarnUsageList(int side, int32_t& totalThreads, double& totalWidth);
    void MakeYarnSpecList(int side, int32_t& totalThreads, double& totalWidth);
    // The same lists made into the caller's vectors; the plan's own lists
    // stay as they are (a dialog that may be cancelled works on these).
    void MakeYarnUsageList(int side, std::vector<YarnUsageItem>& list, int32_t& totalThreads,
                           double& totalWidth);
    void MakeYarnSpecList(int side, std::vector<YarnSpecItem>& specs,
                          std::vector<YarnSequenceItem>& sequence, int32_t& totalThreads,
                          double& totalWidth);
    // kind 1 threads, 0 stripe width in inches.
    double GetYarnAmount(int side, uint16_t code, int kind);

    // ---- seersucker
    void MakeSucker(TMorvatBitmap* target, bool back);
    void LoadSuckerImage(const QString& fileName, TMorvatBitmap* picture, TMorvatBitmap* thumbnail,
                         double reproportion, double concentration);

    // ---- fields
    std::array<int32_t, 2> yarnTableCount{};
    int32_t hairVariantCount = 0;
    std::array<std::vector<YarnTableRec>, 2> yarnTable;
    std::vector<int32_t> columnBuffer;
    std::vector<int32_t> rowBuffer;
    std::array<std::unique_ptr<TSlotImage>, kSlotImageCount> slotImages;
    int32_t crossX = 0;
    int32_t crossY = 0;
    double warpYarnPx = 0.0;
    double weftYarnPx = 0.0;
    bool iterFlagA = false;
    bool iterFlagB = false;
    std::array<std::vector<int32_t>, 2> lowTableA;
    std::array<std::vector<int32_t>, 2> lowTableB;
    std::array<std::vector<int32_t>, 2> lowTableC;
    std::array<int32_t, 2> lowRepeatPx{};
    std::array<int32_t, 2> lowExactPx{};
    std::array<int32_t, 2> repeatCount{};
    std::array<std::vector<int32_t>, 2> highTableA;
    std::array<std::vector<int32_t>, 2> highTableB;
    std::array<std::vector<int32_t>, 2> highTableC;
    std::array<int32_t, 2> highRepeatPx{};
    std::array<int32_t, 2> highExactPx{};
    // Copies of lowTableA (0 warp, 1 weft) and lowTableB (2 warp, 3 weft).
    std::array<std::vector<int32_t>, 4> positionTables;
    std::vector<uint8_t> warpMarks;
    int32_t dpi = kBaseDpi;
    uint8_t barFlag = 0;
    std::unique_ptr<TYarnMap> frontMap;
    std::unique_ptr<TYarnMap> backMap;
    std::unique_ptr<TYarnMap> frontMapHigh;
    std::unique_ptr<TYarnMap> backMapHigh;
    std::array<std::unique_ptr<TYarnMap>, kHairVariantMax> frontHairMaps;
    std::array<std::unique_ptr<TYarnMap>, kHairVariantMax> backHairMaps;
    std::unique_ptr<TYarnMap> warpLayer;
    std::unique_ptr<TYarnMap> weftLayer;
    std::unique_ptr<TYarnMap> hairLayer;
    // Kept between weaves at the screen resolution: a pick's positions and
    // picture columns, and the Exact Size pattern's rows before its columns.
    std::vector<int32_t> pickPositions;
    std::vector<int32_t> pickColumns;
    std::vector<uint16_t> patternRows;
    // The warp's and the weft's band of layer rows a weave works through
    // where the layers need not be whole, kept for the next weave.
    std::array<TWorkingVector<uint16_t>, 2> layerBands;
    // Buffers of cells a weave works in and hands back (a picture's colours,
    // turned cores, a pick's masks), kept for the next weave.
    std::vector<std::vector<uint16_t>> spareCells;
    TWeavingOption option;
    std::unique_ptr<TYarnArrange> yarnArrange;
    std::unique_ptr<TTextureArrange> textureArrange;
    std::unique_ptr<TMorvatBitmap> frontPattern;
    std::unique_ptr<TMorvatBitmap> backPattern;
    std::array<std::unique_ptr<TMorvatBitmap>, kHairVariantMax> frontHairPatterns;
    std::array<std::unique_ptr<TMorvatBitmap>, kHairVariantMax> backHairPatterns;
    std::unique_ptr<TMorvatBitmap> frontPatternHigh;
    std::unique_ptr<TMorvatBitmap> backPatternHigh;
    std::unique_ptr<TMorvatBitmap> warpBar;
    std::unique_ptr<TMorvatBitmap> weftBar;
    TSuckerData sucker;
    std::unique_ptr<TMorvatBitmap> suckerView;
    uint8_t oldFileFlag = 0;
    uint8_t oldFilePending = 0;
    std::array<std::vector<YarnUsageItem>, 2> usageLists;
    std::array<std::vector<YarnSpecItem>, 2> specLists;
    std::array<std::vector<YarnSequenceItem>, 2> sequenceLists;
    std::array<QString, 9> productTexts;
    QStringList productMemo1;
    QStringList productMemo2;
    double productValue1 = 0.0;
    double productValue2 = 0.0;
    QString productText;
    std::unique_ptr<TProductDataCtype, TProductDataDeleter> productData;
    // The colour tables of the last colouring of patterns and of strips,
    // made again when the colours they were made from change.
    std::array<std::unique_ptr<TCodeColors>, 2> codeColors;

    // ---- helpers shared by the parts of the simulation
    // The rows of a side, or an empty list.
    const TYarnRowList& SideRows(int side) const;
    bool SideReady(int side) const;
    // The table kinds of MakeYarnTable.
    enum class TableKind { Exact, Knapsack, Correction };
    TableKind CurrentTableKind() const;
    // stripePx of the group of arrangement row r, 0 without a table.
    int32_t RowStripePx(int side, int32_t row) const;
    const YarnTableRec* RowGroupRec(int side, int32_t row) const;
    // The room a stripe of row r takes when the yarns are laid: its group's
    // stripe width, the width tables' own rule for the first row without a
    // yarn (none in the exact modes, which pass over it).
    int32_t WalkStripePx(int side, int32_t row) const;

private:
    friend class TYarnWalk;
    // With `painting`, a side that can be painted row by row is left there
    // to be painted as the crossing walk needs it.
    void LayWarpOrWeft(int side, TLayerPainting* painting = nullptr);
    bool MakeSlotImage(int slot, int32_t dpi);
};

#pragma once
// What the yarn arrangement editor computes over the rows and slots of an
// arrangement without its window: the dependent value of a typed row, the
// totals of a side, the repeat-mode click, the ready test of a side, the
// densities after a slot's yarn changed, and the palette entries that new
// colourway colours take in turn.
#include "ArrangeDatas.h"
#include "Undo.h"

#include <cstdint>
#include <vector>

class TYarnArrange;

// The row fields RecalcRow knows, numbered as the editor's grid columns.
enum TYarnRowField : int {
    yfYarnCode = 1,
    yfWidth = 3,
    yfThreads = 4,
    yfDensity = 5,
    yfRepeat = 6
};
// How a density change is absorbed: Yarns keeps the thread count, Length the
// stripe width.
enum TYarnInputMode : int { imYarns = 0, imLength = 1 };

// After a typed change of one field the other of width and threads follows:
// threads = trunc(density x width + 0.5); width = threads / density (0 for
// density 0). A density change keeps the threads in Yarns mode and the width
// in Length mode. Thread counts beyond 32 bits are held at the limit.
void RecalcRow(YarnArrayRow& row, int field, int inputMode);

// The summed stripe width (inches) and thread count of one side as the
// editor's status bar shows them: each row repeat times, and the Reverse rows
// since the previous Center row once more when a Center row closes them.
struct YarnSideTotals {
    double Width = 0.0;
    int32_t Threads = 0;
};
YarnSideTotals SideTotals(const TYarnRowList& rows);

// The repeat mode a click on the mode cell of row index gives it: the first
// row alternates Normal and Reverse; a later row cycles Normal, Reverse,
// Center after a Normal or Reverse row, and Normal, Reverse after a Center
// row; a row never becomes Center right above a Center row.
uint8_t ClickedRepeatMode(const TYarnRowList& rows, int index);

// True when the code names a slot holding a yarn and a colourway of it that
// exists (only colourway 0 for a dyed yarn).
bool IsYarnCodeInUse(const TYarnArrange& arrange, int code);
// A side is ready to weave when it has rows and each row has a code in use,
// a stripe width and a thread count.
bool IsSideReady(const TYarnArrange& arrange, int side);

// Every row of both sides that uses the slot takes the slot's full density,
// and its width (Yarns) or thread count (Length) follows.
void ResetSlotDensities(TYarnArrange& arrange, int slot, int inputMode);
// Deletes the rows of one side that use the slot (with keepFirst, those of
// its colourway 0 stay); returns how many went.
int DeleteSlotRows(TYarnArrange& arrange, int side, int slot, bool keepFirst);

// The palette entries new colourway colours take: 2 ... 251, then 2 again.
inline constexpr int kFirstColorwayEntry = 2;
inline constexpr int kLastColorwayEntry = 251;
int AdvanceColorIndex(int index);

// The dye source of a dyed yarn: its 16-bit picture as loaded (bit 15 set
// for an empty pixel) and the mean colour of its coloured pixels as a
// COLORREF (0 when it has none).
uint32_t MeanDyeColor(const std::vector<uint16_t>& source);
// Writes into a dyed yarn's picture (little-endian 16-bit values) the source
// shifted by (chosen - mean) per channel, clamped to 0 ... 255; empty source
// pixels are not written.
void RedyePixels(const std::vector<uint16_t>& source, uint32_t mean, uint32_t chosen,
                 std::vector<uint8_t>& pixels);

// A yarn's own colours follow a colourway: each takes the base colour of the
// colourway's colour of its index, with colour number 0.
class TYarnData;
class TGradeColor;
void FollowColorway(TYarnData& yarn, const std::vector<TGradeColor>& colorway);

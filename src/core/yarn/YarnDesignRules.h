#pragma once
// The yarn designer's arithmetic that needs no window: count system names
// and trade notation, the total count of plies, the strip width of a
// length, yarn file names, the count system choices and the balancing of
// Melange shares and Rainbow lengths.
#include <QString>
#include <cstdint>
#include <vector>

class TYarnInfor;

// "Vor", "Denier", "Cotton", "Worsted", "Y.S.W", "Linen"; empty for a set
// that names no system.
QString YarnUnitName(uint8_t countUnit);
// Worsted and Y.S.W. write the ply count first ("2/60").
bool PlyCountFirst(uint8_t countUnit);
// "Normal", "Melange", "Rainbow", empty for another type.
QString YarnTypeName(int type);
// A ply row: "1) Normal, 5/1", "2) Melange, 1/60", "3) None".
QString YarnRowText(const TYarnInfor& node, int number, uint8_t countUnit);
// The total count in trade notation: "20/2", "2/60", "20*30/2", "2/60*40".
QString TotalCountText(const std::vector<int>& counts, uint8_t countUnit);
// The total count of plies: the sum (direct) or 1 / the sum of 1 / count
// over the counts above 0 (indirect).
double TotalCount(const std::vector<int>& counts, uint8_t countUnit);
// Each ply's count for a total: total x plies (indirect), total / plies,
// at least 1 (direct).
int PlyCountOfTotal(double total, int plyCount, uint8_t countUnit);
// The component dialog's count label: "1/12" (Worsted, Y.S.W) or "12/1".
QString CountLabelText(int count, uint8_t countUnit);

// The strip width of a length in centimetres (lengthUnit 2) or inches at a
// resolution; a length out of 16..3200 pixels is corrected and the field's
// corrected value returned in fieldValue (left alone otherwise).
int StripWidthOfLength(double value, int dpi, int lengthUnit, double& fieldValue, bool& corrected);

// The count system dialog's six choices: the set of item 0..5, and the item
// of a set (-1 for a set with no item).
uint8_t CountUnitOfItem(int item);
int ItemOfCountUnit(uint8_t countUnit);

// The file-name part of a path or name with ".yan" added unless it ends so.
QString AddYanExtension(const QString& path);

// One colour of a Melange (share in percent) or Rainbow (segment length in
// 1/160 inch) while the component dialog is open.
struct YarnColorEntry {
    int16_t Index = 0;
    int16_t Value = 0;
    bool Fixed = false;
};

enum : int { kYarnEntryMelange = 1, kYarnEntryRainbow = 2 };

// Gives the entries the user has not set their share of 100 (Melange) or
// one inch (Rainbow); with every share set, or set beyond 100, the others
// give or take the excess in proportion (chosen: the entry last entered).
void BalanceEntryValues(std::vector<YarnColorEntry>& entries, int type, int chosen);
// Whether an entered density or length is within the limits (100 percent,
// 20 inches), and the stored value of it.
bool IsEntryValueValid(double value, int type, bool inches);
int16_t EntryValueOf(double value, int type, bool inches);

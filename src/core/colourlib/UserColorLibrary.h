#pragma once
// User colour libraries (".ucl"): the colours a user collected and named.
// The current layout carries version 501 and form-2 records; the older
// headerless one starts with its count and holds 33-byte records, 133 for
// PANTONE book colours. Only the current layout is written. Also the walk
// over library folders, the searches by name and by nearest colour, and the
// check of a palette's user colours against their library files.
#include "ErrorCode.h"
#include "Tclrutil.h"

#include <QString>
#include <functional>
#include <vector>

class TPalette;

inline constexpr int32_t kUserColorLibVersion = 501;
inline constexpr int32_t kOldUserColorLibMaxCount = 500;
inline constexpr int kOldUserColorRecordSize = 33;
inline constexpr int kOldUserColorPantoneExtra = 100;

inline constexpr ErrorCode kUclOpenFailed = 0x40000100;
inline constexpr ErrorCode kUclNewerVersion = 0xC0000017;
inline constexpr ErrorCode kUclNoMemory = 0x40000010;
inline constexpr ErrorCode kUclReadFailed = 0x40000104;
inline constexpr ErrorCode kUclWriteFailed = 0x40000105;
inline constexpr ErrorCode kUclFileExists = 0x80000004;

using TUserColorList = std::vector<TColorData>;

// Colours dragged out of a library's grid onto the palette: a 32-bit count,
// then form-2 records, each with its tag list.
inline constexpr const char* kUserColorMimeType = "application/x-trelin-user-colors";
QByteArray WriteUserColorDrag(const TUserColorList& colors, const std::vector<int>& indexes);
// False, colors left empty, when the count does not fit the bytes or a
// record does not read whole.
bool ReadUserColorDrag(const QByteArray& data, TUserColorList& colors);

// Replaces colors by the library's records; on any failure colors is left
// empty and the status returned (nothing allocated beyond what the file
// can hold).
ErrorCode LoadUserColorLibrary(const QString& path, TUserColorList& colors);
// Writes colors in the current layout, atomically; every record takes path
// as its file name. An empty list writes nothing and returns 0.
ErrorCode SaveUserColorLibrary(const QString& path, TUserColorList& colors);
// The path a new library of that name gets in folder: ".ucl" appended
// unless the name already ends in exactly ".ucl".
QString NewUserColorLibraryPath(const QString& folder, const QString& name);
// Creates the empty library (the 4-byte count 0) at path; never over an
// existing file (0x80000004, the file untouched).
ErrorCode CreateEmptyUserColorLibrary(const QString& path);
// folder and name joined by one "/"; a folder ending in a separator is
// taken as it is.
QString PathNameReturn(const QString& folder, const QString& name);

// Every library (extension exactly ".ucl") of folder in name order, with
// sub-folders walked depth first where they stand when subFolders; visit
// returns false to end the walk. Returns false when the walk was ended.
bool WalkUserColorLibraries(const QString& folder, bool subFolders,
                            const std::function<bool(const QString& path)>& visit);

// The first colour whose name equals name without regard to case (a colour
// without a name counts as empty); its index, or -1.
int FindColorName(const TUserColorList& colors, const QString& name);

// The nearest-colour state across libraries: the mean absolute channel
// difference, the first colour met wins a tie.
struct tagFinderData {
    int BestIndex = -1;
    double BestMean = 256.0;
    QString BestFile;
};
// Examines one library's colours against rgb (0x00RRGGBB).
void FindNearestUserColor(const TUserColorList& colors, uint32_t rgb, const QString& path,
                          tagFinderData& finder);

// False when another colour than number selectedCell (1-based) has the name.
bool IsNameUnique(const TUserColorList& colors, const QString& name, int selectedCell);

// Entries 0 to 251 marked as user colours whose library file does not exist
// become plain colours of the same R, G, B. The number of entries changed.
int VerifyUserColorFiles(TPalette& palette);

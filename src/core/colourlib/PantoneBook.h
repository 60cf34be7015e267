#pragma once
// PANTONE book files (".pcl"): an optional version, a count and the book's
// colour records in guide order, seven to a guide page. The window reads a
// working copy of the chosen book; these routines open a book, read its
// records, derive the tag choices from its first record, search it and
// replace single records. None of them keeps a file open between calls.
#include "ErrorCode.h"
#include "Tclrutil.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class BinaryReader;

inline constexpr int kPantoneColorsPerPage = 7;
// Books written by the program carry this version; from 500 on the first
// value of a file is a version, below it the file starts with its count.
inline constexpr int32_t kPantoneBookVersion = 501;
inline constexpr int32_t kPantoneFirstVersion = 500;

// Tags of book records.
inline constexpr uint16_t kTagDefaultName = 0; // the record's colour name
inline constexpr uint16_t kTagReadOnly = 1;    // 0: a right click shows the colour info
inline constexpr uint16_t kTagBookOrder = 100;
inline constexpr uint16_t kTagPantoneColorName = 102;
inline constexpr uint16_t kTagBookMarker = 103;
inline constexpr uint16_t kTagPantoneBookName = 104; // the book a user colour came from
inline constexpr uint16_t kTagBookTitle = 200;       // on the first record only

// The status of a book that cannot be read.
inline constexpr ErrorCode kPantoneReadFailed = 0x40000104;

// An open book, positioned at its first record after Open.
class TPantoneBookFile {
public:
    TPantoneBookFile();
    ~TPantoneBookFile();

    // Reads the header by the version rule. False when the file is missing,
    // too short, or its count is negative or more than the rest of the file
    // can hold; the file is closed then.
    bool Open(const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);
    void Close();

    int32_t Version = 0;
    int32_t Count = 0;
    int RecordForm() const { return Version >= kPantoneBookVersion ? kRecordForm2 : kRecordForm1; }

    bool Skip(int64_t records);
    bool Read(TColorData& record);
    int64_t Pos() const;
    QFile& File() { return file_; }

private:
    QFile file_;
    std::unique_ptr<BinaryReader> reader_;
};

// One entry of a book's tag combo.
struct TPantoneTagChoice {
    QString Caption;
    uint16_t Id = 0;
};

// "Default Name", "PANTONE Book Order", "PANTONE(R) Color", "PANTONE Color
// Name"; empty for any other id.
QString PantoneTagCaption(uint16_t id);
// The text of a record for a tag: its colour name for id 0, else the tag's
// 8-bit text up to its zero or its first 32-bit number; empty otherwise.
QString PantoneTagText(const TColorData& record, uint16_t id);
// The tag choices a book's first record names, in the record's order, and
// the book title of its tag 200 (untouched when it has none).
std::vector<TPantoneTagChoice> PantoneTagChoices(const TColorData& first, QString* bookTitle);

// Replaces record index of the book with colour, written in the book's
// record form; the records after it move with it. The file is replaced as a
// whole; a shorter record leaves the old file's last bytes behind the tail,
// as a rewrite in place would, so the file never shrinks. False, and the
// file as it was, when the book cannot be read or written.
bool RewritePantoneRecord(const QString& path, int64_t index, const TColorData& colour);

// The text search of the window: records first..last (inclusive) in file
// order, each examined with every tag id; a record whose text contains the
// search text (letter case ignored) is the hit. Forward the first hit ends
// the search; backward the last hit wins, but a record whose text equals the
// search text ends it. Returns the hit's index, -1 for none or an empty
// text; found receives the hit without its read-only tag.
int64_t FindPantoneText(const QString& path, const std::vector<uint16_t>& ids,
                        const QString& text, int64_t first, int64_t last, bool backward,
                        TColorData* found);
// The record nearest to r, g, b by straight RGB distance, the first of equal
// distances; -1 for an empty or unreadable book.
int64_t FindPantoneNearest(const QString& path, uint8_t r, uint8_t g, uint8_t b,
                           TColorData* found);

// The books of a folder: files whose names end in lower-case "pcl", without
// their last four characters, in name order.
QStringList ListPantoneBooks(const QString& folder);

// Writes a book of the current form: version 501, the count, form-2 records.
// Atomic; false when it cannot be written.
bool WritePantoneBook(const QString& path, const std::vector<TColorData>& records);

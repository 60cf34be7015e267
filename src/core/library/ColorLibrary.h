#pragma once
// The colour books: the computed printer colour guide and the four paged
// books read from "CL" files in the colour folder. They are made once at
// start, never change, and answer look-ups by place, by code text and by
// nearest colour.
#include "ErrorCode.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The computed printer colour guide: 36 hue pages of 15 rows by 36 columns,
// a grey page of 7 rows by 36 columns and 36 light pages of 15 rows by 12
// columns. A guide colour is stored as a plain colour whose Code is the
// running row (1-1087) and whose Number is the column.
class TPrinterColor {
public:
    static constexpr int kPageCount = 73;
    static constexpr int kGreyPage = 36;

    uint16_t Page = 0;
    uint16_t Column = 0;
    uint16_t Row = 0;
    double Hue = 0.0;
    double Lightness = 0.0;
    double Saturation = 0.0;

    static int RowsOf(int page) { return page == kGreyPage ? 7 : 15; }
    static int ColumnsOf(int page) { return page <= kGreyPage ? 36 : 12; }

    void SetPosition(int page, int column, int row);
    int GetRowIndex() const;
    int GetColumn() const { return Column; }
    // The guide colour of the current place.
    void GetRGB(uint8_t& r, uint8_t& g, uint8_t& b) const;
    // The nearest guide colour; the position is left at the last place tried.
    bool FindNearest(uint8_t r, uint8_t g, uint8_t b, int& page, int& column, int& row);
    // "page-row:column", 1-based, of a running row and a column.
    static QString CodeText(int runningRow, int column);
    // The place (1-based) whose code "PP-RR:CC" equals the text.
    static bool FindByCode(const QString& text, int& page, int& row, int& column);
};

struct TStandardColorEntry {
    uint16_t Number = 0;
    uint16_t Code = 0;
    uint8_t Unused = 0, R = 0, G = 0, B = 0;
};

struct TTextileColorEntry {
    uint16_t Number = 0;
    uint16_t Prefix = 0;
    uint16_t Serial = 0;
    uint8_t Unused = 0, R = 0, G = 0, B = 0;
};

struct TPantone1000Entry {
    uint16_t Number = 0;
    // Bit 15 set: the entry has a name of (low 15 bits) bytes; else its code.
    uint16_t CodeWord = 0;
    uint8_t Unused = 0, R = 0, G = 0, B = 0;
    std::optional<QByteArray> Name; // 8-bit text in the system code page
};

using TPantoneTextileEntry = TTextileColorEntry;

template <class Entry> struct TColorBookPage {
    uint16_t Number = 0;
    std::vector<Entry> Entries;
};

// What the four file books share: pages in file order, look-ups by place
// and by code text. A book is loaded once by its constructor.
template <class Entry> class TColorBook {
public:
    using Page = TColorBookPage<Entry>;
    virtual ~TColorBook() = default;

    const QString& FileName() const { return fileName_; }
    // 0 when the file was read or does not exist (an empty book), else the
    // status of the failed load (0x40000101, 0x40000104); the book is then empty.
    ErrorCode LoadStatus() const { return status_; }
    const std::vector<Page>& Pages() const { return pages_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // The entry at a place and its page's number; null outside the book.
    const Entry* GetEntry(int pageIndex, int entryIndex, uint16_t* pageNumber = nullptr) const;
    virtual QString CodeText(const Entry& entry) const = 0;
    // The code text of the first entry whose number's low byte is entryNumber,
    // on the first page numbered pageNumber; empty when there is none.
    QString CodeTextOf(uint16_t pageNumber, uint8_t entryNumber) const;
    // The first entry whose code text equals the text regardless of case;
    // pageIndex -1 when none.
    bool FindByCode(const QString& text, int& pageIndex, int& entryIndex) const;

protected:
    QString fileName_;
    std::vector<Page> pages_;
    ErrorCode status_ = 0;
};

// The two books of the program's own colours add nearest-colour search.
template <class Entry> class TSearchableColorBook : public TColorBook<Entry> {
public:
    bool FindNearest(uint8_t r, uint8_t g, uint8_t b, int& pageIndex, int& entryIndex) const;
    // Index of the first page numbered at least pageNumber; 0 when none.
    int PageOfNumber(uint16_t pageNumber) const;
    // The entry's colour as 0x00RRGGBB; 0 outside the book.
    uint32_t GetRGB(int pageIndex, int entryIndex) const;
};

// "QB Standard Color": code texts are the code in four digits.
class TStandardColor : public TSearchableColorBook<TStandardColorEntry> {
public:
    explicit TStandardColor(const QString& fileName);
    QString CodeText(const TStandardColorEntry& entry) const override;
};

// "QB Textile Color": code texts are prefix-serial, the serial in four digits.
class TTextileColor : public TSearchableColorBook<TTextileColorEntry> {
public:
    explicit TTextileColor(const QString& fileName);
    QString CodeText(const TTextileColorEntry& entry) const override;
};

class TPantone1000 : public TColorBook<TPantone1000Entry> {
public:
    explicit TPantone1000(const QString& fileName);
    QString CodeText(const TPantone1000Entry& entry) const override;
};

class TPantoneTextile : public TColorBook<TPantoneTextileEntry> {
public:
    explicit TPantoneTextile(const QString& fileName);
    QString CodeText(const TPantoneTextileEntry& entry) const override;
};

// The file names of the four books inside the colour folder.
inline constexpr const char* kStandardBookFile = "Standard.qbc";
inline constexpr const char* kTextileBookFile = "Textile.qbc";
inline constexpr const char* kPantone1000BookFile = "Thousand.ptc";
inline constexpr const char* kPantoneTextileBookFile = "Textile.ptc";

// The process-wide books, none until CreateColorBooks.
extern std::unique_ptr<TPrinterColor> PrinterColorBook;
extern std::unique_ptr<TStandardColor> StandardColorBook;
extern std::unique_ptr<TTextileColor> TextileColorBook;
extern std::unique_ptr<TPantone1000> Pantone1000Book;
extern std::unique_ptr<TPantoneTextile> PantoneTextileBook;

// Makes the five books from the files in colorDir (names matched without
// regard to case; a missing file is an empty book). Returns the status of
// the first book file that exists but cannot be read; the books are then freed.
ErrorCode CreateColorBooks(const QString& colorDir);
void FreeColorBooks();

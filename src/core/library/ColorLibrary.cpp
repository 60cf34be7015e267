/*
 * Loads four colour books from files into pages of entries, computes a fifth, the printer guide,
 * from formulas, and finds colours in them by position, code text or nearest RGB. CreateColorBooks
 * runs the constructors, each file book passes its own entry reader to LoadBook, and the result is
 * kept as a load status that CreateColorBooks checks afterwards. The printer guide stores no
 * colours: SetPosition turns a place into hue, lightness and saturation, and GetRGB converts
 * these.
 */
#include "ColorLibrary.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "Tclrutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

// These are null before CreateColorBooks, after FreeColorBooks and after a failed load, so users
// must test them first.
std::unique_ptr<TPrinterColor> PrinterColorBook;
std::unique_ptr<TStandardColor> StandardColorBook;
std::unique_ptr<TTextileColor> TextileColorBook;
std::unique_ptr<TPantone1000> Pantone1000Book;
std::unique_ptr<TPantoneTextile> PantoneTextileBook;

namespace {

constexpr ErrorCode kOpenFailed = 0x40000101;
constexpr ErrorCode kReadFailed = 0x40000104;
// From this version on the colour channels are stored with 8 bits and no filler bytes follow them.
constexpr uint16_t kCurrentBookVersion = 300;
// In a code word this bit says that a name follows the entry, and the low 15 bits give its length
// in bytes: 0x8005 announces five bytes.
constexpr uint16_t kNameFlag = 0x8000;

// Shipped names are matched without regard to case: an exact name is used as
// it stands, else the first entry of the folder that differs only in case.
QString ResolveNoCase(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return path;
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return folder.filePath(name);
    // With no match the path goes back unchanged, and LoadBook then treats the file as missing.
    return path;
}

QString FourDigits(unsigned v) {
    // 42 becomes "0042"; the width is a minimum, so 12345 keeps its five digits.
    return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0'));
}

void ReadColorBytes(BinaryReader& file, uint8_t& unused, uint8_t& r, uint8_t& g, uint8_t& b,
                    bool sixBit) {
    unused = file.U8();
    r = file.U8();
    g = file.U8();
    b = file.U8();
    // The channels must be widened here, because searches and GetRGB use the entry's values as
    // full 8-bit ones.
    if (sixBit) {
        r = Widen6BitChannel(r);
        g = Widen6BitChannel(g);
        b = Widen6BitChannel(b);
    }
}

// How a book file lays out its entries.
struct BookForm {
    // An old file leaves version at 0, which is also below kCurrentBookVersion, so the readers
    // must test this flag before they compare versions.
    bool old = false; // no "CL" header (only the two older books read these)
    uint16_t version = 0;
};

bool ReadEntry(BinaryReader& file, TStandardColorEntry& e) {
    e.Number = file.U16();
    e.Code = file.U16();
    ReadColorBytes(file, e.Unused, e.R, e.G, e.B, false);
    return file.ok();
}

// The textile book and the textile Pantone book share their entry; only the
// latter has older layouts with 6-bit colours.
bool ReadEntry(BinaryReader& file, const BookForm& form, TTextileColorEntry& e, bool pantone) {
    e.Number = file.U16();
    e.Prefix = file.U16();
    e.Serial = file.U16();
    // The filler stands before the colour in the old form and after it in versions below 300. An
    // entry thus takes 18 bytes in the old form, 30 in version 200, 22 in other versions below 300
    // and 10 from 300 on. A wrong skip would shift every later field of the book.
    if (pantone && form.old) {
        file.Skip(8);
        ReadColorBytes(file, e.Unused, e.R, e.G, e.B, true);
    } else if (pantone && form.version < kCurrentBookVersion) {
        ReadColorBytes(file, e.Unused, e.R, e.G, e.B, true);
        file.Skip(form.version == 200 ? 20 : 12);
    } else {
        ReadColorBytes(file, e.Unused, e.R, e.G, e.B, false);
    }
    return file.ok();
}

bool ReadEntry(BinaryReader& file, const BookForm& form, TPantone1000Entry& e) {
    e.Number = file.U16();
    e.CodeWord = file.U16();
    // The fixed part takes 20 bytes in the old form, 28 in version 200, 20 in other versions below
    // 300 and 8 from 300 on.
    if (form.old) {
        file.Skip(12);
        ReadColorBytes(file, e.Unused, e.R, e.G, e.B, true);
    } else if (form.version < kCurrentBookVersion) {
        ReadColorBytes(file, e.Unused, e.R, e.G, e.B, true);
        file.Skip(form.version == 200 ? 20 : 12);
    } else {
        ReadColorBytes(file, e.Unused, e.R, e.G, e.B, false);
    }
    // The name comes after the colour and any filler, so it must be read last. CodeText prefers it
    // to the number.
    if (e.CodeWord & kNameFlag) e.Name = file.Bytes(e.CodeWord & 0x7FFF);
    return file.ok();
}

// The smallest stored entry of each book, to refuse counts the file cannot hold.
constexpr int64_t kSmallestEntry = 8;

// Reads a whole book into pages; the caller's pages stay empty on failure.
template <class Entry, class ReadOne>
ErrorCode LoadBook(const QString& fileName, bool oldFormRead, const char* function,
                   std::vector<TColorBookPage<Entry>>& pages, ReadOne readOne) {
    // Pages are gathered in a local vector and moved to the caller once the whole file was good. A
    // result of 0 therefore means either a complete book or an empty one, and a caller that needs
    // entries must look at the page count.
    pages.clear();
    if (!QFileInfo::exists(fileName)) return 0; // a missing book is an empty book
    QFile device(fileName);
    if (!device.open(QIODevice::ReadOnly)) {
        WriteErrorLog(kOpenFailed, ErrorLogDetail::BaseName(__FILE__), function, __LINE__);
        return kOpenFailed;
    }
    // A book is small and read field by field: from memory, not from the
    // file, which would ask the system for its size at every field.
    const QByteArray bytes = device.readAll();
    BinaryReader file(bytes.constData(), bytes.size(), 0);
    BookForm form;
    // The two header letters are followed by the version. A file without them has four bytes to
    // skip before the page count, and is accepted just for books that allow the old form.
    if (bytes.startsWith("CL")) {
        file.Skip(2);
        form.version = file.U16();
    } else if (oldFormRead) {
        form.old = true;
        file.Skip(4);
    } else {
        return 0; // not a book of this kind: read as an empty book
    }
    const uint16_t pageCount = file.U16();
    std::vector<TColorBookPage<Entry>> read;
    // A page needs at least 4 bytes, its number and its entry count, so a count the rest of the
    // file cannot hold is refused before memory is reserved for it.
    if (file.ok() && int64_t(pageCount) * 4 <= file.Remaining()) {
        read.reserve(pageCount);
        for (int p = 0; p < pageCount && file.ok(); ++p) {
            TColorBookPage<Entry> page;
            page.Number = file.U16();
            const uint16_t entryCount = file.U16();
            // The same test for entries, made before the resize: a count of 65535 would need at
            // least 524280 more bytes. Fail marks the reader, so the check after the loop reports
            // the error.
            if (!file.ok() || int64_t(entryCount) * kSmallestEntry > file.Remaining()) {
                file.Fail();
                break;
            }
            page.Entries.resize(entryCount);
            // The break leaves just this page; the failed reader then ends the page loop and the
            // check below discards everything read.
            for (Entry& entry : page.Entries)
                if (!readOne(file, form, entry)) break;
            read.push_back(std::move(page));
        }
    } else {
        file.Fail();
    }
    if (!file.ok()) {
        WriteErrorLog(kReadFailed, ErrorLogDetail::BaseName(__FILE__), function, __LINE__);
        return kReadFailed;
    }
    pages = std::move(read);
    return 0;
}

template <class Entry> uint32_t EntryValue(const Entry& e) {
    // Red is in the high byte, so 255, 128, 0 gives 0xFF8000. A COLORREF has red in the low byte,
    // so the two must not be mixed.
    return (uint32_t(e.R) << 16) | (uint32_t(e.G) << 8) | uint32_t(e.B);
}

} // namespace

// ---------------------------------------------------------------------------
// TPrinterColor

void TPrinterColor::SetPosition(int page, int column, int row) {
    Page = static_cast<uint16_t>(page);
    Column = static_cast<uint16_t>(column);
    Row = static_cast<uint16_t>(row);
    // n counts rows on through the pages, 15 to a page, and 540 rows make the full hue circle, two
    // thirds of a degree each. Saturation falls from 1.0 at row 0 to 0.15 at row 14. Page 2, row 5
    // is n = 35: hue 23.3, saturation about 0.70. The column sets the lightness alone.
    if (page < kGreyPage) {
        const int n = page * 15 + row;
        Hue = n / 540.0 * 360.0;
        Saturation = 1.0 - (n % 15) / 14.0 * 0.85;
        Lightness = column / 35.0;
    } else if (page == kGreyPage) {
        // Row 0 is the neutral grey without a hue; the rows after it are faint tints 60 degrees
        // apart, so row 3 has hue 120. Lightness starts at 0.025 and reaches 0.875 at column 35.
        Hue = row == 0 ? kUndefinedHue : (row - 1) * 60.0;
        Saturation = row == 0 ? 0.0 : 0.05;
        Lightness = column / 35.0 * 0.85 + 0.025;
    } else {
        // The pages after the grey one start the hue circle again, so page 37, row 0 has hue 0.
        // Their lightness begins at 0.7 and rises by 0.025 a column: column 6 gives 0.85.
        const int n = (page - 37) * 15 + row;
        Hue = n / 540.0 * 360.0;
        Saturation = 1.0 - (n % 15) / 14.0 * 0.85;
        Lightness = column / 12.0 * 0.3 + 0.7;
    }
}

int TPrinterColor::GetRowIndex() const {
    // Running rows count from 1: 1 to 540 for the first hue pages, 541 to 547 for the grey page
    // and 548 onwards for the rest. CodeText undoes this numbering, so the two must change
    // together.
    if (Page < kGreyPage) return Page * 15 + Row + 1;
    if (Page == kGreyPage) return 541 + Row;
    return (Page - 37) * 15 + Row + 548;
}

void TPrinterColor::GetRGB(uint8_t& r, uint8_t& g, uint8_t& b) const {
    HlsToRgb(Hue, Lightness, Saturation, r, g, b);
}

bool TPrinterColor::FindNearest(uint8_t r, uint8_t g, uint8_t b, int& page, int& column, int& row) {
    // The search moves this object through the whole guide, so its own page, column, row and
    // colour are overwritten. The nearest place is found just in the out parameters, which stay
    // untouched when the result is false.
    TSearchColor search(r, g, b);
    bool found = false;
    for (int p = 0; p < kPageCount; ++p) {
        for (int y = 0; y < RowsOf(p); ++y) {
            for (int x = 0; x < ColumnsOf(p); ++x) {
                SetPosition(p, x, y);
                uint8_t cr, cg, cb;
                GetRGB(cr, cg, cb);
                const int verdict = search.TestColor(cr, cg, cb);
                // 0 keeps the earlier candidate, any other verdict takes this place as the best so
                // far, and 2 also ends the search.
                if (verdict == 0) continue;
                found = true;
                page = p;
                column = x;
                row = y;
                if (verdict == 2) return true;
            }
        }
    }
    return found;
}

QString TPrinterColor::CodeText(int runningRow, int column) {
    // Running row 100 gives n = 99, page 6, row 9. Rows 541 to 547 fall on the grey page, and 548
    // gives page 37, row 0. Page, row and column count from 0 here and are each printed one
    // higher.
    const int n = runningRow - 1;
    int page, row;
    if (n < 540) {
        page = n / 15;
        row = n % 15;
    } else if (n < 547) {
        page = kGreyPage;
        row = n - 540;
    } else {
        page = (n - 547) / 15 + 37;
        row = (n - 547) % 15;
    }
    return QStringLiteral("%1-%2:%3").arg(page + 1).arg(row + 1).arg(column + 1);
}

bool TPrinterColor::FindByCode(const QString& text, int& page, int& row, int& column) {
    // Every place formats as "PP-RR:CC" with each part in two digits, so a text
    // equals one exactly when it has that shape and names a place in the guide.
    if (text.size() != 8 || text[2] != QLatin1Char('-') || text[5] != QLatin1Char(':'))
        return false;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        // The parts start at characters 0, 3 and 6. The range test accepts plain ASCII digits
        // alone, since the arithmetic below would give wrong values for other Unicode digits.
        const char16_t hi = text[i * 3].unicode(), lo = text[i * 3 + 1].unicode();
        if (hi < u'0' || hi > u'9' || lo < u'0' || lo > u'9') return false;
        parts[i] = (hi - u'0') * 10 + (lo - u'0');
    }
    const int p = parts[0] - 1, r = parts[1] - 1, c = parts[2] - 1;
    if (p < 0 || p >= kPageCount || r < 0 || r >= RowsOf(p) || c < 0 || c >= ColumnsOf(p))
        return false;
    // The results count from 1, as in the text, while SetPosition and FindNearest count from 0.
    // The order also differs: row before column here, column before row there. On failure nothing
    // is written.
    page = parts[0];
    row = parts[1];
    column = parts[2];
    return true;
}

// ---------------------------------------------------------------------------
// The file books

template <class Entry>
const Entry* TColorBook<Entry>::GetEntry(int pageIndex, int entryIndex,
                                         uint16_t* pageNumber) const {
    if (pageIndex < 0 || pageIndex >= PageCount()) return nullptr;
    const Page& page = pages_[static_cast<size_t>(pageIndex)];
    // The page number is delivered even when the entry index is outside the page and the result is
    // null.
    if (pageNumber) *pageNumber = page.Number;
    if (entryIndex < 0 || entryIndex >= static_cast<int>(page.Entries.size())) return nullptr;
    return &page.Entries[static_cast<size_t>(entryIndex)];
}

template <class Entry>
QString TColorBook<Entry>::CodeTextOf(uint16_t pageNumber, uint8_t entryNumber) const {
    // The first page with this number decides, even if it lacks the entry. Just the low byte of an
    // entry's number is compared, because the caller has a single byte: entry 258 answers to 2,
    // and the first match on the page wins.
    for (const Page& page : pages_) {
        if (page.Number != pageNumber) continue;
        for (const Entry& entry : page.Entries)
            if ((entry.Number & 0xFF) == entryNumber) return CodeText(entry);
        return {};
    }
    return {};
}

template <class Entry>
bool TColorBook<Entry>::FindByCode(const QString& text, int& pageIndex, int& entryIndex) const {
    for (size_t p = 0; p < pages_.size(); ++p) {
        const auto& entries = pages_[p].Entries;
        for (size_t e = 0; e < entries.size(); ++e) {
            // Codes are not stored as text, so each entry is formatted and compared until one
            // matches.
            if (CodeText(entries[e]).compare(text, Qt::CaseInsensitive) == 0) {
                pageIndex = static_cast<int>(p);
                entryIndex = static_cast<int>(e);
                return true;
            }
        }
    }
    // Failure shows as page index -1; the entry index keeps the caller's value.
    pageIndex = -1;
    return false;
}

template <class Entry>
bool TSearchableColorBook<Entry>::FindNearest(uint8_t r, uint8_t g, uint8_t b, int& pageIndex,
                                              int& entryIndex) const {
    // Both results are indices into the pages, not the stored page and entry numbers. An empty
    // book returns false and leaves them as they were.
    TSearchColor search(r, g, b);
    bool found = false;
    const auto& pages = this->pages_;
    for (size_t p = 0; p < pages.size(); ++p) {
        const auto& entries = pages[p].Entries;
        for (size_t e = 0; e < entries.size(); ++e) {
            const int verdict = search.TestColor(entries[e].R, entries[e].G, entries[e].B);
            if (verdict == 0) continue;
            found = true;
            pageIndex = static_cast<int>(p);
            entryIndex = static_cast<int>(e);
            if (verdict == 2) return true;
        }
    }
    return found;
}

template <class Entry> int TSearchableColorBook<Entry>::PageOfNumber(uint16_t pageNumber) const {
    const auto& pages = this->pages_;
    // Finds the first page numbered at or above the wanted one, which suits pages in rising order:
    // with pages 10, 20 and 30, 15 gives index 1. Past the last page, and in an empty book, the
    // answer is 0, so an index alone does not prove that a page exists.
    for (size_t p = 0; p < pages.size(); ++p)
        if (pages[p].Number >= pageNumber) return static_cast<int>(p);
    return 0;
}

template <class Entry>
uint32_t TSearchableColorBook<Entry>::GetRGB(int pageIndex, int entryIndex) const {
    const Entry* entry = this->GetEntry(pageIndex, entryIndex);
    // A missing entry gives 0, the same value as black.
    return entry ? EntryValue(*entry) : 0;
}

// The template bodies stand in this source file, so the forms used elsewhere must be instantiated
// here. The 1000 book gets no searchable form.
template class TColorBook<TStandardColorEntry>;
template class TColorBook<TTextileColorEntry>;
template class TColorBook<TPantone1000Entry>;
template class TSearchableColorBook<TStandardColorEntry>;
template class TSearchableColorBook<TTextileColorEntry>;

TStandardColor::TStandardColor(const QString& fileName) {
    fileName_ = ResolveNoCase(fileName);
    // A constructor returns nothing, so the outcome is kept in status_ for LoadStatus. The false
    // refuses the old form: a file without the "CL" header gives an empty book.
    status_ =
        LoadBook<TStandardColorEntry>(fileName_, false, "TStandardColor::TStandardColor", pages_,
                                      [](BinaryReader& file, const BookForm&,
                                         TStandardColorEntry& e) { return ReadEntry(file, e); });
}

QString TStandardColor::CodeText(const TStandardColorEntry& entry) const {
    return FourDigits(entry.Code);
}

TTextileColor::TTextileColor(const QString& fileName) {
    fileName_ = ResolveNoCase(fileName);
    status_ = LoadBook<TTextileColorEntry>(
        fileName_, false, "TTextileColor::TTextileColor", pages_,
        [](BinaryReader& file, const BookForm& form, TTextileColorEntry& e) {
            // The false tells the shared reader that this book has no 6-bit layouts.
            return ReadEntry(file, form, e, false);
        });
}

QString TTextileColor::CodeText(const TTextileColorEntry& entry) const {
    // Prefix 12 with serial 34 reads "12-0034".
    return QString::number(entry.Prefix) + QLatin1Char('-') + FourDigits(entry.Serial);
}

TPantone1000::TPantone1000(const QString& fileName) {
    fileName_ = ResolveNoCase(fileName);
    status_ =
        LoadBook<TPantone1000Entry>(fileName_, true, "TPantone1000::TPantone1000", pages_,
                                    [](BinaryReader& file, const BookForm& form,
                                       TPantone1000Entry& e) { return ReadEntry(file, form, e); });
}

QString TPantone1000::CodeText(const TPantone1000Entry& entry) const {
    // An entry without a name has the top bit of its code word clear, so the word itself is the
    // number to print.
    if (entry.Name) return AnsiToText(*entry.Name);
    return FourDigits(entry.CodeWord);
}

TPantoneTextile::TPantoneTextile(const QString& fileName) {
    fileName_ = ResolveNoCase(fileName);
    status_ = LoadBook<TPantoneTextileEntry>(
        fileName_, true, "TPantoneTextile::TPantoneTextile", pages_,
        [](BinaryReader& file, const BookForm& form, TPantoneTextileEntry& e) {
            return ReadEntry(file, form, e, true);
        });
}

QString TPantoneTextile::CodeText(const TPantoneTextileEntry& entry) const {
    return QString::number(entry.Prefix) + QLatin1Char('-') + FourDigits(entry.Serial);
}

ErrorCode CreateColorBooks(const QString& colorDir) {
    PrinterColorBook = std::make_unique<TPrinterColor>();
    StandardColorBook = std::make_unique<TStandardColor>(ShippedFile(colorDir, kStandardBookFile));
    TextileColorBook = std::make_unique<TTextileColor>(ShippedFile(colorDir, kTextileBookFile));
    Pantone1000Book = std::make_unique<TPantone1000>(ShippedFile(colorDir, kPantone1000BookFile));
    PantoneTextileBook =
        std::make_unique<TPantoneTextile>(ShippedFile(colorDir, kPantoneTextileBookFile));
    // All four books are built before any status is looked at, and the first failure in this order
    // is the one returned. The caller then has either all five books or none. A missing file has
    // status 0 and does not stop the others.
    for (const ErrorCode status :
         {StandardColorBook->LoadStatus(), TextileColorBook->LoadStatus(),
          Pantone1000Book->LoadStatus(), PantoneTextileBook->LoadStatus()}) {
        if (status != 0) {
            FreeColorBooks();
            return status;
        }
    }
    return 0;
}

void FreeColorBooks() {
    PrinterColorBook.reset();
    StandardColorBook.reset();
    TextileColorBook.reset();
    Pantone1000Book.reset();
    PantoneTextileBook.reset();
}

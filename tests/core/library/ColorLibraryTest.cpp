/*
 * Tests the printer guide, whose colours are computed from a place, and the colour books, which
 * are read from disk. The guide is checked by walking its pages and comparing with a full search.
 * For the books, small files are built field by field through Written, stored in a temporary
 * folder and loaded, so layouts, look-ups and damaged data are checked without the real books; a
 * last test loads those. CreateColorBooks fills global pointers and FreeColorBooks clears them, so
 * tests that use the pointers depend on that order.
 */
#include "ColorLibrary.h"
#include "BinaryStream.h"
#include "Tclrutil.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The status a book gives when its data ends before the counts in it are satisfied.
constexpr ErrorCode kReadFailed = 0x40000104;

// Runs the callback on a writer over a memory buffer and gives back the bytes, so a test can spell
// out a file field by field.
QByteArray Written(const std::function<void(BinaryWriter&)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter writer(buffer);
    write(writer);
    return buffer.data();
}

// The sum of the channel differences, from 0 to 765. The uint8_t values are promoted to int, so a
// difference may go below zero before abs.
int Distance(uint8_t r, uint8_t g, uint8_t b, uint8_t r2, uint8_t g2, uint8_t b2) {
    return std::abs(r - r2) + std::abs(g - g2) + std::abs(b - b2);
}

TEST(PrinterColorTest, PlacesAndColours) {
    TPrinterColor guide;
    uint8_t r, g, b;
    guide.SetPosition(0, 35, 0);
    EXPECT_DOUBLE_EQ(guide.Hue, 0.0);
    EXPECT_DOUBLE_EQ(guide.Saturation, 1.0);
    EXPECT_DOUBLE_EQ(guide.Lightness, 1.0);
    guide.GetRGB(r, g, b);
    EXPECT_EQ(PackRGB(r, g, b), 0xFFFFFFu);
    guide.SetPosition(36, 0, 0);
    // 0.025 * 255 is 6.375, which gives the 6 in each channel below. The hue of 999 lies outside
    // the 360 degrees of the circle and goes with a grey.
    EXPECT_DOUBLE_EQ(guide.Lightness, 0.025);
    EXPECT_EQ(guide.Hue, 999.0);
    guide.GetRGB(r, g, b);
    EXPECT_EQ(PackRGB(r, g, b), 0x060606u);
    guide.SetPosition(36, 0, 3);
    EXPECT_DOUBLE_EQ(guide.Hue, 120.0);
    EXPECT_DOUBLE_EQ(guide.Saturation, 0.05);
    guide.SetPosition(37, 0, 0);
    EXPECT_DOUBLE_EQ(guide.Lightness, 0.7);
    guide.SetPosition(72, 11, 14);
    // Row indexes run through the whole guide from 1: the first 36 pages hold 540 rows, page 37
    // holds 7 and the next 35 pages 525, so the fifteenth row of page 73 is 547 + 525 + 15 = 1087.
    EXPECT_EQ(guide.GetRowIndex(), 1087);
    EXPECT_EQ(guide.GetColumn(), 11);

    EXPECT_EQ(TPrinterColor::CodeText(1, 0), "1-1:1");
    EXPECT_EQ(TPrinterColor::CodeText(541, 0), "37-1:1");
    EXPECT_EQ(TPrinterColor::CodeText(548, 11), "38-1:12");
}

TEST(PrinterColorTest, CodesOfEveryPlaceRoundTrip) {
    TPrinterColor guide;
    for (int p = 0; p < TPrinterColor::kPageCount; ++p)
        for (int row = 0; row < TPrinterColor::RowsOf(p); ++row)
            for (int c = 0; c < TPrinterColor::ColumnsOf(p); ++c) {
                guide.SetPosition(p, c, row);
                // CodeText writes numbers without leading zeros while FindByCode wants two digits
                // in each part, so 38-1:12 is padded to 38-01:12 before it is looked up.
                const QStringList parts = TPrinterColor::CodeText(guide.GetRowIndex(), c)
                                              .split(QRegularExpression("[-:]"));
                ASSERT_EQ(parts.size(), 3);
                const QString padded = QStringLiteral("%1-%2:%3")
                                           .arg(parts[0].toInt(), 2, 10, QLatin1Char('0'))
                                           .arg(parts[1].toInt(), 2, 10, QLatin1Char('0'))
                                           .arg(parts[2].toInt(), 2, 10, QLatin1Char('0'));
                int fp = 0, fr = 0, fc = 0;
                // FindByCode answers with numbers counted from 1 in the order page, row, column,
                // while SetPosition takes them from 0 in the order page, column, row.
                ASSERT_TRUE(TPrinterColor::FindByCode(padded, fp, fr, fc)) << padded.toStdString();
                ASSERT_EQ(fp, p + 1);
                ASSERT_EQ(fr, row + 1);
                ASSERT_EQ(fc, c + 1);
            }
    // Near misses: page 37 has only 7 rows, page 38 only 12 columns, and pages run from 1 to 73.
    // The rest break the form of two digits, dash, two digits, colon, two digits.
    int p, r, c;
    for (const char* miss : {"37-08:01", "38-01:13", "74-01:01", "00-01:01", "01-01:", "01-01:  ",
                             "01-01:1", "01-01:011", "1-01:01 ", "01+01:01", ""})
        EXPECT_FALSE(TPrinterColor::FindByCode(QString::fromLatin1(miss), p, r, c)) << miss;
    EXPECT_TRUE(TPrinterColor::FindByCode("37-07:36", p, r, c));
}

TEST(PrinterColorTest, FindNearestAgreesWithAFullSearch) {
    TPrinterColor guide;
    int page = -1, column = -1, row = -1;
    ASSERT_TRUE(guide.FindNearest(255, 255, 255, page, column, row));
    EXPECT_EQ(page, 0); // the first white of the guide
    EXPECT_EQ(column, 35);
    EXPECT_EQ(row, 0);

    const std::array<uint8_t, 3> targets[] = {{12, 200, 77}, {250, 3, 128}, {90, 91, 92}};
    for (const auto& target : targets) {
        // Starts above the largest possible distance, 765, so the first place replaces it.
        int best = 1000;
        for (int p = 0; p < TPrinterColor::kPageCount; ++p)
            for (int y = 0; y < TPrinterColor::RowsOf(p); ++y)
                for (int x = 0; x < TPrinterColor::ColumnsOf(p); ++x) {
                    guide.SetPosition(p, x, y);
                    uint8_t r, g, b;
                    guide.GetRGB(r, g, b);
                    best = std::min(best, Distance(r, g, b, target[0], target[1], target[2]));
                }
        ASSERT_TRUE(guide.FindNearest(target[0], target[1], target[2], page, column, row));
        guide.SetPosition(page, column, row);
        uint8_t r, g, b;
        guide.GetRGB(r, g, b);
        // Only the distance is compared, since several places may be equally near and the full
        // search notes no place.
        EXPECT_EQ(Distance(r, g, b, target[0], target[1], target[2]), best);
    }
}

class ColorBookFileTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// A small book: the mark CL, a version, a page count, then for each page its number, entry count
// and entries of number, code and four colour bytes. It ends right after the last entry, so every
// shorter prefix is incomplete, which the test of cut files relies on.
QByteArray StandardBook() {
    return Written([](BinaryWriter& w) {
        w.Write("CL", 2);
        w.U16(100);
        w.U16(2);
        w.U16(20); // page number
        w.U16(2);
        for (int e = 0; e < 2; ++e) {
            w.U16(uint16_t(e + 1));
            w.U16(uint16_t(e == 0 ? 7 : 1234));
            // The first of the four colour bytes is not part of the colour: red, green and blue
            // follow as 1, 2 and 3, or 103 for blue in the second entry.
            w.U8(0xEE);
            w.U8(1);
            w.U8(2);
            w.U8(uint8_t(3 + 100 * e));
        }
        w.U16(30);
        w.U16(1);
        w.U16(0x0305); // number with a high byte
        w.U16(42);
        w.U32(0x20100000);
    });
}

TEST_F(ColorBookFileTest, StandardBook) {
    WriteTestFile(Path("standard.QBC"), StandardBook()); // found without regard to case
    const TStandardColor book(Path("Standard.qbc"));
    ASSERT_EQ(book.LoadStatus(), 0u);
    ASSERT_EQ(book.PageCount(), 2);
    uint16_t pageNumber = 0;
    const TStandardColorEntry* e = book.GetEntry(0, 0, &pageNumber);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pageNumber, 20);
    EXPECT_EQ(book.CodeText(*e), "0007");
    EXPECT_EQ(book.GetRGB(0, 0), 0x010203u);
    EXPECT_EQ(book.GetEntry(0, 2), nullptr);
    EXPECT_EQ(book.GetEntry(5, 0), nullptr);
    EXPECT_EQ(book.GetRGB(-1, 0), 0u);
    EXPECT_EQ(book.CodeTextOf(20, 2), "1234");
    // The entry number stored as 0x0305 is found as 5, its low byte.
    EXPECT_EQ(book.CodeTextOf(30, 5), "0042");
    EXPECT_EQ(book.CodeTextOf(30, 1), "");
    // 21 falls between the pages 20 and 30 and leads to the later one, index 1; 500 lies beyond
    // the last page and gives index 0.
    EXPECT_EQ(book.PageOfNumber(21), 1);
    EXPECT_EQ(book.PageOfNumber(500), 0);
    int p, i;
    ASSERT_TRUE(book.FindByCode("1234", p, i));
    EXPECT_EQ(p, 0);
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(book.FindByCode("9999", p, i));
    EXPECT_EQ(p, -1);
    ASSERT_TRUE(book.FindNearest(1, 2, 100, p, i)); // (1, 2, 103) beats (1, 2, 3)
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(book.FindNearest(0, 0x10, 0x21, p, i));
    EXPECT_EQ(p, 1);

    const TStandardColor missing(Path("none.qbc"));
    // A missing file is no error: the book is just empty and its searches fail.
    EXPECT_EQ(missing.LoadStatus(), 0u);
    EXPECT_EQ(missing.PageCount(), 0);
    EXPECT_FALSE(missing.FindNearest(1, 2, 3, p, i));
    // No pages, and a page without entries, are books too.
    WriteTestFile(Path("zero.qbc"), QByteArray("CL\x2c\x01\x00\x00", 6));
    EXPECT_EQ(TStandardColor(Path("zero.qbc")).LoadStatus(), 0u);
    WriteTestFile(Path("empty.qbc"), QByteArray("CL\x2c\x01\x01\x00\x05\x00\x00\x00", 10));
    const TStandardColor empty(Path("empty.qbc"));
    EXPECT_EQ(empty.LoadStatus(), 0u);
    EXPECT_EQ(empty.PageCount(), 1);
    EXPECT_EQ(empty.GetEntry(0, 0), nullptr);
    EXPECT_FALSE(empty.FindNearest(1, 2, 3, p, i));
    EXPECT_EQ(empty.CodeTextOf(5, 0), "");
    // Without the mark CL the bytes are not taken for a book, and the result is the same as for a
    // missing file, not a read failure.
    WriteTestFile(Path("junk.qbc"), "XX not a book");
    const TStandardColor junk(Path("junk.qbc"));
    EXPECT_EQ(junk.LoadStatus(), 0u);
    EXPECT_EQ(junk.PageCount(), 0);
}

TEST_F(ColorBookFileTest, TextileBooks) {
    // One textile entry up to its colour: number, prefix and serial. The code shows the serial
    // with four digits, so 15 and 3 give 15-0003.
    const auto entry = [](BinaryWriter& w, uint16_t prefix, uint16_t serial) {
        w.U16(1);
        w.U16(prefix);
        w.U16(serial);
    };
    WriteTestFile(Path("Textile.qbc"), Written([&](BinaryWriter& w) {
                      w.Write("CL", 2);
                      w.U16(300);
                      w.U16(1);
                      w.U16(1001);
                      w.U16(1);
                      entry(w, 15, 3);
                      w.U32(0x30201000);
                  }));
    const TTextileColor textile(Path("Textile.qbc"));
    ASSERT_EQ(textile.LoadStatus(), 0u);
    EXPECT_EQ(textile.CodeText(*textile.GetEntry(0, 0)), "15-0003");
    EXPECT_EQ(textile.GetRGB(0, 0), 0x102030u);

    // The textile Pantone book in its three layouts: 6-bit colours with 20 or
    // 12 bytes behind them below version 300, and the old headerless form.
    for (const uint16_t version : {uint16_t(200), uint16_t(250), uint16_t(300), uint16_t(0)}) {
        WriteTestFile(Path("Textile.ptc"), Written([&](BinaryWriter& w) {
                          if (version) {
                              w.Write("CL", 2);
                              w.U16(version);
                          } else {
                              w.U32(0xABCDEF01);
                          }
                          w.U16(1);
                          w.U16(4);
                          w.U16(2);
                          for (int e = 0; e < 2; ++e) {
                              entry(w, 12, uint16_t(34 + e));
                              // The headerless form keeps eight more bytes before the colour,
                              // where the others have none.
                              if (version == 0) w.Write("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
                              // Written low byte first, so 0x3F201000 holds red 0x10, green 0x20
                              // and blue 0x3F in 6 bits, and 0xFF804000 holds red 0x40 in 8 bits.
                              w.U32(version >= 300 ? 0xFF804000 : 0x3F201000);
                              if (version && version < 300)
                                  w.Write(QByteArray(version == 200 ? 20 : 12, 'z').constData(),
                                          version == 200 ? 20 : 12);
                          }
                      }));
        const TPantoneTextile book(Path("Textile.ptc"));
        ASSERT_EQ(book.LoadStatus(), 0u) << version;
        ASSERT_EQ(book.PageCount(), 1) << version;
        ASSERT_EQ(book.Pages()[0].Entries.size(), 2u) << version;
        // The second entry is checked because it comes out right only if all the bytes of the
        // first were consumed. The 6-bit values 16, 32 and 63 become 65, 130 and 255, as 4v + v /
        // 16 in whole numbers gives.
        const TPantoneTextileEntry& second = book.Pages()[0].Entries[1];
        EXPECT_EQ(book.CodeText(second), "12-0035") << version;
        if (version >= 300)
            EXPECT_EQ(second.R, 0x40);
        else
            EXPECT_EQ((std::array<int, 3>{second.R, second.G, second.B}),
                      (std::array<int, 3>{65, 130, 255}));
    }
}

TEST_F(ColorBookFileTest, ThousandBookLayoutsAndNames) {
    for (const uint16_t version : {uint16_t(200), uint16_t(250), uint16_t(300), uint16_t(0)}) {
        WriteTestFile(Path("Thousand.ptc"), Written([&](BinaryWriter& w) {
                          if (version) {
                              w.Write("CL", 2);
                              w.U16(version);
                          } else {
                              w.U32(0);
                          }
                          w.U16(1);
                          w.U16(9);
                          w.U16(2);
                          const auto colour = [&] {
                              if (version == 0) w.Write(QByteArray(12, 'q').constData(), 12);
                              w.U32(version >= 300 ? 0xC0804000 : 0x30201000);
                              if (version && version < 300)
                                  w.Write(QByteArray(version == 200 ? 20 : 12, 'z').constData(),
                                          version == 200 ? 20 : 12);
                          };
                          w.U16(1);
                          w.U16(12);
                          colour();
                          w.U16(2);
                          // The high bit turns the code field into a name length: the low 15 bits
                          // say 9, and the nine characters of the name come after the colour and
                          // the bytes behind it.
                          w.U16(0x8000 | 9);
                          colour();
                          w.Write("Deep Moss", 9);
                      }));
        const TPantone1000 book(Path("Thousand.ptc"));
        ASSERT_EQ(book.LoadStatus(), 0u) << version;
        ASSERT_EQ(book.PageCount(), 1);
        const auto& entries = book.Pages()[0].Entries;
        ASSERT_EQ(entries.size(), 2u) << version;
        EXPECT_EQ(book.CodeText(entries[0]), "0012");
        EXPECT_EQ(book.CodeText(entries[1]), "Deep Moss");
        const std::array<int, 3> expected = version >= 300 ? std::array<int, 3>{0x40, 0x80, 0xC0}
                                                           : std::array<int, 3>{65, 130, 195};
        EXPECT_EQ((std::array<int, 3>{entries[1].R, entries[1].G, entries[1].B}), expected)
            << version;
        int p, i;
        ASSERT_TRUE(book.FindByCode("deep moss", p, i));
        EXPECT_EQ(i, 1);
        EXPECT_EQ(book.CodeTextOf(9, 1), "0012");
    }
}

TEST_F(ColorBookFileTest, ShortCorruptAndHostileBooksGiveTheReadStatus) {
    const QByteArray good = StandardBook();
    // Cutting starts at 2, so the mark CL is there and the rest counts as damage. Pages read
    // before the cut are dropped as well.
    for (qsizetype cut = 2; cut < good.size(); ++cut) {
        WriteTestFile(Path("cut.qbc"), good.left(cut));
        const TStandardColor book(Path("cut.qbc"));
        EXPECT_EQ(book.LoadStatus(), kReadFailed) << cut;
        EXPECT_EQ(book.PageCount(), 0) << cut;
    }
    // Sizes are given explicitly because the bytes contain zeros, where a plain string would end.
    const QList<QByteArray> hostile = {
        QByteArray("CL\x2c\x01\xff\xff", 6),                  // 65535 pages, none there
        QByteArray("CL\x2c\x01\x01\x00\x01\x00\xff\xff", 10), // 65535 entries, none there
        QByteArray("CL\x2c\x01\x01\x00\x01\x00\x01\x00\x01\x00\xff\xff\0\0\0\0",
                   18),                    // name of 32767 bytes
        QByteArray("\0\0\0\0\xff\xff", 6), // old form, 65535 pages
    };
    for (qsizetype i = 0; i < hostile.size(); ++i) {
        WriteTestFile(Path("bad.ptc"), hostile[i]);
        const TPantone1000 book(Path("bad.ptc"));
        EXPECT_EQ(book.LoadStatus(), kReadFailed) << i;
        EXPECT_EQ(book.PageCount(), 0) << i;
        // For this reader the third file is damaged in another way: 0xFFFF is a prefix, and the
        // data ends two bytes into the colour.
        const TPantoneTextile textile(Path("bad.ptc"));
        EXPECT_EQ(textile.LoadStatus(), kReadFailed) << i;
    }
    // A book that exists but cannot be opened.
    QDir(dir.path()).mkdir("Folder.qbc");
    EXPECT_EQ(TStandardColor(Path("Folder.qbc")).LoadStatus(), 0x40000101u);

    // CreateColorBooks passes a broken book's status on and leaves no books.
    WriteTestFile(Path("Colour/Textile.qbc"), QByteArray("CL\x2c\x01\x05\x00", 6));
    // The textile book promises five pages and ends there. A missing book is no error, so the
    // status comes from this one.
    EXPECT_EQ(CreateColorBooks(Path("Colour")), kReadFailed);
    EXPECT_EQ(StandardColorBook, nullptr);
    EXPECT_EQ(PrinterColorBook, nullptr);
}

// The books the build makes from the program's own colour atlas.
TEST(ShippedColorBooksTest, LoadAndAnswerLookUps) {
    ASSERT_EQ(CreateColorBooks(QStringLiteral(QUILBA_TREE "/Color")), 0u);
    ASSERT_NE(PrinterColorBook, nullptr);

    ASSERT_EQ(StandardColorBook->PageCount(), 148);
    // Every page that an old book colour is moved to exists.
    for (int i = 0; i < 148; ++i)
        EXPECT_EQ(StandardColorBook->Pages()[size_t(i)].Number, 20 + i);
    EXPECT_EQ(TextileColorBook->PageCount(), 49);
    EXPECT_EQ(TextileColorBook->Pages()[0].Number, 1001);
    size_t thousand = 0;
    for (const auto& page : Pantone1000Book->Pages())
        thousand += page.Entries.size();
    EXPECT_EQ(thousand, 1000u);
    EXPECT_EQ(PantoneTextileBook->PageCount(), 73);

    // Codes are unique in each book: a code finds its own entry again.
    const auto uniqueCodes = [](const auto& book) {
        for (int p = 0; p < book.PageCount(); ++p)
            for (size_t e = 0; e < book.Pages()[size_t(p)].Entries.size(); ++e) {
                int fp = -1, fe = -1;
                const QString code = book.CodeText(book.Pages()[size_t(p)].Entries[e]);
                // Of two entries with one code the search gives a single place, so the other fails
                // this check. The first such code is returned and shows in the failure message; an
                // empty string means that each code led back to its entry.
                if (!book.FindByCode(code, fp, fe) || fp != p || fe != int(e)) return code;
            }
        return QString();
    };
    EXPECT_EQ(uniqueCodes(*StandardColorBook), "");
    EXPECT_EQ(uniqueCodes(*TextileColorBook), "");
    EXPECT_EQ(uniqueCodes(*Pantone1000Book), "");
    EXPECT_EQ(uniqueCodes(*PantoneTextileBook), "");
    EXPECT_EQ(StandardColorBook->CodeText(*StandardColorBook->GetEntry(0, 0)), "0001");
    EXPECT_EQ(Pantone1000Book->CodeText(Pantone1000Book->Pages()[120].Entries[0]), "QB Neutral 01");

    int p, e;
    ASSERT_TRUE(StandardColorBook->FindNearest(200, 30, 40, p, e));
    const uint32_t found = StandardColorBook->GetRGB(p, e);
    // An exact match is not certain for this colour, so only a loose bound is tested; the colour
    // taken from an entry below must be found exactly.
    EXPECT_LT(Distance(uint8_t(found >> 16), uint8_t(found >> 8), uint8_t(found), 200, 30, 40), 80);
    const uint32_t exact = TextileColorBook->GetRGB(10, 7);
    ASSERT_TRUE(TextileColorBook->FindNearest(uint8_t(exact >> 16), uint8_t(exact >> 8),
                                              uint8_t(exact), p, e));
    EXPECT_EQ(TextileColorBook->GetRGB(p, e), exact);
    FreeColorBooks();
    EXPECT_EQ(Pantone1000Book, nullptr);
}

} // namespace

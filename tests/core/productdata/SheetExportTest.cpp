/*
 * Exports a filled sheet as an xlsx workbook and checks the result from outside the program. SetUp
 * builds one sheet with Korean texts, stripes, a yarn, peg lines and a note; each test then calls
 * SaveExcelFile on it. Where the export succeeds, ReadBack opens the workbook with a Python reader
 * and returns cells, merged ranges and borders as JSON. Where it is made to fail, the tests look
 * at the old file, the warning shown and the folder's contents.
 */
#include "Productdatactype.h"

#include "ProgramModulesMissing.h"
#include "TestEnvironment.h"
#include "XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads the workbook back with another reader: every cell's value by its
// address and the merged ranges.
const char* kReader = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
borders = {c.coordinate: [bool(c.border.left.style), bool(c.border.top.style),
                          bool(c.border.bottom.style), bool(c.border.right.style)]
           for row in ws.iter_rows() for c in row}
print(json.dumps({"cells": cells, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                  "borders": borders, "format": ws["C3"].number_format}))
)";

// Runs the reader script in a separate process and parses what it prints. The Python found must
// have openpyxl, or the script ends with an error and the calling test fails.
QJsonObject ReadBack(const QString& path) {
    QProcess python;
    // Debian's interpreter, which has the package's openpyxl.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // The wait of up to a minute also returns false when the interpreter cannot be started.
    // ADD_FAILURE does not stop the test, so the caller goes on with an empty object.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

class SheetExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox_.LoadFolders();
        // The failure tests expect exactly one message, so earlier ones must be gone.
        TestPrompter().Clear();
        sheet_.HeaderTexts[0] = QStringLiteral("원단 시험지");
        sheet_.HeaderTexts[1] = QStringLiteral("P-7");
        sheet_.TopTexts[0] = QStringLiteral("면 100%");
        // Texts 21 and 22 are the two extra-ends cells and must be set before UpdateWarpTotal,
        // which adds them to the threads.
        sheet_.TopTexts[21] = QStringLiteral("10");
        sheet_.TopTexts[22] = QStringLiteral("5");
        sheet_.DraftText = QStringLiteral("1 2 3 4");
        auto warp = std::make_unique<YarnArrangeProductData>();
        for (int i = 0; i < 5; ++i)
            warp->Items.push_back({1, 30, 40, QStringLiteral("1")});
        // This repeat comes out in the workbook as three merged cells from the third stripe on, E9
        // to G9, with the text 4.
        warp->Repeats.push_back({2, 3, 4});
        sheet_.WarpArrange = std::move(warp);
        // The weft has no stripes but still takes up its rows, 15 to 20, in the workbook.
        sheet_.WeftArrange = std::make_unique<YarnArrangeProductData>();
        SYarnColorAndUsages line;
        line.Number = line.Name = QStringLiteral("1");
        line.Threads = QStringLiteral("200");
        sheet_.WarpYarns = {line};
        sheet_.UpdateWarpTotal(); // 200 threads and 15 extra ends
        sheet_.LoadPeg({QStringLiteral("1 2 "), QStringLiteral("2 3 ")});
        sheet_.SetNoteText(QStringLiteral("비고\r\nline"));
        path_ = sandbox_.Root() + QStringLiteral("/sheet.xlsx");
    }
    TestSandbox sandbox_;
    TProductDataCtype sheet_;
    QString path_;
};

TEST_F(SheetExportTest, WorkbookReadsBackWithCellsMergesAndKoreanTexts) {
    ASSERT_TRUE(sheet_.SaveExcelFile(path_));
    const QJsonObject book = ReadBack(path_);
    // toString gives an empty string for a JSON number, so the comparisons below also require that
    // cells such as "30" are stored as text.
    const QJsonObject cells = book[QStringLiteral("cells")].toObject();
    const QStringList merged = book[QStringLiteral("merged")].toVariant().toStringList();
    EXPECT_EQ(cells[QStringLiteral("A1")].toString(), QStringLiteral("원단 시험지"));
    EXPECT_TRUE(merged.contains(QStringLiteral("A1:X1")));
    EXPECT_EQ(cells[QStringLiteral("C2")].toString(), QStringLiteral("P-7"));
    EXPECT_TRUE(merged.contains(QStringLiteral("C2:D2")));
    EXPECT_EQ(cells[QStringLiteral("C3")].toString(), QStringLiteral("면 100%"));
    EXPECT_TRUE(merged.contains(QStringLiteral("C3:D3")));
    // "@" is the spreadsheet format for text, which keeps entries from being turned into numbers.
    EXPECT_EQ(book[QStringLiteral("format")].toString(), QStringLiteral("@"));
    // The extra-ends cells stand alone.
    EXPECT_EQ(cells[QStringLiteral("C5")].toString(), QStringLiteral("10"));
    EXPECT_EQ(cells[QStringLiteral("D5")].toString(), QStringLiteral("5"));
    // Warp from row 6: 9 rows, the total after the fifth stripe in column H,
    // the span of stripes 2 to 4 merged in the repeat row, the draft below.
    EXPECT_TRUE(merged.contains(QStringLiteral("A6:A14")));
    EXPECT_EQ(cells[QStringLiteral("C6")].toString(), QStringLiteral("30"));
    EXPECT_EQ(cells[QStringLiteral("C8")].toString(), QStringLiteral("40"));
    // 200 threads plus 10 and 5 extra ends. The five stripes fill C to G, so the total lands in H.
    EXPECT_EQ(cells[QStringLiteral("H8")].toString(), QStringLiteral("215"));
    EXPECT_TRUE(merged.contains(QStringLiteral("E9:G9")));
    EXPECT_EQ(cells[QStringLiteral("E9")].toString(), QStringLiteral("4"));
    EXPECT_TRUE(merged.contains(QStringLiteral("C11:X14")));
    EXPECT_EQ(cells[QStringLiteral("C11")].toString(), QStringLiteral("1 2 3 4"));
    // Weft rows 15 to 20, yarn table from row 21: titles, headers, one
    // yarn row, sum row (15 extra ends, 6.98 of 215), total row.
    EXPECT_TRUE(merged.contains(QStringLiteral("A15:A20")));
    EXPECT_EQ(cells[QStringLiteral("G23")].toString(), QStringLiteral("200"));
    EXPECT_EQ(cells[QStringLiteral("I23")].toString(), QStringLiteral("93.02"));
    EXPECT_EQ(cells[QStringLiteral("G24")].toString(), QStringLiteral("15"));
    EXPECT_EQ(cells[QStringLiteral("I24")].toString(), QStringLiteral("6.98"));
    EXPECT_EQ(cells[QStringLiteral("G25")].toString(), QStringLiteral("215"));
    EXPECT_EQ(cells[QStringLiteral("I25")].toString(), QStringLiteral("100"));
    // Peg and note from row 26 over two rows, the footer in row 29.
    EXPECT_TRUE(merged.contains(QStringLiteral("B26:O28")));
    // Only the first peg line has the number in front; the next one is indented with spaces.
    EXPECT_EQ(cells[QStringLiteral("B26")].toString(),
              QStringLiteral("(1)     1 2 \n         2 3 \n"));
    // The carriage return of the note is dropped, leaving a single line feed in the cell.
    EXPECT_EQ(cells[QStringLiteral("P26")].toString(), QStringLiteral("비고\nline"));
    // The outline of the Top table, not its inner lines.
    const QJsonObject borders = book[QStringLiteral("borders")].toObject();
    // The four flags are left, top, bottom and right, in the order the reader script lists them.
    // A3 is the upper left corner of the table and X5 the lower right one.
    EXPECT_EQ(borders[QStringLiteral("A3")].toArray().toVariantList(),
              QVariantList({true, true, false, false}));
    EXPECT_EQ(borders[QStringLiteral("X5")].toArray().toVariantList(),
              QVariantList({false, false, true, true}));
    EXPECT_EQ(borders[QStringLiteral("M4")].toArray().toVariantList(),
              QVariantList({false, false, false, false}));
}

TEST_F(SheetExportTest, ZeroWarpTotalStillExports) {
    // Set after SetUp has computed 215, while the yarn still has its 200 threads. The export uses
    // the stored total, so the shares have to cope with a zero divisor.
    sheet_.WarpTotal = 0;
    // The workbook gets the mode every new file of the user gets.
    const mode_t mask = umask(022);
    ASSERT_TRUE(sheet_.SaveExcelFile(path_));
    umask(mask);
    // Qt reports the rights of the current user as well, so the User flags appear beside the Owner
    // flags.
    EXPECT_EQ(QFileInfo(path_).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QJsonObject cells = ReadBack(path_)[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("I24")].toString(), QStringLiteral("0.00"));
    EXPECT_EQ(cells[QStringLiteral("I25")].toString(), QStringLiteral("0"));
}

TEST_F(SheetExportTest, FailedExportLeavesTheOldFile) {
    WriteTestFile(path_, "the old workbook");
    {
        // The limit lives only inside this block, so the checks after it run without it.
        FileSizeLimit limit(64);
        EXPECT_FALSE(sheet_.SaveExcelFile(path_));
    }
    EXPECT_EQ(ReadTestFile(path_), QByteArray("the old workbook"));
    // ASSERT rather than EXPECT, because the next line reads the first message and must not run on
    // an empty list.
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].caption, QStringLiteral("Warning"));
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(sandbox_.Root()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SheetExportTest, WithoutItsModuleTheExportWarnsAndLeavesTheOldFile) {
    WriteTestFile(path_, "the old workbook");
    {
        // As with the size limit, the block ends this state before the old file is read.
        const ProgramModulesMissing missing;
        EXPECT_FALSE(sheet_.SaveExcelFile(path_));
    }
    EXPECT_EQ(ReadTestFile(path_), QByteArray("the old workbook"));
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_EQ(TestPrompter().shown()[0].caption, QStringLiteral("Warning"));
    // Hidden files are listed too, so a leftover under a dot name would count. Folders are not
    // listed, which leaves the old workbook as the one entry.
    EXPECT_EQ(QDir(sandbox_.Root()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace

/*
 * Checks the typed readers and writers over the status and configuration INI files, and at the end
 * the function that decides whether a canvas record can be used. The settings calls are static and
 * work on the files, so what one call writes the next one reads, and a test can also prepare a
 * file by hand or inspect it through TIniFile. The fixture loads the sandbox folders before each
 * body, because the file paths are asked for right away. The canvas test fills plain records and
 * needs no fixture.
 */
#include "Settings.h"
#include "CanvasCheck.h"
#include "Configuration.h"
#include "IniFile.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override { sandbox_.LoadFolders(); }
    TestSandbox sandbox_;
};

// Without either file every reader gives the default of its key.
TEST_F(SettingsTest, EveryKeyHasItsDefaultWithoutFiles) {
    // If either file existed, the values below would not prove to be defaults.
    ASSERT_FALSE(QFile::exists(StatusIniPath()));
    ASSERT_FALSE(QFile::exists(ConfigurationIniPath()));
    EXPECT_EQ(StatusSettings::CanvasDpi(), 160);
    EXPECT_EQ(StatusSettings::MainImageSize(), 0);
    EXPECT_EQ(StatusSettings::MainImageUnit(), 0);
    EXPECT_EQ(StatusSettings::PrintingDpi(), 480);
    EXPECT_EQ(StatusSettings::PrinterMethod(), 0);
    EXPECT_FALSE(StatusSettings::PrinterMethodFlag());
    const TGridSettings grid = StatusSettings::Grid();
    EXPECT_EQ(grid.Unit, 0);
    // Gaps are kept as text; GridGapXValue is the reader that turns them into a number.
    EXPECT_EQ(grid.GapX, "1");
    EXPECT_EQ(grid.GapY, "1");
    EXPECT_EQ(grid.Color, 0);
    EXPECT_EQ(grid.LinesPerSection, 0);
    EXPECT_EQ(grid.SectionColor, 0);
    EXPECT_DOUBLE_EQ(StatusSettings::GridGapXValue(), 1.0);
    EXPECT_TRUE(StatusSettings::GridCatalog().isEmpty());
    const std::array<double, 7> brightness = StatusSettings::YarnBrightness();
    // Seven steps of 0.01 around zero, which sits at index 3. They are compared with a tolerance
    // because such fractions are not exact in binary.
    const double expected[] = {-0.03, -0.02, -0.01, 0.0, 0.01, 0.02, 0.03};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(brightness[i], expected[i], 1e-12) << i;
    // Ties the reader's defaults to those of the struct; the two literal values that follow catch
    // a change made in both at once.
    EXPECT_EQ(StatusSettings::Correction(), TCorrectionSettings{});
    EXPECT_DOUBLE_EQ(StatusSettings::Correction().Warp, 1.1);
    EXPECT_DOUBLE_EQ(StatusSettings::Correction().Linen, 1.512);
    EXPECT_FALSE(StatusSettings::AutoSaveJpg());
    EXPECT_EQ(StatusSettings::HotKeyFile(), "Trelin");
    EXPECT_EQ(StatusSettings::FontName(), DefaultFontName);
    EXPECT_EQ(StatusSettings::MaxUndo(), 5);

    EXPECT_EQ(ConfigurationSettings::Language(), "English");
    EXPECT_EQ(ConfigurationSettings::Select(), "READ");
    EXPECT_EQ(ConfigurationSettings::PaperSize(), "cstA4");
    EXPECT_EQ(ConfigurationSettings::Units(), "uCm");
    // The raw text and the flag derived from it are checked separately.
    EXPECT_EQ(ConfigurationSettings::ErrorReport(), "true");
    EXPECT_TRUE(ConfigurationSettings::ErrorReportOn());
    EXPECT_EQ(ConfigurationSettings::DataFolder("Color"), JoinPath(InstallDir, "Color"));
    EXPECT_EQ(ConfigurationSettings::AutoUpdateCanDo(), 1);
    EXPECT_TRUE(ConfigurationSettings::AutoUpdateLimitedDate().isEmpty());
    // Reading creates nothing.
    EXPECT_FALSE(QFile::exists(StatusIniPath()));
}

TEST_F(SettingsTest, WrittenValuesReadBackInTheirForms) {
    ASSERT_TRUE(StatusSettings::WriteMainImageSize(6));
    ASSERT_TRUE(StatusSettings::WritePrintingDpi(600));
    ASSERT_TRUE(StatusSettings::WriteAutoSaveJpg(true));
    ASSERT_TRUE(StatusSettings::WriteYarnBrightness({-0.1, -0.05, 0, 0, 0.025, 0.05, 0.1}));
    TCorrectionSettings correction;
    // Only one field differs from the defaults, but the whole struct is compared later, so the
    // untouched fields must survive the round trip too.
    correction.Warp = 1.25;
    ASSERT_TRUE(StatusSettings::WriteCorrection(correction));
    EXPECT_EQ(StatusSettings::MainImageSize(), 6);
    EXPECT_EQ(StatusSettings::PrintingDpi(), 600);
    EXPECT_TRUE(StatusSettings::AutoSaveJpg());
    EXPECT_DOUBLE_EQ(StatusSettings::YarnBrightness()[4], 0.025);
    EXPECT_EQ(StatusSettings::Correction(), correction);

    // Reads the raw text past the typed readers, which would hide a change of form made on both
    // the writing and the reading side.
    const TIniFile ini(StatusIniPath());
    EXPECT_EQ(ini.ReadString("AutoSave", "AutoSaveJpg", ""), "1"); // booleans as 1 and 0
    EXPECT_EQ(ini.ReadString("YarnBrightness", "0", ""), "-0.1");  // floats in general form
    EXPECT_EQ(ini.ReadString("Correction", "Warp", ""), "1.25");
}

// The print dialog keeps an index, two other dialogs a flag, in one key.
TEST_F(SettingsTest, AWriteTheSystemRefusesIsLoggedAndShownWithTheFileName) {
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(StatusIniPath()));
    // The prompter is shared, so earlier dialogs must go before the count of one means anything.
    TestPrompter().Clear();
    // A catalog of two entries needs several keys, but the refused write must bring up a single
    // dialog.
    EXPECT_FALSE(StatusSettings::WriteGridCatalog({"one", "two"}));
    ASSERT_EQ(TestPrompter().shown().size(), 1u);
    EXPECT_TRUE(TestPrompter().shown()[0].text.contains(StatusIniPath()));
    const QDir logs(JoinPath(ConfigDir, "Exception"));
    const QStringList records = logs.entryList({"*.log"}, QDir::Files);
    // The failure is also logged, and into one file only.
    ASSERT_EQ(records.size(), 1);
    const QByteArray record = ReadTestFile(logs.filePath(records[0]));
    // The record is UTF-16, so the length in bytes is halved to get units.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(record.constData()),
                                            record.size() / 2);
    EXPECT_TRUE(text.contains("Unable to write to " + StatusIniPath()));
    TestPrompter().Clear();
}

TEST_F(SettingsTest, PrinterMethodIsIndexAndFlag) {
    // The flag is stored as 1, which the index reader sees as index 1.
    ASSERT_TRUE(StatusSettings::WritePrinterMethodFlag(true));
    EXPECT_EQ(StatusSettings::PrinterMethod(), 1);
    ASSERT_TRUE(StatusSettings::WritePrinterMethod(2));
    // Index 2 reads as a set flag, so the flag means "not zero" rather than "equal to 1"; only the
    // 0 written next clears it.
    EXPECT_TRUE(StatusSettings::PrinterMethodFlag());
    ASSERT_TRUE(StatusSettings::WritePrinterMethod(0));
    EXPECT_FALSE(StatusSettings::PrinterMethodFlag());
}

TEST_F(SettingsTest, NumbersThatAreNotNumbersGiveTheDefault) {
    // Mixes broken and good values to show that each key falls back on its own: Weft gets its
    // default while Vor beside it is still read.
    WriteTestFile(StatusIniPath(), "[Printing]\nDPI=high\n[Correction]\nWeft=abc\nVor=1093,6\n"
                                   "[Grid]\nGapX=wide\nGapY=2.5\n");
    EXPECT_EQ(StatusSettings::PrintingDpi(), 480);
    EXPECT_DOUBLE_EQ(StatusSettings::Correction().Weft, 1.0);
    EXPECT_DOUBLE_EQ(StatusSettings::Correction().Vor, 1093.6); // "," is read as the separator
    // The text reader hands back what is stored, number or not. Only the value readers fall back,
    // here to 1.0 for X, while Y keeps its 2.5.
    EXPECT_EQ(StatusSettings::Grid().GapX, "wide");
    EXPECT_DOUBLE_EQ(StatusSettings::GridGapXValue(), 1.0);
    EXPECT_DOUBLE_EQ(StatusSettings::GridGapYValue(), 2.5);
}

TEST_F(SettingsTest, GridCatalogShrinksWithoutStaleKeys) {
    // Five entries fill Catalog-0 to Catalog-4, so the shorter list written next has three keys to
    // remove.
    ASSERT_TRUE(StatusSettings::WriteGridCatalog({"Dot) 1.00 x 1.00", "Cm) 0.50 x 0.50",
                                                  "Inch) 0.25 x 0.50", "Dot) 4.00 x 4.00",
                                                  "Dot) 8.00 x 8.00"}));
    ASSERT_TRUE(StatusSettings::WriteGridCatalog({"Dot) 1.00 x 1.00", "Cm) 0.50 x 0.50"}));
    const TIniFile ini(StatusIniPath());
    EXPECT_EQ(ini.ReadInteger("Grid", "Catalog-Count", 0), 2);
    // Leftover keys would matter even with a correct count: GridCatalogUntilEmpty goes by the
    // first gap and would run on into old entries.
    EXPECT_FALSE(ini.ValueExists("Grid", "Catalog-2"));
    EXPECT_FALSE(ini.ValueExists("Grid", "Catalog-4"));
    EXPECT_EQ(StatusSettings::GridCatalog(), QStringList({"Dot) 1.00 x 1.00", "Cm) 0.50 x 0.50"}));
}

TEST_F(SettingsTest, GridCatalogCountIsBoundedByTheKeys) {
    WriteTestFile(StatusIniPath(), "[Grid]\nCatalog-Count=2000000000\nCatalog-0=Dot) 1.00 x 1.00\n"
                                   "Catalog-1=Cm) 1.00 x 1.00\nCatalog-3=Inch) 1.00 x 1.00\n");
    // Bounded by the four keys of the section, not by the count.
    EXPECT_EQ(StatusSettings::GridCatalog().size(), 4);
    // The environment dialog's reading stops at the first gap.
    EXPECT_EQ(StatusSettings::GridCatalogUntilEmpty().size(), 2);
}

TEST_F(SettingsTest, ErrorReportIgnoresCase) {
    // Only the word "true", in any case, turns reporting on. A stored empty text counts as off,
    // whereas a missing key gives the default, which is on.
    for (const auto& [value, on] : std::vector<std::pair<QString, bool>>{
             {"TRUE", true}, {"True", true}, {"false", false}, {"no", false}, {"", false}}) {
        ASSERT_TRUE(ConfigurationSettings::WriteErrorReport(value));
        EXPECT_EQ(ConfigurationSettings::ErrorReportOn(), on) << value.toStdString();
    }
}

TEST(CanvasCheck, RecordsFromFilesAndDialogs) {
    // Width and height count only for cstUserDefined; the rows with a paper type leave them 0 and
    // can still be usable.
    struct Case {
        uint8_t type;
        uint8_t landscape;
        uint16_t dpi;
        int32_t width, height;
        bool usable;
    };
    // The user-defined rows probe two separate limits. 65535 x 16383 x 2 bytes is 2147319810,
    // below 2147483648, and with 16385 it is 2147581950, above it. 65536 x 1 is tiny but its side
    // is too long, while 65535 x 65535 has allowed sides and fails by its area, a product that
    // would also wrap in signed 32-bit arithmetic.
    const Case cases[] = {
        {cstA4, 0, 160, 0, 0, true},
        {cstA0, 1, 160, 0, 0, true},
        {cstTabloid, 0, 480, 0, 0, true},
        {9, 0, 160, 0, 0, false}, // no such paper type
        {255, 0, 160, 0, 0, false},
        {cstA4, 0, 0, 0, 0, false},    // no resolution
        {cstA0, 0, 2000, 0, 0, false}, // 88000 dots a side
        {cstUserDefined, 0, 160, 100, 50, true},
        {cstUserDefined, 0, 160, 0, 50, false},
        {cstUserDefined, 0, 160, -5, 50, false},
        {cstUserDefined, 0, 160, 65535, 16383, true},  // just under 2 GiB at 16 bits
        {cstUserDefined, 0, 160, 65535, 16385, false}, // just over
        {cstUserDefined, 0, 160, 65536, 1, false},
        {cstUserDefined, 0, 160, 65535, 65535, false},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so nothing carries over from the one before.
        CanvasInfo info;
        info.SizeType = c.type;
        info.Landscape = c.landscape;
        info.DPI = c.dpi;
        info.Width = c.width;
        info.Height = c.height;
        // The type is printed as int because a uint8_t would appear as a character in the failure
        // message.
        EXPECT_EQ(IsCanvasInfoUsable(info), c.usable)
            << int(c.type) << " " << c.dpi << " " << c.width << "x" << c.height;
    }
}

} // namespace

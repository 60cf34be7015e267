/*
 * Reads and writes the program's settings in two ini files: status.ini for canvas, grid, printing
 * and colour values, Configuration.ini for language, folders, updates and error reports. Each
 * getter opens the file afresh and supplies its own fallback for a missing key, so no value is
 * held here between calls. Each writer opens the file, changes its keys and ends in
 * UpdateSettingsFile, which is the one place where a failed write is reported. WriteEnvironment is
 * the only writer that touches both files.
 */
#include "Settings.h"

#include "Configuration.h"
#include "ErrorLog.h"
#include "Formats.h"
#include "IniFile.h"
#include "Prompter.h"
#include "SystemFolders.h"

namespace {

const QString kCanvasInfor = QStringLiteral("CanvasInfor");
const QString kMainImage = QStringLiteral("MainImage");
const QString kPrinting = QStringLiteral("Printing");
const QString kPrinter = QStringLiteral("Printer");
const QString kGrid = QStringLiteral("Grid");
const QString kYarnBrightness = QStringLiteral("YarnBrightness");
const QString kCorrection = QStringLiteral("Correction");
const QString kCommon = QStringLiteral("Common");
const QString kDirectory = QStringLiteral("Directory");
const QString kAutoUpdate = QStringLiteral("AutoUpdate");
// The same key name is used in two sections, for the canvas and for printing.
const QString kDpi = QStringLiteral("DPI");
const QString kCatalogCount = QStringLiteral("Catalog-Count");

// Entries are numbered from 0. WriteGridCatalog relies on the prefix being eight characters long
// when it reads the number back from a key.
QString CatalogKey(int index) {
    return QStringLiteral("Catalog-") + QString::number(index);
}

} // namespace

// On failure the user has already been told when this returns, so callers only pass the result on
// and need no message of their own. The record goes to the log before the dialog opens, so it does
// not depend on the dialog being answered.
bool UpdateSettingsFile(TIniFile& ini) {
    if (ini.UpdateFile()) return true;
    const QString message = QStringLiteral("Unable to write to ") + ini.FileName();
    WriteExceptionLog(QString(), 0, message);
    MessageDlg(message, mtError, mbOK);
    return false;
}

namespace {

int ReadStatusInteger(const QString& section, const QString& key, int fallback) {
    const TIniFile ini(StatusIniPath());
    return ini.ReadInteger(section, key, fallback);
}

bool WriteStatusInteger(const QString& section, const QString& key, int value) {
    // The ini object is opened on the existing file before the one key is set, and nothing counts
    // as stored until UpdateSettingsFile returns true.
    TIniFile ini(StatusIniPath());
    ini.WriteInteger(section, key, value);
    return UpdateSettingsFile(ini);
}

QString ReadConfiguration(const QString& section, const QString& key, const QString& fallback) {
    const TIniFile ini(ConfigurationIniPath());
    return ini.ReadString(section, key, fallback);
}

bool WriteConfiguration(const QString& section, const QString& key, const QString& value) {
    TIniFile ini(ConfigurationIniPath());
    ini.WriteString(section, key, value);
    return UpdateSettingsFile(ini);
}

// Turns a gap kept as text into a number. Blank text and text that cannot be read both give 1.0;
// the last line returns the constant and not value, so whatever a failed conversion left there
// does not matter. The range is not checked, so a caller must not count on a positive result.
double GapValue(const QString& text) {
    double value = 1.0;
    if (!text.trimmed().isEmpty() && TextToFloat(text, value)) return value;
    return 1.0;
}

// The one key order of the correction coefficients.
struct CorrectionKey {
    const char* key;
    double TCorrectionSettings::*field;
};
// Correction, WriteCorrection and WriteEnvironment all loop over this table, so a new coefficient
// needs one row here and is then read and written everywhere. Changing a key text makes values
// stored under the old key fall back to their defaults.
constexpr CorrectionKey kCorrectionKeys[] = {
    {"Warp", &TCorrectionSettings::Warp},     {"Weft", &TCorrectionSettings::Weft},
    {"Vor", &TCorrectionSettings::Vor},       {"Denier", &TCorrectionSettings::Denier},
    {"Cotton", &TCorrectionSettings::Cotton}, {"Worsted", &TCorrectionSettings::Worsted},
    {"Woolen", &TCorrectionSettings::Woolen}, {"Linen", &TCorrectionSettings::Linen},
};

} // namespace

QString StatusIniPath() {
    return JoinPath(ModuleConfigDir, QStringLiteral("status.ini"));
}
QString ConfigurationIniPath() {
    return JoinPath(ConfigDir, QStringLiteral("Configuration.ini"));
}

namespace StatusSettings {

int CanvasDpi() {
    return ReadStatusInteger(kCanvasInfor, kDpi, 160);
}
bool WriteCanvasDpi(int dpi) {
    return WriteStatusInteger(kCanvasInfor, kDpi, dpi);
}

int MainImageSize() {
    return ReadStatusInteger(kMainImage, QStringLiteral("Size"), 0);
}
bool WriteMainImageSize(int sizeType) {
    return WriteStatusInteger(kMainImage, QStringLiteral("Size"), sizeType);
}

int MainImageUnit() {
    return ReadStatusInteger(kMainImage, QStringLiteral("Unit"), kStatusUnitCm);
}
bool WriteMainImageUnit(int unit) {
    return WriteStatusInteger(kMainImage, QStringLiteral("Unit"), unit);
}

int PrintingDpi() {
    return ReadStatusInteger(kPrinting, kDpi, 480);
}
bool WritePrintingDpi(int dpi) {
    return WriteStatusInteger(kPrinting, kDpi, dpi);
}

int PrinterMethod() {
    return ReadStatusInteger(kPrinter, QStringLiteral("Method"), 0);
}
// Reads the same key as PrinterMethod, but as a flag. There is one stored value behind both pairs
// of functions, so the last write wins, whether it came from WritePrinterMethod or
// WritePrinterMethodFlag.
bool PrinterMethodFlag() {
    const TIniFile ini(StatusIniPath());
    return ini.ReadBool(kPrinter, QStringLiteral("Method"), false);
}
bool WritePrinterMethod(int index) {
    return WriteStatusInteger(kPrinter, QStringLiteral("Method"), index);
}
bool WritePrinterMethodFlag(bool flag) {
    TIniFile ini(StatusIniPath());
    ini.WriteBool(kPrinter, QStringLiteral("Method"), flag);
    return UpdateSettingsFile(ini);
}

TGridSettings Grid() {
    const TIniFile ini(StatusIniPath());
    TGridSettings grid;
    grid.Unit = ini.ReadInteger(kGrid, QStringLiteral("Unit"), 0);
    // The gaps stay text here, just as they are stored; GridGapXValue and GridGapYValue turn them
    // into numbers. The fallback goes through FormatGeneral so that it is text of the same kind.
    grid.GapX = ini.ReadString(kGrid, QStringLiteral("GapX"), FormatGeneral(1.0));
    grid.GapY = ini.ReadString(kGrid, QStringLiteral("GapY"), FormatGeneral(1.0));
    grid.Color = ini.ReadInteger(kGrid, QStringLiteral("Color"), 0);
    grid.LinesPerSection = ini.ReadInteger(kGrid, QStringLiteral("LinesPerSection"), 0);
    grid.SectionColor = ini.ReadInteger(kGrid, QStringLiteral("SectionColor"), 0);
    return grid;
}

double GridGapXValue() {
    return GapValue(Grid().GapX);
}
double GridGapYValue() {
    return GapValue(Grid().GapY);
}

// Leaves the catalog keys alone, although they share the "Grid" section. WriteEnvironment, in
// contrast, replaces the whole section.
bool WriteGrid(const TGridSettings& grid) {
    TIniFile ini(StatusIniPath());
    ini.WriteInteger(kGrid, QStringLiteral("Unit"), grid.Unit);
    ini.WriteString(kGrid, QStringLiteral("GapX"), grid.GapX);
    ini.WriteString(kGrid, QStringLiteral("GapY"), grid.GapY);
    ini.WriteInteger(kGrid, QStringLiteral("Color"), grid.Color);
    ini.WriteInteger(kGrid, QStringLiteral("LinesPerSection"), grid.LinesPerSection);
    ini.WriteInteger(kGrid, QStringLiteral("SectionColor"), grid.SectionColor);
    return UpdateSettingsFile(ini);
}

// Stores the whole settings set, status.ini first. When that write fails, Configuration.ini is not
// touched; when only the second fails, the result is also false but the status values are already
// stored. False therefore does not mean that nothing changed.
bool WriteEnvironment(const TEnvironmentSettings& e) {
    {
        TIniFile ini(StatusIniPath());
        ini.WriteInteger(kCanvasInfor, kDpi, e.CanvasDpi);
        // Clears catalog entries left from a longer list: with five stored and three new ones,
        // "Catalog-3" and "Catalog-4" would otherwise stay behind, and GridCatalogUntilEmpty would
        // still find them. Since every other key of the section goes too, each one that must
        // survive has to be written again below.
        ini.EraseSection(kGrid);
        ini.WriteInteger(kGrid, QStringLiteral("Unit"), e.Grid.Unit);
        ini.WriteString(kGrid, QStringLiteral("GapX"), e.Grid.GapX);
        ini.WriteString(kGrid, QStringLiteral("GapY"), e.Grid.GapY);
        ini.WriteInteger(kGrid, kCatalogCount, int(e.Catalog.size()));
        for (int i = 0; i < e.Catalog.size(); ++i) ini.WriteString(kGrid, CatalogKey(i), e.Catalog[i]);
        ini.WriteInteger(kGrid, QStringLiteral("Color"), e.Grid.Color);
        ini.WriteInteger(kGrid, QStringLiteral("LinesPerSection"), e.Grid.LinesPerSection);
        ini.WriteInteger(kGrid, QStringLiteral("SectionColor"), e.Grid.SectionColor);
        for (int i = 0; i < 7; ++i)
            ini.WriteFloat(kYarnBrightness, QString::number(i), e.Brightness[size_t(i)]);
        ini.WriteInteger(kMainImage, QStringLiteral("Unit"), e.MainImageUnit);
        ini.WriteInteger(kMainImage, QStringLiteral("Size"), e.MainImageSize);
        ini.WriteInteger(kPrinting, kDpi, e.PrintingDpi);
        // The member pointer of each row picks the field, so the keys match those that Correction
        // reads.
        for (const CorrectionKey& k : kCorrectionKeys)
            ini.WriteFloat(kCorrection, QLatin1String(k.key), e.Correction.*k.field);
        ini.WriteBool(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveJpg"), e.AutoSaveJpg);
        if (!UpdateSettingsFile(ini)) return false;
    }
    // Opened only after the status file has been written. The two key names are the ones PaperSize
    // and Units read.
    TIniFile config(ConfigurationIniPath());
    config.WriteString(kCommon, QStringLiteral("WREG_Size"), e.PaperName);
    config.WriteString(kCommon, QStringLiteral("WUnits"), e.UnitsName);
    return UpdateSettingsFile(config);
}

QStringList GridCatalog() {
    const TIniFile ini(StatusIniPath());
    // The count comes from a file anyone may edit; the keys that exist
    // bound the entries, so a huge count does not make empty entries.
    const int count = ini.ReadInteger(kGrid, kCatalogCount, 0);
    // This counts all keys of the section, "Unit" and "Color" among them, so it is never smaller
    // than the number of catalog entries and a sound list is not cut short.
    const int present = static_cast<int>(ini.ReadSection(kGrid).size());
    QStringList entries;
    for (int i = 0; i < count && i < present; ++i)
        entries << ini.ReadString(kGrid, CatalogKey(i), QString());
    return entries;
}

// Ignores the stored count and stops at the first missing or empty entry. With "a", an empty text
// and "b" stored, this gives only "a", while GridCatalog with a count of 3 gives all three.
QStringList GridCatalogUntilEmpty() {
    const TIniFile ini(StatusIniPath());
    QStringList entries;
    for (int i = 0;; ++i) {
        const QString entry = ini.ReadString(kGrid, CatalogKey(i), QString());
        if (entry.isEmpty()) break;
        entries << entry;
    }
    return entries;
}

bool WriteGridCatalog(const QStringList& entries) {
    TIniFile ini(StatusIniPath());
    // Has to be read before the new count replaces it two lines below; the clean-up needs both.
    const int oldCount = ini.ReadInteger(kGrid, kCatalogCount, 0);
    const int newCount = static_cast<int>(entries.size());
    ini.WriteInteger(kGrid, kCatalogCount, newCount);
    for (int i = 0; i < newCount; ++i)
        ini.WriteString(kGrid, CatalogKey(i), entries[i]);
    // The stale entries are looked up among the keys that exist: the old
    // count comes from a file anyone may edit.
    for (const QString& key : ini.ReadSection(kGrid)) {
        // "Catalog-Count" passes this test too. It survives because "Count" is not a number, which
        // leaves ok false.
        if (!key.startsWith(QLatin1String("Catalog-"), Qt::CaseInsensitive)) continue;
        bool ok = false;
        const int index = key.mid(8).toInt(&ok);
        // Going from five entries to three deletes indexes 3 and 4. A "Catalog-7" stays, because
        // it lay outside the old count as well.
        if (ok && index >= newCount && index < oldCount) ini.DeleteKey(kGrid, key);
    }
    return UpdateSettingsFile(ini);
}

std::array<double, 7> YarnBrightness() {
    const TIniFile ini(StatusIniPath());
    std::array<double, 7> offsets{};
    // The fallbacks rise in even steps around the middle: -0.03 for index 0, about 0 for index 3
    // and 0.03 for index 6. Each key falls back on its own, so a partly filled section mixes
    // stored and default offsets.
    for (int i = 0; i < 7; ++i)
        offsets[i] = ini.ReadFloat(kYarnBrightness, QString::number(i), i * 0.01 - 0.03);
    return offsets;
}

bool WriteYarnBrightness(const std::array<double, 7>& offsets) {
    TIniFile ini(StatusIniPath());
    for (int i = 0; i < 7; ++i)
        ini.WriteFloat(kYarnBrightness, QString::number(i), offsets[i]);
    return UpdateSettingsFile(ini);
}

TCorrectionSettings Correction() {
    const TIniFile ini(StatusIniPath());
    TCorrectionSettings c;
    // The fallback is the value the field already has, so a missing key keeps the default that
    // TCorrectionSettings gives it.
    for (const CorrectionKey& k : kCorrectionKeys)
        c.*k.field = ini.ReadFloat(kCorrection, QLatin1String(k.key), c.*k.field);
    return c;
}

bool WriteCorrection(const TCorrectionSettings& correction) {
    TIniFile ini(StatusIniPath());
    for (const CorrectionKey& k : kCorrectionKeys)
        ini.WriteFloat(kCorrection, QLatin1String(k.key), correction.*k.field);
    return UpdateSettingsFile(ini);
}

bool AutoSaveJpg() {
    const TIniFile ini(StatusIniPath());
    return ini.ReadBool(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveJpg"), false);
}

bool WriteAutoSaveJpg(bool on) {
    TIniFile ini(StatusIniPath());
    ini.WriteBool(QStringLiteral("AutoSave"), QStringLiteral("AutoSaveJpg"), on);
    return UpdateSettingsFile(ini);
}

QString HotKeyFile() {
    const TIniFile ini(StatusIniPath());
    return ini.ReadString(QStringLiteral("HotKey"), QStringLiteral("File"),
                          QStringLiteral("Trelin"));
}

QString FontName() {
    const TIniFile ini(StatusIniPath());
    return ini.ReadString(QStringLiteral("Font"), QStringLiteral("Name"), DefaultFontName);
}

int MaxUndo() {
    return ReadStatusInteger(QStringLiteral("Window"), QStringLiteral("MaxUndo"), 5);
}

} // namespace StatusSettings

namespace ConfigurationSettings {

// The machine's language is asked for on each call, even when the key exists, because the fallback
// is worked out before the file is read.
QString Language() {
    return ReadConfiguration(kCommon, QStringLiteral("Language"), MachineLanguage());
}

QString DefaultFont() {
    // The font depends on the system version only while the file names none; a stored name is
    // returned unchanged on any system.
    const QString fallback = SystemFolders::OsMajorVersion() >= 6
                                 ? QStringLiteral("Microsoft Sans Serif")
                                 : QStringLiteral("MS Sans Serif");
    return ReadConfiguration(kCommon, QStringLiteral("DefaultFontName"), fallback);
}

QString Select() {
    return ReadConfiguration(kCommon, QStringLiteral("Select"), QStringLiteral("READ"));
}
QString PaperSize() {
    return ReadConfiguration(kCommon, QStringLiteral("WREG_Size"), QStringLiteral("cstA4"));
}
QString Units() {
    return ReadConfiguration(kCommon, QStringLiteral("WUnits"), QStringLiteral("uCm"));
}
QString ErrorReport() {
    return ReadConfiguration(kCommon, QStringLiteral("ErrorReport"), QStringLiteral("true"));
}

// Upper and lower case do not matter, but the word does: "TRUE" is on, while "1", "yes" or an
// empty text is off. A missing key counts as on, through the fallback of ErrorReport.
bool ErrorReportOn() {
    return ErrorReport().toLower() == QLatin1String("true");
}

// WriteEnvironment writes this key and that of WriteUnits with its own copies of the names, so a
// renamed key must be changed there and in the getters too.
bool WritePaperSize(const QString& name) {
    return WriteConfiguration(kCommon, QStringLiteral("WREG_Size"), name);
}
bool WriteUnits(const QString& name) {
    return WriteConfiguration(kCommon, QStringLiteral("WUnits"), name);
}
bool WriteErrorReport(const QString& value) {
    return WriteConfiguration(kCommon, QStringLiteral("ErrorReport"), value);
}

// The key does two jobs: it names the entry in the "Directory" section and, when that entry is
// missing, the folder below InstallDir. Renaming a key therefore also moves its default folder.
QString DataFolder(const QString& key) {
    return ReadConfiguration(kDirectory, key, JoinPath(InstallDir, key));
}

int AutoUpdateCanDo() {
    const TIniFile ini(ConfigurationIniPath());
    return ini.ReadInteger(kAutoUpdate, QStringLiteral("CanDo"), 1);
}

// Empty when no date is stored. The text is handed over as it stands, without a check that it is a
// date.
QString AutoUpdateLimitedDate() {
    return ReadConfiguration(kAutoUpdate, QStringLiteral("LimitedDate"), QString());
}

bool WriteAutoUpdateLimitedDate(const QString& date) {
    return WriteConfiguration(kAutoUpdate, QStringLiteral("LimitedDate"), date);
}

QString AutoUpdateServer() {
    const TIniFile ini(ConfigurationIniPath());
    return ini.ReadString(kAutoUpdate, QStringLiteral("Server"),
                          QStringLiteral("https://update.drevanic.example/cms2/autoup_check.php"));
}

QString AutoUpdateCaFile() {
    const TIniFile ini(ConfigurationIniPath());
    return ini.ReadString(kAutoUpdate, QStringLiteral("CAFile"), QString());
}

TReportMailSettings ReportMail() {
    const TIniFile ini(ConfigurationIniPath());
    // This is a section of its own, apart from the "ErrorReport" key in "Common" that ErrorReport
    // reads.
    const QString section = QStringLiteral("ErrorReport");
    TReportMailSettings m;
    m.Server = ini.ReadString(section, QStringLiteral("Server"),
                              QStringLiteral("smtp://mail.drevanic.example:587"));
    m.Recipient = ini.ReadString(section, QStringLiteral("Recipient"),
                                 QStringLiteral("report@drevanic.example"));
    m.Sender = ini.ReadString(section, QStringLiteral("Sender"),
                              QStringLiteral("trelin-user@drevanic.example"));
    // These three have no built-in value, so a caller must be ready for empty texts; the server
    // and both addresses above always have a fallback for a missing key.
    m.User = ini.ReadString(section, QStringLiteral("User"), QString());
    m.Password = ini.ReadString(section, QStringLiteral("Password"), QString());
    m.CaFile = ini.ReadString(section, QStringLiteral("CAFile"), QString());
    return m;
}

} // namespace ConfigurationSettings

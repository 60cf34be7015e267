#pragma once
// The two settings files of the program: "status.ini" in the module's
// configuration folder and "Configuration.ini" in the user's configuration
// folder. Every key has one reader here, with its default, and the keys that
// the program writes have one writer, in the form the key is stored in.
// Each call opens the file for its own reads or writes and closes it again:
// nothing is cached, so a change takes effect at the reader's next run.
// Writers return false when the file could not be written; the failure,
// which names the file, is then logged and shown.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class TIniFile;

QString StatusIniPath();        // <ModuleConfigDir>/status.ini
QString ConfigurationIniPath(); // <ConfigDir>/Configuration.ini

// Writes a settings file's changes; a write the system refuses is logged
// and shown with the file's name, and false returned.
bool UpdateSettingsFile(TIniFile& ini);

// The unit codes of [MainImage] Unit: 0 centimetres, any other value inches.
inline constexpr int kStatusUnitCm = 0;
inline constexpr int kStatusUnitInch = 1;

// The grid of design windows as status.ini [Grid] keeps it.
struct TGridSettings {
    int Unit = 0;                       // 0 dots, 1 inches, 2 centimetres
    QString GapX = QStringLiteral("1"); // texts in Unit, as typed
    QString GapY = QStringLiteral("1");
    int Color = 0;
    int LinesPerSection = 0;
    int SectionColor = 0;
};

// The yarn weight coefficients of [Correction].
struct TCorrectionSettings {
    double Warp = 1.1;
    double Weft = 1.0;
    double Vor = 1093.6;
    double Denier = 9842.4;
    double Cotton = 0.5399;
    double Worsted = 0.81;
    double Woolen = 1.7718;
    double Linen = 1.512;
    bool operator==(const TCorrectionSettings&) const = default;
};

// Everything the Environment dialog stores, written at once.
struct TEnvironmentSettings {
    int CanvasDpi = 160;
    TGridSettings Grid;
    QStringList Catalog;
    std::array<double, 7> Brightness{};
    int MainImageUnit = 0;
    int MainImageSize = 0;
    int PrintingDpi = 480;
    TCorrectionSettings Correction;
    bool AutoSaveJpg = false;
    QString PaperName = QStringLiteral("cstA4"); // Configuration.ini [Common] WREG_Size
    QString UnitsName = QStringLiteral("uCm");   // Configuration.ini [Common] WUnits
};

namespace StatusSettings {

// Writes every value of the Environment dialog: status.ini in one atomic
// write (its [Grid] section replaced whole), then the two keys of
// Configuration.ini. False, with the failure shown, when a file could not
// be written; status.ini is then left as it was.
bool WriteEnvironment(const TEnvironmentSettings& settings);

// [CanvasInfor] DPI: resolution of new canvases, 160.
int CanvasDpi();
bool WriteCanvasDpi(int dpi);

// [MainImage] Size: paper type of new canvases (TCanvasSizeType), 0.
int MainImageSize();
bool WriteMainImageSize(int sizeType);

// [MainImage] Unit: display unit of design windows, 0 (centimetres).
int MainImageUnit();
bool WriteMainImageUnit(int unit);

// [Printing] DPI: resolution of high-quality prints, 480.
int PrintingDpi();
bool WritePrintingDpi(int dpi);

// [Printer] Method: the print dialog's method index, 0. Two dialogs keep
// it as a flag: any value but 0 reads true, and true is written "1".
int PrinterMethod();
bool PrinterMethodFlag();
bool WritePrinterMethod(int index);
bool WritePrinterMethodFlag(bool flag);

// [Grid]: Unit, GapX, GapY, Color, LinesPerSection, SectionColor.
TGridSettings Grid();
// The gaps as numbers; 1.0 for a text that is not a number.
double GridGapXValue();
double GridGapYValue();
bool WriteGrid(const TGridSettings& grid);

// [Grid] Catalog-Count and Catalog-0 .. Catalog-(n-1): the saved gap pairs,
// all that the count names, in index order.
QStringList GridCatalog();
// The entries from Catalog-0 up to the first missing or empty one.
QStringList GridCatalogUntilEmpty();
// Writes the count and the entries and deletes the keys of a longer
// earlier catalog.
bool WriteGridCatalog(const QStringList& entries);

// [YarnBrightness] 0..6: key i defaults to i x 0.01 - 0.03.
std::array<double, 7> YarnBrightness();
bool WriteYarnBrightness(const std::array<double, 7>& offsets);

// [Correction]: the yarn weight coefficients.
TCorrectionSettings Correction();
bool WriteCorrection(const TCorrectionSettings& correction);

// [AutoSave] AutoSaveJpg, false.
bool AutoSaveJpg();
bool WriteAutoSaveJpg(bool on);

// [HotKey] File: stem of the shortcut file, "Trelin".
QString HotKeyFile();
// [Font] Name: fallback of the program font's name, DefaultFontName.
QString FontName();
// [Window] MaxUndo: length of a design window's work-area history, 5.
int MaxUndo();

} // namespace StatusSettings

namespace ConfigurationSettings {

// [Common]
QString Language();    // the machine settings' language, "English"
QString DefaultFont(); // the system's default font name
QString Select();      // "READ"
QString PaperSize();   // WREG_Size, "cstA4"
QString Units();       // WUnits, "uCm"
QString ErrorReport(); // "true"
// True when ErrorReport, compared without regard to case, is "true".
bool ErrorReportOn();
bool WritePaperSize(const QString& name);
bool WriteUnits(const QString& name);
bool WriteErrorReport(const QString& value);

// [Directory] Color, Texture, Yarn, Sucker: the folder of that name in the
// install folder.
QString DataFolder(const QString& key);

// [AutoUpdate] CanDo (1) and LimitedDate (empty).
int AutoUpdateCanDo();
QString AutoUpdateLimitedDate();
bool WriteAutoUpdateLimitedDate(const QString& date);
// [AutoUpdate] Server: the update service's https address; CAFile: the
// certificates trusted for it (empty: the system's store).
QString AutoUpdateServer();
QString AutoUpdateCaFile();

// [ErrorReport] of the error report mail: Server ("smtp://host:587" or
// "smtps://host:465"), Recipient, Sender (the envelope sender when the user
// gives no address), User and Password (empty: no login), CAFile.
struct TReportMailSettings {
    QString Server;
    QString Recipient;
    QString Sender;
    QString User;
    QString Password;
    QString CaFile;
};
TReportMailSettings ReportMail();

} // namespace ConfigurationSettings

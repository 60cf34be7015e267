#pragma once
// Where the program is installed, where the user's configuration lives, the
// data folders and the few global settings every window needs. Resolved once
// at start by InitInstallPaths and LoadConfiguration; fixed for the run
// afterwards except UnitsName.
#include <QString>
#include <stdexcept>

class TIniFile;

extern QString VersionText;     // "11.0"
extern QString RegistryKeyText; // "\Software\Drevanic\Quilba\" + VersionText
extern QString InstallDir;
extern QString AppDataDir; // with a trailing "/"
extern QString TempDir;
extern QString ConfigDir;       // AppDataDir + "Drevanic/Quilba" + VersionText
extern QString ModuleConfigDir; // ConfigDir + "/Trelin"
extern QString BinDir;
extern QString ModuleBinDir; // BinDir + "/Trelin"
extern QString ColorDir;
extern QString TextureDir;
extern QString YarnDir;
extern QString SuckerDir;
extern QString LanguageName;
extern QString DefaultFontName;
extern QString PaperSizeName;
extern QString UnitsName;
extern QString ModuleOpenDir;

// The key of this module in the [Directory] list of the suite's modules.
inline constexpr const char* kModuleDirectoryKey = "Trelin";

// Raised when a configuration folder cannot be created; the message is
// "Cannot create " and the folder.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void InitInstallPaths();
// Throws ConfigurationError when a configuration folder cannot be created.
void LoadConfiguration();
// Folder identifier 26 is the user's application-data folder; other
// identifiers give an empty text.
QString GetSpecialFolder(int folderId, bool addSeparator);
QString GetInstallDir();
// The language the machine settings name, "English" when they name none.
QString MachineLanguage();

// The program font's face name: the shared [Common] "DefaultFontName" of
// "Configuration.ini" (or of the registry when that file does not exist),
// with the caller's [section] "Name" as its default.
QString LoadDefaultFontName(const TIniFile& ini, const QString& section);
// Writes the face name as [Common] "DefaultFontName" of "Configuration.ini".
bool SaveDefaultFontName(const QString& faceName);

// A folder and a name joined by exactly one "/".
QString JoinPath(const QString& folder, const QString& name);
// A file below a folder whose path parts are matched without regard to
// case ("trelin/splash.bmp" finds Trelin/Splash.BMP); empty when none.
QString FindFileIgnoringCase(const QString& folder, const QString& relativePath);
// The file a shipped name stands for: the one found without regard to case,
// else the name as given (which then does not exist).
QString ShippedFile(const QString& folder, const QString& name);

// Puts every global back to empty (tests resolve the folders again).
void ResetConfiguration();

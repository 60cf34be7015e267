/*
 * Resolves the program's folders and start-up settings into global strings that other code reads
 * directly. InitInstallPaths must run first, because LoadConfiguration builds on the version,
 * registry key, install folder and application-data folder it sets. LoadConfiguration then creates
 * the user's configuration folders and takes the user settings from "Configuration.ini" if that
 * file exists, else from the machine registry. The default font can later be read and saved
 * through the same file, and the path helpers find shipped files whose case differs from the name
 * asked for.
 */
#include "Configuration.h"

#include "IniFile.h"
#include "Registry.h"
#include "Settings.h"
#include "SystemFolders.h"

#include <QDir>
#include <QFileInfo>

QString VersionText;
QString RegistryKeyText;
QString InstallDir;
QString AppDataDir;
QString TempDir;
QString ConfigDir;
QString ModuleConfigDir;
QString BinDir;
QString ModuleBinDir;
QString ColorDir;
QString TextureDir;
QString YarnDir;
QString SuckerDir;
QString LanguageName;
QString DefaultFontName;
QString PaperSizeName;
QString UnitsName;
QString ModuleOpenDir;

namespace {

// QDir::mkdir makes a single level, so the parent has to exist already; LoadConfiguration
// therefore calls this from the outer folder inwards.
void MakeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return;
    if (!QDir().mkdir(folder)) throw ConfigurationError(("Cannot create " + folder).toStdString());
}

QString DefaultFontByVersion() {
    return SystemFolders::OsMajorVersion() == 6 ? QStringLiteral("Microsoft Sans Serif")
                                                : QStringLiteral("MS Sans Serif");
}

// Depends on ConfigDir, so the path is right only after LoadConfiguration has built that folder
// name.
QString ConfigurationFile() {
    return JoinPath(ConfigDir, QStringLiteral("Configuration.ini"));
}

} // namespace

// Reads below RegistryKeyText, which InitInstallPaths must have set.
QString MachineLanguage() {
    const TRegistryIniFile registry(RegistryRoot::LocalMachine, RegistryKeyText);
    return registry.ReadString(QStringLiteral("Common"), QStringLiteral("Language"),
                               QStringLiteral("English"));
}

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString FindFileIgnoringCase(const QString& folder, const QString& relativePath) {
    const QString exact = JoinPath(folder, relativePath);
    // An exact match is tried first; it saves listing folders and wins over names that differ only
    // in case.
    if (QFileInfo(exact).isFile()) return exact;
    QString current = folder;
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The last part has to be a file and the earlier ones folders. For "trelin/splash.bmp" the
        // first pass lists folders and the second lists files inside the folder found.
        const bool last = i + 1 == parts.size();
        const QStringList names =
            QDir(current).entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& name : names)
            if (name.compare(parts[i], Qt::CaseInsensitive) == 0) {
                // The first match in the listing is taken. If two folders differ only in case, the
                // other one is not searched later.
                found = name;
                break;
            }
        if (found.isEmpty()) return QString();
        current = JoinPath(current, found);
    }
    // An empty relative path has no parts, and without this test the folder itself would be
    // returned as a file.
    return parts.isEmpty() ? QString() : current;
}

QString ShippedFile(const QString& folder, const QString& name) {
    const QString found = FindFileIgnoringCase(folder, name);
    return found.isEmpty() ? JoinPath(folder, name) : found;
}

QString GetSpecialFolder(int folderId, bool addSeparator) {
    if (folderId != 26) return QString();
    QString path = SystemFolders::Path(SystemFolders::Kind::AppData);
    // An unknown folder stays empty; adding the separator would turn it into "/", the root.
    if (path.isEmpty()) return path;
    if (addSeparator && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString GetInstallDir() {
    // The version falls back to "11.0" so that this also works before InitInstallPaths has run.
    const QString version = VersionText.isEmpty() ? QStringLiteral("11.0") : VersionText;
    const TRegistryIniFile registry(RegistryRoot::LocalMachine,
                                    QStringLiteral("Software\\Drevanic\\Quilba\\") + version);
    QString dir =
        registry.ReadString(QStringLiteral("Directory"), QStringLiteral("DefaultDir"), {});
    if (!dir.isEmpty()) return dir;
    // Not registered: the tree the program runs from, else the stand-in for
    // "C:\Drevanic\Quilba<version>" in the user's home folder.
    dir = SystemFolders::Path(SystemFolders::Kind::InstallFallback);
    if (!dir.isEmpty()) return dir;
    return QDir::homePath() + QStringLiteral("/Drevanic/Quilba") + version;
}

void InitInstallPaths() {
    // VersionText comes first, since both GetInstallDir and the registry key below use it.
    VersionText = QStringLiteral("11.0");
    InstallDir = GetInstallDir();
    AppDataDir = GetSpecialFolder(26, true);
    RegistryKeyText = QStringLiteral("\\Software\\Drevanic\\Quilba\\") + VersionText;
}

void LoadConfiguration() {
    TempDir = SystemFolders::Path(SystemFolders::Kind::Temp);
    // Trailing slashes go, but the size test keeps a lone "/" from becoming empty.
    while (TempDir.size() > 1 && TempDir.endsWith(QLatin1Char('/')))
        TempDir.chop(1);

    // The system's own application-data folder may not exist yet on a new
    // account; it is made like the system would.
    if (!AppDataDir.isEmpty()) QDir().mkpath(AppDataDir);
    // AppDataDir already ends in "/", so no separator is added here.
    ConfigDir = AppDataDir + QStringLiteral("Drevanic");
    MakeFolder(ConfigDir);
    ConfigDir = ConfigDir + QStringLiteral("/Quilba") + VersionText;
    MakeFolder(ConfigDir);

    const TRegistryIniFile registry(RegistryRoot::LocalMachine, RegistryKeyText);
    // The file is opened only now because its path comes from the finished ConfigDir.
    const TIniFile config(ConfigurationFile());
    const bool fileExists = QFileInfo(ConfigurationFile()).isFile();

    const QString directory = QStringLiteral("Directory");
    const QString common = QStringLiteral("Common");
    BinDir =
        registry.ReadString(directory, QStringLiteral("Bin"), InstallDir + QStringLiteral("/Bin"));

    const QString fontDefault = DefaultFontByVersion();
    // The choice is made for the whole group: once the file exists, a key missing from it takes
    // the default given here, not the registry's value. Language is the exception, as its default
    // is itself the machine setting.
    if (fileExists) {
        // A file written by the Font command alone holds no language.
        LanguageName = config.ReadString(common, QStringLiteral("Language"), MachineLanguage());
        DefaultFontName = config.ReadString(common, QStringLiteral("DefaultFontName"), fontDefault);
        PaperSizeName =
            config.ReadString(common, QStringLiteral("WREG_Size"), QStringLiteral("cstA4"));
        UnitsName = config.ReadString(common, QStringLiteral("WUnits"), QStringLiteral("uCm"));
        ModuleOpenDir =
            config.ReadString(directory, QLatin1String(kModuleDirectoryKey), InstallDir);
    } else {
        LanguageName = MachineLanguage();
        DefaultFontName =
            registry.ReadString(common, QStringLiteral("DefaultFontName"), fontDefault);
        PaperSizeName =
            registry.ReadString(common, QStringLiteral("WREG_Size"), QStringLiteral("cstA4"));
        UnitsName = registry.ReadString(common, QStringLiteral("WUnits"), QStringLiteral("uCm"));
        ModuleOpenDir =
            registry.ReadString(directory, QLatin1String(kModuleDirectoryKey), InstallDir);
    }

    // The data folders come from the machine registry even when the user's file exists, so that
    // file cannot redirect them.
    ColorDir = registry.ReadString(directory, QStringLiteral("Color"),
                                   JoinPath(InstallDir, QStringLiteral("Color")));
    TextureDir = registry.ReadString(directory, QStringLiteral("Texture"),
                                     JoinPath(InstallDir, QStringLiteral("Texture")));
    YarnDir = registry.ReadString(directory, QStringLiteral("Yarn"),
                                  JoinPath(InstallDir, QStringLiteral("Yarn")));
    SuckerDir = registry.ReadString(directory, QStringLiteral("Sucker"),
                                    JoinPath(InstallDir, QStringLiteral("Sucker")));

    // Built from BinDir and ConfigDir, so both must have their final values by now.
    ModuleBinDir = BinDir + QStringLiteral("/Trelin");
    ModuleConfigDir = ConfigDir + QStringLiteral("/Trelin");
    MakeFolder(ModuleConfigDir);
}

QString LoadDefaultFontName(const TIniFile& ini, const QString& section) {
    // Defaults are chained: the shared name wins, then the caller's section name, then
    // DefaultFontName as resolved at start.
    const QString fallback = ini.ReadString(section, QStringLiteral("Name"), DefaultFontName);
    const QString common = QStringLiteral("Common");
    const QString key = QStringLiteral("DefaultFontName");
    if (QFileInfo(ConfigurationFile()).isFile()) {
        const TIniFile config(ConfigurationFile());
        return config.ReadString(common, key, fallback);
    }
    const TRegistryIniFile registry(RegistryRoot::LocalMachine, RegistryKeyText);
    return registry.ReadString(common, key, fallback);
}

bool SaveDefaultFontName(const QString& faceName) {
    // Writing creates the file if it was absent, after which LoadDefaultFontName and the next
    // start read it instead of the registry. The global DefaultFontName keeps its value for this
    // run.
    TIniFile config(ConfigurationFile());
    config.WriteString(QStringLiteral("Common"), QStringLiteral("DefaultFontName"), faceName);
    return UpdateSettingsFile(config);
}

void ResetConfiguration() {
    // A new global has to be added to this list too, or its old value survives the reset.
    for (QString* s :
         {&VersionText, &RegistryKeyText, &InstallDir, &AppDataDir, &TempDir, &ConfigDir,
          &ModuleConfigDir, &BinDir, &ModuleBinDir, &ColorDir, &TextureDir, &YarnDir, &SuckerDir,
          &LanguageName, &DefaultFontName, &PaperSizeName, &UnitsName, &ModuleOpenDir})
        s->clear();
}

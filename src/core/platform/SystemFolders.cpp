/*
 * Answers where things are kept by trying an override first, then an environment variable, then a
 * default. Only overrides are stored, so a changed variable shows in the next Path call. The run
 * folders form a pair: MakeRunTempFolder writes the process id into the name and
 * RemoveStaleRunTempFolders reads it back, so both must agree on the shape of that name.
 */
#include "SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

QHash<int, QString>& Overrides() {
    static QHash<int, QString> overrides;
    return overrides;
}

int g_osMajorOverride = 0;

QString Env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

QString StripSlash(QString path) {
    // The size test keeps the root "/" from becoming empty, while "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The tree the program runs from: the folder above "Bin" when the program
// lies in a folder of that name.
QString TreeOfProgram() {
    // applicationDirPath needs the application object; before it exists the tree is unknown and
    // the result empty.
    if (!QCoreApplication::instance()) return {};
    const QDir bin(QCoreApplication::applicationDirPath());
    if (bin.dirName().compare(QLatin1String("Bin"), Qt::CaseInsensitive) != 0) return {};
    // Resolves the ".." and any symbolic links: without links, "/opt/q/Bin" gives "/opt/q".
    return StripSlash(QFileInfo(bin.absolutePath() + QLatin1String("/..")).canonicalFilePath());
}

} // namespace

namespace SystemFolders {

QString Path(Kind kind) {
    const auto it = Overrides().constFind(static_cast<int>(kind));
    if (it != Overrides().constEnd()) return *it;
    switch (kind) {
    case Kind::AppData: {
        QString p = Env("QUILBA_APPDATA");
        if (p.isEmpty()) p = Env("XDG_CONFIG_HOME");
        if (p.isEmpty()) p = QDir::homePath() + QLatin1String("/.config");
        return StripSlash(p);
    }
    case Kind::Temp: {
        const QString p = Env("QUILBA_TEMP");
        return StripSlash(p.isEmpty() ? QDir::tempPath() : p);
    }
    case Kind::MachineRegistry: {
        const QString p = Env("QUILBA_REGISTRY");
        return p.isEmpty() ? QStringLiteral("/etc/Drevanic/Quilba11.0.ini") : p;
    }
    case Kind::UserRegistry: {
        const QString p = Env("QUILBA_USER_REGISTRY");
        // Goes through Path again, so an override or variable that moves AppData moves this file
        // with it.
        return p.isEmpty() ? Path(Kind::AppData) + QLatin1String("/Drevanic/Registry.ini") : p;
    }
    case Kind::InstallFallback: {
        const QString p = Env("QUILBA_INSTALL_DIR");
        return p.isEmpty() ? TreeOfProgram() : StripSlash(p);
    }
    case Kind::Instance: {
        const QString p = Env("QUILBA_INSTANCE_DIR");
        if (!p.isEmpty()) return StripSlash(p);
        return QStringLiteral("/tmp/quilba-%1").arg(static_cast<qulonglong>(geteuid()));
    }
    }
    return {};
}

void SetOverride(Kind kind, const QString& path) {
    // An empty path is never stored, which lets OverrideOf use an empty result for "none".
    if (path.isEmpty())
        Overrides().remove(static_cast<int>(kind));
    else
        Overrides().insert(static_cast<int>(kind), path);
}

void ClearOverrides() {
    Overrides().clear();
    g_osMajorOverride = 0;
}

QString OverrideOf(Kind kind) {
    return Overrides().value(static_cast<int>(kind));
}

int OsMajorVersionOverride() {
    return g_osMajorOverride;
}

int OsMajorVersion() {
    if (g_osMajorOverride > 0) return g_osMajorOverride;
    utsname u{};
    if (uname(&u) != 0) return 0;
    // A release such as "6.8.0-generic" gives 6; text that does not start with a plain number
    // before the first dot gives 0.
    return QString::fromLatin1(u.release).section(QLatin1Char('.'), 0, 0).toInt();
}

void SetOsMajorVersionOverride(int major) {
    g_osMajorOverride = major;
}

namespace {
const QLatin1String kRunFolderPrefix("quilba-run-");
} // namespace

QString MakeRunTempFolder(const QString& temp) {
    // mkdtemp needs the six X at the end and overwrites them in place, so this buffer holds the
    // final name afterwards, such as "quilba-run-4321-aB3xYz" for process 4321.
    QByteArray pattern = QFile::encodeName(QDir(temp).filePath(
        kRunFolderPrefix + QString::number(getpid()) + QStringLiteral("-XXXXXX")));
    // mkdtemp makes the folder exclusively, open to this user only.
    if (!mkdtemp(pattern.data())) return QString();
    return QFile::decodeName(pattern);
}

int RemoveStaleRunTempFolders(const QString& temp) {
    // A system's temporary folder may hold many thousand entries: their
    // names are read as the system gives them, and only the run folders'
    // are looked at further.
    std::vector<QString> names;
    // Names are collected before anything is removed, so the folder does not change while it is
    // being read. One that cannot be opened gives no names and a result of 0.
    if (DIR* listing = opendir(QFile::encodeName(temp).constData())) {
        while (const dirent* entry = readdir(listing))
            if (std::strncmp(entry->d_name, kRunFolderPrefix.data(),
                             size_t(kRunFolderPrefix.size())) == 0)
                names.push_back(QFile::decodeName(entry->d_name));
        closedir(listing);
    }
    int removed = 0;
    const QDir folder(temp);
    for (const QString& name : names) {
        // "quilba-run-4321-aB3xYz" leaves "4321-aB3xYz", whose first part is the process id. Names
        // without a positive number there are passed over, as is this run's own folder.
        const QStringList parts = name.mid(kRunFolderPrefix.size()).split(QLatin1Char('-'));
        bool number = false;
        const qlonglong pid = parts.value(0).toLongLong(&number);
        if (!number || pid <= 0 || pid == getpid()) continue;
        // Only this user's folders, and only of a process that is gone.
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // lstat does not follow links, so a symbolic link with a matching name is no directory
        // here and is skipped.
        if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. A refusal for lack of
        // permission also means it is alive, so only ESRCH lets the folder go. If the id has been
        // reused, the folder stays for a later pass.
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        // A folder that could be removed only in part is not counted.
        if (QDir(folder.filePath(name)).removeRecursively()) ++removed;
    }
    return removed;
}

} // namespace SystemFolders

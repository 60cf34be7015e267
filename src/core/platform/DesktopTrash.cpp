#include "DesktopTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sys/stat.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes a folder and every missing folder above it, each for its owner only
// as the trash layout asks; true when the folder is there.
bool MakeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.exists() || info.isSymLink()) return false;
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath() || !MakeFolder(parent)) return false;
    return QDir(parent).mkdir(info.fileName(), kOwnerOnly) || QFileInfo(path).isDir();
}

// The name the n-th file of this name gets in the trash: gone.yan, then
// gone.2.yan, gone.3.yan and so on.
QString TrashName(const QFileInfo& source, int n) {
    if (n == 1) return source.fileName();
    const QString suffix = source.suffix();
    const QString base = source.fileName().chopped(suffix.isEmpty() ? 0 : suffix.size() + 1);
    return suffix.isEmpty() || base.isEmpty()
               ? QStringLiteral("%1.%2").arg(source.fileName()).arg(n)
               : QStringLiteral("%1.%2.%3").arg(base).arg(n).arg(suffix);
}

bool SameDevice(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

} // namespace

QString HomeTrashFolder() {
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
    // Without a home of its own there is no trash: never the root folder
    // or the working folder in its place.
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) return QString();
    return QDir::cleanPath(home + QStringLiteral("/.local/share/Trash"));
}

TTrashResult MoveToTrash(const QString& path, QString* trashed) {
    const QFileInfo source(QFileInfo(path).absoluteFilePath());
    if (!source.exists() && !source.isSymLink()) return TTrashResult::Failed;
    const QString trash = HomeTrashFolder();
    if (trash.isEmpty()) return TTrashResult::NoTrash;
    const QString files = trash + QStringLiteral("/files");
    const QString infos = trash + QStringLiteral("/info");
    if (!MakeFolder(trash) || !MakeFolder(files) || !MakeFolder(infos))
        return TTrashResult::NoTrash;
    // A folder cannot be copied across file systems here; a file can.
    if (source.isDir() && !source.isSymLink() && !SameDevice(source.absoluteFilePath(), files))
        return TTrashResult::NoTrash;

    // The record is made first and exclusively: it claims the name.
    const QByteArray record =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source.absoluteFilePath(), "/") +
        "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
        "\n";
    for (int n = 1; n <= 100000; ++n) {
        const QString name = TrashName(source, n);
        const QString target = files + QLatin1Char('/') + name;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        QFile info(infos + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (info.exists()) continue;
            return TTrashResult::NoTrash;
        }
        const bool written = info.write(record) == record.size() && info.flush();
        info.close();
        // QFile's rename copies a file to another file system and removes it.
        const bool moved = written && (source.isDir() && !source.isSymLink()
                                           ? QDir().rename(source.absoluteFilePath(), target)
                                           : QFile::rename(source.absoluteFilePath(), target));
        if (!moved) {
            info.remove();
            return TTrashResult::Failed;
        }
        if (trashed) *trashed = target;
        return TTrashResult::Moved;
    }
    return TTrashResult::Failed;
}

bool DeleteForGood(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

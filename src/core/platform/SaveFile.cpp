/*
 * Replaces files whole in two ways: by committing a QSaveFile, or by handing out a named file that
 * the caller fills and then passes to ReplaceWithFile.
 */
#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool CommitSaveFile(QSaveFile& file) {
    if (!file.isOpen()) return false;
    if (!file.flush()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file; reports false
        return false;
    }
    return file.commit();
}

QString CreateFileBeside(const QString& path) {
    const QFileInfo target(path);
    // The same folder means the same file system in the ordinary case, which rename needs.
    const QByteArray stem = QFile::encodeName(target.absoluteFilePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            stem + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return QFile::decodeName(name);
        }
        // Only a name already taken is worth another random name; a missing folder or denied
        // access would fail again.
        if (errno != EEXIST) break;
    }
    return QString();
}

bool ReplaceWithFile(const QString& finished, const QString& path) {
    if (::rename(QFile::encodeName(finished).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    QFile::remove(finished);
    return false;
}

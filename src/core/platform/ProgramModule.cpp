/*
 * Finds a module file, loads it and keeps the pointer its entry returned, so that later requests
 * for the same path skip the loading. One mutex guards both the chosen folder and that table.
 * Failures are not kept, so the next request tries again.
 */
#include "ProgramModule.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <map>

namespace {

QMutex& Lock() {
    static QMutex lock;
    return lock;
}

QString& ChosenFolder() {
    static QString folder;
    return folder;
}

// Loaded modules by their full path; they stay loaded for the whole run.
std::map<QString, void*>& Loaded() {
    static std::map<QString, void*> loaded;
    return loaded;
}

} // namespace

QString ProgramModuleFolder() {
    {
        const QMutexLocker locker(&Lock());
        if (!ChosenFolder().isEmpty()) return ChosenFolder();
    }
    // The program's own file, whatever the current folder is.
    static const QString own =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return own;
}

void SetProgramModuleFolder(const QString& folder) {
    const QMutexLocker locker(&Lock());
    ChosenFolder() = folder;
}

void* ProgramModuleInterface(const QString& module, const char* entry, QString& error) {
    // Built before the mutex is taken: ProgramModuleFolder locks the same non-recursive mutex and
    // would deadlock under it.
    const QString path = ProgramModuleFolder() + QLatin1Char('/') + module;
    const QMutexLocker locker(&Lock());
    const auto found = Loaded().find(path);
    if (found != Loaded().end()) return found->second;
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("the module %1 is missing").arg(path);
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    // QLibrary does not unload in its destructor, so the interface outlives this local object.
    QLibrary library(path);
    using Entry = void* (*)();
    const auto get = reinterpret_cast<Entry>(library.resolve(entry));
    // The entry runs with the mutex held, so it must not request a module itself.
    void* offered = get ? get() : nullptr;
    if (!offered) {
        error =
            QStringLiteral("the module %1 cannot be loaded: %2").arg(path, library.errorString());
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    Loaded()[path] = offered;
    return offered;
}

#pragma once
// SANE with its "test" backend as the only scanner, configured in a folder
// of the test's own. SANE keeps the first configuration folder it is given
// for the whole run, so a test program uses one folder throughout.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <dlfcn.h>

namespace sanetest {

// The leak checker names a library only while it is loaded, and SANE
// unloads its backends when it exits: under the sanitizer the test backend
// stays loaded, so that what it leaks is named as its own and listed with
// the other system libraries' leaks.
inline void KeepBackendLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool kept = [] {
        // SANE itself is loaded by the program's scanner module; its folder
        // is found from its own entry.
        void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
        void* init = sane ? dlsym(sane, "sane_init") : nullptr;
        Dl_info info{};
        if (!init || !dladdr(init, &info) || !info.dli_fname) return false;
        QString folder = QFile::decodeName(info.dli_fname);
        folder.truncate(folder.lastIndexOf(QLatin1Char('/')));
        const QByteArray backend = QFile::encodeName(folder + "/sane/libsane-test.so.1");
        return dlopen(backend.constData(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
#endif
}

// Writes the folder's dll.conf naming the test backend alone, without the
// backend's own configuration (its two scanners), and points SANE at the
// folder. Returns the SANE_CONFIG_DIR it replaced.
inline QByteArray UseTestScanner(const QString& folder) {
    KeepBackendLoaded();
    QFile::remove(folder + "/test.conf");
    QFile conf(folder + "/dll.conf");
    if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) conf.write("test\n");
    conf.close();
    const QByteArray previous = qgetenv("SANE_CONFIG_DIR");
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder));
    return previous;
}

} // namespace sanetest

/*
 * Joins a key path and a subkey into one section name and hands the reading and writing to a
 * TIniFile. The root given at construction picks the file and decides whether writes are taken.
 * Accepted writes stay in memory until the destructor saves them.
 */
#include "Registry.h"

#include "IniFile.h"
#include "SystemFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString Normalise(QString key) {
    // Slashes are turned first so that the trimming catches both kinds: "/A/B/" becomes "A\B".
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.startsWith(QLatin1Char('\\'))) key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\'))) key.chop(1);
    return key;
}
} // namespace

TRegistryIniFile::TRegistryIniFile(RegistryRoot root, const QString& keyPath)
    : root_(root), keyPath_(Normalise(keyPath)) {
    const QString path = SystemFolders::Path(root == RegistryRoot::LocalMachine
                                                 ? SystemFolders::Kind::MachineRegistry
                                                 : SystemFolders::Kind::UserRegistry);
    file_ = std::make_unique<TIniFile>(path);
}

TRegistryIniFile::~TRegistryIniFile() {
    if (root_ == RegistryRoot::CurrentUser && file_->Modified()) {
        // The folder may not exist before the first save, and the file cannot be created without
        // it.
        QDir().mkpath(QFileInfo(file_->FileName()).absolutePath());
        file_->UpdateFile();
    }
}

QString TRegistryIniFile::SectionPath(const QString& section) const {
    const QString sub = Normalise(section);
    // An empty section means the key itself; key "A\B" with section "/C/" gives "A\B\C".
    return sub.isEmpty() ? keyPath_ : keyPath_ + QLatin1Char('\\') + sub;
}

QString TRegistryIniFile::ReadString(const QString& section, const QString& ident,
                                     const QString& fallback) const {
    return file_->ReadString(SectionPath(section), ident, fallback);
}

int TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int fallback) const {
    return file_->ReadInteger(SectionPath(section), ident, fallback);
}

bool TRegistryIniFile::WriteString(const QString& section, const QString& ident,
                                   const QString& value) {
    // Refused before TIniFile sees the value, so this class never marks the machine's file as
    // modified.
    if (root_ == RegistryRoot::LocalMachine) return false;
    file_->WriteString(SectionPath(section), ident, value);
    return true;
}

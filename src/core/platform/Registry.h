#pragma once
// The registry stand-in: two initialisation files whose sections are key
// paths ("Software\Drevanic\Quilba\11.0\Directory") and whose keys are the
// values. The machine file is read only and never created; the user file
// takes the user's writes.
#include <QString>
#include <memory>

class TIniFile;

enum class RegistryRoot { LocalMachine, CurrentUser };

// A registry key read like an initialisation file: each section is a subkey
// of the key, each ident a value of that subkey (names without case).
class TRegistryIniFile {
public:
    TRegistryIniFile(RegistryRoot root, const QString& keyPath);
    ~TRegistryIniFile();

    QString ReadString(const QString& section, const QString& ident, const QString& fallback) const;
    int ReadInteger(const QString& section, const QString& ident, int fallback) const;
    // Writes go to the user's file only; false for the machine's.
    bool WriteString(const QString& section, const QString& ident, const QString& value);

private:
    QString SectionPath(const QString& section) const;
    RegistryRoot root_;
    QString keyPath_;
    std::unique_ptr<TIniFile> file_;
};

/*
 * Keeps the list of design files in an ini file and in memory. The front of the vector is the
 * newest entry, and its position there becomes the section number on disk. AddFileHistory and
 * TrimFileHistory change only the vector, so a caller has to pass the result to WriteFileHistory
 * for it to last.
 */
#include "FileHistoryList.h"

#include "IniFile.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {
const QString kSection = QStringLiteral("History");

QString EntrySection(int i) {
    return kSection + QString::number(i);
}
} // namespace

std::vector<tagHistory> ReadFileHistory(const QString& iniPath, int limit) {
    std::vector<tagHistory> entries;
    const TIniFile ini(iniPath);
    // A negative limit counts as 0. With Count 5000 and limit 10 ten sections are read; a negative
    // Count skips the loop and gives an empty list.
    const int count =
        std::min(ini.ReadInteger(kSection, QStringLiteral("Count"), 0), std::max(limit, 0));
    for (int i = 0; i < count; ++i) {
        const QString section = EntrySection(i);
        tagHistory entry;
        entry.DirectoryName = ini.ReadString(section, QStringLiteral("DirectoryName"), QString());
        entry.FileName = ini.ReadString(section, QStringLiteral("FileName"), QString());
        entry.Index = ini.ReadInteger(section, QStringLiteral("Index"), 0);
        // The cast keeps the low 16 bits, so a stored 65560 would be read as 24.
        entry.BytesPerPixel =
            static_cast<uint16_t>(ini.ReadInteger(section, QStringLiteral("BytesPerPixel"), 0));
        entries.push_back(entry);
    }
    return entries;
}

bool WriteFileHistory(const QString& iniPath, const std::vector<tagHistory>& entries) {
    // The result is not looked at here; UpdateSettingsFile below reports whether the write worked.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    TIniFile ini(iniPath);
    ini.WriteInteger(kSection, QStringLiteral("Count"), static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString section = EntrySection(static_cast<int>(i));
        const tagHistory& entry = entries[i];
        ini.WriteString(section, QStringLiteral("DirectoryName"), entry.DirectoryName);
        ini.WriteString(section, QStringLiteral("FileName"), entry.FileName);
        ini.WriteInteger(section, QStringLiteral("Index"), entry.Index);
        ini.WriteInteger(section, QStringLiteral("BytesPerPixel"), entry.BytesPerPixel);
    }
    return UpdateSettingsFile(ini);
}

void AddFileHistory(std::vector<tagHistory>& entries, const tagHistory& entry) {
    // The entry must not be a reference into the same vector, because erasing moves and destroys
    // elements before the insert reads it.
    std::erase_if(entries, [&](const tagHistory& e) { return e.FileName == entry.FileName; });
    entries.insert(entries.begin(), entry);
}

void TrimFileHistory(std::vector<tagHistory>& entries, int maximum) {
    // A negative maximum empties the list. Otherwise resize cuts from the back, where the oldest
    // entries are.
    const size_t keep = static_cast<size_t>(std::max(maximum, 0));
    if (entries.size() > keep) entries.resize(keep);
}

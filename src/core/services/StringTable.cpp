/*
 * Loads the numbered texts of one section into a vector, choosing for each number between the
 * chosen language and English. The parsed files sit in a cache shared by the whole process, so
 * many tables can load from one parse. The two shared tables start empty, and until LoadFromFile
 * has filled the common one, CommonText answers with its caller's English text.
 */
#include "StringTable.h"

#include "Configuration.h"
#include "IniFile.h"

#include <QFile>
#include <QHash>
#include <memory>
#include <mutex>

namespace {
constexpr int kMaxTexts = 65536;

// Every window reads its section from the same two language files: each
// file is parsed once and its parse kept while its bytes stay the same.
struct ParsedLanguageFile {
    QByteArray bytes;
    std::shared_ptr<const TIniFile> ini;
};

// The file is read in full on each call and compared byte by byte, so an edit is noticed at the
// next load and only the parsing is saved. A file that cannot be opened counts as empty bytes.
std::shared_ptr<const TIniFile> LanguageFile(const QString& path) {
    static std::mutex mutex;
    static QHash<QString, ParsedLanguageFile> parsed;
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Held to the end of the function: entry refers into the hash, which an insertion by another
    // thread could move.
    const std::lock_guard<std::mutex> lock(mutex);
    ParsedLanguageFile& entry = parsed[path];
    if (!entry.ini || entry.bytes != bytes) {
        entry.bytes = bytes;
        entry.ini = std::make_shared<const TIniFile>(path);
    }
    // The caller shares ownership, so its parse stays alive even if a later call replaces the
    // cached one.
    return entry.ini;
}

} // namespace

bool TStringTable::LoadFromFile(const QString& folder, const QString& languageName,
                                const QString& section) {
    const QString englishPath = ShippedFile(folder, QStringLiteral("English.lqa"));
    const QString languagePath = ShippedFile(folder, languageName + QStringLiteral(".lqa"));
    const std::shared_ptr<const TIniFile> englishFile = LanguageFile(englishPath);
    const std::shared_ptr<const TIniFile> languageFile =
        languagePath == englishPath ? englishFile : LanguageFile(languagePath);
    const TIniFile& english = *englishFile;
    const TIniFile& language = *languageFile;
    // The chosen language alone sets the length; English texts numbered beyond it are not loaded.
    const int length = language.ReadInteger(section, QStringLiteral("Length"), 0);
    count_ = length;
    texts_.clear();
    // A count beyond any real section is taken as a broken file.
    if (length <= 0 || length > kMaxTexts) {
        count_ = 0;
        return false;
    }
    texts_.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const QString key = QString::number(i);
        QString text = language.ReadString(section, key, QString());
        if (text.isEmpty()) text = english.ReadString(section, key, QString());
        // The two characters backslash and n stand for a line break.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        texts_[static_cast<size_t>(i)] = text;
    }
    return true;
}

QString TStringTable::GetString(int index) const {
    if (index < 0 || index >= count_) return QString();
    return texts_[static_cast<size_t>(index)];
}

TStringTable& MessageTable() {
    static TStringTable table;
    return table;
}

TStringTable& CommonTable() {
    static TStringTable table;
    return table;
}

QString CommonText(int index, const QString& english) {
    const QString text = CommonTable().GetString(index);
    return text.isEmpty() ? english : text;
}

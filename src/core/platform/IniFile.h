#pragma once
// Initialisation files with the Windows rules: case-insensitive sections and
// keys, values trimmed and stripped of one pair of surrounding quotes, no
// escapes, the first of duplicate keys wins, defaults for missing keys. Files
// are read as UTF-16 with a byte-order mark, UTF-8, or the 8-bit code page.
// Writes are kept in memory and written atomically by UpdateFile or when the
// object goes away; a file that was UTF-16 stays UTF-16.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return fileName_; }
    // True when the file existed and was read when the object was made.
    bool FileExisted() const { return existed_; }

    QString ReadString(const QString& section, const QString& ident, const QString& fallback) const;
    int ReadInteger(const QString& section, const QString& ident, int fallback) const;
    double ReadFloat(const QString& section, const QString& ident, double fallback) const;
    bool ReadBool(const QString& section, const QString& ident, bool fallback) const;

    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteFloat(const QString& section, const QString& ident, double value);
    void WriteBool(const QString& section, const QString& ident, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    QStringList ReadSection(const QString& section) const;
    QStringList ReadSections() const;
    QStringList ReadSectionValues(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // Writes pending changes; false when the file could not be written (the
    // old file is then left as it was).
    bool UpdateFile();
    bool Modified() const { return modified_; }

private:
    struct Line {
        QString key;   // empty for comments and blank lines
        QString value; // raw value text, or the whole line for other lines
        bool isEntry = false;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
        QHash<QString, int> index; // lower-case key -> first line
    };
    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

    void Load();
    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& SectionForWrite(const QString& name);
    static void Reindex(Section& section);

    QString fileName_;
    std::vector<Section> sections_; // section 0 holds lines before any header
    QHash<QString, int> sectionIndex_;
    Encoding encoding_ = Encoding::Utf8;
    bool existed_ = false;
    bool modified_ = false;
};

#pragma once
// The texts of one section of the language files, by number. Every window
// owns one; the chosen language's text is taken, else the English one.
#include <QString>
#include <vector>

class TStringTable {
public:
    TStringTable() = default;

    // Reads section from <folder>/<language>.lqa with <folder>/English.lqa as
    // the fallback for empty texts. False, and the table empty, when the
    // language file has no positive "Length" in the section.
    bool LoadFromFile(const QString& folder, const QString& languageName, const QString& section);
    // Text number index, or an empty text outside 0 .. count-1.
    QString GetString(int index) const;
    int count() const { return count_; }

private:
    int count_ = 0;
    std::vector<QString> texts_;
};

// The process-wide tables of the sections "Message" and "Common".
TStringTable& MessageTable();
TStringTable& CommonTable();
// Text number index of "Common", or english while the section has none.
QString CommonText(int index, const QString& english);

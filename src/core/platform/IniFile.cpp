/*
 * Holds an INI file in memory as its lines, grouped by section, so that comments, blank lines and
 * order survive a rewrite. Load fills the sections and builds indexes from lowercased names to
 * positions, which the Read methods follow. The Write and erase methods change the lines and set
 * modified_; the disk is touched only by UpdateFile, which the destructor calls when changes are
 * pending. Since the indexes hold positions, they must be rebuilt whenever lines or sections are
 * inserted in the middle or removed.
 */
#include "IniFile.h"

#include "CodePage.h"
#include "Formats.h"
#include "SaveFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Makes the form used for lookups and comparisons, so " Main " and "main" meet. The spelling in
// the file is kept apart from it.
QString Lower(const QString& s) { return s.trimmed().toLower(); }

// One pair of matching quotes around a value is dropped, as Windows does.
QString Unquote(const QString& raw) {
    const QString v = raw.trimmed();
    // The length test keeps a lone quote from being matched with itself as both ends.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
    // Slot 0 takes the lines before the first header. It must exist before Load, which starts
    // filling there, and it stays out of sectionIndex_, so no lookup by name reaches it.
    sections_.push_back(Section{});
    Load();
}

TIniFile::~TIniFile() {
    // The result is dropped here, so a caller who must know whether the save worked has to call
    // UpdateFile itself.
    if (modified_) UpdateFile();
}

void TIniFile::Load() {
    QFile file(fileName_);
    // A file that cannot be opened is no error: the object just starts without named sections.
    if (fileName_.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    existed_ = true;
    const QByteArray data = file.readAll();
    QString text;
    if (data.startsWith("\xFF\xFE")) {
        encoding_ = Encoding::Utf16Le;
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(data.mid(2));
    } else if (data.startsWith("\xFE\xFF")) {
        encoding_ = Encoding::Utf16Be;
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(data.mid(2));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        encoding_ = Encoding::Utf8Bom;
        text = QString::fromUtf8(data.mid(3));
    } else {
        // Without a byte order mark the data is tried as UTF-8 first, and the code page is used
        // only if that meets invalid bytes.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(data);
        if (utf8.hasError()) text = AnsiToText(data);
        // Text that came through the code page is marked Utf8 as well, so the next save writes it
        // as UTF-8.
        encoding_ = Encoding::Utf8;
    }

    Section* current = &sections_.front();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // A final line break leaves one empty piece after the split. Keeping it would add a blank
        // line at each save, because UpdateFile ends every line with a break.
        if (n == lines.size() - 1 && line.isEmpty()) break;
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // "[Main] note" gives the name Main; without a closing bracket the rest of the line is
            // the name.
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            const QString name = (close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1)).trimmed();
            sections_.push_back(Section{name, {}, {}});
            // The lines that follow go to this section even if its name is a repeat that the index
            // passes over, so they are still written back.
            current = &sections_.back();
            // The first of two sections of the same name is the one read.
            if (!sectionIndex_.contains(Lower(name)))
                sectionIndex_.insert(Lower(name), static_cast<int>(sections_.size() - 1));
            continue;
        }
        Line entry;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Blank lines, lines starting with ";" and lines without "=" are stored whole as
        // non-entries, which keeps them for the rewrite.
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';')) && eq >= 0) {
            entry.isEntry = true;
            entry.key = line.left(eq).trimmed();
            // Only the first "=" divides, so a=b=c has the value b=c. Blanks and quotes stay in
            // the stored value and are removed when it is read.
            entry.value = line.mid(eq + 1);
        } else {
            entry.value = line;
        }
        current->lines.push_back(entry);
        if (entry.isEntry) {
            const QString lower = Lower(entry.key);
            // The first of two equal keys is the one indexed, the same choice Reindex makes.
            if (!current->index.contains(lower))
                current->index.insert(lower, static_cast<int>(current->lines.size() - 1));
        }
    }
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
    const auto it = sectionIndex_.constFind(Lower(name));
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[static_cast<size_t>(*it)];
}

TIniFile::Section* TIniFile::FindSection(const QString& name) {
    const auto it = sectionIndex_.constFind(Lower(name));
    return it == sectionIndex_.constEnd() ? nullptr : &sections_[static_cast<size_t>(*it)];
}

TIniFile::Section& TIniFile::SectionForWrite(const QString& name) {
    if (Section* s = FindSection(name)) return *s;
    sections_.push_back(Section{name.trimmed(), {}, {}});
    // The position is taken after the push, when the new section is the last one.
    sectionIndex_.insert(Lower(name), static_cast<int>(sections_.size() - 1));
    return sections_.back();
}

void TIniFile::Reindex(Section& section) {
    section.index.clear();
    for (size_t i = 0; i < section.lines.size(); ++i) {
        const Line& l = section.lines[i];
        if (!l.isEntry) continue;
        const QString lower = Lower(l.key);
        if (!section.index.contains(lower)) section.index.insert(lower, static_cast<int>(i));
    }
}

// The fallback stands in for a missing section or key only. A key that is present with nothing
// after "=" gives an empty string.
QString TIniFile::ReadString(const QString& section, const QString& ident,
                             const QString& fallback) const {
    const Section* s = FindSection(section);
    if (!s) return fallback;
    const auto it = s->index.constFind(Lower(ident));
    if (it == s->index.constEnd()) return fallback;
    return Unquote(s->lines[static_cast<size_t>(*it)].value);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int fallback) const {
    const QString text = ReadString(section, ident, QString());
    // Unlike ReadString, an empty value counts as missing here. Text that is no integer also gives
    // the fallback, while $1F or 0x1F reads as 31.
    return text.isEmpty() ? fallback : StrToIntDef(text, fallback);
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double fallback) const {
    const QString text = ReadString(section, ident, QString());
    double value = fallback;
    // Either decimal sign is accepted, so 2,5 and 2.5 read alike.
    if (!text.isEmpty() && TextToFloat(text, value)) return value;
    return fallback;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool fallback) const {
    const QString text = ReadString(section, ident, QString()).trimmed();
    if (text.isEmpty()) return fallback;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    // Any other text must be an integer, with nonzero meaning true; a word such as yes gives the
    // fallback.
    int v = 0;
    return TextToInt(text, v) ? v != 0 : fallback;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    Section& s = SectionForWrite(section);
    const QString lower = Lower(ident);
    const auto it = s.index.constFind(lower);
    if (it != s.index.constEnd()) {
        Line& l = s.lines[static_cast<size_t>(*it)];
        // An unchanged value leaves modified_ alone and so causes no save. The comparison is with
        // the raw text, so writing x over a quoted "x" does count as a change.
        if (l.value == value) return;
        l.value = value;
    } else {
        // A new key goes after the section's last entry, before trailing blanks.
        size_t at = s.lines.size();
        while (at > 0 && !s.lines[at - 1].isEntry && s.lines[at - 1].value.trimmed().isEmpty()) --at;
        // For the lines a=1 and a blank one, at comes down to 1 and the new key lands between
        // them. A comment line stops the walk just as an entry does.
        s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at),
                       Line{ident.trimmed(), value, true});
        Reindex(s);
    }
    modified_ = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
    // FormatGeneral keeps at most 15 significant digits, so a double may come back slightly
    // different.
    WriteString(section, ident, FormatGeneral(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

// True for a key with an empty value too, which the typed reads treat as missing.
bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
    const Section* s = FindSection(section);
    return s && s->index.contains(Lower(ident));
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    // Keys come in file order with repeats included, although a lookup finds only the first of
    // them.
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry) keys << l.key;
    return keys;
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    // Starts at 1 to leave out the nameless lines at the top. A repeated section name is listed
    // each time.
    for (size_t i = 1; i < sections_.size(); ++i) names << sections_[i].name;
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
    QStringList values;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (l.isEntry) values << l.key + QLatin1Char('=') + Unquote(l.value);
    return values;
}

void TIniFile::EraseSection(const QString& section) {
    const QString lower = Lower(section);
    bool erased = false;
    // Going backwards keeps an erase from shifting positions still to be visited, and stopping at
    // 1 spares the lines at the top. Every section of the name goes, or a later one would become
    // the one read.
    for (size_t i = sections_.size(); i-- > 1;)
        if (Lower(sections_[i].name) == lower) {
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    if (!erased) return;
    // Sections behind an erased one have moved down, so all positions are worked out again.
    sectionIndex_.clear();
    for (size_t i = 1; i < sections_.size(); ++i) {
        const QString l = Lower(sections_[i].name);
        if (!sectionIndex_.contains(l)) sectionIndex_.insert(l, static_cast<int>(i));
    }
    modified_ = true;
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
    Section* s = FindSection(section);
    if (!s) return;
    const QString lower = Lower(ident);
    const size_t before = s->lines.size();
    // Repeats are removed as well; otherwise Reindex would bring the next one to light and the key
    // would seem to survive.
    std::erase_if(s->lines, [&](const Line& l) { return l.isEntry && Lower(l.key) == lower; });
    // Deleting a key that is not there changes no line count and so triggers no save.
    if (s->lines.size() != before) {
        Reindex(*s);
        modified_ = true;
    }
}

bool TIniFile::UpdateFile() {
    QString text;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // The lines of slot 0 are written without a header. Line ends become CR LF whatever the
        // file had before.
        if (i > 0) text += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Line& l : s.lines)
            text += (l.isEntry ? l.key + QLatin1Char('=') + l.value : l.value) + QLatin1String("\r\n");
    }
    QByteArray data;
    switch (encoding_) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool le = encoding_ == Encoding::Utf16Le;
        // The mark removed by Load is put back, so the next Load recognises the same encoding.
        data.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
        for (QChar c : text) {
            const ushort u = c.unicode();
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            data.append(le ? lo : hi).append(le ? hi : lo);
        }
        break;
    }
    case Encoding::Utf8Bom: data = "\xEF\xBB\xBF" + text.toUtf8(); break;
    case Encoding::Utf8: data = text.toUtf8(); break;
    }
    // QSaveFile gathers the data in a temporary file, so a write that fails leaves the old file as
    // it was.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    if (!CommitSaveFile(file)) return false;
    // Cleared only after the commit, so after a failed save the destructor tries once more.
    modified_ = false;
    existed_ = true;
    return true;
}

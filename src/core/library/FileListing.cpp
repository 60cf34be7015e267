/*
 * Turns a disk folder into the rows of a file list and puts those rows in order. Names are picked
 * by mask first; each name is then opened for its texts and, on request, its thumbnail. Sorting by
 * size or date works from the shown texts alone, parsing the number back out of them, so the
 * formats written by ListSizeText and ListDateText must change together with SizeTextToNumber and
 * DateTextToNumber. No state is kept between calls.
 */
#include "FileListing.h"

#include "CommonTexts.h"
#include "Configuration.h"
#include "ErrorLog.h"
#include "File.h"
#include "Formats.h"
#include "Tputils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

// Enough for the header, the largest palette block and a 24-bit thumbnail.
constexpr qint64 kListHeadBytes = 64 * 1024;

// Cuts at the last dot and keeps it: "a.b.TRL" gives ".TRL". A name without a dot gives an empty
// string, so a mask such as "abc" matches names that have no dot.
QString ExtensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Compares by character code, so "B" goes before "a".
int Ordinal(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

QStringList ScanListFolder(const QString& folder, const QString& mask, const QString& searchText) {
    QStringList names;
    if (folder.isEmpty()) return names;
    const QString extension = ExtensionOf(mask);
    // "*.*" arrives here as ".*", but a bare "*" has no dot and an empty extension, so it has to
    // be tested as a whole mask.
    const bool anyExtension = extension == QLatin1String(".*") || mask == QLatin1String("*");
    // Without QDir::Hidden and QDir::System, dot-files, sockets, pipes and
    // devices are not listed.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile() || entry.isHidden()) continue;
        const QString name = entry.fileName();
        if (!anyExtension &&
            QString::compare(ExtensionOf(name), extension, Qt::CaseInsensitive) != 0)
            continue;
        if (!searchText.isEmpty() && !name.contains(searchText, Qt::CaseSensitive)) continue;
        names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return CompareTextItems(a, b) < 0; });
    return names;
}

// Counts thousands of bytes, not 1024s: 12345 bytes become "12.345KB".
QString ListSizeText(int64_t bytes) {
    const uint32_t low = static_cast<uint32_t>(bytes & 0xFFFFFFFF);
    return FormatGeneral(low * 0.001) + QStringLiteral("KB");
}

QString ListKindText(const QString& name) {
    return ExtensionOf(name).toUpper();
}

// Numbers are not padded with zeros; DateTextToNumber makes up for that when it builds the sort
// key. An invalid time gives an empty text, whose key is 0.
QString ListDateText(const QDateTime& localTime) {
    if (!localTime.isValid()) return QString();
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QStringLiteral("%1-%2-%3  %4:%5")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute());
}

// Takes what stands before the first "K", or the whole text when there is none. Text that is no
// number counts as 0 and sorts with the empty files.
double SizeTextToNumber(const QString& text) {
    const qsizetype k = text.indexOf(QLatin1Char('K'));
    double value = 0;
    if (!TextToFloat((k < 0 ? text : text.left(k)).trimmed(), value)) return 0;
    return value;
}

// Joins the date's parts, each padded to two digits, into one number that orders by time:
// "2009-3-7  9:5" becomes 200903070905. Without the padding, March 7 and November 2 would give
// keys of different lengths. A missing separator gives 0, so undated files go first in ascending
// order.
int64_t DateTextToNumber(const QString& text) {
    QString rest = text;
    QString digits;
    const QString separators[] = {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral(" "),
                                  QStringLiteral(":")};
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = rest.indexOf(separators[i]);
        if (at < 0) return 0;
        const QString part = rest.left(at);
        if (part.size() == 1) digits += QLatin1Char('0');
        digits += part;
        // After the day (i == 2) one more character is skipped, because two blanks stand before
        // the hour; a blank left over would get into the digits.
        rest = rest.mid(at + 1 + (i == 2 ? 1 : 0));
    }
    if (rest.size() < 2) digits += QLatin1Char('0');
    digits += rest;
    bool ok = false;
    const qlonglong value = digits.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

int CompareListItems(const TListItemTexts& a, const TListItemTexts& b, int column, bool ascending) {
    // Descending order swaps the operands instead of negating the result, so the name tie-break in
    // the kind column is reversed as well.
    const TListItemTexts& first = ascending ? a : b;
    const TListItemTexts& second = ascending ? b : a;
    switch (column) {
    case 0:
        return Ordinal(first.Caption, second.Caption);
    case 1: {
        const double difference = SizeTextToNumber(first.Size) - SizeTextToNumber(second.Size);
        // Truncated: sizes less than one KB apart are equal.
        const auto whole = static_cast<int64_t>(difference);
        return whole < 0 ? -1 : whole > 0 ? 1 : 0;
    }
    case 2: {
        const int kinds = Ordinal(first.Kind, second.Kind);
        return kinds != 0 ? kinds : Ordinal(first.Caption, second.Caption);
    }
    case 3: {
        const int64_t x = DateTextToNumber(first.Date), y = DateTextToNumber(second.Date);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default:
        return 0;
    }
}

// Returns early with Listed still false when the file cannot be opened. When no thumbnail is asked
// for, ThumbnailStatus keeps its initial failure code while Unreadable stays false, so the two
// must be read together.
TListedFile ListFile(const QString& folder, const QString& name, int fileKind, bool withThumbnail) {
    TListedFile listed;
    QFile file(JoinPath(folder, name));
    if (!file.open(QIODevice::ReadOnly)) return listed;
    if (withThumbnail && fileKind != 4) {
        TFileInfor entry;
        entry.FileName = name;
        entry.Thumbnail = std::make_unique<QImage>();
        // The head of the file (header, palette, thumbnail) is read at once and
        // parsed in memory: the checked reader asks for the size left before
        // every field, which on a disk file is a system call each time.
        QBuffer head;
        // A 24-bit thumbnail takes 80 x 100 x 3 = 24000 of these 65536 bytes. The data must be set
        // before the buffer is opened, since QBuffer ignores setData while open.
        head.setData(file.read(kListHeadBytes));
        head.open(QIODevice::ReadOnly);
        // Lives to the end of this block, so it covers the second read below too.
        const ErrorLogPause notTheProgramsFault;
        listed.ThumbnailStatus = LoadFromMorvatTag(head, entry, fileKind, &listed.Version);
        // A head larger than any the program writes is read from the file itself.
        if (listed.ThumbnailStatus != 0 && listed.ThumbnailStatus != kMorvatNewerVersion &&
            head.size() < file.size() && file.seek(0))
            listed.ThumbnailStatus = LoadFromMorvatTag(file, entry, fileKind, &listed.Version);
        // A newer version is neither retried nor marked unreadable: the file is listed without a
        // thumbnail. The retry above runs just when the file holds more than the head, as the same
        // bytes would fail again, and it seeks to 0 because reading the head moved the position.
        if (listed.ThumbnailStatus == 0)
            listed.Thumbnail = *entry.Thumbnail;
        else if (listed.ThumbnailStatus != kMorvatNewerVersion)
            listed.Unreadable = true;
    }
    listed.Listed = true;
    listed.Texts.Caption = name;
    listed.Texts.Size = ListSizeText(file.size());
    listed.Texts.Kind = ListKindText(name);
    listed.Texts.Date =
        ListDateText(file.fileTime(QFileDevice::FileModificationTime).toLocalTime());
    return listed;
}

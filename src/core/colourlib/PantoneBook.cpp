/*
 * Opens, searches, lists and rewrites colour books whose records vary in length, so a record is
 * reached by passing over those before it. Open reads the header, checks the count and leaves the
 * reader at record 0; Skip and Read then move forward, and RecordForm, chosen from Version, tells
 * them the layout. The two searches and the single-record rewrite open their own TPantoneBookFile
 * and walk it this way. Writing goes through QSaveFile, so the target is replaced only at the
 * commit.
 */
#include "PantoneBook.h"
#include "BinaryStream.h"
#include "CodePage.h"
#include "SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <cstring>

namespace {

// The fewest bytes a record of each form takes: no texts, no tags.
int64_t SmallestRecord(int form) { return form == kRecordForm2 ? 53 : 9; }

} // namespace

TPantoneBookFile::TPantoneBookFile() = default;
TPantoneBookFile::~TPantoneBookFile() = default;

bool TPantoneBookFile::Open(const QString& path, QIODevice::OpenMode mode) {
    Close();
    Version = 0;
    Count = 0;
    file_.setFileName(path);
    if (!QFileInfo::exists(path) || !file_.open(mode)) return false;
    reader_ = std::make_unique<BinaryReader>(file_);
    int32_t first = reader_->I32();
    // A first value of 7 is itself the count and also leaves Version at 7, which selects form 1. A
    // first value of 501 is the version, selects form 2, and the count follows it.
    int32_t count = first;
    if (reader_->ok() && first >= kPantoneFirstVersion) count = reader_->I32();
    Version = first;
    Count = count;
    // A count the rest of the file cannot hold is a broken book, not a
    // reason to read on.
    if (!reader_->ok() || count < 0 || count > reader_->Remaining() / SmallestRecord(RecordForm())) {
        Close();
        Version = 0;
        Count = 0;
        return false;
    }
    return true;
}

void TPantoneBookFile::Close() {
    // The reader works on file_, so it goes first. Without a reader Skip and Read return false and
    // Pos returns -1.
    reader_.reset();
    if (file_.isOpen()) file_.close();
}

bool TPantoneBookFile::Skip(int64_t records) {
    return reader_ && TColorData::SkipRecords(*reader_, RecordForm(), records);
}

bool TPantoneBookFile::Read(TColorData& record) {
    return reader_ && record.ReadFrom(*reader_, RecordForm());
}

int64_t TPantoneBookFile::Pos() const { return reader_ ? reader_->Pos() : -1; }

QString PantoneTagCaption(uint16_t id) {
    switch (id) {
    case kTagDefaultName: return QStringLiteral("Default Name");
    case kTagBookOrder: return QStringLiteral("PANTONE Book Order");
    case kTagPantoneCode: return QStringLiteral("PANTONE") + QChar(0x00AE) + QStringLiteral(" Color");
    case kTagPantoneColorName: return QStringLiteral("PANTONE Color Name");
    default: return {};
    }
}

QString PantoneTagText(const TColorData& record, uint16_t id) {
    if (id == kTagDefaultName) return record.ColorName.value_or(QString());
    const TAdditionalColorDataTag* tag = record.Tags.GetTag(id);
    if (!tag) return {};
    if (tag->Type == 2) {
        // Bytes after the first zero are not part of the text; a text without a zero is taken
        // whole.
        const qsizetype zero = tag->Data.indexOf('\0');
        return AnsiToText(zero >= 0 ? tag->Data.left(zero) : tag->Data);
    }
    if (tag->Type == 4 && tag->Data.size() >= 4) {
        int32_t v;
        // The number is taken in the machine's byte order and needs no aligned data: on a
        // little-endian machine the bytes 2A 00 00 00 give "42".
        std::memcpy(&v, tag->Data.constData(), 4);
        return QString::number(v);
    }
    return {};
}

std::vector<TPantoneTagChoice> PantoneTagChoices(const TColorData& first, QString* bookTitle) {
    std::vector<TPantoneTagChoice> choices;
    // A record without tags can only be shown by its colour name, so that is the single choice and
    // bookTitle stays untouched.
    if (first.Tags.IsEmpty()) {
        choices.push_back({PantoneTagCaption(kTagDefaultName), kTagDefaultName});
        return choices;
    }
    for (int i = 0; i < first.Tags.Count(); ++i) {
        const uint16_t id = first.Tags.Tag(i).Id;
        const QString caption = PantoneTagCaption(id);
        if (!caption.isEmpty() && id != kTagDefaultName)
            choices.push_back({caption, id});
        else if (id == kTagBookTitle && bookTitle)
            *bookTitle = PantoneTagText(first, id);
    }
    return choices;
}

bool RewritePantoneRecord(const QString& path, int64_t index, const TColorData& colour) {
    TPantoneBookFile book;
    if (!book.Open(path) || index < 0 || index >= book.Count) return false;
    const int form = book.RecordForm();
    TColorData old;
    if (!book.Skip(index)) return false;
    // The old record is read just to find its end: p0 and p1 enclose it, head is the bytes before
    // p0 and tail those from p1 on, header and neighbours copied unchanged.
    const int64_t p0 = book.Pos();
    if (!book.Read(old)) return false;
    const int64_t p1 = book.Pos();
    QFile& in = book.File();
    const int64_t end = in.size();
    if (!in.seek(0)) return false;
    const QByteArray head = in.read(p0);
    if (!in.seek(p1)) return false;
    const QByteArray tail = in.read(end - p1);
    // A short read would cut the book, so both parts must have their full length before anything
    // is written.
    if (head.size() != p0 || tail.size() != end - p1) return false;
    // Closed before the commit puts a new file at the same path; Windows does not replace a file
    // that is held open.
    book.Close();

    TColorData record(colour);
    // The flag has to agree with the optional file name before the record is written.
    if (record.FileName) record.Flags |= kColorHasFileName;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    BinaryWriter writer(out);
    writer.Bytes(head);
    if (!record.WriteTo(writer, form)) {
        out.cancelWriting();
        return false;
    }
    writer.Bytes(tail);
    // A shorter record leaves the old last bytes where no reader looks.
    const int64_t written = writer.Pos();
    // With p0 114, p1 174 and end 500 the tail has 326 bytes. A new record of 53 bytes ends the
    // writing at 493, so the old bytes 493 to 499 are added.
    if (written < end) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly) || !old.seek(written)) {
            out.cancelWriting();
            return false;
        }
        writer.Bytes(old.read(end - written));
    }
    if (!writer.ok()) {
        out.cancelWriting();
        return false;
    }
    return CommitSaveFile(out);
}

int64_t FindPantoneText(const QString& path, const std::vector<uint16_t>& ids,
                        const QString& text, int64_t first, int64_t last, bool backward,
                        TColorData* found) {
    if (text.isEmpty()) return -1;
    TPantoneBookFile book;
    if (!book.Open(path)) return -1;
    first = std::max<int64_t>(first, 0);
    // The range may reach past either end of the book. An empty book makes last -1, which the next
    // test turns into "none".
    last = std::min<int64_t>(last, book.Count - 1);
    if (first > last || !book.Skip(first)) return -1;
    const QString wanted = text.toLower();
    int64_t hit = -1;
    TColorData record;
    for (int64_t i = first; i <= last; ++i) {
        if (!book.Read(record)) break;
        bool contains = false, equal = false;
        for (uint16_t id : ids) {
            const QString t = PantoneTagText(record, id).toLower();
            if (t.contains(wanted)) {
                contains = true;
                if (t == wanted) equal = true;
            }
        }
        if (!contains) continue;
        hit = i;
        if (found) {
            *found = record;
            found->Tags.RemoveTag(kTagReadOnly);
        }
        // The reading runs forward in both directions; backward merely goes on after a hit.
        // Partial hits at 4 and 9 give 4 forward and 9 backward.
        if (equal || !backward) break;
    }
    return hit;
}

int64_t FindPantoneNearest(const QString& path, uint8_t r, uint8_t g, uint8_t b,
                           TColorData* found) {
    TPantoneBookFile book;
    if (!book.Open(path)) return -1;
    // Larger than the distance between two 8-bit colours can be (about 441.7), so the first record
    // read becomes the first hit.
    float best = 2147483648.0f;
    int64_t hit = -1;
    TColorData record;
    for (int64_t i = 0; i < book.Count; ++i) {
        if (!book.Read(record)) break;
        const double dr = record.R() - r, dg = record.G() - g, db = record.B() - b;
        const float d = static_cast<float>(std::sqrt(dr * dr + dg * dg + db * db));
        if (d < best) {
            best = d;
            hit = i;
            if (found) *found = record;
        }
    }
    return hit;
}

QStringList ListPantoneBooks(const QString& folder) {
    QStringList names;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // "Coated.pcl" gives "Coated". The size test keeps a name of four characters or fewer from
    // becoming an empty entry.
    for (const QString& name : files)
        if (name.size() > 4 && name.endsWith(QLatin1String("pcl"), Qt::CaseSensitive))
            names << name.left(name.size() - 4);
    return names;
}

bool WritePantoneBook(const QString& path, const std::vector<TColorData>& records) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    BinaryWriter writer(out);
    // The version must go with the record form: Open derives form 2 from 501, and the count has to
    // match the records that follow.
    writer.I32(kPantoneBookVersion);
    writer.I32(static_cast<int32_t>(records.size()));
    for (const TColorData& record : records)
        if (!record.WriteTo(writer, kRecordForm2)) break;
    if (!writer.ok()) {
        out.cancelWriting();
        return false;
    }
    return CommitSaveFile(out);
}

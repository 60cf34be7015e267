// The product data block: the persistent part of the product sheet at the end
// of the plan block of design and colour files. It has no length of its own;
// its end is known only by reading it through, so a reader that stops early
// or reads too far leaves everything after it (the colour file's palettes)
// out of step. Every count and length is therefore checked against what is
// left before room is made, and a block is taken whole or not at all.
#include "Productdatactype.h"

#include "BinaryStream.h"
#include "CodePage.h"
#include "ErrorLog.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

namespace {

constexpr ErrorCode kReadFailed = 0x40000104;
constexpr ErrorCode kWriteFailed = 0x40000105;

// The smallest stored forms, to bound counts by what is left.
constexpr int64_t kTextSize = 4;                      // a length and no units
constexpr int64_t kYarnLineSize = 12 * kTextSize + 4; // twelve texts and the colour
constexpr int64_t kItemSize = 16;
constexpr int64_t kSpanSize = 12;
// The Peg and Note texts.
constexpr int kMemoTextCount = 2;

// ---------------------------------------------------------------------------
// Writing: every text as a 32-bit count of UTF-16 units and the units.

void WriteText(BinaryWriter& file, const QString& text) {
    if (text.size() > INT32_MAX) file.Fail();
    file.Utf16Text(text);
}

void WriteCount(BinaryWriter& file, size_t count) {
    if (count > size_t(INT32_MAX)) file.Fail();
    file.I32(int32_t(count));
}

void WriteList(BinaryWriter& file, const QStringList& texts) {
    WriteCount(file, size_t(texts.size()));
    for (const QString& text : texts)
        WriteText(file, text);
}

void WriteYarnLine(BinaryWriter& file, const SYarnColorAndUsages& line) {
    WriteText(file, line.Number);
    WriteText(file, line.Name);
    file.I32(line.Color);
    for (const QString& text : line.Texts)
        WriteText(file, text);
    for (const QString* text :
         {&line.Threads, &line.Text7, &line.Percent, &line.Text9, &line.Text10, &line.Text11})
        WriteText(file, *text);
}

void WriteYarnLines(BinaryWriter& file, const TYarnUsageLines& lines) {
    WriteCount(file, lines.size());
    for (const SYarnColorAndUsages& line : lines)
        WriteYarnLine(file, line);
}

void WriteSpans(BinaryWriter& file, const std::vector<RepeatSpan>& spans) {
    WriteCount(file, spans.size());
    for (const RepeatSpan& span : spans) {
        file.I32(span.FirstItem);
        file.I32(span.ItemCount);
        file.I32(span.RepeatCount);
    }
}

// ---------------------------------------------------------------------------
// Reading

// A count of at most limit things of at least size bytes each; the reader
// fails on a negative count, one above the limit or one that cannot fit in
// what is left.
int32_t ReadCount(BinaryReader& file, int64_t size, int64_t limit = INT32_MAX) {
    const int32_t count = file.I32();
    if (!file.ok()) return 0;
    if (count < 0 || count > limit || count > file.Remaining() / size) {
        file.Fail();
        return 0;
    }
    return count;
}

QString UpToNul(QString text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    return text;
}

// A text whose length counts UTF-16 units, or bytes of the system code page
// for the 8-bit texts of older blocks; taken up to its first NUL.
QString ReadText(BinaryReader& file, bool ansi) {
    const int32_t length = file.I32();
    if (!file.ok()) return {};
    if (length < 0) {
        file.Fail();
        return {};
    }
    if (!ansi) return UpToNul(file.Utf16Units(length));
    QByteArray raw = file.Bytes(length);
    if (!file.ok()) return {};
    const qsizetype nul = raw.indexOf('\0');
    if (nul >= 0) raw.truncate(nul);
    return AnsiToText(raw);
}

// A stored list of texts replaces the first texts of the list, which holds
// limit texts at most; a list that is not empty in the file first gets at
// least room blank texts. A list that reads through its first limit texts
// and claims more sets tooLong: such a block cannot belong to the sheet.
bool ReadList(BinaryReader& file, bool ansi, QStringList& texts, qsizetype limit, qsizetype room,
              bool& tooLong) {
    const int32_t count = file.I32();
    if (!file.ok()) return false;
    if (count < 0) {
        file.Fail();
        return false;
    }
    const qsizetype read = std::min<qsizetype>(count, limit);
    if (count != 0)
        while (texts.size() < std::max(read, room))
            texts << QStringLiteral(" ");
    for (qsizetype i = 0; i < read && file.ok(); ++i)
        texts[i] = ReadText(file, ansi);
    if (!file.ok()) return false;
    if (count > limit) {
        tooLong = true;
        file.Fail();
        return false;
    }
    return true;
}

bool ReadList(BinaryReader& file, bool ansi, QStringList& texts, bool& tooLong) {
    return ReadList(file, ansi, texts, texts.size(), 0, tooLong);
}

// The name and the last text were UTF-16 in every version.
bool ReadYarnLine(BinaryReader& file, bool ansi, SYarnColorAndUsages& line) {
    line.Number = ReadText(file, ansi);
    line.Name = ReadText(file, false);
    line.Color = file.I32();
    for (QString& text : line.Texts)
        text = ReadText(file, ansi);
    for (QString* text : {&line.Threads, &line.Text7, &line.Percent, &line.Text9, &line.Text10})
        *text = ReadText(file, ansi);
    line.Text11 = ReadText(file, false);
    return file.ok();
}

bool ReadYarnLines(BinaryReader& file, bool ansi, TYarnUsageLines& lines) {
    const int32_t count = ReadCount(file, kYarnLineSize);
    // Room grows with what is read, not with the stored count.
    for (int32_t i = 0; i < count; ++i) {
        SYarnColorAndUsages line;
        if (!ReadYarnLine(file, ansi, line)) return false;
        lines.push_back(std::move(line));
    }
    return file.ok();
}

bool ReadSpans(BinaryReader& file, std::vector<RepeatSpan>& spans) {
    const int32_t count = ReadCount(file, kSpanSize);
    if (!file.ok()) return false;
    spans.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        RepeatSpan span;
        span.FirstItem = file.I32();
        span.ItemCount = file.I32();
        span.RepeatCount = file.I32();
        spans.push_back(span);
    }
    return file.ok();
}

// A stripe view behind its flag: 0 none, any other value one follows.
bool ReadStripeView(BinaryReader& file, std::unique_ptr<YarnArrangeProductData>& view) {
    const uint8_t flag = file.U8();
    if (!file.ok()) return false;
    if (flag == 0) return true;
    view = std::make_unique<YarnArrangeProductData>();
    if (view->LoadFromFile(file) == 0) return true;
    // A table read to its end whose spans do not fit its columns is left
    // out alone: the sheet keeps its own view and the rest of the block.
    view.reset();
    return file.ok();
}

} // namespace

// ---------------------------------------------------------------------------
// The stripe table

ErrorCode YarnArrangeProductData::SaveToFile(BinaryWriter& file) const {
    // A table that could not be read back is not written.
    if (!IsConsistent()) return kWriteFailed;
    WriteCount(file, Items.size());
    for (const ItemData& item : Items) {
        file.I32(item.YarnCode);
        file.I32(item.YarnCount);
        file.I32(item.Threads);
        WriteText(file, item.Label);
    }
    // The span counts follow even a table without columns, so the reader
    // stays in step with what comes after.
    WriteSpans(file, Repeats);
    WriteSpans(file, NestedRepeats);
    return file.ok() ? 0 : kWriteFailed;
}

ErrorCode YarnArrangeProductData::LoadFromFile(BinaryReader& file) {
    YarnArrangeProductData read;
    const int32_t count = ReadCount(file, kItemSize);
    for (int32_t i = 0; i < count && file.ok(); ++i) {
        ItemData item;
        item.YarnCode = file.I32();
        item.YarnCount = file.I32();
        item.Threads = file.I32();
        // Labels keep every stored unit, NULs included.
        item.Label = file.Utf16Text();
        read.Items.push_back(std::move(item));
    }
    if (!file.ok() || !ReadSpans(file, read.Repeats) || !ReadSpans(file, read.NestedRepeats)) {
        file.Fail();
        return kReadFailed;
    }
    // Read to its end, the file stays readable after a table that is no use.
    if (!read.IsConsistent()) return kReadFailed;
    Items = std::move(read.Items);
    Repeats = std::move(read.Repeats);
    NestedRepeats = std::move(read.NestedRepeats);
    return 0;
}

// ---------------------------------------------------------------------------
// The block

ErrorCode TProductDataCtype::SaveToFile(BinaryWriter& file) const {
    file.I32(kProductDataBlockVersion);
    WriteList(file, TopTexts);
    WriteList(file, PegNoteTexts);
    WriteText(file, DraftText);
    WriteList(file, HeaderTexts);
    WriteYarnLines(file, WarpYarns);
    WriteYarnLines(file, WeftYarns);
    file.I32(WarpTotal);
    file.I32(WeftTotal);
    for (const YarnArrangeProductData* view : {WarpArrange.get(), WeftArrange.get()}) {
        file.U8(view ? 1 : 0);
        if (view && view->SaveToFile(file) != 0) file.Fail();
    }
    if (!file.ok()) {
        QB_LOG(kWriteFailed, "TProductDataCtype::SaveToFile");
        return kWriteFailed;
    }
    return 0;
}

ErrorCode TProductDataCtype::LoadFromFile(BinaryReader& file) {
    const int32_t version = file.I32();
    if (!file.ok() || version < kProductDataOldestVersion || version > kProductDataBlockVersion) {
        file.Fail();
        QB_LOG(kReadFailed, "TProductDataCtype::LoadFromFile");
        return kReadFailed;
    }
    const bool ansi = version < kProductDataBlockVersion;

    // Read into copies; the sheet changes only when the whole block was read.
    QStringList top = TopTexts;
    QStringList pegNote = PegNoteTexts;
    QString draft = DraftText;
    QStringList header = HeaderTexts;
    TYarnUsageLines warpLines;
    TYarnUsageLines weftLines;
    int32_t warpTotal = 0;
    int32_t weftTotal = 0;
    std::unique_ptr<YarnArrangeProductData> warpView;
    std::unique_ptr<YarnArrangeProductData> weftView;

    bool tooLong = false;
    bool ok = ReadList(file, ansi, top, tooLong);
    // A stored Peg or Note text gives an empty sheet room for both.
    ok = ok && ReadList(file, ansi, pegNote, std::max<qsizetype>(kMemoTextCount, pegNote.size()),
                        pegNote.isEmpty() ? kMemoTextCount : 0, tooLong);
    if (ok) {
        // The Draft text was UTF-16 in every version; an empty one keeps the
        // sheet's.
        const int32_t length = file.I32();
        if (file.ok() && length != 0) draft = UpToNul(file.Utf16Units(length));
        ok = file.ok();
    }
    ok = ok && ReadList(file, ansi, header, tooLong) && ReadYarnLines(file, ansi, warpLines) &&
         ReadYarnLines(file, ansi, weftLines);
    if (ok) {
        warpTotal = file.I32();
        weftTotal = file.I32();
        ok = file.ok() && ReadStripeView(file, warpView) && ReadStripeView(file, weftView);
    }
    if (!ok) {
        file.Fail();
        const ErrorCode code = tooLong ? kProductDataListTooLong : kReadFailed;
        QB_LOG(code, "TProductDataCtype::LoadFromFile");
        return code;
    }

    TopTexts = std::move(top);
    PegNoteTexts = std::move(pegNote);
    DraftText = std::move(draft);
    HeaderTexts = std::move(header);
    // Lines the sheet holds already stay in front of the stored ones.
    WarpYarns.insert(WarpYarns.end(), std::make_move_iterator(warpLines.begin()),
                     std::make_move_iterator(warpLines.end()));
    WeftYarns.insert(WeftYarns.end(), std::make_move_iterator(weftLines.begin()),
                     std::make_move_iterator(weftLines.end()));
    WarpTotal = warpTotal;
    WeftTotal = weftTotal;
    if (warpView) WarpArrange = std::move(warpView);
    if (weftView) WeftArrange = std::move(weftView);
    return 0;
}

/*
 * Turns a palette colour into its code text by switching on its flags and asking the matching
 * colour book. The stored page and number normally decide; GetColorBookCode instead searches two
 * of the books by RGB and passes every other kind on to GetColorCode.
 */
#include "ColorCode.h"

#include "CodePage.h"
#include "ColorLibrary.h"
#include "Tclrutil.h"

namespace {

QString PlainCode(const TColorData& c) {
    // Red 255, green 128, blue 0 reads "0-127-255".
    return QStringLiteral("%1-%2-%3").arg(255 - c.R()).arg(255 - c.G()).arg(255 - c.B());
}

QString PantoneLibraryCode(const TColorData& c) {
    const QByteArray* data = c.Tags.GetTagData(kTagPantoneCode);
    if (!data) return QString();
    QByteArray bytes = *data;
    // The text ends at the first zero byte, or at the end of the tag when it has none.
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0) bytes.truncate(end);
    return AnsiToText(bytes);
}

template <class Book>
QString StoredBookCode(const std::unique_ptr<Book>& book, const TColorData& c) {
    return book ? book->CodeTextOf(c.Code, c.Number) : QString();
}

template <class Book>
QString NearestBookCode(const std::unique_ptr<Book>& book, const TColorData& c) {
    if (!book) return QString();
    int page = -1, entry = -1;
    if (book->FindNearest(c.R(), c.G(), c.B(), page, entry)) {
        if (const auto* e = book->GetEntry(page, entry)) return book->CodeText(*e);
    }
    // An empty book finds nothing, so the stored page and number are tried instead.
    return book->CodeTextOf(c.Code, c.Number);
}

} // namespace

QString GetColorCode(const TColorData& color) {
    switch (color.GetFlags()) {
    case ckNormal:
        // The guide's running rows start at 1, which leaves 0 free to mark a colour without a
        // guide place.
        if (color.Code == 0) return PlainCode(color);
        return TPrinterColor::CodeText(color.Code, color.Number);
    case ckPantone1000:
        return StoredBookCode(Pantone1000Book, color);
    case ckPantoneTextile:
        return StoredBookCode(PantoneTextileBook, color);
    case ckQBStandard:
        return StoredBookCode(StandardColorBook, color);
    case ckQBTextile:
        return StoredBookCode(TextileColorBook, color);
    case ckPantoneLibrary:
        return PantoneLibraryCode(color);
    default:
        return color.ColorName.value_or(QString());
    }
}

QString GetColorBookCode(const TColorData& color) {
    switch (color.GetFlags()) {
    case ckQBStandard:
        return NearestBookCode(StandardColorBook, color);
    case ckQBTextile:
        return NearestBookCode(TextileColorBook, color);
    default:
        return GetColorCode(color);
    }
}

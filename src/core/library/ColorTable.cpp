/*
 * Turns a palette colour into the texts a colour table shows, and measures how much of a picture
 * each palette index fills. The low kind bits of Flags choose the wording and the source of the
 * code: the printer guide, one of the process-wide books or the colour's own tag. The user flag
 * then wraps that result with file and colour name. Nothing here changes a colour or a book.
 */
#include "ColorTable.h"

#include "CodePage.h"
#include "ColorLibrary.h"
#include "MorvatBitmap.h"
#include "Tclrutil.h"

#include <cstdint>

namespace {

// For book colours Code holds the page number and Number the entry number. Before CreateColorBooks
// the pointer is null and the code comes out empty.
template <class Book>
QString BookCode(const std::unique_ptr<Book>& book, const TColorData& c) {
    return book ? book->CodeTextOf(c.Code, c.Number) : QString();
}

// Works on a copy, cut at the first zero byte so that nothing behind a terminator reaches the
// text.
QString PantoneTagText(const TColorData& c) {
    const QByteArray* data = c.Tags.GetTagData(kTagPantoneCode);
    if (!data) return QString();
    QByteArray bytes = *data;
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0) bytes.truncate(end);
    return AnsiToText(bytes);
}

} // namespace

QString ColorKindText(const TColorData& color) {
    QString text;
    switch (color.Flags & kColorKindMask) {
    case 0:
        text = color.Code > 0 ? QStringLiteral("Printer Color") : QStringLiteral("Normal Color");
        break;
    case 1:
        text = QStringLiteral("PT 1000 Color");
        break;
    case 2:
        text = QStringLiteral("PT Textile Color");
        break;
    case 3:
        text = QStringLiteral("QB Standard Color");
        break;
    case 4:
        text = QStringLiteral("QB Textile Color");
        break;
    case 5:
        text = QStringLiteral("Pantone Color");
        break;
    case 6:
        text = QStringLiteral("PANTONE\u00AE Color");
        break;
    default:
        break;
    }
    // A kind above 6 has no text, so a user colour of such a kind reads "User ()".
    if (color.Flags & kColorUser) text = QStringLiteral("User (") + text + QLatin1Char(')');
    return text;
}

namespace {

// The code of the colour's guide or book by its kind; empty for a plain
// colour.
QString BookCodeOfKind(const TColorData& color, uint16_t kind) {
    QString code;
    switch (kind) {
    case 0:
        if (color.Code > 0) code = TPrinterColor::CodeText(color.Code, color.Number);
        break;
    case 1:
        code = BookCode(Pantone1000Book, color);
        break;
    case 2:
    case 5:
        code = BookCode(PantoneTextileBook, color);
        break;
    case 3:
        code = BookCode(StandardColorBook, color);
        break;
    case 4:
        code = BookCode(TextileColorBook, color);
        break;
    case 6:
        code = PantoneTagText(color);
        break;
    default:
        break;
    }
    return code;
}

// Each part is the complement of a channel: R 255, G 128, B 0 gives " 0 - 127 - 255".
QString CmyText(const TColorData& color) {
    return QStringLiteral(" %1 - %2 - %3").arg(255 - color.R()).arg(255 - color.G()).arg(255 - color.B());
}

} // namespace

QString ColorTableCode(const TColorData& color) {
    // Only these four flags are cleared; if another bit leaves a value above 6, no code is found.
    const uint16_t kind =
        color.Flags & uint16_t(~(kColorHasName | kColorHasFileName | kColorUser | kColorProtected));
    QString code = BookCodeOfKind(color, kind);
    if (color.Flags & kColorUser)
        code = QStringLiteral("%1 - %2:(%3)")
                   .arg(color.FileName.value_or(QString()), color.ColorName.value_or(QString()),
                        code);
    return code;
}

QString ChartStatusText(const TColorData& color, int index) {
    const uint16_t kind = color.Flags & kColorKindMask;
    QString kindText, code;
    if (color.Flags & kColorUser) {
        kindText = QStringLiteral("User Color");
        const QString file = color.FileName.value_or(QString());
        const QString name = color.ColorName.value_or(QString());
        code = kind == 0 && color.Code == 0
                   ? QStringLiteral("%1 - %2 ").arg(file, name)
                   : QStringLiteral("%1 - %2:(%3)").arg(file, name, BookCodeOfKind(color, kind));
    } else {
        kindText = ColorKindText(color);
        code = BookCodeOfKind(color, kind);
        // Textile kinds fall back to CMY when their book yields no code; other book kinds stay
        // empty.
        if ((kind == 0 && color.Code == 0) || ((kind == 2 || kind == 5) && code.isEmpty()))
            code = CmyText(color);
    }
    // Both texts go in with one call, so a "%1" inside a user's file name is not replaced.
    return QStringLiteral(" %1 : (%2) : %3").arg(index - 1).arg(kindText, code);
}

ErrorCode CountPixelShares(TMorvatBitmap& bitmap, std::array<double, 256>& shares) {
    shares.fill(0.0);
    if (bitmap.BitsPerPixel != 8 || !bitmap.HasPixels()) return 0;
    std::array<int64_t, 256> counts{};
    if (!bitmap.BeginAccess()) return 0x40000010;
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        const uint8_t* row = bitmap.GetRow(y);
        if (!row) continue;
        for (int32_t x = 0; x < bitmap.Width; ++x) ++counts[row[x]];
    }
    bitmap.EndAccess();
    // Dividing by the pixels counted, not width times height, leaves skipped rows out: counts 3
    // and 1 give 75 and 25.
    int64_t total = 0;
    for (int64_t c : counts) total += c;
    if (total > 0)
        for (size_t i = 0; i < counts.size(); ++i) shares[i] = double(counts[i]) * 100.0 / total;
    return 0;
}

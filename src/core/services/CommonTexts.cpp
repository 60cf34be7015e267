/*
 * Turns grid gaps and file names into the short texts shown in windows, reads gap texts back, and
 * orders list items. FormatGridGap and ParseGridGap form a pair that must agree on unit names and
 * separators; gaps are written with two decimals, so finer digits do not survive the round trip.
 * No state is shared, so the functions can be called in any order.
 */
#include "CommonTexts.h"

#include "Formats.h"

#include <QStringList>
#include <algorithm>

namespace {

const char* GridGapUnitName(uint8_t unit) {
    switch (unit) {
    case kGridGapDot:
        return "Dot";
    case kGridGapInch:
        return "Inch";
    case kGridGapCm:
        return "Cm";
    default:
        return nullptr;
    }
}

// The leading decimal number of a piece ("12.5abc" reads 12.5), 0 without one.
double LeadingNumber(const QString& piece) {
    int end = 0;
    const int n = static_cast<int>(piece.size());
    if (end < n && (piece[end] == QLatin1Char('-') || piece[end] == QLatin1Char('+'))) ++end;
    bool digits = false;
    while (end < n && piece[end].isDigit() && piece[end].unicode() < 128) {
        ++end;
        digits = true;
    }
    // A comma counts as a decimal mark like the dot, and digits on one side are enough, so ".5"
    // still reaches TextToFloat.
    if (end < n && (piece[end] == QLatin1Char('.') || piece[end] == QLatin1Char(','))) {
        ++end;
        while (end < n && piece[end].isDigit() && piece[end].unicode() < 128) {
            ++end;
            digits = true;
        }
    }
    double value = 0.0;
    if (!digits || !TextToFloat(piece.left(end), value)) return 0.0;
    return value;
}

} // namespace

QString FormatGridGap(uint8_t unit, double xGap, double yGap) {
    const char* name = GridGapUnitName(unit);
    if (!name) return QString();
    return QString::fromLatin1(name) + QStringLiteral(") ") + FormatFixed(xGap, 2) +
           QStringLiteral(" x ") + FormatFixed(yGap, 2);
}

void ParseGridGap(const QString& text, uint8_t& unit, double& xGap, double& yGap) {
    QStringList pieces;
    QString current;
    for (const QChar c : text) {
        // "Inch) 0.25 x 0.50" splits into "Inch", "0.25" and "0.50". Runs of separators add no
        // empty pieces, which keeps the gaps at indexes 1 and 2.
        if (c == QLatin1Char(')') || c == QLatin1Char('x') || c == QLatin1Char(' ')) {
            if (!current.isEmpty()) pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) pieces << current;

    unit = kGridGapDot;
    if (!pieces.isEmpty()) {
        if (pieces[0] == QLatin1String("Cm"))
            unit = kGridGapCm;
        else if (pieces[0] == QLatin1String("Inch"))
            unit = kGridGapInch;
    }
    xGap = pieces.size() > 1 ? LeadingNumber(pieces[1]) : 0.0;
    yGap = pieces.size() > 2 ? LeadingNumber(pieces[2]) : 0.0;
}

QString AppendExtension(const QString& path, const QString& extension) {
    // Without a separator both searches give -1, so mid(0) takes the whole path.
    const auto slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    // With ".bmp", "a.BMP" is kept, while a file named just ".bmp" becomes ".bmp.bmp".
    if (name.size() > 4 && name.right(4).compare(extension, Qt::CaseInsensitive) == 0) return name;
    return name + extension;
}

int CompareTextItems(const QString& a, const QString& b) {
    const auto fold = [](QChar c) -> int {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') ? u - (u'a' - u'A') : u;
    };
    const auto n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = fold(a[i]) - fold(b[i]);
        if (d != 0) return d;
    }
    // Equal up to the shorter length, the shorter text sorts first: "ab" against "ABC" gives -1.
    return static_cast<int>(a.size() - b.size());
}

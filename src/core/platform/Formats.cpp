#include "Formats.h"

#include <charconv>
#include <cmath>

// The texts do not depend on the user's locale: std::to_chars always writes
// "." and rounds the exact binary value at the last digit shown.
QString FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

namespace {

// The digits of a decimal text without trailing zeros (and without a point
// left at its end).
QString TrimFraction(QString text) {
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

} // namespace

// The shortest form with at most 15 significant digits: fixed notation from
// 0.0001 up to 15 digits before the point, else a mantissa and "E" with the
// exponent's own digits ("1E-5", "1.5E20").
QString FormatGeneral(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const QString scientific = QString::fromLatin1(buffer, int(result.ptr - buffer));
    const int e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(e + 1).toInt();
    if (exponent < -4 || exponent >= 15)
        return TrimFraction(scientific.left(e)) + QLatin1Char('E') + QString::number(exponent);
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                           14 - exponent);
    return TrimFraction(QString::fromLatin1(buffer, int(result.ptr - buffer)));
}

double RoundTo(double value, int digit) {
    const double factor = std::pow(10.0, digit);
    return std::nearbyint(value / factor) * factor;
}

int64_t RoundHalfEven(double value) {
    return static_cast<int64_t>(std::nearbyint(value));
}

bool TextToFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return false;
    value = v;
    return true;
}

bool TextToInt(const QString& text, int& value) {
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toInt(&ok, 16);
    else v = t.toInt(&ok, 10);
    if (!ok) return false;
    value = v;
    return true;
}

int StrToIntDef(const QString& text, int fallback) {
    int v = 0;
    return TextToInt(text, v) ? v : fallback;
}

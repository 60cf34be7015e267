/*
 * Judges typed keys for a numeric edit and reads, checks, rounds and formats its values, keeping
 * no state between calls. KeyAccepted parses the text around the caret with ReadWhole or
 * ReadNumber, counting unreadable text as 0. In decimal mode it hands a typed 0 to AllowZeroInput.
 */
#include "NumEditRules.h"

#include "Formats.h"

namespace NumEditRules {

namespace {
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

bool ReadWhole(const QString& text, int& value) {
    return TextToInt(text, value);
}

bool ReadNumber(const QString& text, double& value) {
    return TextToFloat(text, value);
}

bool AllowZeroInput(const QString& rest, int caret) {
    if (rest.isEmpty()) return true;
    if (rest.startsWith(QLatin1Char('-'))) {
        if (rest == QLatin1String("-") || caret > 2) return true;
        if (rest.contains(QLatin1Char('.'))) return false;
        return rest.size() < 2 || rest[1] != QLatin1Char('0');
    }
    // Behind "0." another 0 is a decimal digit: "0.5" at caret 2 becomes "0.05", while caret 1
    // would give "00.5".
    if (rest.startsWith(QLatin1Char('0'))) return caret > 1;
    return true;
}

bool KeyAccepted(QChar key, const QString& rest, int caret, bool integerOnly) {
    if (key == kBackspace) return true;
    if (integerOnly) {
        int v = 0;
        if (!ReadWhole(rest, v)) v = 0;
        if (IsDigit(key)) {
            if (key != QLatin1Char('0')) return true;
            // No leading zeros: 50 refuses a 0 at caret 0, and -5 refuses it on either side of the
            // minus.
            if (v > 0 && caret == 0) return false;
            if (v < 0 && (caret == 0 || caret == 1)) return false;
            return v != 0;
        }
        if (key == QLatin1Char('-')) return caret == 0 && v >= 0;
        return false;
    }
    double number = 0.0;
    if (!ReadNumber(rest, number)) number = 0.0;
    const float v = static_cast<float>(number);
    if (IsDigit(key) || key == QLatin1Char('.')) {
        if (key == QLatin1Char('.') && !rest.isEmpty() && rest.contains(QLatin1Char('.')))
            return false;
        if (key == QLatin1Char('0') && !AllowZeroInput(rest, caret)) return false;
        return true;
    }
    if (key == QLatin1Char('-')) return caret == 0 && v >= 0;
    return false;
}

bool AllowData(const QString& text, bool integerOnly, int decimals) {
    if (integerOnly || decimals == 0) return true;
    // In "1.25" the point is at 1, so 4 - 1 - 1 = 2 digits are held against decimals.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 || text.size() - point - 1 <= decimals;
}

double RoundValue(double value, int decimals) {
    // RoundTo takes a power of ten, so 2 decimals become -2.
    return RoundTo(value, -decimals);
}

QString ValueText(double value) {
    return FormatGeneral(value);
}

} // namespace NumEditRules

/*
 * Maps status codes to message texts and shows them in dialogs. ShowErrorMessage gets its text
 * through GetErrorMessage, which looks up the table index with ErrorMessageIndex, and picks the
 * kind of dialog from the code's top two bits. Range warnings go their own way: RangeMessage fills
 * a template with the field and its limits, and ShowRangeMessage displays it.
 */
#include "ErrorCode.h"

#include "StringTable.h"

#include <cerrno>
#include <cstring>

// Codes are matched whole, severity bits included, so 0x40000010 gives 21 but 0x80000010 gives 54.
// A new code needs its own case here, or users see "Undefined Error".
int ErrorMessageIndex(ErrorCode code) {
    switch (code) {
    case 0x40000010: return 21;
    case 0x40000011: return 22;
    case 0x40000012: return 23;
    case 0x40000020: return 24;
    case 0x40000100: return 34;
    case 0x40000101: return 25;
    case 0x40000102: return 40;
    case 0x40000103: return 26;
    case 0x40000104: return 29;
    case 0x40000105: return 30;
    case 0x40000106: return 120;
    case 0x40000180: return 50;
    case 0x40000181: return 51;
    case 0x40000200: return 31;
    case 0x40000300: return 32;
    case 0x40000400: return 35;
    case 0x40000401: return 36;
    case 0x40000402: return 37;
    case 0x40000500: return 53;
    case 0x40000600: return 52;
    case 0x40000601: return 61;
    case 0x40000602: return 100;
    case 0x80000001: return 27;
    case 0x80000002: return 41;
    case 0x80000003: return 42;
    case 0x80000004: return 4;
    case 0x80000005: return 43;
    case 0x80000006: return 44;
    case 0x80000007: return 46;
    case 0x80000008: return 47;
    case 0x80000009: return 49;
    case 0x80000010: return 54;
    case 0x80000011: return 55;
    case 0x80000012: return 57;
    case 0x80000013: return 59;
    case 0x80000014: return 62;
    case 0x80000015: return 63;
    case 0x80000016: return 64;
    case 0x80000017: return 66;
    case 0x80000018: return 83;
    case 0x80000019: return 84;
    case 0x80000020: return 85;
    case 0xC0000001: return 28;
    case 0xC0000002: return 9;
    case 0xC0000003: return 65;
    case 0xC0000010: return 33;
    case 0xC0000011: return 45;
    case 0xC0000012: return 56;
    case 0xC0000013: return 60;
    case 0xC0000014: return 71;
    case 0xC0000016: return 90;
    case 0xC0000017: return 101;
    default: return -1;
    }
}

QString GetErrorMessage(ErrorCode code) {
    // This code takes its text from errno, so call this before another library call can overwrite
    // errno. It has no table index.
    if (code == 0x40000001) return QString::fromLocal8Bit(std::strerror(errno));
    const int index = ErrorMessageIndex(code);
    if (index < 0) return QStringLiteral("Undefined Error");
    return MessageTable().GetString(index);
}

int ShowErrorMessage(ErrorCode code, TMsgDlgButtons buttons, const QString* extraText) {
    const QString text = GetErrorMessage(code);
    TMsgDlgType type;
    // The mask keeps bits 31 and 30: 0x80000002 becomes 0x80000000, a warning.
    switch (code & 0xC0000000u) {
    case 0x40000000u: type = mtError; break;
    case 0x80000000u: type = mtWarning; break;
    case 0xC0000000u: type = mtInformation; break;
    default: return 0;
    }
    const QString message = extraText ? text + QLatin1Char('\n') + *extraText : text;
    return MessageDlg(message, type, buttons);
}

QString RangeMessage(const QString& field, const QString& lowest, const QString& highest) {
    QString text = MessageTable().GetString(140);
    // The built-in text steps in when the table has no entry, so the limits are still shown.
    if (text.isEmpty()) text = QStringLiteral("%1 must be between %2 and %3.");
    // A caption's accelerator mark and closing colon are no part of its name.
    QString name = field;
    name.remove(QLatin1Char('&'));
    // Blanks and colons are stripped in any mix from the end: "&Width :" ends up as "Width".
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // The three-argument arg replaces all markers in one pass, so a "%2" inside the field name is
    // left as it is.
    return text.arg(name, lowest, highest);
}

int ShowRangeMessage(const QString& field, const QString& lowest, const QString& highest) {
    return MessageDlg(RangeMessage(field, lowest, highest), mtWarning, mbOK);
}

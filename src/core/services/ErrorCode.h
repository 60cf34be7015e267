#pragma once
// Status codes: every fallible routine returns one, 0 for success. Bits 31
// and 30 hold the severity (01 error, 10 warning, 11 information, 00 none).
// The routine that fails writes one error-log record and returns the code;
// the command at the top shows it.
#include "Prompter.h"

#include <QString>
#include <cstdint>

using ErrorCode = uint32_t;

// The text of a code from the "Message" table, or "Undefined Error".
QString GetErrorMessage(ErrorCode code);
// Index of a code's text in the "Message" table; -1 for codes without one.
int ErrorMessageIndex(ErrorCode code);
// Shows a code in a dialog of its severity's kind; an extra text follows the
// code's text after a line feed. Returns the modal result, 0 when a code of
// severity 00 shows nothing.
int ShowErrorMessage(ErrorCode code, TMsgDlgButtons buttons, const QString* extraText = nullptr);
inline int ShowErrorMessage(ErrorCode code) {
    return ShowErrorMessage(code, mbOK, nullptr);
}

// The warning of a value outside its range (code 0x80000002), naming the
// field by its caption and the range it takes.
QString RangeMessage(const QString& field, const QString& lowest, const QString& highest);
int ShowRangeMessage(const QString& field, const QString& lowest, const QString& highest);

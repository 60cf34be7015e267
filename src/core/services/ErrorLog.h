#pragma once
// The error log: one UTF-16 text record per failure, appended to the log of
// the current design in the "Exception" folder of the configuration folder.
#include "ErrorCode.h"

#include <QString>
#include <QStringList>

// What the log knows of the designs: the user interface installs a source;
// without one the records go to "NotMainForm.log" and name no design.
class ErrorLogDesignSource {
public:
    virtual ~ErrorLogDesignSource() = default;
    // The current design's file name with extension, empty when none.
    virtual QString CurrentDesignFileName() const = 0;
    // The "MainImage:" block of the current design, or nothing.
    virtual QStringList CurrentDesignLines() const = 0;
    // The canvas blocks of every open design, one after the other.
    virtual QStringList OpenDesignLines() const = 0;
};
void SetErrorLogDesignSource(const ErrorLogDesignSource* source);

// Facts of the display and the printers, given by the user interface.
class ErrorLogSystemSource {
public:
    virtual ~ErrorLogSystemSource() = default;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual int ScreenBitsPerPixel() const = 0;
    // Printer name, driver and port separated by commas; empty when none.
    virtual QString DefaultPrinter() const = 0;
};
void SetErrorLogSystemSource(const ErrorLogSystemSource* source);

// Appends one record for a code raised in function at sourceFile:line.
// True when the whole record was written; callers need not look.
bool WriteErrorLog(ErrorCode code, const char* sourceFile, const char* function, int line);

// While one lives, WriteErrorLog writes nothing on this thread: for reads
// that are tried again another way, whose failed tries are not failures.
class ErrorLogPause {
public:
    ErrorLogPause();
    ~ErrorLogPause();
    ErrorLogPause(const ErrorLogPause&) = delete;
    ErrorLogPause& operator=(const ErrorLogPause&) = delete;
};

// Appends a record of type EXCEPTION with the sender text, the address and
// the exception's message.
bool WriteExceptionLog(const QString& senderText, quintptr address, const QString& message);

// The log folder and the file the next record goes to.
// The program file's version, four numbers ("11.0.0.0"), and its name.
QString ProgramFileVersion();
QString ProgramFileName();

QString ErrorLogFolder();
QString ErrorLogFilePath();
// A design name made safe to be a file name inside the log folder.
QString SafeLogFileName(const QString& designFileName);

namespace ErrorLogDetail {
constexpr const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}
} // namespace ErrorLogDetail

// Writes the record of a raised code at the calling line:
//   QB_LOG(0x40000104, "TPlan::LoadFromFile");
#define QB_LOG(code, function)                                                                     \
    WriteErrorLog((code), ErrorLogDetail::BaseName(__FILE__), (function), __LINE__)

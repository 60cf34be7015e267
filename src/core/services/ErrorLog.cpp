/*
 * Appends failure records to log files in a folder below ConfigDir, one file for each design name
 * within set limits. WriteErrorLog and WriteExceptionLog both start from PartOneHead, add their
 * own details and hand the text to WriteRecord, which writes it and then adds the open designs and
 * the system report. Facts about designs and monitors or printers come from two registered
 * sources, and the design source also decides the file name. LoadConfiguration has to run first,
 * since the folder depends on ConfigDir.
 */
#include "ErrorLog.h"

#include "Configuration.h"
#include "SystemReport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ProgramFileName() {
    // applicationFilePath needs a QCoreApplication, so a failure before it exists gets the fixed
    // name.
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("quilba-trelin");
}

QString ProgramFileVersion() {
    const QString version = VersionText.isEmpty() ? QStringLiteral("11.0") : VersionText;
    return version + QStringLiteral(".0.0");
}

namespace {

// Plain pointers that are not owned here: a source must outlive its registration or be replaced
// with null first. The design source may be null, which leaves out its lines.
const ErrorLogDesignSource* g_designSource = nullptr;
const ErrorLogSystemSource* g_systemSource = nullptr;
// Counted for each thread, so a pause silences the thread that made it and others go on logging.
thread_local int g_pauses = 0;

const QString kCrLf = QStringLiteral("\r\n");
const QString kEquals = QString(75, QLatin1Char('='));
const QString kDashes = QString(75, QLatin1Char('-'));

void Append(QString& buffer, const QString& line) {
    buffer += line + kCrLf;
}
void Append(QString& buffer, const QStringList& lines) {
    for (const QString& l : lines)
        Append(buffer, l);
}

// The version information the program carries, key by key; keys without a
// value are left out.
QStringList VersionLines() {
    const QString version = VersionText.isEmpty() ? QStringLiteral("11.0") : VersionText;
    const std::pair<const char*, QString> keys[] = {
        {"CompanyName", QStringLiteral("Drevanic")},
        {"FileDescription", QStringLiteral("Quilba Design CAD System - Trelin")},
        {"FileVersion", ProgramFileVersion()},
        {"InternalName", QStringLiteral("Trelin")},
        {"LegalCopyright", QStringLiteral("Copyright (C) Drevanic")},
        {"LegalTradeMarks", QString()},
        {"OriginalFileName", ProgramFileName()},
        {"ProductName", QStringLiteral("Quilba Design CAD System")},
        {"ProductVersion", version},
        {"Comments", QString()},
    };
    QStringList lines;
    // The two keys with empty texts above are dropped here, so filling one in is enough to make it
    // appear.
    for (const auto& [key, value] : keys)
        if (!value.isEmpty()) lines << QLatin1String(key) + QStringLiteral(" : ") + value;
    return lines;
}

QString TypeText(ErrorCode code) {
    // The top two bits hold the severity; 0xC0000001 gives INFORMATION, and 0 gives NONE.
    switch (code & 0xC0000000u) {
    case 0x40000000u:
        return QStringLiteral("ERROR");
    case 0x80000000u:
        return QStringLiteral("WARNING");
    case 0xC0000000u:
        return QStringLiteral("INFORMATION");
    default:
        return QStringLiteral("NONE");
    }
}

// Part one up to the type line: heading, version and the current design.
QString PartOneHead() {
    QString buffer;
    Append(buffer, QStringLiteral("[ ") + ProgramFileName() + QLatin1Char(' ') +
                       (VersionText.isEmpty() ? QStringLiteral("11.0") : VersionText) +
                       QStringLiteral(" ]"));
    Append(buffer, QString());
    Append(buffer, kEquals);
    Append(buffer, VersionLines());
    Append(buffer, kEquals);
    if (g_designSource) Append(buffer, g_designSource->CurrentDesignLines());
    Append(buffer, kDashes);
    return buffer;
}

QString TimeLine() {
    const QDateTime now = QDateTime::currentDateTimeUtc().toLocalTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Numbers are not padded, so a time can read "2024-3-7 9:5:2". The arguments are integers, so
    // chained calls cannot disturb later markers.
    return QStringLiteral("Time     : %1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

// Writes the low byte first whatever the machine's byte order, to agree with the FF FE mark: "A"
// becomes 41 00.
QByteArray Utf16(const QString& text) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i] = char(u & 0xFF);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

// Writes the mark, part one, then part two; part two needs the process list.
// The error logs stay bounded however often something fails: a log that
// has reached kMaxErrorLogBytes takes no more records, and once the folder
// holds kMaxErrorLogFiles logs the records of any further design go to
// "NotMainForm.log".
constexpr int kMaxErrorLogFiles = 32;
constexpr qint64 kMaxErrorLogBytes = 512 * 1024;

// The log the next record goes to within the caps; empty when it is full.
QString BoundedLogFilePath() {
    QString path = ErrorLogFilePath();
    if (!QFileInfo::exists(path)) {
        // Hidden files are counted as well, since a design name that starts with a dot gives a
        // hidden log on Unix.
        const QStringList logs =
            QDir(ErrorLogFolder()).entryList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden);
        if (logs.size() >= kMaxErrorLogFiles)
            path = JoinPath(ErrorLogFolder(), QStringLiteral("NotMainForm.log"));
    }
    // A file that does not exist has size 0 and passes. The size is tested before writing, so the
    // last record accepted may carry a log past 524288 bytes.
    if (QFileInfo(path).size() >= kMaxErrorLogBytes) return QString();
    return path;
}

bool WriteRecord(const QString& partOne) {
    // The result is not tested because mkdir also fails when the folder is there already; a folder
    // that is really missing shows up when the file is opened.
    QDir().mkdir(ErrorLogFolder());
    const QString path = BoundedLogFilePath();
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    // The mark is written for each record, so a log with several records also holds marks in its
    // middle. The explicit length 2 states that the closing zero is not part of it.
    QByteArray head("\xFF\xFE", 2);
    head += Utf16(partOne);
    // Part one goes out before the system report is gathered, so the cause of the failure is kept
    // even if the report cannot be completed.
    if (file.write(head) != head.size()) return false;

    QString partTwo;
    Append(partTwo, QStringLiteral("Canvas Information:"));
    if (g_designSource) Append(partTwo, g_designSource->OpenDesignLines());
    Append(partTwo, SystemReport::OperatingSystemLines());
    Append(partTwo, SystemReport::CpuLines());
    Append(partTwo, SystemReport::MemoryLines());
    Append(partTwo, SystemReport::DiskLines());
    Append(partTwo, SystemReport::MonitorLines(g_systemSource));
    Append(partTwo, SystemReport::PrinterLines(g_systemSource));
    QStringList processes;
    // Without a process list the record ends after part one and the caller gets false; the lines
    // collected so far are dropped.
    if (!SystemReport::ProcessLines(processes)) return false;
    Append(partTwo, processes);
    Append(partTwo, kEquals);
    const QByteArray tail = Utf16(partTwo);
    return file.write(tail) == tail.size();
}

} // namespace

void SetErrorLogDesignSource(const ErrorLogDesignSource* source) {
    g_designSource = source;
}
void SetErrorLogSystemSource(const ErrorLogSystemSource* source) {
    g_systemSource = source;
}

QString ErrorLogFolder() {
    return JoinPath(ConfigDir, QStringLiteral("Exception"));
}

QString SafeLogFileName(const QString& designFileName) {
    QString name;
    for (QChar c : designFileName) {
        // Separators, colons and control characters become "_", so "a:b/c" gives "a_b_c" and the
        // name cannot point into another folder.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 ||
            c == QLatin1Char(':'))
            name += QLatin1Char('_');
        else
            name += c;
    }
    name = name.trimmed();
    // Names made only of dots would leave the folder.
    bool onlyDots = true;
    for (QChar c : name)
        if (c != QLatin1Char('.')) onlyDots = false;
    // An empty result tells ErrorLogFilePath to use "NotMainForm.log".
    if (name.isEmpty() || onlyDots) return QString();
    // The cut leaves room for ".log", giving at most 204 characters.
    return name.left(200);
}

QString ErrorLogFilePath() {
    QString name;
    if (g_designSource) name = SafeLogFileName(g_designSource->CurrentDesignFileName());
    // The design's own extension stays, so "a.bmp" is logged in "a.bmp.log".
    name = name.isEmpty() ? QStringLiteral("NotMainForm.log") : name + QStringLiteral(".log");
    return JoinPath(ErrorLogFolder(), name);
}

ErrorLogPause::ErrorLogPause() {
    // A counter instead of a flag lets pauses nest; logging resumes when the outermost one ends.
    ++g_pauses;
}
ErrorLogPause::~ErrorLogPause() {
    --g_pauses;
}

bool WriteErrorLog(ErrorCode code, const char* sourceFile, const char* function, int line) {
    // A paused call reports success, so callers do not take the skipped record for a failed write.
    if (g_pauses > 0) return true;
    QString partOne = PartOneHead();
    Append(partOne, QStringLiteral("Type     : ") + TypeText(code));
    Append(partOne, TimeLine());
    Append(partOne,
           QStringLiteral("File     : ") + QString::fromUtf8(sourceFile ? sourceFile : ""));
    Append(partOne, QStringLiteral("Function : ") + QString::fromUtf8(function ? function : ""));
    Append(partOne, QStringLiteral("Line     : %1").arg(line));
    Append(partOne, QStringLiteral("Message  : "));
    return WriteRecord(partOne);
}

// The pause counter is not consulted here, so exceptions are recorded even during a pause.
bool WriteExceptionLog(const QString& senderText, quintptr address, const QString& message) {
    QString partOne = PartOneHead();
    Append(partOne, QStringLiteral("Type     : EXCEPTION"));
    Append(partOne, TimeLine());
    Append(partOne, senderText);
    // The address is padded to at least eight hex digits, and longer ones keep all their digits:
    // 0x1a2b is written as "0x00001A2B". toUpper covers the digits alone, which leaves the "0x" in
    // lower case.
    Append(partOne,
           QStringLiteral("Address : 0x") +
               QStringLiteral("%1").arg(qulonglong(address), 8, 16, QLatin1Char('0')).toUpper());
    Append(partOne, QStringLiteral("Message  : ") + message);
    return WriteRecord(partOne);
}

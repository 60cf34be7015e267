#pragma once
// The error report mail: the report files of the report folder and the
// message built from what the user typed.
#include "NetClient.h"
#include "Settings.h"

#include <QString>
#include <QStringList>

using TReportMailSettings = ConfigurationSettings::TReportMailSettings;

// What the user typed into the report dialog.
struct TReportForm {
    QString Position; // company or school
    QString Part;     // division or major
    QString Email;    // the user's address, may be empty
    QString Work;     // the steps the user took
};

// The report files directly in the folder (".mvx", ".mvf", ".log" in any
// case), never in its subfolders, sorted by name.
QStringList CollectReportFiles(const QString& folder);
bool HasReportExtension(const QString& fileName);

// The most files and bytes one report attaches. The newest files are taken
// first; a file that does not fit waits for a later report.
constexpr int kMaxReportAttachments = 32;
constexpr qint64 kMaxReportAttachmentBytes = 8 * 1024 * 1024;

// The files of one report, in the order given, within the caps; what the
// report shows and what its mail carries.
QStringList ReportAttachments(const QStringList& files);

// The message for the files, as many as the caps allow (in message.Attachments, as
// ReportAttachments gives them). False, with the reason, when the typed address is not a plain
// mail address (line breaks are dropped first).
bool ComposeReportMail(const TReportForm& form, const TReportMailSettings& settings,
                       const QStringList& files, const QString& programName, const QString& version,
                       TMailMessage& message, QString& error);

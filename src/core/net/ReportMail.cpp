/*
 * Gathers report files from a folder and turns a filled-in form into a mail message, without
 * sending it. ComposeReportMail settles the sender first, then the subject and body, and has
 * ReportAttachments cut the caller's file list to the limits on count and total size.
 */
#include "ReportMail.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <vector>

bool HasReportExtension(const QString& fileName) {
    // Only the part after the last dot counts, in either case: "A.MVX" passes, "a.log.1" does not.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("mvx") || suffix == QLatin1String("mvf") ||
           suffix == QLatin1String("log");
}

QStringList CollectReportFiles(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (HasReportExtension(name)) files << dir.filePath(name);
    return files;
}

QStringList ReportAttachments(const QStringList& files) {
    std::vector<QFileInfo> newestFirst;
    for (const QString& path : files)
        newestFirst.emplace_back(path);
    // Newest files get the room first; the stable sort keeps equal times in the caller's order.
    std::stable_sort(
        newestFirst.begin(), newestFirst.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QSet<QString> taken;
    qint64 bytes = 0;
    for (const QFileInfo& info : newestFirst) {
        if (taken.size() >= kMaxReportAttachments) break;
        // Skips rather than stops, so an older, smaller file can still fit: with 3 bytes left, one
        // of 5 is passed over and a later one of 2 taken.
        if (info.size() > kMaxReportAttachmentBytes - bytes) continue;
        bytes += info.size();
        taken.insert(info.filePath());
    }
    // Goes through files again so that the attachments keep the caller's order, not the order by
    // age.
    QStringList attached;
    for (const QString& path : files)
        if (taken.contains(QFileInfo(path).filePath())) attached << path;
    return attached;
}

bool ComposeReportMail(const TReportForm& form, const TReportMailSettings& settings,
                       const QStringList& files, const QString& programName, const QString& version,
                       TMailMessage& message, QString& error) {
    const QString user = programName + QStringLiteral(" ") + version + QStringLiteral(" User");
    QString address = form.Email;
    // Breaks go before the empty test, so an address of only breaks and blanks falls back to
    // settings.Sender.
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    address = address.trimmed();
    if (address.isEmpty()) {
        message.FromAddress = settings.Sender;
        message.FromName = user;
    } else {
        // Nothing in message has been written yet, so a refusal leaves it as it was.
        if (!IsPlainMailAddress(address)) {
            error = QStringLiteral("the mail address \"%1\" is not valid").arg(address);
            return false;
        }
        message.FromAddress = address;
        message.FromName.clear();
    }
    message.To = settings.Recipient;
    message.Subject = QStringLiteral("[EXCEPTION] ") + programName + QStringLiteral(" ") + version;
    const QString crlf = QStringLiteral("\r\n");
    QString body = QStringLiteral("[Exception]") + crlf + user + crlf;
    if (!form.Position.isEmpty())
        body += crlf + QStringLiteral("Company(School) name : ") + form.Position;
    if (!form.Part.isEmpty()) body += crlf + QStringLiteral("Division(major) : ") + form.Part;
    if (!form.Work.isEmpty()) body += crlf + QStringLiteral("Work : ") + form.Work;
    message.Body = body;
    message.Attachments = ReportAttachments(files);
    return true;
}

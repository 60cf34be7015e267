#pragma once
// Whether a newer build of the program exists: one form post of the
// program's file version and module name to the update service, and its
// XML reply read into flags. Nothing is downloaded or installed here.
#include "NetClient.h"

#include <QDate>
#include <QString>
#include <QStringList>

inline constexpr int kUpdateCheckFailed = 1;
inline constexpr int kUpdateAvailable = 4; // a newer build of the installed main version
inline constexpr int kNewMainVersion = 8;  // a newer main version exists

class TUpdateCheck {
public:
    QString ModuleName = QStringLiteral("Trelin");
    QString OwnVersion;    // "11.0.0.155"
    QString NewestVersion; // from the reply
    QString LastVersion;
    int Flags = 0;
    // The reply named the own version: the parsing stops there, with flag
    // 1, yet the program is known to be up to date.
    bool SameVersion = false;
    TNetEndpoint Endpoint;
    QDate Today = QDate::currentDate();

    // At start (userAsked false) the settings may hold the check back:
    // [AutoUpdate] CanDo 0, or a LimitedDate later than today. False also
    // without an own version.
    bool ReadUpdateSettings(bool userAsked);
    // The whole check; false, with flag 1, when it failed or the reply was
    // refused.
    bool CheckForUpdate(bool userAsked);
    // The second half of the check: the exchange's result read into the
    // flags and versions.
    bool TakeReply(const TNetResult& reply);
    bool ParseReply(const QString& reply);
};

// The exchange of a check alone: touches nothing but its arguments, so it
// may run on a worker thread.
TNetResult PostUpdateRequest(const TNetEndpoint& endpoint, const QString& ownVersion,
                             const QString& moduleName);

// The endpoint of the update service as the settings give it.
TNetEndpoint UpdateEndpointFromSettings();
// Reads "a.b.c.d" into four numbers.
bool ReadVersion(const QString& text, int (&numbers)[4]);
// The dialog's text for the flags, in Korean or English. A failed check
// says so, whatever else the flags hold.
QString UpdateMessageText(const TUpdateCheck& check, bool korean);
// What the dialog says while the check runs.
QString UpdateCheckingText(const TUpdateCheck& check, bool korean);
// The day the check at start comes back, written in ISO form.
QString PostponedDate(const QDate& today);

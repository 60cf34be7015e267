/*
 * Asks the update service about newer versions, turns its XML reply into flag bits and version
 * texts, and words the result for the dialog. CheckForUpdate runs the whole path: settings gate,
 * form post, then TakeReply, which hands the body to ParseReply. PostUpdateRequest and TakeReply
 * are separate, so the exchange can run on another thread while the TUpdateCheck object is changed
 * where it lives. The text functions read just the Flags, versions and SameVersion that the
 * parsing left behind.
 */
#include "UpdateCheck.h"
#include "Configuration.h"
#include "Settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

const QString kMaker = QStringLiteral("Drevanic");

// "%d-%d-%d" of the stored date; an invalid date holds nothing back.
QDate ReadLimitedDate(const QString& text) {
    // The pattern has no end anchor, so a time or other text after the day is ignored. One-digit
    // months and days match too.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(-?\\d+)-(\\d+)-(\\d+)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return {};
    // Numbers that form no real day, such as month 13, give an invalid QDate, which the caller
    // treats like a missing date.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

// Exactly four parts are required: "11.0.0" and an empty text are refused. On a part that is no
// number the earlier entries of numbers are already overwritten, so the array counts only after
// true.
bool ReadVersion(const QString& text, int (&numbers)[4]) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok) return false;
    }
    return true;
}

// Sets just the address and the CA file; the other endpoint fields, such as the timeouts, keep
// their defaults.
TNetEndpoint UpdateEndpointFromSettings() {
    TNetEndpoint endpoint;
    endpoint.Url = ConfigurationSettings::AutoUpdateServer();
    endpoint.CaFile = ConfigurationSettings::AutoUpdateCaFile();
    return endpoint;
}

// ReadUpdateSettings holds the check back while this date is later than today, so the check runs
// again on the fifteenth day itself: postponed on 20 January, it returns on 4 February. The ISO
// form is one that ReadLimitedDate can read back.
QString PostponedDate(const QDate& today) {
    return today.addDays(15).toString(Qt::ISODate);
}

bool TUpdateCheck::ReadUpdateSettings(bool userAsked) {
    // A check the user asked for skips both holds, and so does a start without a settings file.
    if (!userAsked && QFile::exists(ConfigurationIniPath())) {
        if (ConfigurationSettings::AutoUpdateCanDo() == 0) return false;
        const QString limited = ConfigurationSettings::AutoUpdateLimitedDate();
        if (!limited.isEmpty() && limited.contains(QLatin1Char('-'))) {
            const QDate until = ReadLimitedDate(limited);
            if (until.isValid() && until > Today) return false;
        }
    }
    // Without an own version there is nothing to send or to compare with, so this applies to a
    // user's check as well.
    return !OwnVersion.isEmpty();
}

TNetResult PostUpdateRequest(const TNetEndpoint& endpoint, const QString& ownVersion,
                             const QString& moduleName) {
    return HttpsPostForm(
        endpoint, {{"version", ownVersion.toUtf8()}, {"name", moduleName.toLower().toUtf8()}});
}

// A check held back by the settings also returns false, but leaves Flags as they were. A caller
// tells it from a failed check by the missing kUpdateCheckFailed bit.
bool TUpdateCheck::CheckForUpdate(bool userAsked) {
    ModuleName = QStringLiteral("Trelin");
    if (!ReadUpdateSettings(userAsked)) return false;
    return TakeReply(PostUpdateRequest(Endpoint, OwnVersion, ModuleName));
}

bool TUpdateCheck::TakeReply(const TNetResult& reply) {
    // No usable exchange: the flags are replaced, not added to, since no version information came
    // with it.
    if (!reply.Ok || reply.Body.isEmpty()) {
        Flags = kUpdateCheckFailed;
        return false;
    }
    if (!ParseReply(QString::fromUtf8(reply.Body))) {
        // The bit is added so that what ParseReply found before it stopped is kept. With a newer
        // main version read first and the own version named next, Flags become 8 + 1 = 9 with
        // SameVersion set. Adding relies on the bit being clear, so Flags must be 0 before a reply
        // is taken.
        Flags += kUpdateCheckFailed;
        return false;
    }
    return true;
}

// Collects the root's children first and judges them afterwards, so a reply that breaks off
// halfway changes no flag or version. Children are then taken in document order, and the first one
// that is refused ends the reading; results of earlier children stay.
bool TUpdateCheck::ParseReply(const QString& reply) {
    int own[4] = {};
    if (!ReadVersion(OwnVersion, own)) return false;
    QXmlStreamReader xml(reply);
    // The root, then its children in order; the whole text must be
    // well-formed before anything counts.
    struct Child {
        QString name;
        QStringList attributes;
    };
    std::vector<Child> children;
    int depth = 0;
    bool rootHasChildren = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Depth 1 is the root and depth 2 its direct children; deeper elements are passed
            // over.
            if (depth == 2) {
                Child child{xml.name().toString(), {}};
                // Attribute values are kept by position and their names are dropped, so the order
                // in which the service writes them matters.
                for (const QXmlStreamAttribute& a : xml.attributes()) child.attributes << a.value().toString();
                children.push_back(child);
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
        if (depth >= 1 && (xml.isStartElement() && depth == 2)) rootHasChildren = true;
        if (depth == 1 && (xml.isCharacters() || xml.isComment()) && !xml.isWhitespace())
            rootHasChildren = true;
    }
    if (xml.hasError() || !rootHasChildren) return false;
    for (const Child& child : children) {
        const bool newest = child.name == QLatin1String("newest-version");
        const bool last = child.name == QLatin1String("last-version");
        // Unknown children are skipped, which lets the reply carry other elements.
        if (!newest && !last) continue;
        if (child.attributes.size() < 2) return false;
        const QString& a = child.attributes[0];
        const QString& b = child.attributes[1];
        // The first value "FALSE" refuses the reply; the second value is the version text.
        if (a == QLatin1String("FALSE")) return false;
        if (b == OwnVersion) {
            // Returning false makes TakeReply add the failure bit; SameVersion is what lets
            // UpdateMessageText still say that the program is up to date.
            SameVersion = true;
            return false;
        }
        int v[4] = {};
        if (!ReadVersion(b, v)) return false;
        if (newest) {
            NewestVersion = b;
            if (v[0] > own[0]) Flags += kNewMainVersion;
        } else {
            LastVersion = b;
            if (v[0] == own[0] && v[3] > own[3]) Flags += kUpdateAvailable;
        }
    }
    return true;
}

QString UpdateCheckingText(const TUpdateCheck& check, bool korean) {
    return korean ? check.ModuleName + QStringLiteral("의 새 버전을 확인하고 있습니다...")
                  : QStringLiteral("Checking for a newer version of ") + check.ModuleName +
                        QStringLiteral("...");
}

// Builds the text in up to two paragraphs: the state of the installed main version, then a note on
// a new main version. A failure without SameVersion replaces both.
QString UpdateMessageText(const TUpdateCheck& check, bool korean) {
    const QString& m = check.ModuleName;
    QStringList lines;
    if ((check.Flags & kUpdateCheckFailed) && !check.SameVersion) {
        // Nothing is known about the versions: the up-to-date text would
        // be a guess.
        if (korean)
            lines << QStringLiteral("업데이트 확인에 실패했습니다.") << QString()
                  << QStringLiteral(
                         "업데이트 서버에 연결할 수 없거나 올바른 응답을 받지 못했습니다. "
                         "나중에 다시 시도하시기 바랍니다.");
        else
            lines << QStringLiteral("The update check failed.") << QString()
                  << QStringLiteral("The update service could not be reached or sent no valid "
                                    "reply. Please try again later.");
        return lines.join(QLatin1Char('\n'));
    }
    if (check.Flags & kUpdateAvailable) {
        if (korean)
            lines << m + QStringLiteral(" ") + check.LastVersion + QStringLiteral("의 Update 파일이 존재합니다.")
                  << QString() << QStringLiteral("Update를 원하시면 \"Next\" 버튼을 누르시기 바랍니다.");
        else
            lines << QStringLiteral("You have to download files for ") + m + QStringLiteral(" ") +
                         check.LastVersion + QStringLiteral(" for updating.")
                  << QString() << QStringLiteral("If you want to update, click \"Next\" button.");
    } else {
        if (korean)
            lines << QStringLiteral("현재 최신 버전입니다. Update 하실 필요가 없습니다.");
        else
            lines << QStringLiteral("It is the last version.") << QString()
                  << QStringLiteral("You don't have to upate the program.");
    }
    // Tested apart from the update flag, so the note can follow either text above; Flags of 12
    // show both the update and the new main version.
    if (check.Flags & kNewMainVersion) {
        lines << QString();
        if (korean)
            lines << QStringLiteral("새로운 버전(") + m + QStringLiteral("  ") + check.NewestVersion +
                         QStringLiteral(")의 프로그램이 출시되었습니다.")
                  << QString() << QStringLiteral("담당자 또는 ") + kMaker + QStringLiteral("로 문의 하시기 바랍니다.");
        else
            lines << QStringLiteral("New program(") + m + QStringLiteral(" ") + check.NewestVersion +
                         QStringLiteral(")version in coming.")
                  << QString() << QStringLiteral("Please, contact ") + kMaker + QStringLiteral(".");
    }
    return lines.join(QLatin1Char('\n'));
}

// The network module: the program's exchanges through libcurl.
#include "NetClient.h"
#include "NetClientModule.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInformation>
#include <curl/curl.h>
#include <memory>

namespace {

// Holds libcurl's process-wide setup. NewEasy keeps it as a local static, so it runs once, before
// the first handle is made, even when two threads arrive together.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// What Collect gathers from one transfer. The cap starts at 0, which refuses any content, so it
// must be set before the transfer starts.
struct Reply {
    QByteArray body;
    qint64 cap = 0;
    bool tooLong = false;
};

// libcurl calls this for each piece of the body. A piece that would pass the cap is dropped whole:
// with a cap of 1000 and 900 bytes held, a piece of 200 ends the transfer and body stays at 900. A
// body of exactly the cap is accepted.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* reply = static_cast<Reply*>(user);
    const size_t n = size * count;
    if (reply->body.size() + qint64(n) > reply->cap) {
        // libcurl reports the stop as a plain write error; this mark lets PostFormWithCurl name
        // the real reason.
        reply->tooLong = true;
        return 0; // ends the transfer
    }
    reply->body.append(data, qsizetype(n));
    return n;
}

// Polled by libcurl during the transfer, which is how another thread can stop it. The flag is read
// through a pointer, so it must live until the transfer has ended.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel->load() ? 1 : 0; // non-zero ends the transfer
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Mime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Makes a handle with the settings that form posts and mail share; the caller adds its own on top.
// The result is empty when libcurl gives no handle, and callers must test it before use. The
// protocols list limits which URL schemes the endpoint may use.
Easy NewEasy(const TNetEndpoint& endpoint, const char* protocols) {
    static CurlGlobal global;
    Easy curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return curl;
    CURL* c = curl.get();
    const QByteArray url = endpoint.Url.toUtf8();
    // libcurl copies string options, so url may end with this function while the handle lives on.
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    // A redirect is not followed, so the form data goes to no server but the one in the settings.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // The two checks belong together: the peer check tests the certificate's chain, the host check
    // that it was issued for this server's name. Without the second, a valid certificate for
    // another host would pass.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which matters when transfers run on
    // worker threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(endpoint.ConnectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(endpoint.TimeoutSeconds));
    // With no file given, libcurl's default set of certificate authorities stays in force.
    if (!endpoint.CaFile.isEmpty()) {
        const QByteArray ca = QFileInfo(endpoint.CaFile).absoluteFilePath().toLocal8Bit();
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData()); // libcurl copies the text
    }
    if (endpoint.Cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
        // The cast removes const because the option takes a plain void pointer; Progress reads the
        // flag and never writes it.
        curl_easy_setopt(c, CURLOPT_XFERINFODATA,
                         static_cast<void*>(const_cast<std::atomic<bool>*>(endpoint.Cancel)));
        // libcurl's progress reporting is off by default, and without this line Progress would
        // never be called.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    return curl;
}

// The detail buffer may stay empty even on failure; then the general text for the code stands
// alone.
QString CurlError(CURLcode code, const char* detail) {
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (detail && *detail) text += QStringLiteral(": ") + QString::fromUtf8(detail);
    return text;
}

// "=?UTF-8?B?…?=" for a header text that is not plain ASCII.
QByteArray HeaderText(const QString& text) {
    // Control characters count as not plain too, so a line break in a subject ends up inside the
    // base64 text and cannot start a new header line. For example "é" is the bytes C3 A9 and
    // becomes "=?UTF-8?B?w6k=?=".
    bool ascii = true;
    for (QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) ascii = false;
    if (ascii) return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Sends the fields as a multipart form and waits for the answer. Ok becomes true only at the end,
// after the length, the transfer and the status have passed; each earlier return leaves a reason
// in Error.
TNetResult PostFormWithCurl(const TNetEndpoint& endpoint,
                            const std::vector<std::pair<QByteArray, QByteArray>>& fields) {
    TNetResult result;
    Easy curl = NewEasy(endpoint, "https");
    if (!curl) {
        result.Error = QStringLiteral("no network client");
        return result;
    }
    CURL* c = curl.get();
    Mime mime(curl_mime_init(c), &curl_mime_free);
    for (const auto& [name, value] : fields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, name.constData());
        // The explicit size lets a value contain zero bytes; libcurl copies the data.
        curl_mime_data(part, value.constData(), size_t(value.size()));
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    // Makes a status of 400 or above come back as an error code from the transfer, so it is
    // reported through CurlError.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    Reply reply;
    reply.cap = endpoint.MaxReplyBytes;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c);
    // Tested before the code, because the stop made by Collect also arrives as a failed code and
    // would otherwise be reported as a write error.
    if (reply.tooLong) {
        result.Error = QStringLiteral("reply longer than %1 bytes").arg(endpoint.MaxReplyBytes);
        return result;
    }
    if (code != CURLE_OK) {
        result.Error = CurlError(code, detail);
        return result;
    }
    // Redirects are not followed, and the page a redirect carries is not
    // the answer: only a success reply counts.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Statuses from 400 up have already failed above, so this mainly catches redirects: a 302 ends
    // here with its number in the message.
    if (status < 200 || status > 299) {
        result.Error = QStringLiteral("the server answered with status %1").arg(status);
        return result;
    }
    result.Ok = true;
    result.Body = reply.body;
    return result;
}

// Sends one message to one recipient over SMTP. The addresses are used twice: as the envelope that
// the server delivers by, and in the From and To headers that the reader sees.
TNetResult MailWithCurl(const TNetEndpoint& endpoint, const TMailMessage& message) {
    TNetResult result;
    Easy curl = NewEasy(endpoint, "smtp,smtps");
    if (!curl) {
        result.Error = QStringLiteral("no network client");
        return result;
    }
    CURL* c = curl.get();
    // Demands encryption for plain smtp addresses as well: if the server cannot switch to TLS the
    // transfer fails, before a user name or password is sent.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = endpoint.User.toUtf8(), password = endpoint.Password.toUtf8();
    // An empty user means that no login is tried.
    if (!endpoint.User.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = '<' + message.FromAddress.toLatin1() + '>';
    const QByteArray to = '<' + message.To.toLatin1() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    Headers recipients(curl_slist_append(nullptr, to.constData()), &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    QByteArray fromHeader = "From: ";
    if (!message.FromName.isEmpty())
        fromHeader += '"' + HeaderText(message.FromName).replace('"', "'") + "\" ";
    fromHeader += from;
    const QByteArray toHeader = "To: " + to;
    const QByteArray subjectHeader = "Subject: " + HeaderText(message.Subject);
    curl_slist* list = curl_slist_append(nullptr, fromHeader.constData());
    list = curl_slist_append(list, toHeader.constData());
    list = curl_slist_append(list, subjectHeader.constData());
    // The guard takes the finished list, since each append may return the list's head. The list
    // must stay alive until the transfer is over, because libcurl does not copy it.
    Headers headers(list, &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    Mime mime(curl_mime_init(c), &curl_mime_free);
    const QByteArray body = message.Body.toUtf8();
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=utf-8");
    // Quoted-printable keeps UTF-8 text within 7-bit characters and short lines, as mail servers
    // may require.
    curl_mime_encoder(text, "quoted-printable");
    std::vector<QByteArray> keep; // names must outlive the transfer
    for (const QString& path : message.Attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        keep.push_back(QFile::encodeName(path));
        // An unreadable file ends the whole mail here, before any connection is made, so no report
        // goes out with a part missing.
        if (curl_mime_filedata(part, keep.back().constData()) != CURLE_OK) {
            result.Error = QStringLiteral("cannot attach %1").arg(path);
            return result;
        }
        // The receiver gets just the file's name, in UTF-8, and not the folder path it came from.
        keep.push_back(QFileInfo(path).fileName().toUtf8());
        curl_mime_filename(part, keep.back().constData());
        curl_mime_type(part, "application/octet-stream");
        // Base64 carries the file's bytes unchanged through servers that pass only text.
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        result.Error = CurlError(code, detail);
        return result;
    }
    result.Ok = true;
    return result;
}

// Holds no state: each call makes its own handle, so exchanges do not share one.
class TCurlNetClient final : public TNetClientModule {
public:
    TNetResult
    PostForm(const TNetEndpoint& endpoint,
             const std::vector<std::pair<QByteArray, QByteArray>>& fields) const override {
        return PostFormWithCurl(endpoint, fields);
    }
    TNetResult SendMail(const TNetEndpoint& endpoint, const TMailMessage& message) const override {
        return MailWithCurl(endpoint, message);
    }
    bool NetworkAlive() const override {
        if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
        const QNetworkInformation* info = QNetworkInformation::instance();
        // Counts as alive unless the system plainly reports a disconnection. A missing backend or
        // an unknown state must not block an exchange that might work.
        return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    }
};

} // namespace

// The entry ProgramModule() looks for.
extern "C" Q_DECL_EXPORT void* QuilbaNetClient() {
    // The module owns this object, so the receiver must not delete it. It is cast to the base
    // before it becomes a void pointer, and the receiver must cast back to that same base type.
    static TCurlNetClient module;
    return static_cast<TNetClientModule*>(&module);
}

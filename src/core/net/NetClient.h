#pragma once
// The program's two network exchanges, through libcurl: one HTTPS form post
// (the update check) and one mail sent over SMTP with TLS required (the error
// report). Peers are verified, every exchange has time-outs, replies are
// capped, and nothing but the schemes named here is ever followed. libcurl
// is loaded with the first exchange (NetClientModule.h); without it an
// exchange fails with the reason in its Error.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <utility>
#include <vector>

struct TNetEndpoint {
    QString Url;    // "https://…" or "smtp://host:587" / "smtps://host:465"
    QString CaFile; // trusted certificates; empty: the system's store
    int ConnectTimeoutSeconds = 10;
    int TimeoutSeconds = 30;      // the whole exchange
    qint64 MaxReplyBytes = 65536; // a longer reply is refused
    QString User;                 // SMTP login, from the settings only
    QString Password;
    // Set from another thread, ends the exchange within about a second.
    const std::atomic<bool>* Cancel = nullptr;
};

struct TNetResult {
    bool Ok = false;
    QByteArray Body;
    QString Error; // what went wrong, for the log
};

// Posts multipart form fields, in order, to an https address. Only a reply
// with a success status (2xx) counts; a redirect is not followed, and its
// body is no reply.
TNetResult HttpsPostForm(const TNetEndpoint& endpoint,
                         const std::vector<std::pair<QByteArray, QByteArray>>& fields);

struct TMailMessage {
    QString FromAddress; // envelope and header sender
    QString FromName;    // shown before the address; may be empty
    QString To;
    QString Subject;
    QString Body;            // sent as UTF-8 text
    QStringList Attachments; // files, in order
};

// A mail address fit for a header: no line breaks, one "@", no blanks,
// quotes or angle brackets.
bool IsPlainMailAddress(const QString& address);
// Sends the message as multipart/mixed; refuses header fields that are not
// fit for a header.
TNetResult SendMail(const TNetEndpoint& endpoint, const TMailMessage& message);
// False only when the system says it has no network; without a way to ask
// (or without the module) the exchange itself finds out.
bool SystemNetworkAlive();

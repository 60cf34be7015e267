#pragma once
// One running program per user. The first start listens on a local socket
// in a private folder of the user's; a later start hands the file it was
// given to the running program and ends. Only connections of the same user
// are accepted, and a message is a length and a UTF-16 path, no more than a
// path can be.
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class TInstanceLink : public QObject {
    Q_OBJECT
public:
    // The most bytes of a path that are taken.
    static constexpr quint32 kMaxPathBytes = 32 * 1024;

    explicit TInstanceLink(const QString& serverName, QObject* parent = nullptr);
    ~TInstanceLink() override;

    // Starts listening; a socket left by a program that is gone is replaced.
    bool Listen();
    const QString& ServerName() const { return serverName_; }

    // Hands a path (empty: none) to the running program; true when it was
    // taken, false when no program runs there.
    static bool HandOver(const QString& serverName, const QString& path, int timeoutMs = 3000);

signals:
    // A later start handed a path over (empty when it had none).
    void PathReceived(const QString& path);

private:
    void NewConnection();
    void ReadFrom(QLocalSocket* socket);

    QString serverName_;
    QLocalServer* server_ = nullptr;
};

// The socket of this user's running program for the configuration folder
// in use: inside the user's private run-time folder.
QString InstanceServerName();
// True when the peer of a connected local socket runs as this user.
bool PeerIsSameUser(const QLocalSocket& socket);

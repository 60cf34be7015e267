#pragma once
// One running program per user. The first start listens on a local socket
// in a private folder of the user's, at a place fixed for the user; a later
// start hands the file it was given to the running program and ends. Only
// connections of the same user are accepted, and a message is a length and
// a UTF-16 path, no more than a path can be. The socket is a plain Unix
// stream socket: the start needs no network library for it.
#include <QObject>
#include <QString>

class QSocketNotifier;
class TMainForm;

class TInstanceLink : public QObject {
    Q_OBJECT
public:
    // The most bytes of a path that are taken.
    static constexpr quint32 kMaxPathBytes = 32 * 1024;

    explicit TInstanceLink(const QString& serverName, QObject* parent = nullptr);
    ~TInstanceLink() override;

    // Starts listening; a socket left by a program that is gone is replaced.
    // A program that still runs there keeps its socket, however long it
    // takes to answer: false then, with AnotherRuns() true.
    bool Listen();
    bool AnotherRuns() const { return anotherRuns_; }
    const QString& ServerName() const { return serverName_; }

    enum class THandOver {
        Taken,     // the running program has the path
        Sent,      // the path is with the running program, which is busy
        NoProgram, // no program listens there
        NoAnswer   // a program is there but takes no connection
    };
    // Hands a path (empty: none) to the running program.
    static THandOver HandOver(const QString& serverName, const QString& path, int timeoutMs = 3000);

signals:
    // A later start handed a path over (empty when it had none).
    void PathReceived(const QString& path);

private:
    class TConnection;
    void NewConnection();
    void Close();

    QString serverName_;
    int serverFd_ = -1;
    QSocketNotifier* server_ = nullptr;
    bool anotherRuns_ = false;
    int lockFd_ = -1;
};

// The socket of this user's running program: at one place for the user,
// whatever the environment of the start (see SystemFolders::Kind::Instance);
// empty when that folder is not the user's own and closed to others.
QString InstanceServerName();
// True when the peer of a connected Unix socket runs as this user.
bool PeerIsSameUser(int socketFd);

// Paths handed over go to the main window to be opened; an empty one
// brings the window to the front.
void DeliverHandOvers(TInstanceLink& link, TMainForm& form);

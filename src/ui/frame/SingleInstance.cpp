#include "SingleInstance.h"

#include "Configuration.h"
#include "Main.h"
#include "SystemFolders.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kHeaderBytes = 4;
constexpr int kConnectionTimeoutMs = 5000;

// The folder of the lock and the socket, made if need be and taken only
// when it is a real folder of this user's that nobody else may enter: in a
// shared place another user could have made it first.
QString InstanceFolder() {
    const QString folder = SystemFolders::Path(SystemFolders::Kind::Instance);
    if (folder.isEmpty()) return QString();
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return QString();
    // Looked at through a handle of the folder itself, never through a link.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return QString();
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                      (st.st_mode & 077) == 0;
    ::close(fd);
    return ours ? folder : QString();
}

// The address of the socket at path; false when the path does not fit.
bool SocketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray native = QFile::encodeName(path);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (native.isEmpty() || native.size() >= qsizetype(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, native.constData(), native.size());
    return true;
}

// Waits until fd is ready for events or the time is up; false then, or on
// an error.
bool WaitFor(int fd, short events, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

quint32 LittleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// Closes fd when the hand-over returns, however it returns.
struct TFdCloser {
    int fd;
    ~TFdCloser() { ::close(fd); }
};

} // namespace

// One connection of a later start: it sends a length and a path, gets "1"
// back and is closed.
class TInstanceLink::TConnection : public QObject {
public:
    TConnection(int fd, TInstanceLink* link) : QObject(link), fd_(fd), link_(link) {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        // A peer that sends nothing, or too little, is not waited for.
        QTimer::singleShot(kConnectionTimeoutMs, this, [this] { Close(); });
    }
    ~TConnection() override {
        if (fd_ >= 0) ::close(fd_);
    }

    void Read() {
        if (fd_ < 0) return;
        bool ended = false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                received_.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // What came before the peer went is still taken.
        if (Take() || ended) Close();
    }

private:
    // True once the connection is done with: its message taken or refused.
    bool Take() {
        if (received_.size() < kHeaderBytes) return false;
        const quint32 length = LittleEndian32(received_.constData());
        if (length > kMaxPathBytes || length % 2 != 0) return true;
        if (received_.size() < kHeaderBytes + qint64(length)) return false;
        QString path(reinterpret_cast<const QChar*>(received_.constData() + kHeaderBytes),
                     length / 2);
        // The path ends at its first NUL, as sent.
        const qsizetype nul = path.indexOf(QChar(0));
        if (nul >= 0) path.truncate(nul);
        (void)::send(fd_, "1", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        Close();
        // Whatever the window does with the path, this connection is done.
        emit link_->PathReceived(path);
        return true;
    }

    void Close() {
        if (fd_ < 0) return;
        notifier_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    TInstanceLink* link_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray received_;
};

QString InstanceServerName() {
    const QString folder = InstanceFolder();
    if (folder.isEmpty()) return QString();
    return JoinPath(folder, QStringLiteral("quilba-trelin"));
}

bool PeerIsSameUser(int socketFd) {
    if (socketFd < 0) return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == geteuid();
}

TInstanceLink::TInstanceLink(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName) {}

TInstanceLink::~TInstanceLink() {
    Close();
    if (lockFd_ >= 0) ::close(lockFd_);
}

void TInstanceLink::Close() {
    if (serverFd_ < 0) return;
    delete server_;
    server_ = nullptr;
    ::close(serverFd_);
    serverFd_ = -1;
    // The socket goes with the program that listened on it.
    ::unlink(QFile::encodeName(serverName_).constData());
}

bool TInstanceLink::Listen() {
    if (serverName_.isEmpty()) return false;
    // The running program holds a lock beside its socket for as long as it
    // runs; the system drops it when the program ends, however it ends. A
    // start that cannot take it leaves the socket alone, whether or not the
    // running program answers: listening would put a socket of its own in
    // the place of the live one.
    const QByteArray lockPath = QFile::encodeName(serverName_ + QStringLiteral(".lock"));
    lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return false;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        anotherRuns_ = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    // What is left at the name belongs to a program that is gone.
    const QByteArray native = QFile::encodeName(serverName_);
    ::unlink(native.constData());
    sockaddr_un address{};
    if (!SocketAddress(serverName_, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    serverFd_ = fd;
    // Only this user may connect; the folder is closed to others as well.
    if (::chmod(native.constData(), S_IRWXU) != 0 || ::listen(fd, 50) != 0) {
        Close();
        return false;
    }
    server_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(server_, &QSocketNotifier::activated, this, &TInstanceLink::NewConnection);
    return true;
}

void TInstanceLink::NewConnection() {
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!PeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        (new TConnection(fd, this))->Read();
    }
}

TInstanceLink::THandOver TInstanceLink::HandOver(const QString& serverName, const QString& path,
                                                 int timeoutMs) {
    sockaddr_un address{};
    if (serverName.isEmpty() || !SocketAddress(serverName, address)) return THandOver::NoProgram;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return THandOver::NoAnswer;
    const TFdCloser closer{fd};
    // A running program whose queue of connections is full is tried again
    // until the time is up.
    const QDeadlineTimer connecting(timeoutMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == ECONNREFUSED || error == ENOENT || error == EINVAL)
            return THandOver::NoProgram;
        if (error != EAGAIN || connecting.hasExpired()) return THandOver::NoAnswer;
        ::usleep(useconds_t(qMin<qint64>(10, connecting.remainingTime()) * 1000));
    }
    QByteArray message(kHeaderBytes, '\0');
    const quint32 length = quint32(path.size() * 2);
    for (int i = 0; i < kHeaderBytes; ++i) message[i] = char(length >> (8 * i));
    message.append(reinterpret_cast<const char*>(path.utf16()), length);
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n =
            ::send(fd, message.constData() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, timeoutMs)) continue;
        return THandOver::NoAnswer;
    }
    // The running program answers once it has the path; a busy one reads it
    // from the connection when it is free again.
    if (!WaitFor(fd, POLLIN, timeoutMs)) return THandOver::Sent;
    char answer = 0;
    ssize_t n;
    do n = ::recv(fd, &answer, 1, 0);
    while (n < 0 && errno == EINTR);
    if (n == 1) return answer == '1' ? THandOver::Taken : THandOver::Sent;
    return n < 0 && errno == EAGAIN ? THandOver::Sent : THandOver::NoAnswer;
}

void DeliverHandOvers(TInstanceLink& link, TMainForm& form) {
    QObject::connect(&link, &TInstanceLink::PathReceived, &form, [&form](const QString& path) {
        if (path.isEmpty()) {
            form.raise();
            form.activateWindow();
            return;
        }
        form.WMCopyData(path);
    });
}

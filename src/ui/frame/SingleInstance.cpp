#include "SingleInstance.h"

#include "Configuration.h"
#include "Main.h"
#include "SystemFolders.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

} // namespace

QString InstanceServerName() {
    const QString folder = InstanceFolder();
    if (folder.isEmpty()) return QString();
    return JoinPath(folder, QStringLiteral("quilba-trelin"));
}

bool PeerIsSameUser(const QLocalSocket& socket) {
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0) return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

TInstanceLink::TInstanceLink(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName) {}

TInstanceLink::~TInstanceLink() {
    if (server_) server_->close();
    if (lockFd_ >= 0) ::close(lockFd_);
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
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(serverName_)) return false;
    connect(server_, &QLocalServer::newConnection, this, &TInstanceLink::NewConnection);
    return true;
}

void TInstanceLink::NewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        // A peer that sends nothing, or too little, is not waited for.
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        ReadFrom(socket);
    }
}

void TInstanceLink::ReadFrom(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kHeaderBytes) return;
    QByteArray header = socket->peek(kHeaderBytes);
    QDataStream in(header);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 length = 0;
    in >> length;
    if (length > kMaxPathBytes || length % 2 != 0) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + qint64(length)) return;
    socket->read(kHeaderBytes);
    const QByteArray bytes = socket->read(length);
    QString path(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    // The path ends at its first NUL, as sent.
    const qsizetype nul = path.indexOf(QChar(0));
    if (nul >= 0) path.truncate(nul);
    socket->write("1", 1);
    socket->flush();
    socket->disconnectFromServer();
    emit PathReceived(path);
}

TInstanceLink::THandOver TInstanceLink::HandOver(const QString& serverName, const QString& path,
                                                 int timeoutMs) {
    if (serverName.isEmpty()) return THandOver::NoProgram;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs)) {
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ConnectionRefusedError ||
                       error == QLocalSocket::ServerNotFoundError
                   ? THandOver::NoProgram
                   : THandOver::NoAnswer;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const QByteArray bytes(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    out << static_cast<quint32>(bytes.size());
    message.append(bytes);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs) && socket.bytesToWrite() > 0)
        return THandOver::NoAnswer;
    // The running program answers once it has the path; a busy one reads it
    // from the connection when it is free again.
    if (socket.waitForReadyRead(timeoutMs) && socket.read(1) == "1") return THandOver::Taken;
    return socket.state() == QLocalSocket::ConnectedState ? THandOver::Sent : THandOver::NoAnswer;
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

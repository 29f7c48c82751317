#include "ui/SingleInstance.h"

#include "config/CommandLine.h"
#include "config/Config.h"
#include "pipeline/AbsolutePath.h"
#include "ui/Forms.h"
#include "ui/fMain.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sent before the list, so that anything else that connects is turned away.
constexpr quint32 kMagic = 0x53554d31; // "SUM1"
constexpr qint64 kMaxMessage = 16 * 1024 * 1024;
constexpr char kAccepted = 'A';
// How often a start that waits for the holder of the lock looks again, and how long it then
// waits for each step of a hand-over.
constexpr int kPollMs = 50;
constexpr int kAnswerMs = 5000;

// Both ends check that the other side runs as the same user: a socket in a shared temp
// folder could otherwise be made by someone else.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = int(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
           cred.uid == ::getuid();
}

bool isServerAlive(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(1000);
}

enum class TSent {
    Taken,
    NotConnected, // nobody listens (yet): trying again is safe
    Lost,         // reached a listener but no answer came: sending again could add them twice
};

TSent send(const QString& serverName, const std::vector<std::string>& paths, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return TSent::NotConnected;
    if (!peerIsThisUser(socket))
        return TSent::Lost;
    socket.write(TSingleInstance::Request(paths));
    if (!socket.waitForBytesWritten(timeoutMs))
        return TSent::Lost;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return TSent::Lost;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAccepted ? TSent::Taken : TSent::Lost;
}

void drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

} // namespace

TSingleInstance::TSingleInstance(QString serverName, QObject* parent)
    : QObject(parent), Name(std::move(serverName)) {
    // No socket options: with them Qt renames the new socket over an existing one, even over a
    // live instance's. Without, listening fails where a socket exists and the check below
    // decides. Strangers are kept out by the peer check and the private runtime folder.
    connect(&Server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

TSingleInstance::~TSingleInstance() {
    Close();
}

TSingleInstance::TLock TSingleInstance::TakeLock() {
    if (Locked)
        return TLock::Taken;
    if (LockFd < 0) {
        // Beside the socket, so private where the socket is. O_NOFOLLOW and the owner check
        // keep a file planted in a shared temp folder from standing in for it.
        LockFd = ::open(QFile::encodeName(Name + QStringLiteral(".lock")).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat st {};
        if (LockFd >= 0 &&
            (::fstat(LockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())) {
            ::close(LockFd);
            LockFd = -1;
        }
        if (LockFd < 0)
            return TLock::Unavailable;
    }
    if (::flock(LockFd, LOCK_EX | LOCK_NB) == 0) {
        Locked = true;
        return TLock::Taken;
    }
    return errno == EWOULDBLOCK ? TLock::Held : TLock::Unavailable;
}

void TSingleInstance::ReleaseLock() {
    // Closing the descriptor lets go of the lock; a process that dies lets go of it the same way.
    if (LockFd >= 0)
        ::close(LockFd);
    LockFd = -1;
    Locked = false;
}

TSingleInstance::TStart TSingleInstance::Begin(const std::vector<std::string>& paths, int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        switch (TakeLock()) {
        case TLock::Taken:
            return TStart::Listen;
        case TLock::Unavailable:
            // Without the lock the socket alone decides, as it did before there was one.
            return !paths.empty() && HandOver(Name, paths) ? TStart::HandedOver : TStart::Listen;
        case TLock::Held:
            break;
        }
        if (paths.empty())
            return TStart::Alone;
        switch (send(Name, paths, kAnswerMs)) {
        case TSent::Taken:
            return TStart::HandedOver;
        case TSent::Lost:
            return TStart::Alone;
        case TSent::NotConnected:
            break;
        }
        if (deadline.hasExpired())
            return TStart::Alone; // the holder never listened: better a window of our own
        QThread::msleep(kPollMs);
    }
}

bool TSingleInstance::Listen() {
    if (Server.isListening())
        return true;
    if (TakeLock() == TLock::Held)
        return false;
    if (Server.listen(Name))
        return true;
    // Left behind by an instance that did not end normally: nobody answers there.
    if (QFileInfo::exists(Name) && !isServerAlive(Name)) {
        QLocalServer::removeServer(Name);
        if (Server.listen(Name))
            return true;
    }
    ReleaseLock(); // others need not wait for a listener that will not come
    return false;
}

void TSingleInstance::Close() {
    // The socket goes first: whoever takes the lock next finds no listener to wait for.
    Server.close();
    ReleaseLock();
}

void TSingleInstance::SetConnectionLimits(int requestTimeoutMs, int maxConnections) {
    RequestTimeoutMs = requestTimeoutMs;
    MaxConnections = maxConnections;
}

int TSingleInstance::OpenConnections() const {
    int open = 0;
    for (const QLocalSocket* socket :
         Connections.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly))
        if (socket->state() != QLocalSocket::UnconnectedState)
            ++open;
    return open;
}

void TSingleInstance::DeliverTo(TFormMain* window) {
    connect(this, &TSingleInstance::PathsReceived, window,
            [window](const std::vector<std::string>& paths) {
                ShowNonModal(window);
                window->OpenCommandLinePaths(paths); // a verification window opens over it
            });
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = Server.nextPendingConnection()) {
        if (OpenConnections() >= MaxConnections || !peerIsThisUser(*socket)) {
            drop(socket);
            continue;
        }
        socket->setParent(&Connections);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] {
            if (socket->state() == QLocalSocket::ConnectedState) // not yet answered
                drop(socket);
        });
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void TSingleInstance::Read(QLocalSocket* socket) {
    if (socket->bytesAvailable() > kMaxMessage) {
        drop(socket);
        return;
    }
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    quint32 magic = 0;
    in >> magic;
    if (in.status() == QDataStream::Ok && magic != kMagic) {
        drop(socket);
        return;
    }
    // One path at a time: reading the list whole would first reserve room for as many as its
    // count claims, billions before a single one has come.
    quint32 count = 0;
    in >> count;
    QList<QByteArray> paths;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray path;
        in >> path;
        paths << path;
    }
    if (!in.commitTransaction())
        return; // the rest is still on its way
    socket->write(&kAccepted, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit PathsReceived(std::vector<std::string>(paths.begin(), paths.end()));
}

bool TSingleInstance::HandOver(const QString& serverName, const std::vector<std::string>& paths,
                               int timeoutMs) {
    return send(serverName, paths, timeoutMs) == TSent::Taken;
}

QByteArray TSingleInstance::Request(const std::vector<std::string>& paths) {
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    QList<QByteArray> bytes;
    for (const std::string& path : paths)
        bytes << QByteArray::fromStdString(path);
    out << kMagic << bytes;
    return message;
}

QString InstanceServerNameFor(const QString& settingsFile, const QString& runtimeFolder) {
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(settingsFile.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    if (!runtimeFolder.isEmpty())
        return QDir(runtimeFolder).filePath(QStringLiteral("sumora-%1.socket").arg(key));
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("sumora-%1-%2.socket").arg(::getuid()).arg(key));
}

QString InstanceServerName() {
    return InstanceServerNameFor(QString::fromStdString(SettingsFileName()),
                                 qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

std::vector<std::string> CommandLinePaths(const std::vector<std::string>& arguments,
                                          const std::string& workingFolder) {
    const TCommandLine line = ParseCommandLine(arguments);
    std::vector<std::string> paths;
    for (const std::string& path : line.Paths)
        paths.push_back(AbsolutePath(path, workingFolder));
    // Kept as an option, to mark the checksum files that follow; a file of that name in the
    // working folder still arrives as an absolute path.
    if (!line.VerifyFiles.empty())
        paths.push_back(kVerifyOption);
    for (const std::string& path : line.VerifyFiles)
        paths.push_back(AbsolutePath(path, workingFolder));
    return paths;
}

#include "ui/SingleInstance.h"

#include "config/Config.h"
#include "pipeline/AbsolutePath.h"
#include "ui/Forms.h"
#include "ui/fMain.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sent before the list, so that anything else that connects is turned away.
constexpr quint32 kMagic = 0x53554d31; // "SUM1"
constexpr qint64 kMaxMessage = 16 * 1024 * 1024;
constexpr char kAccepted = 'A';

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

} // namespace

TSingleInstance::TSingleInstance(QString serverName, QObject* parent)
    : QObject(parent), Name(std::move(serverName)) {
    // No socket options: with them Qt renames the new socket over an existing one, even over a
    // live instance's. Without, listening fails where a socket exists and the check below
    // decides. Strangers are kept out by the peer check and the private runtime folder.
    connect(&Server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

bool TSingleInstance::Listen() {
    if (Server.isListening())
        return true;
    if (Server.listen(Name))
        return true;
    if (!QFileInfo::exists(Name) || isServerAlive(Name))
        return false;
    // Left behind by an instance that did not end normally: nobody answers there.
    QLocalServer::removeServer(Name);
    return Server.listen(Name);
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_0);
            in.startTransaction();
            quint32 magic = 0;
            QList<QByteArray> paths;
            in >> magic;
            if (magic != kMagic) {
                socket->abort();
                return;
            }
            in >> paths;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            socket->write(&kAccepted, 1);
            socket->flush();
            socket->disconnectFromServer();
            emit PathsReceived(std::vector<std::string>(paths.begin(), paths.end()));
        });
    }
}

bool TSingleInstance::HandOver(const QString& serverName, const std::vector<std::string>& paths,
                               int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs) || !peerIsThisUser(socket))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    QList<QByteArray> bytes;
    for (const std::string& path : paths)
        bytes << QByteArray::fromStdString(path);
    out << kMagic << bytes;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAccepted;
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
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == TSingleInstance::kNewWindowOption || a.empty())
            continue;
        if ((a == "--lang" || a == "--LANG") && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        // Kept as it is, to mark the checksum files that follow; a file of that name in the
        // working folder still arrives as an absolute path.
        if (a == TFormMain::kVerifyOption) {
            paths.push_back(a);
            continue;
        }
        paths.push_back(AbsolutePath(a, workingFolder));
    }
    return paths;
}

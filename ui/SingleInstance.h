#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QLocalSocket;
class TFormMain;

// One window per user and settings file: a later start hands the paths of its command line to
// the running window through a local socket and ends, unless started with "--new-window".
// Programs with different settings files (two portable folders, a portable and an installed
// copy) are different instances and never meet.
//
// Starts that race each other (a file manager starts one per selected file) are put in order by
// a lock file beside the socket: whoever holds it is, or is about to become, the listener, and
// the others wait for it to listen and hand their paths over.
//
// The socket is only a convenience: when it or the lock cannot be reached, created or replaced,
// the program starts a window of its own as it always did. A socket file left by an instance
// that died is replaced by the next one that listens. Only the user-interface thread uses this.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // A connection that has not sent its whole request by then is dropped, and no more than
    // this many are kept open at once: idle clients must not use up the window's descriptors.
    static constexpr int kRequestTimeoutMs = 5000;
    static constexpr int kMaxConnections = 32;
    // How long a start waits for the holder of the lock to listen.
    static constexpr int kWaitForListenerMs = 5000;

    explicit TSingleInstance(QString serverName, QObject* parent = nullptr);
    ~TSingleInstance() override;

    enum class TStart {
        HandedOver, // a running window took the paths: this start ends
        Listen,     // this start is to be the window others hand over to: Listen once it is up
        Alone,      // a window of its own that takes no paths from others
    };
    // Takes the lock, or hands the paths to whoever holds it, waiting up to waitMs for the
    // holder to listen. Without paths it never waits: the start then is either the one that
    // listens or a window of its own.
    TStart Begin(const std::vector<std::string>& paths, int waitMs = kWaitForListenerMs);

    // Starts listening, taking the lock unless Begin took it. False when another instance holds
    // the lock or listens there, or the socket cannot be made; the program then simply runs
    // without taking paths from later starts.
    bool Listen();
    bool IsListening() const { return Server.isListening(); }
    // Stops listening and lets go of the lock, so that a later start becomes the instance
    // instead of waiting for a window that is closing.
    void Close();
    const QString& ServerName() const { return Name; }

    // For tests: shorter limits than the ones above.
    void SetConnectionLimits(int requestTimeoutMs, int maxConnections);
    // Connections taken and not yet ended.
    int OpenConnections() const;

    // Adds every path received to the window's queue (or verifies the checksum files after
    // "--verify") and brings the window forward.
    void DeliverTo(TFormMain* window);

    // Hands absolute paths to the instance listening at serverName. True only when it
    // answered that it took them; false when nobody listens, the listener belongs to another
    // user, or no answer came within timeoutMs.
    // Paths are the system's bytes, so names that are not UTF-8 arrive intact.
    static bool HandOver(const QString& serverName, const std::vector<std::string>& paths,
                         int timeoutMs = 5000);
    // The bytes HandOver sends.
    static QByteArray Request(const std::vector<std::string>& paths);

signals:
    void PathsReceived(const std::vector<std::string>& paths);

private:
    enum class TLock { Taken, Held, Unavailable };
    TLock TakeLock();
    void ReleaseLock();
    void Accept();
    void Read(QLocalSocket* socket);

    QString Name;
    QLocalServer Server;
    // The connections taken from Server, as its children are the pending ones too.
    QObject Connections;
    int LockFd = -1;
    bool Locked = false;
    int RequestTimeoutMs = kRequestTimeoutMs;
    int MaxConnections = kMaxConnections;
};

// The socket of the instance that keeps settingsFile: in runtimeFolder ($XDG_RUNTIME_DIR,
// private to the user) or, without one, in the temp folder under the user's id.
QString InstanceServerNameFor(const QString& settingsFile, const QString& runtimeFolder);
// The same for this run's settings file and environment.
QString InstanceServerName();

// The paths of a command line (see ParseCommandLine), made absolute against workingFolder, since
// the running instance has its own; the checksum files follow "--verify", which stays as it is.
std::vector<std::string> CommandLinePaths(const std::vector<std::string>& arguments,
                                          const std::string& workingFolder);

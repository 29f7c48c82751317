#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class TFormMain;

// One window per user and settings file: a later start hands the paths of its command line to
// the running window through a local socket and ends, unless started with "--new-window".
// Programs with different settings files (two portable folders, a portable and an installed
// copy) are different instances and never meet.
//
// The socket is only a convenience: when it cannot be reached, created or replaced, the program
// starts a window of its own as it always did. A socket file left by an instance that died is
// replaced by the next one that listens. Only the user-interface thread uses this.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNewWindowOption = "--new-window";

    explicit TSingleInstance(QString serverName, QObject* parent = nullptr);

    // Starts listening. False when another instance already listens there or the socket
    // cannot be made; the program then simply runs without taking paths from later starts.
    bool Listen();
    bool IsListening() const { return Server.isListening(); }
    const QString& ServerName() const { return Name; }

    // Adds every path received to the window's queue (or verifies the checksum files after
    // "--verify") and brings the window forward.
    void DeliverTo(TFormMain* window);

    // Hands absolute paths to the instance listening at serverName. True only when it
    // answered that it took them; false when nobody listens, the listener belongs to another
    // user, or no answer came within timeoutMs.
    // Paths are the system's bytes, so names that are not UTF-8 arrive intact.
    static bool HandOver(const QString& serverName, const std::vector<std::string>& paths,
                         int timeoutMs = 5000);

signals:
    void PathsReceived(const std::vector<std::string>& paths);

private:
    void Accept();

    QString Name;
    QLocalServer Server;
};

// The socket of the instance that keeps settingsFile: in runtimeFolder ($XDG_RUNTIME_DIR,
// private to the user) or, without one, in the temp folder under the user's id.
QString InstanceServerNameFor(const QString& settingsFile, const QString& runtimeFolder);
// The same for this run's settings file and environment.
QString InstanceServerName();

// The paths of a command line: the arguments without "--new-window" and without "--lang CODE"
// pairs, made absolute against workingFolder, since the running instance has its own.
// "--verify" stays as it is: the paths after it are checksum files to verify.
std::vector<std::string> CommandLinePaths(const std::vector<std::string>& arguments,
                                          const std::string& workingFolder);

#include "ui/SingleInstance.h"
#include "WindowTestSupport.h"
#include "config/Config.h"
#include "engine/HashResults.h"
#include "pipeline/uThreads.h"
#include "session/HashJob.h"
#include "ui/Forms.h"
#include "ui/fCompare.h"
#include "ui/fCompareFiles.h"
#include "ui/fLogViewer.h"
#include "ui/fMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// What a killed instance leaves: a socket file nobody listens on.
bool makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || std::size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

bool answers(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

// Runs the blocking client on a thread of its own, so that this thread's event loop can serve
// the listening side meanwhile.
bool handOverFromAnotherThread(const QString& name, const std::vector<std::string>& paths) {
    auto result = std::async(std::launch::async,
                             [&] { return TSingleInstance::HandOver(name, paths, 5000); });
    const bool done = QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000);
    return done && result.get();
}

// A client that opens a connection and sends what it is given of a request, in the pieces
// given, and then waits for the answer: true when the paths were taken.
bool sendInPieces(const QString& name, const std::vector<QByteArray>& pieces) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000))
        return false;
    for (const QByteArray& piece : pieces) {
        if (piece.isEmpty()) { // a pause between two pieces
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            continue;
        }
        socket.write(piece);
        if (!socket.waitForBytesWritten(5000))
            return false;
    }
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(5000))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == 'A';
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    std::unique_ptr<TFormMain> Main;

    // A copy of the program in a folder of its own: its settings file, and so its socket,
    // are its own and meet no other test's.
    QString copyProgram(const QString& folderName) {
        QDir().mkpath(Dir.filePath(folderName));
        const QString exe = Dir.filePath(folderName + "/sumora");
        if (!QFileInfo::exists(exe))
            QFile::copy(SUMORA_EXE, exe);
        return exe;
    }
    QString serverNameOf(const QString& exe, const QString& runtime) const {
        return InstanceServerNameFor(QFileInfo(exe).absolutePath() + "/Settings.ini", runtime);
    }
    static QProcessEnvironment environment(const QString& runtime) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime);
        return env;
    }
    // Waits with the event loop running, since this process may be the one that answers.
    static bool waitFinished(QProcess& process, int ms) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000))
            process.kill();
    }

    void createMain() {
        Config.SetDefaults();
        Main = NewMainForm();
        FormMain = Main.get();
        FormLogViewer = new TFormLogViewer(Main.get());
        FormCompare = new TFormCompare(Main.get());
        FormCompareFiles = new TFormCompareFiles(Main.get());
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
    }

private slots:
    void initTestCase() { QVERIFY(Dir.isValid()); }

    void cleanup() {
        CloseMainForm(Main);
        FileQueue.Clear();
    }

    void commandLinePaths_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("relative") << QStringList{"a.txt", "./c/./d"}
                                  << QStringList{"/work/a.txt", "/work/c/d"};
        QTest::newRow("absolute") << QStringList{"/x/y"} << QStringList{"/x/y"};
        QTest::newRow("options") << QStringList{"--new-window", "--lang", "de", "c"}
                                 << QStringList{"/work/c"};
        QTest::newRow("upper-case lang") << QStringList{"--LANG", "ru"} << QStringList{};
        // A trailing "--lang" has no code after it, so the window treats it as a path too.
        QTest::newRow("trailing lang") << QStringList{"--lang"} << QStringList{"/work/--lang"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void commandLinePaths() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        std::vector<std::string> args, expected;
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        for (const QString& p : paths)
            expected.push_back(p.toStdString());
        QCOMPARE(CommandLinePaths(args, "/work"), expected);
    }

    void serverNamesFollowTheSettingsFile() {
        const QString a = InstanceServerNameFor("/opt/a/Settings.ini", "/run/user/1000");
        QVERIFY(a.startsWith("/run/user/1000/sumora-"));
        QCOMPARE(InstanceServerNameFor("/opt/a/Settings.ini", "/run/user/1000"), a);
        QVERIFY(InstanceServerNameFor("/opt/b/Settings.ini", "/run/user/1000") != a);
        // Without a runtime folder the temp folder is shared, so the user's id is in the name.
        QVERIFY(InstanceServerNameFor("/opt/a/Settings.ini", "")
                    .contains(QStringLiteral("sumora-%1-").arg(::getuid())));
    }

    // The second start is the real program; the first window is this process's.
    void aSecondStartAddsItsPathToTheRunningWindow() {
        createMain();
        const QString exe = copyProgram("second");
        const QString runtime = Dir.filePath("runtime-second");
        QVERIFY(QDir().mkpath(runtime));
        TSingleInstance instance(serverNameOf(exe, runtime));
        QVERIFY(instance.Listen());
        instance.DeliverTo(Main.get());

        QVERIFY(QDir().mkpath(Dir.filePath("data")));
        writeFile(Dir.filePath("data/abc.txt"), "abc");
        QProcess second;
        second.setProcessEnvironment(environment(runtime));
        second.setWorkingDirectory(Dir.filePath("data"));
        second.start(exe, {"abc.txt"}); // relative to the second start's folder
        QVERIFY(second.waitForStarted());
        QVERIFY(waitFinished(second, 20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY(QTest::qWaitFor([&] { return HashJob->Log().Count() == 1; }, 20000));
        QCOMPARE(QString::fromStdString(HashJob->Log().Items(0)->FileName),
                 QFileInfo(Dir.filePath("data/abc.txt")).absoluteFilePath());
        // The start that handed over wrote no settings of its own.
        QVERIFY(!QFileInfo::exists(Dir.filePath("second/Settings.ini")));
    }

    // A start made while the window takes a drop of ten thousand paths that are gone joins
    // that window: the paths are looked at off its thread, so it answers at once.
    void aStartDuringALargeDropJoinsTheWindow() {
        createMain();
        const QString exe = copyProgram("during");
        const QString runtime = Dir.filePath("runtime-during");
        QVERIFY(QDir().mkpath(runtime));
        TSingleInstance instance(serverNameOf(exe, runtime));
        QVERIFY(instance.Listen());
        instance.DeliverTo(Main.get());
        QVERIFY(QDir().mkpath(Dir.filePath("during-data")));
        writeFile(Dir.filePath("during-data/abc.txt"), "abc");

        std::vector<std::string> gone;
        for (int i = 0; i < 10000; ++i)
            gone.push_back(Dir.filePath("during-data/gone-%1").arg(i).toStdString());
        QProcess second;
        second.setProcessEnvironment(environment(runtime));
        second.setWorkingDirectory(Dir.filePath("during-data"));
        Main->AddPaths(gone);
        second.start(exe, {"abc.txt"});
        QVERIFY(second.waitForStarted());
        QVERIFY(waitFinished(second, 20000));
        QCOMPARE(second.exitCode(), 0); // handed over, no window of its own
        QVERIFY(QTest::qWaitFor([&] { return HashJob->Log().Count() == 1; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return Main->Messages()->WarningCount == 10000; }, 20000));
        QVERIFY(!QFileInfo::exists(Dir.filePath("during/Settings.ini")));
    }

    void aStaleSocketIsReplaced() {
        const QString name = Dir.filePath("stale.socket");
        QVERIFY(makeStaleSocket(name));
        QVERIFY(!answers(name));
        // Nobody takes the paths: the start goes on with a window of its own.
        QVERIFY(!TSingleInstance::HandOver(name, {"/x"}, 2000));

        TSingleInstance instance(name);
        QVERIFY(instance.Listen());
        std::vector<std::string> received;
        connect(&instance, &TSingleInstance::PathsReceived, this,
                [&](const std::vector<std::string>& paths) { received = paths; });
        // A line break and bytes that are not UTF-8 arrive as they were sent.
        const std::vector<std::string> sent{"/x", "/y z\nw", "/caf\xe9-\xff"};
        QVERIFY(handOverFromAnotherThread(name, sent));
        QCOMPARE(received, sent);

        // A live listener is not taken over by a second one.
        TSingleInstance other(name);
        QVERIFY(!other.Listen());
        QVERIFY(instance.IsListening());
    }

    void strangersAreTurnedAway() {
        const QString name = Dir.filePath("strangers.socket");
        TSingleInstance instance(name);
        QVERIFY(instance.Listen());
        bool received = false;
        connect(&instance, &TSingleInstance::PathsReceived, this, [&] { received = true; });
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(1000));
        socket.write("GET / HTTP/1.0\r\n\r\n");
        socket.flush();
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                                5000));
        QVERIFY(!received);
    }

    // The real program on both sides: the wiring in its start-up.
    void theProgramListensHandsOverAndKeepsNewWindowsApart() {
        const QString exe = copyProgram("real");
        const QString runtime = Dir.filePath("runtime-real");
        QVERIFY(QDir().mkpath(runtime));
        const QString name = serverNameOf(exe, runtime);
        QVERIFY(makeStaleSocket(name));
        writeFile(Dir.filePath("one.txt"), "1");

        // The stale socket does not stop the first start, which takes the socket over.
        QProcess first;
        first.setProcessEnvironment(environment(runtime));
        first.start(exe, {Dir.filePath("one.txt")});
        QVERIFY(first.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return answers(name); }, 10000));
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(environment(runtime));
        second.start(exe, {Dir.filePath("one.txt")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);

        // --new-window starts a window of its own even with a path.
        QProcess third;
        third.setProcessEnvironment(environment(runtime));
        third.start(exe, {"--new-window", Dir.filePath("one.txt")});
        QVERIFY(third.waitForStarted());
        QVERIFY(!third.waitForFinished(1500));
        stop(third);
        stop(first);
        QCOMPARE(first.exitCode(), 0);
        // The first one removed its socket on the way out.
        QVERIFY(!QFileInfo::exists(name));
    }

    // The lock beside the socket decides who listens; the others wait for that one, but not
    // for ever, and never with nothing to hand over.
    void aStartWaitsForTheHolderOfTheLock() {
        using TStart = TSingleInstance::TStart;
        const QString name = Dir.filePath("lock.socket");
        TSingleInstance holder(name);
        QCOMPARE(holder.Begin({}), TStart::Listen); // holds the lock, not yet listening
        TSingleInstance empty(name);
        QCOMPARE(empty.Begin({}), TStart::Alone);
        QVERIFY(!empty.Listen());
        TSingleInstance late(name);
        QCOMPARE(late.Begin({"/late"}, 300), TStart::Alone); // nobody came to listen

        std::vector<std::string> received;
        connect(&holder, &TSingleInstance::PathsReceived, this,
                [&](const std::vector<std::string>& paths) { received = paths; });
        auto waiting = std::async(std::launch::async, [&] {
            TSingleInstance start(name);
            return start.Begin({"/a", "/b"}, 20000);
        });
        QTest::qWait(200); // the start is waiting by now, or comes to a listener
        QVERIFY(holder.Listen());
        QVERIFY(QTest::qWaitFor(
            [&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            30000));
        QCOMPARE(waiting.get(), TStart::HandedOver);
        QCOMPARE(received, (std::vector<std::string>{"/a", "/b"}));

        // A closed instance leaves the next start to take its place.
        holder.Close();
        QVERIFY(!answers(name));
        TSingleInstance next(name);
        QCOMPARE(next.Begin({"/c"}), TStart::Listen);
        QVERIFY(next.Listen());
    }

    // As a file manager starts them, one per selected file: the real program, started
    // several times at once, makes one window that gets every file. The window closes once it
    // has hashed that many files, so a file that went elsewhere keeps it open.
    void startsAtOnceJoinOneWindow() {
        constexpr int kStarts = 4;
        const QString exe = copyProgram("together");
        const QString runtime = Dir.filePath("runtime-together");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QDir().mkpath(Dir.filePath("together-data")));
        QProcessEnvironment env = environment(runtime);
        env.insert("SUMORA_BENCH_EXIT", QString::number(kStarts));
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < kStarts; ++i) {
            const QString file = Dir.filePath(QStringLiteral("together-data/%1.txt").arg(i));
            writeFile(file, QByteArray::number(i));
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(env);
            starts.back()->setProgram(exe);
            starts.back()->setArguments({file});
        }
        const auto stopAll = qScopeGuard([&] {
            for (auto& start : starts)
                stop(*start);
        });
        for (auto& start : starts)
            start->start();
        for (auto& start : starts)
            QVERIFY(start->waitForStarted());
        // Waits with the event loop running, which notices the ends.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return std::all_of(starts.begin(), starts.end(), [](const auto& start) {
                             return start->state() == QProcess::NotRunning;
                         });
                     },
                     40000),
                 "a window still waits for files that went elsewhere");
        QStringList windows; // what each window that closed itself printed
        for (auto& start : starts) {
            QCOMPARE(start->exitStatus(), QProcess::NormalExit);
            QCOMPARE(start->exitCode(), 0);
            for (const QByteArray& line : start->readAllStandardError().split('\n'))
                if (line.startsWith("sumora-bench "))
                    windows << QString::fromUtf8(line);
        }
        QCOMPARE(windows.size(), 1);
        QVERIFY2(windows[0].startsWith(QStringLiteral("sumora-bench files=%1 ").arg(kStarts)),
                 qPrintable(windows[0]));
        QVERIFY(!QFileInfo::exists(serverNameOf(exe, runtime)));
    }

    // Connections that never finish their request are dropped after the time allowed; one
    // that sends its request slowly, in pieces, is still served.
    void unfinishedRequestsAreDropped() {
        const QString name = Dir.filePath("idle.socket");
        TSingleInstance instance(name);
        instance.SetConnectionLimits(3000, 8);
        QVERIFY(instance.Listen());
        std::vector<std::string> received;
        connect(&instance, &TSingleInstance::PathsReceived, this,
                [&](const std::vector<std::string>& paths) { received = paths; });

        const QByteArray request = TSingleInstance::Request({"/slow"});
        const std::vector<QByteArray> unfinished{
            {},                                      // connects and sends nothing
            request.left(request.size() - 1),        // all but the last byte
            request.left(4) + QByteArray(4, '\xff'), // a list said to hold 4,294,967,295 paths
        };
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (const QByteArray& part : unfinished) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(name);
            QVERIFY(idle.back()->waitForConnected(1000));
            idle.back()->write(part);
            idle.back()->flush();
        }
        QVERIFY(
            QTest::qWaitFor([&] { return instance.OpenConnections() == int(idle.size()); }, 10000));

        // The first piece ends inside the leading magic number.
        auto slow = std::async(std::launch::async, [&] {
            return sendInPieces(name, {request.left(2), {}, request.mid(2, 6), {}, request.mid(8)});
        });
        QVERIFY(QTest::qWaitFor(
            [&] { return slow.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000));
        QVERIFY(slow.get());
        QCOMPARE(received, std::vector<std::string>{"/slow"});

        for (auto& socket : idle)
            QVERIFY(QTest::qWaitFor(
                [&] { return socket->state() == QLocalSocket::UnconnectedState; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return instance.OpenConnections() == 0; }, 5000));
    }

    // More connections than allowed at once: the extra ones are closed at once, those held
    // stay, and once one of them goes a hand-over gets through again.
    void openConnectionsAreCapped() {
        constexpr int kCap = 4;
        const QString name = Dir.filePath("cap.socket");
        TSingleInstance instance(name);
        instance.SetConnectionLimits(120000, kCap); // none is dropped for its time here
        QVERIFY(instance.Listen());
        std::vector<std::string> received;
        connect(&instance, &TSingleInstance::PathsReceived, this,
                [&](const std::vector<std::string>& paths) { received = paths; });

        std::vector<std::unique_ptr<QLocalSocket>> clients;
        for (int i = 0; i < 3 * kCap; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            QLocalSocket& client = *clients.back();
            client.connectToServer(name);
            QVERIFY(client.waitForConnected(1000));
            // Taken, or turned away.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return i < kCap ? instance.OpenConnections() == i + 1
                                    : client.state() == QLocalSocket::UnconnectedState;
                },
                10000));
            QVERIFY(instance.OpenConnections() <= kCap);
        }
        QTest::qWait(100);
        for (int i = 0; i < 3 * kCap; ++i)
            QCOMPARE(clients[i]->state(),
                     i < kCap ? QLocalSocket::ConnectedState : QLocalSocket::UnconnectedState);
        QCOMPARE(instance.OpenConnections(), kCap);
        QVERIFY(!handOverFromAnotherThread(name, {"/turned away"}));
        QVERIFY(received.empty());

        clients.front()->disconnectFromServer();
        QVERIFY(QTest::qWaitFor([&] { return instance.OpenConnections() == kCap - 1; }, 10000));
        QVERIFY(handOverFromAnotherThread(name, {"/taken"}));
        QCOMPARE(received, std::vector<std::string>{"/taken"});
    }

    void aMissingRuntimeFolderNeverStopsAStart() {
        const QString exe = copyProgram("missing");
        QProcess sumora;
        sumora.setProcessEnvironment(environment(Dir.filePath("no-such-folder")));
        sumora.start(exe, {Dir.filePath("one.txt")});
        QVERIFY(sumora.waitForStarted());
        QVERIFY(!sumora.waitForFinished(1500));
        stop(sumora);
        QCOMPARE(sumora.exitCode(), 0);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"

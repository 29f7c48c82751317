#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The real program, run from a folder of its own so its settings file lands there.
class StartupTest : public QObject {
    Q_OBJECT

    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Root reads and writes any file, so a permission case runs the program as "nobody".
    static bool canRunAsNobody() {
        return QProcess::execute(
                   "setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"}) == 0;
    }

    // Runs the copy of the program at exe headless with env (as "nobody" when asked), ends it
    // with signal once its windows and handlers are up, and checks that it ended cleanly.
    static void runUntilSignal(const QString& exe, const QStringList& args, QProcessEnvironment env,
                               bool asNobody, int signal = SIGTERM) {
        QProcess sumora;
        env.insert("QT_QPA_PLATFORM", "offscreen");
        sumora.setProcessEnvironment(env);
        if (asNobody)
            sumora.start("setpriv",
                         QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", exe} +
                             args);
        else
            sumora.start(exe, args);
        QVERIFY(sumora.waitForStarted());
        QTest::qWait(1500);
        ::kill(pid_t(sumora.processId()), signal);
        QVERIFY(sumora.waitForFinished(10000));
        QCOMPARE(sumora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sumora.exitCode(), 0);
    }

private slots:
    void terminationStillWritesTheSettings() {
        QTemporaryDir dir;
        const QString exe = dir.filePath("sumora");
        QVERIFY(QFile::copy(SUMORA_EXE, exe));
        QFile settings(dir.filePath("Settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[general]\r\nhashtypes=MD5,SHA1\r\n[Location]\r\nMainForm=1\r\n");
        settings.close();

        for (int signal : {SIGTERM, SIGINT}) {
            runUntilSignal(exe, {dir.filePath("missing-file")},
                           QProcessEnvironment::systemEnvironment(), false, signal);
            if (QTest::currentTestFailed())
                return;

            const QByteArray written = readAll(settings.fileName());
            QVERIFY2(written.contains("[General]\r\n"), written.constData());
            QVERIFY(written.contains("HashTypes=MD5,SHA1\r\n"));
            // The window's bounds were captured on the way out; remembering stays on.
            QVERIFY(QRegularExpression("MainForm=1,-?\\d+,-?\\d+,\\d+,\\d+\r\n")
                        .match(QString::fromUtf8(written))
                        .hasMatch());
        }
    }

    // "--help" and "--version" answer on standard output and end; no window opens, and
    // "--help" is no file to hash.
    void helpAndVersionPrintAndEnd_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("start");
        QTest::newRow("--help") << "--help"
                                << "Usage: sumora ";
        QTest::newRow("-h") << "-h"
                            << "Usage: sumora ";
        QTest::newRow("--version") << "--version"
                                   << "Sumora ";
    }
    void helpAndVersionPrintAndEnd() {
        QFETCH(QString, option);
        QFETCH(QString, start);
        QProcess sumora;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        sumora.setProcessEnvironment(env);
        sumora.start(SUMORA_EXE, {option});
        QVERIFY(sumora.waitForFinished(10000));
        QCOMPARE(sumora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sumora.exitCode(), 0);
        const QString out = QString::fromUtf8(sumora.readAllStandardOutput());
        QVERIFY2(out.startsWith(start), qPrintable(out));
    }

    // A checksum list that never ends (a FIFO nobody writes, an endless device) is read in the
    // background: the window still ends on a signal, with its settings written.
    void terminationWhileAListIsRead_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO without writer") << true;
        QTest::newRow("/dev/zero") << false;
    }
    void terminationWhileAListIsRead() {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString exe = dir.filePath("sumora");
        QVERIFY(QFile::copy(SUMORA_EXE, exe));
        QString list = QStringLiteral("/dev/zero");
        if (fifo) {
            list = dir.filePath("list.md5");
            QVERIFY(::mkfifo(QFile::encodeName(list).constData(), 0600) == 0);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.path());
        runUntilSignal(exe, {"--new-window", "--verify", list}, env, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFileInfo::exists(dir.filePath("Settings.ini")));
    }

    void unreadableSettingsAreNotOverwritten() {
        const bool asRoot = ::geteuid() == 0;
        if (asRoot && !canRunAsNobody())
            QFAIL("setpriv cannot switch to nobody here");
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        const QString exe = dir.filePath("sumora");
        QVERIFY(QFile::copy(SUMORA_EXE, exe));
        QFile::setPermissions(exe, QFileDevice::Permissions(0x7555));
        const QString ini = dir.filePath("Settings.ini");
        QFile settings(ini);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\r\nHashTypes=MD5\r\n");
        settings.close();
        QVERIFY(QFile::setPermissions(ini, QFileDevice::Permissions()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.path());
        runUntilSignal(exe, {}, env, asRoot);
        if (QTest::currentTestFailed())
            return;
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readAll(ini), QByteArray("[General]\r\nHashTypes=MD5\r\n"));
    }
    // Where the settings land: beside a program whose folder can be written (portable use),
    // else in the per-user folder. Root writes anywhere, so as root the read-only case runs
    // as "nobody".
    void settingsLocation_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("xdgSet");
        QTest::newRow("writable folder") << false << true;
        QTest::newRow("read-only folder, XDG_CONFIG_HOME") << true << true;
        QTest::newRow("read-only folder, ~/.config") << true << false;
    }
    void settingsLocation() {
        QFETCH(bool, readOnly);
        QFETCH(bool, xdgSet);
        const bool asNobody = readOnly && ::geteuid() == 0;
        if (asNobody && !canRunAsNobody())
            QFAIL("setpriv cannot switch to nobody here");
        QTemporaryDir dir;
        const auto all = QFileDevice::Permissions(0x7777);
        QFile::setPermissions(dir.path(), all);
        for (const char* folder : {"program", "home", "xdg", "runtime"}) {
            QVERIFY(QDir(dir.path()).mkdir(folder));
            QFile::setPermissions(dir.filePath(folder), all);
        }
        const QString exe = dir.filePath("program/sumora");
        QVERIFY(QFile::copy(SUMORA_EXE, exe));
        QFile::setPermissions(exe, QFileDevice::Permissions(0x7555));
        if (readOnly)
            QFile::setPermissions(dir.filePath("program"), QFileDevice::Permissions(0x5555));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
        env.insert("HOME", dir.filePath("home"));
        if (xdgSet)
            env.insert("XDG_CONFIG_HOME", dir.filePath("xdg"));
        else
            env.remove("XDG_CONFIG_HOME");
        runUntilSignal(exe, {}, env, asNobody);
        if (QTest::currentTestFailed())
            return;

        const QString beside = dir.filePath("program/Settings.ini");
        const QString perUser = xdgSet ? dir.filePath("xdg/sumora/Settings.ini")
                                       : dir.filePath("home/.config/sumora/Settings.ini");
        const QString written = readOnly ? perUser : beside;
        const QByteArray text = readAll(written);
        QVERIFY2(text.startsWith("[General]\r\nUpperCaseHash=0\r\n"), qPrintable(written));
        QCOMPARE(QFileInfo::exists(beside), !readOnly);
        QCOMPARE(QFileInfo::exists(perUser), readOnly);
        // Nothing half-written is left beside the file.
        QCOMPARE(QDir(QFileInfo(written).path()).entryList(QDir::Files | QDir::Hidden).size(),
                 readOnly ? 1 : 2);
        QFile::setPermissions(dir.filePath("program"), all);
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The real program, run from a folder of its own so its settings file lands there.
class StartupTest : public QObject {
    Q_OBJECT

    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
            QProcess sumora;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            sumora.setProcessEnvironment(env);
            sumora.start(exe, {dir.filePath("missing-file")});
            QVERIFY(sumora.waitForStarted());
            QTest::qWait(1500); // time to build the windows and install the handlers
            ::kill(pid_t(sumora.processId()), signal);
            QVERIFY(sumora.waitForFinished(10000));
            QCOMPARE(sumora.exitStatus(), QProcess::NormalExit);
            QCOMPARE(sumora.exitCode(), 0);

            const QByteArray written = readAll(settings.fileName());
            QVERIFY2(written.contains("[General]\r\n"), written.constData());
            QVERIFY(written.contains("HashTypes=MD5,SHA1\r\n"));
            // The window's bounds were captured on the way out; remembering stays on.
            QVERIFY(QRegularExpression("MainForm=1,-?\\d+,-?\\d+,\\d+,\\d+\r\n").match(QString::fromUtf8(written)).hasMatch());
        }
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"

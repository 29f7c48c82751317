/*
 * Drives the main window with file names handed over as arguments, dropped URLs, a file dialog's
 * answer and the path field, then checks what the log recorded. initTestCase() writes the sample
 * files and installs Script, which answers dialogs in the user's place. A test builds its window
 * with createMain(), which first resets the global Config, and then polls with waitFinished(),
 * since hashing goes on while the event loop runs. The file queue is global too, so init() empties
 * it before each test.
 */
#include "ui/PathEntry.h"
#include "WindowTestSupport.h"
#include "config/Config.h"
#include "engine/HashResults.h"
#include "pipeline/uThreads.h"
#include "session/HashJob.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/fMain.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <unistd.h>

// File names reach the worker as the system's bytes, whichever way they enter the window, and
// every path is made absolute as it is added.
class PathEntryTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    std::string Root; // the temporary folder, as bytes
    std::unique_ptr<TFormMain> Main;
    Dialogs::TScript Script;

    // A name that is not UTF-8: Latin-1 "café" as one old system would have written it.
    static std::string rawName() { return "caf\xe9-\xff.txt"; }

    // Percent-encodes every byte that needs it except the slash, so 0xe9 travels as %E9. The URL
    // stays plain ASCII and can carry bytes that a QString would lose.
    static QUrl urlOf(const std::string& path) {
        return QUrl::fromEncoded("file://" +
                                 QByteArray::fromStdString(path).toPercentEncoding("/"));
    }
    // The settings are written before the window is built, and MD5 is the one type switched on,
    // which md5() relies on.
    void createMain(const std::vector<std::string>& arguments = {}) {
        Config.SetDefaults();
        Config.HashTypes = HashTypeBit(htMD5);
        Main = NewMainForm(arguments);
        FormMain = Main.get();
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
    }
    // The count alone is not enough: the worker must also be idle and the queue empty, or a test
    // could act while a file is still in progress. Returns false after 20 seconds.
    bool waitFinished(int count) {
        return QTest::qWaitFor(
            [&] {
                return HashJob->Log().Count() == count && !Main->Worker()->Busy &&
                       FileQueue.Count() == 0;
            },
            20000);
    }
    QStringList messages() const { return MessageLines(*Main); }
    std::string logged(int i) const { return HashJob->Log().Items(i)->FileName; }
    std::string md5(int i) const {
        return HashJob->Log().Items(i)->HashesSnapshot().GetHash(htMD5);
    }

private slots:
    void initTestCase() {
        QVERIFY(Dir.isValid());
        Root = QFile::encodeName(Dir.path()).toStdString();
        std::ofstream(Root + "/" + rawName()) << "abc";
        // A failed ofstream stays silent, so this proves that the file exists under exactly these
        // bytes.
        QVERIFY(::access((Root + "/" + rawName()).c_str(), R_OK) == 0);
        // Creates data and data/x, so that a path leading through data/x and back out names real
        // folders.
        QDir(Dir.path()).mkpath("data/x");
        std::ofstream(Root + "/data/b") << "abc";
        std::ofstream(Root + "/y") << "abc";
        Dialogs::UseScript(&Script);
    }
    void init() {
        Script = {};
        FileQueue.Clear();
    }
    void cleanup() { CloseMainForm(Main); }

    // The lossy forms this guards against: a Qt string cannot carry the name.
    void qtStringsLoseTheName() {
        QVERIFY(PathFromText(PathToText(rawName())) != rawName());
        QCOMPARE(PathFromUrl(urlOf(Root + "/" + rawName())), Root + "/" + rawName());
        QCOMPARE(PathFromUrl(QUrl::fromLocalFile("/tmp/a b%c\u00e9")),
                 std::string("/tmp/a b%c\xc3\xa9"));
        // A URL that is not a local file has no path to give and yields an empty string.
        QCOMPARE(PathFromUrl(QUrl("https://example.org/x")), std::string());
    }

    void rawNameFromEveryEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("arguments") << "arguments";
        QTest::newRow("drop") << "drop";
        QTest::newRow("file dialog") << "dialog";
        QTest::newRow("path field") << "field";
    }
    void rawNameFromEveryEntry() {
        QFETCH(QString, entry);
        const std::string file = Root + "/" + rawName();
        createMain(entry == "arguments" ? std::vector<std::string>{file}
                                        : std::vector<std::string>{});
        if (entry == "drop") {
            QMimeData data;
            data.setUrls({urlOf(file)});
            // sendEvent() returns once the event is handled, so the data on the stack outlives
            // both events. The enter event comes first, as in a real drag.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(Main.get(), &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(Main.get(), &drop);
        } else if (entry == "dialog") {
            // The answer has to be queued before the action opens the dialog that takes it.
            Script.Answers.push_back(QList<QUrl>{urlOf(file)});
            Main->ActionAddFiles->trigger();
        } else if (entry == "field") {
            // The field shows the name the window put there; rehashing it takes that file again.
            Main->AddPaths({file});
            QVERIFY(waitFinished(1));
            auto* edit = Main->findChild<QLineEdit*>("EditFile");
            QCOMPARE(edit->text(), PathToText(file));
            Main->ActionRehashFile->trigger();
        }
        // The field route hashes the file twice, so its result is the second entry, at index 1.
        // The other routes log one entry, at index 0.
        const int count = entry == "field" ? 2 : 1;
        QVERIFY(waitFinished(count));
        QCOMPARE(messages(), QStringList());
        QCOMPARE(logged(count - 1), file);
        // The well-known MD5 digest of "abc", the content written in initTestCase().
        QCOMPARE(md5(count - 1), std::string("900150983cd24fb0d6963f7d28e17f72"));
    }

    void relativePathsBecomeAbsolute_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "data/b"
                               << "/data/b";
        // The two ".." steps undo "x" and "data", which leaves "y" directly in the temporary
        // folder.
        QTest::newRow("dot and dot-dot") << "./data/x/../../y"
                                         << "/y";
        QTest::newRow("repeated slashes") << "data//./b"
                                          << "/data/b";
    }
    void relativePathsBecomeAbsolute() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString previous = QDir::currentPath();
        // Relative names are resolved against the working directory, so it must stay changed until
        // the rehash from the field is through as well.
        QVERIFY(QDir::setCurrent(Dir.path()));
        // From the command line and from the path field alike.
        createMain({typed.toStdString()});
        QVERIFY(waitFinished(1));
        auto* edit = Main->findChild<QLineEdit*>("EditFile");
        edit->setText(typed);
        Main->ActionRehashFile->trigger();
        QVERIFY(waitFinished(2));
        // Restored ahead of the comparisons, because a failing QCOMPARE leaves the function at
        // once.
        QDir::setCurrent(previous);
        QCOMPARE(messages(), QStringList());
        const std::string full = Root + expected.toStdString();
        QCOMPARE(logged(0), full);
        QCOMPARE(logged(1), full);
        QCOMPARE(edit->text(), QString::fromStdString(full));
    }

    void missingRelativePathIsReportedInFull() {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Dir.path()));
        createMain({"nothing/here"});
        QVERIFY(QTest::qWaitFor([&] { return messages().size() == 2; }));
        QDir::setCurrent(previous);
        // Only the ending is compared, as the text before the bracket is not known to the test.
        QVERIFY(messages()[0].endsWith("] File not found"));
        QCOMPARE(messages()[1], Dir.path() + "/nothing/here");
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PathEntryTest)
#include "PathEntryTest.moc"

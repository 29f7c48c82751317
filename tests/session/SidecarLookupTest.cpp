// The lookup of the lists beside a file without any window: a small folder answers at once, a
// large one is listed on the lookup's thread and answers once Listed says so, and a listing
// made before Forget is dropped. The lists for files named to be verified are picked on the same
// thread.

#include "session/SidecarLookup.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

Q_DECLARE_METATYPE(std::string)

class SidecarLookupTest : public QObject {
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir Dir;

    std::string path(const QString& name) const { return Dir.filePath(name).toStdString(); }
    std::vector<std::string> paths(const QStringList& names) const {
        std::vector<std::string> out;
        for (const QString& name : names)
            out.push_back(path(name));
        return out;
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<std::string>();
        QVERIFY(Dir.isValid());
        const QByteArray md5(32, 'c');
        writeFile(Dir.filePath("x.iso"), "x");
        writeFile(Dir.filePath("x.iso.md5"), md5 + "  x.iso\n");
        writeFile(Dir.filePath("MD5SUMS"), md5 + "  other\n");
        writeFile(Dir.filePath("mine.txt"), md5 + "  other\n");
        writeFile(Dir.filePath("alone.bin"), "no list names me\n");
        QCOMPARE(::mkfifo(path("fifo").c_str(), 0600), 0);
    }

    void picksTheListsOfFilesNamedToBeVerified_data() {
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("withoutList");
        QTest::newRow("a list by its name")
            << QStringList{"MD5SUMS"} << QStringList{"MD5SUMS"} << QStringList{};
        QTest::newRow("a file with a list beside it")
            << QStringList{"x.iso"} << QStringList{"x.iso.md5"} << QStringList{};
        QTest::newRow("a list by its lines")
            << QStringList{"mine.txt"} << QStringList{"mine.txt"} << QStringList{};
        QTest::newRow("a file no list names") << QStringList{"alone.bin", "MD5SUMS"}
                                              << QStringList{"MD5SUMS"} << QStringList{"alone.bin"};
        // Read as the list it is meant to be, by the check: opening it here would wait for a
        // writer.
        QTest::newRow("a FIFO") << QStringList{"fifo"} << QStringList{"fifo"} << QStringList{};
        QTest::newRow("a path naming nothing")
            << QStringList{"gone.md5"} << QStringList{"gone.md5"} << QStringList{};
        QTest::newRow("each list once") << QStringList{"x.iso", "x.iso.md5", "MD5SUMS", "MD5SUMS"}
                                        << QStringList{"x.iso.md5", "MD5SUMS"} << QStringList{};
    }
    void picksTheListsOfFilesNamedToBeVerified() {
        QFETCH(QStringList, named);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, withoutList);
        const TSidecarLookup::TListChoice here = TSidecarLookup::ChooseChecksumLists(paths(named));
        QCOMPARE(here.Lists, paths(lists));
        QCOMPARE(here.WithoutList, paths(withoutList));

        // The same from the lookup's thread, answered on this one, one answer per request in
        // the order asked.
        TSidecarLookup lookup;
        std::vector<TSidecarLookup::TListChoice> answers;
        connect(&lookup, &TSidecarLookup::ListsChosen, this,
                [&](const TSidecarLookup::TListChoice& choice) {
                    QCOMPARE(QThread::currentThread(), thread());
                    answers.push_back(choice);
                });
        lookup.ChecksumListsFor(paths(named));
        lookup.ChecksumListsFor(paths({"MD5SUMS"}));
        QVERIFY(answers.empty());
        QTRY_COMPARE(answers.size(), std::size_t(2));
        QCOMPARE(answers[0].Lists, paths(lists));
        QCOMPARE(answers[0].WithoutList, paths(withoutList));
        QCOMPARE(answers[1].Lists, paths({"MD5SUMS"}));
    }

    void smallFoldersAnswerAtOnceLargeOnesWhenListed() {
        QTemporaryDir dir;
        const QByteArray digest(32, 'a');
        writeFile(dir.filePath("x.iso"), "x");
        writeFile(dir.filePath("x.iso.md5"), digest + "  x.iso\n");
        const std::string file = QDir(dir.path()).filePath("x.iso").toStdString();
        const std::string folder = TSidecarFinder::FolderOf(file);

        TSidecarLookup small;
        const auto atOnce = small.Find(file);
        QVERIFY(atOnce.has_value());
        QCOMPARE(atOnce->size(), std::size_t(1));
        QCOMPARE(QByteArray::fromStdString(atOnce->front().Digest), digest);

        TSidecarLookup large;
        large.SetListApartBytes(-1); // every folder counts as large
        QSignalSpy listed(&large, &TSidecarLookup::Listed);
        QVERIFY(!large.Find(file).has_value());
        QVERIFY(!large.Find(file).has_value()); // asked again while listed: listed once
        QTRY_COMPARE(listed.count(), 1);
        QCOMPARE(listed[0][0].value<std::string>(), folder);
        const auto later = large.Find(file);
        QVERIFY(later.has_value());
        QCOMPARE(later->size(), std::size_t(1));
        QCOMPARE(large.Finder().Listings(), 1); // once, though asked twice

        // A listing asked for before Forget is dropped when it comes; the folder is listed anew.
        listed.clear();
        large.Forget();
        QVERIFY(!large.Find(file).has_value());
        large.Forget();
        writeFile(dir.filePath("x.iso.sha1"), QByteArray(40, 'b') + "  x.iso\n");
        QVERIFY(!large.Find(file).has_value());
        QTRY_VERIFY(listed.count() >= 1);
        QTest::qWait(50);
        QCOMPARE(listed.count(), 1);
        const auto anew = large.Find(file);
        QVERIFY(anew.has_value());
        QCOMPARE(anew->size(), std::size_t(2));
    }
};

QTEST_GUILESS_MAIN(SidecarLookupTest)
#include "SidecarLookupTest.moc"

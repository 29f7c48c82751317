// The lookup of the lists beside a file without any window: a small folder answers at once, a
// large one is listed on the lookup's thread and answers once Listed says so, and a listing
// made before Forget is dropped.

#include "session/SidecarLookup.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(std::string)

class SidecarLookupTest : public QObject {
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase() { qRegisterMetaType<std::string>(); }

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

// A check of checksum lists on the hash job, without any window: lists of each form, the NEW
// files beside them and their adding, Cancel while a list is read and while its files are, and a
// list that is a FIFO nobody writes.

#include "session/Verification.h"

#include "engine/HashTypes.h"
#include "pipeline/Queues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

class VerificationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TFileQueue> Queue;
    std::unique_ptr<THashJob> Job;
    std::unique_ptr<TVerification> Check;

    QString path(const QString& name) const { return Dir->filePath(name); }
    static std::string bytes(const QString& p) { return QFile::encodeName(p).toStdString(); }
    void writeFile(const QString& name, const QByteArray& data) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray hex(const QByteArray& data, QCryptographicHash::Algorithm a) {
        return QCryptographicHash::hash(data, a).toHex();
    }
    bool waitDone(int ms = 30000) {
        return QTest::qWaitFor([&] { return !Check->Running(); }, ms);
    }

private slots:
    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        Queue = std::make_unique<TFileQueue>();
        Job = std::make_unique<THashJob>(*Queue);
        Job->SetHashTypes(HashTypeBit(htCRC32));
        Job->Start();
        Check = std::make_unique<TVerification>(Job.get());
    }
    void cleanup() {
        Check.reset();
        Job.reset();
        Queue.reset();
        Dir.reset();
    }

    // A sum list, an SFV list and a tag list, checked together: each entry decided, the
    // decisions told as they come, the lists named, and the files below the lists' folder that
    // a list does not name found as NEW for the lists that could take them.
    void listsOfEachFormAreChecked() {
        writeFile("a.txt", "alpha\n");
        writeFile("b.txt", "beta\n");
        writeFile("new.txt", "fresh\n");
        writeFile("sums.md5", hex("alpha\n", QCryptographicHash::Md5) + "  a.txt\n" +
                                  QByteArray(32, '0') + "  b.txt\n" + "not a checksum line\n");
        writeFile("list.sfv", "; comment\ngone.txt 12345678\n");
        writeFile("tags.txt", "SHA1 (b.txt) = " + hex("beta\n", QCryptographicHash::Sha1) + "\n");
        QSignalSpy decided(Check.get(), &TVerification::EntriesDecided);
        QSignalSpy finished(Check.get(), &TVerification::Finished);
        QSignalSpy newFiles(Check.get(), &TVerification::NewFilesChanged);
        Check->Verify({bytes(path("sums.md5")), bytes(path("list.sfv")), bytes(path("tags.txt"))});
        QVERIFY(Check->Running());
        QVERIFY(waitDone());
        QCOMPARE(finished.count(), 1);
        const TVerifyCounts& c = Check->Verifier().Counts();
        QCOMPARE(c.OK, 2);
        QCOMPARE(c.Failed, 1);
        QCOMPARE(c.Missing, 1);
        QCOMPARE(c.BadLines, 1);
        int told = 0;
        for (const QList<QVariant>& args : decided)
            told += int(args.at(0).value<std::vector<int>>().size());
        QCOMPARE(told, 4);
        QCOMPARE(Check->ReadLists().size(), std::size_t(3));
        QCOMPARE(Check->Lists().size(), std::size_t(3));
        QCOMPARE(Check->BadLines().size(), std::size_t(1));
        QCOMPARE(Check->BadLines()[0].Numbers, std::vector<int>{3});
        // Each list that can take new files names those below its folder it lacks.
        QTRY_VERIFY(!Check->NewFiles().empty());
        QVERIFY(newFiles.count() >= 2);
        QStringList found;
        for (const TVerification::TNewFile& f : Check->NewFiles())
            found << QFileInfo(QString::fromStdString(f.Path)).fileName() + "@" +
                         QFileInfo(QString::fromStdString(Check->ListPaths()[f.List])).fileName();
        found.sort();
        // Checksum lists go by their names: tags.txt is a file like any other to the others.
        QCOMPARE(found, (QStringList{"a.txt@list.sfv", "a.txt@tags.txt", "b.txt@list.sfv",
                                     "new.txt@list.sfv", "new.txt@sums.md5", "new.txt@tags.txt",
                                     "tags.txt@list.sfv", "tags.txt@sums.md5"}));
    }

    // Add New Files hashes the NEW files with the list's type on the job, appends them and
    // checks the list again; what it did is a note.
    void newFilesAreAddedToTheirList() {
        writeFile("a.txt", "alpha\n");
        writeFile("new.txt", "fresh\n");
        const QByteArray list = hex("alpha\n", QCryptographicHash::Md5) + "  a.txt\n";
        writeFile("sums.md5", list);
        Check->Verify({bytes(path("sums.md5"))});
        QVERIFY(waitDone());
        QTRY_COMPARE(Check->NewFiles().size(), std::size_t(1));
        Check->AddNewFiles();
        QVERIFY(QTest::qWaitFor([&] { return Check->Verifier().Count() == 2; }, 30000));
        QVERIFY(waitDone());
        QCOMPARE(Check->Verifier().Counts().OK, 2);
        QFile written(path("sums.md5"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), list + hex("fresh\n", QCryptographicHash::Md5) + "  new.txt\n");
        QCOMPARE(Check->Notes(),
                 std::vector<std::string>{bytes(path("sums.md5")) + ": 1 file added"});
        QTRY_VERIFY(Check->NewFiles().empty());
    }

    // A list that is a FIFO without a writer is read on the check's own thread: the event loop
    // goes on, and Cancel ends the read with nothing checked.
    void aFifoListIsCancelledWhileRead() {
        QVERIFY(::mkfifo(QFile::encodeName(path("pipe.md5")).constData(), 0600) == 0);
        QSignalSpy finished(Check.get(), &TVerification::Finished);
        Check->Verify({bytes(path("pipe.md5"))});
        QTest::qWait(100);
        QVERIFY(Check->Reading());
        Check->Cancel();
        QVERIFY(waitDone(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(Check->Verifier().Count(), 0);
    }

    // Cancel while the files are read: the job drops the run, the entries not decided stay
    // unchecked, and a second check runs as usual after it.
    void cancelWhileTheFilesAreRead() {
        const QByteArray big(16 * 1024 * 1024, 'm');
        QByteArray list;
        for (int i = 0; i < 4; ++i) {
            writeFile(QString("big%1.bin").arg(i), big);
            list += hex(big, QCryptographicHash::Md4) + QString("  big%1.bin\n").arg(i).toUtf8();
        }
        // MD2 is slow enough that the first file is still being read when Cancel comes.
        QByteArray md2list;
        for (int i = 0; i < 4; ++i)
            md2list += QByteArray(32, '1') + QString("  big%1.bin\n").arg(i).toUtf8();
        writeFile("slow.md2", md2list);
        Check->Verify({bytes(path("slow.md2"))});
        QVERIFY(QTest::qWaitFor([&] { return Check->Active() && Job->WorkerBusy(); }, 10000));
        Check->Cancel();
        QVERIFY(waitDone(10000));
        QVERIFY(Check->Verifier().Counts().Pending > 0);
        QVERIFY(!Job->Busy() || QTest::qWaitFor([&] { return !Job->Busy(); }, 10000));

        writeFile("fast.md4", list);
        Check->Verify({bytes(path("fast.md4"))});
        QVERIFY(waitDone());
        QCOMPARE(Check->Verifier().Counts().OK, 4);
    }
};

QTEST_GUILESS_MAIN(VerificationTest)
#include "VerificationTest.moc"

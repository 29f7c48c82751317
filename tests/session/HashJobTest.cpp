// The hashing job on its own: no window, only an event loop, as the windows drive it.

#include "session/HashJob.h"

#include "engine/HashTypes.h"
#include "pipeline/Queues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <map>
#include <memory>

class HashJobTest : public QObject {
    Q_OBJECT

    static constexpr THashTypes kTypes = 1u << htCRC32 | 1u << htMD5;

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TFileQueue> Queue;
    std::unique_ptr<THashJob> Job;

    // A folder of count files, each holding its own number; their MD5 by path.
    std::map<std::string, QByteArray> writeFolder(const QString& name, int count) {
        std::map<std::string, QByteArray> md5;
        QDir(Dir->path()).mkdir(name);
        for (int i = 0; i < count; ++i) {
            const QString path = Dir->filePath(name + "/f" + QString::number(i));
            const QByteArray data = QByteArray::number(i * 7919);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return {};
            f.write(data);
            md5[QFile::encodeName(path).toStdString()] =
                QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
        }
        return md5;
    }

    bool waitIdle() {
        return QTest::qWaitFor([&] { return !Job->Busy() && !Job->WorkerBusy(); }, 60000);
    }

private slots:
    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        Queue = std::make_unique<TFileQueue>();
        Job = std::make_unique<THashJob>(*Queue);
        Job->SetHashTypes(kTypes);
        Job->Start();
    }

    void cleanup() {
        Job.reset();
        Queue.reset();
        Dir.reset();
    }

    // A folder of thousands of small files: each is logged once, with its right digest, and
    // the job ends idle with every count delivered.
    void hashesAFolderOfThousandsOfFiles() {
        constexpr int kFiles = 3000;
        const std::map<std::string, QByteArray> md5 = writeFolder("many", kFiles);
        QCOMPARE(int(md5.size()), kFiles);
        QSignalSpy done(Job.get(), &THashJob::FileDone);
        QSignalSpy counts(Job.get(), &THashJob::CountsChanged);
        QVERIFY(Job->AddPaths({QFile::encodeName(Dir->filePath("many")).toStdString()}).empty());
        QVERIFY(Job->Busy());
        QVERIFY(waitIdle());
        QCOMPARE(done.count(), kFiles);
        QCOMPARE(Job->Log().Count(), kFiles);
        std::map<std::string, QByteArray> seen;
        for (int i = 0; i < Job->Log().Count(); ++i) {
            const THashFile* file = Job->Log().Items(i);
            QCOMPARE(file->Hashes.Types, kTypes);
            seen[file->FileName] = QByteArray::fromStdString(file->Hashes.GetHash(htMD5));
        }
        QVERIFY(seen == md5);
        QVERIFY(!counts.isEmpty());
        QCOMPARE(counts.last().at(0).toInt(), kFiles);
        QCOMPARE(counts.last().at(1).toInt(), 0);
    }

    void pathsThatNameNothingAreReturned() {
        const std::string missing = QFile::encodeName(Dir->filePath("nothing")).toStdString();
        const std::vector<THashJob::TMissing> result = Job->AddPaths({missing});
        QCOMPARE(int(result.size()), 1);
        QCOMPARE(result[0].Path, missing);
        QCOMPARE(result[0].Error, ENOENT);
        QVERIFY(!Job->Busy());
    }

    // Cancel as the first file ends: the rest of the folder is dropped, Cancelled follows,
    // and the job takes new paths afterwards.
    void cancelDropsTheRest() {
        constexpr int kFiles = 2000;
        writeFolder("many", kFiles);
        QSignalSpy cancelled(Job.get(), &THashJob::Cancelled);
        QMetaObject::Connection once;
        once = connect(Job.get(), &THashJob::FileDone, this, [&] {
            disconnect(once);
            Job->Cancel();
        });
        Job->AddPaths({QFile::encodeName(Dir->filePath("many")).toStdString()});
        QVERIFY(waitIdle());
        QVERIFY(cancelled.count() >= 1);
        QVERIFY(Job->Log().Count() >= 1);
        QVERIFY(Job->Log().Count() < kFiles);
        QCOMPARE(Job->Waiting(), 0);

        const int before = Job->Log().Count();
        writeFolder("more", 3);
        Job->AddPaths({QFile::encodeName(Dir->filePath("more")).toStdString()});
        QVERIFY(waitIdle());
        QCOMPARE(Job->Log().Count(), before + 3);
    }
};

QTEST_GUILESS_MAIN(HashJobTest)
#include "HashJobTest.moc"

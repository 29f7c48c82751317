// The hashing job on its own: no window, only an event loop, as the windows drive it.

#include "session/HashJob.h"

#include "engine/HashTypes.h"
#include "pipeline/Queues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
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
        QSignalSpy ended(Job.get(), &THashJob::FileEnded);
        QSignalSpy counts(Job.get(), &THashJob::CountsChanged);
        int missing = 0;
        connect(Job.get(), &THashJob::PathsMissing, this,
                [&](const std::vector<THashJob::TMissing>& gone) { missing += int(gone.size()); });
        const THashJob::TRunId run =
            Job->Submit({QFile::encodeName(Dir->filePath("many")).toStdString()});
        QVERIFY(Job->Busy());
        QVERIFY(waitIdle());
        QCOMPARE(missing, 0);
        QCOMPARE(ended.count(), kFiles);
        for (const QList<QVariant>& end : ended) {
            QCOMPARE(end.at(1).value<THashJob::TRunId>(), run);
            QVERIFY(end.at(2).value<THashJob::TFileEnd>() == THashJob::TFileEnd::Done);
        }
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

    // Submitted paths are looked at by the walk, not on the caller's thread: those that name
    // nothing come back together, in order, with the reason; the others are hashed in order,
    // a folder's files in its place.
    void pathsThatNameNothingAreNamedTogether() {
        const std::map<std::string, QByteArray> folder = writeFolder("some", 3);
        const auto file = [&](const char* name) {
            return QFile::encodeName(Dir->filePath(name)).toStdString();
        };
        for (const char* name : {"a.bin", "b.bin"}) {
            QFile f(Dir->filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name);
        }
        std::vector<THashJob::TMissing> result;
        int deliveries = 0;
        connect(Job.get(), &THashJob::PathsMissing, this,
                [&](const std::vector<THashJob::TMissing>& gone) {
                    ++deliveries;
                    result.insert(result.end(), gone.begin(), gone.end());
                });
        std::vector<std::string> paths = {file("a.bin"), file("gone-1"), file("some"),
                                          file("gone-2"), file("b.bin")};
        for (int i = 3; i < 1000; ++i)
            paths.push_back(file("gone-") + std::to_string(i));
        QElapsedTimer clock;
        clock.start();
        Job->Submit(paths);
        // Generous, for a loaded machine: a thousand stat calls here took a few ms anyway.
        QVERIFY(clock.elapsed() < 100);
        QVERIFY(result.empty());
        QVERIFY(Job->Busy());
        QVERIFY(waitIdle());
        QCOMPARE(int(result.size()), 999);
        QVERIFY(deliveries < 10);
        QCOMPARE(result[0].Path, file("gone-1"));
        QCOMPARE(result[1].Path, file("gone-2"));
        QCOMPARE(result[0].Error, ENOENT);
        std::vector<std::string> hashed;
        for (int i = 0; i < Job->Log().Count(); ++i)
            hashed.push_back(Job->Log().Items(i)->FileName);
        std::vector<std::string> expected = {file("a.bin")};
        for (const auto& [path, digest] : folder)
            expected.push_back(path);
        expected.push_back(file("b.bin"));
        QCOMPARE(hashed, expected);
    }

    // Cancel as the first file ends: the rest of the folder is dropped, Cancelled follows,
    // and the job takes new paths afterwards.
    void cancelDropsTheRest() {
        constexpr int kFiles = 2000;
        writeFolder("many", kFiles);
        QSignalSpy cancelled(Job.get(), &THashJob::Cancelled);
        QMetaObject::Connection once;
        once = connect(Job.get(), &THashJob::FileEnded, this, [&] {
            disconnect(once);
            Job->Cancel();
        });
        Job->Submit({QFile::encodeName(Dir->filePath("many")).toStdString()});
        QVERIFY(waitIdle());
        QVERIFY(cancelled.count() >= 1);
        QVERIFY(Job->Log().Count() >= 1);
        QVERIFY(Job->Log().Count() < kFiles);
        QCOMPARE(Job->Waiting(), 0);

        const int before = Job->Log().Count();
        writeFolder("more", 3);
        Job->Submit({QFile::encodeName(Dir->filePath("more")).toStdString()});
        QVERIFY(waitIdle());
        QCOMPARE(Job->Log().Count(), before + 3);
    }

    // Runs with types of their own and runs on the live selection share the worker: each
    // file is hashed with its run's types and named with its run, in the order submitted.
    void eachRunIsHashedWithItsOwnTypes() {
        writeFolder("live", 40);
        writeFolder("own", 40);
        std::vector<std::string> own;
        for (int i = 0; i < 40; ++i)
            own.push_back(
                QFile::encodeName(Dir->filePath("own/f" + QString::number(i))).toStdString());
        QSignalSpy started(Job.get(), &THashJob::FileStarted);
        QSignalSpy ended(Job.get(), &THashJob::FileEnded);
        const THashJob::TRunId live =
            Job->Submit({QFile::encodeName(Dir->filePath("live")).toStdString()});
        const THashJob::TRunId sha1 = Job->Submit(own, HashTypeBit(htSHA1));
        const THashJob::TRunId again =
            Job->Submit({own.front()}, HashTypeBit(htCRC32) | HashTypeBit(htSHA256));
        QVERIFY(live != sha1 && sha1 != again);
        QVERIFY(waitIdle());
        QCOMPARE(started.count(), 81);
        QCOMPARE(ended.count(), 81);
        for (int i = 0; i < 81; ++i) {
            const auto* file = started.at(i).at(0).value<THashFile*>();
            const auto run = started.at(i).at(1).value<THashJob::TRunId>();
            QCOMPARE(ended.at(i).at(0).value<THashFile*>(), file);
            QCOMPARE(ended.at(i).at(1).value<THashJob::TRunId>(), run);
            QCOMPARE(run, i < 40 ? live : i < 80 ? sha1 : again);
            const THashTypes types = run == live   ? kTypes
                                     : run == sha1 ? HashTypeBit(htSHA1)
                                                   : HashTypeBit(htCRC32) | HashTypeBit(htSHA256);
            QCOMPARE(file->Hashes.Types, types);
        }
        // The same file in two runs: the SHA1 run's record and the last one differ in types
        // only.
        QCOMPARE(started.at(80).at(0).value<THashFile*>()->FileName, own.front());
    }

    // An open run holds the runs behind it: work submitted meanwhile waits, in order, and the
    // job stays busy without a file to hash.
    void anOpenRunHoldsTheWorkBehindIt() {
        writeFolder("mine", 5);
        writeFolder("later", 5);
        QSignalSpy started(Job.get(), &THashJob::FileStarted);
        const THashJob::TRunId held = Job->Open();
        QVERIFY(Job->Busy());
        const THashJob::TRunId behind =
            Job->Submit({QFile::encodeName(Dir->filePath("later")).toStdString()});
        QCOMPARE(Job->Waiting(), 1); // the folder, not walked yet
        QTest::qWait(100);
        QCOMPARE(started.count(), 0);
        std::vector<std::string> mine;
        for (int i = 0; i < 5; ++i)
            mine.push_back(
                QFile::encodeName(Dir->filePath("mine/f" + QString::number(i))).toStdString());
        QVERIFY(Job->Add(held, {mine[0], mine[1]}, HashTypeBit(htMD5)).empty());
        QVERIFY(QTest::qWaitFor([&] { return started.count() == 2 && Job->Waiting(held) == 0; },
                                30000));
        QVERIFY(Job->Busy()); // still open
        Job->Add(held, {mine[2], mine[3], mine[4]}, HashTypeBit(htMD5));
        Job->Close(held);
        QVERIFY(Job->Add(held, {mine[0]}, HashTypeBit(htMD5)).empty());
        QVERIFY(waitIdle());
        QCOMPARE(started.count(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(started.at(i).at(1).value<THashJob::TRunId>(), i < 5 ? held : behind);
    }

    // Cancelling one run drops its files and leaves the others; Cancel() ends every open run
    // and says so.
    void cancellingARunLeavesTheOthers() {
        constexpr int kFiles = 300;
        writeFolder("other", 20);
        // Files that take a millisecond or more each (16 KiB of MD2): the few milliseconds this
        // thread may lose between adding them and cancelling them do not reach half of them.
        QDir(Dir->path()).mkdir("many");
        std::vector<std::string> many;
        for (int i = 0; i < kFiles; ++i) {
            const QString path = Dir->filePath("many/f" + QString::number(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(16384, char('a' + i % 26)));
            many.push_back(QFile::encodeName(path).toStdString());
        }
        QSignalSpy ended(Job.get(), &THashJob::FileEnded);
        const THashJob::TRunId doomed = Job->Open();
        Job->Add(doomed, many, HashTypeBit(htMD2));
        Job->Close(doomed);
        const THashJob::TRunId kept =
            Job->Submit({QFile::encodeName(Dir->filePath("other")).toStdString()});
        // At once: the worker has taken a file or two at most.
        Job->Cancel(doomed);
        QCOMPARE(Job->Waiting(doomed), 0);
        QVERIFY(waitIdle());
        int ofDoomed = 0, ofKept = 0;
        for (const QList<QVariant>& end : ended)
            ++(end.at(1).value<THashJob::TRunId>() == doomed ? ofDoomed : ofKept);
        QVERIFY(ofDoomed < kFiles / 2);
        QCOMPARE(ofKept, 20);
        Q_UNUSED(kept);

        QSignalSpy runCancelled(Job.get(), &THashJob::RunCancelled);
        const THashJob::TRunId open = Job->Open();
        Job->Submit({many.front()});
        Job->Cancel();
        QCOMPARE(runCancelled.count(), 1);
        QCOMPARE(runCancelled.at(0).at(0).value<THashJob::TRunId>(), open);
        QVERIFY(waitIdle());
        QCOMPARE(Job->Waiting(), 0);
    }

    // Progress is the file's bytes read of its size, and ends at the whole file.
    void progressIsInBytes() {
        const QString path = Dir->filePath("big");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 8; ++i)
            f.write(block);
        f.close();
        QSignalSpy progress(Job.get(), &THashJob::Progress);
        Job->Submit({QFile::encodeName(path).toStdString()});
        QVERIFY(waitIdle());
        QVERIFY(!progress.isEmpty());
        std::int64_t last = -1;
        for (const QList<QVariant>& p : progress) {
            const auto done = p.at(0).value<std::int64_t>();
            QVERIFY(done >= last);
            QCOMPARE(p.at(1).value<std::int64_t>(), std::int64_t(8 << 20));
            last = done;
        }
        QCOMPARE(last, std::int64_t(8 << 20));
        QCOMPARE(THashJob::Percent(last, 8 << 20), 100);
        QCOMPARE(THashJob::Percent(1, 3), 33);
        QCOMPARE(THashJob::Percent(5, -1), 0);
        QCOMPARE(THashJob::Percent(-1, -1), -1);
    }
};

QTEST_GUILESS_MAIN(HashJobTest)
#include "HashJobTest.moc"

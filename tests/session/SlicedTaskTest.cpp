// Long tasks on the event loop's thread, a slice per turn, without any window: how they end
// (done, failed, cancelled, once each), what they report on the way, and Save Log's task on a
// real log.

#include "session/SlicedTask.h"
#include "session/LogSave.h"

#include "engine/HashResults.h"
#include "engine/SumoraList.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Counts to Steps, one a batch; throws at FailAt.
class TCounting : public TSlicedTask {
public:
    int Steps = 0, Count = 0, FailAt = -1, Stops = 0;

protected:
    bool StepOnce() override {
        if (++Count == FailAt)
            throw std::runtime_error("the disk is full");
        return Count < Steps;
    }
    void Stopping(TEnd) override { ++Stops; }
    std::int64_t DoneCount() const override { return Count; }
    std::int64_t TotalCount() const override { return Steps; }
};

// The slice and the wait before progress, as the tests need them, restored after.
struct TPace {
    int Slice = TSlicedTask::SliceMs, Show = TSlicedTask::ShowAfterMs;
    TPace(int slice, int show) {
        TSlicedTask::SliceMs = slice;
        TSlicedTask::ShowAfterMs = show;
    }
    ~TPace() {
        TSlicedTask::SliceMs = Slice;
        TSlicedTask::ShowAfterMs = Show;
    }
};

} // namespace

Q_DECLARE_METATYPE(TSlicedTask::TEnd)

class SlicedTaskTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<TSlicedTask::TEnd>(); }

    // One batch a turn: the task goes on across turns, reports each of them, and ends once.
    void aLongTaskGoesOnInLaterTurnsAndEndsOnce() {
        const TPace pace(0, 0);
        TCounting task;
        task.Steps = 50;
        QSignalSpy progress(&task, &TSlicedTask::Progress);
        QSignalSpy finished(&task, &TSlicedTask::Finished);
        task.Start();
        QCOMPARE(task.Count, 1); // one batch now, the rest later
        QVERIFY(!task.Over());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<TSlicedTask::TEnd>(), TSlicedTask::TEnd::Done);
        QCOMPARE(task.Count, 50);
        QCOMPARE(task.Stops, 1);
        QCOMPARE(progress.count(), 49);
        for (int i = 0; i < progress.count(); ++i) {
            QCOMPARE(progress[i][0].value<std::int64_t>(), std::int64_t(i + 1));
            QCOMPARE(progress[i][1].value<std::int64_t>(), std::int64_t(50));
        }
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
    }

    // A short task ends within Start; one shorter than the wait reports no progress.
    void aShortTaskEndsAtOnceAndSaysNothingOnTheWay() {
        const TPace pace(80, 500);
        TCounting task;
        task.Steps = 3;
        QSignalSpy progress(&task, &TSlicedTask::Progress);
        QSignalSpy finished(&task, &TSlicedTask::Finished);
        task.Start();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(progress.count(), 0);
        QVERIFY(task.Over());
    }

    // Cancel between turns ends it at once; nothing more is done, and a second Cancel says
    // nothing. A batch that throws fails the task with its reason.
    void cancelAndFailureEndIt() {
        const TPace pace(0, 0);
        TCounting cancelled;
        cancelled.Steps = 1000;
        QSignalSpy finished(&cancelled, &TSlicedTask::Finished);
        cancelled.Start();
        QTRY_VERIFY(cancelled.Count >= 3);
        cancelled.Cancel();
        const int count = cancelled.Count;
        cancelled.Cancel();
        QTest::qWait(20);
        QCOMPARE(cancelled.Count, count);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<TSlicedTask::TEnd>(), TSlicedTask::TEnd::Cancelled);

        TCounting failing;
        failing.Steps = 10;
        failing.FailAt = 4;
        QSignalSpy failed(&failing, &TSlicedTask::Finished);
        failing.Start();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].value<TSlicedTask::TEnd>(), TSlicedTask::TEnd::Failed);
        QCOMPARE(failed[0][1].toString(), QString("the disk is full"));
        QCOMPARE(failing.Count, 4);
        QCOMPARE(failing.Stops, 1);
    }

    // Save Log's task writes the log's entries a batch at a time into the target; a log
    // emptied under it, or a save abandoned, leaves the old target as it was.
    void theLogIsSavedInSlicesOrNotAtAll() {
        const TPace pace(0, 0);
        QTemporaryDir dir;
        THashFileList log;
        for (int i = 0; i < 2000; ++i) {
            auto f = std::make_unique<THashFile>(
                QDir(dir.path()).filePath(QString("f%1").arg(i)).toStdString());
            f->Hashes = HashBytes("abc", HashTypeBit(htMD5));
            log.Add(std::move(f));
        }
        const QString target = dir.filePath("log.md5");
        const auto targetText = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
        old.close();
        TVerificationWriter writer;
        writer.Format = vfSUM;
        writer.HashType = htMD5;
        {
            TLogSave save(writer, target.toStdString(), log);
            QSignalSpy finished(&save, &TSlicedTask::Finished);
            save.Start();
            QVERIFY(save.Written() < 2000);
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(finished[0][0].value<TSlicedTask::TEnd>(), TSlicedTask::TEnd::Done);
            QCOMPARE(save.Written(), std::int64_t(2000));
        }
        const QByteArray saved = targetText();
        QCOMPARE(saved.count("900150983cd24fb0d6963f7d28e17f72  f"), 2000);

        {
            TLogSave save(writer, target.toStdString(), log);
            save.Start();
            // Abandoned unfinished: the new file goes, the target stays.
        }
        QCOMPARE(targetText(), saved);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.md5"});

        TLogSave emptied(writer, target.toStdString(), log);
        QSignalSpy finished(&emptied, &TSlicedTask::Finished);
        emptied.Start();
        log.Clear();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].value<TSlicedTask::TEnd>(), TSlicedTask::TEnd::Cancelled);
        QCOMPARE(targetText(), saved);
    }
};

QTEST_GUILESS_MAIN(SlicedTaskTest)
#include "SlicedTaskTest.moc"

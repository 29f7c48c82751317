#include "WindowTestSupport.h"
#include "config/Config.h"
#include "pipeline/SumoraThread.h"
#include "pipeline/uThreads.h"
#include "session/HashJob.h"
#include "ui/Forms.h"
#include "ui/SingleInstance.h"
#include "ui/fMain.h"
#include "ui/fVerify.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QByteArray hex(const QByteArray& data, QCryptographicHash::Algorithm algorithm) {
    return QCryptographicHash::hash(data, algorithm).toHex();
}

} // namespace

// The verification window on a real main window and its hash job; the digests of the
// fixtures come from Qt's own hashes, not from the engine under test.
class VerifyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TFormMain> Main;
    TFormVerify* Verify = nullptr;
    static constexpr THashTypes kUserTypes = 1u << htCRC32 | 1u << htSHA256;

    QString path(const QString& name) const { return Dir->filePath(name); }

    void createMain() {
        Config.SetDefaults();
        Config.HashTypes = kUserTypes;
        Main = NewMainForm();
        FormMain = Main.get();
        Verify = new TFormVerify(HashJob, Main.get());
        WireVerification(Main.get(), Verify);
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
    }

    // The small fixture: two good files, a changed one, a missing one, a folder, a bad line.
    QString writeSmallFixture() {
        writeFile(path("a.txt"), "hello\n");
        writeFile(path("b.txt"), "world\n");
        writeFile(path("c.txt"), "changed\n");
        QDir(Dir->path()).mkdir("sub");
        const QByteArray text = hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n" +
                                hex("world\n", QCryptographicHash::Md5) + "  b.txt\n" +
                                "this is not a checksum line\n" +
                                hex("original\n", QCryptographicHash::Md5) + "  c.txt\n" +
                                hex("", QCryptographicHash::Md5) + "  gone.txt\n" +
                                hex("", QCryptographicHash::Md5) + "  sub\n";
        writeFile(path("sums.md5"), text);
        return path("sums.md5");
    }

    bool waitDone() {
        return QTest::qWaitFor(
            [&] {
                return !Verify->Running() && !HashJob->Busy() && !Main->Worker()->Busy &&
                       FileQueue.Count() == 0;
            },
            30000);
    }

    QString statusOf(const QString& name) const {
        const TChecksumVerifier& v = Verify->Verifier();
        for (int i = 0; i < v.Count(); ++i)
            if (QString::fromStdString(v.Entry(i).Name) == name)
                return QString::fromStdString(VerifyStatusText(v.Result(i).Status));
        return QStringLiteral("(no entry)");
    }

    QStringList shownNames() const {
        QStringList names;
        const TVerifyModel* model = Verify->Model();
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->data(model->index(r, TVerifyModel::ColumnName), Qt::DisplayRole)
                         .toString();
        return names;
    }

private slots:
    void init() {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        FileQueue.Clear();
        createMain();
    }

    void cleanup() {
        CloseMainForm(Main); // the verification window goes with it
        Verify = nullptr;
        Dir.reset();
    }

    void statusesSummaryAndBadLines() {
        const QString sums = writeSmallFixture();
        QSignalSpy finished(Verify, &TFormVerify::Finished);
        Main->VerifyChecksumFiles({bytes(sums)});
        QVERIFY(Verify->isVisible());
        QVERIFY(waitDone());
        QCOMPARE(finished.count(), 1);

        QCOMPARE(statusOf("a.txt"), QString("OK"));
        QCOMPARE(statusOf("b.txt"), QString("OK"));
        QCOMPARE(statusOf("c.txt"), QString("FAILED"));
        QCOMPARE(statusOf("gone.txt"), QString("MISSING"));
        QCOMPARE(statusOf("sub"), QString("ERROR"));
        QCOMPARE(Verify->SummaryText(),
                 QString("2 OK, 1 FAILED, 1 MISSING, 1 ERROR, 1 line improperly formatted"));
        QCOMPARE(Verify->BadLinesText(), sums + ": line 3");
        QVERIFY(Verify->findChild<QPlainTextEdit*>("Memo_BadLines")->isVisibleTo(Verify));

        // What the view shows: the status with its reason, the type, the expected digest.
        const TVerifyModel* m = Verify->Model();
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->data(m->index(0, TVerifyModel::ColumnType), Qt::DisplayRole).toString(),
                 QString("MD5"));
        QCOMPARE(m->data(m->index(2, TVerifyModel::ColumnDigest), Qt::DisplayRole).toString(),
                 QString::fromLatin1(hex("original\n", QCryptographicHash::Md5)));
        QVERIFY(m->data(m->index(3, TVerifyModel::ColumnStatus), Qt::DisplayRole)
                    .toString()
                    .startsWith("MISSING ("));
        QVERIFY(m->data(m->index(3, TVerifyModel::ColumnStatus), Qt::DecorationRole).isValid());
        QVERIFY(!m->data(m->index(0, TVerifyModel::ColumnName), Qt::BackgroundRole).isValid());
        QVERIFY(m->data(m->index(2, TVerifyModel::ColumnName), Qt::BackgroundRole).isValid());
        // A FAILED row sets what was computed beside what was expected; others show none.
        QCOMPARE(m->data(m->index(2, TVerifyModel::ColumnComputed), Qt::DisplayRole).toString(),
                 QString::fromLatin1(hex("changed\n", QCryptographicHash::Md5)));
        for (int r : {0, 3, 4})
            QCOMPARE(m->data(m->index(r, TVerifyModel::ColumnComputed), Qt::DisplayRole).toString(),
                     QString());
        // Each row names its checksum file, in full where the pointer rests.
        for (int r = 0; r < m->rowCount(); ++r) {
            QCOMPARE(m->data(m->index(r, TVerifyModel::ColumnList), Qt::DisplayRole).toString(),
                     QString("sums.md5"));
            QCOMPARE(m->data(m->index(r, TVerifyModel::ColumnList), Qt::ToolTipRole).toString(),
                     sums);
        }
        // Every column is in view at the window's size, the long ones elided in the middle;
        // given room, the columns hold their widest texts whole, and the last takes the rest.
        auto* view = Verify->ListView();
        QCOMPARE(view->textElideMode(), Qt::ElideMiddle);
        QTRY_VERIFY(view->columnViewportPosition(TVerifyModel::ColumnComputed) +
                        view->columnWidth(TVerifyModel::ColumnComputed) <=
                    view->viewport()->width());
        for (int c = 0; c < TVerifyModel::ColumnCount; ++c)
            QVERIFY(view->columnWidth(c) >= view->horizontalHeader()->sectionSizeHint(c));
        Verify->resize(3000, Verify->height());
        const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QTRY_VERIFY(view->columnWidth(TVerifyModel::ColumnDigest) >=
                    fixed.horizontalAdvance(hex("original\n", QCryptographicHash::Md5)));
        QVERIFY(view->columnWidth(TVerifyModel::ColumnComputed) >=
                fixed.horizontalAdvance(hex("changed\n", QCryptographicHash::Md5)));
        QVERIFY(view->columnWidth(TVerifyModel::ColumnStatus) >=
                view->fontMetrics().horizontalAdvance(
                    m->data(m->index(3, TVerifyModel::ColumnStatus), Qt::DisplayRole).toString()));
        QTRY_COMPARE(view->columnViewportPosition(TVerifyModel::ColumnComputed) +
                         view->columnWidth(TVerifyModel::ColumnComputed),
                     view->viewport()->width());

        // The user's ticked types are back on the job, and the files read are in the log.
        QCOMPARE(Main->Worker()->HashTypes.load(), kUserTypes);
        QCOMPARE(HashJob->Log().Count(), 3);
        QVERIFY(!Main->ActionCancel->isEnabled());
    }

    // A list whose name says MD5 with a SHA1 line, which is left unchecked; an MD2 digest
    // (RFC 1319's of "abc") in SFV, which may hold any type, that only a second read of its
    // file computes; and the same in another tool's list, where 32 digits are never MD2.
    void misnamedListAndCostlyCandidate() {
        writeFile(path("a.txt"), "hello\n");
        writeFile(path("abc"), "abc");
        const QByteArray md2 = "da853b0d3f88d99b30283a69e6ded6bb";
        const QString misnamed = path("sums.md5");
        writeFile(misnamed, hex("hello\n", QCryptographicHash::Sha1) + "  a.txt\n" +
                                hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n");
        writeFile(path("list.sfv"), "abc " + md2 + "\n");
        writeFile(path("list.txt"),
                  md2 + "  abc\n" + hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n");
        Main->VerifyChecksumFiles(
            {bytes(misnamed), bytes(path("list.sfv")), bytes(path("list.txt"))});
        QVERIFY(waitDone());
        QCOMPARE(Verify->SummaryText(), QString("3 OK, 1 FAILED, 1 line improperly formatted"));
        const TVerifyModel* m = Verify->Model();
        QStringList types, lists, statuses;
        for (int r = 0; r < m->rowCount(); ++r) {
            types << m->data(m->index(r, TVerifyModel::ColumnType), Qt::DisplayRole).toString();
            // Entries of several lists say which list holds them.
            lists << m->data(m->index(r, TVerifyModel::ColumnList), Qt::DisplayRole).toString();
            statuses
                << m->data(m->index(r, TVerifyModel::ColumnStatus), Qt::DisplayRole).toString();
        }
        QCOMPARE(statuses, QStringList({"OK", "OK", "FAILED", "OK"}));
        QCOMPARE(types.at(0), QString("MD5"));
        QCOMPARE(types.at(1), QString("MD2"));
        QCOMPARE(types.at(3), QString("MD5"));
        QCOMPARE(lists, QStringList({"sums.md5", "list.sfv", "list.txt", "list.txt"}));
        QVERIFY2(Verify->BadLinesText().contains(
                     misnamed + ": its name says MD5, but it holds digests of another length; "
                                "those lines were not checked"),
                 qPrintable(Verify->BadLinesText()));
        QVERIFY(Verify->findChild<QPlainTextEdit*>("Memo_BadLines")->isVisibleTo(Verify));
        QCOMPARE(Main->Worker()->HashTypes.load(), kUserTypes);
    }

    void filterShowsOnlyProblemsAndCopiesTheirNames() {
        Main->VerifyChecksumFiles({bytes(writeSmallFixture())});
        QVERIFY(waitDone());
        auto* filter = Verify->findChild<QCheckBox*>("CB_ProblemsOnly");
        filter->setChecked(true);
        QCOMPARE(shownNames(), QStringList({"c.txt", "gone.txt", "sub"}));
        filter->setChecked(false);
        QCOMPARE(shownNames(), QStringList({"a.txt", "b.txt", "c.txt", "gone.txt", "sub"}));

        auto* copy = Verify->findChild<QPushButton*>("BB_CopyFailed");
        QVERIFY(copy->isEnabled());
        QApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QString("c.txt\ngone.txt\nsub\n"));
    }

    // Three lists of one folder: the title names them all, and Copy Failed Names gives each
    // failed file once, as the lists name it below their folder.
    void severalListsAreNamedAndTheirFailuresCopiedOnce() {
        QVERIFY(QDir(Dir->path()).mkpath("sub"));
        writeFile(path("a.txt"), "now\n");
        writeFile(path("sub/b.txt"), "same\n");
        const struct {
            const char* List;
            QCryptographicHash::Algorithm Algorithm;
        } lists[] = {{"MD5SUMS", QCryptographicHash::Md5},
                     {"SHA1SUMS", QCryptographicHash::Sha1},
                     {"SHA256SUMS", QCryptographicHash::Sha256}};
        std::vector<std::string> paths;
        for (const auto& l : lists) {
            writeFile(path(l.List), hex("before\n", l.Algorithm) + "  a.txt\n" +
                                        hex("gone\n", l.Algorithm) + "  sub/gone.txt\n" +
                                        hex("same\n", l.Algorithm) + "  sub/b.txt\n");
            paths.push_back(bytes(path(l.List)));
        }
        Main->VerifyChecksumFiles(paths);
        QVERIFY(waitDone());
        QCOMPARE(Verify->SummaryText(), QString("3 OK, 3 FAILED, 3 MISSING"));
        QCOMPARE(Verify->windowTitle(),
                 QString("Verify Checksum File - 3 lists: MD5SUMS, SHA1SUMS, SHA256SUMS"));
        QApplication::clipboard()->clear();
        Verify->findChild<QPushButton*>("BB_CopyFailed")->click();
        QCOMPARE(QApplication::clipboard()->text(), QString("a.txt\nsub/gone.txt\n"));

        Main->VerifyChecksumFiles({paths[1]});
        QVERIFY(waitDone());
        QCOMPARE(Verify->windowTitle(), QString("Verify Checksum File - SHA1SUMS"));
    }

    // Rows turn up in the filtered view as their entries fail, while the run goes on.
    void filterFollowsARun() {
        Verify->findChild<QCheckBox*>("CB_ProblemsOnly")->setChecked(true);
        Main->VerifyChecksumFiles({bytes(writeSmallFixture())});
        QVERIFY(waitDone());
        QCOMPARE(shownNames(), QStringList({"c.txt", "gone.txt", "sub"}));
    }

    void verifyAgainSeesTheMendedFiles() {
        Main->VerifyChecksumFiles({bytes(writeSmallFixture())});
        QVERIFY(waitDone());
        QCOMPARE(statusOf("c.txt"), QString("FAILED"));
        writeFile(path("c.txt"), "original\n");
        writeFile(path("gone.txt"), "");
        auto* again = Verify->findChild<QPushButton*>("BB_VerifyAgain");
        QVERIFY(again->isEnabled());
        again->click();
        QVERIFY(!again->isEnabled()); // not while it runs
        QVERIFY(waitDone());
        QCOMPARE(statusOf("c.txt"), QString("OK"));
        QCOMPARE(statusOf("gone.txt"), QString("OK"));
        QCOMPARE(Verify->SummaryText(), QString("4 OK, 1 ERROR, 1 line improperly formatted"));
        QVERIFY(again->isEnabled());
    }

    // Two checksum files with different types: batches of each type in turn, each taking a
    // part of the paths, the next of the same types queued while the last still runs.
    void thousandsOfEntriesFinishWithCorrectCounts() {
        constexpr int kFiles = 3000;
        const std::size_t batchMost = TVerification::BatchMost;
        TVerification::BatchMost = 97;
        const auto restore = qScopeGuard([&] { TVerification::BatchMost = batchMost; });
        QDir(Dir->path()).mkdir("many");
        QByteArray md5Text, tagText;
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name = "many/f" + QByteArray::number(i);
            const QByteArray data = "content " + QByteArray::number(i * 7919);
            writeFile(path(QString::fromLatin1(name)), data);
            if (i % 2 == 0)
                md5Text += hex(data, QCryptographicHash::Md5) + "  " + name + "\n";
            else
                tagText += "SHA1 (" + name + ") = " + hex(data, QCryptographicHash::Sha1) + "\n";
        }
        md5Text += QByteArray(32, '0') + "  many/f0\n"; // a second, wrong entry for one file
        writeFile(path("many.md5"), md5Text);
        writeFile(path("many.tags"), tagText);
        Main->VerifyChecksumFiles({bytes(path("many.md5")), bytes(path("many.tags"))});
        QVERIFY(waitDone());
        const TVerifyCounts& c = Verify->Verifier().Counts();
        QCOMPARE(c.OK, kFiles);
        QCOMPARE(c.Failed, 1);
        QCOMPARE(c.Pending + c.Missing + c.Error + c.BadLines, 0);
        QCOMPARE(Verify->Model()->rowCount(), kFiles + 1);
        // Each file read once, however many entries name it.
        QCOMPARE(HashJob->Log().Count(), kFiles);
        QCOMPARE(Main->Worker()->HashTypes.load(), kUserTypes);
    }

    void cancelInTheMainWindowLeavesTheRestUnchecked() {
        constexpr int kFiles = 2000;
        QDir(Dir->path()).mkdir("many");
        QByteArray text;
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name = "many/f" + QByteArray::number(i);
            writeFile(path(QString::fromLatin1(name)), name);
            text += hex(name, QCryptographicHash::Md5) + "  " + name + "\n";
        }
        writeFile(path("many.md5"), text);
        // Cancel as the first file is reported done: the queue still holds most of the rest.
        QMetaObject::Connection once;
        once = connect(HashJob, &THashJob::FileEnded, this, [&] {
            disconnect(once);
            QVERIFY(Main->ActionCancel->isEnabled());
            Main->ActionCancel->trigger();
        });
        Main->VerifyChecksumFiles({bytes(path("many.md5"))});
        QVERIFY(QTest::qWaitFor([&] { return !Verify->Running(); }, 30000));
        const TVerifyCounts atCancel = Verify->Verifier().Counts();
        QVERIFY(atCancel.OK >= 1);
        QVERIFY(atCancel.Pending > 0);
        QCOMPARE(atCancel.OK + atCancel.Pending, kFiles);
        QVERIFY(Verify->SummaryText().contains(" not checked"));
        QVERIFY(waitDone());
        // Whatever the job still delivered after the cancel decides nothing.
        QCOMPARE(Verify->Verifier().Counts().OK, atCancel.OK);
        QCOMPARE(Main->Worker()->HashTypes.load(), kUserTypes);
        QVERIFY(Verify->findChild<QPushButton*>("BB_VerifyAgain")->isEnabled());

        // And a run after the cancel checks everything.
        Verify->VerifyAgain();
        QVERIFY(waitDone());
        QCOMPARE(Verify->Verifier().Counts().OK, kFiles);
    }

    // Paths added while a verification runs wait behind it, and are then hashed with the
    // ticked types, not with the verification's.
    void pathsAddedMeanwhileWaitForTheUsersTypes() {
        const QString sums = writeSmallFixture();
        writeFile(path("mine.txt"), "mine");
        writeFile(path("mine2.txt"), "mine 2");
        // One path comes as the verification's first file starts, from inside the signal, so
        // the verification surely runs then.
        bool tookJob = false;
        connect(HashJob, &THashJob::FileStarted, this, [&] {
            if (tookJob)
                return;
            tookJob = true;
            Main->AddPaths({bytes(path("mine2.txt"))});
        });
        Main->VerifyChecksumFiles({bytes(sums)});
        // Paths added while the list is read wait as well.
        QVERIFY(Verify->Reading());
        Main->AddPaths({bytes(path("mine.txt"))});
        QVERIFY(waitDone());
        QVERIFY(tookJob);
        QVERIFY(QTest::qWaitFor([&] { return HashJob->Log().Count() == 5 && !HashJob->Busy(); },
                                30000));
        // After the three files the verification read, in the order they were added.
        const QStringList mine = {path("mine.txt"), path("mine2.txt")};
        for (int i = 0; i < 2; ++i) {
            const THashFile* file = HashJob->Log().Items(3 + i);
            QCOMPARE(QString::fromStdString(file->FileName), mine[i]);
            QCOMPARE(file->Hashes.Types, kUserTypes);
        }
        QCOMPARE(Verify->Verifier().Counts().OK, 2);
    }

    // A verification asked for while the job hashes the user's files waits for them.
    void verificationWaitsForTheJob() {
        const QString sums = writeSmallFixture();
        QDir(Dir->path()).mkdir("mine");
        writeFile(path("mine/mine.txt"), "mine");
        // A folder keeps the job busy until its walk is reported, which needs the event loop.
        Main->AddPaths({bytes(path("mine"))});
        QVERIFY(HashJob->Busy());
        Main->VerifyChecksumFiles({bytes(sums)});
        QVERIFY(Verify->Running());
        QVERIFY(!Verify->Active());
        QVERIFY(waitDone());
        QCOMPARE(HashJob->Log().Items(0)->Hashes.Types, kUserTypes);
        QCOMPARE(Verify->Verifier().Counts().OK, 2);
        QCOMPARE(Verify->Verifier().Counts().Failed, 1);
    }

    void commandLineAddsAndVerifies() {
        const QString sums = writeSmallFixture();
        writeFile(path("mine.txt"), "mine");
        // A later start forwards "--verify" as it is, the paths around it made absolute.
        const std::vector<std::string> forwarded = CommandLinePaths(
            {"--new-window", "mine.txt", "--verify", "sums.md5"}, bytes(Dir->path()));
        QVERIFY(forwarded ==
                std::vector<std::string>({bytes(path("mine.txt")), "--verify", bytes(sums)}));
        Main->OpenCommandLinePaths(forwarded);
        QVERIFY(waitDone());
        QVERIFY(QTest::qWaitFor([&] { return !HashJob->Busy(); }, 30000));
        QCOMPARE(Verify->Verifier().Count(), 5);
        QCOMPARE(HashJob->Log().Count(), 4);
        QCOMPARE(QString::fromStdString(HashJob->Log().Items(0)->FileName), path("mine.txt"));
    }

    // A list that is a FIFO is read in the background: the window goes on while it waits for a
    // writer, and names in it are taken from the current folder.
    void aFifoListIsReadWithoutHoldingTheWindow() {
        writeFile(path("a.txt"), "hello\n");
        const QString fifo = path("list.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Dir->path()));
        QSignalSpy finished(Verify, &TFormVerify::Finished);
        Main->VerifyChecksumFiles({bytes(fifo)});
        QVERIFY(Verify->Reading());
        QCOMPARE(Verify->SummaryText(), QString("Reading the checksum files..."));
        QVERIFY(Main->ActionCancel->isEnabled());
        QTest::qWait(300); // still waiting for a writer, and the window still answers
        QVERIFY(Verify->Reading());
        std::thread writer([&] {
            QFile f(fifo);
            if (f.open(QIODevice::WriteOnly))
                f.write(hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n");
        });
        const bool done = finished.wait(10000);
        writer.join();
        QDir::setCurrent(before);
        QVERIFY(done);
        QCOMPARE(Verify->Verifier().Count(), 1);
        QCOMPARE(Verify->Verifier().Entry(0).Path, bytes(path("a.txt")));
        QCOMPARE(statusOf("a.txt"), QString("OK"));
    }

    // Cancel ends a read that would never end by itself: a FIFO nobody writes, a device that
    // streams without end.
    void cancelStopsAListThatNeverEnds() {
        const QString fifo = path("list.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        for (const QString& list : {fifo, QString("/dev/zero")}) {
            QSignalSpy finished(Verify, &TFormVerify::Finished);
            Main->VerifyChecksumFiles({bytes(list)});
            QTest::qWait(200);
            QVERIFY(Verify->Reading());
            Main->ActionCancel->trigger();
            QVERIFY(finished.wait(5000));
            QVERIFY(!Verify->Running());
            QCOMPARE(Verify->Verifier().Count(), 0);
            QCOMPARE(Verify->UnreadableText(),
                     "Cannot read " + list + ": " +
                         QString::fromLocal8Bit(std::strerror(ECANCELED)));
        }
    }

    // A list that another program is adding to (sumorasum --update holds its lock) is left
    // alone: the window says so at once, never waits for the lock, and writes nothing.
    void aListLockedByAnotherUpdateIsNotWritten() {
        writeFile(path("a.txt"), "hello\n");
        writeFile(path("new.txt"), "fresh\n");
        const QByteArray list = hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n";
        writeFile(path("sums.md5"), list);
        Main->VerifyChecksumFiles({bytes(path("sums.md5"))});
        QVERIFY(waitDone());
        QVERIFY(QTest::qWaitFor([&] { return Verify->Model()->NewFiles().size() == 1; }, 10000));
        const int held = ::open(QFile::encodeName(path("sums.md5")).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        QElapsedTimer clock;
        clock.start();
        Verify->findChild<QPushButton*>("BB_AddNew")->click();
        QVERIFY(clock.elapsed() < 1000);
        ::close(held);
        QVERIFY(Verify->NotesText().contains(
            path("sums.md5") + " is being updated by another program; try again when it is done"));
        QTest::qWait(200);
        QFile written(path("sums.md5"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), list);
    }

    // A list that cannot be read is an error of its own, not a badly formatted line, and a
    // summary that checked nothing does not read as a success.
    // Files below the list's folder that it does not name show as NEW; Add New Files to the
    // List hashes them with the list's type and appends them in its own form, and the list is
    // checked again with them.
    void newFilesAreShownAndAddedToTheList() {
        writeFile(path("a.txt"), "hello\n");
        writeFile(path("new.txt"), "fresh\n");
        QVERIFY(QDir(Dir->path()).mkpath("sub"));
        writeFile(path("sub/deep.txt"), "deeper\n");
        writeFile(path("other.sha1"), ""); // another list: no file to add
        const QByteArray list = hex("hello\n", QCryptographicHash::Md5) + "  a.txt\r\n";
        writeFile(path("sums.md5"), list);
        auto* add = Verify->findChild<QPushButton*>("BB_AddNew");
        Main->VerifyChecksumFiles({bytes(path("sums.md5"))});
        QVERIFY(waitDone());
        QVERIFY(QTest::qWaitFor([&] { return Verify->Model()->NewFiles().size() == 2; }, 10000));
        QCOMPARE(shownNames(), (QStringList{"a.txt", "new.txt", "sub/deep.txt"}));
        const TVerifyModel* m = Verify->Model();
        QCOMPARE(m->data(m->index(1, TVerifyModel::ColumnStatus), Qt::DisplayRole).toString(),
                 QString("NEW"));
        QCOMPARE(m->data(m->index(2, TVerifyModel::ColumnList), Qt::DisplayRole).toString(),
                 QString("sums.md5"));
        QVERIFY(m->data(m->index(2, TVerifyModel::ColumnName), Qt::BackgroundRole).isValid());
        QCOMPARE(Verify->SummaryText(), QString("1 OK, 2 NEW"));
        Verify->findChild<QCheckBox*>("CB_ProblemsOnly")->setChecked(true);
        QCOMPARE(shownNames(), (QStringList{"new.txt", "sub/deep.txt"}));
        Verify->findChild<QCheckBox*>("CB_ProblemsOnly")->setChecked(false);
        Verify->findChild<QCheckBox*>("CB_ShowNew")->setChecked(false);
        QCOMPARE(shownNames(), QStringList{"a.txt"});
        Verify->findChild<QCheckBox*>("CB_ShowNew")->setChecked(true);

        QVERIFY(add->isEnabled());
        add->click();
        QVERIFY(QTest::qWaitFor([&] { return Verify->Verifier().Count() == 3; }, 20000));
        QVERIFY(waitDone());
        QCOMPARE(statusOf("new.txt"), QString("OK"));
        QCOMPARE(statusOf("sub/deep.txt"), QString("OK"));
        // In the list's own form and line ending, after its old bytes.
        QFile written(path("sums.md5"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), list + hex("fresh\n", QCryptographicHash::Md5) +
                                        "  new.txt\r\n" + hex("deeper\n", QCryptographicHash::Md5) +
                                        "  sub/deep.txt\r\n");
        // A note, under its own heading, not among the improperly formatted lines.
        QCOMPARE(Verify->NotesText(), path("sums.md5") + ": 2 files added");
        QCOMPARE(Verify->BadLinesText(), QString());
        QVERIFY(Verify->findChild<QPlainTextEdit*>("Memo_Notes")->isVisibleTo(Verify));
        QVERIFY(!Verify->findChild<QPlainTextEdit*>("Memo_BadLines")->isVisibleTo(Verify));
        // Nothing new is left to add.
        QTest::qWait(300);
        QVERIFY(Verify->Model()->NewFiles().empty());
        QVERIFY(!add->isEnabled());
    }

    // A list that cannot be appended to shows no NEW file, so nothing can be offered.
    void aReadOnlyListShowsNoNewFiles() {
        writeFile(path("a.txt"), "hello\n");
        writeFile(path("new.txt"), "fresh\n");
        writeFile(path("sums.md5"), hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n");
        QVERIFY(QFile::setPermissions(path("sums.md5"), QFile::ReadOwner | QFile::ReadUser));
        Main->VerifyChecksumFiles({bytes(path("sums.md5"))});
        QVERIFY(waitDone());
        QTest::qWait(300);
        QCOMPARE(shownNames(), QStringList{"a.txt"});
        QVERIFY(!Verify->findChild<QPushButton*>("BB_AddNew")->isEnabled());
    }

    // A list named after a file (y.iso.md5 beside y.iso) is that file's list: verifying the
    // file through it shows no NEW file of the folder, and nothing can be added to it.
    void aFilesOwnListShowsNoNewFiles() {
        writeFile(path("x.iso"), "other\n");
        writeFile(path("y.iso"), "hello\n");
        writeFile(path("y.iso.md5"), hex("hello\n", QCryptographicHash::Md5) + "  y.iso\n");
        Main->VerifyChecksumFiles(
            TSidecarLookup::ChooseChecksumLists({bytes(path("y.iso"))}).Lists);
        QVERIFY(waitDone());
        QTest::qWait(300);
        QCOMPARE(Verify->SummaryText(), QString("1 OK"));
        QCOMPARE(shownNames(), QStringList{"y.iso"});
        QVERIFY(!Verify->findChild<QPushButton*>("BB_AddNew")->isEnabled());
    }

    void unreadableChecksumFileIsAnError_data() {
        QTest::addColumn<bool>("withGoodList");
        QTest::addColumn<QString>("summary");
        QTest::newRow("alone") << false << "1 checksum file could not be read";
        QTest::newRow("beside a good list") << true << "1 OK, 1 checksum file could not be read";
    }
    void unreadableChecksumFileIsAnError() {
        QFETCH(bool, withGoodList);
        QFETCH(QString, summary);
        writeFile(path("a.txt"), "hello\n");
        writeFile(path("good.md5"), hex("hello\n", QCryptographicHash::Md5) + "  a.txt\n");
        std::vector<std::string> lists{bytes(path("nothing.md5"))};
        if (withGoodList)
            lists.push_back(bytes(path("good.md5")));
        Main->VerifyChecksumFiles(lists);
        QVERIFY(waitDone());
        QCOMPARE(Verify->Verifier().Count(), withGoodList ? 1 : 0);
        QCOMPARE(Verify->UnreadableText(), "Cannot read " + path("nothing.md5") + ": " +
                                               QString::fromLocal8Bit(std::strerror(ENOENT)));
        QCOMPARE(Verify->BadLinesText(), QString());
        QVERIFY(!Verify->findChild<QPlainTextEdit*>("Memo_BadLines")->isVisibleTo(Verify));
        auto* unreadable = Verify->findChild<QLabel*>("Label_Unreadable");
        QVERIFY(unreadable->isVisibleTo(Verify));
        QCOMPARE(unreadable->text(), Verify->UnreadableText());
        QCOMPARE(Verify->SummaryText(), summary);
        auto* label = Verify->findChild<QLabel*>("Label_Summary");
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(192, 0, 0));
        // The next verification of a readable list clears it.
        Main->VerifyChecksumFiles({bytes(path("good.md5"))});
        QVERIFY(waitDone());
        QCOMPARE(Verify->SummaryText(), QString("1 OK"));
        QVERIFY(!unreadable->isVisibleTo(Verify));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    }
};

QTEST_MAIN(VerifyTest)
#include "VerifyTest.moc"

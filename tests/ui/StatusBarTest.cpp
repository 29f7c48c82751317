// The status bar on its own: it follows a hash job and a message list, no main window.

#include "ui/StatusBar.h"
#include "pipeline/Queues.h"
#include "session/HashJob.h"
#include "ui/Images.h"
#include "ui/MessageList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class StatusBarTest : public QObject {
    Q_OBJECT

    static bool samePicture(const QPixmap& a, const QPixmap& b) {
        return !a.isNull() && a.toImage() == b.toImage();
    }

private slots:
    void panelsFollowTheJobAndTheMessages() {
        QTemporaryDir dir;
        TFileQueue queue;
        THashJob job(queue);
        TMessageList messages;
        TStatusBar bar;
        bar.Follow(&job, &messages);
        job.SetHashTypes(1u << htCRC32);
        job.Start();
        QCOMPARE(bar.PanelText(TStatusBar::Counts), QString());
        QVERIFY(samePicture(bar.PanelPicture(TStatusBar::Busy), Images::Small(Images::Idle)));
        QVERIFY(
            samePicture(bar.PanelPicture(TStatusBar::Messages), Images::Small(Images::NoWarnings)));

        // A folder: the job stays busy at least until its walk has been reported, which
        // needs the event loop.
        QVERIFY(QDir(dir.path()).mkdir("files"));
        for (int i = 0; i < 3; ++i) {
            QFile f(dir.filePath("files/" + QString::number(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100000, char('a' + i)));
        }
        job.Submit({QFile::encodeName(dir.filePath("files")).toStdString()});
        // While busy, the busy picture; once idle, the count of files and the last percentage.
        QVERIFY(job.Busy());
        QVERIFY(samePicture(bar.PanelPicture(TStatusBar::Busy), Images::Small(Images::Busy)));
        QVERIFY(QTest::qWaitFor([&] { return !job.Busy() && !job.WorkerBusy(); }, 30000));
        job.Flush();
        QCOMPARE(bar.PanelText(TStatusBar::Counts), QString("3"));
        QCOMPARE(bar.PanelText(TStatusBar::Progress), QString("100%"));
        QVERIFY(samePicture(bar.PanelPicture(TStatusBar::Busy), Images::Small(Images::Idle)));

        messages.Add(mkWarning, "a warning");
        QVERIFY(
            samePicture(bar.PanelPicture(TStatusBar::Messages), Images::Small(Images::Warnings)));
        messages.Add(mkError, "an error");
        QVERIFY(samePicture(bar.PanelPicture(TStatusBar::Messages), Images::Small(Images::Errors)));

        // The hint is the window's to set; the bar never writes it.
        bar.SetHint("Finished");
        QCOMPARE(bar.PanelText(TStatusBar::Hint), QString("Finished"));
    }

    // A count too long for its panel widens it; the hint panel keeps what is left.
    void longCountsWidenTheirPanel() {
        TStatusBar bar;
        bar.resize(449, 23);
        const int before = bar.PanelWidths()[TStatusBar::Counts];
        bar.SetPanelText(TStatusBar::Counts, "1,234,567 (7,654,321)");
        const std::vector<int> widths = bar.PanelWidths();
        QVERIFY(widths[TStatusBar::Counts] > before);
        int sum = 0;
        for (int w : widths)
            sum += w;
        QVERIFY(sum >= bar.width());
        QCOMPARE(bar.PanelAtPoint(widths[0] + widths[1] + 1, 5), int(TStatusBar::Counts));
    }
};

QTEST_MAIN(StatusBarTest)
#include "StatusBarTest.moc"

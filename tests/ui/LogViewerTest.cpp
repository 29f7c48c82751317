/*
 * Drives the log viewer window as a hashing job would and checks what its table, its status texts,
 * its sorting and filtering and its clipboard copies then show. A record is added to the log and
 * announced with Refresh(record), which marks it as the one being hashed; Refresh(nullptr) says
 * that none is. The viewer reads the log through the pointer given to Show, so a test fills the
 * log itself and tells the viewer after each change. Rows have two orders: v.Model() keeps log
 * order, while the model behind ListView() is the sorted and filtered one, and copies follow the
 * latter.
 */
#include "config/Config.h"
#include "engine/HashResults.h"
#include "session/HashJob.h"
#include "ui/fLogViewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

// One instance serves every test, so Log outlives the viewers, which are locals of the tests.
// Clearing it in init is therefore done when no viewer is left to look at it.
class LogViewerTest : public QObject {
    Q_OBJECT

    THashFileList Log; // what the job keeps, filled here as the worker fills it

    // A record added to the log, its file being hashed.
    THashFile* started(TFormLogViewer& v, const std::string& name) {
        // Log owns the record; the pointer returned here is good only until Log.Clear().
        Log.Add(std::make_unique<THashFile>(name));
        THashFile* f = Log.Items(Log.Count() - 1);
        // Passing the record makes it the current one, which also ends whichever was current
        // before.
        v.Refresh(f);
        return f;
    }
    // Plays the end of a successful file: results are written first, and only then does
    // Refresh(nullptr) tell the viewer that no record is in the worker's hands. In the other order
    // the row would be read before its size and digests are there. The digests are given as plain
    // pointers, so their texts must live until the call returns.
    void done(TFormLogViewer& v, THashFile* f, std::int64_t size,
              std::initializer_list<std::pair<THashType, const char*>> hashes) {
        f->Properties.Valid = true;
        f->Properties.Size = size;
        for (auto& [t, text] : hashes)
            f->Hashes.SetHash(t, text);
        v.Refresh(nullptr);
    }
    // Goes by the model's column numbers, so the captions come in the model's fixed order,
    // whatever digest arrived first.
    static QStringList visibleCaptions(const TFormLogViewer& v) {
        QStringList c;
        for (int i = 0; i < TLogViewerModel::ColumnCount; ++i)
            if (!v.ListView()->isColumnHidden(i))
                c << v.Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return c;
    }

    // The width a column needs for text in the view's font, less the delegate's margins.
    static bool fits(const TFormLogViewer& v, int column, const QString& text) {
        // The margins are left out, so this is a lower bound: it catches a text that is cut off,
        // not a column that is too wide.
        return v.ListView()->columnWidth(column) >=
               v.ListView()->fontMetrics().horizontalAdvance(text);
    }

    // The numbers of the rows the view shows, top to bottom.
    static QString shownRows(const TFormLogViewer& v) {
        // Asks the view's own model, where sorting and filtering have been applied. Column 0 holds
        // the number a file got in the log, so "2,6" means that the second and the sixth file are
        // shown, in that order.
        QStringList numbers;
        const QAbstractItemModel* m = v.ListView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            numbers << m->index(r, 0).data().toString();
        return numbers.join(',');
    }

    // Six files of the small table: mixed letter case, a non-ASCII name, two of one size, a
    // failed one without size or digest.
    void fillSmallTable(TFormLogViewer& v) {
        // The order here gives the numbers 1 to 6 that the sort and find tests expect. Files 2 and
        // 6 share the size 1000 to show how ties are ordered; a size of -1 marks the file that
        // fails, number 5.
        const struct {
            const char* Name;
            std::int64_t Size;
            char Digit;
        } rows[] = {{"/b/Zeta.txt", 300, 'c'},   {"/a/alpha.iso", 1000, 'a'},
                    {"/c/Überall.txt", 20, 'e'}, {"/a/beta.TXT", 4000, 'b'},
                    {"/d/failed.bin", -1, 0},    {"/a/alpha.iso.md5", 1000, 'd'}};
        for (const auto& r : rows) {
            THashFile* f = started(v, r.Name);
            if (r.Size < 0) {
                // Only the error text is set, so this row has neither size nor digest and sorts as
                // one without a value.
                f->ErrorText = "[EFOpenError] gone";
                v.Refresh(nullptr);
            } else {
                done(v, f, r.Size, {{htMD5, std::string(32, r.Digit).c_str()}});
            }
        }
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one. Log
    // and the global Config are shared, so without it numbering and letter case would carry over
    // from the test before.
    void init() {
        Log.Clear();
        Config.SetDefaults();
    }

    // The digest columns are hidden until some row has a value for them; number, file and size
    // show from the start.
    void columnsAppearWithTheirFirstDigest() {
        TFormLogViewer v;
        v.Show(&Log);
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size"}));
        THashFile* a = started(v, "/data/a.bin");
        // While the worker may still write them, size and digests are not read.
        a->Properties.Valid = true;
        a->Properties.Size = 1;
        // Nothing is selected, so the text takes all rows. The size field is there but empty,
        // although the record already says Valid with size 1: it is still the current one.
        QCOMPARE(v.SelectedRowsText(), QString("1\t/data/a.bin\t\r\n"));
        done(v, a, 1234567, {{htMD5, "900150983cd24fb0d6963f7d28e17f72"}, {htSHA1, "a9993e36"}});
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size", "MD5", "SHA1"}));
        QCOMPARE(
            v.SelectedRowsText(),
            QString("1\t/data/a.bin\t1,234,567\t900150983cd24fb0d6963f7d28e17f72\ta9993e36\r\n"));
    }

    // A row that got no results must still be copied with all its fields, or the columns would
    // shift when pasted into a spreadsheet.
    void failedAndSkippedRowsKeepNumberAndPath() {
        TFormLogViewer v;
        v.Show(&Log);
        THashFile* ok = started(v, "/ok");
        done(v, ok, 999, {{htCRC32, "352441C2"}});
        THashFile* failed = started(v, "/failed");
        failed->ErrorText = "[ESumoraError] Failed to read file properties";
        THashFile* skipped = started(v, "/skipped"); // ends the failed one
        // These are set while the record is current, so the copy below must leave its size blank;
        // after Refresh(nullptr) the same record shows 0.
        skipped->Properties.Valid = true;
        skipped->Properties.Size = 0;
        // Four fields in each line, the last two empty for files 2 and 3. The digest went in as
        // 352441C2 and comes out in lower case, as the default settings have it.
        QCOMPARE(v.SelectedRowsText(), QString("1\t/ok\t999\t352441c2\r\n"
                                               "2\t/failed\t\t\r\n"
                                               "3\t/skipped\t\t\r\n"));
        v.Refresh(nullptr); // a valid empty file shows its size
        QCOMPARE(v.Model()->CellText(2, 2), QString("0"));
        QCOMPARE(v.Model()->CellText(2, TLogViewerModel::HashColumn(htCRC32)), QString());
    }

    // A row without digests says why; the clipboard's lines keep their fields.
    void statusSaysWhyARowHasNoDigests() {
        TFormLogViewer v;
        v.Show(&Log);
        done(v, started(v, "/ok"), 3, {{htMD5, "900150983cd24fb0d6963f7d28e17f72"}});
        // With only a successful file in the log there is nothing to explain, so the status column
        // stays hidden.
        QVERIFY(v.ListView()->isColumnHidden(TLogViewerModel::StatusColumn));
        THashFile* failed = started(v, "/failed");
        failed->ErrorText = "[EFOpenError] Unable to open file: Permission denied";
        THashFile* skipped = started(v, "/skipped");
        // A skipped or cancelled file leaves no error text in its record, so the model has to be
        // told how it ended. A failure needs no such call: its status is made from ErrorText, with
        // the bracketed class name dropped.
        v.Model()->Ended(skipped, THashJob::TFileEnd::Skipped);
        THashFile* cancelled = started(v, "/cancelled");
        v.Model()->Ended(cancelled, THashJob::TFileEnd::Cancelled);
        THashFile* open = started(v, "/open");
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size", "Status", "MD5"}));
        const struct {
            int Row;
            const char* Status;
        } rows[] = {{0, ""},
                    {1, "Failed: Unable to open file: Permission denied"},
                    {2, "Skipped"},
                    {3, "Cancelled"},
                    {4, ""}}; // still being hashed: nothing is known
        for (const auto& r : rows)
            QCOMPARE(v.Model()->CellText(r.Row, TLogViewerModel::StatusColumn), QString(r.Status));
        // The status column is visible by now but is not among the copied fields: each line has
        // number, path, size and MD5 only.
        QCOMPARE(v.SelectedRowsText(), QString("1\t/ok\t3\t900150983cd24fb0d6963f7d28e17f72\r\n"
                                               "2\t/failed\t\t\r\n"
                                               "3\t/skipped\t\t\r\n"
                                               "4\t/cancelled\t\t\r\n"
                                               "5\t/open\t\t\r\n"));
        done(v, open, 1, {{htMD5, "d41d8cd98f00b204e9800998ecf8427e"}});
        QCOMPARE(v.Model()->CellText(4, TLogViewerModel::StatusColumn), QString());
        // A cleared log forgets how its files ended.
        v.Clear();
        // The viewer is cleared first, so that it has no rows left when the log lets go of its
        // records. A new record may get the address of an old one, so an end remembered by pointer
        // would turn up on the wrong file.
        Log.Clear();
        THashFile* again = started(v, "/again");
        done(v, again, 1, {{htMD5, "d41d8cd98f00b204e9800998ecf8427e"}});
        QCOMPARE(v.Model()->CellText(0, TLogViewerModel::StatusColumn), QString());
    }

    // Digests show in the case the settings choose, as in the main window, and follow a change.
    void digestsFollowTheLetterCaseSetting() {
        TFormLogViewer v;
        v.Show(&Log);
        done(v, started(v, "/a"), 3,
             {{htCRC32, "352441C2"}, {htMD5, "900150983cd24fb0d6963f7d28e17f72"}});
        QCOMPARE(v.SelectedRowsText(),
                 QString("1\t/a\t3\t352441c2\t900150983cd24fb0d6963f7d28e17f72\r\n"));
        // Watches the model rather than the screen: the setting must reach an open viewer by
        // itself, without a Refresh.
        QSignalSpy changed(v.Model(), &QAbstractItemModel::dataChanged);
        Config.SetUpperCaseHash(true);
        QCOMPARE(changed.count(), 1); // the view repaints the digests
        QCOMPARE(
            v.Model()
                ->data(v.Model()->index(0, TLogViewerModel::HashColumn(htMD5)), Qt::DisplayRole)
                .toString(),
            QString("900150983CD24FB0D6963F7D28E17F72"));
        QCOMPARE(v.SelectedRowsText(),
                 QString("1\t/a\t3\t352441C2\t900150983CD24FB0D6963F7D28E17F72\r\n"));
        // Switching back gives lower case again, though this digest was stored in upper case: the
        // case is applied when the text is read.
        Config.SetUpperCaseHash(false);
        QCOMPARE(v.Model()->CellText(0, TLogViewerModel::HashColumn(htCRC32)), QString("352441c2"));
    }

    // Ctrl+C in the list copies the selected rows as the copy button does, not one cell.
    void ctrlCCopiesTheSelectedRows() {
        TFormLogViewer v;
        v.Show(&Log);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        for (int i = 0; i < 3; ++i)
            done(v, started(v, "/f" + std::to_string(i)), i, {{htMD4, "ab"}});
        auto* sel = v.ListView()->selectionModel();
        // Rows 0 and 2 are selected and row 1 is left out, so the copy must skip a row in the
        // middle.
        sel->select(v.ListView()->model()->index(0, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->select(v.ListView()->model()->index(2, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the selection. Qt's item views copy
        // just the current cell on Ctrl+C, which here would give "/f2" alone.
        sel->setCurrentIndex(v.ListView()->model()->index(2, 1), QItemSelectionModel::NoUpdate);
        QApplication::clipboard()->clear();
        QTest::keyClick(v.ListView(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("1\t/f0\t0\tab\r\n3\t/f2\t2\tab\r\n"));
    }

    // Every column is as wide as its widest text, however far down that is; the room left
    // goes to the last one, which never shrinks below its own text.
    void columnsFitTheirTextsAndTheLastTakesTheRoom() {
        TFormLogViewer v;
        v.Show(&Log);
        v.resize(600, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // Each column gets its widest text in a different row, all of them beyond row 1000, so
        // measuring only the rows in sight or the first few hundred would fail the checks below.
        const std::string longName =
            "/a/rather/long/path/to/a/file/deep/below/" + std::string(60, 'n') + ".bin";
        const std::string sha512(128, 'c');
        // Digests of one length are not all as wide in a proportional font.
        const std::string md5(32, 'f'), wideMD5(32, 'd');
        for (int i = 0; i < 1200; ++i)
            done(v, started(v, i == 1100 ? longName : "/f" + std::to_string(i)),
                 i == 1150 ? 1234567890123 : i, {{htMD5, (i == 1120 ? wideMD5 : md5).c_str()}});
        // This is row 1200 counted from 0, after the 1200 files of the loop; with "/last" the log
        // has 1202 files, hence the number checked for column 0.
        THashFile* failed = started(v, "/failed");
        failed->ErrorText = "[ESumoraError] " + std::string(80, 'r');
        // The only SHA512 in the log, so its column appears last of all, to the right of MD5.
        done(v, started(v, "/last"), 1, {{htSHA512, sha512.c_str()}});
        QVERIFY(fits(v, 0, "1202"));
        QVERIFY(fits(v, 1, QString::fromStdString(longName)));
        QVERIFY(fits(v, 2, "1,234,567,890,123"));
        QVERIFY(fits(v, TLogViewerModel::StatusColumn,
                     v.Model()->CellText(1200, TLogViewerModel::StatusColumn)));
        QVERIFY(fits(v, TLogViewerModel::HashColumn(htMD5), QString::fromStdString(wideMD5)));
        // Wider than the window: the last column keeps its digest whole, behind a scroll bar.
        const int last = TLogViewerModel::HashColumn(htSHA512);
        QVERIFY(fits(v, last, QString::fromStdString(sha512)));
        // The scroll range is worked out when the view lays itself out, which may be later in the
        // event loop, so the check is retried.
        QTRY_VERIFY(v.ListView()->horizontalScrollBar()->maximum() > 0);
        // Wider window: the last column takes what the others leave, to the viewport's edge.
        v.resize(6000, 300);
        // Left edge plus width is the column's right edge; it must meet the viewport's with no gap
        // and no overhang.
        QTRY_COMPARE(v.ListView()->columnViewportPosition(last) + v.ListView()->columnWidth(last),
                     v.ListView()->viewport()->width());
        QVERIFY(fits(v, last, QString::fromStdString(sha512)));
    }

    void selectionDecidesWhichRowsAreCopied() {
        TFormLogViewer v;
        v.Show(&Log);
        v.show();
        for (int i = 0; i < 4; ++i)
            done(v, started(v, "/f" + std::to_string(i)), i, {{htMD4, "x"}});
        auto* sel = v.ListView()->selectionModel();
        // Row 3 is selected before row 1, yet the copy has 1 before 3: lines follow the table, not
        // the order of clicking.
        sel->select(v.ListView()->model()->index(3, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->select(v.ListView()->model()->index(1, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(v.SelectedRowsText(), QString("2\t/f1\t1\tx\r\n4\t/f3\t3\tx\r\n"));
        v.findChild<QToolButton*>("TB_CopyToClipboard")->click();
        // Four rows fit in the first slice, so the clipboard is already filled when click returns.
        QCOMPARE(QApplication::clipboard()->text(), v.SelectedRowsText());

        QTest::keyClick(v.ListView(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(sel->selectedRows().size(), 4);
        sel->clearSelection();
        // With no selection the copy means all the rows shown, not none.
        QCOMPARE(v.SelectedRowsText().count("\r\n"), 4);
    }

    // A copy longer than a slice goes on in later turns with its progress shown, and the
    // clipboard changes only when it is whole; Cancel, and a log cleared under it, leave the
    // clipboard as it was.
    void aLongCopyGoesInSlicesAndCanBeStopped() {
        // Both values are static and so shared by every sliced task; they are kept here and put
        // back at the end. At 0 a slice ends as soon as it can, and the progress shows at once, so
        // 2000 rows surely take more than one turn.
        const int sliceMs = TSlicedTask::SliceMs, showAfterMs = TSlicedTask::ShowAfterMs;
        TSlicedTask::SliceMs = 0;
        TSlicedTask::ShowAfterMs = 0;
        TFormLogViewer v;
        v.Show(&Log);
        v.show();
        for (int i = 0; i < 2000; ++i)
            done(v, started(v, "/f" + std::to_string(i)), i, {{htMD5, "x"}});
        // Built in one go, as the text to compare the sliced copy with.
        const QString whole = v.SelectedRowsText();
        QCOMPARE(whole.count("\r\n"), 2000);
        auto* copy = v.findChild<QToolButton*>("TB_CopyToClipboard");
        QClipboard* clipboard = QApplication::clipboard();

        clipboard->setText("before");
        copy->click();
        // The click returns with the copy still under way. The button is off meanwhile, so a
        // second copy cannot be started over the first.
        QVERIFY(v.Copying());
        QVERIFY(!copy->isEnabled());
        QVERIFY(v.Copying()->Progress() && v.Copying()->Progress()->isVisible());
        QCOMPARE(clipboard->text(), QString("before"));
        // Retrying runs the event loop, which is what gives the remaining slices their turns.
        QTRY_VERIFY(!v.Copying());
        QCOMPARE(clipboard->text(), whole);
        QVERIFY(copy->isEnabled());

        clipboard->setText("before");
        copy->click();
        QVERIFY(v.Copying());
        QProgressDialog* progress = v.Copying()->Progress();
        QVERIFY(progress);
        auto* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        cancel->click();
        QVERIFY(!v.Copying());
        // Lets the event loop run, so that a slice still queued after Cancel would have its chance
        // to change the clipboard and be caught.
        QTest::qWait(20);
        QCOMPARE(clipboard->text(), QString("before"));
        QVERIFY(copy->isEnabled());

        copy->click();
        QVERIFY(v.Copying());
        // Clearing the viewer must end the copy at once: the next line removes the records that a
        // later slice would read.
        v.Clear();
        Log.Clear();
        QVERIFY(!v.Copying());
        QTest::qWait(20);
        QCOMPARE(clipboard->text(), QString("before"));
        TSlicedTask::SliceMs = sliceMs;
        TSlicedTask::ShowAfterMs = showAfterMs;
    }

    // Numbers start at 1 again, but a digest column once shown stays, even with no value left in
    // it.
    void clearRestartsNumberingAndKeepsColumns() {
        TFormLogViewer v;
        v.Show(&Log);
        done(v, started(v, "/a"), 1, {{htSHA256, "BA78"}});
        v.Clear();
        Log.Clear();
        QCOMPARE(v.SelectedRowsText(), QString());
        THashFile* b = started(v, "/b");
        QCOMPARE(v.Model()->rowCount(), 1);
        done(v, b, 2, {{htMD5, "d41d"}});
        // SHA256 came first and MD5 after the clear, yet MD5 stands before it: columns keep a
        // fixed order. The copied line ends with a tab because the SHA256 field is empty.
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size", "MD5", "SHA256"}));
        QCOMPARE(v.SelectedRowsText(), QString("1\t/b\t2\td41d\t\r\n"));
    }

    void toolbarButtonsRunTheMainWindowsActions() {
        TFormLogViewer v;
        QAction clear("Clear Log"), save("Save Log");
        int cleared = 0, saved = 0;
        connect(&clear, &QAction::triggered, [&] { ++cleared; });
        connect(&save, &QAction::triggered, [&] { ++saved; });
        // The buttons take over the text and the enabled state of the actions, so the viewer needs
        // no logic of its own for clearing or saving.
        v.BindActions(&clear, &save);
        v.findChild<QToolButton*>("TB_ClearLog")->click();
        v.findChild<QToolButton*>("TB_SaveToFile")->click();
        QCOMPARE(v.findChild<QToolButton*>("TB_ClearLog")->text(), QString("Clear Log"));
        QCOMPARE(std::make_pair(cleared, saved), std::make_pair(1, 1));
        clear.setEnabled(false); // a disabled action does nothing from the viewer either
        v.findChild<QToolButton*>("TB_ClearLog")->click();
        QCOMPARE(cleared, 1);
    }

    // Each column sorts both ways; rows without a value come first, equal ones in log order.
    void headerSortsEveryColumn_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("ascending");
        QTest::addColumn<QString>("descending");
        const int md5 = TLogViewerModel::HashColumn(htMD5);
        QTest::newRow("number") << 0 << "1,2,3,4,5,6"
                                << "6,5,4,3,2,1";
        QTest::newRow("name, letter case aside") << 1 << "2,6,4,1,3,5"
                                                 << "5,3,1,4,6,2";
        // By value: none (5), 20 (3), 300 (1), 1000 (2 and 6), 4000 (4). Compared as text, 1000
        // would come before 20. Descending is the exact reverse, so the tie turns round too: 6
        // before 2.
        QTest::newRow("size as a number") << 2 << "5,3,1,2,6,4"
                                          << "4,6,2,1,3,5";
        // Only file 5 has a status; the five empty ones tie and keep log order, or its reverse.
        QTest::newRow("status") << int(TLogViewerModel::StatusColumn) << "1,2,3,4,6,5"
                                << "5,6,4,3,2,1";
        // Each digest is one repeated digit, so the order can be read from the table: none (5),
        // then a (2), b (4), c (1), d (6), e (3).
        QTest::newRow("digest") << md5 << "5,2,4,1,6,3"
                                << "3,6,1,4,2,5";
    }
    void headerSortsEveryColumn() {
        QFETCH(int, column);
        QFETCH(QString, ascending);
        QFETCH(QString, descending);
        TFormLogViewer v;
        v.Show(&Log);
        fillSmallTable(v);
        QCOMPARE(shownRows(v), QString("1,2,3,4,5,6"));
        v.ListView()->sortByColumn(column, Qt::AscendingOrder);
        QCOMPARE(shownRows(v), ascending);
        v.ListView()->sortByColumn(column, Qt::DescendingOrder);
        QCOMPARE(shownRows(v), descending);
    }

    // A click on a caption sorts by it, a second the other way, a third back to log order;
    // rows added meanwhile take their place in the order.
    void clickingTheCaptionsSorts() {
        TFormLogViewer v;
        v.Show(&Log);
        v.resize(900, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        fillSmallTable(v);
        QHeaderView* header = v.ListView()->horizontalHeader();
        // The position is looked up at every click, as columns change width with the texts that
        // arrive.
        const auto clickSize = [&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        };
        clickSize();
        QCOMPARE(shownRows(v), QString("5,3,1,2,6,4"));
        // Size 500 belongs between 300 (file 1) and 1000 (file 2), so file 7 lands there without
        // another click. Its row is added before its size is known and has to move once it is.
        done(v, started(v, "/e/middle"), 500, {{htMD5, std::string(32, 'f').c_str()}});
        QCOMPARE(shownRows(v), QString("5,3,1,7,2,6,4"));
        clickSize();
        QCOMPARE(shownRows(v), QString("4,6,2,7,1,3,5"));
        clickSize();
        QCOMPARE(shownRows(v), QString("1,2,3,4,5,6,7"));
    }

    // What is typed in the find field keeps the rows whose path holds it, letter case aside,
    // as it is typed.
    void findFieldKeepsTheMatchingNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rows");
        QTest::newRow("nothing") << ""
                                 << "1,2,3,4,5,6";
        // Matches .txt of files 1 and 3 and .TXT of file 4.
        QTest::newRow("extension in any case") << "txt"
                                               << "1,3,4";
        QTest::newRow("upper case typed") << "ALPHA"
                                          << "2,6";
        // The whole path is searched, not just the file name.
        QTest::newRow("a folder") << "/a/"
                                  << "2,4,6";
        QTest::newRow("other letters, case aside") << "über"
                                                   << "3";
        QTest::newRow("no such name") << "nothing"
                                      << "";
    }
    void findFieldKeepsTheMatchingNames() {
        QFETCH(QString, typed);
        QFETCH(QString, rows);
        TFormLogViewer v;
        v.Show(&Log);
        fillSmallTable(v);
        // Letters beyond ASCII come as an input method commits them.
        for (QChar c : typed)
            if (c.unicode() < 0x80)
                QTest::keyClick(v.FilterEdit(), c.toLatin1());
            else
                v.FilterEdit()->insert(c);
        // Checked right after the last key, with no waiting: the filter must be applied as part of
        // the edit.
        QCOMPARE(shownRows(v), rows);
        v.FilterEdit()->clear();
        QCOMPARE(shownRows(v), QString("1,2,3,4,5,6"));
    }

    // The rows have the focus when the viewer opens; Ctrl+F takes it to the find field, whose
    // text it selects for typing over.
    void ctrlFReachesTheFindField() {
        TFormLogViewer v;
        v.Show(&Log);
        fillSmallTable(v);
        v.show();
        QApplication::setActiveWindow(&v);
        QVERIFY(QTest::qWaitForWindowActive(&v));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.ListView()));
        v.FilterEdit()->setText("zeta");
        QTest::keyClick(v.ListView(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.FilterEdit()));
        QCOMPARE(v.FilterEdit()->selectedText(), QString("zeta"));
        // Typing replaces the selected "zeta" and leaves "beta", which only file 4 has. Were the
        // text not selected, the field would hold "zetabeta" and no row would match.
        QTest::keyClicks(v.FilterEdit(), "beta");
        QCOMPARE(shownRows(v), QString("4"));
    }

    // Copying takes the rows shown, in the order shown.
    void copyTakesTheShownRowsInTheirOrder() {
        TFormLogViewer v;
        v.Show(&Log);
        fillSmallTable(v);
        // Keeps files 2, 4 and 6; by size downwards they stand as 4, 6, 2, since the tie at 1000
        // is reversed.
        QTest::keyClicks(v.FilterEdit(), "/A/");
        v.ListView()->sortByColumn(2, Qt::DescendingOrder);
        const QString md5b(32, 'b'), md5d(32, 'd'), md5a(32, 'a');
        QCOMPARE(v.SelectedRowsText(), "4\t/a/beta.TXT\t4,000\t" + md5b +
                                           "\r\n6\t/a/alpha.iso.md5\t1,000\t" + md5d +
                                           "\r\n2\t/a/alpha.iso\t1,000\t" + md5a + "\r\n");
        auto* sel = v.ListView()->selectionModel();
        // Indexes are those of the shown rows: 2 is file 2 and 0 is file 4. Picked bottom first,
        // they are still copied top first.
        sel->select(v.ListView()->model()->index(2, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->select(v.ListView()->model()->index(0, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(v.SelectedRowsText(),
                 "4\t/a/beta.TXT\t4,000\t" + md5b + "\r\n2\t/a/alpha.iso\t1,000\t" + md5a + "\r\n");
    }

    // A log of 200,000 files opens through the model: sorted, searched and scrolled to its end.
    void opensOnALargeLog() {
        // The log is filled before the viewer exists, so Show has to take in all rows and find the
        // digest column to reveal by itself, with no Refresh.
        const int count = 200000;
        for (int i = 0; i < count; ++i) {
            Log.Add(std::make_unique<THashFile>("/many/" + std::to_string(i)));
            THashFile* f = Log.Items(i);
            f->Properties.Valid = true;
            f->Properties.Size = i;
            f->Hashes.SetHash(htCRC32, "0000ABCD");
        }
        TFormLogViewer v;
        v.Show(&Log);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        const QAbstractItemModel* shown = v.ListView()->model();
        QCOMPARE(shown->rowCount(), count);
        QVERIFY(!v.ListView()->isColumnHidden(TLogViewerModel::HashColumn(htCRC32)));
        v.ListView()->sortByColumn(2, Qt::DescendingOrder);
        // Sizes run from 0, numbers from 1: the largest file, 199,999 bytes, is number 200000.
        QCOMPARE(shown->index(0, 0).data().toString(), QString("200000"));
        QCOMPARE(shown->index(0, 2).data().toString(), QString("199,999"));
        QTest::keyClicks(v.FilterEdit(), "/many/19999");
        QCOMPARE(shown->rowCount(), 11); // 19999 and 199990 to 199999
        // The descending sort still holds under the filter, so the smallest match comes last.
        QCOMPARE(shown->index(10, 1).data().toString(), QString("/many/19999"));
        v.FilterEdit()->clear();
        v.ListView()->scrollToBottom();
        QCOMPARE(shown->rowCount(), count);
        QCOMPARE(shown->index(count - 1, 0).data().toString(), QString("1"));
    }

    // Unlike the test above, the rows arrive one by one in an open viewer, with two Refresh calls
    // each. Work per call that grew with the log's length would make this test crawl.
    void hundredThousandRows() {
        TFormLogViewer v;
        v.Show(&Log);
        v.show();
        for (int i = 0; i < 100000; ++i)
            done(v, started(v, "/many/" + std::to_string(i)), i, {{htCRC32, "00000000"}});
        QCOMPARE(v.Model()->rowCount(), 100000);
        QCOMPARE(v.Model()->CellText(99999, 0), QString("100000"));
        QCOMPARE(v.Model()->CellText(99999, 2), QString("99,999"));
        v.ListView()->scrollToBottom();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // Only the viewer is cleared: its rows go although Log still has its records.
        v.Clear();
        QCOMPARE(v.Model()->rowCount(), 0);
    }
};

// Makes a main with a QApplication, which the widgets and the clipboard need. The class is
// declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(LogViewerTest)
#include "LogViewerTest.moc"

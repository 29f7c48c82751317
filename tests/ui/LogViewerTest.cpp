#include "engine/HashResults.h"
#include "ui/fLogViewer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

class LogViewerTest : public QObject {
    Q_OBJECT

    THashFileList Log; // what the job keeps, filled here as the worker fills it

    // A record added to the log, its file being hashed.
    THashFile* started(TFormLogViewer& v, const std::string& name) {
        Log.Add(std::make_unique<THashFile>(name));
        THashFile* f = Log.Items(Log.Count() - 1);
        v.Refresh(f);
        return f;
    }
    void done(TFormLogViewer& v, THashFile* f, std::int64_t size,
              std::initializer_list<std::pair<THashType, const char*>> hashes) {
        f->Properties.Valid = true;
        f->Properties.Size = size;
        for (auto& [t, text] : hashes)
            f->Hashes.SetHash(t, text);
        v.Refresh(nullptr);
    }
    static QStringList visibleCaptions(const TFormLogViewer& v) {
        QStringList c;
        for (int i = 0; i < TLogViewerModel::ColumnCount; ++i)
            if (!v.ListView()->isColumnHidden(i))
                c << v.Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return c;
    }

private slots:
    void init() { Log.Clear(); }

    void columnsAppearWithTheirFirstDigest() {
        TFormLogViewer v;
        v.Show(&Log);
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size"}));
        THashFile* a = started(v, "/data/a.bin");
        // While the worker may still write them, size and digests are not read.
        a->Properties.Valid = true;
        a->Properties.Size = 1;
        QCOMPARE(v.SelectedRowsText(), QString("1\t/data/a.bin\t\r\n"));
        done(v, a, 1234567, {{htMD5, "900150983cd24fb0d6963f7d28e17f72"}, {htSHA1, "a9993e36"}});
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size", "MD5", "SHA1"}));
        QCOMPARE(
            v.SelectedRowsText(),
            QString("1\t/data/a.bin\t1,234,567\t900150983cd24fb0d6963f7d28e17f72\ta9993e36\r\n"));
    }

    void failedAndSkippedRowsKeepNumberAndPath() {
        TFormLogViewer v;
        v.Show(&Log);
        THashFile* ok = started(v, "/ok");
        done(v, ok, 999, {{htCRC32, "352441C2"}});
        THashFile* failed = started(v, "/failed");
        failed->ErrorText = "[ESumoraError] Failed to read file properties";
        THashFile* skipped = started(v, "/skipped"); // ends the failed one
        skipped->Properties.Valid = true;
        skipped->Properties.Size = 0;
        QCOMPARE(v.SelectedRowsText(), QString("1\t/ok\t999\t352441C2\r\n"
                                               "2\t/failed\t\t\r\n"
                                               "3\t/skipped\t\t\r\n"));
        v.Refresh(nullptr); // a valid empty file shows its size
        QCOMPARE(v.Model()->CellText(2, 2), QString("0"));
        QCOMPARE(v.Model()->CellText(2, TLogViewerModel::HashColumn(htCRC32)), QString());
    }

    void selectionDecidesWhichRowsAreCopied() {
        TFormLogViewer v;
        v.Show(&Log);
        v.show();
        for (int i = 0; i < 4; ++i)
            done(v, started(v, "/f" + std::to_string(i)), i, {{htMD4, "x"}});
        auto* sel = v.ListView()->selectionModel();
        sel->select(v.Model()->index(3, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        sel->select(v.Model()->index(1, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(v.SelectedRowsText(), QString("2\t/f1\t1\tx\r\n4\t/f3\t3\tx\r\n"));
        v.findChild<QToolButton*>("TB_CopyToClipboard")->click();
        QCOMPARE(QApplication::clipboard()->text(), v.SelectedRowsText());

        QTest::keyClick(v.ListView(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(sel->selectedRows().size(), 4);
        sel->clearSelection();
        QCOMPARE(v.SelectedRowsText().count("\r\n"), 4);
    }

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
        QCOMPARE(visibleCaptions(v), (QStringList{"#", "File", "Size", "MD5", "SHA256"}));
        QCOMPARE(v.SelectedRowsText(), QString("1\t/b\t2\td41d\t\r\n"));
    }

    void toolbarButtonsRunTheMainWindowsActions() {
        TFormLogViewer v;
        QAction clear("Clear Log"), save("Save Log");
        int cleared = 0, saved = 0;
        connect(&clear, &QAction::triggered, [&] { ++cleared; });
        connect(&save, &QAction::triggered, [&] { ++saved; });
        v.BindActions(&clear, &save);
        v.findChild<QToolButton*>("TB_ClearLog")->click();
        v.findChild<QToolButton*>("TB_SaveToFile")->click();
        QCOMPARE(v.findChild<QToolButton*>("TB_ClearLog")->text(), QString("Clear Log"));
        QCOMPARE(std::make_pair(cleared, saved), std::make_pair(1, 1));
        clear.setEnabled(false); // a disabled action does nothing from the viewer either
        v.findChild<QToolButton*>("TB_ClearLog")->click();
        QCOMPARE(cleared, 1);
    }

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
        v.Clear();
        QCOMPARE(v.Model()->rowCount(), 0);
    }
};

QTEST_MAIN(LogViewerTest)
#include "LogViewerTest.moc"

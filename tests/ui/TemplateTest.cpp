/*
 * Runs the template tool once into a temporary folder and checks the .pot file it writes. The file
 * is first checked for gettext validity, then for entries that must be there and for keys that
 * must not. QtTest calls initTestCase before the tests, and the path it stores in Pot is the one
 * state they share. The tests only read that file, so they don't depend on each other's order.
 */
#include "i18n/PoFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The translation template, made by the real tool from the windows as they are built.
class TemplateTest : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;
    QString Pot;

private slots:
    void initTestCase() {
        Pot = Dir.filePath("sumora.pot");
        // QProcess::execute gives a negative value when the tool can't start or crashes, so
        // comparing with 0 catches that as well as an error exit.
        QCOMPARE(QProcess::execute(SUMORA_TEMPLATE_EXE, {Pot}), 0);
    }

    void gettextAcceptsIt() {
        QProcess msgfmt;
        // The compiled catalogue goes to /dev/null, as only the verdict of the -c checks counts.
        // Without msgfmt installed, waitForFinished returns false and the test fails instead of
        // being skipped.
        msgfmt.start("msgfmt", {"-c", "-o", "/dev/null", Pot});
        QVERIFY(msgfmt.waitForFinished());
        QCOMPARE(msgfmt.exitCode(), 0);
    }

    void holdsMessageAndWindowTextsByKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::newRow("message") << "fmain.sstatusfinished"
                                 << "Finished";
        QTest::newRow("engine") << "usumora.snotsupportedhashtype"
                                << "Not supported hash type: %s";
        QTest::newRow("unit symbol") << "ufunctions.ssizekib"
                                     << "KiB";
        QTest::newRow("action") << "tformmain.actionaddfiles.caption"
                                << "&Add Files";
        QTest::newRow("hint") << "tformmain.actionskip.hint"
                              << "Skip current file";
        QTest::newRow("button's own hint") << "tformmain.tb_savelog.hint"
                                           << "Save Log";
        QTest::newRow("menu") << "tformmain.mi_options.caption"
                              << "&Options";
        QTest::newRow("window") << "tformlogviewer.caption"
                                << "Log Viewer";
        QTest::newRow("column") << "tformlogviewer.listview.columns[2].caption"
                                << "Size";
        QTest::newRow("about") << "tformabout.label_author2.caption"
                               << "Author:";
    }

    void holdsMessageAndWindowTextsByKey() {
        QFETCH(QString, key);
        QFETCH(QString, english);
        // A template translates nothing; with each text as its own translation (as msgen
        // does) the catalogue reader finds every entry by its key.
        QFile f(Pot);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString filled, msgid;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
            if (line.startsWith("msgid "))
                msgid = line.mid(6);
            // The part kept from the msgid line includes its quotes: after msgid "Finished", the
            // line msgstr "" becomes msgstr "Finished". The header entry has an empty msgid, so
            // its msgstr stays as it is.
            filled += (line == "msgstr \"\"" && msgid != "\"\"" ? "msgstr " + msgid : line) + '\n';
        }
        TPoFile po;
        po.LoadFromText(filled.toStdString());
        const std::string* found = po.Find(key.toStdString(), "");
        QVERIFY2(found, qPrintable(key));
        QCOMPARE(QString::fromStdString(*found), english);
    }

    void leavesOutNamesAndActionCopies() {
        QFile f(Pot);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(!text.contains("tformabout.label_author.caption")); // the author's name
        QVERIFY(!text.contains("tformmain.tb_addfiles.caption"));   // comes from its action
        QVERIFY(!text.contains("tformmain.actionexit.hint"));       // tooltips are never shown
    }
};

QTEST_MAIN(TemplateTest)
#include "TemplateTest.moc"

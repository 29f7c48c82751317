/*
 * Drives the About box and OpenPath without starting a browser, mail program or viewer. Once,
 * before the tests, message boxes are diverted to a script and three URL schemes to a catcher
 * object; the tests then read back what was shown or opened. Both records are shared between
 * tests, so each test that reads one clears it first.
 */
#include "config/VersionInfo.h"
#include "ui/Dialogs.h"
#include "ui/OpenPath.h"
#include "ui/fAbout.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

// Receives what the program hands to the system's default handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it has to stay a slot, and a new name
    // must be changed in initTestCase as well.
    void open(const QUrl& url) { Opened << url; }
};

class AboutTest : public QObject {
    Q_OBJECT
    UrlCatcher Catcher;
    // Handed over by address and used until the end of the run, so it is a member and not a local
    // of initTestCase.
    Dialogs::TScript Script;

private slots:
    void initTestCase() {
        Dialogs::UseScript(&Script);
        for (const char* scheme : {"mailto", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, &Catcher, "open");
    }

    void labelsCarryVersionAndDate() {
        TFormAbout about;
        const QString version = QString::fromStdString(VersionText());
        const QString date = QString::fromStdString(ReleaseDateText());
        QVERIFY(!version.isEmpty());
        // Checks only the shape, such as 2024-01-31, so a new release date does not break the
        // test.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d$").match(date).hasMatch());
        QCOMPARE(about.findChild<QLabel*>("Label_Version")->text(), "Version: " + version);
        QCOMPARE(about.findChild<QLabel*>("Label_Date")->text(), "Date: " + date);
        QCOMPARE(TFormAbout::IdentificationLine(), QString("Sumora %1 (%2)").arg(version, date));
    }

    void onlyARightClickOnTheHeaderCopies() {
        TFormAbout about;
        about.show();
        QWidget* header = about.findChild<QWidget*>("Panel_Header");
        // A known text to start from: if a left or middle click copied anything, it would be
        // overwritten.
        QApplication::clipboard()->setText("before");
        QTest::mouseClick(header, Qt::LeftButton);
        QTest::mouseClick(header, Qt::MiddleButton);
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        QTest::mouseClick(header, Qt::RightButton);
        QCOMPARE(QApplication::clipboard()->text(), TFormAbout::IdentificationLine());
    }

    void escapeClosesAndNothingHoldsTheFocus() {
        TFormAbout about;
        about.show();
        // The focus is cleared only after the window appears, so checking earlier would test the
        // wrong moment.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::qWait(20); // the box clears the focus once it is on screen
        QCOMPARE(about.focusWidget(), nullptr);
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    // The project has no web site or mail address: the box names none, and no click on it
    // opens anything.
    void namesNoAddress() {
        TFormAbout about;
        about.show();
        Catcher.Opened.clear();
        const QList<QLabel*> labels = about.findChildren<QLabel*>();
        // Keeps the loop below from passing because few or no labels were found.
        QVERIFY(labels.size() >= 5);
        for (QLabel* label : labels) {
            QVERIFY2(!label->text().contains('@') && !label->text().contains("://") &&
                         !label->text().contains("example"),
                     qPrintable(label->text()));
            // A link opened through QDesktopServices would end up in the catcher, which has to be
            // empty after the loop.
            QTest::mouseClick(label, Qt::LeftButton);
        }
        QCOMPARE(Catcher.Opened, QList<QUrl>());
        QCOMPARE(about.findChild<QLabel*>("Label_Author")->text(),
                 QString("The Sumora developers"));
        QCOMPARE(about.findChild<QLabel*>("Label_License2")->text(), QString("License:"));
        QCOMPARE(about.findChild<QLabel*>("Label_License")->text(), QString("MIT License"));
    }

    void openPathWarnsWhenNothingOpens() {
        Script.Shown.clear();
        // The path does not exist, so OpenPath has to return false and report it in exactly one
        // message, line breaks included.
        QVERIFY(!OpenPath(nullptr, "/nonexistent/History.txt"));
        QCOMPARE(Script.Shown,
                 QStringList{"Could not open the following path:\r\n\r\n/nonexistent/History.txt"});
        // An existing file goes to the handler as a file, whatever its name looks like.
        QTemporaryFile file;
        // A QTemporaryFile has no name until it is opened, so this must come before fileName() is
        // used.
        QVERIFY(file.open());
        Catcher.Opened.clear();
        QVERIFY(OpenPath(nullptr, file.fileName()));
        QCOMPARE(Catcher.Opened, QList<QUrl>{QUrl::fromLocalFile(file.fileName())});
    }
};

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"

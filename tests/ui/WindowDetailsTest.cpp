#include "WindowTestSupport.h"
#include "config/Config.h"
#include "config/ProgramFolder.h"
#include "i18n/Languages.h"
#include "pipeline/uThreads.h"
#include "session/HashJob.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/Images.h"
#include "ui/StatusBar.h"
#include "ui/fCompare.h"
#include "ui/fCompareFiles.h"
#include "ui/fGuide.h"
#include "ui/fLogViewer.h"
#include "ui/fMain.h"
#include "ui/fText.h"
#include "ui/fVerify.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>

// Records the addresses the program asks the desktop to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened << url; }
};

// Keyboard, focus, placement and status-bar details of the windows.
class WindowDetailsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormMain> Main;
    Dialogs::TScript Script;

    TStatusBar* statusBar() const { return Main->findChild<TStatusBar*>("StatusBar"); }
    void createMain() {
        Config.SetDefaults();
        Main = NewMainForm();
        FormMain = Main.get();
        FormLogViewer = new TFormLogViewer(Main.get());
        FormText = new TFormText(Main.get());
        FormCompare = new TFormCompare(Main.get());
        FormCompareFiles = new TFormCompareFiles(Main.get());
        Main->show();
        QVERIFY(QTest::qWaitForWindowActive(Main.get()));
    }

private slots:
    void initTestCase() { Dialogs::UseScript(&Script); }
    void init() {
        Script = {};
        FileQueue.Clear();
    }
    void cleanup() { CloseMainForm(Main); }

    void statusHintGoesWithTheMouse() {
        createMain();
        QTest::mouseMove(statusBar(), QPoint(5, 5));
        QCOMPARE(statusBar()->PanelText(5), QString("View Log"));
        // Onto a control without a hint: the bar's hint must not stay behind.
        auto* progress = Main->findChild<QProgressBar*>("ProgressBar");
        QTest::mouseMove(progress, progress->rect().center());
        QCOMPARE(statusBar()->PanelText(5), QString());
        QCOMPARE(statusBar()->cursor().shape(), Qt::ArrowCursor);
    }

    void countPanelFitsItsText() {
        createMain();
        TStatusBar* bar = statusBar();
        bar->SetPanelText(2, "72");
        QCOMPARE(bar->PanelRect(2).width(), 70); // short texts keep the designed width
        const QString text = "72 (14,852)";
        bar->SetPanelText(2, text);
        QVERIFY(bar->PanelRect(2).width() >= bar->fontMetrics().horizontalAdvance(text) + 8);
        QCOMPARE(bar->PanelRect(3).left(), bar->PanelRect(2).right() + 1);
        bar->SetPanelText(2, QString());
        QCOMPARE(bar->PanelRect(2).width(), 70);
    }

    void windowsOpenOnTheScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("log viewer") << "log viewer";
        QTest::newRow("hash text") << "hash text";
        QTest::newRow("verification") << "verification";
        QTest::newRow("verification, long button texts") << "verification, long";
    }
    void windowsOpenOnTheScreen() {
        QFETCH(QString, window);
        createMain();
        const QRect area = Main->screen()->availableGeometry();
        // The main window in the bottom right corner: centred over it, the other would stick out.
        Main->move(area.right() - Main->frameGeometry().width() + 1,
                   area.bottom() - Main->frameGeometry().height() + 1);
        QWidget* w = nullptr;
        if (window.startsWith("verification")) {
            // Larger than the screen, as at a scale factor of 2 on a small one: it shrinks.
            w = new TFormVerify(HashJob, Main.get());
            if (window.endsWith("long")) {
                // A translation too long for one row of buttons on this screen, not for two.
                QString longText;
                while (w->fontMetrics().horizontalAdvance(longText) < area.width() / 5)
                    longText += QChar('x');
                for (auto* b : w->findChildren<QPushButton*>())
                    b->setText(longText);
            }
            w->resize(area.size() * 2);
            w->show();

        } else {
            w = window == "log viewer" ? static_cast<QWidget*>(FormLogViewer) : FormText;
            (window == "log viewer" ? Main->ActionViewLog : Main->ActionTextHash)->trigger();
        }
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (window.endsWith("long")) {
            auto* add = w->findChild<QPushButton*>("BB_AddNew");
            auto* close = w->findChild<QPushButton*>("BB_Close");
            QVERIFY(add->geometry().bottom() < close->geometry().top());
            QVERIFY(w->rect().contains(close->geometry()));
        }
        QVERIFY2(area.contains(w->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(w->frameGeometry().x())
                                .arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width())
                                .arg(w->frameGeometry().height())));
    }

    void compareDialogsKeepTheirSize() {
        createMain();
        for (QWidget* d : std::initializer_list<QWidget*>{FormCompare, FormCompareFiles}) {
            QCOMPARE(d->minimumSize(), d->maximumSize());
            QVERIFY(d->minimumWidth() >= 481);
        }
    }

    void escClosesTheLogViewer() {
        createMain();
        Main->ActionViewLog->trigger();
        QApplication::setActiveWindow(FormLogViewer); // offscreen leaves the main window active
        QVERIFY(QTest::qWaitForWindowActive(FormLogViewer));
        QCOMPARE(QApplication::activeWindow(), FormLogViewer);
        QTest::keyClick(FormLogViewer->findChild<QWidget*>("ListView"), Qt::Key_Escape);
        QVERIFY(!FormLogViewer->isVisible());
    }

    // On a first start the focus is in the path field, where a typed path and Enter hash it,
    // and Enter on the empty field opens the file dialog.
    void focusStartsInThePathField() {
        QTemporaryDir dir;
        const QString file = dir.filePath("typed.txt");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("abc");
        }
        createMain();
        auto* edit = Main->findChild<QLineEdit*>("EditFile");
        QVERIFY(edit->isVisible());
        QCOMPARE(QApplication::focusWidget(), edit);
        Script.Answers.push_back(QStringList{}); // the file dialog, cancelled
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(Script.Answers.empty());
        QTest::keyClicks(edit, file);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(HashJob->Log().Count(), 1);
        QCOMPARE(QString::fromStdString(HashJob->Log().Items(0)->FileName), file);
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    // A typed path that names nothing leaves no results of the file before beside it.
    void aMissingPathClearsTheFileBefore() {
        QTemporaryDir dir;
        const QString file = dir.filePath("shown.txt");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("abc");
        }
        createMain();
        auto* edit = Main->findChild<QLineEdit*>("EditFile");
        auto* md5 = Main->findChild<QLineEdit*>("EditMD5");
        auto* size = Main->findChild<QLineEdit*>("EditFileSize");
        edit->setText(file);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(md5->text(), QString("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(!size->text().isEmpty());
        edit->setText(dir.filePath("gone.txt"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(md5->text(), QString());
        QCOMPARE(size->text(), QString());
        QCOMPARE(edit->text(), dir.filePath("gone.txt"));
    }

    void tabReachesCopyAndCompare() {
        createMain();
        QStringList reached;
        for (int i = 0; i < 80 && QApplication::focusWidget(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        for (const char* name : {"SB_SelectCRC32", "SB_CopyCRC32", "SB_CompareCRC32",
                                 "SB_SelectED2K", "SB_CopyED2K", "SB_CompareED2K"})
            QVERIFY2(reached.contains(name), name);
        // From the path field and its button straight to the rows: the file's facts are read
        // by eye and take no stops.
        QCOMPARE(reached.mid(0, 2), (QStringList{"SB_Rehash", "SB_SelectCRC32"}));
        // A row from its "keep only this type" arrow to its compare button.
        const int at = int(reached.indexOf("SB_SelectMD5"));
        QCOMPARE(reached.mid(at, 5), (QStringList{"SB_SelectMD5", "CheckBoxMD5", "EditMD5",
                                                  "SB_CopyMD5", "SB_CompareMD5"}));
        // The arrow works from the keyboard.
        Main->findChild<QToolButton*>("SB_SelectMD5")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(Main->GetSelectedHashTypes(), HashTypeBit(htMD5));
    }

    // The row arrow shows its whole 16-pixel picture in its 16-pixel button, and a button with
    // the focus is framed in the highlight colour.
    void rowButtonsShowTheirWholePictureAndTheirFocus() {
        createMain();
        auto* arrow = Main->findChild<QToolButton*>("SB_SelectMD5");
        const auto columnsWith = [](const QImage& image, auto test) {
            int columns = 0;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (test(image.pixelColor(x, y))) {
                        ++columns;
                        break;
                    }
            return columns;
        };
        const auto green = [](const QColor& c) {
            return c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        };
        const QImage plain = arrow->grab().toImage();
        const QImage picture = Images::Small(Images::SelectOne).toImage();
        QCOMPARE(plain.devicePixelRatio(), picture.devicePixelRatio());
        QVERIFY2(columnsWith(plain, green) >= columnsWith(picture, green) - 1,
                 qPrintable(QString("%1 of %2")
                                .arg(columnsWith(plain, green))
                                .arg(columnsWith(picture, green))));
        const QColor highlight = arrow->palette().color(QPalette::Highlight);
        const auto framed = [&](const QColor& c) { return c == highlight; };
        QCOMPARE(columnsWith(plain, framed), 0);
        arrow->setFocus(Qt::TabFocusReason);
        QVERIFY(arrow->hasFocus());
        const QImage focused = arrow->grab().toImage();
        QCOMPARE(columnsWith(focused, framed), focused.width());
    }

    // The commands a new user looks for have the shortcuts other desktop programs give them,
    // and they work while the path field has the focus.
    void shortcutsTriggerTheirActions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Add Files") << "ActionAddFiles" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("Add Folder")
            << "ActionAddFolder" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
        QTest::newRow("Hash Text") << "ActionTextHash" << QKeySequence(Qt::CTRL | Qt::Key_T);
        QTest::newRow("View Log") << "ActionViewLog" << QKeySequence(Qt::CTRL | Qt::Key_L);
    }
    void shortcutsTriggerTheirActions() {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        createMain();
        auto* a = Main->findChild<QAction*>(action);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), keys);
        QSignalSpy triggered(a, &QAction::triggered);
        auto* edit = Main->findChild<QLineEdit*>("EditFile");
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keySequence(edit, keys); // a dialog it opens is answered: cancelled
        QCOMPARE(triggered.count(), 1);
        FormText->hide();
        FormLogViewer->hide();
    }

    // No two commands of the window share a key.
    void noShortcutIsTakenTwice() {
        createMain();
        QMap<QString, QString> owner;
        for (QAction* a : Main->findChildren<QAction*>())
            for (const QKeySequence& k : a->shortcuts()) {
                const QString keys = k.toString();
                QVERIFY2(!owner.contains(keys),
                         qPrintable(keys + ": " + owner.value(keys) + ", " + a->objectName()));
                owner.insert(keys, a->objectName());
            }
        QVERIFY(owner.size() >= 12);
    }

    // Every menu and every command in the fixed menus has a mnemonic of its own there, and
    // Alt with a menu's letter opens it.
    void menusHaveMnemonics() {
        createMain();
        QStringList titles;
        QList<QMenu*> menus;
        for (QAction* a : Main->menuBar()->actions())
            if (QMenu* menu = a->menu()) {
                titles << menu->title();
                menus << menu;
            }
        QCOMPARE(titles.size(), 5);
        QVERIFY2(MnemonicsProblem(titles).isEmpty(), qPrintable(MnemonicsProblem(titles)));
        for (QMenu* menu : menus) {
            if (menu == Main->LanguageMenu)
                continue; // the catalogues found decide its items
            QStringList items;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible())
                    items << a->text();
            QVERIFY(!items.isEmpty());
            QVERIFY2(MnemonicsProblem(items).isEmpty(), qPrintable(MnemonicsProblem(items)));
        }
        auto* file = Main->findChild<QMenu*>("MI_File");
        QVERIFY(!file->isVisible());
        QTest::keyClick(Main.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        file->hide();
    }

    // A screen reader names each icon-only button and each digest field.
    void iconOnlyButtonsAndDigestFieldsHaveNames() {
        createMain();
        auto name = [&](const char* object) {
            return Main->findChild<QWidget*>(object)->accessibleName();
        };
        QCOMPARE(name("SB_SelectMD5"), QString("Keep only this type (MD5)"));
        QCOMPARE(name("SB_CopyMD5"), QString("Copy to clipboard (MD5)"));
        QCOMPARE(name("SB_CompareSHA256"), QString("Compare hash (SHA256)"));
        QCOMPARE(name("EditRMD160"), QString("RipeMD160 digest"));
        QCOMPARE(name("SB_Rehash"), QString("Rehash current file"));
        // Toolbar buttons are named by their actions' captions, shown or not; buttons that
        // are hidden (a row's verdict icon before any list) are not there for a reader.
        for (QToolButton* b : Main->findChildren<QToolButton*>()) {
            if (b->objectName().startsWith("qt_") || b->window() != Main.get() ||
                (b->isHidden() && qobject_cast<QLineEdit*>(b->parentWidget())))
                continue;
            QVERIFY2(!b->accessibleName().isEmpty() || !b->text().isEmpty(),
                     qPrintable(b->objectName()));
        }
    }

    // Esc closes Hash Text and the verification window as it closes a dialog; in the log
    // viewer's Find field it first clears the filter, and closes the viewer only then.
    void escapeClosesTheWindowsAndClearsFindFirst() {
        createMain();
        auto* verify = new TFormVerify(HashJob, Main.get());
        const auto pressEscape = [](QWidget* window, QWidget* target) {
            ShowNonModal(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(target, Qt::Key_Escape);
        };
        pressEscape(FormText, FormText->findChild<QPlainTextEdit*>("MemoText"));
        QVERIFY(!FormText->isVisible());
        pressEscape(verify, verify->ListView());
        QVERIFY(!verify->isVisible());

        auto* find = FormLogViewer->findChild<QLineEdit*>("Edit_Filter");
        ShowNonModal(FormLogViewer);
        // The windows closed before hand the activation back to the main window meanwhile.
        QTRY_VERIFY(
            (FormLogViewer->activateWindow(), QApplication::activeWindow() == FormLogViewer));
        find->setFocus();
        QTest::keyClicks(find, "abc");
        QTest::keyClick(find, Qt::Key_Escape);
        QCOMPARE(find->text(), QString());
        QVERIFY(FormLogViewer->isVisible());
        QTest::keyClick(find, Qt::Key_Escape);
        QVERIFY(!FormLogViewer->isVisible());
        delete verify;
    }

    // Help shows the user's guide shipped beside the program, formatted, in a window of its
    // own (Esc closes it); without the guide a warning names the path it looked for.
    void helpShowsTheShippedGuideAndForumIsHidden() {
        createMain();
        // The tests' program folder ships no guide; this one is written for the test.
        const QString guide = QString::fromStdString(ProgramFolder()) + "UserGuide.md";
        QVERIFY(!QFile::exists(guide));
        const auto removeGuide = qScopeGuard([&] { QFile::remove(guide); });
        {
            QFile f(guide);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("# The Guide\n\nHash **files** and [more](https://sumora.invalid/).\n");
        }
        TUrlRecorder recorder;
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        Main->ActionHelp->trigger();
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(recorder.Opened, QList<QUrl>());
        auto* window = Main->findChild<TFormGuide*>();
        QVERIFY(window && window->isVisible());
        const QString text = window->Browser()->toPlainText();
        QVERIFY2(text.startsWith("The Guide\nHash files and more."), qPrintable(text));
        QTest::keyClick(window->Browser(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());

        QVERIFY(QFile::remove(guide));
        Main->ActionHelp->trigger();
        QVERIFY(!window->isVisible());
        QCOMPARE(Script.Shown.size(), 1);
        QVERIFY2(Script.Shown[0].contains("Could not open the following path:") &&
                     Script.Shown[0].endsWith(guide),
                 qPrintable(Script.Shown[0]));
        QCOMPARE(Main->ActionHelp->text(), QString("&User Guide"));
        QVERIFY(!Main->ActionForum->isVisible());
    }

    // A click chooses the language of the next start: the mark stays where it was.
    void languageMarkStaysOnTheLanguageInEffect_data() {
        QTest::addColumn<QString>("inEffect");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("englishChecked");
        QTest::addColumn<int>("messages");
        // English is in effect: clicking it again must not clear its mark.
        QTest::newRow("English in effect") << "DEFAULT"
                                           << "DEFAULT" << true << 0;
        // A language without its catalogue here: clicking English asks for a restart and the
        // mark does not move onto English.
        QTest::newRow("other in effect") << "de"
                                         << "de" << false << 1;
    }
    void languageMarkStaysOnTheLanguageInEffect() {
        QFETCH(QString, inEffect);
        QFETCH(QString, setting);
        QFETCH(bool, englishChecked);
        QFETCH(int, messages);
        Languages.ApplyLanguage("/nonexistent", inEffect.toStdString());
        createMain();
        Config.LanguageCode = setting.toStdString();
        QAction* english = Main->LanguageMenu->actions().first();
        QCOMPARE(english->isChecked(), englishChecked);
        english->trigger();
        QCOMPARE(Script.Shown.size(), messages);
        QCOMPARE(english->isChecked(), englishChecked);
        Languages.ApplyLanguage("/nonexistent", "DEFAULT");
    }
};

QTEST_MAIN(WindowDetailsTest)
#include "WindowDetailsTest.moc"

/*
 * Builds the program's windows under a language given as --lang and checks their texts, menus and
 * toolbar. A test first applies the language, then calls CreateForms, copies what it needs into
 * local values and tears everything down with DestroyForms, ReleaseTranslator and
 * ResetResourceStrings. The comparisons of those values come last, because a failed QtTest check
 * returns at once and would leave windows and translations behind for the next row. The forms,
 * Config and the translated strings are global, so this order matters.
 */
#include "WindowTestSupport.h"
#include "config/Config.h"
#include "i18n/Languages.h"
#include "i18n/TranslationKit.h"
#include "pipeline/DisplayText.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"
#include "ui/Forms.h"
#include "ui/fLogViewer.h"
#include "ui/fMain.h"
#include "ui/fSettings.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <QToolButton>
#include <cerrno>

// The windows built after start-up chose a shipped catalogue, as the program builds them.
class TranslationsTest : public QObject {
    Q_OBJECT

    static QString folder() { return QStringLiteral(SUMORA_LANGUAGES_DIR); }
    // As a start with --lang CODE would choose it; langs keeps what it chose.
    static void applyLanguage(TLanguages& langs, const QString& code) {
        // The base name and the detector have to be set before ApplyLanguage, which makes the
        // choice from them.
        langs.ApplicationBase = "sumora";
        TLanguageSources sources;
        sources.Arguments = {"--lang", code.toStdString()};
        // The sources are captured by value because the detector stays in langs after this method
        // has returned.
        langs.Detect = [sources] { return DetectLanguageCodes(sources); };
        langs.ApplyLanguage(folder().toStdString(), "");
    }

private slots:
    // Start-up with --lang CODE, as the program does it, builds every window translated.
    void startedWithLangShowsTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("addFiles");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("logViewer");
        QTest::addColumn<QString>("finished");
        QTest::addColumn<QString>("cancelButton");
        // The Language menu in the language of the run, each language beside its own name.
        QTest::addColumn<QStringList>("languageMenu");
        // 1024-based figures in binary units, as the language writes them.
        QTest::addColumn<QString>("size");
        // The size and speed columns come from 400000 and 2500000 bytes: 400000 / 1024 = 390.625,
        // shown as 390.63, and 2500000 / 1048576 = 2.384, shown as 2.38.
        QTest::addColumn<QString>("speed");
        // A system error, in the language of the run whatever the locale.
        QTest::addColumn<QString>("missing");
        QTest::newRow("German") << "de"
                                << "Dateien &hinzufügen"
                                << "Einstellungen"
                                << "Protokollanzeige"
                                << "Fertig"
                                << "Abbrechen"
                                << QStringList{"Original (English)", "Automatisch erkennen",
                                               "Deutsch", "Russisch - Русский"}
                                << "390.63 KiB"
                                << "2.38 MiB/s"
                                << "Datei oder Verzeichnis nicht gefunden";
        QTest::newRow("Russian") << "ru"
                                 << "&Добавить файлы"
                                 << "Настройки"
                                 << "Просмотр журнала"
                                 << "Готово"
                                 << "Отмена"
                                 << QStringList{"Оригинал (English)", "Автоопределение",
                                                "Немецкий - Deutsch", "Русский"}
                                 << "390.63 КиБ"
                                 << "2.38 МиБ/с"
                                 << "Нет такого файла или каталога";
    }
    void startedWithLangShowsTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, addFiles);
        QFETCH(QString, settings);
        QFETCH(QString, logViewer);
        QFETCH(QString, finished);
        QFETCH(QString, cancelButton);
        QFETCH(QStringList, languageMenu);
        QFETCH(QString, size);
        QFETCH(QString, speed);
        QFETCH(QString, missing);

        TLanguages langs;
        applyLanguage(langs, code);
        // The language must be in force by now, as the windows take their texts while they are
        // built.
        CreateForms({});

        const QString shownAddFiles = FormMain->findChild<QAction*>("ActionAddFiles")->text();
        // The translated menus keep a mnemonic on every title and command, none taken twice.
        QList<QStringList> menus{{}};
        // The first list gathers the titles of the menu bar, and a further list is added for the
        // commands of each menu. Mnemonics have to be unique only within one such list.
        for (QAction* bar : FormMain->menuBar()->actions()) {
            QMenu* menu = bar->menu();
            if (!menu)
                continue;
            menus.first() << menu->title();
            // The title of the Language menu is checked with the others, but its entries are left
            // out of the mnemonic check; they are compared by caption further down.
            if (menu == FormMain->LanguageMenu)
                continue;
            QStringList items;
            // Separators have no text and hidden commands can't be reached by a mnemonic, so
            // neither is collected.
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible())
                    items << a->text();
            menus << items;
        }
        // The menu of the shipped catalogues, as the window builds it beside them.
        QStringList shownLanguageMenu;
        // Scanned after the language was applied, so the captions built from it come out in the
        // language of the run.
        langs.Scan(folder().toStdString(), (folder() + "/Flags").toStdString());
        for (const TLanguageMenuItem& item : langs.BuildMenu())
            if (!item.Separator)
                shownLanguageMenu << QString::fromStdString(item.Caption);
        QString mnemonics;
        // Keeps the first problem found, which then serves as the failure message; an empty text
        // means that no list had one.
        for (const QStringList& texts : menus)
            if (mnemonics.isEmpty())
                mnemonics = MnemonicsProblem(texts);
        const QString shownSettings = FormSettings->windowTitle();
        const QString shownLogViewer = FormLogViewer->windowTitle();
        const QString shownFinished =
            QString::fromStdString(FindResourceString("fmain.sstatusfinished")->Text());
        const QString shownCancel = QString::fromStdString(ToolkitText("Cancel"));
        // Fixed separators keep the expected figures the same in whatever locale the test runs.
        const TNumberFormat points{",", "."};
        const QString shownSize = QString::fromStdString(SizeToText(400000, points));
        const QString shownSpeed = QString::fromStdString(SpeedToText(2500000, points));
        const QString shownMissing = QString::fromStdString(SystemErrorText(ENOENT));
        // From here on the windows are gone, so the checks below may use only the copies taken
        // above.
        DestroyForms();
        ReleaseTranslator();
        ResetResourceStrings();

        // A language from --lang arrives through detection, so the stored choice stays automatic
        // and does not turn into "de" or "ru".
        QCOMPARE(langs.LanguageCode(), std::string(kLanguageAutomatic));
        QCOMPARE(shownAddFiles, addFiles);
        QCOMPARE(shownSettings, settings);
        QCOMPARE(shownLogViewer, logViewer);
        QCOMPARE(shownFinished, finished);
        QCOMPARE(shownCancel, cancelButton);
        // One list of titles and four of commands. This also guards the mnemonic check against
        // passing because no menus were found.
        QCOMPARE(menus.size(), 5);
        QCOMPARE(shownLanguageMenu, languageMenu);
        QVERIFY2(mnemonics.isEmpty(), qPrintable(mnemonics));
        QCOMPARE(shownSize, size);
        QCOMPARE(shownSpeed, speed);
        QCOMPARE(shownMissing, missing);
    }

    // With toolbar captions on, the window opens wide enough for every button: none is left
    // behind the toolbar's extension arrow, in any language.
    void toolbarCaptionsStayInSight_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
        QTest::newRow("Russian") << "ru";
    }
    // The widths depend on the length of the captions, so the same check runs once per language.
    void toolbarCaptionsStayInSight() {
        QFETCH(QString, code);
        TLanguages langs;
        applyLanguage(langs, code);
        Config.SetDefaults();
        // Has to be set before CreateForms, so that the main window is built with captions and can
        // choose its width for them.
        Config.ToolbarCaptions = true;
        CreateForms({});
        FormMain->show();
        // The toolbar is laid out only when the window is really shown; before that, visibility
        // says nothing about the room for a button.
        QVERIFY(QTest::qWaitForWindowExposed(FormMain));
        QStringList hidden;
        const QStringList buttons{"TB_AddFiles", "TB_AddFolder", "TB_HashText", "TB_ViewLog",
                                  "TB_SaveLog",  "TB_Verify",    "TB_Skip",     "TB_Cancel"};
        for (const QString& name : buttons) {
            auto* b = FormMain->findChild<QToolButton*>(name);
            // A button counts as hidden when it is missing, not visible, or shown as an icon
            // without its caption.
            if (!b || !b->isVisible() || b->toolButtonStyle() == Qt::ToolButtonIconOnly)
                hidden << name;
        }
        // This is the object name Qt gives to a toolbar's extension arrow. Finding none is as good
        // as finding it hidden.
        auto* more = FormMain->findChild<QToolButton*>("qt_toolbar_ext_button");
        const bool moreShown = more && more->isVisible();
        const int width = FormMain->width();
        DestroyForms();
        // Puts the shared settings back, so that the captions don't stay on for a later test.
        Config.SetDefaults();
        ReleaseTranslator();
        ResetResourceStrings();

        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(", ")));
        // On failure the message is the window's width, the figure needed to see how much room was
        // lacking.
        QVERIFY2(!moreShown, qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"

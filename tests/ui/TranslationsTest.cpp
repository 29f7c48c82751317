#include "i18n/Languages.h"
#include "i18n/TranslationKit.h"
#include "texts/ResourceStrings.h"
#include "ui/Forms.h"
#include "ui/fLogViewer.h"
#include "ui/fMain.h"
#include "ui/fSettings.h"

#include <QAction>
#include <QTest>

// The windows built after start-up chose a shipped catalogue, as the program builds them.
class TranslationsTest : public QObject {
    Q_OBJECT

    static QString folder() { return QStringLiteral(SUMORA_LANGUAGES_DIR); }

private slots:
    // Start-up with --lang CODE, as the program does it, builds every window translated.
    void startedWithLangShowsTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("addFiles");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("logViewer");
        QTest::addColumn<QString>("finished");
        QTest::addColumn<QString>("cancelButton");
        QTest::newRow("German") << "de"
                                << "Dateien hinzufügen"
                                << "Einstellungen"
                                << "Protokollanzeige"
                                << "Fertig"
                                << "Abbrechen";
        QTest::newRow("Russian") << "ru"
                                 << "Добавить файлы"
                                 << "Настройки"
                                 << "Просмотр журнала"
                                 << "Готово"
                                 << "Отмена";
    }
    void startedWithLangShowsTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, addFiles);
        QFETCH(QString, settings);
        QFETCH(QString, logViewer);
        QFETCH(QString, finished);
        QFETCH(QString, cancelButton);

        TLanguages langs;
        langs.ApplicationBase = "sumora";
        TLanguageSources sources;
        sources.Arguments = {"--lang", code.toStdString()};
        langs.Detect = [sources] { return DetectLanguageCodes(sources); };
        langs.ApplyLanguage(folder().toStdString(), "");
        CreateForms({});

        const QString shownAddFiles = FormMain->findChild<QAction*>("ActionAddFiles")->text();
        const QString shownSettings = FormSettings->windowTitle();
        const QString shownLogViewer = FormLogViewer->windowTitle();
        const QString shownFinished =
            QString::fromStdString(FindResourceString("fmain.sstatusfinished")->Text());
        const QString shownCancel = QString::fromStdString(ToolkitText("Cancel"));
        delete FormMain;
        FormMain = nullptr;
        ReleaseTranslator();
        ResetResourceStrings();

        QCOMPARE(langs.LanguageCode(), std::string(kLanguageAutomatic));
        QCOMPARE(shownAddFiles, addFiles);
        QCOMPARE(shownSettings, settings);
        QCOMPARE(shownLogViewer, logViewer);
        QCOMPARE(shownFinished, finished);
        QCOMPARE(shownCancel, cancelButton);
    }
};

QTEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"

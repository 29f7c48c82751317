/*
 * Checks the German and Russian catalogues against the texts the program really has. First the
 * template program is run and its keys are collected; the data-driven tests then load one
 * catalogue at a time and look for missing translations, changed placeholders and anything msgfmt
 * rejects. The last test scans the same folder as the language menu does. The build has to supply
 * the catalogue folder and the template program as macros, and msgfmt must be on the search path.
 */
#include "i18n/Languages.h"
#include "i18n/PoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

// The shipped catalogues, as the build places them beside the program. No threads run here:
// the processes it starts would not mix with them under ThreadSanitizer.
class CataloguesTest : public QObject {
    Q_OBJECT
    QTemporaryDir Dir;
    // Filled once by initTestCase and only read afterwards. If that step fails, Qt Test runs none
    // of the tests, so they do not meet a half-filled list.
    std::vector<std::string> TemplateKeys;

    static QString folder() { return QStringLiteral(SUMORA_LANGUAGES_DIR); }
    static QString catalogue(const QString& code) { return folder() + "/sumora." + code + ".po"; }
    static QString toolkitCatalogue(const QString& code) {
        return folder() + "/LCLStrConsts/lclstrconsts." + code + ".po";
    }

    // A file that cannot be read only gives a warning here; it is up to the checks in the calling
    // test to fail on what is then missing.
    static TPoFile load(const QString& file) {
        TPoFile po;
        if (!po.LoadFromFile(file.toStdString()))
            qWarning("cannot read %s", qPrintable(file));
        return po;
    }

    // The %s and %d of a text in their order; %% is a literal percent sign.
    static std::string placeholders(const std::string& text) {
        std::string found;
        // Comparing i + 1 with the size keeps text[i + 1] in range and also copes with an empty
        // text, where size() - 1 would wrap round.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '%')
                continue;
            if (text[i + 1] == 's' || text[i + 1] == 'd')
                found += text.substr(i, 2);
            // Steps over the character after the percent sign as well. In "100%%s" the two signs
            // are taken as a pair and the s is plain text; without this step the second sign would
            // be read as "%s". A positional "%2$s" adds nothing to the result, so a catalogue that
            // uses one in place of a plain "%s" fails placeholdersAreKept.
            ++i;
        }
        return found;
    }

    // The column name has to match the QFETCH variable in the tests that use these rows.
    static void addCodes() {
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << "de";
        QTest::newRow("Russian") << "ru";
    }

private slots:
    void initTestCase() {
        const QString pot = Dir.filePath("sumora.pot");
        // QProcess::execute gives a negative value when the program cannot start or crashes, so 0
        // means that it ran to its end and reported success.
        QCOMPARE(QProcess::execute(SUMORA_TEMPLATE_EXE, {pot}), 0);
        QFile f(pot);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The key of an entry stands in its reference line: "#: " is cut off and the rest, less
        // any surrounding white space, is the key.
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("#: "))
                TemplateKeys.push_back(line.mid(3).trimmed().toStdString());
        // With an empty template the loop over the keys would find nothing missing and pass, so a
        // plausible number is required here.
        QVERIFY(TemplateKeys.size() > 100);
    }

    void everyTemplateKeyIsTranslated_data() { addCodes(); }
    void everyTemplateKeyIsTranslated() {
        QFETCH(QString, code);
        const TPoFile po = load(catalogue(code));
        // Gathers the missing keys instead of stopping at the first, so that one run names
        // everything still to be translated.
        QStringList missing;
        for (const std::string& key : TemplateKeys) {
            const std::string* found = po.Find(key, "");
            if (!found || found->empty())
                missing << QString::fromStdString(key);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    // Texts of the verification file writer and of the checksum verifier, carried ahead of
    // their arrival in the template.
    void verificationTextsAreTranslated_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<bool>("mayStayEnglish"); // "OK" is German too
        for (const char* code : {"de", "ru"}) {
            // The last argument says whether the translation may equal the English. For "OK" and
            // "%d OK" it is de, so German may keep the word while Russian must differ.
            auto row = [code](const char* key, const char* english, bool same = false) {
                QTest::addRow("%s %s", code, key) << code << key << english << same;
            };
            const bool de = std::string(code) == "de";
            row("uchecksumverifier.sverifyok", "OK", de);
            row("uchecksumverifier.sverifyfailed", "FAILED");
            row("uchecksumverifier.sverifymissing", "MISSING");
            row("uchecksumverifier.sverifyerror", "ERROR");
            row("uchecksumverifier.ssummaryok", "%d OK", de);
            row("uchecksumverifier.ssummaryfailed", "%d FAILED");
            row("uchecksumverifier.ssummarymissing", "%d MISSING");
            row("uchecksumverifier.ssummaryerror", "%d ERROR");
            row("uchecksumverifier.ssummarynotchecked", "%d not checked");
            row("uchecksumverifier.ssummarybadline", "%d line improperly formatted");
            row("uchecksumverifier.ssummarybadlines", "%d lines improperly formatted");
            row("uchecksumverifier.sed2kwithemptyblock", "ED2K with a final empty block");
            row("uverificationfile.snotsupportedverificationformat",
                "Not supported verification format (%d)");
            row("uverificationfile.scannotcreatefile", "Cannot create file \"%s\": %s");
            row("uverificationfile.sunabletowritefile", "Unable to write file \"%s\": %s");
            row("uverificationfile.sstreamwriteerror", "Stream write error");
        }
    }
    void verificationTextsAreTranslated() {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(bool, mayStayEnglish);
        const TPoFile po = load(catalogue(code));
        const std::string* byKey = po.Find(key.toStdString(), "");
        // QVERIFY leaves the function when it fails, so the pointers are dereferenced only after
        // both lookups have succeeded.
        QVERIFY(byKey && !byKey->empty());
        // The same entry is found by its English text, so key and msgid belong together.
        const std::string* byText = po.Find("", english.toStdString());
        QVERIFY(byText);
        QCOMPARE(*byText, *byKey);
        if (!mayStayEnglish)
            QVERIFY(*byKey != english.toStdString());
    }

    void gettextAcceptsTheCatalogues_data() {
        QTest::addColumn<QString>("file");
        for (const char* code : {"de", "ru"}) {
            QTest::addRow("sumora.%s.po", code) << catalogue(code);
            QTest::addRow("lclstrconsts.%s.po", code) << toolkitCatalogue(code);
        }
    }
    void gettextAcceptsTheCatalogues() {
        QFETCH(QString, file);
        // Checked on its own, so that a file the build did not place is told apart from one that
        // msgfmt rejects.
        QVERIFY(QFileInfo::exists(file));
        QProcess msgfmt;
        // -c turns on msgfmt's checks of header and format strings; the compiled result is not
        // needed and is thrown away.
        msgfmt.start("msgfmt", {"-c", "-o", "/dev/null", file});
        QVERIFY(msgfmt.waitForFinished());
        // The exit code means something only after a normal exit, so a crash has to be ruled out
        // as well.
        QVERIFY2(msgfmt.exitStatus() == QProcess::NormalExit && msgfmt.exitCode() == 0,
                 msgfmt.readAllStandardError().constData());
    }

    void placeholdersAreKept_data() { addCodes(); }
    void placeholdersAreKept() {
        QFETCH(QString, code);
        const TPoFile po = load(catalogue(code));
        // Guards against a catalogue that loaded empty or nearly so, for which the loop below
        // would have little to check: with 300 keys at least 150 entries are needed.
        QVERIFY(po.Entries().size() >= TemplateKeys.size() / 2);
        int withPlaceholders = 0;
        for (const TPoEntry& e : po.Entries()) {
            // Order counts as well as number: "%s: %d" turned into "%d: %s" fails. An entry left
            // untranslated fails too if its English has a placeholder, since an empty text has
            // none.
            QVERIFY2(placeholders(e.MsgStr) == placeholders(e.MsgId), e.MsgId.c_str());
            withPlaceholders += !placeholders(e.MsgId).empty();
        }
        QVERIFY(withPlaceholders >= 5); // the check did meet texts with placeholders
    }

    void languageMenuListsTheShippedLanguages() {
        TLanguages langs;
        langs.Scan(folder().toStdString(), (folder() + "/Flags").toStdString());
        const std::vector<TLanguageMenuItem> menu = langs.BuildMenu();
        // Two fixed items, a separator and the two languages. A further catalogue in the folder
        // changes this number and needs its own row in the table below.
        QCOMPARE(menu.size(), std::size_t(5));
        QCOMPARE(menu[0].Caption, std::string("Original (English)"));
        QCOMPARE(menu[0].Code, std::string(kLanguageDefault));
        QCOMPARE(menu[1].Caption, std::string("Autodetect"));
        QCOMPARE(menu[1].Code, std::string(kLanguageAutomatic));
        QVERIFY(menu[2].Separator);
        struct Expected {
            const char* Code;
            const char* Caption;
            const char* Flag;
        };
        const Expected languages[] = {{"de", "German - Deutsch", "de.png"},
                                      {"ru", "Russian - Русский", "ru.png"}};
        for (std::size_t i = 0; i < 2; ++i) {
            const TLanguageMenuItem& item = menu[3 + i];
            QCOMPARE(item.Code, std::string(languages[i].Code));
            QCOMPARE(item.Caption, std::string(languages[i].Caption));
            // Canonical paths make two spellings of one file equal, but they are empty for a file
            // that does not exist. Two missing flags would therefore compare equal, which is why
            // the next check asks for a path that is not empty.
            QCOMPARE(QFileInfo(QString::fromStdString(item.FlagFile)).canonicalFilePath(),
                     QFileInfo(folder() + "/Flags/" + languages[i].Flag).canonicalFilePath());
            QVERIFY(
                !QFileInfo(QString::fromStdString(item.FlagFile)).canonicalFilePath().isEmpty());
            TLanguageInfo info;
            // The code from the menu item has to lead back to the language's details, here shown
            // by a field from the catalogue's header.
            QVERIFY(langs.FindLanguage(item.Code, info));
            QCOMPARE(info.Header.Translators, std::string("Sumora developers"));
        }
    }
};

QTEST_MAIN(CataloguesTest)
#include "CataloguesTest.moc"

/*
 * Exercises the dialog that asks where and how to save the log: what it shows for given settings,
 * what it writes back to them, and which questions it asks first. The global Config is both input
 * and output, so a test fills it before constructing TFormSaveLog and reads it again after the
 * dialog closes. Script stands in for nested dialogs: answers are queued in Script.Answers before
 * the step that needs them, and messages are read from Script.Shown. Tests that need a result code
 * go through runModal(), which acts on the dialog from inside its own event loop.
 */
#include "config/Config.h"
#include "export/ChecksumFile.h"
#include "ui/Dialogs.h"
#include "ui/fSaveLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

class SaveLogTest : public QObject {
    Q_OBJECT

    Dialogs::TScript Script;

    // The lookup goes by object name and gives null for an unknown one, which the callers do not
    // check. The names of the dialog's controls are therefore part of what these tests depend on.
    static QComboBox* combo(TFormSaveLog& d, const char* name) {
        return d.findChild<QComboBox*>(name);
    }
    static QLineEdit* edit(TFormSaveLog& d) { return d.findChild<QLineEdit*>("Edit_TargetPath"); }
    static QRadioButton* radio(TFormSaveLog& d, const char* name) {
        return d.findChild<QRadioButton*>(name);
    }
    // Runs the dialog modally; action answers it from inside its event loop.
    static int runModal(TFormSaveLog& d, std::function<void()> action, bool& wasModal) {
        // exec() blocks, so the action is queued first and fires once the dialog's loop runs. It
        // is copied into the timer's lambda, while wasModal is held by reference and must outlive
        // exec(), as the callers' locals do.
        QTimer::singleShot(0, &d, [&d, &wasModal, action] {
            wasModal = QApplication::activeModalWidget() == &d;
            action();
        });
        return d.exec();
    }

    // Clicks Save with the question it may ask answered so; a dialog still open is closed.
    int saveAnswering(TFormSaveLog& d, int answer) {
        // A fresh script drops answers and messages left from an earlier run, so Script.Shown
        // afterwards holds this run's questions alone.
        Script = {};
        Script.Answers.push_back(answer);
        bool wasModal = false;
        return runModal(
            d,
            [&] {
                d.findChild<QPushButton*>("BitBtn_Save")->click();
                // After a No the dialog stays open, and exec() would not return without this
                // reject(). The caller then sees Rejected, the same code as for a cancelled
                // dialog.
                if (d.isVisible())
                    d.reject();
            },
            wasModal);
    }

private slots:
    void initTestCase() { Dialogs::UseScript(&Script); }
    // Runs before each test and each data row, so no row sees settings stored by the one before
    // it.
    void init() {
        Script = {};
        Config.SetDefaults();
    }
    // Script is a member of this object, so the pointer handed out in initTestCase() is withdrawn
    // before the object goes away.
    void cleanupTestCase() { Dialogs::UseScript(nullptr); }

    void opensWithTheStoredChoices_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("hashType");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QString>("formatShown");
        QTest::addColumn<QString>("hashTypeShown");
        // Separate from the format column because the two can differ: a stored vfNone is shown,
        // and read back, as vfSFV.
        QTest::addColumn<int>("selectedFormat");

        const QString sfv = "Simple file verification (SFV)";
        const QString sum = "Sum file (MD5SUM, SHA1SUM, etc)";
        QTest::newRow("first run")
            << int(vfSFV) << htNone << "" << false << sfv << "Auto" << int(vfSFV);
        QTest::newRow("sum file with MD5 and full paths")
            << int(vfSUM) << htMD5 << "/tmp/log.md5sum" << true << sum << "MD5" << int(vfSUM);
        QTest::newRow("last hash type")
            << int(vfSFV) << htED2K << "x.sfv" << false << sfv << "ED2K" << int(vfSFV);
        // A format name the settings did not recognise was read as 0: the first entry shows.
        QTest::newRow("unrecognised format")
            << int(vfNone) << htCRC32 << "x" << false << sfv << "CRC32" << int(vfSFV);
        // htLast + 1 lies just past the last valid number and falls back to "Auto" instead of
        // leaving the list without a selection.
        QTest::newRow("hash type out of range")
            << int(vfSUM) << htLast + 1 << "x" << false << sum << "Auto" << int(vfSUM);
    }
    void opensWithTheStoredChoices() {
        QFETCH(int, format);
        QFETCH(int, hashType);
        QFETCH(QString, path);
        QFETCH(bool, fullPath);
        QFETCH(QString, formatShown);
        QFETCH(QString, hashTypeShown);
        QFETCH(int, selectedFormat);

        // The stored values have to be in place before the constructor runs, since the dialog
        // takes its opening choices from them.
        Config.SaveLogFormat = TVerificationFormat(format);
        Config.SaveLogHashType = hashType;
        Config.SaveLogFileName = path.toStdString();
        Config.SaveLogUseFullPath = fullPath;
        TFormSaveLog d;
        QCOMPARE(combo(d, "ComboBox_FileFormat")->currentText(), formatShown);
        QCOMPARE(combo(d, "ComboBox_HashType")->currentText(), hashTypeShown);
        QCOMPARE(int(d.SelectedFormat()), selectedFormat);
        // The expected number follows from the text shown, so the out-of-range row expects htNone
        // and not the htLast + 1 that was stored.
        QCOMPARE(d.SelectedHashType(), hashTypeShown == "Auto" ? htNone : hashType);
        QCOMPARE(d.TargetPath(), path);
        QCOMPARE(d.UseFullPath(), fullPath);
        // Relative paths stay at their default here, which leaves two possible buttons: names only
        // is checked exactly when full paths are not.
        QCOMPARE(radio(d, "RadioButton_UseFileNameOnly")->isChecked(), !fullPath);
    }

    // Each entry carries its number; the selection's number is what the main window reads.
    void listsCarryTheirNumbers() {
        TFormSaveLog d;
        QComboBox* formats = combo(d, "ComboBox_FileFormat");
        QCOMPARE(formats->count(), 2);
        formats->setCurrentIndex(1);
        QCOMPARE(d.SelectedFormat(), vfSUM);
        // Index -1 clears the selection, and the reader must then get vfNone and not the number of
        // some entry.
        formats->setCurrentIndex(-1);
        QCOMPARE(d.SelectedFormat(), vfNone);

        QComboBox* types = combo(d, "ComboBox_HashType");
        QCOMPARE(types->count(), htLast + 1); // "Auto" and every type
        QCOMPARE(types->itemText(0), QString("Auto"));
        for (int i = 1; i < types->count(); ++i) {
            types->setCurrentIndex(i);
            // Turns the visible name back into a number, which catches an entry whose text and
            // number belong to different types.
            QCOMPARE(d.SelectedHashType(), HashTypeFromName(types->currentText().toStdString()));
            // Two htNone values would also compare equal above, so an entry with neither a known
            // name nor a number is ruled out separately.
            QVERIFY(d.SelectedHashType() != htNone);
        }
        // Pins one entry by position, as the loop above would pass with the types in any order.
        QCOMPARE(types->itemText(8), QString("RipeMD128"));
        types->setCurrentIndex(-1);
        QCOMPARE(d.SelectedHashType(), htNone);
        // Typed text would have no number behind it, so both lists must allow picking only.
        QVERIFY(!formats->isEditable() && !types->isEditable());
    }

    void closingStoresOnlyOnSave_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("shown"); // the message a blank or relative path gives

        QTest::newRow("Save") << "save"
                              << "/tmp/new.sha1sum" << int(QDialog::Accepted) << true << "";
        QTest::newRow("Enter in the path")
            << "enter"
            << "/tmp/new.sha1sum" << int(QDialog::Accepted) << true << "";
        // A blank or relative path says why and keeps the dialog open (then cancelled here);
        // the choices, the path too, are kept.
        const QString blank = "Enter the file to save the log to.";
        // In the rows with a message, Rejected comes from the test's own reject() after the
        // refusal, not from the Save button. That is how a Rejected result goes together with
        // stored choices.
        QTest::newRow("Save with an empty path") << "save"
                                                 << "" << int(QDialog::Rejected) << true << blank;
        // Spaces count as blank for the check, yet they are stored as typed: the path expected in
        // Config is the three spaces, untrimmed.
        QTest::newRow("Save with spaces only") << "save"
                                               << "   " << int(QDialog::Rejected) << true << blank;
        QTest::newRow("Save with a relative path")
            << "save"
            << "logs/new.sha1sum" << int(QDialog::Rejected) << true
            << "The target file path must be a full path, beginning with \"/\":\r\n"
               "logs/new.sha1sum";
        // "~" is not expanded. The path does not begin with "/", so it is refused like any other
        // relative one.
        QTest::newRow("Enter with a home-relative path")
            << "enter"
            << "~/new.sha1sum" << int(QDialog::Rejected) << true
            << "The target file path must be a full path, beginning with \"/\":\r\n"
               "~/new.sha1sum";
        QTest::newRow("Cancel") << "cancel"
                                << "/tmp/new.sha1sum" << int(QDialog::Rejected) << false << "";
        // A focused button answers Enter itself, so Enter on Cancel cancels.
        QTest::newRow("Enter on Cancel")
            << "enter on cancel"
            << "/tmp/new.sha1sum" << int(QDialog::Rejected) << false << "";
        QTest::newRow("Esc") << "esc"
                             << "/tmp/new.sha1sum" << int(QDialog::Rejected) << false << "";
        QTest::newRow("close box") << "close"
                                   << "/tmp/new.sha1sum" << int(QDialog::Rejected) << false << "";
    }
    void closingStoresOnlyOnSave() {
        QFETCH(QString, how);
        QFETCH(QString, path);
        QFETCH(int, result);
        QFETCH(bool, stored);
        QFETCH(QString, shown);

        // Differs from the path in every row, so a value left alone can be told from one that was
        // stored.
        Config.SaveLogFileName = "/tmp/old.sfv";
        TFormSaveLog d;
        // The choices set here all differ from the defaults (SFV, "Auto", no full path), so a
        // store that should not happen shows up in Config.
        combo(d, "ComboBox_FileFormat")->setCurrentIndex(1);
        combo(d, "ComboBox_HashType")->setCurrentIndex(5); // SHA1
        radio(d, "RadioButton_UseFilePath")->setChecked(true);
        // Set after the lists, because a change of format or type can rename the path to fit.
        edit(d)->setText(path);

        bool wasModal = false;
        const int code = runModal(
            d,
            [&] {
                if (how == "save")
                    d.findChild<QPushButton*>("BitBtn_Save")->click();
                else if (how == "enter")
                    QTest::keyClick(edit(d), Qt::Key_Return);
                else if (how == "cancel")
                    d.findChild<QPushButton*>("BitBtn_Cancel")->click();
                else if (how == "enter on cancel")
                    QTest::keyClick(d.findChild<QPushButton*>("BitBtn_Cancel"), Qt::Key_Return);
                else if (how == "esc")
                    QTest::keyClick(&d, Qt::Key_Escape);
                else
                    d.close();
                // click() and keyClick() return after the event is handled, so a refusal has
                // already put its message into Script.Shown by now.
                if (!shown.isEmpty()) {
                    QVERIFY(d.isVisible()); // still open for the path to be put right
                    QCOMPARE(Script.Shown, QStringList{shown});
                    d.reject();
                }
            },
            wasModal);
        // Starts out false, so true proves both that the queued action ran and that the dialog was
        // the active modal window at that moment.
        QVERIFY(wasModal);
        QCOMPARE(code, result);
        QVERIFY(!d.isVisible());
        QCOMPARE(Script.Shown.size(), shown.isEmpty() ? 0 : 1);

        // Decided by stored and not by the result code: the relative path "logs/new.sha1sum" ends
        // up in Config although the dialog closes with Rejected.
        QCOMPARE(Config.SaveLogFileName, stored ? path.toStdString() : std::string("/tmp/old.sfv"));
        QCOMPARE(Config.SaveLogFormat, stored ? vfSUM : vfSFV);
        QCOMPARE(Config.SaveLogHashType, stored ? htSHA1 : htNone);
        QCOMPARE(Config.SaveLogUseFullPath, stored);
        // The controls keep what they showed for the next opening.
        QCOMPARE(d.TargetPath(), path);
        QCOMPARE(d.SelectedFormat(), vfSUM);
        QCOMPARE(d.SelectedHashType(), htSHA1);
        QVERIFY(d.UseFullPath());
    }

    // Names relative to the list and LF line ends open as stored and are stored by Save; a
    // settings file without them (defaults) opens as before.
    void portableChoicesOpenAsStoredAndAreStoredOnSave_data() {
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("lf");
        QTest::addColumn<QString>("checked");
        QTest::newRow("as before") << false << false << false << "RadioButton_UseFileNameOnly";
        QTest::newRow("full paths, LF") << true << false << true << "RadioButton_UseFilePath";
        QTest::newRow("relative") << false << true << false << "RadioButton_UseRelativePath";
        QTest::newRow("relative, LF") << false << true << true << "RadioButton_UseRelativePath";
    }
    void portableChoicesOpenAsStoredAndAreStoredOnSave() {
        QFETCH(bool, fullPath);
        QFETCH(bool, relative);
        QFETCH(bool, lf);
        QFETCH(QString, checked);
        // The name fits the stored MD5 sum list, so the Save below closes the dialog without a
        // question about the name.
        Config.SaveLogFileName = "/tmp/x.md5";
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htMD5;
        Config.SaveLogUseFullPath = fullPath;
        Config.SaveLogRelativePaths = relative;
        Config.SaveLogLineEnding = lf ? TLineEnding::LF : TLineEnding::CRLF;
        TFormSaveLog d;
        QVERIFY(radio(d, checked.toLatin1().constData())->isChecked());
        QCOMPARE(d.UseFullPath(), fullPath);
        QCOMPARE(d.UseRelativePaths(), relative);
        QCOMPARE(d.LineEnds(), lf ? TLineEnding::LF : TLineEnding::CRLF);

        // Turned the other way round and saved: the settings follow.
        radio(d, relative ? "RadioButton_UseFilePath" : "RadioButton_UseRelativePath")->click();
        // click() toggles the box, and does so only while it is enabled, which holds for an MD5
        // sum list.
        d.findChild<QCheckBox*>("CB_LineEndLF")->click();
        bool wasModal = false;
        const int code = runModal(
            d, [&d] { d.findChild<QPushButton*>("BitBtn_Save")->click(); }, wasModal);
        QCOMPARE(code, int(QDialog::Accepted));
        // After the switch the two settings are opposites. With relative true at the start, the
        // full path button was clicked, so relative paths end false and full paths true.
        QCOMPARE(Config.SaveLogRelativePaths, !relative);
        QCOMPARE(Config.SaveLogUseFullPath, relative);
        QCOMPARE(Config.SaveLogLineEnding, lf ? TLineEnding::CRLF : TLineEnding::LF);
    }

    // A newer type's sum list ends its lines with LF whatever the box says: the box is off.
    void lineEndBoxIsOffWhereTheTypeDecides() {
        Config.SaveLogFileName = "/tmp/x.md5";
        TFormSaveLog d;
        QCheckBox* box = d.findChild<QCheckBox*>("CB_LineEndLF");
        QComboBox* formats = combo(d, "ComboBox_FileFormat");
        QComboBox* types = combo(d, "ComboBox_HashType");
        // Format and type decide together: BLAKE3 turns the box off in a sum list but leaves it on
        // in an SFV list, and MD5 and SHA256 leave it on in a sum list.
        const struct {
            TVerificationFormat Format;
            THashType Type;
            bool Enabled;
        } cases[] = {{vfSUM, htMD5, true},    {vfSUM, htBLAKE3, false}, {vfSUM, htXXH3, false},
                     {vfSFV, htBLAKE3, true}, {vfSUM, htNone, true},    {vfSUM, htSHA256, true}};
        for (const auto& c : cases) {
            // The format goes first, since choosing it can replace the type. The type set
            // afterwards is then the one that counts. findData() looks entries up by their number,
            // so the cases do not depend on list order.
            formats->setCurrentIndex(formats->findData(int(c.Format)));
            types->setCurrentIndex(types->findData(c.Type));
            QCOMPARE(box->isEnabled(), c.Enabled);
        }
    }

    void proposedNamesFollowTheType_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("md5 to sha256") << "/l/x.md5" << int(vfSUM) << htSHA256 << "/l/x.sha256";
        QTest::newRow("newer type") << "/l/x.sfv" << int(vfSUM) << htSHA3_256 << "/l/x.sha3-256";
        QTest::newRow("blake3") << "/l/x.sha1sum" << int(vfSUM) << htBLAKE3 << "/l/x.b3";
        // The format outranks the type: an SFV list gets .sfv even when it holds SHA512 digests.
        QTest::newRow("to sfv") << "/l/x.b2" << int(vfSFV) << htSHA512 << "/l/x.sfv";
        // "Auto" names no single type, so the neutral .sum replaces the .md5 that would promise
        // one.
        QTest::newRow("auto") << "/l/x.md5" << int(vfSUM) << htNone << "/l/x.sum";
        // Only an extension that belongs to a checksum list is replaced; one the user chose
        // freely, such as .txt, stays.
        QTest::newRow("other extension kept") << "/l/x.txt" << int(vfSUM) << htMD5 << "/l/x.txt";
        QTest::newRow("no extension kept")
            << "/l/SHA256SUMS" << int(vfSUM) << htMD5 << "/l/SHA256SUMS";
        // The dot belongs to the folder, so the file name "x" has no extension and the path stays
        // whole.
        QTest::newRow("dot folder") << "/l.md5/x" << int(vfSUM) << htSHA1 << "/l.md5/x";
        // A leading dot marks a hidden file: ".md5" is the entire name here and not an extension.
        QTest::newRow("hidden file") << "/l/.md5" << int(vfSUM) << htSHA1 << "/l/.md5";
        QTest::newRow("empty") << "" << int(vfSUM) << htSHA1 << "";
    }
    void proposedNamesFollowTheType() {
        QFETCH(QString, path);
        QFETCH(int, format);
        QFETCH(int, type);
        QFETCH(QString, proposed);
        // A static function that works from its three arguments alone, so no dialog has to be
        // built.
        QCOMPARE(TFormSaveLog::ProposedPath(path, TVerificationFormat(format), type), proposed);
    }

    // Only types every file of the log holds can be chosen: a list of another type would hold
    // lines without a digest. A choice remembered from an earlier save becomes "Auto".
    void onlyTypesTheLogHoldsAreOffered() {
        Config.SaveLogFileName = "/tmp/list.b3";
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htBLAKE3;
        TFormSaveLog d;
        QCOMPARE(d.SelectedHashType(), htBLAKE3); // nothing said yet of the log
        // The types are passed as a set of bits. BLAKE3 is not among them, so the remembered
        // choice is given up.
        d.SetHeldTypes(HashTypeBit(htMD5) | HashTypeBit(htSHA1));
        QCOMPARE(d.SelectedHashType(), htNone);
        QComboBox* types = combo(d, "ComboBox_HashType");
        // Finds the entry by its type number and reads the enabled flag from the model, where a
        // single entry of a combo box is switched off.
        const auto enabled = [&](int type) {
            return bool(types->model()->flags(types->model()->index(types->findData(type), 0)) &
                        Qt::ItemIsEnabled);
        };
        for (THashType t = htFirst; t <= htLast; ++t)
            QCOMPARE(enabled(t), t == htMD5 || t == htSHA1);
        // "Auto" stands for no particular type and stays available whatever the log holds.
        QVERIFY(enabled(htNone));
        // SFV falls back to CRC32 where the log holds it, else to "Auto".
        d.SetHeldTypes(HashTypeBit(htCRC32) | HashTypeBit(htMD5));
        // MD5 is held and allowed in an SFV list, so the change of format keeps it. CRC32 steps in
        // only when the next call takes MD5 away.
        types->setCurrentIndex(types->findData(htMD5));
        combo(d, "ComboBox_FileFormat")
            ->setCurrentIndex(combo(d, "ComboBox_FileFormat")->findData(int(vfSFV)));
        QCOMPARE(d.SelectedHashType(), htMD5);
        // The same loss of the chosen type led to "Auto" further up, where the format was a sum
        // list. Under SFV it leads to CRC32, because the log holds that type.
        d.SetHeldTypes(HashTypeBit(htCRC32));
        QCOMPARE(d.SelectedHashType(), htCRC32);
    }

    // Every format and type the dialog offers, under the name it proposes, is a list whose
    // name the checker takes for what it holds; the checker reads each back OK (the writer's
    // round-trip table covers the same names).
    void everyOfferedChoiceGetsAFittingName() {
        Config.SaveLogFileName = "/tmp/list.sfv";
        TFormSaveLog d;
        QComboBox* formats = combo(d, "ComboBox_FileFormat");
        QComboBox* types = combo(d, "ComboBox_HashType");
        int offered = 0;
        for (int f = 0; f < formats->count(); ++f) {
            // The format is set before the types are walked, as it decides which of them are
            // enabled.
            formats->setCurrentIndex(f);
            for (int t = 0; t < types->count(); ++t) {
                // Selecting by index from code does not skip disabled entries, so the test has to
                // leave out what a user could not pick.
                if (!(types->model()->flags(types->model()->index(t, 0)) & Qt::ItemIsEnabled))
                    continue;
                types->setCurrentIndex(t);
                ++offered;
                // Says what "Auto" would write, so that its entry too has digests to compare with
                // the name.
                d.SetAutoTypes(HashTypeBit(htCRC32));
                QVERIFY2(d.NameContradiction().isEmpty(), qPrintable(d.TargetPath()));
                const THashType named = HashTypeFromChecksumFileName(d.TargetPath().toStdString());
                // Restricted to sum lists of a chosen type, where name and selection must agree
                // exactly. "Auto" has no type of its own to compare with, and an SFV name does not
                // follow the type.
                if (d.SelectedFormat() == vfSUM && d.SelectedHashType() != htNone)
                    QCOMPARE(named, d.SelectedHashType());
            }
        }
        // SFV leaves out CRC32C and XXH32: SFV readers take eight digits for CRC32.
        QCOMPARE(offered, 2 * (htLast + 1) - 2);
        // SFV chosen while CRC32C was: the type becomes CRC32.
        formats->setCurrentIndex(formats->findData(int(vfSUM)));
        types->setCurrentIndex(types->findData(htCRC32C));
        formats->setCurrentIndex(formats->findData(int(vfSFV)));
        QCOMPARE(d.SelectedHashType(), htCRC32);
    }

    // A name that tells another type asks before saving; No keeps the dialog open.
    void aContradictingNameAsksFirst_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("autoTypes");
        QTest::addColumn<QString>("warning");
        // The part in place of %1 lists the digests that do not match the name, and each row fills
        // in its own.
        const QString md5 = "The name x.md5 says MD5, but the list would hold %1 digests, which a "
                            "checker going by the name rejects. Save under this name anyway?";
        // With a type chosen, the set for "Auto" plays no part and stays 0.
        QTest::newRow("sum of crc32 as md5")
            << "/t/x.md5" << int(vfSUM) << htCRC32 << 0 << md5.arg("CRC32");
        // Three types would be written, but the warning names two: MD5 agrees with x.md5 and is
        // left out.
        QTest::newRow("auto writing two types")
            << "/t/x.md5" << int(vfSUM) << htNone
            << int(HashTypeBit(htCRC32) | HashTypeBit(htMD5) | HashTypeBit(htSHA1))
            << md5.arg("CRC32, SHA1");
        QTest::newRow("auto writing md5")
            << "/t/x.md5" << int(vfSUM) << htNone << int(HashTypeBit(htMD5)) << "";
        // The .sfv extension stands for the format, so SHA256 digests under it are no
        // contradiction.
        QTest::newRow("sfv of sha256 as .sfv") << "/t/x.sfv" << int(vfSFV) << htSHA256 << 0 << "";
        // The type can also be read from a whole file name without an extension, and the question
        // is asked for SFV lists as well.
        QTest::newRow("sfv as SHA1SUMS")
            << "/t/SHA1SUMS" << int(vfSFV) << htCRC32 << 0
            << QString("The name SHA1SUMS says SHA1, but the list would hold CRC32 digests, which "
                       "a checker going by the name rejects. Save under this name anyway?");
        // A name that tells no type has nothing to contradict.
        QTest::newRow("unnamed") << "/t/sums.txt" << int(vfSUM) << htBLAKE3 << 0 << "";
    }
    void aContradictingNameAsksFirst() {
        QFETCH(QString, path);
        QFETCH(int, format);
        QFETCH(int, type);
        QFETCH(int, autoTypes);
        QFETCH(QString, warning);
        TFormSaveLog d;
        combo(d, "ComboBox_FileFormat")
            ->setCurrentIndex(combo(d, "ComboBox_FileFormat")->findData(format));
        combo(d, "ComboBox_HashType")
            ->setCurrentIndex(combo(d, "ComboBox_HashType")->findData(type));
        // The path comes after both lists: choosing CRC32 earlier could have renamed x.md5 to fit,
        // and there would be nothing left to ask.
        edit(d)->setText(path);
        d.SetAutoTypes(THashTypes(autoTypes));
        QCOMPARE(d.NameContradiction(), warning);
        // Both answers go to the same dialog, No first, which also shows that a refused save can
        // be tried again.
        for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
            const int code = saveAnswering(d, answer);
            const bool saved = warning.isEmpty() || answer == int(QMessageBox::Yes);
            QCOMPARE(code, saved ? int(QDialog::Accepted) : int(QDialog::Rejected));
            // Without a contradiction no question may appear. The queued answer is then left over,
            // and the next run's fresh script drops it.
            QCOMPARE(Script.Shown, warning.isEmpty() ? QStringList() : QStringList{warning});
        }
    }

    // Files in several folders: names alone cannot find them, so relative paths are proposed,
    // and names only are saved only when the user says so. Full paths ask nothing.
    void namesOnlyOfSeveralFoldersAsksFirst() {
        TFormSaveLog d;
        edit(d)->setText("/t/list.md5");
        radio(d, "RadioButton_UseFileNameOnly")->setChecked(true);
        // A log from a single folder leaves the choice of names only as it is.
        d.SetSeveralFolders(false);
        QVERIFY(radio(d, "RadioButton_UseFileNameOnly")->isChecked());
        QCOMPARE(d.NamesOnlyProblem(), QString());
        d.SetSeveralFolders(true);
        // The switch to relative paths happens inside SetSeveralFolders(), and with it the problem
        // is gone before the user has done anything.
        QVERIFY(d.UseRelativePaths());
        QCOMPARE(d.NamesOnlyProblem(), QString());
        // The proposal is not forced: names only can be chosen again afterwards, and from then on
        // NamesOnlyProblem() returns the question.
        radio(d, "RadioButton_UseFileNameOnly")->setChecked(true);
        const QString question = "The files of the log lie in more than one folder: a list of "
                                 "their names alone cannot find them. Save it anyway?";
        QCOMPARE(d.NamesOnlyProblem(), question);
        for (int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
            const int code = saveAnswering(d, answer);
            QCOMPARE(code, answer == int(QMessageBox::Yes) ? int(QDialog::Accepted)
                                                           : int(QDialog::Rejected));
            // Exactly one question per attempt: the name list.md5 must not bring up a second one
            // here.
            QCOMPARE(Script.Shown, QStringList{question});
        }
        radio(d, "RadioButton_UseFilePath")->setChecked(true);
        // Told again of several folders, the dialog keeps full paths, as these find the files from
        // anywhere. Only names only gets replaced.
        d.SetSeveralFolders(true);
        QVERIFY(d.UseFullPath());
        QCOMPARE(d.NamesOnlyProblem(), QString());
    }

    void browsePutsTheChosenFileInThePath_data() {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QString>("path");

        QTest::newRow("chosen") << QStringList{"/home/user/logs/today.sfv"}
                                << "/home/user/logs/today.sfv";
        // An empty list is how the file dialog reports a cancel, and the path from the settings
        // must survive it.
        QTest::newRow("cancelled") << QStringList{} << "/tmp/old.sfv";
    }
    void browsePutsTheChosenFileInThePath() {
        QFETCH(QStringList, answer);
        QFETCH(QString, path);

        Config.SaveLogFileName = "/tmp/old.sfv";
        Config.SaveLogFormat = vfSUM;
        TFormSaveLog d;
        // Queued before the click, because the file dialog is answered while click() is still
        // running.
        Script.Answers.push_back(answer);
        d.findChild<QToolButton*>("SpeedButton_Browse")->click();
        QVERIFY(Script.Answers.empty()); // the save dialog was asked
        QCOMPARE(d.TargetPath(), path);
        // The row "chosen" puts this to the test: it picks a .sfv file while the format is a sum
        // list.
        QCOMPARE(d.SelectedFormat(), vfSUM); // the file's extension does not change the format
    }
};

QTEST_MAIN(SaveLogTest)
#include "SaveLogTest.moc"

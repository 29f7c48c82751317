#include "config/Config.h"
#include "ui/Dialogs.h"
#include "ui/fSaveLog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

class SaveLogTest : public QObject {
    Q_OBJECT

    Dialogs::TScript Script;

    static QComboBox* combo(TFormSaveLog& d, const char* name) {
        return d.findChild<QComboBox*>(name);
    }
    static QLineEdit* edit(TFormSaveLog& d) { return d.findChild<QLineEdit*>("Edit_TargetPath"); }
    static QRadioButton* radio(TFormSaveLog& d, const char* name) {
        return d.findChild<QRadioButton*>(name);
    }
    // Runs the dialog modally; action answers it from inside its event loop.
    static int runModal(TFormSaveLog& d, std::function<void()> action, bool& wasModal) {
        QTimer::singleShot(0, &d, [&d, &wasModal, action] {
            wasModal = QApplication::activeModalWidget() == &d;
            action();
        });
        return d.exec();
    }

private slots:
    void initTestCase() { Dialogs::UseScript(&Script); }
    void init() {
        Script = {};
        Config.SetDefaults();
    }
    void cleanupTestCase() { Dialogs::UseScript(nullptr); }

    void opensWithTheStoredChoices_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("hashType");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fullPath");
        QTest::addColumn<QString>("formatShown");
        QTest::addColumn<QString>("hashTypeShown");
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
        QTest::newRow("hash type out of range")
            << int(vfSUM) << 11 << "x" << false << sum << "Auto" << int(vfSUM);
    }
    void opensWithTheStoredChoices() {
        QFETCH(int, format);
        QFETCH(int, hashType);
        QFETCH(QString, path);
        QFETCH(bool, fullPath);
        QFETCH(QString, formatShown);
        QFETCH(QString, hashTypeShown);
        QFETCH(int, selectedFormat);

        Config.SaveLogFormat = TVerificationFormat(format);
        Config.SaveLogHashType = hashType;
        Config.SaveLogFileName = path.toStdString();
        Config.SaveLogUseFullPath = fullPath;
        TFormSaveLog d;
        QCOMPARE(combo(d, "ComboBox_FileFormat")->currentText(), formatShown);
        QCOMPARE(combo(d, "ComboBox_HashType")->currentText(), hashTypeShown);
        QCOMPARE(int(d.SelectedFormat()), selectedFormat);
        QCOMPARE(d.SelectedHashType(), hashTypeShown == "Auto" ? htNone : hashType);
        QCOMPARE(d.TargetPath(), path);
        QCOMPARE(d.UseFullPath(), fullPath);
        QCOMPARE(radio(d, "RadioButton_UseFileNameOnly")->isChecked(), !fullPath);
    }

    // Each entry carries its number; the selection's number is what the main window reads.
    void listsCarryTheirNumbers() {
        TFormSaveLog d;
        QComboBox* formats = combo(d, "ComboBox_FileFormat");
        QCOMPARE(formats->count(), 2);
        formats->setCurrentIndex(1);
        QCOMPARE(d.SelectedFormat(), vfSUM);
        formats->setCurrentIndex(-1);
        QCOMPARE(d.SelectedFormat(), vfNone);

        QComboBox* types = combo(d, "ComboBox_HashType");
        QCOMPARE(types->count(), 11);
        QCOMPARE(types->itemText(0), QString("Auto"));
        for (int i = 1; i < types->count(); ++i) {
            types->setCurrentIndex(i);
            QCOMPARE(d.SelectedHashType(), HashTypeFromName(types->currentText().toStdString()));
            QVERIFY(d.SelectedHashType() != htNone);
        }
        QCOMPARE(types->itemText(8), QString("RipeMD128"));
        types->setCurrentIndex(-1);
        QCOMPARE(d.SelectedHashType(), htNone);
        QVERIFY(!formats->isEditable() && !types->isEditable());
    }

    void closingStoresOnlyOnSave_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("shown"); // the message a blank or relative path gives

        QTest::newRow("Save") << "save"
                              << "/tmp/new.md5sum" << int(QDialog::Accepted) << true << "";
        QTest::newRow("Enter in the path")
            << "enter"
            << "/tmp/new.md5sum" << int(QDialog::Accepted) << true << "";
        // A blank or relative path says why and keeps the dialog open (then cancelled here);
        // the choices, the path too, are kept.
        const QString blank = "Enter the file to save the log to.";
        QTest::newRow("Save with an empty path") << "save"
                                                 << "" << int(QDialog::Rejected) << true << blank;
        QTest::newRow("Save with spaces only") << "save"
                                               << "   " << int(QDialog::Rejected) << true << blank;
        QTest::newRow("Save with a relative path")
            << "save"
            << "logs/new.md5sum" << int(QDialog::Rejected) << true
            << "The target file path must be a full path, beginning with \"/\":\r\n"
               "logs/new.md5sum";
        QTest::newRow("Enter with a home-relative path")
            << "enter"
            << "~/new.md5sum" << int(QDialog::Rejected) << true
            << "The target file path must be a full path, beginning with \"/\":\r\n"
               "~/new.md5sum";
        QTest::newRow("Cancel") << "cancel"
                                << "/tmp/new.md5sum" << int(QDialog::Rejected) << false << "";
        // A focused button answers Enter itself, so Enter on Cancel cancels.
        QTest::newRow("Enter on Cancel")
            << "enter on cancel"
            << "/tmp/new.md5sum" << int(QDialog::Rejected) << false << "";
        QTest::newRow("Esc") << "esc"
                             << "/tmp/new.md5sum" << int(QDialog::Rejected) << false << "";
        QTest::newRow("close box") << "close"
                                   << "/tmp/new.md5sum" << int(QDialog::Rejected) << false << "";
    }
    void closingStoresOnlyOnSave() {
        QFETCH(QString, how);
        QFETCH(QString, path);
        QFETCH(int, result);
        QFETCH(bool, stored);
        QFETCH(QString, shown);

        Config.SaveLogFileName = "/tmp/old.sfv";
        TFormSaveLog d;
        combo(d, "ComboBox_FileFormat")->setCurrentIndex(1);
        combo(d, "ComboBox_HashType")->setCurrentIndex(5); // SHA1
        radio(d, "RadioButton_UseFilePath")->setChecked(true);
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
                if (!shown.isEmpty()) {
                    QVERIFY(d.isVisible()); // still open for the path to be put right
                    QCOMPARE(Script.Shown, QStringList{shown});
                    d.reject();
                }
            },
            wasModal);
        QVERIFY(wasModal);
        QCOMPARE(code, result);
        QVERIFY(!d.isVisible());
        QCOMPARE(Script.Shown.size(), shown.isEmpty() ? 0 : 1);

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

    void browsePutsTheChosenFileInThePath_data() {
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QString>("path");

        QTest::newRow("chosen") << QStringList{"/home/user/logs/today.sfv"}
                                << "/home/user/logs/today.sfv";
        QTest::newRow("cancelled") << QStringList{} << "/tmp/old.sfv";
    }
    void browsePutsTheChosenFileInThePath() {
        QFETCH(QStringList, answer);
        QFETCH(QString, path);

        Config.SaveLogFileName = "/tmp/old.sfv";
        Config.SaveLogFormat = vfSUM;
        TFormSaveLog d;
        Script.Answers.push_back(answer);
        d.findChild<QToolButton*>("SpeedButton_Browse")->click();
        QVERIFY(Script.Answers.empty()); // the save dialog was asked
        QCOMPARE(d.TargetPath(), path);
        QCOMPARE(d.SelectedFormat(), vfSUM); // the file's extension does not change the format
    }
};

QTEST_MAIN(SaveLogTest)
#include "SaveLogTest.moc"

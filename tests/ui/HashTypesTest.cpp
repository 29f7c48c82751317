// The choice of the main window's rows.

#include "config/Config.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/fHashTypes.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class HashTypesTest : public QObject {
    Q_OBJECT

private slots:
    void boxesFollowTheChoiceAndDefaultsBringTheTen() {
        TFormHashTypes dialog;
        const THashTypes chosen = HashTypeBit(htSHA256) | HashTypeBit(htBLAKE3);
        dialog.SetChosen(chosen);
        QCOMPARE(dialog.Chosen(), chosen);
        QVERIFY(dialog.Box(htBLAKE3)->isChecked());
        QVERIFY(!dialog.Box(htMD5)->isChecked());
        dialog.Box(htCRC64)->click();
        QCOMPARE(dialog.Chosen(), chosen | HashTypeBit(htCRC64));
        dialog.DefaultsButton->click();
        QCOMPARE(dialog.Chosen(), ClassicHashTypes());
    }

    // A window with no row could show nothing.
    void okWaitsForATick() {
        TFormHashTypes dialog;
        dialog.SetChosen(HashTypeBit(htMD5));
        QVERIFY(dialog.OkButton->isEnabled());
        dialog.Box(htMD5)->click();
        QVERIFY(!dialog.OkButton->isEnabled());
        dialog.Box(htXXH128)->click();
        QVERIFY(dialog.OkButton->isEnabled());
    }

    // The setting changes on OK only, to what the boxes said.
    void theSettingChangesOnOKOnly() {
        Config.SetDefaults();
        FormHashTypes = new TFormHashTypes;
        Dialogs::TScript script;
        Dialogs::UseScript(&script);
        for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
            script.Answers.push_back(answer);
            ChooseHashTypes();
            QCOMPARE(FormHashTypes->Chosen(), ClassicHashTypes()); // shown as the setting was
        }
        QCOMPARE(Config.ShownHashTypes, ClassicHashTypes());
        Dialogs::UseScript(nullptr);
        // Ticked and confirmed while the dialog runs, as a user would; should the click miss,
        // the dialog is closed all the same.
        QTimer::singleShot(0, FormHashTypes, [] {
            FormHashTypes->Box(htMD2)->click();
            FormHashTypes->Box(htSHA3_512)->click();
            FormHashTypes->OkButton->click();
        });
        QTimer::singleShot(5000, FormHashTypes, &QDialog::reject);
        ChooseHashTypes();
        QCOMPARE(Config.ShownHashTypes,
                 (ClassicHashTypes() & ~HashTypeBit(htMD2)) | HashTypeBit(htSHA3_512));
        // The row added comes ticked; the row taken away lost its tick.
        QCOMPARE(Config.HashTypes,
                 (ClassicHashTypes() & ~HashTypeBit(htMD2)) | HashTypeBit(htSHA3_512));
        delete FormHashTypes;
        FormHashTypes = nullptr;
    }
};

QTEST_MAIN(HashTypesTest)
#include "HashTypesTest.moc"

/*
 * Checks that the settings dialog and the global Config agree: opening the dialog shows the stored
 * values, and only accepting it writes them back. Four check boxes are compared with four Config
 * fields as arrays that share one index order. Tests that need an answer run the dialog modally
 * and act on it from a timer inside its event loop, then compare the exit code and Config. The
 * last test also follows a save through to a live main window.
 */
#include "config/Config.h"
#include "pipeline/Queues.h"
#include "session/HashJob.h"
#include "ui/Forms.h"
#include "ui/fMain.h"
#include "ui/fSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>

namespace {

// These are Qt object names, looked up with findChild. Their order is a contract with stored(),
// store(), shown() and the bits of the test rows, so reorder them all together.
constexpr std::array<const char*, 4> kBoxes{"CB_UpperCaseHash", "CB_ShowToolbarCaptions",
                                            "CB_RememberLocationMainWindow",
                                            "CB_RememberLocationLogViewer"};

// The four settings, in the order of kBoxes.
std::array<bool, 4> stored() {
    return {Config.UpperCaseHash, Config.ToolbarCaptions, Config.MainFormLocation.Remember,
            Config.LogViewerLocation.Remember};
}

void store(const std::array<bool, 4>& v) {
    Config.UpperCaseHash = v[0];
    Config.ToolbarCaptions = v[1];
    Config.MainFormLocation.Remember = v[2];
    Config.LogViewerLocation.Remember = v[3];
}

} // namespace

// Qt Test runs the private slots as tests, with a slot ending in _data supplying the rows for its
// namesake. init() and cleanup() run around every row.
class SettingsTest : public QObject {
    Q_OBJECT

    static QCheckBox* box(TFormSettings& d, const char* name) {
        // findChild gives null for an unknown name, and callers use the result directly, so the
        // name must match a box in the dialog.
        return d.findChild<QCheckBox*>(name);
    }
    static std::array<bool, 4> shown(TFormSettings& d) {
        std::array<bool, 4> v{};
        for (std::size_t i = 0; i < kBoxes.size(); ++i)
            v[i] = box(d, kBoxes[i])->isChecked();
        return v;
    }
    // Runs the dialog modally; action answers it from inside its event loop.
    static int runModal(TFormSettings& d, std::function<void()> action) {
        bool wasModal = false;
        // Queued before exec() because exec() blocks; the zero timer fires once the dialog's loop
        // runs. The action must close the dialog, or exec() does not return.
        QTimer::singleShot(0, &d, [&d, &wasModal, action] {
            wasModal = QApplication::activeModalWidget() == &d;
            action();
        });
        const int code = d.exec();
        if (!wasModal)
            qWarning("the dialog was not modal");
        // -1 is neither Accepted (1) nor Rejected (0), so a dialog that was not modal fails the
        // caller's comparison.
        return wasModal ? code : -1;
    }
    static void flipAll(TFormSettings& d) {
        for (const char* name : kBoxes)
            box(d, name)->click();
    }

private slots:
    // Config is global, so without this reset one row's settings would leak into the next.
    void init() { Config.SetDefaults(); }
    // Runs even when a check fails midway, so FormMain does not keep pointing at a test's
    // destroyed local window.
    void cleanup() { FormMain = nullptr; }

    void eachOpeningShowsTheStoredValues_data() {
        QTest::addColumn<int>("bits"); // bit i: the setting of kBoxes[i]
        // One bit at a time exposes crossed boxes: 0x4 must tick only kBoxes[2].
        for (int bits : {0x0, 0x1, 0x2, 0x4, 0x8, 0xF})
            QTest::addRow("settings %x", bits) << bits;
    }
    void eachOpeningShowsTheStoredValues() {
        QFETCH(int, bits);
        const std::array<bool, 4> values{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0,
                                         (bits & 8) != 0};
        TFormSettings d;
        // Stored after the dialog is built, so values read only in its constructor would fail the
        // test.
        store(values);
        d.show();
        QCOMPARE(shown(d), values);
        // Edits that were not saved are gone at the next opening.
        flipAll(d);
        d.hide();
        d.show();
        QCOMPARE(shown(d), values);
    }

    void onlySaveStores_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stores");

        QTest::newRow("Save") << "save" << int(QDialog::Accepted) << true;
        QTest::newRow("Enter") << "enter" << int(QDialog::Accepted) << true;
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected) << false;
        QTest::newRow("Enter on Cancel") << "enter on cancel" << int(QDialog::Rejected) << false;
        QTest::newRow("Esc") << "esc" << int(QDialog::Rejected) << false;
        QTest::newRow("close box") << "close" << int(QDialog::Rejected) << false;
    }
    void onlySaveStores() {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, stores);

        const std::array<bool, 4> before{true, false, true, false};
        // Opposite to before in all four places, so a single box saved or dropped wrongly shows
        // up.
        const std::array<bool, 4> flipped{false, true, false, true};
        store(before);
        TFormSettings d; // no main window: saving must not need one
        const int code = runModal(d, [&] {
            flipAll(d);
            if (how == "save")
                d.findChild<QPushButton*>("BB_Save")->click();
            else if (how == "enter")
                QTest::keyClick(box(d, "CB_UpperCaseHash"), Qt::Key_Return);
            else if (how == "cancel")
                d.findChild<QPushButton*>("BB_Cancel")->click();
            else if (how == "enter on cancel")
                QTest::keyClick(d.findChild<QPushButton*>("BB_Cancel"), Qt::Key_Return);
            else if (how == "esc")
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        QCOMPARE(code, result);
        QCOMPARE(stored(), stores ? flipped : before);
    }

    // Save re-cases the digests the main window shows, at once and without hashing again.
    void saveAppliesToTheMainWindow() {
        // Set before the job and window are created, so MD5 is already selected when they start.
        Config.HashTypes = HashTypeBit(htMD5);
        THashJob job(FileQueue);
        TFormMain main(job);
        FormMain = &main;
        main.HashData(QByteArray("abc"));
        auto md5 = [&] { return main.findChild<QLineEdit*>("EditMD5")->text(); };
        auto captions = [&] {
            return main.findChild<QToolButton*>("TB_AddFiles")->toolButtonStyle() !=
                   Qt::ToolButtonIconOnly;
        };
        // The MD5 of "abc", in lower case because UpperCaseHash is off by default.
        QCOMPARE(md5(), QString("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(!captions());

        TFormSettings d(&main);
        QCOMPARE(runModal(d,
                          [&] {
                              box(d, "CB_UpperCaseHash")->click();
                              box(d, "CB_ShowToolbarCaptions")->click();
                              d.findChild<QPushButton*>("BB_Save")->click();
                          }),
                 int(QDialog::Accepted));
        QCOMPARE(md5(), QString("900150983CD24FB0D6963F7D28E17F72"));
        QVERIFY(captions());

        // Cancel applies nothing, even to boxes changed on screen.
        QCOMPARE(runModal(d,
                          [&] {
                              // The dialog reopens with both boxes ticked by the earlier save, so
                              // these clicks untick them; cancelling must leave both settings on.
                              box(d, "CB_UpperCaseHash")->click();
                              box(d, "CB_ShowToolbarCaptions")->click();
                              d.findChild<QPushButton*>("BB_Cancel")->click();
                          }),
                 int(QDialog::Rejected));
        QCOMPARE(md5(), QString("900150983CD24FB0D6963F7D28E17F72"));
        QVERIFY(captions());
        QVERIFY(Config.UpperCaseHash && Config.ToolbarCaptions);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"

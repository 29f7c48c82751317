/*
 * Checks the two comparison dialogs and the search for a digest inside pasted text. In the first
 * dialog the text comes from the clipboard when it opens or from the user's typing, is searched
 * for a digest of the wanted type and is compared with the shown digest, or with each digest in
 * HashList when any type may match. The second dialog sets the digests of two files against each
 * other and writes a report. The tests reach the widgets by object name, so renaming one in a form
 * breaks them. The clipboard is shared, so each test sets it before opening the dialog.
 */
#include "engine/HashResults.h"
#include "ui/fCompare.h"
#include "ui/fCompareFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {
// Lower case, with 32 and 40 digits, so that their length alone is enough to tell the two types
// apart.
const char* kMD5 = "900150983cd24fb0d6963f7d28e17f72";
const char* kSHA1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
} // namespace

class CompareTest : public QObject {
    Q_OBJECT

    static QString text(QWidget& w, const char* name) {
        // Tries a line edit first and then a label; the name has to belong to one of the two, as
        // the label is used without a check.
        if (auto* e = w.findChild<QLineEdit*>(name))
            return e->text();
        return w.findChild<QLabel*>(name)->text();
    }
    // Makes a file entry with the given digests and reads nothing from disk, so the paths in the
    // tests need not exist.
    static THashFile file(const char* name,
                          std::initializer_list<std::pair<THashType, const char*>> h) {
        THashFile f(name);
        for (auto& [t, d] : h)
            f.Hashes.SetHash(t, d);
        return f;
    }

private slots:
    void pastedDigestMatchesWhateverItsCase() {
        TFormCompare c;
        // Has to come before SetCompare, which reads the clipboard while opening. The line break
        // is dropped, but the upper case stays visible in the field although the match ignores it.
        QApplication::clipboard()->setText(QString(kMD5).toUpper() + "\r\n");
        c.SetCompare(htMD5, kMD5);
        QCOMPARE(text(c, "EditHashUser"), QString(kMD5).toUpper());
        QCOMPARE(text(c, "Label_Pasted"), QString("Auto pasted from clipboard"));
        QCOMPARE(text(c, "EditHashCompare"), QString(kMD5));
        QCOMPARE(text(c, "Label_HashType"), QString("MD5"));
        QVERIFY(c.Matched());
        // The verdict is also in words, beside the picture and as the picture's name.
        QCOMPARE(text(c, "Label_Result"), QString("Match"));
        QCOMPARE(c.findChild<QLabel*>("Image_Good")->accessibleName(), QString("Match"));

        // A single typed key removes the note about pasting and renews the verdict at once, with
        // no button to press.
        QTest::keyClick(c.findChild<QLineEdit*>("EditHashUser"), Qt::Key_0);
        QCOMPARE(text(c, "Label_Pasted"), QString());
        QVERIFY(!c.Matched());
        QCOMPARE(text(c, "Label_Result"), QString("No match"));
        QCOMPARE(c.findChild<QLabel*>("Image_Bad")->accessibleName(), QString("No match"));
    }

    void anyHashTypeWidensTheSearch() {
        TFormCompare c;
        bool stored = false;
        int storedCalls = 0;
        // The comma joins two actions: the new state is kept and the call counted, so the test can
        // tell a missing call from a repeated one.
        c.OnCompareToAnyHashChanged = [&](bool on) { stored = on, ++storedCalls; };
        c.SetCompareToAnyHash(false);
        QCOMPARE(storedCalls, 0); // setting it from the settings does not write them back
        // The digests known for the file. The pasted SHA1 is among them, but while the box is
        // unchecked only the MD5 given to SetCompare counts.
        c.HashList.SetHash(htMD5, kMD5);
        c.HashList.SetHash(htSHA1, kSHA1);
        QApplication::clipboard()->setText(kSHA1);
        c.SetCompare(htMD5, kMD5);
        QVERIFY(!c.Matched());

        // click() acts like the user, so unlike SetCompareToAnyHash it reports the change. The
        // dialog then switches to the digest that matched, SHA1.
        c.findChild<QCheckBox*>("CB_CompareToAnyHash")->click();
        QVERIFY(stored && storedCalls == 1);
        QVERIFY(c.Matched());
        QCOMPARE(text(c, "EditHashCompare"), QString(kSHA1));
        QCOMPARE(text(c, "Label_HashType"), QString("SHA1"));

        // Unchecking returns to the type and digest given to SetCompare, so these must survive
        // while another pair is displayed.
        c.findChild<QCheckBox*>("CB_CompareToAnyHash")->click();
        QVERIFY(!stored && !c.Matched());
        QCOMPARE(text(c, "EditHashCompare"), QString(kMD5));
        QCOMPARE(text(c, "Label_HashType"), QString("MD5"));
    }

    void pasteOnlyWhenOpenedAndOnlyIfNotEmpty() {
        TFormCompare c;
        QApplication::clipboard()->setText(kMD5);
        c.SetCompare(htMD5, kMD5);
        QVERIFY(c.Matched());
        // A second button while open compares the current text, no new paste.
        QApplication::clipboard()->setText("something else");
        c.SetCompare(htSHA1, kSHA1);
        QCOMPARE(text(c, "EditHashUser"), QString(kMD5));
        QVERIFY(!c.Matched());
        // Reopened with an empty clipboard: the previous text stays.
        c.hide();
        // Hiding makes the next SetCompare count as opening again, and white space alone counts as
        // empty. The old text therefore stays, but without the note that it was pasted.
        QApplication::clipboard()->setText(" \t\r\n");
        c.SetCompare(htMD5, kMD5);
        QCOMPARE(text(c, "EditHashUser"), QString(kMD5));
        QCOMPARE(text(c, "Label_Pasted"), QString());
        QVERIFY(c.Matched());
    }

    void innerSpacesPreventAMatch() {
        TFormCompare c;
        // The 32 digits are all there, but in groups of eight, and the groups are not joined.
        // Trimming works at the ends only, as the last check shows.
        QApplication::clipboard()->setText("90015098 3cd24fb0 d6963f7d 28e17f72");
        c.SetCompare(htMD5, kMD5);
        QVERIFY(!c.Matched());
        QCOMPARE(TrimControlAndSpace("\t x y \r\n"), QString("x y"));
    }

    void digestFoundInPastedText_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("found");
        const QString md5 = kMD5, sha1 = kSHA1;
        const QString md4 = "a448017aaf21d8525fc10ae87aa6729d";
        const QString sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // As long as a SHA256 digest, so in the rows that hold both only the name in front can
        // decide between them.
        const QString sha3 = QString(64, 'c');
        QTest::newRow("bare") << md5 << htMD5 << md5;
        QTest::newRow("md5sum line") << md5 + "  ubuntu.iso\n" << htMD5 << md5;
        QTest::newRow("binary md5sum line") << md5 + " *ubuntu.iso" << htMD5 << md5;
        QTest::newRow("tag line") << "MD5 (ubuntu.iso) = " + md5 << htMD5 << md5;
        QTest::newRow("web page, upper case")
            << "Download\r\nSize: 3.1 GB\r\nSHA256: " + sha256.toUpper() + "\r\nSigned" << htSHA256
            << sha256.toUpper();
        QTest::newRow("spaces and breaks around") << " \t\r\n" + md5 + " \r\n\n" << htMD5 << md5;
        QTest::newRow("crc in words")
            << "File: x.zip CRC32: 1A2B3C4D (ok)" << htCRC32 << "1A2B3C4D";
        QTest::newRow("0x prefix") << "crc=0x1a2b3c4d" << htCRC32 << "1a2b3c4d";
        // A digest has to be a whole run of hex digits. Here the run has 33, and its first 32 must
        // not be taken as an MD5.
        QTest::newRow("one digit too many") << md5 + "0" << htMD5 << "";
        QTest::newRow("part of a longer run") << "0" + md5 << htMD5 << "";
        QTest::newRow("longer digest only") << sha1 + "  x" << htMD5 << "";
        QTest::newRow("no digest") << "hello world" << htMD5 << "";
        QTest::newRow("spaced groups") << "90015098 3cd24fb0 d6963f7d 28e17f72" << htMD5 << "";
        // Both digests have 32 digits and the MD4 comes first, so taking the first one that fits
        // would give the wrong answer.
        QTest::newRow("labelled one wins") << "MD4: " + md4 + "\nMD5: " + md5 << htMD5 << md5;
        QTest::newRow("labelled one wins, other type")
            << "MD4: " + md4 + "\nMD5: " + md5 << htMD4 << md4;
        // Both runs are the same 40 digits; the upper case marks the one under the wrong name, so
        // the result shows which was chosen.
        QTest::newRow("label on the line before")
            << "RipeMD160:\n" + sha1.toUpper() + "\nSHA1:\n" + sha1 << htSHA1 << sha1;
        QTest::newRow("other spelling of the name")
            << "SHA3-256: " + sha3 + "\nSHA-256: " + sha256 << htSHA256 << sha256;
        QTest::newRow("the other type's own name")
            << "SHA3-256: " + sha3 + "\nSHA-256: " + sha256 << htSHA3_256 << sha3;
        // The digests are swapped on purpose: the one after "md5sum" is the variable md4. The
        // search goes by length and label and cannot know how a digest was made.
        QTest::newRow("sum tool's name")
            << "$ md4sum f\n" + md5 + "  f\n$ md5sum f\n" + md4 + "  f" << htMD5 << md4;
        QTest::newRow("unlabelled: the first")
            << md4 + "  a.iso\n" + md5 + "  b.iso" << htMD5 << md4;
        QTest::newRow("one label before two: the first")
            << "MD5: " + md4 + " " + md5 << htMD5 << md4;
        QTest::newRow("no type") << md5 << int(htNone) << "";
    }
    void digestFoundInPastedText() {
        QFETCH(QString, pasted);
        QFETCH(int, type);
        QFETCH(QString, found);
        // An empty result means that nothing fitted; the dialog then keeps the pasted text whole.
        QCOMPARE(FindDigestInText(pasted, type), found);
    }

    void theDialogComparesTheDigestFoundInPastedText() {
        TFormCompare c;
        QApplication::clipboard()->setText("MD5 (abc.txt) = " + QString(kMD5).toUpper() + "\r\n");
        c.SetCompare(htMD5, kMD5);
        QCOMPARE(text(c, "EditHashUser"), QString(kMD5).toUpper());
        QCOMPARE(text(c, "Label_Pasted"), QString("Auto pasted from clipboard"));
        QVERIFY(c.Matched());

        // Nothing of the type's length: pasted whole, as before, and no match.
        c.hide();
        // The only long run has 40 digits, so a search for an MD5 with 32 finds nothing in it.
        QApplication::clipboard()->setText(QString(kSHA1) + "  abc.txt");
        c.SetCompare(htMD5, kMD5);
        QCOMPARE(text(c, "EditHashUser"), QString(kSHA1) + "  abc.txt");
        QVERIFY(!c.Matched());
        // ...unless any type may match: the line holds the shown SHA1.
        c.HashList.SetHash(htMD5, kMD5);
        c.HashList.SetHash(htSHA1, kSHA1);
        c.findChild<QCheckBox*>("CB_CompareToAnyHash")->click();
        QVERIFY(c.Matched());
        QCOMPARE(text(c, "Label_HashType"), QString("SHA1"));
        // Switched off again so that the checks below depend on the MD5 alone.
        c.findChild<QCheckBox*>("CB_CompareToAnyHash")->click();
        QVERIFY(!c.Matched());

        // A line typed or pasted into the field is searched too.
        auto* user = c.findChild<QLineEdit*>("EditHashUser");
        user->setText(QString("wrong ") + kMD5 + "  abc.txt");
        QVERIFY(c.Matched());
        // "a" is itself a hex digit, so it lengthens the run to 33 digits. The word "wrong" above
        // did no harm, as a space separates it from the digest.
        user->setText(QString("a") + kMD5 + "  abc.txt");
        QVERIFY(!c.Matched());
    }

    void compareFilesReportsMatchesAndMismatches() {
        TFormCompareFiles d;
        // b was hashed first, a after it: b is File A.
        THashFile a =
            file("/a", {{htCRC32, "352441C2"}, {htMD5, kMD5}, {htSHA1, kSHA1}, {htSHA256, "AA"}});
        THashFile b =
            file("/b", {{htCRC32, "352441c2"}, {htMD5, kMD5}, {htSHA1, "ffff"}, {htED2K, "bb"}});
        // Only types that both files have are counted: CRC32, MD5 and SHA1, while SHA256 and ED2K
        // are each on one side. CRC32 differs in case only and matches, SHA1 does not, so the
        // result is 2 of 3 and false. The second argument is shown as File A, and its digest comes
        // first in each differing pair.
        QVERIFY(!d.Compare(a, b));
        QVERIFY(!d.Matched());
        QCOMPARE(d.findChild<QLineEdit*>("Edit_FileA")->text(), QString("/b"));
        QCOMPARE(d.findChild<QLineEdit*>("Edit_FileB")->text(), QString("/a"));
        QCOMPARE(
            d.findChild<QPlainTextEdit*>("Memo_Notes")->toPlainText().split('\n'),
            (QStringList{"Result: 2 out of 3 available hashes matched.", "", "Matching: CRC32, MD5",
                         "* CRC32: 352441c2", QString("* MD5: ") + kMD5, "", "Not matching: SHA1",
                         "* SHA1: ffff", QString("* SHA1: ") + kSHA1}));

        // Called again while open: everything is replaced.
        THashFile c = file("/c", {{htMD5, kMD5}});
        // /c has only an MD5, so that is the one common type. The further digests of /a do not
        // spoil the match.
        QVERIFY(d.Compare(c, a));
        QVERIFY(d.Matched());
        QCOMPARE(d.findChild<QLineEdit*>("Edit_FileA")->text(), QString("/a"));
        QCOMPARE(d.findChild<QLineEdit*>("Edit_FileB")->text(), QString("/c"));
        QCOMPARE(d.findChild<QPlainTextEdit*>("Memo_Notes")->toPlainText().split('\n'),
                 (QStringList{"Result: 1 out of 1 available hashes matched.", "", "Matching: MD5",
                              QString("* MD5: ") + kMD5}));
    }

    // Every type differing: the list of names and the longest digests are all in sight, wrapped
    // rather than cut off at the dialog's edge.
    void aLongReportWrapsInsteadOfRunningOut() {
        TFormCompareFiles d;
        THashFile first("/first"), second("/second");
        // Covers the whole range of types, so one added later is included here, but its name then
        // also has to join the expected list below.
        for (THashType t = htFirst; t <= htLast; ++t) {
            // Two hex digits for each byte: the 64 bytes of a SHA512 give the 128 digits looked
            // for below.
            const std::size_t digits = 2 * std::size_t(HashTypeInfo(t)->DigestBytes);
            first.Hashes.SetHash(t, std::string(digits, 'a'));
            second.Hashes.SetHash(t, std::string(digits, 'b'));
        }
        QVERIFY(!d.Compare(second, first));
        // Compare opens the dialog itself, and the width available for wrapping is settled only
        // once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* memo = d.findChild<QPlainTextEdit*>("Memo_Notes");
        const QString text = memo->toPlainText();
        QVERIFY(text.contains("Not matching: CRC32, MD2, MD4, MD5, SHA1, SHA256, SHA512, "
                              "RipeMD128, RipeMD160, ED2K"));
        QVERIFY(text.contains("* SHA512: " + QString(128, 'a')));
        // A maximum of 0 means there is nothing to scroll to sideways, so no line is wider than
        // the field.
        QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    }

    void compareFilesWithNothingInCommon() {
        TFormCompareFiles d;
        THashFile failed("/failed");
        THashFile ok = file("/ok", {{htMD5, kMD5}});
        // An entry without digests shares no type with the other. Zero matches out of zero must
        // not pass for equal files, so the result is false.
        QVERIFY(!d.Compare(ok, failed));
        QCOMPARE(d.findChild<QPlainTextEdit*>("Memo_Notes")->toPlainText(),
                 QString("Result: 0 out of 0 available hashes matched."));
    }
};

QTEST_MAIN(CompareTest)
#include "CompareTest.moc"

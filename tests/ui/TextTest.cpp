/*
 * Drives the text window through its own widgets and checks the bytes it hands out, the text it
 * shows afterwards, its keys, caret, focus and placement. Before each test init builds a new
 * window whose OnHashData appends to Hashed, so the list records the hash calls in order. The last
 * test instead wires the window to a real main window and checks the digests shown there. Widgets
 * are found by object name, so renaming one in the window breaks the lookups here.
 */
#include "config/Config.h"
#include "pipeline/Queues.h"
#include "pipeline/TextEncoding.h"
#include "session/HashJob.h"
#include "ui/Forms.h"
#include "ui/StatusBar.h"
#include "ui/fHashTypes.h"
#include "ui/fMain.h"
#include "ui/fText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <memory>

// The window hands its bytes to OnHashData here, so each test sees exactly what is hashed.
class TextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TFormText> Window;
    // One entry for each call of OnHashData, so the size counts the hashes and an empty text still
    // adds an (empty) entry.
    QList<QByteArray> Hashed;

    QPlainTextEdit* memo() const { return Window->findChild<QPlainTextEdit*>("MemoText"); }
    // What the window shows, no-break spaces included (the plain text turns them into spaces).
    QString shownText() const {
        // A text document separates its blocks with U+2029, which is turned back into the line
        // feed the expected texts use.
        return memo()->document()->toRawText().replace(QChar::ParagraphSeparator, '\n');
    }
    // Gives null for a name that no radio button bears, and the callers use the result unchecked.
    QRadioButton* radio(const char* name) const { return Window->findChild<QRadioButton*>(name); }
    void clickHash() { Window->findChild<QPushButton*>("BitBtnHash")->click(); }

private slots:
    void initTestCase() {
        // Western code page, whatever locale the test runs in.
        SetAnsiCodePage(1252);
    }
    void cleanupTestCase() { SetAnsiCodePage(0); }

    // A new window for each test and data row, so neither the chosen encoding nor the typed text
    // carries over.
    void init() {
        Hashed.clear();
        Window = std::make_unique<TFormText>();
        Window->OnHashData = [this](const QByteArray& bytes) { Hashed << bytes; };
    }
    // QtTest calls this even when a check has ended the test early. FormMain may then still point
    // to a main window that was a local of that test and is already gone, so it is set back to
    // null here.
    void cleanup() {
        Window.reset();
        FormMain = nullptr;
    }

    void hashesTheBytesOfTheChosenEncoding_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");

        QTest::newRow("abc UTF-8") << "abc"
                                   << "RB_EncodingUTF8" << QByteArray("abc") << "abc";
        QTest::newRow("abc Unicode")
            << "abc"
            << "RB_EncodingUnicode" << QByteArray::fromHex("610062006300") << "abc";
        QTest::newRow("abc ANSI") << "abc"
                                  << "RB_EncodingANSI" << QByteArray("abc") << "abc";
        QTest::newRow("e acute UTF-8")
            << "\u00e9"
            << "RB_EncodingUTF8" << QByteArray::fromHex("c3a9") << "\u00e9";
        QTest::newRow("e acute Unicode")
            << "\u00e9"
            << "RB_EncodingUnicode" << QByteArray::fromHex("e900") << "\u00e9";
        QTest::newRow("e acute ANSI") << "\u00e9"
                                      << "RB_EncodingANSI" << QByteArray::fromHex("e9") << "\u00e9";
        // The euro sign sits at 0x80 in Windows-1252, where Latin-1 has none.
        QTest::newRow("euro ANSI") << "\u20ac"
                                   << "RB_EncodingANSI" << QByteArray::fromHex("80") << "\u20ac";
        // A line break is hashed as CR LF though the editor holds a single line feed: "a\nb" gives
        // 61 0d 0a 62. The shown text keeps its plain line feed.
        QTest::newRow("two lines UTF-8")
            << "a\nb"
            << "RB_EncodingUTF8" << QByteArray::fromHex("610d0a62") << "a\nb";
        // The same CR LF in 16-bit units, low byte first: 0d 00 0a 00. No byte order mark is put
        // in front.
        QTest::newRow("two lines Unicode")
            << "a\nb"
            << "RB_EncodingUnicode" << QByteArray::fromHex("61000d000a006200") << "a\nb";
        QTest::newRow("empty last line UTF-8")
            << "a\n"
            << "RB_EncodingUTF8" << QByteArray::fromHex("610d0a") << "a\n";
        QTest::newRow("no-break space UTF-8")
            << "a\u00a0b"
            << "RB_EncodingUTF8" << QByteArray::fromHex("61c2a062") << "a\u00a0b";
        // U+1F600 takes two UTF-16 units, D83D and DE00; with the low byte first they become 3d d8
        // 00 de.
        QTest::newRow("beyond U+FFFF Unicode")
            << "\U0001F600"
            << "RB_EncodingUnicode" << QByteArray::fromHex("3dd800de") << "\U0001F600";
        // Windows-1252 has no Cyrillic, so six letters become six question marks, both in the
        // bytes and in the window.
        QTest::newRow("Cyrillic ANSI") << "\u041f\u0440\u0438\u0432\u0435\u0442"
                                       << "RB_EncodingANSI" << QByteArray("??????") << "??????";
        // Hashing an empty text is a valid request: one call with no bytes is expected, not the
        // absence of a call.
        QTest::newRow("empty UTF-8") << ""
                                     << "RB_EncodingUTF8" << QByteArray() << "";
        QTest::newRow("empty Unicode") << ""
                                       << "RB_EncodingUnicode" << QByteArray() << "";
        QTest::newRow("empty ANSI") << ""
                                    << "RB_EncodingANSI" << QByteArray() << "";
    }
    void hashesTheBytesOfTheChosenEncoding() {
        QFETCH(QString, typed);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);

        memo()->setPlainText(typed);
        // The encoding is set before the button is pressed, as the press hashes with whatever is
        // checked at that moment.
        radio(encoding.toLatin1().constData())->setChecked(true);
        QVERIFY(Hashed.isEmpty()); // a hidden window does not hash on an encoding change
        clickHash();
        // Comparing the whole list also proves that one press hashes exactly once.
        QCOMPARE(Hashed, QList<QByteArray>{bytes});
        QCOMPARE(shownText(), shown);
        QVERIFY(!QApplication::overrideCursor()); // the busy cursor is gone again
    }

    // The window must be shown first, since a hidden one does not hash on an encoding change.
    // Setting the text hashes nothing by itself: after the first click the list holds a single
    // entry. The letter exists in all three encodings, so it survives the way through ANSI and
    // ends as c3 a9.
    void encodingChangeWhileShownHashesAgain() {
        Window->show();
        memo()->setPlainText("\u00e9");
        radio("RB_EncodingUnicode")->click();
        QCOMPARE(Hashed, QList<QByteArray>{QByteArray::fromHex("e900")});
        radio("RB_EncodingANSI")->click();
        radio("RB_EncodingUTF8")->click();
        radio("RB_EncodingUTF8")->click(); // no change, no hash
        const QList<QByteArray> expected{QByteArray::fromHex("e900"), QByteArray::fromHex("e9"),
                                         QByteArray::fromHex("c3a9")};
        QCOMPARE(Hashed, expected);
        QCOMPARE(Window->Encoding(), teUTF8);
    }

    void substitutesReplaceTheTypedText() {
        Window->show();
        memo()->setPlainText("\u4e2d\u6587 ok");
        // Hashing as ANSI writes the text back as it was encoded. The two Chinese characters have
        // no place in code page 1252, so the editor now holds two question marks and the originals
        // are lost.
        radio("RB_EncodingANSI")->click();
        QCOMPARE(memo()->toPlainText(), QString("?? ok"));
        // Back in UTF-8 the substituted text is hashed, not the text first typed.
        radio("RB_EncodingUTF8")->click();
        QCOMPARE(Hashed.last(), QByteArray("?? ok"));
    }

    // Each row names the widget that gets the key, the number of hashes expected and the text left
    // in the editor.
    void ctrlEnterHashesAnywhereAndInsertsNoLineBreak_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("hashes");
        QTest::addColumn<QString>("text");

        QTest::newRow("Ctrl+Return in the text")
            << "MemoText" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 1 << "ab";
        // The keypad's Enter is a key code of its own and brings KeypadModifier along, so a test
        // for exactly Ctrl plus Key_Return would miss it.
        QTest::newRow("Ctrl+keypad Enter in the text")
            << "MemoText" << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier)
            << 1 << "ab";
        QTest::newRow("Ctrl+Shift+Return in the text")
            << "MemoText" << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier)
            << 1 << "ab";
        // The key goes to a radio button here, so handling it in the editor alone would not be
        // enough.
        QTest::newRow("Ctrl+Return on a radio button")
            << "RB_EncodingANSI" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 1 << "ab";
        QTest::newRow("Return alone is a line break")
            << "MemoText" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0 << "a\nb";
        QTest::newRow("Ctrl+B is no trigger")
            << "MemoText" << int(Qt::Key_B) << int(Qt::ControlModifier) << 0 << "ab";
    }
    void ctrlEnterHashesAnywhereAndInsertsNoLineBreak() {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, hashes);
        QFETCH(QString, text);

        Window->show();
        memo()->setPlainText("ab");
        QTextCursor caret = memo()->textCursor();
        // The caret stands between the two letters, so a line break that slips through shows up as
        // "a\nb".
        caret.setPosition(1);
        memo()->setTextCursor(caret);
        auto* widget = Window->findChild<QWidget*>(target);
        QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Hashed.size(), hashes);
        // first() must not be called on an empty list, which is what the rows without a hash
        // leave.
        if (hashes)
            QCOMPARE(Hashed.first(), QByteArray("ab"));
        QCOMPARE(memo()->toPlainText(), text);
    }

    void unchangedTextKeepsTheCaret() {
        memo()->setPlainText("one\ntwo");
        QTextCursor caret = memo()->textCursor();
        // Position 5 lies after the "t" of "two", as "one" and its line break take up 0 to 3.
        // Setting the same text again would send the caret back to 0, so the window has to leave
        // an unchanged text alone.
        caret.setPosition(5);
        memo()->setTextCursor(caret);
        clickHash();
        QCOMPARE(memo()->textCursor().position(), 5);
    }

    // Beside the main window where the screen has room (its right first), narrower there,
    // else below or above it, else over it below its rows; over the rows only when nothing
    // else fits. The window is 480 x 248, at least 300 x 120, on a screen of 1920 x 1080.
    void opensBesideTheMainWindow_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("rows");
        QTest::addColumn<QRect>("expected");
        // A gap of 8 pixels is kept: the main window ends at 100 + 700 = 800, so the text window
        // starts at 808.
        QTest::newRow("right") << QRect(100, 50, 700, 500) << QRect() << QRect(808, 50, 480, 248);
        // Only 20 pixels remain on the right, so it goes left: 1300 - 8 - 480 = 812.
        QTest::newRow("left") << QRect(1300, 50, 600, 500) << QRect() << QRect(812, 50, 480, 248);
        // Level with the main window it would end at 900 + 248 = 1148, beyond the screen, so it
        // moves up to 1080 - 248 = 832.
        QTest::newRow("low on the screen")
            << QRect(100, 900, 700, 170) << QRect() << QRect(808, 832, 480, 248);
        // After the gap, 1920 - 1608 = 312 pixels are left on the right and 300 - 8 = 292 on the
        // left. Only the right reaches the minimum of 300, and the width shrinks to 312.
        QTest::newRow("narrower, on the wider side")
            << QRect(300, 0, 1300, 500) << QRect() << QRect(1608, 0, 312, 248);
        QTest::newRow("below") << QRect(0, 0, 1900, 500) << QRect() << QRect(0, 508, 480, 248);
        // Below, 1080 - 908 = 172 pixels remain, less than the wanted 248 but above the minimum of
        // 120.
        QTest::newRow("below, shorter")
            << QRect(0, 0, 1900, 900) << QRect() << QRect(0, 908, 480, 172);
        // Below, the main window leaves 2 pixels after the gap, so it goes above: 600 - 8 - 248 =
        // 344.
        QTest::newRow("above") << QRect(0, 600, 1900, 470) << QRect() << QRect(0, 344, 480, 248);
        // The rows end at 100 + 600 = 700, so it starts at 708 and still fits in full height.
        QTest::newRow("over, below the rows")
            << QRect(0, 0, 1920, 1080) << QRect(16, 100, 1880, 600) << QRect(0, 708, 480, 248);
        // Under the rows only 1080 - 1008 = 72 pixels are left, less than 120, so the window is
        // centred: (1920 - 480) / 2 = 720 and (1080 - 248) / 2 = 416.
        QTest::newRow("over the rows, as nothing else fits")
            << QRect(0, 0, 1920, 1080) << QRect(16, 100, 1880, 900) << QRect(720, 416, 480, 248);
    }
    void opensBesideTheMainWindow() {
        QFETCH(QRect, main);
        QFETCH(QRect, rows);
        QFETCH(QRect, expected);
        QCOMPARE(TFormText::PlaceBeside(main, rows, QSize(480, 248), QSize(300, 120),
                                        QRect(0, 0, 1920, 1080)),
                 expected);
    }

    // Whatever is typed first goes into the text, at every opening.
    void opensWithTheFocusInTheText() {
        QWidget main;
        main.setGeometry(0, 0, 300, 300); // the offscreen screen is 800 pixels wide
        main.show();
        // Owned by its parent, so it goes with the main window at the end of the test; the window
        // made by init is not used here.
        auto* window = new TFormText(&main);
        for (int i = 0; i < 2; ++i) {
            ShowNonModal(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
            QCOMPARE(window->focusWidget(), window->findChild<QPlainTextEdit*>("MemoText"));
            QVERIFY(!window->geometry().intersects(main.geometry()));
            QTest::keyClicks(QApplication::focusWidget(), "abc");
            // Hiding keeps the text, and the second opening types on at its end, hence "abcabc".
            QCOMPARE(window->Text(), QString(i == 0 ? "abc" : "abcabc"));
            window->hide();
            // Moves the focus away while the window is hidden, so the next opening has to bring it
            // back to the text itself.
            window->findChild<QPushButton*>("BitBtnHash")->setFocus();
        }
    }

    // Wired as the program wires it, the bytes go to the main window, which shows their
    // digests.
    void handsTheBytesToTheMainWindow() {
        // Config is shared by the whole program, so it is set to known values, with MD5 alone
        // chosen, before the main window is built.
        Config.SetDefaults();
        Config.HashTypes = HashTypeBit(htMD5);
        THashJob job(FileQueue);
        TFormMain main(job);
        FormMain = &main;
        WireText(&main, Window.get());
        Window->show();
        auto* path = main.findChild<QLineEdit*>("EditFile");
        const QString dropHint = path->placeholderText();
        // Stands for an earlier file hash, whose path the text hash has to clear.
        path->setText("/a/file/hashed/before");
        memo()->setPlainText("abc");
        clickHash();
        // Reads the field anew at each call. No event loop runs between the press and the check,
        // so the digest has to be in place when the click returns.
        auto md5 = [&] { return main.findChild<QLineEdit*>("EditMD5")->text(); };
        QCOMPARE(md5(), QString("900150983cd24fb0d6963f7d28e17f72"));
        // The path field names no file now, but the text and its encoding.
        QCOMPARE(path->text(), QString());
        QCOMPARE(path->placeholderText(), QString("Text (UTF-8)"));
        QCOMPARE(main.findChild<TStatusBar*>("StatusBar")->PanelText(5), QString("Text hashed"));
        radio("RB_EncodingUnicode")->click(); // 61 00 62 00 63 00
        QCOMPARE(md5(), QString("ce1473cf80c6b3fda8e3dfc006adc315"));
        QCOMPARE(path->placeholderText(), QString("Text (Unicode)"));
        // Hashing a text adds no entry to the job's log.
        QCOMPARE(job.Log().Count(), 0);
        QVERIFY(dropHint != path->placeholderText());
        // Its types are the main window's rows, chosen from here too: the button opens the
        // choice (closed again by the timer once it shows).
        FormHashTypes = new TFormHashTypes(&main);
        bool opened = false;
        // The timer has to be set before the click: the choice runs its own event loop and the
        // click returns only after reject() has closed it. Without the timer the test would hang
        // there.
        QTimer::singleShot(0, FormHashTypes, [&opened] {
            opened = FormHashTypes->isVisible();
            FormHashTypes->reject();
        });
        Window->HashTypesButton->click();
        QVERIFY(opened);
        // The choice belongs to the local main window and goes with it, so the global pointer is
        // cleared first. The text window is wired to the same main window and is likewise
        // destroyed before it.
        FormHashTypes = nullptr;
        Window.reset();
    }
};

QTEST_MAIN(TextTest)
#include "TextTest.moc"

#include "WindowTestSupport.h"
#include "config/Config.h"
#include "engine/HashResults.h"
#include "i18n/TranslationKit.h"
#include "pipeline/FolderExpansion.h"
#include "pipeline/uThreads.h"
#include "session/HashJob.h"
#include "session/SlicedTask.h"
#include "texts/ResourceStrings.h"
#include "ui/Dialogs.h"
#include "ui/FileView.h"
#include "ui/Forms.h"
#include "ui/HashGrid.h"
#include "ui/MessageList.h"
#include "ui/StatusBar.h"
#include "ui/fAbout.h"
#include "ui/fCompare.h"
#include "ui/fCompareFiles.h"
#include "ui/fLogViewer.h"
#include "ui/fMain.h"
#include "ui/fSaveLog.h"
#include "ui/fSettings.h"
#include "ui/fText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QProgressDialog>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const char* kMD5abc = "900150983cd24fb0d6963f7d28e17f72";

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    std::unique_ptr<TFormMain> Main;
    Dialogs::TScript Script;

    TStatusBar* statusBar() const { return Main->findChild<TStatusBar*>("StatusBar"); }
    QString panel(int i) const { return statusBar()->PanelText(i); }
    QString field(const char* name) const { return Main->findChild<QLineEdit*>(name)->text(); }
    QStringList messages() const { return MessageLines(*Main); }
    QString path(const QString& name) const { return Dir.filePath(name); }

    void drop(const QStringList& paths, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(Main.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(Main.get(), &dropEvent);
    }
    // Waits until the worker has gone through everything queued and the window has heard it.
    bool waitFinished(int count) {
        return QTest::qWaitFor(
            [&] {
                return HashJob->Log().Count() == count && !Main->Worker()->Busy &&
                       FileQueue.Count() == 0 && panel(5) == QLatin1String("Finished");
            },
            20000);
    }
    void createMain(THashTypes types = ClassicHashTypes()) {
        Config.SetDefaults();
        Config.HashTypes = types;
        Main = NewMainForm();
        FormMain = Main.get();
        FormLogViewer = new TFormLogViewer(Main.get());
        FormLogViewer->Follow(HashJob);
        FormCompare = new TFormCompare(Main.get());
        FormCompareFiles = new TFormCompareFiles(Main.get());
        Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main.get()));
    }

private slots:
    void initTestCase() {
        QVERIFY(Dir.isValid());
        Dialogs::UseScript(&Script);
    }

    void init() {
        Script = {};
        FileQueue.Clear();
    }

    void cleanup() { CloseMainForm(Main); }

    void firstStartDefaults() {
        createMain();
        QCOMPARE(Main->GetSelectedHashTypes(), ClassicHashTypes());
        QCOMPARE(Main->Worker()->HashTypes.load(), ClassicHashTypes());
        QCOMPARE(Main->findChild<QToolButton*>("TB_AddFiles")->toolButtonStyle(),
                 Qt::ToolButtonIconOnly);
        QVERIFY(!Main->MessagesVisible());
        QCOMPARE(Main->height(), Main->CollapsedHeight());
        QCOMPARE(Main->minimumHeight(), Main->height());
        // Wide enough for a SHA256 digest whole, and free to be made narrower again.
        QCOMPARE(Main->findChild<THashGrid*>()->FieldShortfall(64), 0);
        QVERIFY(Main->findChild<THashGrid*>()->FieldShortfall(80) > 0);
        QVERIFY(Main->minimumWidth() < Main->width());
        // The path field is there from the start, the drop hint as its placeholder.
        auto* edit = Main->findChild<QLineEdit*>("EditFile");
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->placeholderText(), QString("Drag and drop your files and folders"));
        QCOMPARE(Main->findChild<QToolButton*>("SB_CopyRMD128")->statusTip(),
                 QString("Copy to clipboard (RipeMD128)"));
        QCOMPARE(Main->findChild<QToolButton*>("SB_CompareRMD160")->statusTip(),
                 QString("Compare hash (RipeMD160)"));
        QCOMPARE(Main->findChild<QCheckBox*>("CheckBoxRMD128")->text(), QString("RMD128"));
        QVERIFY(!Main->ActionSkip->isEnabled());
        QVERIFY(Main->ActionClearLog->isEnabled());
    }

    void selectButtonLeavesOneType() {
        createMain();
        Main->findChild<QToolButton*>("SB_SelectSHA256")->click();
        QCOMPARE(Main->GetSelectedHashTypes(), HashTypeBit(htSHA256));
        QCOMPARE(Main->Worker()->HashTypes.load(), HashTypeBit(htSHA256));
        Main->ActionSelectAll->trigger();
        QCOMPARE(Main->Worker()->HashTypes.load(), ClassicHashTypes());
        Main->ActionSelectNone->trigger();
        QCOMPARE(Main->Worker()->HashTypes.load(), THashTypes(0));
    }

    void chosenRowsBringTheNewerTypes() {
        createMain();
        const int height = Main->height(), minimum = Main->minimumHeight();
        const THashTypes shown =
            HashTypeBit(htMD5) | HashTypeBit(htSHA3_256) | HashTypeBit(htBLAKE3);
        Config.SetShownHashTypes(shown);
        for (THashType t = htFirst; t <= htLast; ++t) {
            QCOMPARE(Main->Row(t).Edit->isVisible(), HasHashType(shown, t));
            QCOMPARE(Main->Row(t).CheckBox->isVisible(), HasHashType(shown, t));
        }
        // The ticks of the rows that went are gone; the new rows come ticked, for the next file.
        QCOMPARE(Main->GetSelectedHashTypes(), shown);
        QCOMPARE(Main->Worker()->HashTypes.load(), shown);
        // Seven rows fewer: the window is shorter by their height, and may be shrunk as far.
        QVERIFY(Main->height() < height);
        QCOMPARE(height - Main->height(), minimum - Main->minimumHeight());

        Main->ActionSelectNone->trigger();
        Main->ActionSelectAll->trigger();
        QCOMPARE(Main->Worker()->HashTypes.load(), shown);
        Main->HashData(QByteArray());
        QCOMPARE(field("EditMD5"), QString("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(field("EditSHA3-256"),
                 QString("a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"));
        QCOMPARE(field("EditBLAKE3"),
                 QString("af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"));
        // A file is hashed with them too.
        writeFile(path("abc.txt"), "abc");
        drop({path("abc.txt")});
        QVERIFY(waitFinished(1));
        QCOMPARE(field("EditBLAKE3"),
                 QString("6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"));
        QCOMPARE(field("EditMD5"), QString(kMD5abc));

        // Back to the ten: the window is as tall as it was.
        Config.SetShownHashTypes(ClassicHashTypes());
        QCOMPARE(Main->height(), height);
        QCOMPARE(Main->minimumHeight(), minimum);
        QCOMPARE(Main->GetSelectedHashTypes(), ClassicHashTypes());
        QVERIFY(!Main->Row(htBLAKE3).Edit->isVisible());
        Main->close();
        QCOMPARE(Config.HashTypes, ClassicHashTypes());
    }

    void upperCaseDigestsShowTheirStart() {
        createMain(HashTypeBit(htSHA512));
        Main->resize(Main->minimumWidth(), Main->height()); // too narrow for 128 digits
        Main->HashData(QByteArray("abc"));
        Config.UpperCaseHash = true;
        Main->ApplySettings(false);
        const QLineEdit* e = Main->Row(htSHA512).Edit;
        QVERIFY(e->text().startsWith("DDAF35A193617ABA"));
        QCOMPARE(e->cursorPosition(), 0);
        Config.UpperCaseHash = false;
    }

    void droppedFileIsHashedAndShown() {
        writeFile(path("abc.txt"), "abc");
        createMain(HashTypeBit(htCRC32) | HashTypeBit(htMD5));
        drop({path("abc.txt")});
        QVERIFY(waitFinished(1));
        QCOMPARE(field("EditFile"), path("abc.txt"));
        QCOMPARE(field("EditCRC32"), QString("352441c2")); // shown in the lower-case setting
        QCOMPARE(field("EditMD5"), QString(kMD5abc));
        QCOMPARE(field("EditSHA1"), QString());
        QCOMPARE(field("EditFileSize"), QString("3 B"));
        QCOMPARE(field("EditAttributes"), QString("-----A-"));
        QCOMPARE(panel(4), QString("100%"));
        QCOMPARE(panel(2), QString("1"));
        QCOMPARE(Main->findChild<QProgressBar*>("ProgressBar")->value(), 100);
        // The log viewer shows the digests in the main window's letter case.
        QCOMPARE(FormLogViewer->SelectedRowsText(),
                 QString("1\t%1\t3\t352441c2\t%2\r\n").arg(path("abc.txt"), kMD5abc));

        // Export: path, four label lines, then the ticked digests.
        Main->ActionExportToClipboard->trigger();
        const QStringList lines = QApplication::clipboard()->text().split("\r\n");
        QCOMPARE(lines.size(), 8); // seven lines, each ended by CR LF
        QCOMPARE(lines[0], path("abc.txt"));
        QCOMPARE(lines[1], QString("File size: 3 B"));
        QVERIFY(lines[3].startsWith("Created:"));
        QCOMPARE(lines[5], QString("CRC32: 352441c2"));
        QCOMPARE(lines[6], QString("MD5: ") + kMD5abc);
        QCOMPARE(lines[7], QString());

        // Unticking afterwards drops the row from the export; the digest stays on screen.
        Main->findChild<QCheckBox*>("CheckBoxMD5")->setChecked(false);
        QVERIFY(!QApplication::clipboard()->text().isEmpty());
        QCOMPARE(Main->ExportText().count("\r\n"), 6);

        // Copy button: the displayed text, and "<name> copied".
        Main->findChild<QToolButton*>("SB_CopyCRC32")->click();
        QCOMPARE(QApplication::clipboard()->text(), QString("352441c2"));
        QCOMPARE(panel(5), QString("CRC32 copied"));
    }

    // A list beside a hashed file marks the rows it gives a digest for, unasked: green when
    // the digest matches, red when not, with the list's name in the hint and for screen
    // readers (the field's hint shows in the status bar), and an icon in the field, so colour
    // is not the only sign; a mismatch is also an error line in the messages, with the file's
    // path. Rows it says nothing of stay as they were. The batch lists its folder once.
    void listsBesideAFileMarkItsRows() {
        QDir(Dir.path()).mkpath("side");
        const QString folder = path("side/");
        writeFile(folder + "good.txt", "abc");
        writeFile(folder + "good.txt.md5", QByteArray(kMD5abc) + "  good.txt\n");
        writeFile(folder + "bad.txt", "abc");
        writeFile(folder + "SHA1SUMS", "0000000000000000000000000000000000000000  bad.txt\n");
        writeFile(folder + "junk.txt", "abc");
        writeFile(folder + "junk.txt.md5", "this is no list\n");
        // Lists that disagree: one named after the file and the folder's, or two lines of one
        // list; and a line naming "./dotted.txt".
        const QByteArray wrong(32, '0');
        for (const char* name : {"split.txt", "twice.txt", "dotted.txt"})
            writeFile(folder + name, "abc");
        writeFile(folder + "split.txt.md5", QByteArray(kMD5abc) + "  split.txt\n");
        writeFile(folder + "MD5SUMS", wrong + "  split.txt\n" + kMD5abc + "  twice.txt\n" + wrong +
                                          "  twice.txt\n" + kMD5abc + "  ./dotted.txt\n");
        createMain(HashTypeBit(htCRC32) | HashTypeBit(htMD5) | HashTypeBit(htSHA1));
        const auto* view = Main->findChild<TFileView*>("FileView");
        QVERIFY(view);
        auto edit = [this](const char* name) { return Main->findChild<QLineEdit*>(name); };
        auto textColor = [&](const char* name) {
            return edit(name)->palette().color(QPalette::Text);
        };
        const QColor plain = textColor("EditCRC32");

        struct Case {
            const char* File;
            const char* Row;
            const char* Verdict; // empty: no row is marked
            bool Match;
        };
        const Case cases[] = {
            {"good.txt", "EditMD5", "MD5 matches the list good.txt.md5", true},
            {"bad.txt", "EditSHA1", "SHA1 does NOT match the list SHA1SUMS", false},
            {"junk.txt", "EditMD5", "", false},
            {"split.txt", "EditMD5",
             "MD5 does NOT match the list MD5SUMS, though it matches split.txt.md5", false},
            {"twice.txt", "EditMD5", "MD5 does NOT match the list MD5SUMS", false},
            {"dotted.txt", "EditMD5", "MD5 matches the list MD5SUMS", true},
        };
        auto icon = [this](const char* row) {
            auto* a = Main->findChild<QAction*>(QString(row).replace("Edit", "Verdict"));
            return a && a->isVisible() ? a : nullptr;
        };
        int done = 0;
        for (const Case& c : cases) {
            const int messagesBefore = int(messages().size());
            const int errorsBefore = Main->findChild<TMessageList*>()->ErrorCount;
            drop({folder + c.File});
            QVERIFY(waitFinished(++done));
            QCOMPARE(field("EditFile"), folder + c.File);
            QCOMPARE(edit(c.Row)->accessibleDescription(), QString(c.Verdict));
            QCOMPARE(icon(c.Row) != nullptr, *c.Verdict != '\0');
            QVERIFY(!icon("EditCRC32"));
            const QStringList added = messages().mid(messagesBefore);
            if (*c.Verdict && !c.Match) {
                QCOMPARE(added.size(), 2);
                QVERIFY2(added[0].endsWith("] " + QString(c.Verdict)), qPrintable(added[0]));
                QCOMPARE(added[1], folder + c.File);
                QCOMPARE(Main->findChild<TMessageList*>()->ErrorCount, errorsBefore + 1);
            } else {
                QCOMPARE(added, QStringList());
            }
            QCOMPARE(edit("EditCRC32")->accessibleDescription(), QString());
            QCOMPARE(textColor("EditCRC32"), plain);
            QCOMPARE(edit(c.Row)->statusTip(), QString(c.Verdict));
            if (*c.Verdict)
                QCOMPARE(textColor(c.Row), c.Match ? QColor(0, 128, 0) : QColor(192, 0, 0));
            else
                QCOMPARE(textColor(c.Row), plain);
        }
        // A batch each, one listing each; five files in one batch, one listing.
        QCOMPARE(view->Lists().Listings(), int(std::size(cases)));
        for (int i = 0; i < 5; ++i)
            writeFile(folder + QString("many%1").arg(i), "abc");
        QStringList many;
        for (int i = 0; i < 5; ++i)
            many << folder + QString("many%1").arg(i);
        drop(many);
        QVERIFY(waitFinished(done + 5));
        QCOMPARE(view->Lists().Listings(), int(std::size(cases)) + 1);
        // Typed text shows no verdict of the file before.
        drop({folder + "good.txt"});
        QVERIFY(waitFinished(done + 6));
        QVERIFY(!edit("EditMD5")->accessibleDescription().isEmpty());
        Main->HashData("abc");
        QCOMPARE(edit("EditMD5")->accessibleDescription(), QString());
        QCOMPARE(textColor("EditMD5"), plain);
        QVERIFY(!icon("EditMD5"));
    }

    // A large folder is listed on another thread: the window goes on, and the rows of the file
    // shown are marked once the listing comes. (Every folder counts as large here.)
    void aLargeFolderIsListedApartAndMarksTheFileShownLater() {
        QDir(Dir.path()).mkpath("large");
        const QString folder = path("large/");
        writeFile(folder + "good.txt", "abc");
        writeFile(folder + "good.txt.md5", QByteArray(kMD5abc) + "  good.txt\n");
        createMain(HashTypeBit(htCRC32) | HashTypeBit(htMD5));
        auto* view = Main->findChild<TFileView*>("FileView");
        QVERIFY(view);
        view->SetListApartBytes(-1);
        auto* md5 = Main->findChild<QLineEdit*>("EditMD5");
        drop({folder + "good.txt"});
        QVERIFY(waitFinished(1));
        QTRY_COMPARE(md5->accessibleDescription(), QString("MD5 matches the list good.txt.md5"));
        QCOMPARE(view->Lists().Listings(), 1);
        // A new batch lists the folder anew, and finds the list written since.
        writeFile(folder + "other.txt", "abc");
        writeFile(folder + "other.txt.md5", QByteArray(32, '0') + "  other.txt\n");
        drop({folder + "other.txt"});
        QVERIFY(waitFinished(2));
        QTRY_COMPARE(md5->accessibleDescription(),
                     QString("MD5 does NOT match the list other.txt.md5"));
        QCOMPARE(view->Lists().Listings(), 2);
    }

    // "--verify FILE" with a file that is no list opens the list beside it that names it,
    // or says in the messages area that there is none; a list is opened as it is.
    void verifyOfAFileOpensTheListBesideIt() {
        QDir(Dir.path()).mkpath("ver");
        const QString folder = path("ver/");
        writeFile(folder + "listed.bin", "abc");
        writeFile(folder + "MD5SUMS", QByteArray(kMD5abc) + "  listed.bin\n");
        writeFile(folder + "alone.bin", "abc");
        writeFile(folder + "mine.txt", QByteArray(kMD5abc) + "  listed.bin\n");
        createMain();
        std::vector<std::vector<std::string>> opened;
        Main->OnVerify = [&](const std::vector<std::string>& lists) { opened.push_back(lists); };
        const std::string bytesOf = (folder + "listed.bin").toStdString();
        // The lists are picked off the window's thread, and the window opens them when told.
        Main->OpenCommandLinePaths({"--verify", bytesOf});
        QVERIFY(opened.empty());
        QTRY_COMPARE(opened,
                     (std::vector<std::vector<std::string>>{{(folder + "MD5SUMS").toStdString()}}));
        QVERIFY(messages().isEmpty());

        // A list by its name or by its lines goes to the window as it is.
        opened.clear();
        Main->OpenCommandLinePaths(
            {"--verify", (folder + "MD5SUMS").toStdString(), (folder + "mine.txt").toStdString()});
        QTRY_COMPARE(
            opened, (std::vector<std::vector<std::string>>{{(folder + "MD5SUMS").toStdString(),
                                                            (folder + "mine.txt").toStdString()}}));

        opened.clear();
        Main->OpenCommandLinePaths({"--verify", (folder + "alone.bin").toStdString()});
        QTRY_COMPARE(messages().size(), 1);
        QVERIFY(opened.empty());
        const QStringList lines = messages();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith("] No list found beside " + folder + "alone.bin"));
    }

    void droppedFolderQueuesFilesBeforeSubFolders() {
        QTemporaryDir tree;
        QDir(tree.path()).mkpath("sub/deeper");
        QDir(tree.path()).mkpath(".hidden");
        writeFile(tree.filePath("top.txt"), "1");
        writeFile(tree.filePath(".dotfile"), "2");
        writeFile(tree.filePath("sub/inner.txt"), "3");
        writeFile(tree.filePath("sub/deeper/deep.txt"), "4");
        writeFile(tree.filePath(".hidden/secret.txt"), "5");
        createMain(HashTypeBit(htCRC32));
        drop({tree.path()});
        QVERIFY(waitFinished(4));
        QStringList logged;
        for (int i = 0; i < HashJob->Log().Count(); ++i)
            logged << QString::fromStdString(HashJob->Log().Items(i)->FileName);
        QCOMPARE(logged.size(), 4); // the hidden folder is not entered
        // The two top-level files come first, in byte order, then the sub-folder depth first.
        QCOMPARE(logged, (QStringList{tree.filePath(".dotfile"), tree.filePath("top.txt"),
                                      tree.filePath("sub/inner.txt"),
                                      tree.filePath("sub/deeper/deep.txt")}));
    }

    void aRunOfThousandsOfFilesEndsWithTheLastOneShown() {
        constexpr int kFiles = 3000;
        QTemporaryDir tree;
        QDir(tree.path()).mkpath("sub");
        for (int i = 0; i < kFiles; ++i)
            writeFile(tree.filePath(QString(i % 3 ? "f%1" : "sub/f%1").arg(i)),
                      QByteArray::number(i));
        // The order the walk finds them in is the order they must be logged in.
        std::vector<std::string> expected;
        ExpandFolder(tree.path().toStdString(),
                     [&](const std::string& p) { expected.push_back(p); });
        QCOMPARE(int(expected.size()), kFiles);

        createMain(HashTypeBit(htCRC32));
        drop({tree.path()});
        QVERIFY(waitFinished(kFiles));
        QCOMPARE(panel(2), QString("3,000"));
        QCOMPARE(panel(4), QString("100%"));
        QVERIFY(messages().isEmpty());
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(HashJob->Log().Items(i)->FileName, expected[std::size_t(i)]);
        // The last file is on screen with its own digest, and the viewer has every row in order.
        const THashFile* last = HashJob->Log().Items(kFiles - 1);
        QCOMPARE(field("EditFile"), QString::fromStdString(expected.back()));
        const QByteArray lastData =
            QFileInfo(QString::fromStdString(expected.back())).fileName().mid(1).toLatin1();
        QCOMPARE(field("EditCRC32").toStdString(),
                 ApplyHashCase(
                     HashBytes(std::string_view(lastData.constData(), std::size_t(lastData.size())),
                               HashTypeBit(htCRC32))
                         .GetHash(htCRC32),
                     false));
        QCOMPARE(field("EditCRC32").toUpper().toStdString(), last->Hashes.GetHash(htCRC32));
        QCOMPARE(field("EditFileSize"), QString("%1 B").arg(lastData.size()));
        QCOMPARE(FormLogViewer->Model()->rowCount(), kFiles);
        for (int i : {0, kFiles / 2, kFiles - 1})
            QCOMPARE(FormLogViewer->Model()->CellText(i, 1),
                     QString::fromStdString(expected[std::size_t(i)]));
        QCOMPARE(FormLogViewer->Model()->CellText(kFiles - 1, TLogViewerModel::HashColumn(htCRC32)),
                 field("EditCRC32"));
    }

    void aFolderWalkCancelledMidwayQueuesNothingMore() {
        QTemporaryDir tree;
        for (int i = 0; i < 50; ++i)
            writeFile(tree.filePath(QString("f%1").arg(i)), "x");
        createMain(HashTypeBit(htCRC32));
        // The walk stops before its eleventh path until the test has pressed Cancel.
        std::atomic<int> pushes{0};
        std::atomic<bool> release{false};
        HashJob->OnWalkPush = [&] {
            if (++pushes == 11)
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        drop({tree.path()});
        QVERIFY(QTest::qWaitFor([&] { return pushes == 11; }, 10000));
        QVERIFY(HashJob->Walking());
        Main->ActionCancelUpdate();
        QVERIFY(Main->ActionCancel->isEnabled()); // the walk alone keeps Cancel available
        Main->ActionCancel->trigger();
        release = true;
        // "Cancelled" comes from the file the worker abandoned, or from the walk's end.
        QVERIFY(QTest::qWaitFor(
            [&] { return !HashJob->Busy() && panel(5) == QLatin1String("Cancelled"); }, 10000));
        QVERIFY(!HashJob->Walking());
        QCOMPARE(FileQueue.Count(), 0);
        QTest::qWait(100); // nothing of the cancelled walk arrives later
        QVERIFY(HashJob->Log().Count() <= 10);
        QCOMPARE(FileQueue.Count(), 0);
        // The job takes new work after a cancel.
        HashJob->OnWalkPush = nullptr;
        const int before = HashJob->Log().Count();
        drop({tree.filePath("f0"), tree.path()});
        QVERIFY(waitFinished(before + 51));
    }

    // Root lists every folder, so as root the case runs again as nobody in a child process.
    void anUnlistableSubFolderIsReported() {
        if (::geteuid() == 0) {
            QTemporaryDir bin;
            QFile::setPermissions(bin.path(), QFileDevice::Permissions(0x7777));
            const QString exe = bin.filePath("test_mainwindow");
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), exe));
            QFile::setPermissions(exe, QFileDevice::Permissions(0x7555));
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", bin.path());
            env.insert("HOME", bin.path());
            child.setProcessEnvironment(env);
            child.setWorkingDirectory(bin.path());
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", exe,
                                    "anUnlistableSubFolderIsReported"});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray out = child.readAll();
            QVERIFY2(child.exitCode() == 0, out.constData());
            QVERIFY2(out.contains("PASS   : MainWindowTest::anUnlistableSubFolderIsReported"),
                     out.constData());
            return;
        }
        QTemporaryDir tree;
        QDir(tree.path()).mkpath("locked");
        QDir(tree.path()).mkpath("open");
        writeFile(tree.filePath("a.txt"), "a");
        writeFile(tree.filePath("locked/hidden.txt"), "h");
        writeFile(tree.filePath("open/b.txt"), "b");
        QVERIFY(QFile::setPermissions(tree.filePath("locked"), QFileDevice::Permissions()));
        createMain(HashTypeBit(htCRC32));
        drop({tree.path()});
        QVERIFY(waitFinished(2));
        QFile::setPermissions(tree.filePath("locked"), QFileDevice::ReadOwner |
                                                           QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner);
        const QStringList lines = messages();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] Folder could not be listed: "
                                    "Permission denied$")
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], tree.filePath("locked"));
        QCOMPARE(Main->Messages()->State(), 2);
    }

    void missingPathWarnsInTheMessagesArea() {
        createMain();
        const int collapsed = Main->height();
        drop({path("does-not-exist")});
        QTRY_VERIFY(Main->MessagesVisible());
        QCOMPARE(Main->height(), collapsed + 80);
        const QStringList lines = messages();
        QCOMPARE(lines.size(), 2);
        QVERIFY(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] File not found$")
                    .match(lines[0])
                    .hasMatch());
        QCOMPARE(lines[1], path("does-not-exist"));
        QCOMPARE(Main->Messages()->State(), 2);

        Main->ActionCopyMessages->trigger();
        QCOMPARE(QApplication::clipboard()->text(), lines.join("\r\n") + "\r\n");

        Main->ActionClearMessages->trigger();
        QCOMPARE(Main->Messages()->State(), 0);
        QVERIFY(!Main->MessagesVisible());
        QCOMPARE(Main->height(), collapsed);
        QCOMPARE(panel(5), QString("Messages cleared"));

        Main->ActionToggleMessages->trigger();
        QCOMPARE(Main->height(), collapsed + 80);
        Main->showMaximized();
        QTest::qWait(50);
        const QSize maximised = Main->size();
        Main->ActionToggleMessages->trigger(); // a maximised window is not resized
        QCOMPARE(Main->size(), maximised);
    }

    void shiftDropComparesWithThePreviousFile() {
        writeFile(path("a.bin"), "abc");
        writeFile(path("b.bin"), "abd");
        writeFile(path("c.bin"), "abc");
        createMain(HashTypeBit(htMD5));
        drop({path("a.bin")});
        QVERIFY(waitFinished(1));
        drop({path("b.bin")}, Qt::ShiftModifier);
        QVERIFY(waitFinished(2));
        QVERIFY(FormCompareFiles->isVisible());
        QVERIFY(!FormCompareFiles->Matched());
        // The file dropped first is File A.
        QCOMPARE(FormCompareFiles->findChild<QLineEdit*>("Edit_FileA")->text(), path("a.bin"));
        QCOMPARE(FormCompareFiles->findChild<QLineEdit*>("Edit_FileB")->text(), path("b.bin"));
        QVERIFY(!Main->ActionCompareToNextFile->isChecked());
        QStringList lines = messages();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("] Hashes of files do not match"));
        QCOMPARE(lines.mid(1), (QStringList{path("b.bin"), path("a.bin")}));
        // Without SHIFT the next file is not compared.
        FormCompareFiles->hide();
        drop({path("c.bin")});
        QVERIFY(waitFinished(3));
        QVERIFY(!FormCompareFiles->isVisible());
    }

    void ctrlDropComparesTheNextTwoFiles() {
        writeFile(path("a.bin"), "abc");
        writeFile(path("c.bin"), "abc");
        createMain(HashTypeBit(htMD5));
        drop({path("a.bin"), path("c.bin")}, Qt::ControlModifier);
        QVERIFY(waitFinished(2));
        QVERIFY(FormCompareFiles->isVisible());
        QVERIFY(FormCompareFiles->Matched());
        QVERIFY(messages().isEmpty()); // a match adds no message
        QVERIFY(!Main->ActionCompareToNextFile->isChecked());
        QVERIFY(!Main->ActionCompareNextTwoFiles->isChecked());
    }

    void compareToNextWaitsForASecondEntry() {
        writeFile(path("a.bin"), "abc");
        createMain(HashTypeBit(htMD5));
        drop({path("a.bin")}, Qt::ShiftModifier);
        QVERIFY(waitFinished(1));
        QVERIFY(Main->ActionCompareToNextFile->isChecked()); // nothing logged before it
        QVERIFY(!FormCompareFiles->isVisible());
    }

    void hashDataShowsDigestsWithoutTouchingTheLog() {
        createMain(HashTypeBit(htMD5));
        Main->HashData(QByteArray());
        QCOMPARE(field("EditMD5"), QString("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(panel(5), QString("Text hashed"));
        QCOMPARE(HashJob->Log().Count(), 0);
        Config.UpperCaseHash = true;
        Main->ApplySettings(false); // re-cases what is on screen
        QCOMPARE(field("EditMD5"), QString("D41D8CD98F00B204E9800998ECF8427E"));
    }

    void rehashOfBlanksOpensTheFileDialog() {
        writeFile(path("abc.txt"), "abc");
        createMain(HashTypeBit(htCRC32));
        Main->findChild<QLineEdit*>("EditFile")->setText("  \t ");
        Script.Answers.push_back(QStringList{path("abc.txt")});
        QTest::keyClick(Main->findChild<QLineEdit*>("EditFile"), Qt::Key_Return);
        QVERIFY(Script.Answers.empty()); // the file dialog was asked
        QVERIFY(waitFinished(1));
        // Enter with the shown path hashes it again.
        QTest::keyClick(Main->findChild<QLineEdit*>("EditFile"), Qt::Key_Return);
        QVERIFY(waitFinished(2));
    }

    void escapeWhileIdleDoesNothing() {
        createMain();
        QVERIFY(!Main->ActionSkip->isEnabled());
        QTest::keyClick(Main->findChild<QLineEdit*>("EditFile"), Qt::Key_Escape);
        QVERIFY(!Main->Worker()->SkipPending());
    }

    // While one ticked type takes most of a long file's time, a line says so, with a button
    // that unticks it for the next files; a short wait, or a type ticked alone, says nothing.
    void aTypeTakingMostOfTheTimeIsNamed() {
        writeFile(path("slow.bin"), QByteArray(32 * 1024 * 1024, 's'));
        const THashTypes ticked = HashTypeBit(htMD2) | HashTypeBit(htCRC32) | HashTypeBit(htSHA256);
        createMain(ticked);
        auto* panel = Main->findChild<QWidget*>("Panel_SlowType");
        auto* label = Main->findChild<QLabel*>("Label_SlowType");
        auto* untick = Main->findChild<QPushButton*>("BB_UntickSlowType");
        QVERIFY(panel && label && untick);
        drop({path("slow.bin")});
        QVERIFY(QTest::qWaitFor([&] { return Main->ActionSkip->isEnabled(); }, 10000));
        // The job's own reports are replaced by these, with no event between them and the
        // checks.
        const int rowHeight = Main->findChild<QLineEdit*>("EditMD5")->height();
        const int windowHeight = Main->height();
        emit HashJob->Speed(1000000, 150);
        QVERIFY(panel->isVisibleTo(Main.get()));
        // The window grows by the line rather than squeeze the rows.
        QTRY_VERIFY(Main->height() > windowHeight);
        QCOMPARE(Main->findChild<QLineEdit*>("EditMD5")->height(), rowHeight);
        QVERIFY2(QRegularExpression("^MD2 takes 2:[234][0-9] of the 2:30 left\\.$")
                     .match(label->text())
                     .hasMatch(),
                 qPrintable(label->text()));
        QCOMPARE(untick->text(), QString("Untick MD2"));
        emit HashJob->Speed(1000000, 5); // too little to be worth it
        QVERIFY(!panel->isVisibleTo(Main.get()));
        QTRY_COMPARE(Main->height(), windowHeight);
        emit HashJob->Speed(1000000, 150);
        untick->click();
        QCOMPARE(Main->GetSelectedHashTypes(), ticked & ~HashTypeBit(htMD2));
        QVERIFY(!panel->isVisibleTo(Main.get()));
        Main->findChild<QToolButton*>("SB_SelectMD2")->click(); // MD2 alone
        emit HashJob->Speed(1000000, 150);
        QVERIFY(!panel->isVisibleTo(Main.get()));
        Main->ActionCancel->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !HashJob->Busy(); }, 10000));
        QVERIFY(!panel->isVisibleTo(Main.get()));
    }

    // When a run ends, the progress bar keeps what it read, in how long and how fast, after the
    // speed panel has emptied; the next run takes it away.
    void theEndOfARunKeepsItsFigures() {
        writeFile(path("mib.bin"), QByteArray(1024 * 1024, 'm'));
        createMain(HashTypeBit(htCRC32));
        auto* bar = Main->findChild<QProgressBar*>("ProgressBar");
        drop({path("mib.bin")});
        QVERIFY(waitFinished(1));
        QTRY_VERIFY(!HashJob->Busy());
        const QRegularExpression summary("^1\\.00 MiB in 0:0[0-9], [0-9.]+ [KMG]iB/s$");
        QVERIFY2(bar->isTextVisible() && summary.match(bar->text()).hasMatch(),
                 qPrintable(bar->text()));
        QTRY_COMPARE_WITH_TIMEOUT(panel(3), QString(), 5000);
        QVERIFY2(bar->isTextVisible() && summary.match(bar->text()).hasMatch(),
                 qPrintable(bar->text()));
        writeFile(path("empty.bin"), QByteArray());
        drop({path("empty.bin")});
        QVERIFY(waitFinished(2));
        QTRY_VERIFY(!HashJob->Busy());
        QVERIFY2(!bar->isTextVisible() || !summary.match(bar->text()).hasMatch(),
                 qPrintable(bar->text()));
    }

    // A message's colour runs to the list's edges, its text keeps off them.
    void messageTextKeepsOffTheEdges() {
        TMessageList list;
        TMessageView view;
        view.setModel(&list);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(300, 100);
        list.Add(mkError, "WWWW");
        const QRect row = view.visualRect(list.index(0));
        const QImage image = view.viewport()->grab(row).toImage();
        const auto darkIn = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixelColor(x, y).lightness() < 100)
                        return true;
            return false;
        };
        QVERIFY(!darkIn(0, 4));
        QVERIFY(darkIn(4, 40));
        QCOMPARE(image.pixelColor(0, 0), QColor(255, 154, 154));
    }

    // Clearing a log of more than a screenful asks first; No keeps it. A short one clears at
    // once.
    void clearLogAsksBeforeClearingALongLog() {
        QDir(Dir.path()).mkpath("many");
        QStringList files;
        for (int i = 0; i <= TFormMain::ClearLogAskAbove; ++i) {
            files << path(QString("many/f%1").arg(i));
            writeFile(files.last(), "x");
        }
        createMain(HashTypeBit(htCRC32));
        drop(files.mid(0, TFormMain::ClearLogAskAbove));
        QVERIFY(waitFinished(TFormMain::ClearLogAskAbove));
        Main->ActionClearLog->trigger();
        QCOMPARE(Script.Shown, QStringList());
        QCOMPARE(HashJob->Log().Count(), 0);

        drop(files);
        QVERIFY(waitFinished(files.size()));
        Script.Answers.push_back(int(QMessageBox::No));
        Main->ActionClearLog->trigger();
        QCOMPARE(Script.Shown, QStringList{QString("Clear the log of %1 files? This cannot be "
                                                   "undone.")
                                               .arg(files.size())});
        QCOMPARE(HashJob->Log().Count(), files.size());
        Script.Answers.push_back(int(QMessageBox::Yes));
        Main->ActionClearLog->trigger();
        QCOMPARE(HashJob->Log().Count(), 0);
        QCOMPARE(panel(5), QString("Log cleared"));
    }

    void cancelWithFilesWaiting() {
        // MD2 alone is slow enough that the first file is still being read when Cancel comes.
        QByteArray big(16 * 1024 * 1024, 'x');
        for (int i = 0; i < 21; ++i)
            writeFile(path(QString("big%1.bin").arg(i)), i == 0 ? big : QByteArray("small"));
        createMain(HashTypeBit(htMD2));
        QStringList files;
        for (int i = 0; i < 21; ++i)
            files << path(QString("big%1.bin").arg(i));
        drop(files);
        // Skip is enabled while the worker reads a file; Cancel already while files wait.
        QVERIFY(QTest::qWaitFor([&] { return Main->ActionSkip->isEnabled(); }, 10000));
        QVERIFY(Main->ActionCancel->isEnabled());
        Main->ActionCancel->trigger();
        QVERIFY(QTest::qWaitFor([&] { return panel(5) == QLatin1String("Cancelled"); }, 10000));
        QCOMPARE(FileQueue.Count(), 0);
        QVERIFY(!Main->Worker()->Busy);
        QCOMPARE(panel(4), QString());
        QVERIFY(!panel(2).contains('('));
        const QStringList lines = messages();
        QVERIFY(lines[lines.size() - 2].endsWith("] File cancelled"));
        // How many waited is said; the worker may have taken the next file already.
        QVERIFY(lines.filter(QRegularExpression("\\] Waiting files cancelled: (19|20)$")).size() ==
                1);
        // The newest line is in sight.
        auto* view = Main->findChild<QListView*>("ListBox_Messages");
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(last)));
        QCOMPARE(lines.last(), path("big0.bin"));
        // Nothing of the cancelled file is left on show, as if it had been hashed.
        QCOMPARE(field("EditMD2"), QString());
        QCOMPARE(field("EditFile"), QString());
        QCOMPARE(field("EditFileSize"), QString());
        QCOMPARE(field("EditFileTimeModified"), QString());
    }

    // Skip abandons the file shown: the message list names it as skipped (not cancelled), the
    // log keeps it without digests, and the log viewer says why.
    void skipLogsTheFileAsSkipped() {
        writeFile(path("skipped.bin"), QByteArray(32 * 1024 * 1024, 's'));
        createMain(HashTypeBit(htMD2)); // slow enough that the file is still being read
        drop({path("skipped.bin")});
        // The window must have shown the file: Skip acts on that one only.
        QVERIFY(QTest::qWaitFor(
            [&] { return HashJob->InProgress() && Main->ActionSkip->isEnabled(); }, 10000));
        Main->ActionSkip->trigger();
        QVERIFY(QTest::qWaitFor(
            [&] { return !HashJob->Busy() && messages().join('\n').contains("File skipped"); },
            20000));
        const QStringList lines = messages();
        QVERIFY2(lines.size() >= 2 && lines[lines.size() - 2].endsWith("] File skipped"),
                 qPrintable(lines.join('\n')));
        QCOMPARE(lines.last(), path("skipped.bin"));
        QVERIFY(!lines.join('\n').contains("File cancelled"));
        QCOMPARE(HashJob->Log().Count(), 1);
        QCOMPARE(HashJob->Log().Items(0)->HashesSnapshot().Types, THashTypes(0));
        QCOMPARE(field("EditMD2"), QString());
        QCOMPARE(field("EditFile"), path("skipped.bin")); // still there to be hashed again
        QCOMPARE(FormLogViewer->Model()->CellText(0, TLogViewerModel::StatusColumn),
                 QString("Skipped"));
    }

    // Skip acts on the file the window shows. Here the worker has finished that file and
    // started the next before the window heard of it: the request must not hit the next one.
    void skipActsOnTheShownFileOnly() {
        writeFile(path("shown.txt"), "abc");
        writeFile(path("unseen.bin"), QByteArray(4 * 1024 * 1024, 'y'));
        createMain(HashTypeBit(htMD2)); // slow enough that the second file is still being read
        drop({path("shown.txt")});
        QVERIFY(waitFinished(1));
        const std::int64_t before = Main->Worker()->BytesHashed;
        // Only this thread's event loop delivers the worker's reports: without it running,
        // the window still shows the first file while the worker reads the second.
        HashJob->Submit({path("unseen.bin").toStdString()});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Main->Worker()->BytesHashed <= before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(Main->Worker()->BytesHashed > before);
        QCOMPARE(QString::fromStdString(HashJob->Log().Items(0)->FileName), path("shown.txt"));
        QCOMPARE(HashJob->Log().Count(), 1);
        HashJob->Skip();
        QVERIFY(waitFinished(2));
        const THashFile* unseen = HashJob->Log().Items(1);
        QCOMPARE(unseen->ErrorText, std::string());
        QCOMPARE(QString::fromStdString(unseen->HashesSnapshot().GetHash(htMD2)).size(), 32);
        QVERIFY(!messages().join(QLatin1Char(10)).contains("File cancelled"));
    }

    // A FIFO the user drops is read as md5sum reads it; one that no writer opens never holds
    // the window: Skip ends the wait, and the next file is hashed.
    void aDroppedFifoIsReadAndSkipEndsItsWait() {
        const QByteArray fifo = QFile::encodeName(path("waiting.fifo"));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        writeFile(path("after.txt"), "abc");
        createMain(HashTypeBit(htMD5));
        drop({path("waiting.fifo"), path("after.txt")});
        QVERIFY(QTest::qWaitFor(
            [&] {
                return HashJob->InProgress() && Main->ActionSkip->isEnabled() &&
                       field("EditFile") == path("waiting.fifo");
            },
            10000));
        Main->ActionSkip->trigger();
        QVERIFY(waitFinished(2));
        QCOMPARE(HashJob->Log().Items(0)->HashesSnapshot().Types, THashTypes(0));
        QCOMPARE(field("EditMD5"), QString("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(messages().join('\n').contains("File skipped"));
    }

    // Thousands of files that all fail (a folder of FIFOs, which a folder search never reads):
    // the window answers throughout, each failure says its path and reason in plain words,
    // and the message list keeps a bounded number of lines, the rest counted in its last one.
    void aRunWhereEveryFileFailsStaysResponsiveWithFewMessageLines() {
        constexpr int kFiles = 2500;
        QTemporaryDir tree;
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name =
                QFile::encodeName(tree.filePath(QString("f%1").arg(i, 5, 10, QChar('0'))));
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        }
        createMain(HashTypeBit(htCRC32));
        // The longest time the event loop went without running a 10 ms timer.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout,
                [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(10);
        drop({tree.path()});
        QVERIFY(waitFinished(kFiles));
        ticker.stop();
        // Generous: a loaded machine, a sanitizer; a window that fell behind took seconds.
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        const QStringList lines = messages();
        QCOMPARE(lines.size(), TMessageList::MostLines + 1);
        QVERIFY2(lines[0].endsWith("] An error has occurred."), qPrintable(lines[0]));
        QCOMPARE(lines[1], tree.filePath("f00000") + ": Not a regular file");
        QCOMPARE(Main->Messages()->Omitted(), kFiles - TMessageList::MostLines / 2);
        QCOMPARE(lines.last(), QString("%1 more messages are not shown here; View Log lists "
                                       "every file")
                                   .arg(kFiles - TMessageList::MostLines / 2));
        QVERIFY(!lines.join('\n').contains("[E"));
        QCOMPARE(Main->Messages()->ErrorCount, kFiles);
        QCOMPARE(FormLogViewer->Model()->CellText(kFiles - 1, TLogViewerModel::StatusColumn),
                 QString("Failed: Not a regular file"));
    }

    // A file manager's selection of thousands of paths, none of them there any more: the drop
    // returns at once (the paths are looked at off the window's thread), the event loop keeps
    // answering while they are named, each is named, and the message list stays bounded.
    void aDropOfThousandsOfMissingPathsDoesNotHoldTheWindow() {
        constexpr int kPaths = 10000;
        createMain(HashTypeBit(htCRC32));
        QStringList paths;
        for (int i = 0; i < kPaths; ++i)
            paths << path(QString("gone-%1").arg(i));
        // The longest the event loop went without a turn, by a timer that wants one every 5 ms.
        QElapsedTimer clock, sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this,
                [&] { longest = std::max(longest, sinceTick.restart()); });
        ticker.start(5);
        clock.start();
        sinceTick.start();
        drop(paths);
        const qint64 took = clock.elapsed();
        longest = std::max(longest, took);
        QTRY_COMPARE(Main->Messages()->WarningCount, kPaths);
        ticker.stop();
        qInfo("a drop of %d missing paths took %lld ms; the event loop waited %lld ms at most",
              kPaths, took, longest);
        // Generous: a loaded machine, a sanitizer; a window that stalled took seconds.
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QCOMPARE(Main->Messages()->Count(), TMessageList::MostLines + 1);
        QCOMPARE(messages()[1], path("gone-0"));
    }

    void statusBarHintsAndClicks() {
        createMain();
        TStatusBar* bar = statusBar();
        QTest::mouseMove(bar, QPoint(5, 5));
        QCOMPARE(panel(5), QString("View Log"));
        QCOMPARE(bar->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(bar, QPoint(40, 5));
        QCOMPARE(panel(5), QString("Toggle Messages"));
        QTest::mouseMove(bar, QPoint(150, 5)); // speed panel
        QCOMPARE(panel(5), QString());
        QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(80, 5)); // counts panel
        QVERIFY(FormLogViewer->isVisible());
        const int h = Main->height();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(Main->height(), h + 80);
    }

    void panelGeometry() {
        const std::vector<int> widths{30, 30, 70};
        QCOMPARE(PanelAtPoint(widths, 200, 23, 0, 0), 0);
        QCOMPARE(PanelAtPoint(widths, 200, 23, 30, 5), 1);
        QCOMPARE(PanelAtPoint(widths, 200, 23, 130, 5), -1); // beyond the last panel
        QCOMPARE(PanelAtPoint(widths, 200, 23, 200, 23), -1);
        QCOMPARE(PanelAtPoint({300}, 200, 23, 200, 23), 0); // right and bottom edges are inside
        QCOMPARE(PanelAtPoint(widths, 200, 23, -1, 5), -1);
        QCOMPARE(CenterRect(BoundsRect(16, 16), QRect(30, 0, 30, 23)), QPoint(37, 3));
    }

    void closeStoresSelectionAndLocation() {
        createMain();
        Main->findChild<QCheckBox*>("CheckBoxMD2")->setChecked(false);
        Main->close();
        QCOMPARE(Config.HashTypes, ClassicHashTypes() & ~HashTypeBit(htMD2));
        QVERIFY(Config.MainFormLocation.HasBounds);
        QCOMPARE(Config.MainFormLocation.Width, Main->width());
    }

    void languageMenuAsksForARestartOnlyOnChange() {
        createMain();
        QMenu* menu = Main->LanguageMenu;
        QVERIFY(!menu->actions().isEmpty());
        QAction* english = menu->actions().first();
        QCOMPARE(english->text(), QString("Original (English)"));
        Config.LanguageCode = "DEFAULT";
        english->trigger();
        QVERIFY(Script.Shown.isEmpty()); // the language in effect: nothing to say
        Config.LanguageCode = "de";
        english->trigger();
        QCOMPARE(Script.Shown.size(), 1);
        QCOMPARE(QString::fromStdString(Config.LanguageCode), QString("DEFAULT"));
        QCOMPARE(Main->ActionAddFiles->text(), QString("&Add Files")); // nothing re-translated
    }

    // A log of files from two folders: Save Log proposes relative paths over names only, and
    // the list it writes finds both files from its folder.
    void saveLogOfSeveralFoldersProposesRelativePaths() {
        QDir(Dir.path()).mkpath("sub");
        writeFile(path("top.txt"), "abc");
        writeFile(path("sub/low.txt"), "abc");
        createMain(HashTypeBit(htMD5));
        drop({path("top.txt"), path("sub/low.txt")});
        QVERIFY(waitFinished(2));
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htMD5;
        Config.SaveLogFileName = path("both.md5").toStdString();
        Config.SaveLogUseFullPath = false;
        Config.SaveLogRelativePaths = false;
        FormSaveLog = new TFormSaveLog(Main.get());
        QVERIFY(!FormSaveLog->UseRelativePaths());
        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        QVERIFY(FormSaveLog->UseRelativePaths());
        QCOMPARE(panel(5), QString("Log file saved"));
        QFile saved(path("both.md5"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY2(text.contains(QByteArray(kMD5abc) + "  top.txt") &&
                     text.contains(QByteArray(kMD5abc) + "  sub/low.txt"),
                 text.constData());
        delete FormSaveLog;
        FormSaveLog = nullptr;
    }

    // A type remembered from an earlier save that this log lacks is never written as lines
    // without digests: the dialog falls back to "Auto", and the list holds MD5, the log's.
    void saveLogNeverWritesATypeTheLogLacks() {
        writeFile(path("one.txt"), "abc");
        createMain(HashTypeBit(htMD5));
        drop({path("one.txt")});
        QVERIFY(waitFinished(1));
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htBLAKE3;
        Config.SaveLogFileName = path("log.b3").toStdString();
        Config.SaveLogUseFullPath = false;
        FormSaveLog = new TFormSaveLog(Main.get());
        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        QCOMPARE(FormSaveLog->SelectedHashType(), htNone);
        QVERIFY(!QFile::exists(path("log.b3")));
        QFile saved(path("log.sum"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().split('\n').value(1), QByteArray(kMD5abc) + "  one.txt\r");
        QCOMPARE(panel(5), QString("Log file saved"));
        delete FormSaveLog;
        FormSaveLog = nullptr;
    }

    void saveLogWritesTheChosenFile() {
        writeFile(path("one.txt"), "abc");
        writeFile(path("two.txt"), "");
        createMain(HashTypeBit(htMD5));
        drop({path("one.txt"), path("two.txt")});
        QVERIFY(waitFinished(2));
        const QString target = path("log.md5");
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htMD5;
        Config.SaveLogFileName = target.toStdString();
        Config.SaveLogUseFullPath = false;
        FormSaveLog = new TFormSaveLog(Main.get());

        Script.Answers.push_back(int(QDialog::Rejected));
        Main->ActionSaveLog->trigger();
        QVERIFY(!QFile::exists(target));

        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        QCOMPARE(panel(5), QString("Log file saved"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = saved.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, two entries, nothing after the last CR LF
        QCOMPARE(lines[1], QByteArray(kMD5abc) + "  one.txt\r");
        QCOMPARE(lines[2], QByteArray("d41d8cd98f00b204e9800998ecf8427e  two.txt\r"));

        // A target that cannot be created: the error box, and the status says so.
        delete FormSaveLog;
        Config.SaveLogFileName = path("no-such-folder/log.md5").toStdString();
        FormSaveLog = new TFormSaveLog(Main.get());
        Script.Answers.push_back(int(QDialog::Accepted));
        Script.Shown.clear();
        Main->ActionSaveLog->trigger();
        QCOMPARE(Script.Shown.size(), 1);
        QVERIFY(Script.Shown[0].startsWith("Failed to save the log:\r\n"));
        QVERIFY(Script.Shown[0].contains("No such file or directory"));
        QCOMPARE(panel(5), QString("Log file not saved"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // A relative target is refused: nothing lands in the working folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Dir.path()));
        delete FormSaveLog;
        Config.SaveLogFileName = "relative.md5";
        FormSaveLog = new TFormSaveLog(Main.get());
        Script.Answers.push_back(int(QDialog::Accepted));
        Script.Shown.clear();
        Main->ActionSaveLog->trigger();
        QDir::setCurrent(previous);
        QVERIFY(!QFile::exists(path("relative.md5")));
        QCOMPARE(Script.Shown.size(), 1);
        QVERIFY(Script.Shown[0].startsWith("The target file path must be a full path"));
        QCOMPARE(panel(5), QString("Log file not saved"));
        FormSaveLog = nullptr;
    }

    // Names relative to the list's folder and LF, as chosen in the dialog, reach the file.
    void saveLogWritesPortableNamesWithLf() {
        QVERIFY(QDir(Dir.path()).mkpath("lists/sub"));
        QVERIFY(QDir(Dir.path()).mkpath("other"));
        writeFile(path("lists/sub/one.txt"), "abc");
        writeFile(path("other/two.txt"), "");
        createMain(HashTypeBit(htMD5));
        drop({path("lists/sub/one.txt"), path("other/two.txt")});
        QVERIFY(waitFinished(2));
        const QString target = path("lists/log.md5");
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htMD5;
        Config.SaveLogFileName = target.toStdString();
        Config.SaveLogUseFullPath = true; // an older choice the relative one replaces
        Config.SaveLogRelativePaths = true;
        Config.SaveLogLineEnding = TLineEnding::LF;
        FormSaveLog = new TFormSaveLog(Main.get());
        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        QCOMPARE(panel(5), QString("Log file saved"));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY(!text.contains('\r'));
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QByteArray(kMD5abc) + "  sub/one.txt");
        QCOMPARE(lines[2], QByteArray("d41d8cd98f00b204e9800998ecf8427e  ../other/two.txt"));
        FormSaveLog = nullptr;
    }

    // A long save goes on in later turns with its progress shown, while Save Log and Clear Log
    // wait; Cancel and a failed write leave the old file byte for byte, and a finished save
    // holds what the writer gives for the same log.
    void saveLogInSlicesCancelsAndFailsWithoutHarm() {
        createMain(HashTypeBit(htMD5));
        THashFileList& log = HashJob->Log();
        const int count = 20000;
        for (int i = 0; i < count; ++i) {
            log.Add(std::make_unique<THashFile>("/logged/file " + std::to_string(i) + ".bin"));
            log.Items(i)->Hashes.SetHash(htMD5, kMD5abc);
        }
        const QString target = path("slices.md5");
        const QByteArray old = "; the list as it was\r\n";
        writeFile(target, old);
        Config.SaveLogFormat = vfSUM;
        Config.SaveLogHashType = htMD5;
        Config.SaveLogFileName = target.toStdString();
        FormSaveLog = new TFormSaveLog(Main.get());
        const auto sliceMs = TSlicedTask::SliceMs, showAfterMs = TSlicedTask::ShowAfterMs;
        TSlicedTask::SliceMs = 0; // one batch of entries per turn
        TSlicedTask::ShowAfterMs = 0;
        const auto partials = [&] {
            return QDir(Dir.path()).entryList({".slices.md5.*"}, QDir::Files | QDir::Hidden);
        };
        const auto readTarget = [&] {
            QFile f(target);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        auto* progress = Main->findChild<QProgressDialog*>("ProgressSaveLog");
        QVERIFY(progress && progress->isVisible());
        QVERIFY(!progress->isModal()); // a modal one would run the event loop inside setValue
        QVERIFY(!Main->ActionSaveLog->isEnabled());
        QVERIFY(!Main->ActionClearLog->isEnabled());
        Main->ActionClearLog->trigger();
        QCOMPARE(log.Count(), count); // the log stays as the writer found it
        QCOMPARE(readTarget(), old);
        QVERIFY(progress->value() > 0 && progress->value() < count);
        progress->findChild<QPushButton*>()->click();
        QCOMPARE(panel(5), QString("Log file not saved"));
        QVERIFY(Script.Shown.isEmpty());
        QCOMPARE(readTarget(), old);
        QVERIFY(partials().isEmpty());
        QVERIFY(Main->ActionSaveLog->isEnabled() && Main->ActionClearLog->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        QTRY_COMPARE(panel(5), QString("Log file saved"));
        progress = Main->findChild<QProgressDialog*>("ProgressSaveLog");
        QVERIFY(!progress || !progress->isVisible());
        TVerificationWriter writer;
        writer.Format = vfSUM;
        writer.HashType = htMD5;
        int cursor = 0;
        writer.OnNextFile = [&](const THashFile*& entry) {
            return cursor < log.Count() ? (entry = log.Items(cursor++), true) : false;
        };
        std::ostringstream expected;
        writer.WriteToStream(expected);
        const QByteArray saved = readTarget();
        const std::string text = expected.str();
        QVERIFY(saved.startsWith("# Generated by Sumora ("));
        QCOMPARE(saved.mid(saved.indexOf("\r\n")),
                 QByteArray::fromStdString(text.substr(text.find("\r\n"))));
        QVERIFY(partials().isEmpty());

        // The file size limit makes the system refuse a write part-way, as a full disk would.
        rlimit limits{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limits), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = limits;
        limited.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        const bool failed = QTest::qWaitFor([&] { return !Script.Shown.isEmpty(); }, 20000);
        setrlimit(RLIMIT_FSIZE, &limits);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(failed);
        QCOMPARE(Script.Shown.size(), 1);
        QVERIFY(Script.Shown[0].startsWith("Failed to save the log:\r\nUnable to write file"));
        QVERIFY(Script.Shown[0].contains("File too large"));
        QCOMPARE(panel(5), QString("Log file not saved"));
        QCOMPARE(readTarget(), saved);
        QVERIFY(partials().isEmpty());

        // The log emptied under a save by another way than Clear Log: the save stops before
        // it reads an entry that is gone.
        Script.Shown.clear();
        Script.Answers.push_back(int(QDialog::Accepted));
        Main->ActionSaveLog->trigger();
        QVERIFY(!Main->ActionSaveLog->isEnabled());
        QVERIFY(HashJob->ClearLog());
        QCOMPARE(panel(5), QString("Log file not saved"));
        QVERIFY(Main->ActionSaveLog->isEnabled());
        QTest::qWait(50); // no slice runs after the end
        QVERIFY(Script.Shown.isEmpty());
        QCOMPARE(readTarget(), saved);
        QVERIFY(partials().isEmpty());
        TSlicedTask::SliceMs = sliceMs;
        TSlicedTask::ShowAfterMs = showAfterMs;
        FormSaveLog = nullptr;
    }

    void menuCommandsOpenTheirWindows() {
        createMain();
        FormText = new TFormText(Main.get());
        FormSettings = new TFormSettings(Main.get());
        FormAbout = new TFormAbout(Main.get());
        Main->ActionTextHash->trigger();
        QVERIFY(FormText->isVisible());
        Main->ActionAbout->trigger();
        QVERIFY(FormAbout->isVisible());
        Main->ActionViewLog->trigger();
        QVERIFY(FormLogViewer->isVisible());
        Script.Answers.push_back(int(QDialog::Rejected));
        Main->ActionSettings->trigger(); // modal: answered through the seam
        QVERIFY(Script.Answers.empty());
        FormText = nullptr;
        FormSettings = nullptr;
        FormAbout = nullptr;
    }

    void documentsAreOpenedFromTheProgramFolder() {
        createMain();
        Script.Shown.clear();
        Main->ActionHistory->trigger(); // no History.txt beside the test program
        Main->ActionCopyrights->trigger();
        const QString folder = QString::fromStdString(ProgramFolder());
        QCOMPARE(Script.Shown,
                 (QStringList{"Could not open the following path:\r\n\r\n" + folder + "History.txt",
                              "Could not open the following path:\r\n\r\n" + folder +
                                  "Copyrights.txt"}));
    }

    void windowTextsAreTranslated() {
        QTemporaryDir dir;
        const QString po = dir.filePath("sumora.de.po");
        writeFile(
            po,
            "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
            "#: tformmain.actionaddfiles.caption\nmsgid \"Add Files\"\nmsgstr \"Dateien "
            "hinzufügen\"\n\n"
            "#: TFORMMAIN:SB_COPYCRC32:HINT\nmsgid \"Copy to clipboard\"\nmsgstr \"In die "
            "Zwischenablage\"\n\n"
            "#: tformmain.caption\nmsgid \"Sumora\"\nmsgstr \"Sumora (de)\"\n\n"
            "#: tformmain.labelfilesize.caption\nmsgid \"File size:\"\nmsgstr \"Dateigröße:\"\n\n"
            "#: fmain.sstatusfinished\nmsgid \"Finished\"\nmsgstr \"Fertig\"\n");
        UseCatalogue(po.toStdString());
        createMain();
        ReleaseTranslator();
        QCOMPARE(Main->ActionAddFiles->text(), QString("Dateien hinzufügen"));
        QCOMPARE(Main->windowTitle(), QString("Sumora (de)"));
        QCOMPARE(Main->findChild<QLabel*>("LabelFileSize")->text(), QString("Dateigröße:"));
        QCOMPARE(Main->findChild<QToolButton*>("SB_CopyCRC32")->statusTip(),
                 QString("In die Zwischenablage (CRC32)"));
        // Only the keyed row: the MD5 row's hint has no entry of its own, but the English text
        // is found as a source text.
        QCOMPARE(Main->findChild<QToolButton*>("SB_CopyMD5")->statusTip(),
                 QString("In die Zwischenablage (MD5)"));
        QCOMPARE(QString::fromStdString(FindResourceString("fmain.sstatusfinished")->Text()),
                 QString("Fertig"));
        ResetResourceStrings();
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"

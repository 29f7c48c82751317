/*
 * Builds the main window and joins it to the hash job. Paths to hash, whether dropped, typed,
 * picked in a dialog or given on the command line, pass through AddPaths to THashJob::Submit; the
 * results come back as signals connected in ConnectJob, which write messages and status texts at
 * once but leave digests and progress to ScheduleDisplay, which limits how often they are drawn.
 * The constructor makes actions first, then the menus and controls that use them, then translates,
 * then connects the job. Whether the messages show is not stored anywhere: it follows from the
 * height left over for their panel, so showing or hiding them means resizing the window.
 */
#include "ui/fMain.h"

#include "config/CommandLine.h"
#include "config/Config.h"
#include "engine/SumoraList.h"
#include "export/ChecksumFile.h"
#include "export/SidecarList.h"
#include "export/uVerificationFile.h"
#include "i18n/Languages.h"
#include "pipeline/AbsolutePath.h"
#include "pipeline/DisplayText.h"
#include "pipeline/uFunctions.h"
#include "pipeline/uThreads.h"
#include "session/HashJob.h"
#include "session/LogSave.h"
#include "session/SidecarLookup.h"
#include "texts/ResourceStrings.h"
#include "ui/Dialogs.h"
#include "ui/FormLocationQt.h"
#include "ui/FormTranslator.h"
#include "ui/Forms.h"
#include "ui/Images.h"
#include "ui/OpenPath.h"
#include "ui/PathEntry.h"
#include "ui/StatusBar.h"
#include "ui/fAbout.h"
#include "ui/fCompare.h"
#include "ui/fCompareFiles.h"
#include "ui/fGuide.h"
#include "ui/fLogViewer.h"
#include "ui/fSaveLog.h"
#include "ui/fSettings.h"
#include "ui/fText.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

// FormatText gets the values for the placeholders as a list of strings, also where the text has
// %d, as in sClearLogQuestion. A changed text has to keep as many placeholders as its caller
// passes values.
SUMORA_RESOURCESTRING(sStatusFinished, "fmain.sstatusfinished", "Finished");
SUMORA_RESOURCESTRING(sStatusError, "fmain.sstatuserror", "Error");
SUMORA_RESOURCESTRING(sStatusCancelled, "fmain.sstatuscancelled", "Cancelled");
SUMORA_RESOURCESTRING(sStatusWorking, "fmain.sstatusworking", "Working...");
SUMORA_RESOURCESTRING(sStatusLogCleared, "fmain.sstatuslogcleared", "Log cleared");
SUMORA_RESOURCESTRING(sClearLogQuestion, "fmain.sclearlogquestion",
                      "Clear the log of %d files? This cannot be undone.");
SUMORA_RESOURCESTRING(sStatusMessagesCleared, "fmain.sstatusmessagescleared", "Messages cleared");
SUMORA_RESOURCESTRING(sErrorOccurred, "fmain.serroroccurred", "An error has occurred.");
// Not a whole sentence: HandleHashCopyClick puts the name of the hash type and a space before it.
SUMORA_RESOURCESTRING(sHashCoppied, "fmain.shashcoppied", "copied");
SUMORA_RESOURCESTRING(sTextHashed, "fmain.stexthashed", "Text hashed");
SUMORA_RESOURCESTRING(sFileNotFound, "fmain.sfilenotfound", "File not found");
SUMORA_RESOURCESTRING(sFileCancelled, "fmain.sfilecancelled", "File cancelled");
SUMORA_RESOURCESTRING(sFileSkipped, "fmain.sfileskipped", "File skipped");
SUMORA_RESOURCESTRING(sWaitingCancelled, "fmain.swaitingcancelled", "Waiting files cancelled: %s");
SUMORA_RESOURCESTRING(sHashesOfFilesDontMatch, "fmain.shashesoffilesdontmatch",
                      "Hashes of files do not match");
SUMORA_RESOURCESTRING(sLogFileSaved, "fmain.slogfilesaved", "Log file saved");
// Ends in a colon because LogSaveFinished puts the reason on the next line of the same dialog.
SUMORA_RESOURCESTRING(sFailedToSaveLog, "fmain.sfailedtosavelog", "Failed to save the log:");
SUMORA_RESOURCESTRING(sFolderNotListed, "fmain.sfoldernotlisted", "Folder could not be listed: %s");
SUMORA_RESOURCESTRING(sTimeLeft, "fmain.stimeleft", "%s left");
SUMORA_RESOURCESTRING(sRunSummary, "fmain.srunsummary", "%s in %s, %s");
SUMORA_RESOURCESTRING(sSlowType, "fmain.sslowtype", "%s takes %s of the %s left.");
SUMORA_RESOURCESTRING(sUntickType, "fmain.sunticktype", "Untick %s");
SUMORA_RESOURCESTRING(sLogFileNotSaved, "fmain.slogfilenotsaved", "Log file not saved");
SUMORA_RESOURCESTRING(sVerifyDialogTitle, "fmain.sverifydialogtitle", "Verify checksum files");
SUMORA_RESOURCESTRING(sNoListBeside, "fmain.snolistbeside", "No list found beside %s");
SUMORA_RESOURCESTRING(sChecksumFilesFilter, "fmain.schecksumfilesfilter", "Checksum files");
SUMORA_RESOURCESTRING(sAllFilesFilter, "fmain.sallfilesfilter", "All files");
SUMORA_RESOURCESTRING(sDigestFieldName, "fmain.sdigestfieldname", "%s digest");
SUMORA_RESOURCESTRING(sCaptionAddFiles, "fmain.scaptionaddfiles", "Files");
SUMORA_RESOURCESTRING(sCaptionAddFolder, "fmain.scaptionaddfolder", "Folder");
SUMORA_RESOURCESTRING(sCaptionHashText, "fmain.scaptionhashtext", "Text");
SUMORA_RESOURCESTRING(sCaptionViewLog, "fmain.scaptionviewlog", "Log");
SUMORA_RESOURCESTRING(sCaptionSaveLog, "fmain.scaptionsavelog", "Save");
SUMORA_RESOURCESTRING(sCaptionVerify, "fmain.scaptionverify", "Verify");
SUMORA_RESOURCESTRING(sCaptionSkip, "fmain.scaptionskip", "Skip");
SUMORA_RESOURCESTRING(sCaptionCancel, "fmain.scaptioncancel", "Cancel");

// A bare file name: the Help action finds its place through DataPath when it is triggered.
const char* const TFormMain::UserGuideFile = "UserGuide.md";
const char* const TFormMain::ForumAddress = ""; // no forum yet: the menu item stays hidden

namespace {

QString tr8(const TResourceString& s) {
    return QString::fromStdString(s.Text());
}
// Paths are kept as the bytes of the file system and turned into QString only for showing. A name
// whose bytes are not valid in the local encoding may not survive the way to text and back, which
// is why PathEditBytes is kept beside the text of the path field.
QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string toPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string durationText(int seconds) {
    // 3725 seconds give h = 1, m = 62 % 60 = 2 and s = 5, so "1:02:05"; 65 seconds give h = 0 and
    // "1:05".
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    // Roomy enough for the largest int: 2147483647 seconds make "596523:14:07", 12 characters and
    // the final zero.
    char text[32];
    if (h > 0)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
    else
        std::snprintf(text, sizeof text, "%d:%02d", m, s);
    return text;
}

// The parent owns the action, and CreateActions later finds it again as a child of the window. A
// negative image means no icon, and an empty shortcut leaves the action without one. The hint is a
// status tip, so it arrives in event() as a StatusTip event.
QAction* makeAction(QObject* parent, const char* name, const char* caption, const char* hint,
                    int image, const QKeySequence& shortcut = {}) {
    auto* a = new QAction(parent);
    a->setObjectName(QLatin1String(name));
    a->setText(QString::fromUtf8(caption));
    a->setStatusTip(QString::fromUtf8(hint));
    if (image >= 0)
        a->setIcon(Images::Icon(image));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace

// The arguments only wait in Arguments here; they are parsed when the AfterShowEvent posted by the
// first showEvent arrives. FJob is set in the initialiser list because the controls made below can
// already reach it, through SelectionChanged and PushHashTypes.
TFormMain::TFormMain(THashJob& job, const std::vector<std::string>& arguments, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments), FJob(&job) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Sumora"));
    setWindowIcon(Images::AppIcon());
    setAcceptDrops(true);

    CreateActions();
    CreateMenus();
    CreateControls();
    TranslateForm(this, "TFormMain");
    // Read after TranslateForm, so it holds the translated text. HashData may put another
    // placeholder in the field, and OnFileShown brings this one back.
    DropHint = PathEdit->placeholderText();

    // Hints go to the status bar only: no pop-up tooltips anywhere in the program.
    QApplication::instance()->installEventFilter(this);
    // The hints of icon-only buttons name them for a screen reader too.
    for (THashType t = htFirst; t <= htLast; ++t) {
        // Added after the translation, which would otherwise work on hints that already carry the
        // type's name. As the name is appended, this must run once only for each button.
        const QString name = QString::fromStdString(" (" + HashTypeName(t) + ")");
        const THashTypeRow& row = Grid->Row(t);
        for (QToolButton* b : {row.SelectButton, row.CopyButton, row.CompareButton}) {
            b->setStatusTip(b->statusTip() + name);
            b->setAccessibleName(b->statusTip());
        }
        row.Edit->setAccessibleName(
            QString::fromStdString(FormatText(sDigestFieldName.Text(), {HashTypeName(t)})));
    }
    RehashButton->setAccessibleName(ActionRehashFile->statusTip());

    // -1 stands for "nothing to show": ShowProgress turns it into an empty bar, and ShowSpeed
    // falls back to RunSummary, which is still empty.
    ShowProgress(-1);
    ShowSpeed(-1);
    Grid->SetShown(Config.ShownHashTypes);
    SetSelectedHashTypes(Config.HashTypes);
    ApplySettings(true);

    // The listener captures this, so the returned number is kept and the destructor unsubscribes
    // with it; a setting changed after that must not reach a destroyed window. Settings other than
    // these three do not concern the window.
    SettingsListener = Config.Subscribe([this](TSettingKey key) {
        if (key == TSettingKey::UpperCaseHash || key == TSettingKey::ToolbarCaptions)
            ApplySettings(false);
        if (key == TSettingKey::ShownHashTypes)
            ShowRows(Config.ShownHashTypes);
    });

    StatusBar->Follow(FJob, FMessages);
    ConnectJob();
    ListChooser = new TSidecarLookup(this);
    connect(ListChooser, &TSidecarLookup::ListsChosen, this,
            [this](const TSidecarLookup::TListChoice& choice) {
                // One lookup can bring both kinds of result: the paths without a list are reported
                // first, then the lists found are verified. With no list found at all,
                // VerifyChecksumFiles returns at once and the warnings are all that happens.
                for (const std::string& path : choice.WithoutList)
                    AddMessage(mkWarning,
                               QString::fromStdString(FormatText(sNoListBeside, {path})));
                VerifyChecksumFiles(choice.Lists);
            });
    // Makes sure the job has the ticks, whether or not setting them above raised SelectionChanged.
    PushHashTypes();
    UpdateFileCounts();
    UpdateActions();

    // Comes after TranslateForm, so the language items made here are not among the texts it goes
    // through.
    BuildLanguageMenu();
}

// Runs before the child widgets are destroyed: the settings listener goes first, then the file
// view stops following its file while it still exists.
TFormMain::~TFormMain() {
    Config.Unsubscribe(SettingsListener);
    FileView->Follow(nullptr);
}

// The result may be null, and ShowSlowType and SummariseRun check for it.
TSumoraThread* TFormMain::Worker() const {
    return FJob->Worker();
}

void TFormMain::CreateActions() {
    ActionAddFiles = makeAction(this, "ActionAddFiles", "&Add Files", "Add Files", Images::AddFiles,
                                QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionAddFolder = makeAction(this, "ActionAddFolder", "Add F&older", "Add Folder",
                                 Images::AddFolder, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    ActionTextHash = makeAction(this, "ActionTextHash", "Hash &Text", "Hash Text", Images::HashText,
                                QKeySequence(Qt::CTRL | Qt::Key_T));
    ActionSettings = makeAction(this, "ActionSettings", "&Settings", "", Images::Settings);
    ActionExit = makeAction(this, "ActionExit", "E&xit", "", -1);
    // Has no caption because it appears as the picture button beside the path field, not in a
    // menu; the constructor takes the button's accessible name from the hint.
    ActionRehashFile =
        makeAction(this, "ActionRehashFile", "", "Rehash current file", Images::Rehash);
    ActionViewLog = makeAction(this, "ActionViewLog", "&View Log", "View Log", Images::ViewLog,
                               QKeySequence(Qt::CTRL | Qt::Key_L));
    ActionSaveLog = makeAction(this, "ActionSaveLog", "&Save Log", "", Images::SaveLog,
                               QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionClearLog = makeAction(this, "ActionClearLog", "&Clear Log", "", Images::ClearLog);
    ActionToggleMessages = makeAction(this, "ActionToggleMessages", "&Toggle Messages",
                                      "Toggle Messages", Images::ToggleMessages);
    ActionCopyMessages = makeAction(this, "ActionCopyMessages", "C&opy Messages", "", -1);
    ActionClearMessages = makeAction(this, "ActionClearMessages", "Clear &Messages", "", -1);
    ActionSkip = makeAction(this, "ActionSkip", "&Skip", "Skip current file", Images::Skip);
    ActionCancel = makeAction(this, "ActionCancel", "&Cancel", "Cancel all files", Images::Cancel);
    ActionSelectAll = makeAction(this, "ActionSelectAll", "Select &All", "", Images::SelectAll,
                                 QKeySequence(Qt::CTRL | Qt::Key_Equal));
    ActionSelectNone = makeAction(this, "ActionSelectNone", "Select &None", "", Images::SelectNone,
                                  QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ActionHashTypes = makeAction(this, "ActionHashTypes", "&Digest Types...",
                                 "Choose the digest types shown", -1);
    ActionCompareToNextFile =
        makeAction(this, "ActionCompareToNextFile", "Compare to next &file (Hold SHIFT)", "", -1);
    ActionCompareNextTwoFiles = makeAction(this, "ActionCompareNextTwoFiles",
                                           "Compare next &two files (Hold CTRL)", "", -1);
    // These two are marks for files to come rather than commands, so they have no handler. The
    // user or CheckModifierKeys sets them, and CompareWithPrevious reads and clears them when a
    // file is done.
    ActionCompareToNextFile->setCheckable(true);
    ActionCompareNextTwoFiles->setCheckable(true);
    ActionExportToClipboard =
        makeAction(this, "ActionExportToClipboard", "&Export file info to clipboard", "", -1,
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    ActionHelp = makeAction(this, "ActionHelp", "&User Guide", "", -1, QKeySequence(Qt::Key_F1));
    ActionForum = makeAction(this, "ActionForum", "&Forum (online)", "", -1);
    ActionHistory = makeAction(this, "ActionHistory", "Version &History", "", -1);
    ActionCopyrights = makeAction(this, "ActionCopyrights", "&Copyrights", "", -1);
    ActionAbout =
        makeAction(this, "ActionAbout", "&About", "", -1, QKeySequence(Qt::SHIFT | Qt::Key_F1));
    // Ctrl+Shift+V: V for verify; Ctrl+V alone stays the path field's paste.
    ActionVerifyChecksumFile =
        makeAction(this, "ActionVerifyChecksumFile", "&Verify Checksum File...",
                   "Verify Checksum File", -1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    {
        // Two sizes go into one icon, so neither the 32 pixel toolbar nor the smaller menu has to
        // scale the other's picture.
        QIcon icon(Images::GoodPicture(16));
        icon.addPixmap(Images::GoodPicture(32));
        ActionVerifyChecksumFile->setIcon(icon);
    }
    // Ctrl with the key beside "0" on many keyboards also gives "+"; accept both.
    ActionSelectAll->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});

    // The handlers take no argument; Qt drops the checked flag that triggered carries.
    const auto on = [this](QAction* a, void (TFormMain::*handler)()) {
        connect(a, &QAction::triggered, this, handler);
    };
    on(ActionAddFiles, &TFormMain::ActionAddFilesExecute);
    on(ActionAddFolder, &TFormMain::ActionAddFolderExecute);
    on(ActionRehashFile, &TFormMain::ActionRehashFileExecute);
    on(ActionSkip, &TFormMain::ActionSkipExecute);
    on(ActionCancel, &TFormMain::ActionCancelExecute);
    on(ActionClearLog, &TFormMain::ActionClearLogExecute);
    on(ActionToggleMessages, &TFormMain::ActionToggleMessagesExecute);
    on(ActionCopyMessages, &TFormMain::ActionCopyMessagesExecute);
    on(ActionClearMessages, &TFormMain::ActionClearMessagesExecute);
    on(ActionExportToClipboard, &TFormMain::ActionExportToClipboardExecute);
    on(ActionSaveLog, &TFormMain::ActionSaveLogExecute);
    on(ActionVerifyChecksumFile, &TFormMain::ActionVerifyChecksumFileExecute);
    // Goes through close() rather than quitting directly, so closeEvent stores the window's place
    // and the ticks.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    // Ticks the rows shown, not every type there is, so no hidden type is computed unseen.
    connect(ActionSelectAll, &QAction::triggered, this,
            [this] { SetSelectedHashTypes(Grid->Shown()); });
    connect(ActionSelectNone, &QAction::triggered, this, [this] { SetSelectedHashTypes(0); });
    connect(ActionHashTypes, &QAction::triggered, this, [] { ChooseHashTypes(); });
    // The form pointers are read when the action is triggered, not when it is connected, so these
    // windows may be made after the main window.
    connect(ActionViewLog, &QAction::triggered, this, [] { ShowNonModal(FormLogViewer); });
    connect(ActionAbout, &QAction::triggered, this, [] { ShowNonModal(FormAbout); });
    connect(ActionTextHash, &QAction::triggered, this, [] { ShowNonModal(FormText); });
    // The settings dialog stores and applies what it changes itself; its result is not needed.
    connect(ActionSettings, &QAction::triggered, this, [] {
        if (FormSettings)
            Dialogs::Exec(FormSettings);
    });
    // The user guide is shipped beside the program, so help works without a network.
    connect(ActionHelp, &QAction::triggered, this, [this] {
        // The guide window is made on first use and then kept, as a child of this window. The file
        // is loaded anew each time, and the window is brought up only if that worked.
        const QString guide = fromPath(DataPath(UserGuideFile));
        if (!Guide)
            Guide = new TFormGuide(this);
        if (Guide->Load(guide))
            ShowNonModal(Guide);
        else
            ShowOpenPathError(this, guide);
    });
    ActionForum->setVisible(*ForumAddress != '\0');
    connect(ActionForum, &QAction::triggered, this,
            [this] { OpenPath(this, QString::fromLatin1(ForumAddress)); });
    connect(ActionHistory, &QAction::triggered, this,
            [this] { OpenPath(this, fromPath(DataPath("History.txt"))); });
    connect(ActionCopyrights, &QAction::triggered, this,
            [this] { OpenPath(this, fromPath(DataPath("Copyrights.txt"))); });
    // Runs before CreateMenus, so the actions that menus bring along themselves are not in the
    // list.
    for (QAction* a : findChildren<QAction*>())
        addAction(a); // shortcuts work wherever the focus is in the window
}

void TFormMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // A null in the list makes a separator. The menus take the same QAction objects as the
    // toolbar, so enabling, disabling or ticking an action shows in both places.
    auto menu = [bar](const char* name, const char* caption,
                      std::initializer_list<QAction*> items) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QLatin1String(name));
        for (QAction* a : items) {
            if (a)
                m->addAction(a);
            else
                m->addSeparator();
        }
        return m;
    };
    menu("MI_File", "&File",
         {ActionAddFiles, ActionAddFolder, nullptr, ActionVerifyChecksumFile, nullptr,
          ActionTextHash, nullptr, ActionSettings, nullptr, ActionExit});
    menu("MI_Log", "&Log",
         {ActionViewLog, ActionSaveLog, ActionClearLog, nullptr, ActionToggleMessages,
          ActionCopyMessages, ActionClearMessages});
    menu("MI_Options", "&Options",
         {ActionSkip, ActionCancel, nullptr, ActionSelectAll, ActionSelectNone, ActionHashTypes,
          nullptr, ActionCompareToNextFile, ActionCompareNextTwoFiles, nullptr,
          ActionExportToClipboard});
    // Left empty here; BuildLanguageMenu fills it at the end of the constructor.
    LanguageMenu = menu("MI_Language", "L&anguage", {});
    menu("MI_Help", "&Help",
         {ActionHelp, ActionForum, nullptr, ActionHistory, ActionCopyrights, ActionAbout});
}

void TFormMain::BuildLanguageMenu() {
    // Choosing a language takes effect at the next start; only the setting changes now.
    Languages.OnSelect = [this](const std::string& code) {
        // The setting is stored before any message is shown, so the choice already holds while the
        // dialog is open.
        std::string setting = Config.LanguageCode;
        const std::string message = Languages.SelectLanguage(setting, code);
        Config.SetLanguageCode(setting);
        if (!message.empty())
            Dialogs::Message(this, Dialogs::TMessageKind::Information,
                             QString::fromStdString(message));
    };
    Languages.Scan(LanguagesFolder(), FlagsFolder());
    auto* group = new QActionGroup(LanguageMenu);
    // Lets the group have no marked item, and lets a click on the marked one clear it. The
    // triggered handler below puts the right mark back in either case.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const TLanguageMenuItem& item : Languages.BuildMenu()) {
        if (item.Separator) {
            LanguageMenu->addSeparator();
            continue;
        }
        QAction* a = LanguageMenu->addAction(QString::fromStdString(item.Caption));
        a->setCheckable(true);
        a->setChecked(item.Checked);
        a->setActionGroup(group);
        if (!item.FlagFile.empty())
            a->setIcon(QIcon(QString::fromStdString(item.FlagFile)));
        // Remembers whether this was the language in effect when the menu was built; the click
        // handler restores the marks from it.
        a->setData(item.Checked);
        // The tag is captured by value, because the item belongs to a list that is gone when the
        // loop ends.
        connect(a, &QAction::triggered, this, [tag = item.Tag, group] {
            // A click only chooses the language of the next start: the mark stays on the
            // language in effect.
            for (QAction* other : group->actions())
                other->setChecked(other->data().toBool());
            Languages.ItemClick(tag);
        });
    }
}

// Stacks the client area from top to bottom: path row, file view, progress bar, slow type line,
// messages, status bar. CollapsedHeight counts on the messages panel being directly above the
// status bar, and SetMessagesVisible on that panel alone taking the spare height.
void TFormMain::CreateControls() {
    MainToolBar = new QToolBar(this);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    MainToolBar->setIconSize(QSize(32, 32));
    // Without this a right click would fall through to the main window, whose standard menu can
    // hide the toolbar.
    MainToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    // Captions under the icons, one word each, so the toolbar stays narrow in every language.
    const std::tuple<QAction*, const char*, const TResourceString*> buttons[] = {
        {ActionAddFiles, "TB_AddFiles", &sCaptionAddFiles},
        {ActionAddFolder, "TB_AddFolder", &sCaptionAddFolder},
        {ActionTextHash, "TB_HashText", &sCaptionHashText},
        {nullptr, nullptr, nullptr},
        {ActionViewLog, "TB_ViewLog", &sCaptionViewLog},
        {ActionSaveLog, "TB_SaveLog", &sCaptionSaveLog},
        {ActionVerifyChecksumFile, "TB_Verify", &sCaptionVerify},
        {nullptr, nullptr, nullptr},
        {ActionSkip, "TB_Skip", &sCaptionSkip},
        {ActionCancel, "TB_Cancel", &sCaptionCancel}};
    for (auto [action, name, caption] : buttons) {
        if (!action) {
            MainToolBar->addSeparator();
            continue;
        }
        // The icon text is what the toolbar button shows; the menu item keeps the longer text of
        // the action.
        action->setIconText(tr8(*caption));
        MainToolBar->addAction(action);
        // The button exists only once the action has been added, so its name cannot be set any
        // earlier.
        QWidget* b = MainToolBar->widgetForAction(action);
        b->setObjectName(QLatin1String(name));
        // The action itself has no hint, so the button gets one of its own; otherwise the icon
        // alone would have to explain itself.
        if (action == ActionSaveLog)
            b->setStatusTip(QStringLiteral("Save Log"));
    }

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The path field is there from the start and holds the focus, so a path can be typed (or
    // Enter pressed for the file dialog) at once; the drop hint is its placeholder.
    auto* pathRow = new QWidget(central);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(16, 8, 16, 8);
    pathLayout->setSpacing(2);
    PathEdit = new QLineEdit(pathRow);
    PathEdit->setObjectName(QStringLiteral("EditFile"));
    PathEdit->setPlaceholderText(QStringLiteral("Drag and drop your files and folders"));
    PathEdit->setStatusTip(
        QStringLiteral("Hold SHIFT to compare to next or CTRL to compare two files"));
    PathEdit->installEventFilter(this);
    PathEdit->setFocus();
    RehashButton = NewPictureButton(pathRow);
    RehashButton->setObjectName(QStringLiteral("SB_Rehash"));
    RehashButton->setDefaultAction(ActionRehashFile);
    pathLayout->addWidget(PathEdit);
    pathLayout->addWidget(RehashButton);
    pathRow->setFixedHeight(48);
    layout->addWidget(pathRow);

    auto* hashTypesMenu = new QMenu(this);
    hashTypesMenu->setObjectName(QStringLiteral("PopupMenu_HashTypes"));
    hashTypesMenu->addActions({ActionSelectAll, ActionSelectNone});
    hashTypesMenu->addSeparator();
    hashTypesMenu->addAction(ActionHashTypes);
    FileView = new TFileView(hashTypesMenu, central);
    // The field's text and PathEditBytes must change together, since ActionRehashFileExecute
    // passes both to PathOfField. The placeholder is set back because HashData may have left the
    // name of its source there.
    FileView->OnFileShown = [this](const THashFile& file) {
        PathEdit->setText(fromPath(file.FileName));
        PathEdit->setPlaceholderText(DropHint);
        PathEditBytes = file.FileName;
    };
    // The verdict becomes the message and the path a line beneath it, the same pattern as for the
    // other messages about a file.
    FileView->OnListMismatch = [this](const THashFile& file, const QString& verdict) {
        AddMessage(mkError, verdict);
        AddMessageLine(fromPath(file.FileName));
    };
    Grid = FileView->Grid();
    // The one way ticks reach the job after start-up, whether the user clicks a box, an action
    // sets them or the slow type button clears one.
    connect(Grid, &THashGrid::SelectionChanged, this, [this] { PushHashTypes(); });
    connect(Grid, &THashGrid::CopyRequested, this, &TFormMain::HandleHashCopyClick);
    connect(Grid, &THashGrid::CompareRequested, this, &TFormMain::HandleHashCompareClick);
    layout->addWidget(FileView);

    ProgressBar = new QProgressBar(central);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    // ShowSpeed turns the text on when there is a time left or a summary to show.
    ProgressBar->setTextVisible(false);
    auto* progressBox = new QWidget(central);
    auto* progressMargins = new QVBoxLayout(progressBox);
    progressMargins->setContentsMargins(16, 6, 16, 10);
    progressMargins->addWidget(ProgressBar);
    layout->addWidget(progressBox);

    // Shown while one ticked type takes most of a long file's time (ShowSlowType).
    SlowTypePanel = new QWidget(central);
    SlowTypePanel->setObjectName(QStringLiteral("Panel_SlowType"));
    auto* slow = new QHBoxLayout(SlowTypePanel);
    slow->setContentsMargins(16, 0, 16, 8);
    SlowTypeLabel = new QLabel(SlowTypePanel);
    SlowTypeLabel->setObjectName(QStringLiteral("Label_SlowType"));
    SlowTypeLabel->setWordWrap(true);
    UntickSlowTypeButton = new QPushButton(SlowTypePanel);
    UntickSlowTypeButton->setObjectName(QStringLiteral("BB_UntickSlowType"));
    UntickSlowTypeButton->setAutoDefault(false);
    slow->addWidget(SlowTypeLabel, 1);
    slow->addWidget(UntickSlowTypeButton);
    // A fixed height makes the panel take just its size hint, which is the amount ShowSlowType
    // adds to the window.
    SlowTypePanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    SlowTypePanel->hide();
    // ShowSlowType sets SlowType before it shows the panel, so a type is known whenever this
    // button can be clicked. Clearing its bit raises SelectionChanged, which passes the new ticks
    // to the job.
    connect(UntickSlowTypeButton, &QPushButton::clicked, this, [this] {
        // The file being read keeps its types; the next ones go without it.
        Grid->SetSelected(Grid->Selected() & ~HashTypeBit(SlowType));
        HideSlowType();
    });
    layout->addWidget(SlowTypePanel);

    // Every change of the window's height lands here, so growing or shrinking the window by
    // 80 pixels shows or hides the messages and moves nothing else.
    MessagesPanel = new QWidget(central);
    MessagesPanel->setObjectName(QStringLiteral("Panel_Messages"));
    MessagesPanel->setMinimumHeight(0);
    // Ignored makes the layout disregard the list's size hint, so together with the minimum of 0
    // the panel can be squeezed to no height at all.
    MessagesPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* messages = new QVBoxLayout(MessagesPanel);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(0);
    auto* border = new QFrame(MessagesPanel);
    border->setObjectName(QStringLiteral("Bevel_Border"));
    border->setFrameShape(QFrame::HLine);
    border->setFrameShadow(QFrame::Sunken);
    FMessages = new TMessageList(this);
    MessagesView = new TMessageView(MessagesPanel);
    MessagesView->setObjectName(QStringLiteral("ListBox_Messages"));
    MessagesView->setModel(FMessages);
    MessagesView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* messagesMenu = new QMenu(this);
    messagesMenu->setObjectName(QStringLiteral("PopupMenu_Messages"));
    messagesMenu->addActions({ActionCopyMessages, ActionClearMessages});
    connect(MessagesView, &QWidget::customContextMenuRequested, this,
            [this, messagesMenu](const QPoint& p) {
                messagesMenu->popup(MessagesView->mapToGlobal(p));
            });
    messages->addWidget(border);
    messages->addWidget(MessagesView);
    layout->addWidget(MessagesPanel, 1);

    StatusBar = new TStatusBar(central);
    connect(StatusBar, &TStatusBar::PanelClicked, this, &TFormMain::StatusBarClick);
    connect(StatusBar, &TStatusBar::MouseMoved, this, &TFormMain::StatusBarMouseMove);
    layout->addWidget(StatusBar);

    progressBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only a starting size: the first showEvent replaces the height with CollapsedHeight and may
    // widen the window.
    resize(449, 560);
}

// ---- Start-up, shutdown and events ----------------------------------------------------------

bool TFormMain::event(QEvent* e) {
    // Compared as int because AfterShowEvent is an event number of this window's own, not one of
    // the names in QEvent::Type.
    switch (int(e->type())) {
    case AfterShowEvent:
        // Done from the event queue rather than in showEvent, because paths can bring messages,
        // and those resize the window that showEvent is still measuring.
        ProcessCommandLine();
        return true;
    case QEvent::StatusTip:
        // The hint of whatever the mouse is over, routed to panel 5.
        SetCurrentHint(static_cast<QStatusTipEvent*>(e)->tip());
        // Handled here in full; QMainWindow would look for a QStatusBar, while this window has a
        // status bar widget of its own.
        return true;
    default:
        return QMainWindow::event(e);
    }
}

void TFormMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Windows get a show event again after being hidden, but the measuring, the stored place and
    // the command line are for the first one only.
    if (Shown)
        return;
    Shown = true;
    // CollapsedHeight reads the position of the messages panel, which is right only after the
    // layout has placed everything.
    centralWidget()->layout()->activate();
    resize(width(), CollapsedHeight());
    // With the messages at no height this is the smallest useful size; ShowRows later moves the
    // minimum height along with the rows.
    setMinimumSize(width(), CollapsedHeight());
    // Opens wide enough for a SHA256 digest whole; the fields grow with the window for longer.
    // A narrow window may hold the fields below their width, so it is measured again. It
    // grows no wider than the screen (a small one at a large scale factor).
    for (int i = 0; i < 3; ++i) {
        // The frame is counted, as the whole window has to fit. With 1024 pixels available and a
        // frame of 900, room is 124; if the fields lack 200, the window grows by 124, and in the
        // next round room is 0 and the loop ends.
        const int room = screen()->availableGeometry().width() - frameGeometry().width();
        const int missing = std::min(Grid->FieldShortfall(64), room);
        if (missing <= 0)
            break;
        resize(width() + missing, height());
        layout()->activate();
        centralWidget()->layout()->activate();
    }
    // Forced, so that the height is set even though the panel already counts as hidden.
    SetMessagesVisible(false, true);
    // The stored place comes after the measuring, so it has the last word over the sizes worked
    // out above.
    ApplyAndFit(Config.MainFormLocation, this);
    // Posted, not sent: it is delivered when control is back in the event loop. Qt deletes the
    // event afterwards.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(AfterShowEvent)));
}

void TFormMain::closeEvent(QCloseEvent* e) {
    // Closing never asks and never waits: a file in progress is abandoned.
    TFormLocation location = Config.MainFormLocation;
    // Works on a copy of the stored location, which goes back through the setter rather than being
    // changed in place.
    Capture(location, this);
    Config.SetMainFormLocation(location);
    // The constructor reads these ticks back at the next start.
    Config.SetHashTypes(GetSelectedHashTypes());
    LogSave.reset(); // a save under way leaves the target as it was
    e->accept();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* e) {
    // Any URL is let in here; whether it names a path is decided on the drop, which is not
    // accepted when PathsFromUrls finds none.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* e) {
    const std::vector<std::string> paths = PathsFromUrls(e->mimeData()->urls());
    if (paths.empty())
        return;
    e->acceptProposedAction();
    // Uses the keys of the drop itself, and before AddPaths, so the compare marks are set before
    // the first of the files can end.
    CheckModifierKeys(e->modifiers());
    AddPaths(paths);
}

// Installed on the application, so the events of all its objects pass through here, not just this
// window's; returning true swallows an event for its receiver. Anything added should test cheaply
// and let the rest through.
bool TFormMain::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ToolTip)
        return true; // hints appear in the status bar only, never as pop-ups
    // Enter works as the button beside the field does, which opens the file dialog when the field
    // is blank, and Escape skips the current file. Both are swallowed; other keys go on to the
    // field.
    if (watched == PathEdit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ActionRehashFile->trigger();
            return true;
        }
        if (key == Qt::Key_Escape) {
            ActionSkip->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- Actions and their enabled state --------------------------------------------------------

void TFormMain::ActionSkipUpdate() {
    // Needs a file in the worker, as there is nothing to skip while the job only walks folders.
    ActionSkip->setEnabled(FJob && FJob->WorkerBusy());
}
// Cancel also stops a folder walk, so it stays enabled while one goes on.
void TFormMain::ActionCancelUpdate() {
    ActionCancel->setEnabled(FJob && (FJob->WorkerBusy() || FJob->Busy()));
}
void TFormMain::ActionClearLogUpdate() {
    // The worker fills records of the log and a save reads them, so clearing has to wait until
    // both are finished.
    ActionClearLog->setEnabled(!(FJob && (FJob->WorkerBusy() || FJob->Busy())) && !LogSave);
}

// Called wherever one of the conditions may have changed: when the job turns busy or idle, after
// each delivery, and when a save starts or ends.
void TFormMain::UpdateActions() {
    ActionSkipUpdate();
    ActionCancelUpdate();
    ActionClearLogUpdate();
    ActionSaveLog->setEnabled(!LogSave);
}

void TFormMain::ActionSkipExecute() {
    ActionSkipUpdate(); // the worker may have turned idle since the last update
    if (ActionSkip->isEnabled())
        FJob->Skip();
}

void TFormMain::ActionCancelExecute() {
    ActionCancelUpdate();
    if (!ActionCancel->isEnabled())
        return;
    // Every run ends: a verification's too, which hears of it from the job.
    const int waiting = FJob->Waiting();
    // The number of waiting files was taken before this call, as the message tells how many the
    // cancel removed from the queue.
    FJob->Cancel();
    if (waiting > 0)
        AddMessage(mkWarning, QString::fromStdString(
                                  FormatText(sWaitingCancelled.Text(), {std::to_string(waiting)})));
}

void TFormMain::ActionClearLogExecute() {
    // Checked again on execution, since the job may have started work since the last update.
    // Exactly ClearLogAskAbove files still go without a question; one more brings it up.
    ActionClearLogUpdate();
    if (!ActionClearLog->isEnabled())
        return;
    // Clearing cannot be undone: more than the log viewer shows at once is asked about first.
    if (const int count = FJob->Log().Count();
        count > ClearLogAskAbove &&
        !Dialogs::Ask(this, QString::fromStdString(
                                FormatText(sClearLogQuestion.Text(), {std::to_string(count)}))))
        return;
    FJob->ClearLog(); // the log viewer follows the job
    UpdateFileCounts();
    SetStatusText(tr8(sStatusLogCleared));
}

// ---- Hash-type selection ----------------------------------------------------------------------

THashTypes TFormMain::GetSelectedHashTypes() const {
    return Grid->Selected();
}

void TFormMain::SetSelectedHashTypes(THashTypes types) {
    Grid->SetSelected(types); // pushed through SelectionChanged
}

void TFormMain::ShowRows(THashTypes types) {
    const int before = Grid->sizeHint().height();
    // A row added is meant to be computed: it comes ticked, for the next file.
    const THashTypes added = types & AllHashTypes() & ~Grid->Shown();
    // The types added were worked out before this call, while Shown() still gave the old rows.
    // With rows 0011 shown and 0110 asked for, added is 0100, and only that type is newly ticked.
    Grid->SetShown(types);
    if (added != 0)
        SetSelectedHashTypes(GetSelectedHashTypes() | added);
    if (!Shown)
        return; // the first showing measures the window as it is then
    // Drops the cached size hint, so the next line measures the new rows and not the old ones.
    Grid->layout()->invalidate();
    // Negative when rows went away. If the grid's hint goes from 300 to 330, delta is 30 and both
    // the minimum height and the window grow by 30, so the messages keep their height.
    const int delta = Grid->sizeHint().height() - before;
    const int target = height() + delta; // taken first: a larger minimum grows the window
    // Set before the resize, because a window cannot shrink below its minimum. A maximised or
    // full-screen window takes the new minimum only and keeps its size.
    setMinimumHeight(minimumHeight() + delta);
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        resize(width(), target);
}

void TFormMain::PushHashTypes() {
    FJob->SetHashTypes(GetSelectedHashTypes());
}

void TFormMain::ApplySettings(bool initial) {
    // The style comes first, as the toolbar's size hint below depends on it. The minimum width is
    // only ever raised here: turning the captions off leaves it as it was.
    MainToolBar->setToolButtonStyle(Config.ToolbarCaptions ? Qt::ToolButtonTextUnderIcon
                                                           : Qt::ToolButtonIconOnly);
    // The window is at least as wide as its toolbar, captions or not: no button goes behind
    // the toolbar's extension arrow.
    if (const int toolbar = MainToolBar->sizeHint().width(); toolbar > minimumWidth()) {
        setMinimumWidth(toolbar);
        if (width() < toolbar)
            resize(toolbar, height());
    }
    // At start-up there is no digest on display whose letter case could change.
    if (!initial)
        FileView->Recase(Config.UpperCaseHash);
}

// ---- Adding paths -----------------------------------------------------------------------------

void TFormMain::AddPaths(const std::vector<std::string>& paths) {
    // Relative paths are resolved here, before the job sees them. Submit's run number is kept in
    // LastOwnRun, by which FileStarted tells this window's files from those of a verification. A
    // start without paths comes through here too, with an empty list.
    std::vector<std::string> full;
    for (const std::string& p : paths)
        full.push_back(AbsolutePath(p));
    RunSummary.clear(); // new work: the last run's figures go
    // With the summary just emptied, -1 removes the text from the progress bar.
    ShowSpeed(-1);
    // The job looks at the paths in the background, walks folders there, and names the paths
    // that are gone (PathsMissing).
    LastOwnRun = FJob->Submit(full);
    UpdateFileCounts();
}

void TFormMain::ReportMissing(const std::vector<THashJob::TMissing>& gone) {
    if (gone.empty())
        return;
    // A selection of thousands of paths that are gone: the lines go in first, and the list is
    // shown and scrolled once, not once a path.
    const QString notFound = tr8(sFileNotFound);
    for (const THashJob::TMissing& missing : gone) {
        FMessages->Add(mkWarning, notFound);
        FMessages->AddLine(fromPath(missing.Path));
    }
    // The panel gets its height first, so that scrolling to the bottom works with the view as it
    // will be seen.
    SetMessagesVisible(true, false);
    MessagesView->scrollToBottom();
}

void TFormMain::ProcessCommandLine() {
    // Keys held while the program starts count as well, as they do for a drop.
    CheckModifierKeys(QGuiApplication::queryKeyboardModifiers());
    OpenCommandLinePaths(Arguments);
}

void TFormMain::OpenCommandLinePaths(const std::vector<std::string>& arguments) {
    // Splits the arguments in two: paths to hash go to the job at once, while the files to verify
    // go to the list lookup, which answers through ListsChosen.
    const TCommandLine line = ParseCommandLine(arguments);
    AddPaths(line.Paths);
    if (!line.VerifyFiles.empty())
        ListChooser->ChecksumListsFor(line.VerifyFiles);
}

void TFormMain::VerifyChecksumFiles(const std::vector<std::string>& files) {
    // OnVerify is set from outside; until then a request to verify does nothing. An empty list
    // comes from a dismissed file dialog or a lookup that found no list.
    if (files.empty() || !OnVerify)
        return;
    OnVerify(files);
    // The callback may have given the job work, which changes what can be skipped, cancelled or
    // cleared.
    UpdateActions();
}

void TFormMain::ActionVerifyChecksumFileExecute() {
    // Qt separates the filters of a file dialog with two semicolons, and the patterns of one
    // filter with spaces inside its brackets.
    const QString filter = tr8(sChecksumFilesFilter) + QStringLiteral(" (") +
                           QString::fromStdString(ChecksumFilePatterns()) +
                           QStringLiteral(" *.txt);;") + tr8(sAllFilesFilter) +
                           QStringLiteral(" (*)");
    VerifyChecksumFiles(
        PathsFromUrls(Dialogs::GetOpenFileUrls(this, tr8(sVerifyDialogTitle), filter)));
}

// Only sets marks and never clears one, so a mark chosen in the menu outlives an addition made
// without keys. With both keys held, both marks are set.
void TFormMain::CheckModifierKeys(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier)
        ActionCompareToNextFile->setChecked(true);
    if (modifiers & Qt::ControlModifier)
        ActionCompareNextTwoFiles->setChecked(true);
}

void TFormMain::ActionAddFilesExecute() {
    const std::vector<std::string> files = PathsFromUrls(
        Dialogs::GetOpenFileUrls(this, QStringLiteral("Add files"),
                                 QStringLiteral("All files (*);;Executables (*.exe *.dll)")));
    if (files.empty())
        return;
    // Read after the dialog has closed, so the keys held while confirming count. A dismissed
    // dialog has already returned above and leaves the marks alone.
    CheckModifierKeys(QGuiApplication::queryKeyboardModifiers());
    AddPaths(files);
}

void TFormMain::ActionAddFolderExecute() {
    const std::vector<std::string> folders =
        PathsFromUrls(Dialogs::GetExistingDirectoryUrls(this, QStringLiteral("Add folders")));
    if (!folders.empty())
        AddPaths(folders);
}

void TFormMain::ActionRehashFileExecute() {
    // A field with nothing but blanks or control characters counts as empty and leads to the file
    // dialog instead.
    if (TrimControlAndSpace(PathEdit->text()).isEmpty()) {
        ActionAddFiles->trigger();
        return;
    }
    CheckModifierKeys(QGuiApplication::queryKeyboardModifiers());
    // The bytes the field was filled from go along with its text, because the text alone may not
    // lead back to the same file name.
    const std::string path = PathOfField(PathEdit->text(), PathEditBytes);
    // What is shown belongs to the file before: it goes, whether the path names a file or not.
    FileView->Follow(nullptr);
    // Follows the release of the file above, so no followed file is left that could fill the
    // fields again.
    FileView->Clear();
    AddPaths({path});
}

// ---- Status bar, progress, speed and messages -------------------------------------------------

void TFormMain::UpdateFileCounts() {
    StatusBar->RefreshCounts();
}

void TFormMain::SetStatusText(const QString& text) {
    StatusBar->SetHint(text);
}

void TFormMain::SetCurrentHint(const QString& hint) {
    // Compared with the last hint, not with the text on display: while the mouse stays on the same
    // control, a status such as "Finished" is not overwritten by a repeated hint.
    if (hint == CurrentHint)
        return;
    CurrentHint = hint;
    SetStatusText(hint);
}

// The status bar shows the percentage and the speed itself; the progress bar is the window's.
void TFormMain::ShowProgress(int percent) {
    // -1, meaning no progress, becomes 0.
    ProgressBar->setValue(std::max(percent, 0));
}

void TFormMain::ShowSpeed(int secondsLeft) {
    // The time left for a long file is the progress bar's text, and after a run what it read,
    // in how long and how fast: the speed panel empties once the worker rests. "%" is special
    // there.
    QString text = RunSummary;
    // 75 seconds give "1:15 left", and 0 still counts as a time. A negative value means there is
    // no estimate, so the summary of the last run stays as the text.
    if (secondsLeft >= 0)
        text = QString::fromStdString(FormatText(sTimeLeft.Text(), {durationText(secondsLeft)}));
    ProgressBar->setFormat(text.replace(QLatin1Char('%'), QLatin1String("%%")));
    ProgressBar->setTextVisible(!text.isEmpty());
}

void TFormMain::ShowSlowType(int secondsLeft) {
    // Only for files hashed with the ticks, which the button changes; a verification reads
    // the types its lists need.
    TSumoraThread* worker = Worker();
    // Filled in by CostliestType. It stays 0 when there is nothing to ask about, and the line is
    // then hidden.
    double share = 0;
    // Looks only at types that the worker is computing and that are still ticked, so a type
    // unticked a moment ago is not offered again while the current file goes on with it.
    const THashType costliest =
        secondsLeft >= 0 && CurrentRunIsOwn && worker
            ? TSumoraList::CostliestType(worker->HashTypes.load() & Grid->Selected(),
                                         worker->Threads, share)
            : htNone;
    // The type's part of the time left: with 600 seconds left and a share of 0.7 it is 420, shown
    // as "7:00 of the 10:00 left".
    const int taken = int(std::lround(secondsLeft * share));
    // A type ticked alone is the whole work, not a part that could be left out.
    const bool alone = costliest != htNone && (Grid->Selected() & ~HashTypeBit(costliest)) == 0;
    // The line appears only when leaving out the type would really help: it must take at least
    // half of the time left, and at least SlowTypeSeconds of it.
    if (costliest == htNone || alone || share < 0.5 || taken < SlowTypeSeconds) {
        HideSlowType();
        return;
    }
    // Stored before the panel is shown, for the button's handler.
    SlowType = costliest;
    const std::string name = HashTypeName(costliest);
    SlowTypeLabel->setText(QString::fromStdString(
        FormatText(sSlowType.Text(), {name, durationText(taken), durationText(secondsLeft)})));
    UntickSlowTypeButton->setText(QString::fromStdString(FormatText(sUntickType.Text(), {name})));
    // Later speed reports only renew the two texts; going on would make the window grow once for
    // each report.
    if (SlowTypePanel->isVisibleTo(this))
        return;
    SlowTypePanel->show();
    // The line takes its room from the messages; with those hidden, the window grows by it
    // rather than squeeze the rows, and shrinks back when it goes.
    const bool normal =
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (normal && !MessagesVisible()) {
        // The growth is remembered so that HideSlowType takes back exactly this amount. It stays 0
        // when the messages gave the room or the window could not grow.
        SlowTypeGrowth = SlowTypePanel->sizeHint().height();
        resize(width(), height() + SlowTypeGrowth);
    }
}

void TFormMain::HideSlowType() {
    // isVisibleTo asks about the panel's own state, so the answer is right even while the window
    // itself is hidden. The early return makes it cheap to call this for every file started and
    // every report.
    if (!SlowTypePanel->isVisibleTo(this))
        return;
    SlowTypePanel->hide();
    if (SlowTypeGrowth > 0)
        resize(width(), height() - SlowTypeGrowth);
    SlowTypeGrowth = 0;
}

void TFormMain::SummariseRun(bool busy) {
    TSumoraThread* worker = Worker();
    if (!worker)
        return;
    // The worker's late reports may make the job busy once more after a run, for nothing
    // read: the figures of the last run that read something stay until new paths come.
    if (busy) {
        // BytesHashed goes on counting from run to run, so the amount at the start is kept and
        // subtracted at the end.
        RunStartBytes = worker->BytesHashed;
        RunClock.start();
    } else if (const std::int64_t bytes = worker->BytesHashed - RunStartBytes;
               RunClock.isValid() && bytes > 0) {
        // At least 1 ms, so the speed is never divided by zero. The time is rounded up to whole
        // seconds while the speed uses the exact one: 3,000,000 bytes in 1500 ms show as 0:02 at
        // 2,000,000 bytes a second.
        const std::int64_t ms = std::max<std::int64_t>(RunClock.elapsed(), 1);
        RunSummary = QString::fromStdString(
            FormatText(sRunSummary.Text(), {SizeToText(bytes), durationText(int((ms + 999) / 1000)),
                                            SpeedToText(double(bytes) * 1000.0 / double(ms))}));
    }
    ShowSpeed(-1);
}

void TFormMain::AddMessage(TMessageKind kind, const QString& text) {
    FMessages->Add(kind, text); // the summary icon follows through StateChanged
    // Not forced: a panel already open keeps its height, and a maximised window is not resized.
    SetMessagesVisible(true, false);
    MessagesView->scrollToBottom();
}

// Adds detail such as a path to the message before it, so it has to follow its AddMessage
// directly.
void TFormMain::AddMessageLine(const QString& text) {
    FMessages->AddLine(text);
    SetMessagesVisible(true, false);
    MessagesView->scrollToBottom();
}

bool TFormMain::MessagesVisible() const {
    // A few leftover pixels show no usable line, so up to 10 count as hidden. Being measured, the
    // answer is also right after the user has dragged the window's edge.
    return MessagesPanel->height() > 10;
}

int TFormMain::CollapsedHeight() const {
    // The client height at which the messages area has no height at all.
    return MessagesPanel->mapTo(this, QPoint(0, 0)).y() + StatusBar->height();
}

void TFormMain::SetMessagesVisible(bool show, bool force) {
    // The size of a maximised, minimised or full-screen window is not this code's to set.
    const bool normal =
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    if (!force && (show == MessagesVisible() || !normal))
        return;
    // Measured from the collapsed height, not the present one: if that is 424, showing gives 504
    // and hiding gives 424, whatever height the user had dragged the window to.
    int height = CollapsedHeight();
    if (show && !MessagesVisible())
        height += 80;
    resize(width(), height);
    // Apply the new height at once, so that a second call sees the area as it now is.
    if (QLayout* l = centralWidget()->layout())
        l->setGeometry(centralWidget()->rect());
}

void TFormMain::ActionToggleMessagesExecute() {
    SetMessagesVisible(!MessagesVisible(), false);
}

void TFormMain::ActionCopyMessagesExecute() {
    QApplication::clipboard()->setText(FMessages->AllText());
}

void TFormMain::ActionClearMessagesExecute() {
    FMessages->Clear();
    // With no line left the panel has nothing to show, so its height is given back.
    SetMessagesVisible(false, false);
    SetStatusText(tr8(sStatusMessagesCleared));
}

void TFormMain::StatusBarClick(int panel) {
    if (panel == TStatusBar::Busy || panel == TStatusBar::Counts)
        ShowNonModal(FormLogViewer);
    else if (panel == TStatusBar::Messages)
        ActionToggleMessages->trigger();
}

void TFormMain::StatusBarMouseMove(int x, int y) {
    const int p = StatusBar->PanelAtPoint(x, y);
    // Counts on the clickable panels being numbered in a row from Busy to Counts, with Messages
    // between them; a panel inserted there would turn clickable in looks only, unless
    // StatusBarClick handles it too.
    if (p >= TStatusBar::Busy && p <= TStatusBar::Counts) {
        StatusBar->setCursor(Qt::PointingHandCursor);
        SetCurrentHint(p == TStatusBar::Messages ? ActionToggleMessages->statusTip()
                                                 : ActionViewLog->statusTip());
    } else {
        StatusBar->setCursor(Qt::ArrowCursor);
        SetCurrentHint(QString());
    }
}

// ---- The hash job's events ----------------------------------------------------------------

void TFormMain::ConnectJob() {
    THashJob* job = FJob;
    // Attached before the connections below: Qt calls directly connected slots in the order they
    // were connected, so the file view hears of an event before this window's handlers do.
    FileView->Attach(job);
    FileView->OnCancelledCleared = [this] {
        PathEdit->clear();
        PathEditBytes.clear();
    };
    DisplayTimer = new QTimer(this);
    // Fires once for each start; ScheduleDisplay starts it again when a later event needs drawing.
    DisplayTimer->setSingleShot(true);
    connect(DisplayTimer, &QTimer::timeout, this, &TFormMain::RefreshDisplay);
    // A file's events only mark what the display lacks; it is drawn once per delivery.
    connect(job, &THashJob::FileStarted, this, [this](THashFile*, THashJob::TRunId run) {
        // Remembered for ShowSlowType, which offers to untick a type only for files hashed with
        // the ticks of this window.
        CurrentRunIsOwn = run == LastOwnRun;
        // The line spoke of the time left for the file before.
        HideSlowType();
        SetStatusText(tr8(sStatusWorking));
    });
    connect(job, &THashJob::FileEnded, this,
            [this](THashFile* file, THashJob::TRunId, THashJob::TFileEnd how) {
                switch (how) {
                case THashJob::TFileEnd::Done:
                    // A compare shows its window over a display that already holds the
                    // digests.
                    if (ActionCompareToNextFile->isChecked() ||
                        ActionCompareNextTwoFiles->isChecked()) {
                        RefreshDisplay();
                        // Reached only for files that ended with digests, so a failed or skipped
                        // file does not use up a compare mark.
                        CompareWithPrevious(file);
                    }
                    break;
                case THashJob::TFileEnd::Failed: // WorkerMessage said why
                    break;
                case THashJob::TFileEnd::Skipped:
                case THashJob::TFileEnd::Cancelled:
                    SetStatusText(tr8(sStatusCancelled));
                    AddMessage(mkWarning, tr8(how == THashJob::TFileEnd::Skipped ? sFileSkipped
                                                                                 : sFileCancelled));
                    AddMessageLine(fromPath(file->FileName));
                    break;
                }
            });
    connect(job, &THashJob::WorkerMessage, this, [this](const QString& text) {
        SetStatusText(tr8(sStatusError));
        AddMessage(mkError, tr8(sErrorOccurred));
        AddMessageLine(text);
    });
    connect(job, &THashJob::TypesUnavailable, this,
            [this](const QString& text) { AddMessage(mkWarning, text); });
    connect(job, &THashJob::FolderError, this,
            [this](const QString& folder, const QString& reason) {
                // The text takes the reason for its placeholder; the folder itself follows on a
                // line of its own.
                AddMessage(mkWarning, QString::fromStdString(FormatText(sFolderNotListed.Text(),
                                                                        {reason.toStdString()})));
                AddMessageLine(folder);
            });
    connect(job, &THashJob::PathsMissing, this, &TFormMain::ReportMissing);
    connect(job, &THashJob::BusyChanged, this, [this](bool busy) {
        SummariseRun(busy);
        if (!busy)
            HideSlowType();
        UpdateActions();
        SetStatusText(tr8(busy ? sStatusWorking : sStatusFinished));
    });
    connect(job, &THashJob::Cancelled, this, [this] { SetStatusText(tr8(sStatusCancelled)); });
    connect(job, &THashJob::Progress, this, [this](std::int64_t done, std::int64_t expected) {
        // Only noted here. RefreshDisplay puts the latest value on the bar, so values that arrive
        // between two draws are simply passed over.
        PendingPercent = THashJob::Percent(done, expected);
        ScheduleDisplay();
    });
    connect(job, &THashJob::Speed, this, [this](std::int64_t, int secondsLeft) {
        ShowSpeed(secondsLeft);
        ShowSlowType(secondsLeft);
    });
    connect(job, &THashJob::CountsChanged, this, [this] { UpdateFileCounts(); });
    connect(job, &THashJob::LogCleared, this, [this] {
        if (LogSave) // its entries are gone
            LogSave->Cancel();
    });
    connect(job, &THashJob::Flushed, this, [this] {
        ScheduleDisplay();
        UpdateActions(); // the worker may have turned busy while the job already was
    });
}

void TFormMain::ScheduleDisplay() {
    // Before the first draw the clock is not valid, and the time is then taken as a full interval,
    // so the first draw happens at once.
    const qint64 since = LastDisplay.isValid() ? LastDisplay.elapsed() : DisplayInterval;
    // An idle job is drawn without delay, since no later event might come to show its final state.
    if (!FJob->Busy() || since >= DisplayInterval) {
        // A draw still waiting is covered by the one made now.
        DisplayTimer->stop();
        RefreshDisplay();
    } else if (!DisplayTimer->isActive()) {
        // Waits for the rest of the interval: if that were 100 ms and the last draw 30 ms ago, 70
        // ms. A timer already running is left alone, as restarting it with each event would put
        // off the draw as long as events keep coming.
        DisplayTimer->start(int(DisplayInterval - since));
    }
}

void TFormMain::RefreshDisplay() {
    FileView->Refresh();
    ShowProgress(PendingPercent);
    // Restarted after the drawing, so the interval is a pause between draws even when one of them
    // takes long.
    LastDisplay.restart();
}

void TFormMain::HandleHashCopyClick(THashType t) {
    QLineEdit* e = Grid->Row(t).Edit;
    // The selection shows the user which digest was taken; the clipboard gets the field's text, in
    // the letter case shown.
    e->selectAll();
    QApplication::clipboard()->setText(e->text());
    SetStatusText(QString::fromStdString(HashTypeName(t) + " " + sHashCoppied.Text()));
}

void TFormMain::HandleHashCompareClick(THashType t) {
    if (!FormCompare)
        return;
    // Filled before SetCompare, so the compare window already holds all the digests shown when it
    // is told which type was clicked.
    Grid->FillHashList(FormCompare->HashList);
    FormCompare->SetCompare(t, Grid->Text(t));
}

void TFormMain::CompareWithPrevious(THashFile* file) {
    // This test must come before the one for two files. With Ctrl, file A finds only the second
    // mark, which turns into the first; file B then finds the first mark and is compared with A.
    // In the other order A would be compared at once with the file before it.
    if (ActionCompareToNextFile->isChecked()) {
        // Without an earlier file in the log the mark stays set, and the next file done tries
        // again.
        if (THashFile* previous = FJob->Log().Previous(file)) {
            // Cleared before the compare window comes up, so a file that ends while it is open is
            // not compared on the same mark.
            ActionCompareToNextFile->setChecked(false);
            const bool match = FormCompareFiles && FormCompareFiles->Compare(*file, *previous);
            if (!match) {
                AddMessage(mkWarning, tr8(sHashesOfFilesDontMatch));
                AddMessageLine(fromPath(file->FileName));
                AddMessageLine(fromPath(previous->FileName));
            }
        }
    }
    if (ActionCompareNextTwoFiles->isChecked()) {
        ActionCompareNextTwoFiles->setChecked(false);
        ActionCompareToNextFile->setChecked(true);
    }
}

void TFormMain::HashData(const QByteArray& bytes, const QString& source) {
    // The last file's path would name digests that are not its own.
    FileView->Follow(nullptr);
    // Text is hashed right here in the calling thread and not through the job, so it gets no
    // record in the log. The path field is emptied along with the view, text and bytes together.
    FileView->Clear();
    PathEdit->clear();
    PathEditBytes.clear();
    // The field is empty now, so its placeholder can name where the bytes came from; without a
    // source the usual drop hint returns.
    PathEdit->setPlaceholderText(source.isEmpty() ? DropHint : source);
    // The view only borrows the bytes, which stay alive because HashBytes is finished before this
    // call returns.
    FileView->ShowHashes(HashBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                   GetSelectedHashTypes()));
    SetStatusText(tr8(sTextHashed));
}

QRect TFormMain::RowsArea() const {
    return QRect(Grid->mapToGlobal(QPoint(0, 0)), Grid->size());
}

QString TFormMain::ExportText() const {
    // Lines end in CR LF on every platform. The path comes first, then each fact as its label, a
    // space and its value, then one line for each digest in the order of the types.
    const QString eol = QStringLiteral("\r\n");
    QString text = PathEdit->text() + eol;
    for (auto [label, field] : FileView->Facts())
        text += label->text() + QLatin1Char(' ') + field->text() + eol;
    // Going through a THashList lets the loop leave out the types that have no digest, rather than
    // write lines with a name and no value.
    THashList shown;
    Grid->FillHashList(shown);
    for (THashType t = htFirst; t <= htLast; ++t)
        if (shown.Has(t))
            text += QString::fromStdString(HashTypeName(t) + ": " + shown.GetHash(t)) + eol;
    return text;
}

void TFormMain::ActionExportToClipboardExecute() {
    QApplication::clipboard()->setText(ExportText());
}

// ---- Saving the log -----------------------------------------------------------------------

void TFormMain::ActionSaveLogExecute() {
    // One save at a time: LogSave is set from here until LogSaveFinished gives it up.
    if (!FormSaveLog || LogSave)
        return;
    // autoTypes collects the union of the files' first types, while held starts full and is
    // narrowed to the types that all files with digests share. Files with 0110 and 0011 leave held
    // at 0010; a log without any digests leaves it full.
    THashTypes autoTypes = 0, held = AllHashTypes();
    const THashFileList& log = FJob->Log();
    // Empty until the first finished file is seen, which keeps "no folder yet" apart from a name
    // without any folder, whose view is empty too.
    std::optional<std::string_view> folder;
    bool severalFolders = false;
    for (int i = 0; i < log.Count(); ++i)
        if (const THashFile* f = log.Items(i); !f->InProgress()) {
            const std::string_view name = f->FileName;
            // Keeps the slash: "/a/b.txt" gives "/a/". Without a slash rfind returns npos, adding
            // 1 wraps it to 0, and the folder is empty.
            const std::string_view own = name.substr(0, name.rfind('/') + 1);
            if (!folder)
                folder = own;
            else if (own != *folder)
                severalFolders = true;
            autoTypes |= HashTypeBit(f->Hashes.FirstType());
            // A file that failed has no digest of any type, and keeps its line as it is.
            if (const THashTypes types = f->Hashes.Types & AllHashTypes(); types != 0)
                held &= types;
        }
    // The mask drops any collected bit that is not the bit of a hash type.
    FormSaveLog->SetAutoTypes(autoTypes & AllHashTypes());
    FormSaveLog->SetHeldTypes(held);
    FormSaveLog->SetSeveralFolders(severalFolders);
    if (Dialogs::Exec(FormSaveLog) != QDialog::Accepted)
        return;
    // Looked at after the dialog was accepted but before a writer or a save exists, so stopping
    // here leaves nothing to undo.
    const QString problem = FormSaveLog->TargetProblem();
    if (!problem.isEmpty()) {
        SetStatusText(tr8(sLogFileNotSaved));
        Dialogs::Message(this, Dialogs::TMessageKind::Warning, problem);
        return;
    }
    // The choices are copied out of the dialog now, so the save running on later does not depend
    // on what the dialog holds by then.
    TVerificationWriter writer;
    writer.HashType = FormSaveLog->SelectedHashType();
    writer.Format = FormSaveLog->SelectedFormat();
    writer.UseFullPath = FormSaveLog->UseFullPath();
    // Relative paths count from the folder of the saved file itself, so the list keeps matching
    // when it is moved together with its files.
    if (FormSaveLog->UseRelativePaths())
        writer.RelativeTo = FolderOfPath(toPath(FormSaveLog->TargetPath()));
    writer.LineEnds = FormSaveLog->LineEnds();
    try {
        // Entries the worker still fills are read through their snapshot by the writer.
        LogSave = std::make_unique<TLogSave>(writer, toPath(FormSaveLog->TargetPath()), log);
    } catch (const std::exception& e) {
        // If the constructor threw, LogSave was never assigned; LogSaveFinished allows for that
        // and reports the failure like one that happens during the save.
        LogSaveFinished(int(TSlicedTask::TEnd::Failed), QString::fromStdString(e.what()));
        return;
    }
    FollowLogSave(LogSave.get(), this, FormSaveLog->windowTitle());
    // Connected before Start, so even a save that ends at once is reported.
    connect(LogSave.get(), &TSlicedTask::Finished, this,
            [this](TSlicedTask::TEnd end, const QString& failure) {
                LogSaveFinished(int(end), failure);
            });
    UpdateActions(); // no second save, and the log stays as it is until this one ends
    LogSave->Start();
}

// Takes the outcome as an int, cast from TSlicedTask::TEnd by its callers and cast back below.
void TFormMain::LogSaveFinished(int outcome, const QString& failure) {
    if (LogSave)
        LogSave.release()->deleteLater(); // it is still on the stack that reports
    // Must come after LogSave has been released, because the save and clear actions stay disabled
    // as long as it is set.
    UpdateActions();
    const auto how = TSlicedTask::TEnd(outcome);
    SetStatusText(tr8(how == TSlicedTask::TEnd::Done ? sLogFileSaved : sLogFileNotSaved));
    // Only a failure gets a dialog; a save that was cancelled leaves just its line in the status
    // bar. The dialog comes last, when the actions and the status are already up to date.
    if (how == TSlicedTask::TEnd::Failed)
        Dialogs::Message(this, Dialogs::TMessageKind::Error,
                         tr8(sFailedToSaveLog) + QLatin1String("\r\n") + failure);
}

#pragma once

#include "HashResults.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TFormVerify;
class THashJob;
class TStatusBar;
class TSumoraThread;

// The controls of one hash type's row.
struct THashTypeRow {
    QLineEdit* Edit = nullptr;
    QCheckBox* CheckBox = nullptr;
    QToolButton* CopyButton = nullptr;
    QToolButton* CompareButton = nullptr;
    QToolButton* SelectButton = nullptr;
};

enum TMessageKind { mkPlain = 0, mkInfo = 1, mkWarning = 2, mkError = 3 };

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window, starts its hash job (idle) and takes the selection from the settings.
    // arguments: the program's command-line arguments, added as paths once the window shows.
    explicit TFormMain(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    static constexpr int AfterShowEvent = 1025; // posted to itself once shown

    void ApplySettings(bool initial);
    void HashData(const QByteArray& bytes);
    THashTypes GetSelectedHashTypes() const;
    void SetSelectedHashTypes(THashTypes types);

    // Job control and progress.
    void AddPath(const QString& path, bool updateCounts);
    void AddPaths(const QStringList& paths);
    void ProcessCommandLine();
    // Paths as a command line or a later start gives them: those after "--verify" are
    // checksum files to verify, the others are added.
    void OpenCommandLinePaths(const QStringList& paths);
    static constexpr const char* kVerifyOption = "--verify";

    // The verification window, which borrows the job. While it runs, paths added here wait
    // and the ticked hash types stay away from the job; both reach it when it ends.
    void FollowVerification(TFormVerify* verification);
    void VerifyChecksumFiles(const QStringList& files);
    void CheckModifierKeys(Qt::KeyboardModifiers modifiers);
    void HideHintPanels();
    void UpdateFileCounts();
    void SetStatusText(const QString& text);
    void ShowProgress(int percent);
    // secondsLeft: the time left for the current file, shown when not negative.
    void ShowSpeed(std::int64_t bytesPerSecond, int secondsLeft = -1);
    void AddMessage(TMessageKind kind, const QString& text);
    void AddMessageLine(const QString& text);
    void SetMessagesVisible(bool show, bool force);
    bool MessagesVisible() const;
    void RepaintStatusBar();

    // Results display.
    void ClearFileInfo();
    void ShowFileProperties(const TFileProperties& p);
    void ShowHashes(const THashList& list);
    void RecaseHashFields(bool upper);
    void FillHashList(THashList& list) const;
    void CompareWithPrevious(THashFile* file);
    QString ExportText() const;

    // The collapsed height: the messages area at zero height.
    int CollapsedHeight() const;

    // The hashing of queued files, with the hash log.
    THashJob* Job() const { return FJob.get(); }
    TSumoraThread* Worker() const;
    const THashTypeRow& Row(THashType t) const { return Rows[std::size_t(t)]; }
    int InfoCount = 0, WarningCount = 0, ErrorCount = 0;
    int MessageState = 0;

    // The language menu, filled by the language catalogue.
    QMenu* MI_Language = nullptr;

    QAction *ActionAddFiles, *ActionAddFolder, *ActionTextHash, *ActionSettings, *ActionExit,
        *ActionRehashFile, *ActionViewLog, *ActionSaveLog, *ActionClearLog, *ActionToggleMessages,
        *ActionCopyMessages, *ActionClearMessages, *ActionSkip, *ActionCancel, *ActionSelectAll,
        *ActionSelectNone, *ActionCompareToNextFile, *ActionCompareNextTwoFiles,
        *ActionExportToClipboard, *ActionHelp, *ActionForum, *ActionHistory, *ActionCopyrights,
        *ActionAbout, *ActionVerifyChecksumFile;

    // Addresses opened by Help and Forum.
    static const char* const HelpAddress;
    static const char* const ForumAddress;

public slots:
    void ActionSkipUpdate();
    void ActionCancelUpdate();
    void ActionClearLogUpdate();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateControls();
    void BuildLanguageMenu();
    void ConnectJob();
    void RefreshDisplay();
    void UpdateActions();
    void PushHashTypes();
    void UpdateMessageState();
    void SetCurrentHint(const QString& hint);
    void StatusBarClick(int panel);
    void StatusBarMouseMove(int x, int y);
    void HandleHashCopyClick(THashType t);
    void HandleHashCompareClick(THashType t);
    void HandleHashSelectClick(THashType t);
    void ActionAddFilesExecute();
    void ActionAddFolderExecute();
    void ActionRehashFileExecute();
    void ActionSkipExecute();
    void ActionCancelExecute();
    void ActionClearLogExecute();
    void ActionToggleMessagesExecute();
    void ActionCopyMessagesExecute();
    void ActionClearMessagesExecute();
    void ActionExportToClipboardExecute();
    void ActionSaveLogExecute();
    bool NextLogEntry(const THashFile*& entry);
    void ActionVerifyChecksumFileExecute();

    QStringList Arguments;
    TFormVerify* Verification = nullptr;
    QStringList DeferredPaths; // added while a verification runs
    std::unique_ptr<THashJob> FJob;
    std::array<THashTypeRow, htLast + 1> Rows;
    int LogCursor = 0;
    int SettingsListener = 0;
    // The file the display shows, and how much of it is on screen: the job's events only mark
    // what changed, and the display is redrawn once when a delivery ends.
    const THashFile* DisplayFile = nullptr;
    bool DisplayInfo = false, DisplayDone = false;
    bool DisplayStale = false, InfoShown = false, HashesShown = false;
    QString CurrentHint;
    bool Shown = false;

    QToolBar* MainToolBar;
    QStackedWidget* PathStack;
    QLabel* Panel_DragAndDrop;
    QLabel* Panel_HoldControl;
    QLineEdit* EditFile;
    QToolButton* SB_Rehash;
    QGroupBox* GroupBoxFileInfo;
    QLabel *LabelFileSize, *LabelAttributes, *LabelFileTimeCreated, *LabelFileTimeModified;
    QLineEdit *EditFileSize, *EditAttributes, *EditFileTimeCreated, *EditFileTimeModified;
    QProgressBar* ProgressBar;
    QWidget* Panel_Messages;
    QListWidget* ListBox_Messages;
    TStatusBar* StatusBar;
};

// "YYYY-MM-DD HH:MM:SS", or empty for the zero time.
QString DateTimeText(TDateTime value);

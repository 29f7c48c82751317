#pragma once

#include "engine/HashResults.h"
#include "session/HashJob.h"
#include "ui/FileView.h"
#include "ui/HashGrid.h"
#include "ui/MessageList.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSidecarLookup;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class TFormGuide;
class TLogSave;
class TStatusBar;
class TSumoraThread;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window, starts its hash job (idle) and takes the selection from the settings.
    // arguments: the program's command-line arguments as the system's bytes, added as paths
    // once the window shows.
    // job: the work this window shows and adds to; it outlives the window.
    explicit TFormMain(THashJob& job, const std::vector<std::string>& arguments = {},
                       QWidget* parent = nullptr);
    ~TFormMain() override;

    static constexpr int AfterShowEvent = 1025; // posted to itself once shown

    void ApplySettings(bool initial);
    // Shows the digests of bytes that are no file; the path field then reads source ("Text
    // (UTF-8)") in place of a path.
    void HashData(const QByteArray& bytes, const QString& source = {});
    // The digest rows on the screen.
    QRect RowsArea() const;
    THashTypes GetSelectedHashTypes() const;
    void SetSelectedHashTypes(THashTypes types);

    // Job control and progress.
    // Paths are the system's bytes (PathEntry.h); each is made absolute as it is added.
    void AddPaths(const std::vector<std::string>& paths);
    void ProcessCommandLine();
    // Paths as a command line or a later start gives them: those after "--verify" are
    // checksum files to verify, the others are added.
    void OpenCommandLinePaths(const std::vector<std::string>& arguments);

    // The lists to verify for files given after "--verify": a list as it is, another file by
    // the list beside it that names it; a file with neither is reported.
    // Opens checksum files in the verification window (OnVerify).
    void VerifyChecksumFiles(const std::vector<std::string>& files);
    std::function<void(const std::vector<std::string>& checksumFiles)> OnVerify;
    void CheckModifierKeys(Qt::KeyboardModifiers modifiers);
    void UpdateFileCounts();
    void SetStatusText(const QString& text);
    void ShowProgress(int percent);
    // The time left for the current file in the progress bar, when not negative.
    void ShowSpeed(int secondsLeft);
    void AddMessage(TMessageKind kind, const QString& text);
    void AddMessageLine(const QString& text);
    // "File not found" and the path, for each path that named nothing.
    void ReportMissing(const std::vector<THashJob::TMissing>& gone);
    void SetMessagesVisible(bool show, bool force);
    bool MessagesVisible() const;

    // Results display.
    void CompareWithPrevious(THashFile* file);
    QString ExportText() const;

    // The collapsed height: the messages area at zero height.
    int CollapsedHeight() const;

    // The hashing of queued files, with the hash log.
    TSumoraThread* Worker() const;
    const THashTypeRow& Row(THashType t) const { return Grid->Row(t); }
    // The message lines and their counters.
    TMessageList* Messages() const { return FMessages; }

    // The language menu, filled by the language catalogue.
    QMenu* LanguageMenu = nullptr;

    QAction *ActionAddFiles, *ActionAddFolder, *ActionTextHash, *ActionSettings, *ActionExit,
        *ActionRehashFile, *ActionViewLog, *ActionSaveLog, *ActionClearLog, *ActionToggleMessages,
        *ActionCopyMessages, *ActionClearMessages, *ActionSkip, *ActionCancel, *ActionSelectAll,
        *ActionSelectNone, *ActionCompareToNextFile, *ActionCompareNextTwoFiles,
        *ActionExportToClipboard, *ActionHelp, *ActionForum, *ActionHistory, *ActionCopyrights,
        *ActionAbout, *ActionVerifyChecksumFile, *ActionHashTypes;

    // Help opens this file beside the program; Forum opens the address, and is hidden while
    // there is none.
    static const char* const UserGuideFile;
    // Clear Log asks first when the log holds more entries than this (a screenful).
    static constexpr int ClearLogAskAbove = 40;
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
    // While the job is busy the display is drawn at most every DisplayInterval ms: with
    // thousands of short files a second, the newest of each moment shows and drawing does not
    // take the worker's core. Once the job is idle it is drawn at once.
    void ScheduleDisplay();
    static constexpr int DisplayInterval = 40;
    void UpdateActions();
    void PushHashTypes();
    // Shows the rows of these types; the window grows or shrinks by the rows' height.
    void ShowRows(THashTypes types);
    void SetCurrentHint(const QString& hint);
    void StatusBarClick(int panel);
    void StatusBarMouseMove(int x, int y);
    void HandleHashCopyClick(THashType t);
    void HandleHashCompareClick(THashType t);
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
    void LogSaveFinished(int outcome, const QString& failure);
    void ActionVerifyChecksumFileExecute();

    std::vector<std::string> Arguments;
    std::string PathEditBytes; // the bytes of the name the window last put in PathEdit
    QString DropHint;          // PathEdit's placeholder while it shows no typed text's source
    THashJob* const FJob;
    int SettingsListener = 0;
    QString CurrentHint;
    bool Shown = false;
    // The save of the log under way, if any; declared after the job, so it goes first.
    std::unique_ptr<TLogSave> LogSave;
    QTimer* DisplayTimer = nullptr;
    QElapsedTimer LastDisplay;
    // "MD2 takes 2:20 of the 2:30 left." with a button that unticks it, while one ticked type
    // takes most of a long file's time, and at least this many seconds of it.
    void ShowSlowType(int secondsLeft);
    void HideSlowType();
    int SlowTypeGrowth = 0; // the height the window grew by for the line
    static constexpr int SlowTypeSeconds = 10;
    QWidget* SlowTypePanel;
    QLabel* SlowTypeLabel;
    QPushButton* UntickSlowTypeButton;
    THashType SlowType = htNone;
    std::uint64_t LastOwnRun = 0; // the paths the window last submitted
    bool CurrentRunIsOwn = false; // the file being read is of such a run
    // The run since the worker last turned busy: what it read, and for how long.
    void SummariseRun(bool busy);
    QElapsedTimer RunClock;
    std::int64_t RunStartBytes = 0;
    QString RunSummary;      // the progress bar's text once the run has ended
    int PendingPercent = -1; // the progress to draw with the display

    QToolBar* MainToolBar;
    QLineEdit* PathEdit;
    QToolButton* RehashButton;
    QProgressBar* ProgressBar;
    QWidget* MessagesPanel;
    TMessageList* FMessages;
    TMessageView* MessagesView;
    TStatusBar* StatusBar;
    TFileView* FileView;
    // Picks the lists for files named by --verify, off the window's thread.
    TSidecarLookup* ListChooser;
    THashGrid* Grid;             // FileView's
    TFormGuide* Guide = nullptr; // made when Help first opens it
};

#pragma once

#include "HashResults.h"

#include <QDateTime>
#include <QMainWindow>

#include <array>
#include <memory>
#include <string>
#include <vector>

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
class TStatusBar;
class TSumoraThread;
class TWindowReceiver;
struct TWorkerEvent;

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
    // Builds the window, starts the worker (idle) and takes the selection from the settings.
    // arguments: the program's command-line arguments as the system's bytes, added as paths
    // once the window shows.
    explicit TFormMain(const std::vector<std::string>& arguments = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    static constexpr int AfterShowEvent = 1025; // posted to itself once shown

    void ApplySettings(bool initial);
    void HashData(const QByteArray& bytes);
    THashTypes GetSelectedHashTypes() const;
    void SetSelectedHashTypes(THashTypes types);

    // Job control and progress.
    // Paths are the system's bytes (PathEntry.h); each is made absolute as it is added.
    void AddPath(const std::string& path, bool updateCounts);
    void AddPaths(const std::vector<std::string>& paths);
    void ProcessCommandLine();
    void CheckModifierKeys(Qt::KeyboardModifiers modifiers);
    void HideHintPanels();
    void UpdateFileCounts();
    void SetStatusText(const QString& text);
    void ShowProgress(int percent);
    void ShowSpeed(std::int64_t bytesPerSecond);
    void AddMessage(TMessageKind kind, const QString& text);
    void AddMessageLine(const QString& text);
    void SetMessagesVisible(bool show, bool force);
    bool MessagesVisible() const;
    void RepaintStatusBar();
    void HandleWorkerEvent(TWorkerEvent& event);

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

    THashFileList HashLog;
    TSumoraThread* Worker() const { return FWorker.get(); }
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
        *ActionAbout;

    // Help opens this file beside the program; Forum opens the address, and is hidden while
    // there is none.
    static const char* const UserGuideFile;
    static const char* const ForumAddress;

public slots:
    void ActionSkipUpdate();
    void ActionCancelUpdate();
    void ActionClearLogUpdate();
    void TimerSpeedTimer();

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

    std::vector<std::string> Arguments;
    std::string EditFilePath; // the bytes of the name the window last put in EditFile
    std::unique_ptr<TSumoraThread> FWorker;
    std::unique_ptr<TWindowReceiver> Receiver;
    std::array<THashTypeRow, htLast + 1> Rows;
    QDateTime LastSampleTime;
    std::int64_t LastSampleBytes = 0;
    int LogCursor = 0;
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
    QTimer* TimerSpeed;
};

// "YYYY-MM-DD HH:MM:SS", or empty for the zero time.
QString DateTimeText(TDateTime value);

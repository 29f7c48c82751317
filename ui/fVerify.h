#pragma once

#include "pipeline/ChecksumVerifier.h"
#include "pipeline/ListUpdater.h"
#include "session/HashJob.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TColumnFitter;
class THashFile;
struct TColumnText;

// The entries of a verification, one row each in the verifier's order, or only the problems
// (FAILED, MISSING, ERROR). Decided entries are collected and shown together on Flush, so a
// run of 100,000 files repaints once per delivery, not once per file.
class TVerifyModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum {
        ColumnName,
        ColumnList, // the checksum file that holds the entry
        ColumnType,
        // Before the digests, which may be wider than the window.
        ColumnStatus,
        ColumnDigest, // expected
        ColumnComputed,
        ColumnCount
    };

    explicit TVerifyModel(const TChecksumVerifier& verifier, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    // A file below a list's folder that the list does not name: shown after the entries, as
    // NEW, also among the problems.
    struct TNewFile {
        std::string Path;
        int List; // its index in the lists given to SetLists
    };
    // The entry a row shows; -1 for a NEW file's row.
    int EntryOf(int row) const;
    const std::vector<TNewFile>& NewFiles() const { return New; }
    // The paths of the lists given to SetLists, in their order.
    std::vector<std::string> ListPaths() const;
    void SetNewFiles(std::vector<TNewFile> files);
    // Whether NEW files have rows ("Show new files"); they do at first.
    void SetNewShown(bool on);
    bool ProblemsOnly() const { return OnlyProblems; }
    void SetProblemsOnly(bool on);
    // Entries decided since the last Flush.
    void Decided(const std::vector<int>& entries);
    void Flush();
    // After entries were added or all set back to Pending.
    void Reset();
    // The checksum files, each with the number of its first entry, in the order added; none
    // before a new verification.
    void SetLists(std::vector<std::pair<int, std::string>> lists);
    // The widest text of a column among the entries shown so far, and a number that changes
    // whenever one of them may have.
    TColumnText WidestText(int column) const;
    int WidestGeneration() const { return Generation; }

    static bool IsProblem(TVerifyStatus status);

private:
    void RebuildProblems();
    // Notes the texts of an entry that may be the widest of their columns.
    void Measure(int entry);
    QVariant newFileData(const TNewFile& file, int column, int role) const;
    // The name of the checksum file that holds entry, or its path in full.
    QString ListOf(int entry, bool fullPath = false) const;

    const TChecksumVerifier& Verifier;
    std::vector<std::pair<int, std::string>> Lists;
    // The entry with the longest text of each column (by bytes: close enough to choose the one
    // to measure), -1 for none.
    std::array<int, ColumnCount> Widest{};
    std::array<std::size_t, ColumnCount> WidestBytes{};
    int Generation = 0;
    bool OnlyProblems = false;
    std::vector<int> Problems; // ascending entries shown when OnlyProblems
    std::vector<int> Pending;  // decided, not yet shown
    std::vector<TNewFile> New;
    int WidestNew = -1; // the NEW file with the longest path
    bool ShowNew = true;
    QString Captions[ColumnCount];
};

// The verification window: checks the entries of checksum files as a run of the program's
// hash job, so that the main window shows the file being read, its progress and speed, and its
// Skip and Cancel act on the verification as on any work.
//
// Each verification is one open run of the job, from the start of the read to the last entry
// (Running): work added meanwhile waits behind it. The checksum files are read on a thread of
// their own first (Reading), so a list that is a FIFO without writer or an endless device
// never holds up the window; Cancel stops the read. Then the entries' paths are handed to the
// run a few thousand at a time as the worker drains them, each batch with its hash types, and
// the window follows the ends of its own run's files.
class TFormVerify : public QWidget {
    Q_OBJECT
public:
    explicit TFormVerify(THashJob* job, QWidget* mainWindow = nullptr);
    ~TFormVerify() override;

    // Paths taken from the verifier at a time: a batch of a million paths held as strings
    // cost some hundred bytes an entry. Tests make it small.
    static inline std::size_t BatchMost = 8192;

    // Reads the checksum files (the system's bytes) in the background and verifies their
    // entries. While a run goes on, the files wait and are verified after it. Checksum files that
    // cannot be read are named in the window's notes.
    void Verify(const std::vector<std::string>& checksumFiles);
    // Checks every entry again (Verify Again).
    void VerifyAgain();
    // Gives up the run: its files leave the job and the entries not yet decided stay unchecked.
    void Cancel();
    // At the program's end: the entries are left to the system instead of freed one by one,
    // which took seconds for a million.
    void LeaveEntriesToExit();

    // Checking entries, after the read.
    bool Active() const { return FActive; }
    // Reading the checksum files.
    bool Reading() const { return ReadThread.joinable(); }
    // Reading or checking.
    // Reading, checking, or adding NEW files to their lists.
    bool Running() const { return Reading() || FActive || !Adding.empty(); }

    const TChecksumVerifier& Verifier() const { return FVerifier; }
    TVerifyModel* Model() const { return FModel; }
    QTableView* ListView() const { return FListView; }
    QString SummaryText() const;
    // The names of the entries that are FAILED, MISSING or ERROR, one a line, in entry order;
    // a file several lists name comes once.
    QString FailedNamesText() const;
    // The improperly formatted lines, by checksum file and line number, after the lists whose
    // digests contradict their names.
    QString BadLinesText() const;
    // What the last Add New Files did to each list.
    QString NotesText() const;
    // "Verify Checksum File - MD5SUMS", or with several lists their count and names.
    QString TitleText() const;
    // The checksum files that could not be read, each with the reason, one a line.
    QString UnreadableText() const;

public slots:
    void BB_CopyFailedClick();

signals:
    // A run ended: every entry decided, or cancelled.
    void Finished();
    // Sent by the reading thread; queued to ListsRead in the window's thread. A signal and not
    // invokeMethod: the call's slot object is then made here, not in the reading thread.
    void ListsReady();
    // The same for the search for files the lists do not name (NewFilesFound).
    void NewFilesReady();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the reading thread hands over: each checksum file, or why it could not be read.
    struct TReadList {
        std::string Path;
        TChecksumFile File;
        int Error = 0;
        int Entries = 0; // how many it gave, all in ReadVerifier once read
    };
    void ListsRead();
    // After a run, looks in the background for files below each list's folder that it does not
    // name, and shows them as NEW.
    void FindNewFiles();
    void NewFilesFound();
    // Hashes the NEW files with each list's types on the job and appends them to their lists
    // ("Add New Files to the List"), then verifies the lists again.
    void AddNewFiles();
    void NewFileEnded(THashFile* file, THashJob::TRunId run, THashJob::TFileEnd how);
    void EndAdding();
    // A heading and its box, shown with the text's lines when there are any.
    static void ShowLines(QLabel* heading, QPlainTextEdit* box, const QString& text);
    void Start();
    void Feed();
    void Finish();
    void FileEnded(THashFile* file, THashJob::TFileEnd how);
    void Report(const std::vector<int>& decided);
    void Advance();
    void UpdateControls();
    void FitColumns();

    THashJob* Job;
    TChecksumVerifier FVerifier;
    TVerifyModel* FModel;
    TColumnFitter* Fitter = nullptr;
    int FittedGeneration = -1;
    QLabel* Label_Summary;
    QLabel* Label_Unreadable;
    QCheckBox* CB_ProblemsOnly;
    QCheckBox* CB_ShowNew;
    QTableView* FListView;
    QLabel* Label_BadLines;
    QPlainTextEdit* Memo_BadLines;
    QLabel* Label_Notes;
    QPlainTextEdit* Memo_Notes;
    QPushButton* BB_CopyFailed;
    QPushButton* BB_VerifyAgain;
    QPushButton* BB_AddNew;
    QPushButton* BB_Cancel;
    QPushButton* BB_Close;
    QBoxLayout* ActionRow; // empty unless the buttons take two rows (see showEvent)
    QBoxLayout* ButtonRow;

    QStringList ChecksumFiles; // of the entries shown
    QStringList Unreadable;    // "file: reason" of checksum files that could not be read
    QStringList NameWarnings;  // lists whose digests contradict their names, read by length
    std::vector<std::pair<std::string, std::vector<int>>> BadLines;
    std::vector<std::string> Waiting; // asked for while a run went on
    QString BaseTitle;
    THashJob::TRunId Run = 0; // open from Verify or VerifyAgain until Finish
    bool FActive = false, Placed = false, Advancing = false, FeedScheduled = false;
    std::thread ReadThread;
    std::atomic<bool> CancelRead{false};
    std::atomic<bool> CancelNew{false}; // the window goes: the search for NEW files stops
    std::mutex ReadLock;                // guards ReadLists until the thread has been joined
    std::vector<TReadList> ReadLists;   // filled by ReadThread
    // The verifier ReadThread builds from the lists it read, taken over whole by ListsRead: a
    // million entries are added off the window's thread.
    std::unique_ptr<TChecksumVerifier> ReadVerifier;
    std::thread NewThread; // FindNewFiles' search
    int Searches = 0;      // counts the verifications asked for: an older search's finds go
    bool Reverifying = false;
    std::vector<TVerifyModel::TNewFile> FoundNew; // filled by NewThread, read after joining
    int FoundFor = 0;                             // the search FoundNew answers
    // Adding: one run per list, each with the list's updater and the number of files to end.
    struct TAdding {
        std::unique_ptr<TListUpdater> Updater;
        int Left = 0;
    };
    std::map<THashJob::TRunId, TAdding> Adding;
    QStringList AddedNotes; // what the last adding did, until another verification is asked for
    std::vector<std::string> Batch; // the paths of the batch, fed to the job in steps
    THashTypes BatchTypes = 0;
    std::size_t Fed = 0;
};

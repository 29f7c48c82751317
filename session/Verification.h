#pragma once

#include "pipeline/ChecksumVerifier.h"
#include "pipeline/ListUpdater.h"
#include "pipeline/VerifyFeed.h"
#include "session/HashJob.h"

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One check of checksum lists at a time, on the program's hash job, so that whoever shows the
// job (the main window) shows the file being read, its progress and speed, and its Skip and
// Cancel act on the check as on any work. Windows show it and call its requests; it needs Qt
// Core's event loop alone.
//
// Each check is one open run of the job, from the start of the read to the last entry
// (Running): work added meanwhile waits behind it. The lists are read on a thread of their own
// first (Reading), so a list that is a FIFO without writer or an endless device never holds up
// the event loop; Cancel stops the read. Then the entries' paths are handed to the run a few
// thousand at a time as the worker drains them, each batch with its hash types, and the ends of
// the run's own files decide the entries. Which paths go next, with which types, and when the
// check is done is TVerifyFeed's rule, the one sumorasum -c follows too; here each path is
// looked at first (one naming nothing or a folder fails at once) and the job's queue is kept
// topped up. After a check, the files below each list's folder that
// it does not name are looked for on another thread (NEW files), and AddNewFiles hashes them on
// the job and appends them to their lists.
class TVerification : public QObject {
    Q_OBJECT
public:
    // A file below a list's folder that the list does not name.
    struct TNewFile {
        std::string Path;
        int List; // its index in Lists
    };
    // A list's improperly formatted lines, by number.
    struct TBadLines {
        std::string Path;
        std::vector<int> Numbers;
    };

    explicit TVerification(THashJob* job, QObject* parent = nullptr);
    ~TVerification() override;

    // Paths taken from the verifier at a time: a batch of a million paths held as strings
    // cost some hundred bytes an entry. Tests make it small.
    static inline std::size_t BatchMost = 8192;

    // Reads the lists (the system's bytes) in the background and checks their entries. While a
    // check goes on, the lists wait and are checked after it.
    void Verify(const std::vector<std::string>& checksumFiles);
    // Checks every entry again.
    void VerifyAgain();
    // Gives up the check (or the adding): its files leave the job and the entries not yet
    // decided stay unchecked; lists waiting are dropped.
    void Cancel();
    // Hashes the NEW files with each list's types on the job and appends them to their lists,
    // then checks the lists again.
    void AddNewFiles();
    // At the program's end: the entries are left to the system instead of freed one by one,
    // which took seconds for a million.
    void LeaveEntriesToExit();

    // Checking entries, after the read.
    bool Active() const { return FActive; }
    // Reading the lists.
    bool Reading() const { return ReadThread.joinable(); }
    // Reading, checking, or adding NEW files to their lists.
    bool Running() const { return Reading() || FActive || !Adding.empty(); }

    const TChecksumVerifier& Verifier() const { return FVerifier; }
    // The lists whose entries are checked, each with the number of its first entry.
    const std::vector<std::pair<int, std::string>>& Lists() const { return ListRanges; }
    std::vector<std::string> ListPaths() const;
    // The lists read whole, in order.
    const std::vector<std::string>& ReadLists() const { return Read; }
    const std::vector<TNewFile>& NewFiles() const { return New; }
    // "Cannot read LIST: reason" of the lists that could not be read.
    const std::vector<std::string>& Unreadable() const { return CannotRead; }
    // The lists whose digests contradict their names, read by length.
    const std::vector<std::string>& NameWarnings() const { return Misnamed; }
    const std::vector<TBadLines>& BadLines() const { return Bad; }
    // What the last AddNewFiles did to each list, until another check is asked for.
    const std::vector<std::string>& Notes() const { return Added; }

signals:
    // A check's lists were read (or a new check began): the entries are new.
    void ListsChanged();
    // Every entry is back to pending, or gone.
    void EntriesReset();
    // Entries decided, to be shown at the next Changed.
    void EntriesDecided(const std::vector<int>& entries);
    void NewFilesChanged();
    // Counts, notes or the state may have changed: a view shows what it was told.
    void Changed();
    // A check ended: every entry decided, or cancelled.
    void Finished();
    // From the reading and the searching threads; queued to their ends on the owner's thread.
    void ListsReady();
    void NewFilesReady();

private:
    struct TReadList {
        std::string Path;
        TChecksumFile File;
        int Error = 0;
        int Entries = 0; // how many it gave, all in ReadVerifier once read
    };
    void ListsRead();
    void FindNewFiles();
    void NewFilesFound();
    void NewFileEnded(THashFile* file, THashJob::TRunId run, THashJob::TFileEnd how);
    void EndAdding();
    void Start();
    void Feed();
    void Finish();
    void FileEnded(THashFile* file, THashJob::TFileEnd how);
    void Report(const std::vector<int>& decided);
    void Advance();

    THashJob* Job;
    TChecksumVerifier FVerifier;
    std::vector<std::pair<int, std::string>> ListRanges;
    std::vector<std::string> Read;
    std::vector<std::string> CannotRead;
    std::vector<std::string> Misnamed;
    std::vector<TBadLines> Bad;
    std::vector<TNewFile> New;
    std::vector<std::string> Waiting; // asked for while a check went on
    THashJob::TRunId Run = 0;         // open from Verify or VerifyAgain until Finish
    bool FActive = false, Advancing = false, FeedScheduled = false;
    std::thread ReadThread;
    std::atomic<bool> CancelRead{false};
    std::atomic<bool> CancelNew{false}; // it goes: the search for NEW files stops
    std::mutex ReadLock;                // guards what the threads hand over
    std::vector<TReadList> ReadDone;    // filled by ReadThread
    // The verifier ReadThread builds from the lists it read, taken over whole by ListsRead: a
    // million entries are added off the owner's thread.
    std::unique_ptr<TChecksumVerifier> ReadVerifier;
    std::thread NewThread; // FindNewFiles' search
    int Searches = 0;      // counts the checks asked for: an older search's finds go
    bool Reverifying = false;
    std::vector<TNewFile> FoundNew; // filled by NewThread, read after joining
    int FoundFor = 0;               // the search FoundNew answers
    // Adding: one run per list, each with the list's updater and the number of files to end.
    struct TAdding {
        std::unique_ptr<TListUpdater> Updater;
        int Left = 0;
    };
    std::map<THashJob::TRunId, TAdding> Adding;
    std::vector<std::string> Added;
    std::unique_ptr<TVerifyFeed> Driver; // from Start to Finish
};

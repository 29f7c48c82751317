#include "session/Verification.h"

#include "engine/FileErrors.h"
#include "export/ChecksumFile.h"
#include "pipeline/AbsolutePath.h"
#include "pipeline/FolderExpansion.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>

SUMORA_RESOURCESTRING(sCannotReadChecksumFile, "fverify.scannotreadchecksumfile",
                      "Cannot read %s: %s");
SUMORA_RESOURCESTRING(sAddCancelled, "fverify.saddcancelled",
                      "%s: cancelled; it was left as it was");

namespace {

// Paths waiting in the job's queue are topped up to this many, in steps of kFeedStep: the
// queue never runs dry between two deliveries, and no event-loop turn looks at more than a
// step of paths.
constexpr int kQueueTarget = 2000;
constexpr std::size_t kFeedStep = 1000;
constexpr std::size_t kFeedMost = 2000;

} // namespace

TVerification::TVerification(THashJob* job, QObject* parent) : QObject(parent), Job(job) {
    connect(this, &TVerification::ListsReady, this, &TVerification::ListsRead,
            Qt::QueuedConnection);
    connect(this, &TVerification::NewFilesReady, this, &TVerification::NewFilesFound,
            Qt::QueuedConnection);
    if (!Job)
        return;
    connect(Job, &THashJob::FileEnded, this,
            [this](THashFile* file, THashJob::TRunId run, THashJob::TFileEnd how) {
                if (FActive && run == Run)
                    FileEnded(file, how);
                else if (Adding.contains(run))
                    NewFileEnded(file, run, how);
            });
    connect(Job, &THashJob::RunCancelled, this, [this](THashJob::TRunId run) {
        if (run == Run) {
            Cancel();
        } else if (const auto it = Adding.find(run); it != Adding.end()) {
            Added.push_back(FormatText(sAddCancelled, {it->second.Updater->Shown()}));
            Adding.erase(it);
            emit Changed();
        }
    });
    connect(Job, &THashJob::Flushed, this, [this] {
        if (FActive)
            Advance(); // the queue may want topping up
        emit Changed();
    });
}

TVerification::~TVerification() {
    // The read ends within one wait of its own (a tenth of a second).
    CancelRead = true;
    CancelNew = true;
    if (ReadThread.joinable())
        ReadThread.join();
    if (NewThread.joinable())
        NewThread.join();
}

std::vector<std::string> TVerification::ListPaths() const {
    std::vector<std::string> paths;
    for (const auto& list : ListRanges)
        paths.push_back(list.second);
    return paths;
}

void TVerification::LeaveEntriesToExit() {
    CancelRead = true;
    // Never freed: the process ends next, and the system takes the memory back at once.
    [[maybe_unused]] auto* left = new TChecksumVerifier(std::move(FVerifier));
    FVerifier = TChecksumVerifier();
    emit EntriesReset();
}

void TVerification::Verify(const std::vector<std::string>& checksumFiles) {
    if (checksumFiles.empty())
        return;
    if (Running()) {
        Waiting.insert(Waiting.end(), checksumFiles.begin(), checksumFiles.end());
        return;
    }
    // The last check's entries are freed on the reading thread: a million took seconds.
    auto previous = std::make_unique<TChecksumVerifier>(std::move(FVerifier));
    FVerifier = TChecksumVerifier();
    ++Searches;
    if (!Reverifying)
        Added.clear();
    New.clear();
    ListRanges.clear();
    Read.clear();
    CannotRead.clear();
    Misnamed.clear();
    Bad.clear();
    emit NewFilesChanged();
    emit ListsChanged();
    std::vector<std::string> paths;
    for (const std::string& name : checksumFiles)
        paths.push_back(AbsolutePath(name));
    CancelRead = false;
    if (Job)
        Run = Job->Open(); // what is added meanwhile waits for this check
    ReadThread = std::thread([this, paths, previous = std::move(previous)]() mutable {
        previous.reset();
        std::vector<TReadList> lists;
        auto verifier = std::make_unique<TChecksumVerifier>();
        for (const std::string& path : paths) {
            TReadList& list = lists.emplace_back();
            list.Path = path;
            verifier->BeginList();
            // Each entry goes into the verifier as it is read: a million lines are never held
            // twice. Those read before an error are checked too.
            const auto take = [&](TChecksumEntry&& entry) {
                // Names from a pipe are relative to the folder the program was started in.
                if (!entry.Path.starts_with('/'))
                    entry.Path = AbsolutePath(entry.Path);
                verifier->Add(std::move(entry));
                ++list.Entries;
            };
            if (LoadChecksumFile(path, list.File, list.Error, &CancelRead, take))
                verifier->AddBadLines(int(list.File.BadLines.size()));
        }
        {
            const std::lock_guard<std::mutex> lock(ReadLock);
            ReadDone = std::move(lists);
            ReadVerifier = std::move(verifier);
        }
        emit ListsReady();
    });
    emit Changed();
}

void TVerification::ListsRead() {
    ReadThread.join();
    std::vector<TReadList> lists;
    std::unique_ptr<TChecksumVerifier> verifier;
    {
        const std::lock_guard<std::mutex> lock(ReadLock);
        lists.swap(ReadDone);
        verifier = std::move(ReadVerifier);
    }
    FVerifier = std::move(*verifier);
    int first = 0;
    for (TReadList& list : lists) {
        // A list that failed part way keeps the entries read before: they are checked too.
        if (list.Entries > 0)
            ListRanges.emplace_back(first, list.Path);
        first += list.Entries;
        if (list.Error != 0) {
            CannotRead.push_back(FormatText(sCannotReadChecksumFile.Text(),
                                            {list.Path, SystemErrorText(list.Error)}));
            continue;
        }
        Read.push_back(list.Path);
        if (list.File.NameMismatches > 0)
            Misnamed.push_back(ChecksumNameMismatchText(list.Path, list.File.NameType));
        if (!list.File.BadLines.empty())
            Bad.push_back({list.Path, list.File.BadLines});
    }
    emit ListsChanged();
    if (CancelRead) {
        // Cancelled while reading: what was read stays unchecked.
        FVerifier.Cancel();
        Finish();
        return;
    }
    Start();
}

void TVerification::VerifyAgain() {
    if (Running())
        return;
    ++Searches;
    New.clear();
    emit NewFilesChanged();
    FVerifier.Restart();
    emit EntriesReset();
    if (Job)
        Run = Job->Open();
    Start();
}

void TVerification::Start() {
    if (FVerifier.Count() == 0 || !Job) {
        Finish();
        return;
    }
    FActive = true;
    Driver = std::make_unique<TVerifyFeed>(FVerifier, BatchMost);
    Advance();
    emit Changed();
}

void TVerification::FileEnded(THashFile* file, THashJob::TFileEnd how) {
    Report(FVerifier.FileEnded(*file, how));
}

void TVerification::Report(const std::vector<int>& decided) {
    if (!decided.empty())
        emit EntriesDecided(decided);
    // A file's end only matters here when it ends its batch; the queue is topped up once per
    // delivery (Advance from Flushed), not once per file.
    if (FActive && FVerifier.Outstanding() == 0)
        Advance();
}

void TVerification::Advance() {
    if (!FActive || Advancing)
        return;
    Advancing = true;
    Feed();
    if (FActive && Driver->Finished())
        Finish();
    Advancing = false;
}

void TVerification::Feed() {
    // A few steps of each batch per call at most: the next come with the next delivery, or
    // from the event loop's next turn when the job has nothing to deliver (missing files queue
    // nothing).
    std::size_t looked = 0;
    THashTypes types = 0;
    std::vector<std::string> step, files;
    // FActive: a view told of the entries decided may have cancelled the check.
    while (FActive && Job->Waiting(Run) < kQueueTarget) {
        if (Driver->Left() == 0)
            looked = 0; // a batch taken now has steps of its own
        else if (looked >= kFeedMost)
            break;
        if (!Driver->Next(kFeedStep, types, step))
            break;
        looked += kFeedStep;
        files.clear();
        std::vector<int> decided;
        for (const std::string& path : step) {
            int error = 0;
            switch (GetPathKind(path, &error)) {
            case TPathKind::None:
                std::ranges::copy(FVerifier.FileFailed(path, SystemErrorText(error)),
                                  std::back_inserter(decided));
                break;
            case TPathKind::Folder: // the job would hash the files below it
                std::ranges::copy(FVerifier.FileFailed(path, SystemErrorText(EISDIR)),
                                  std::back_inserter(decided));
                break;
            case TPathKind::File:
                files.push_back(path);
                break;
            }
        }
        // Gone since it was looked at: the job names it.
        for (const THashJob::TMissing& missing : Job->Add(Run, files, types))
            std::ranges::copy(FVerifier.FileFailed(missing.Path, SystemErrorText(missing.Error)),
                              std::back_inserter(decided));
        if (!decided.empty())
            emit EntriesDecided(decided);
    }
    if (FActive && Driver->Left() > 0 && Job->Waiting(Run) < kQueueTarget && !FeedScheduled) {
        FeedScheduled = true;
        QTimer::singleShot(0, this, [this] {
            FeedScheduled = false;
            Advance();
            emit Changed();
        });
    }
}

void TVerification::Cancel() {
    Waiting.clear();
    if (!Adding.empty()) {
        // Nothing is written: each list stays as it was.
        std::vector<THashJob::TRunId> runs;
        for (const auto& adding : Adding)
            runs.push_back(adding.first);
        for (THashJob::TRunId run : runs) {
            Job->Cancel(run);
            if (const auto it = Adding.find(run); it != Adding.end()) {
                Added.push_back(FormatText(sAddCancelled, {it->second.Updater->Shown()}));
                Adding.erase(it);
            }
        }
        emit Changed();
        return;
    }
    if (Reading()) {
        CancelRead = true; // ListsRead ends the check
        return;
    }
    if (!FActive)
        return;
    Job->Cancel(Run);
    Driver->Cancel();
    Finish();
}

void TVerification::Finish() {
    FActive = false;
    if (Job && Run != 0)
        Job->Close(Run);
    Run = 0;
    Driver.reset();
    emit Changed();
    emit Finished();
    if (!Waiting.empty()) {
        const std::vector<std::string> next = std::move(Waiting);
        Waiting.clear();
        Verify(next);
        return;
    }
    FindNewFiles();
}

void TVerification::FindNewFiles() {
    const std::vector<std::string> lists = ListPaths();
    if (NewThread.joinable() || lists.empty())
        return; // a search still going on starts this one when it ends
    NewThread = std::thread([this, lists, search = Searches] {
        std::vector<TNewFile> found;
        for (std::size_t i = 0; i < lists.size() && !CancelNew; ++i) {
            // Only lists that could take the files: a read-only list or one that does not tell
            // its type shows none.
            TListUpdater updater;
            if (!updater.Open(lists[i], {}, 0))
                continue;
            updater.FindNew({}, &CancelNew);
            for (const std::string& path : updater.NewFiles())
                found.push_back({path, int(i)});
        }
        {
            const std::lock_guard<std::mutex> lock(ReadLock);
            FoundNew = std::move(found);
            FoundFor = search;
        }
        emit NewFilesReady();
    });
}

void TVerification::NewFilesFound() {
    NewThread.join();
    std::vector<TNewFile> found;
    int search = 0;
    {
        const std::lock_guard<std::mutex> lock(ReadLock);
        found.swap(FoundNew);
        search = FoundFor;
    }
    if (search != Searches) { // for a check since replaced
        if (!Running())
            FindNewFiles();
        return;
    }
    New = std::move(found);
    emit NewFilesChanged();
    emit Changed();
}

void TVerification::AddNewFiles() {
    if (Running() || !Job || New.empty())
        return;
    const std::vector<std::string> lists = ListPaths();
    std::map<int, std::vector<std::string>> byList;
    for (const TNewFile& file : New)
        byList[file.List].push_back(file.Path);
    Added.clear();
    for (auto& [list, paths] : byList) {
        auto updater = std::make_unique<TListUpdater>();
        if (!updater->Open(lists[std::size_t(list)], {}, 0, TListUpdater::TLock::Try)) {
            Added.push_back(updater->Problem());
            continue;
        }
        // An open run, so that a cancel says so (RunCancelled) and nothing is written.
        const THashJob::TRunId run = Job->Open();
        const int missing = int(Job->Add(run, paths, updater->Types()).size());
        TAdding& adding = Adding[run];
        adding.Updater = std::move(updater);
        adding.Left = int(paths.size()) - missing;
        if (adding.Left == 0) {
            Job->Close(run);
            Adding.erase(run);
        }
    }
    if (Adding.empty())
        EndAdding();
    emit Changed();
}

void TVerification::NewFileEnded(THashFile* file, THashJob::TRunId run, THashJob::TFileEnd how) {
    TAdding& adding = Adding[run];
    if (how == THashJob::TFileEnd::Done && !adding.Updater->Add(*file))
        Added.push_back(adding.Updater->Problem());
    else if (how == THashJob::TFileEnd::Failed)
        Added.push_back(file->FileName + ": " + ExceptionMessage(file->ErrorText));
    if (--adding.Left > 0)
        return;
    Job->Close(run);
    Added.push_back(adding.Updater->Write() ? adding.Updater->AddedText()
                                            : adding.Updater->Problem());
    Adding.erase(run);
    if (Adding.empty())
        EndAdding();
}

void TVerification::EndAdding() {
    // The lists are read again, so the files just added show among their entries.
    const std::vector<std::string> lists = ListPaths();
    Reverifying = true;
    Verify(lists);
    Reverifying = false;
}

#include "session/HashJob.h"

#include "engine/FileErrors.h"
#include "engine/SumoraList.h"
#include "pipeline/FolderExpansion.h"
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"
#include "texts/SystemErrors.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// At most this many notifications are handled in one event-loop turn; the rest wait for the
// next turn, so input and painting get their share even when the worker races ahead.
constexpr std::size_t kMaxPerTurn = 2000;
// After a delivery the job waits this long before it is woken again: with thousands of short
// files a second, each wake-up would otherwise carry a few of them, and the window would spend
// a core on waking, counting and drawing that the worker needs.
constexpr int kDeliveryPause = 10;

QString decodeName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

struct THashJob::TEntry {
    enum TSource { FromWorker, WalkError, WalkDone, PathMissing };
    TSource Source = FromWorker;
    TWorkerEvent Event;
    std::int64_t StartBytes = 0; // FileStarted: bytes hashed before this file
    std::string Folder;          // WalkError, PathMissing: the path
    int Error = 0;               // WalkError, PathMissing
};

// What the walk is asked to do: walk one folder, or look at the paths a user named (a drop of
// ten thousand is looked at here, not on the window's thread).
struct THashJob::TWalkRequest {
    std::vector<TQueuedPath> Items;
    std::uint64_t Run = 0;
    bool Examine = false; // Items were named; a folder's is Items[0]
};

// Where the worker (through Post) and the walk (through Push) leave their reports. The first
// report after a delivery writes to an eventfd, which wakes the event loop; progress only
// updates an atomic.
class THashJob::TMailbox : public TWorkerReceiver {
public:
    explicit TMailbox(const std::atomic<std::int64_t>& bytesHashed)
        : BytesHashed(bytesHashed), Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~TMailbox() override {
        if (Fd >= 0)
            ::close(Fd);
    }
    TMailbox(const TMailbox&) = delete;
    TMailbox& operator=(const TMailbox&) = delete;

    void Post(TWorkerEvent event) noexcept override {
        if (event.Kind == TWorkerNotification::FileProgress) {
            std::lock_guard guard(ProgressLock);
            Progress = {Serial, event.Bytes, event.Expected};
            return;
        }
        TEntry entry;
        if (event.Kind == TWorkerNotification::FileStarted) {
            ++Serial;
            entry.StartBytes = BytesHashed.load();
        }
        entry.Event = std::move(event);
        Push(std::move(entry));
    }

    void Push(TEntry&& entry) noexcept {
        bool wake;
        {
            std::lock_guard guard(Lock);
            Entries.push_back(std::move(entry));
            wake = !Woken;
            Woken = true;
        }
        if (wake)
            Signal();
    }

    // Takes up to max reports in arrival order. With more left, the loop is woken again.
    void Take(std::deque<TEntry>& out, std::size_t max) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(Fd, &count, sizeof count);
        bool more;
        {
            std::lock_guard guard(Lock);
            if (Entries.size() <= max) {
                out.swap(Entries);
            } else {
                for (std::size_t i = 0; i < max; ++i) {
                    out.push_back(std::move(Entries.front()));
                    Entries.pop_front();
                }
            }
            more = !Entries.empty();
            Woken = more;
        }
        if (more)
            Signal();
    }

    int Descriptor() const { return Fd; }

    // The newest progress, with the number of the file it belongs to (1 for the first file
    // started); File 0: none yet.
    struct TProgress {
        std::uint64_t File = 0;
        std::int64_t Bytes = 0, Expected = 0;
    };
    TProgress LastProgress() {
        std::lock_guard guard(ProgressLock);
        return Progress;
    }

private:
    void Signal() noexcept {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(Fd, &one, sizeof one);
    }

    const std::atomic<std::int64_t>& BytesHashed;
    const int Fd;
    std::uint64_t Serial = 0; // worker thread only: files started so far
    std::mutex Lock;
    std::deque<TEntry> Entries;
    bool Woken = false;
    std::mutex ProgressLock; // posted every buffer, read a few times a second
    TProgress Progress;
};

// Walks added folders and looks at named paths on a thread of its own, one request after
// another in the order they were added, pushing each file onto the queue as it is found.
class THashJob::TWalker {
public:
    TWalker(TFileQueue& queue, TMailbox& mailbox, const std::function<void()>& onPush)
        : Queue(queue), Mailbox(mailbox), OnPush(onPush) {}
    ~TWalker() { Stop(); }
    TWalker(const TWalker&) = delete;
    TWalker& operator=(const TWalker&) = delete;

    void Add(TWalkRequest request) {
        {
            std::lock_guard guard(Lock);
            Requests.push_back(std::move(request));
            if (!Thread.joinable())
                Thread = std::thread([this] { Run(); });
        }
        Wake.notify_one();
    }

    // Drops the waiting requests, ends the current one before its next push and empties the
    // queue, all under one lock, so no path of a cancelled walk is pushed afterwards. Returns
    // the number of requests dropped without a report.
    int Cancel() {
        std::lock_guard guard(Lock);
        const int dropped = int(Requests.size());
        Requests.clear();
        CancelFlag = true;
        Queue.Clear();
        return dropped;
    }

    // The same for one run's walks and paths; the others go on.
    int Cancel(std::uint64_t run) {
        std::lock_guard guard(Lock);
        const int dropped =
            int(std::erase_if(Requests, [run](const TWalkRequest& r) { return r.Run == run; }));
        if (WalkingRun == run)
            CancelFlag = true;
        Queue.Remove(run);
        return dropped;
    }

    void Stop() {
        {
            std::lock_guard guard(Lock);
            Stopping = true;
            CancelFlag = true;
        }
        Wake.notify_one();
        if (Thread.joinable())
            Thread.join();
    }

private:
    void Run() {
        for (;;) {
            TWalkRequest request;
            {
                std::unique_lock lock(Lock);
                Wake.wait(lock, [this] { return Stopping || !Requests.empty(); });
                if (Stopping)
                    return;
                request = std::move(Requests.front());
                Requests.pop_front();
                WalkingRun = request.Run;
                // Every request still here came after the last Cancel.
                CancelFlag = false;
            }
            for (const TQueuedPath& item : request.Items) {
                if (CancelFlag)
                    break;
                const auto push = [this, &item](const std::string& file, bool named) {
                    if (OnPush)
                        OnPush();
                    std::lock_guard guard(Lock);
                    if (!CancelFlag)
                        Queue.Push(file, item.Types, item.Run, named);
                };
                const TFolderErrorCallback onError = [this](const std::string& folder, int error) {
                    TEntry entry;
                    entry.Source = TEntry::WalkError;
                    entry.Folder = folder;
                    entry.Error = error;
                    Mailbox.Push(std::move(entry));
                };
                int error = 0;
                const TPathKind kind = GetPathKind(item.Path, &error);
                if (kind == TPathKind::File) {
                    push(item.Path, item.Named);
                } else if (kind == TPathKind::Folder) {
                    ExpandFolder(
                        item.Path, [&](const std::string& file) { push(file, false); }, onError,
                        &CancelFlag);
                } else if (request.Examine) {
                    TEntry entry;
                    entry.Source = TEntry::PathMissing;
                    entry.Folder = item.Path;
                    entry.Error = error;
                    Mailbox.Push(std::move(entry));
                } else {
                    onError(item.Path, error); // gone since it was added
                }
            }
            {
                std::lock_guard guard(Lock);
                WalkingRun = 0;
            }
            TEntry done;
            done.Source = TEntry::WalkDone;
            Mailbox.Push(std::move(done));
        }
    }

    TFileQueue& Queue;
    TMailbox& Mailbox;
    const std::function<void()>& OnPush;
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<TWalkRequest> Requests;
    std::uint64_t WalkingRun = 0; // under Lock: the run of the walk going on
    bool Stopping = false;
    std::atomic<bool> CancelFlag{false};
    std::thread Thread;
};

THashJob::THashJob(TFileQueue& queue, QObject* parent)
    : QObject(parent), Queue(queue), FWorker(std::make_unique<TSumoraThread>()) {
    Mailbox = std::make_unique<TMailbox>(FWorker->BytesHashed);
    Walker = std::make_unique<TWalker>(Queue, *Mailbox, OnWalkPush);
    Notifier = new QSocketNotifier(Mailbox->Descriptor(), QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &THashJob::Deliver);
    Clock.start();
    Samples.emplace_back(0, 0);
    Sampler = new QTimer(this);
    Sampler->setObjectName(QStringLiteral("TimerSpeed"));
    Sampler->setInterval(SampleInterval);
    connect(Sampler, &QTimer::timeout, this, [this] {
        SampleProgress();
        SampleSpeed();
        SampleCounts();
    });
    Sampler->start();
    FWorker->FileQueue = &Queue;
    FWorker->AttachReceiver(Mailbox.get());
}

THashJob::~THashJob() {
    Walker->Stop();
    FWorker->DetachReceiver();
    FWorker->Terminate();
    FWorker->WaitFor();
    // Only now, with the worker gone, may the records go.
    FWorker.reset();
    HashLog.Clear();
}

void THashJob::SetHashTypes(THashTypes types) {
    FWorker->HashTypes = types;
}

void THashJob::Start() {
    FWorker->Start();
}

THashJob::TRunId THashJob::NewRun(bool open) {
    TRun& run = Runs.emplace_back();
    run.Id = ++LastRun;
    run.Open = open;
    return run.Id;
}

THashJob::TRun* THashJob::FindRun(TRunId run) {
    const auto it =
        std::find_if(Runs.begin(), Runs.end(), [run](const TRun& r) { return r.Id == run; });
    return it == Runs.end() ? nullptr : &*it;
}

const THashJob::TRun* THashJob::FindRun(TRunId run) const {
    return const_cast<THashJob*>(this)->FindRun(run);
}

std::vector<THashJob::TMissing> THashJob::Append(TRun& run, const std::vector<std::string>& paths,
                                                 THashTypes types, bool examineHere) {
    std::vector<TMissing> missing;
    CancelPending = false;
    for (const std::string& path : paths) {
        if (!examineHere) {
            run.Paths.push_back({{path, types, run.Id, true}, TPending::Unexamined});
            continue;
        }
        int error = 0;
        const TPathKind kind = GetPathKind(path, &error);
        if (kind == TPathKind::None)
            missing.push_back({path, error});
        else
            run.Paths.push_back({{path, types, run.Id, true},
                                 kind == TPathKind::File ? TPending::File : TPending::Folder});
    }
    return missing;
}

THashJob::TRunId THashJob::Submit(const std::vector<std::string>& paths, THashTypes types) {
    const TRunId id = NewRun(false);
    Append(Runs.back(), paths, types, false);
    Pump();
    UpdateBusy();
    SampleCounts();
    return id;
}

THashJob::TRunId THashJob::Open() {
    const TRunId id = NewRun(true);
    CancelPending = false;
    UpdateBusy();
    return id;
}

std::vector<THashJob::TMissing> THashJob::Add(TRunId run, const std::vector<std::string>& paths,
                                              THashTypes types) {
    TRun* r = FindRun(run);
    if (!r || !r->Open)
        return {}; // closed or cancelled: it takes nothing more
    std::vector<TMissing> missing = Append(*r, paths, types, true);
    Pump();
    UpdateBusy();
    SampleCounts();
    return missing;
}

void THashJob::Close(TRunId run) {
    if (TRun* r = FindRun(run))
        r->Open = false;
    Pump();
    UpdateBusy();
}

void THashJob::NoteUnavailable(THashTypes types) {
    if (types == NotedTypes)
        return;
    NotedTypes = types;
    const THashTypes missing = UnavailableHashTypes(types) & ~NamedUnavailable;
    if (missing == 0)
        return;
    NamedUnavailable |= missing;
    emit TypesUnavailable(QString::fromStdString(UnavailableHashTypesText(missing)));
}

void THashJob::Pump() {
    while (!Runs.empty()) {
        TRun& run = Runs.front();
        TWalkRequest named; // the unexamined paths in a row go to the walk as one request
        named.Run = run.Id;
        named.Examine = true;
        const auto handNamed = [&] {
            if (named.Items.empty())
                return;
            ++WalksPending;
            Walker->Add(std::move(named));
            named.Items.clear();
        };
        for (; !run.Paths.empty(); run.Paths.pop_front()) {
            TPending& next = run.Paths.front();
            NoteUnavailable(next.Item.Types != 0 ? next.Item.Types : FWorker->HashTypes.load());
            if (next.Kind == TPending::Unexamined) {
                named.Items.push_back(std::move(next.Item));
                continue;
            }
            handNamed();
            if (next.Kind == TPending::File && WalksPending == 0) {
                ++Queued[run.Id];
                Queue.Push(std::move(next.Item.Path), next.Item.Types, run.Id, true);
            } else {
                // Behind a folder still being walked, a file waits its turn there too.
                TWalkRequest request;
                request.Run = run.Id;
                request.Items.push_back(std::move(next.Item));
                ++WalksPending;
                Walker->Add(std::move(request));
            }
        }
        handNamed();
        if (run.Open)
            break;
        Runs.pop_front();
    }
}

bool THashJob::WorkerBusy() const {
    return FWorker->Busy;
}

int THashJob::Waiting() const {
    int waiting = Queue.Count();
    for (const TRun& run : Runs)
        waiting += int(run.Paths.size());
    return waiting;
}

int THashJob::Waiting(TRunId run) const {
    const auto it = Queued.find(run);
    const TRun* r = FindRun(run);
    return (it == Queued.end() ? 0 : it->second) + (r ? int(r->Paths.size()) : 0);
}

void THashJob::Skip() {
    if (Shown.Number > 0)
        FWorker->RequestSkip(Shown.Number);
}

void THashJob::Cancel() {
    WalksPending -= Walker->Cancel();
    // Whichever file the worker shows, delivered yet or not.
    FWorker->RequestSkip(TFileEnd::Cancelled);
    std::vector<TRunId> open;
    for (const TRun& run : Runs)
        if (run.Open)
            open.push_back(run.Id);
    Runs.clear();
    Queued.clear();
    CancelPending = true;
    UpdateBusy();
    SampleCounts();
    for (TRunId run : open)
        emit RunCancelled(run);
}

void THashJob::Cancel(TRunId run) {
    std::erase_if(Runs, [run](const TRun& r) { return r.Id == run; });
    WalksPending -= Walker->Cancel(run);
    Queued.erase(run);
    if (Shown.Run == run && !Shown.Ended && Shown.Number > 0)
        FWorker->RequestSkip(Shown.Number, TFileEnd::Cancelled);
    Pump();
    UpdateBusy();
    SampleCounts();
}

bool THashJob::ClearLog() {
    if (Busy() || WorkerBusy())
        return false;
    Shown = {};
    emit LogCleared();
    HashLog.Clear();
    SampleCounts();
    return true;
}

void THashJob::Flush() {
    Deliver();
}

void THashJob::Deliver() {
    std::deque<TEntry> batch;
    Mailbox->Take(batch, kMaxPerTurn);
    for (TEntry& entry : batch)
        Handle(entry);
    // Named once a delivery: a drop of thousands of paths that are gone shows its lines once.
    if (!Missing.empty()) {
        std::vector<TMissing> missing;
        missing.swap(Missing);
        emit PathsMissing(missing);
    }
    SampleProgress();
    SampleCounts();
    if (!batch.empty() && Notifier->isEnabled()) {
        // What arrives meanwhile stays in the mailbox, whose descriptor wakes the loop as soon
        // as it is watched again.
        Notifier->setEnabled(false);
        QTimer::singleShot(kDeliveryPause, this, [this] { Notifier->setEnabled(true); });
    }
    emit Flushed();
}

void THashJob::Handle(TEntry& entry) {
    if (entry.Source == TEntry::WalkError) {
        emit FolderError(decodeName(entry.Folder),
                         QString::fromStdString(SystemErrorText(entry.Error)));
        return;
    }
    if (entry.Source == TEntry::WalkDone) {
        --WalksPending;
        UpdateBusy();
        return;
    }
    if (entry.Source == TEntry::PathMissing) {
        Missing.push_back({std::move(entry.Folder), entry.Error});
        return;
    }
    TWorkerEvent& event = entry.Event;
    switch (event.Kind) {
    case TWorkerNotification::WorkerMessage:
        emit WorkerMessage(QString::fromStdString(event.Text ? ExceptionMessage(event.Text->Text)
                                                             : std::string()));
        break;
    case TWorkerNotification::FileStarted: {
        if (event.Record)
            HashLog.Add(std::move(event.Record));
        ++ShownFiles;
        Shown = {event.File, event.Run, event.Number, entry.StartBytes};
        if (const auto it = Queued.find(Shown.Run); it != Queued.end() && --it->second <= 0)
            Queued.erase(it);
        emit FileStarted(event.File, Shown.Run);
        break;
    }
    case TWorkerNotification::FileInfo:
        if (event.File == Shown.File)
            Shown.Info = true;
        emit FileInfo(event.File);
        break;
    case TWorkerNotification::FileEnded:
        if (event.File == Shown.File && !Shown.Ended)
            EndFile(event.End);
        break;
    case TWorkerNotification::WorkerBusy:
        WorkerBusyState = true;
        UpdateBusy();
        break;
    case TWorkerNotification::WorkerIdle:
        WorkerBusyState = false;
        UpdateBusy();
        break;
    default:
        break;
    }
}

void THashJob::EndFile(TFileEnd how) {
    Shown.Ended = true;
    if (how == TFileEnd::Failed) {
        // In plain words, as the command line says it: the file, then the reason.
        emit WorkerMessage(decodeName(Shown.File->FileName) + QLatin1String(": ") +
                           QString::fromStdString(ExceptionMessage(Shown.File->ErrorText)));
    } else if (how == TFileEnd::Skipped || how == TFileEnd::Cancelled) {
        Shown.Abandoned = true;
        LastDone = LastExpected = -1;
        emit Progress(-1, -1);
    }
    emit FileEnded(Shown.File, Shown.Run, how);
}

void THashJob::UpdateBusy() {
    // Paths in the queue count as work: the worker takes them at once. A worker that turned
    // busy before its notification arrived is busy too; its WorkerIdle comes later.
    const bool busy =
        WorkerBusyState || FWorker->Busy || WalksPending > 0 || Queue.Count() > 0 || !Runs.empty();
    if (busy == BusyState)
        return;
    BusyState = busy;
    emit BusyChanged(busy);
    // A file the worker took just before the cancel may still turn it busy and idle again;
    // the run stays cancelled until new paths come.
    if (!busy && CancelPending)
        emit Cancelled();
}

void THashJob::SampleProgress() {
    // Progress of a file not delivered yet waits for its FileStarted.
    const TMailbox::TProgress p = Mailbox->LastProgress();
    if (p.File == 0 || p.File != ShownFiles || Shown.Abandoned)
        return;
    if (p.Bytes == LastDone && p.Expected == LastExpected)
        return;
    LastDone = p.Bytes;
    LastExpected = p.Expected;
    emit Progress(p.Bytes, p.Expected);
}

int THashJob::Percent(std::int64_t done, std::int64_t expected) {
    if (done < 0)
        return -1;
    if (expected <= 0)
        return expected == 0 ? 100 : 0;
    return int(std::min<std::int64_t>(done, expected) * 100 / expected);
}

void THashJob::SampleSpeed() {
    const std::int64_t now = Clock.elapsed();
    const std::int64_t bytes = FWorker->BytesHashed;
    Samples.emplace_back(now, bytes);
    // Keep the newest sample that is at least a span old as the start of the span.
    while (Samples.size() > 2 && now - Samples[1].first >= SpeedSpan)
        Samples.pop_front();
    const auto [then, before] = Samples.front();
    const std::int64_t speed =
        now > then ? std::llround(double(bytes - before) * 1000.0 / double(now - then)) : 0;
    int left = -1;
    if (speed > 0 && Shown.File && Shown.Info && !Shown.Ended && WorkerBusyState) {
        const std::int64_t total = Shown.File->Properties.Size;
        const std::int64_t done = bytes - Shown.StartBytes;
        if (total > done && done >= 0 && total / speed >= TimeLeftAfterSeconds)
            left = int(std::ceil(double(total - done) / double(speed)));
    }
    if (speed == LastSpeed && left == LastLeft)
        return;
    LastSpeed = speed;
    LastLeft = left;
    emit Speed(speed, left);
}

void THashJob::SampleCounts() {
    const int logged = HashLog.Count(), waiting = Queue.Count();
    if (logged == LastLogged && waiting == LastWaiting)
        return;
    LastLogged = logged;
    LastWaiting = waiting;
    emit CountsChanged(logged, waiting);
}

#include "session/HashJob.h"

#include "pipeline/FolderExpansion.h"
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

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

QString decodeName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

struct THashJob::TEntry {
    enum TSource { FromWorker, WalkError, WalkDone };
    TSource Source = FromWorker;
    TWorkerEvent Event;
    std::int64_t StartBytes = 0; // FileStarted: bytes hashed before this file
    std::string Folder;          // WalkError
    int Error = 0;               // WalkError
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
            Progress.store(Serial << 8 | std::uint64_t(event.Number & 0xFF),
                           std::memory_order_relaxed);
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

    // The newest percentage, with the number of the file it belongs to above the low 8 bits.
    std::atomic<std::uint64_t> Progress{0};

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
};

// Walks added folders on a thread of its own, one request after another in the order they
// were added, pushing each file onto the queue as it is found.
class THashJob::TWalker {
public:
    TWalker(TFileQueue& queue, TMailbox& mailbox, const std::function<void()>& onPush)
        : Queue(queue), Mailbox(mailbox), OnPush(onPush) {}
    ~TWalker() { Stop(); }
    TWalker(const TWalker&) = delete;
    TWalker& operator=(const TWalker&) = delete;

    void Add(std::string path) {
        {
            std::lock_guard guard(Lock);
            Requests.push_back(std::move(path));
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
            std::string path;
            {
                std::unique_lock lock(Lock);
                Wake.wait(lock, [this] { return Stopping || !Requests.empty(); });
                if (Stopping)
                    return;
                path = std::move(Requests.front());
                Requests.pop_front();
                // Every request still here came after the last Cancel.
                CancelFlag = false;
            }
            const TPathCallback push = [this](const std::string& file) {
                if (OnPush)
                    OnPush();
                std::lock_guard guard(Lock);
                if (!CancelFlag)
                    Queue.Push(file);
            };
            const TFolderErrorCallback onError = [this](const std::string& folder, int error) {
                TEntry entry;
                entry.Source = TEntry::WalkError;
                entry.Folder = folder;
                entry.Error = error;
                Mailbox.Push(std::move(entry));
            };
            int error = 0;
            if (QueuePath(path, push, onError, &error, &CancelFlag) == TPathKind::None)
                onError(path, error); // gone since it was added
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
    std::deque<std::string> Requests;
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

std::vector<THashJob::TMissing> THashJob::AddPaths(const std::vector<std::string>& paths) {
    std::vector<TMissing> missing;
    CancelPending = false;
    for (const std::string& path : paths) {
        int error = 0;
        const TPathKind kind = GetPathKind(path, &error);
        if (kind == TPathKind::None) {
            missing.push_back({path, error});
        } else if (kind == TPathKind::File && WalksPending == 0) {
            Queue.Push(path);
        } else {
            // Behind a folder still being walked, a file waits its turn there too.
            ++WalksPending;
            Walker->Add(path);
        }
    }
    UpdateBusy();
    SampleCounts();
    return missing;
}

bool THashJob::WorkerBusy() const {
    return FWorker->Busy;
}

int THashJob::Waiting() const {
    return Queue.Count();
}

void THashJob::Skip() {
    if (CurrentNumber > 0)
        FWorker->RequestSkip(CurrentNumber);
}

void THashJob::Cancel() {
    WalksPending -= Walker->Cancel();
    FWorker->RequestSkip();
    CancelPending = true;
    UpdateBusy();
    SampleCounts();
}

bool THashJob::ClearLog() {
    if (Busy() || WorkerBusy())
        return false;
    Current = nullptr;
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
    SampleProgress();
    SampleCounts();
    emit Flushed();
}

void THashJob::Handle(TEntry& entry) {
    if (entry.Source == TEntry::WalkError) {
        emit FolderError(decodeName(entry.Folder),
                         QString::fromLocal8Bit(std::strerror(entry.Error)));
        return;
    }
    if (entry.Source == TEntry::WalkDone) {
        --WalksPending;
        UpdateBusy();
        return;
    }
    TWorkerEvent& event = entry.Event;
    switch (event.Kind) {
    case TWorkerNotification::WorkerMessage:
        emit WorkerMessage(event.Text ? QString::fromStdString(event.Text->Text) : QString());
        break;
    case TWorkerNotification::FileStarted:
        if (event.NewFile)
            HashLog.Add(std::move(event.NewFile));
        ++ShownFiles;
        Current = event.File;
        CurrentNumber = event.Number;
        CurrentStartBytes = entry.StartBytes;
        CurrentInfo = CurrentDone = false;
        emit FileStarted(event.File);
        break;
    case TWorkerNotification::FileInfo:
        if (event.File == Current)
            CurrentInfo = true;
        emit FileInfo(event.File);
        break;
    case TWorkerNotification::FileDone:
        if (event.File == Current)
            CurrentDone = true;
        emit FileDone(event.File);
        break;
    case TWorkerNotification::FileSkipped:
        // The skipped file's progress is not shown again.
        ClearedFile = ShownFiles;
        emit FileSkipped(event.Text ? decodeName(event.Text->Text) : QString());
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

void THashJob::UpdateBusy() {
    // Paths in the queue count as work: the worker takes them at once. A worker that turned
    // busy before its notification arrived is busy too; its WorkerIdle comes later.
    const bool busy = WorkerBusyState || FWorker->Busy || WalksPending > 0 || Queue.Count() > 0;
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
    const std::uint64_t p = Mailbox->Progress.load(std::memory_order_relaxed);
    if (p == LastProgress)
        return;
    LastProgress = p;
    if (ClearedFile != 0 && p >> 8 == ClearedFile)
        return;
    emit Progress(int(p & 0xFF));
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
    if (speed > 0 && Current && CurrentInfo && !CurrentDone && WorkerBusyState) {
        const std::int64_t total = Current->Properties.Size;
        const std::int64_t done = bytes - CurrentStartBytes;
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

#include "pipeline/SumoraThread.h"

#include "engine/FileErrors.h"
#include "engine/FileProperties.h"
#include "engine/HashResults.h"
#include "pipeline/FileSystem.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

SUMORA_RESOURCESTRING(sThreadQueuesNotAssigned, "uthreads.sthreadqueuesnotassigned",
                      "Thread queues are not assigned");
SUMORA_RESOURCESTRING(sNotARegularFile, "uthreads.snotaregularfile", "Not a regular file");
SUMORA_RESOURCESTRING(sFileEndedEarly, "uthreads.sfileendedearly",
                      "The file is shorter than when it was opened");

namespace {

class TFileHandle {
public:
    explicit TFileHandle(int fd) : Fd(fd) {}
    ~TFileHandle() { ::close(Fd); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    const int Fd;
};

// The message is the system's reason alone, as coreutils words it: whoever shows it puts the
// file's name before it.
[[noreturn]] void throwOpenError(std::string_view reason) {
    throw EFOpenError(std::string(reason));
}

[[noreturn]] void throwReadError(std::string_view reason) {
    throw EReadError(std::string(reason));
}

// Reads up to n bytes, fewer only at the end of the file; 0 at its end.
std::size_t readSome(int fd, char* buffer, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, buffer + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwReadError(SystemErrorText(errno));
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

// How often a read of a pipe, FIFO or device that has nothing to give looks whether the file
// was skipped or the worker told to stop: a FIFO without a writer waits for one as long as
// nobody gives up, as coreutils' tools wait.
constexpr int kStreamWaitMs = 50;

// Reads what a pipe, FIFO or character device has, up to n bytes: 0 at its end, or when
// stop() became true while it had nothing to give. A FIFO opened without a writer reports
// neither data nor a hang-up until a writer has come, so it is waited for, not taken as empty.
std::size_t readStream(int fd, char* buffer, std::size_t n, const std::function<bool()>& stop) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kStreamWaitMs);
        if (ready < 0 && errno != EINTR)
            throwReadError(SystemErrorText(errno));
        if (ready > 0) {
            const ssize_t got = ::read(fd, buffer, n);
            if (got >= 0)
                return std::size_t(got);
            if (errno != EAGAIN && errno != EINTR)
                throwReadError(SystemErrorText(errno));
        }
        if (stop())
            return 0;
    }
}

// A block device's size, from the device: stat says 0 for it.
std::int64_t deviceSize(int fd) {
    std::uint64_t size = 0;
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0)
        throwReadError(SystemErrorText(errno));
    return std::int64_t(size);
}

// Standard input is read through the descriptor the program was given: a file redirected to
// it is read from where it stands, as coreutils reads it. A pipe or terminal is opened anew,
// so that the wait for it never changes the flags that the shell's descriptor shares.
int openInput(const std::string& path, bool named) {
    if (named && path == kStandardInputPath) {
        struct stat st {};
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
            return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer and nothing can stop the wait.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

} // namespace

void TWorkerMailbox::Post(TWorkerEvent event) noexcept {
    const TWorkerNotification kind = event.Kind;
    bool wake = false;
    {
        std::lock_guard guard(Lock);
        const bool kept = (Kinds & 1u << kind) != 0;
        if (kept)
            Events.push_back(std::move(event));
        // An idle worker sends nothing more for a while: what waits goes at once.
        wake = Waiting > 0 && !Events.empty() &&
               ((kept && Events.size() >= Batch) || kind == WorkerIdle);
    }
    if (wake)
        Arrived.notify_one();
}

bool TWorkerMailbox::WaitForEvent(std::unique_lock<std::mutex>& lock,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ++Waiting;
    while (Events.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        // A batch that has not filled up comes without a wake.
        Arrived.wait_until(lock, Batch > 1 ? std::min(deadline, now + Patience) : deadline);
    }
    --Waiting;
    return !Events.empty();
}

bool TWorkerMailbox::TryTake(TWorkerEvent& event) {
    std::lock_guard guard(Lock);
    if (Events.empty())
        return false;
    event = std::move(Events.front());
    Events.pop_front();
    return true;
}

bool TWorkerMailbox::Take(TWorkerEvent& event, std::chrono::milliseconds timeout) {
    std::unique_lock lock(Lock);
    if (!WaitForEvent(lock, timeout))
        return false;
    event = std::move(Events.front());
    Events.pop_front();
    return true;
}

bool TWorkerMailbox::TakeAll(std::deque<TWorkerEvent>& events, std::chrono::milliseconds timeout) {
    std::unique_lock lock(Lock);
    if (!WaitForEvent(lock, timeout))
        return false;
    if (events.empty()) {
        events.swap(Events);
    } else {
        std::move(Events.begin(), Events.end(), std::back_inserter(events));
        Events.clear();
    }
    return true;
}

// One file from the queue until the receiver has seen it end.
struct TSumoraThread::TFileWork {
    TQueuedPath Item; // its path, and the types and run it was queued with
    const std::string& Path = Item.Path;
    int Sequence = 0;
    std::uint64_t Clears = 0; // the queue's clear count when the path was taken
    std::unique_ptr<THashFile> Record;
    THashFile* File = nullptr;
    // The sequence number above kRequestBits, which skip and cancel requests set; 0 once the
    // digests are taken, so that a request and the end of the file cannot cross.
    std::atomic<std::uint64_t> SkipState{0};
    std::atomic<bool> Dropped{false}; // cancelled before it was shown: nothing of it is posted
    std::atomic<bool> Shown{false};   // its notifications go out as they come (set under GateLock)
    std::atomic<bool> Redo{false};    // shown after the selection changed: hashed again (GateLock)
    std::atomic<THashTypes> Types{0}; // the selection it is hashed with
    // What the receiver reads, as it said when the file was taken.
    bool WantsInfo = true;
    bool WantsProgress = true;
    // Under GateLock.
    bool Finished = false; // the hashing thread is done with it
    std::deque<TWorkerEvent> Held;
};

TSumoraThread::~TSumoraThread() {
    DetachReceiver();
    Terminate();
    WaitFor();
}

void TSumoraThread::Start() {
    if (!Thread.joinable())
        Thread = std::thread([this] { Execute(); });
}

void TSumoraThread::AttachReceiver(TWorkerReceiver* receiver) {
    std::lock_guard guard(ReceiverLock);
    Receiver = receiver;
}

void TSumoraThread::Terminate() {
    StopRequested = true;
    // The idle threads sleep on the queue or on the gate; the wakes are ordered after their
    // look at the flag.
    if (FileQueue)
        FileQueue->Wake();
    // A thread waiting for a place or for its turn looks at the flag at least every few
    // milliseconds: taking GateLock here could deadlock a receiver that stops from Post.
    GateChanged.notify_all();
    AheadWake.notify_all();
}

void TSumoraThread::WaitFor() {
    if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id())
        Thread.join();
}

void TSumoraThread::Execute() {
    Notify(WorkerStarted);
    if (!FileQueue) {
        NotifyText(WorkerMessage, sThreadQueuesNotAssigned.Text());
        return;
    }
    Hash(Algorithms, false);
    if (Ahead.joinable())
        Ahead.join();
    // A path taken ahead and never shown goes back to the queue, as if it had not been taken.
    std::lock_guard guard(GateLock);
    for (auto it = InFlight.rbegin(); it != InFlight.rend(); ++it)
        if (!(*it)->Shown.load() && !(*it)->Dropped.load())
            FileQueue->PutBack((*it)->Item, (*it)->Clears);
}

void TSumoraThread::Hash(TSumoraList& algorithms, bool ahead) {
    while (const TWorkPtr work = TakeFile(ahead)) {
        ProcessFile(*work, algorithms);
        FinishFile(work);
    }
}

// The next path, once a place is free; nullptr when the worker stops.
TSumoraThread::TWorkPtr TSumoraThread::TakeFile(bool ahead) {
    // A selection one core carries gains nothing from a second file in flight: its files are
    // done about as fast as their notifications are handed between the threads. Nor do files
    // that hash in less time than that hand-over takes, judged by the sizes of the last ones.
    const auto selectionCost = [this] {
        double cost = 0;
        // The types the last file was queued with stand for the files behind it.
        const THashTypes queued = RecentTypes.load();
        const THashTypes types = queued != 0 ? queued : HashTypes.load();
        for (THashType t = htFirst; t <= htLast; ++t)
            if (types & HashTypeBit(t))
                cost += HashTypeInfo(t)->NsPerByte;
        return cost;
    };
    std::unique_lock lock(GateLock);
    while (!Stopping()) {
        const double cost = selectionCost();
        const bool costly = Threads > 1 && cost > TSumoraList::OneCoreNsPerByte;
        const std::size_t most = costly && cost * RecentFileSize.load() > kHandOverNs ? 2 : 1;
        // The second thread starts with the first selection that may want it: a cheap one never
        // does, and a short run is spared the thread.
        if (!ahead && costly && !Ahead.joinable())
            Ahead = std::thread([this] { Hash(AheadAlgorithms, true); });
        if (ahead && most == 1) {
            // The other thread may sleep on a queue that a cancel emptied after the last file
            // ended: the worker is idle then, and only this thread is awake to say so.
            if (InFlight.empty() && FileQueue->Count() == 0)
                GoIdle();
            // Looks again now and then: a costlier selection may come.
            AheadWake.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        if (InFlight.size() >= most) {
            GateChanged.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        // Busy turns true before the path leaves the queue, so a driver that reads both never
        // sees an empty queue beside an idle worker while a file is being taken.
        // A path pushed after a stop request is seen together with the request: the flag is
        // looked at again once the queue has been, so that nothing queued after a stop is taken.
        if (InFlight.empty() && FileQueue->Count() > 0 && !Busy.load()) {
            if (Stopping())
                break;
            Busy = true;
            Notify(WorkerBusy);
        }
        auto work = std::make_shared<TFileWork>();
        if (FileQueue->Pop(work->Item, work->Clears)) {
            if (Stopping()) {
                FileQueue->PutBack(std::move(work->Item), work->Clears);
                break;
            }
            RecentTypes = work->Item.Types;
            work->Sequence = ++Sequence;
            // Skippable from before its FileStarted until its digests are taken.
            work->SkipState = std::uint64_t(std::uint32_t(work->Sequence)) << kSequenceShift;
            work->Record = std::make_unique<THashFile>(work->Path);
            work->File = work->Record.get();
            InFlight.push_back(work);
            if (InFlight.size() == 1)
                ShowFile(*work);
            return work;
        }
        if (InFlight.empty())
            GoIdle();
        lock.unlock();
        FileQueue->WaitForPath([this] { return Stopping(); });
        lock.lock();
    }
    return nullptr;
}

// Under GateLock: the first file in flight becomes the one shown.
void TSumoraThread::ShowFile(TFileWork& work) {
    if (!Busy.load()) {
        Busy = true;
        Notify(WorkerBusy);
    }
    // The selection is read at the start of each file as the receiver sees it: a file worked
    // on ahead with another selection is hashed again, and the progress of the first pass is
    // not shown.
    const THashTypes types = work.Types.load();
    const bool failed = std::any_of(work.Held.begin(), work.Held.end(), [](const TWorkerEvent& e) {
        return e.Kind == FileEnded && e.End == TFileEnd::Failed;
    });
    if (types != 0 && work.Item.Types == 0 && types != HashTypes.load() && !failed)
        work.Redo = true;
    work.Shown = true;
    {
        std::lock_guard guard(SkipLock);
        Front = &work;
    }
    while (!work.Held.empty()) {
        TWorkerEvent event = std::move(work.Held.front());
        work.Held.pop_front();
        if (!work.Redo.load() || event.Kind == FileStarted || event.Kind == FileInfo)
            Send(std::move(event), &work);
    }
    GateChanged.notify_all();
}

// Hashing thread: waits until work is the file shown; false when it was dropped instead or
// the worker stops.
bool TSumoraThread::WaitShown(TFileWork& work) {
    // The file shown is mostly a few microseconds from its end: a short spin spares the two
    // thread switches of a sleep and a wake.
    const auto waiting = [&] { return !work.Shown.load() && !work.Dropped.load() && !Stopping(); };
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (waiting() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    std::unique_lock lock(GateLock);
    while (waiting())
        GateChanged.wait_for(lock, std::chrono::milliseconds(20));
    return work.Shown.load() && !Stopping();
}

bool TSumoraThread::TakeRedo(TFileWork& work) {
    std::lock_guard guard(GateLock);
    return work.Redo.exchange(false);
}

// Under GateLock, with nothing in flight and the queue found empty.
void TSumoraThread::GoIdle() {
    if (Busy.load()) {
        Busy = false;
        Notify(WorkerIdle);
    }
}

void TSumoraThread::FinishFile(const TWorkPtr& work) {
    std::lock_guard guard(GateLock);
    work->Finished = true;
    if (work->Shown && !Stopping())
        Advance();
    GateChanged.notify_all();
}

// Under GateLock: ends the files the receiver has seen finish and shows the next one.
void TSumoraThread::Advance() {
    while (!InFlight.empty() && InFlight.front()->Shown && InFlight.front()->Finished) {
        const TWorkPtr done = InFlight.front();
        InFlight.pop_front();
        {
            std::lock_guard guard(SkipLock);
            Front = nullptr;
        }
        DropCancelled();
        if (!InFlight.empty())
            ShowFile(*InFlight.front());
    }
    // The last file in flight has ended with nothing queued: the worker is idle now. Neither
    // thread may come by to say so: one can sleep on the empty queue while the other waits
    // for a selection that needs two files in flight.
    if (InFlight.empty() && FileQueue->Count() == 0)
        GoIdle();
}

// Under GateLock: a file worked on ahead is dropped when the queue was cleared after it was
// taken, as if it had still waited there.
void TSumoraThread::DropCancelled() {
    const std::uint64_t clears = FileQueue->Clears();
    for (auto it = InFlight.begin(); it != InFlight.end();) {
        if (!(*it)->Shown && (*it)->Clears != clears) {
            (*it)->Dropped = true;
            (*it)->Held.clear();
            it = InFlight.erase(it);
        } else {
            ++it;
        }
    }
}

bool TSumoraThread::SkipPending() const {
    std::lock_guard guard(SkipLock);
    return Front && (Front->SkipState.load() & kRequestBits) != 0;
}

void TSumoraThread::RequestSkip(TFileEnd how) {
    std::lock_guard guard(SkipLock);
    MarkSkip(0, how == TFileEnd::Cancelled ? kCancelBit : kSkipBit);
}

void TSumoraThread::RequestSkip(int sequence, TFileEnd how) {
    const std::uint64_t file = std::uint64_t(std::uint32_t(sequence)) << kSequenceShift;
    std::lock_guard guard(SkipLock);
    if (file != 0)
        MarkSkip(file, how == TFileEnd::Cancelled ? kCancelBit : kSkipBit);
}

void TSumoraThread::MarkSkip(std::uint64_t file, std::uint64_t bits) {
    if (!Front)
        return;
    auto& state = Front->SkipState;
    std::uint64_t value = state.load();
    while (value != 0 && (file == 0 || (value & ~kRequestBits) == file) &&
           !state.compare_exchange_weak(value, value | bits)) {
    }
}

bool TSumoraThread::Skipping(const TFileWork& work) const {
    return (work.SkipState.load() & kRequestBits) != 0 || Cancelled(work) || work.Redo.load();
}

// A file worked on ahead whose path the queue had when it was cleared: it is dropped before
// it is shown.
bool TSumoraThread::Cancelled(const TFileWork& work) const {
    return work.Dropped.load() || (!work.Shown.load() && work.Clears != FileQueue->Clears());
}

TFileEnd TSumoraThread::EndSkippable(TFileWork& work) {
    const std::uint64_t requests = work.SkipState.exchange(0);
    if (requests & kCancelBit)
        return TFileEnd::Cancelled;
    return requests & kSkipBit ? TFileEnd::Skipped : TFileEnd::Done;
}

void TSumoraThread::ProcessFile(TFileWork& work, TSumoraList& algorithms) {
    const std::string& path = work.Path;
    THashFile* const record = work.File;
    // A file stopped for any other reason than a request (the worker stops, or the queue was
    // cleared before the file was shown) ends without a FileEnded; requests coming later find
    // it no longer skippable.
    struct TSkippableGuard {
        TFileWork& Work;
        ~TSkippableGuard() { EndSkippable(Work); }
    } skippable{work};
    // Every way out of this file ends the work on the record, and the record is not touched
    // after that: a reader then sees it finished once the FileEnded that follows arrives.
    struct TWorkGuard {
        THashFile* Record;
        ~TWorkGuard() { End(); }
        void End() {
            if (Record)
                Record->EndWork();
            Record = nullptr;
        }
    } guard{record};
    record->BeginWork();
    {
        std::lock_guard lock(ReceiverLock);
        work.WantsInfo = !Receiver || Receiver->Wants(FileInfo);
        work.WantsProgress = !Receiver || Receiver->Wants(FileProgress);
    }
    Emit(work, FileStarted, work.Sequence);
    try {
        record->ReadProperties(work.WantsInfo);
        if (work.WantsInfo)
            EmitFile(work, FileInfo);
        // A FIFO or device that a folder search found is refused before it is opened: a FIFO
        // would hold the worker, and opening some devices has side effects. What the user
        // named is read whatever it is, as the coreutils tools read it.
        const bool named = work.Item.Named;
        if (record->Properties.Attributes & faDirectory)
            throwOpenError(SystemErrorText(EISDIR));
        if (!named && (record->Properties.Attributes & faSysFile))
            throwOpenError(sNotARegularFile.Text());
        do {
            const int fd = openInput(path, named);
            if (fd < 0)
                throwOpenError(SystemErrorText(errno));
            TFileHandle file(fd);
            struct stat st {};
            if (::fstat(fd, &st) != 0)
                throwOpenError(SystemErrorText(errno));
            if (S_ISDIR(st.st_mode)) // replaced since its properties were read
                throwOpenError(SystemErrorText(EISDIR));
            if (!named && !S_ISREG(st.st_mode))
                throwOpenError(sNotARegularFile.Text());
            // Standard input is read as it comes even when a file is redirected to it: its
            // offset is shared with every other reader of it.
            const bool stream =
                (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) || path == kStandardInputPath;
            // Two names may lead to one pipe ("- -"): a stream is read only by the file shown,
            // never ahead of it, so no two readers take turns at its bytes.
            if (stream && !WaitShown(work))
                return;
            const std::int64_t size = S_ISBLK(st.st_mode) ? deviceSize(fd) : st.st_size;
            if (S_ISREG(st.st_mode)) {
                const std::uint64_t recent = RecentFileSize.load();
                RecentFileSize = (3 * recent + std::uint64_t(size)) / 4;
            }
            // A file that reports no size may still hold data, and the size a pseudo file
            // system reports says nothing about its content: both are read to their end, as
            // pipes and character devices are.
            const bool toTheEnd =
                stream || size == 0 || (S_ISREG(st.st_mode) && OnPseudoFileSystem(fd, st.st_dev));
            // A file read in one piece gains nothing from read-ahead.
            if (!stream && (toTheEnd || size > std::int64_t(BufferSize)))
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            HashStream(work, algorithms, fd, stream ? 0 : size, toTheEnd, stream);
            if (Stopping() || Cancelled(work))
                return;
            // Its digests are taken once it is the file shown, so that a skip still reaches
            // it and a changed selection can still apply.
            if (!WaitShown(work))
                return;
        } while (TakeRedo(work));
        // A request that comes after this applies to no file.
        if (const TFileEnd abandoned = EndSkippable(work); abandoned != TFileEnd::Done) {
            guard.End();
            EmitEnd(work, abandoned);
            return;
        }
        algorithms.GetDigests(record->Hashes);
        guard.End();
        EmitEnd(work, TFileEnd::Done);
    } catch (const std::exception& e) {
        // A file that failed while a skip was asked for failed all the same.
        TakeRedo(work);
        EndSkippable(work);
        record->ErrorText = ExceptionText(e);
        guard.End();
        EmitEnd(work, TFileEnd::Failed);
    }
}

void TSumoraThread::HashStream(TFileWork& work, TSumoraList& algorithms, int fd, std::int64_t total,
                               bool toTheEnd, bool stream) {
    const auto givenUp = [&] { return Stopping() || Skipping(work); };
    // A file read in one piece says only that it is done: the steps of a read that takes
    // microseconds cost more to hand over than the read itself.
    const bool onePiece = !toTheEnd && total <= std::int64_t(std::max(BufferSize, 1u));
    if (!onePiece)
        EmitProgress(work, 0, 0, toTheEnd && total <= 0 ? -1 : total);
    // Two files in flight share the threads; a file alone may use them all.
    bool shared = false;
    {
        std::lock_guard guard(GateLock);
        shared = InFlight.size() > 1;
    }
    algorithms.MaxLanes = shared ? std::max(1, Threads / 2) : Threads;
    algorithms.MinLaneBytes = BufferSize;
    work.Types = work.Item.Types != 0 ? work.Item.Types : HashTypes.load();
    // Types no library here can compute are left out; a file asked for those alone fails
    // with their names rather than end without a digest.
    if (const THashTypes wanted = work.Types.load(); wanted != 0)
        if (const THashTypes missing = UnavailableHashTypes(wanted); missing == wanted)
            throw ESumoraError(UnavailableHashTypesText(missing));
    algorithms.Init(work.Types.load(),
                    toTheEnd ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(total));
    // Lanes may still hash earlier buffers while this one is read; whatever ends the file
    // early lets them drop the rest.
    struct TAbandonGuard {
        TSumoraList& Set;
        ~TAbandonGuard() { Set.Abandon(); }
    } abandon{algorithms};
    std::int64_t done = 0;
    if (total > 0 || toTheEnd) {
        const std::int64_t bufferSize = std::max(BufferSize, 1u);
        const auto chunk = std::size_t(toTheEnd ? bufferSize : std::min(bufferSize, total));
        while (!givenUp() && (toTheEnd || done < total)) {
            const auto wanted =
                toTheEnd ? chunk
                         : std::size_t(std::min<std::int64_t>(std::int64_t(chunk), total - done));
            char* const buffer = algorithms.NextBuffer(std::uint32_t(chunk));
            const std::size_t n =
                stream ? readStream(fd, buffer, wanted, givenUp) : readSome(fd, buffer, wanted);
            if (toTheEnd && n == 0)
                break;
            // Otherwise the file is read at the size it had when it was opened.
            if (!toTheEnd && n < wanted)
                throwReadError(sFileEndedEarly.Text());
            algorithms.UpdateBuffer(buffer, std::uint32_t(n));
            done += std::int64_t(n);
            BytesHashed += std::int64_t(n);
            // Read to its end, a file may hold more than its size said: the bar then waits
            // below 100 until the end is reached.
            int percent = total > 0 ? int(double(done) / double(total) * 100) : 0;
            std::int64_t expected = total;
            if (toTheEnd) {
                percent = std::min(percent, 99);
                expected = total > 0 ? std::max(total, done + 1) : -1;
            }
            if (!onePiece)
                EmitProgress(work, percent, done, expected);
        }
    }
    if (!givenUp()) {
        algorithms.Final();
        EmitProgress(work, 100, done, done);
    }
}

void TSumoraThread::Emit(TFileWork& work, TWorkerEvent&& event) {
    std::lock_guard guard(GateLock);
    if (work.Dropped.load() || work.Redo.load())
        return;
    if (work.Shown.load())
        Send(std::move(event), &work);
    else
        work.Held.push_back(std::move(event));
}

void TSumoraThread::Emit(TFileWork& work, TWorkerNotification kind, int number) {
    if (kind == FileProgress && !work.WantsProgress)
        return;
    TWorkerEvent event;
    event.Kind = kind;
    event.Number = number;
    Emit(work, std::move(event));
}

void TSumoraThread::EmitProgress(TFileWork& work, int percent, std::int64_t bytes,
                                 std::int64_t expected) {
    if (!work.WantsProgress)
        return;
    TWorkerEvent event;
    event.Kind = FileProgress;
    event.Number = percent;
    event.Bytes = bytes;
    event.Expected = expected;
    Emit(work, std::move(event));
}

void TSumoraThread::EmitFile(TFileWork& work, TWorkerNotification kind) {
    TWorkerEvent event;
    event.Kind = kind;
    event.File = work.File;
    Emit(work, std::move(event));
}

void TSumoraThread::EmitEnd(TFileWork& work, TFileEnd how) {
    TWorkerEvent event;
    event.Kind = FileEnded;
    event.Number = work.Sequence;
    event.End = how;
    event.File = work.File;
    Emit(work, std::move(event));
}

void TSumoraThread::Notify(TWorkerNotification kind, int number) {
    TWorkerEvent event;
    event.Kind = kind;
    event.Number = number;
    Send(std::move(event));
}

void TSumoraThread::NotifyText(TWorkerNotification kind, std::string text) {
    TWorkerEvent event;
    event.Kind = kind;
    event.Text = std::make_unique<TStringObject>(std::move(text));
    Send(std::move(event)); // with no receiver the text goes with the event
}

void TSumoraThread::Send(TWorkerEvent&& event, TFileWork* work) {
    std::lock_guard guard(ReceiverLock);
    if (!Receiver)
        return; // the record stays with the work and goes with it
    // A receiver that does not read FileStarted takes the record with the file's end.
    if (event.Kind == FileStarted && !Receiver->Wants(FileStarted))
        return;
    if (work && (event.Kind == FileStarted || event.Kind == FileEnded)) {
        event.File = work->File;
        event.Run = work->Item.Run;
        if (work->Record)
            event.Record = std::move(work->Record);
    }
    Receiver->Post(std::move(event));
}

#include "pipeline/SumoraThread.h"

#include "engine/FileErrors.h"
#include "engine/HashResults.h"
#include "i18n/ResourceStrings.h"
#include "pipeline/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SUMORA_RESOURCESTRING(sThreadQueuesNotAssigned, "uthreads.sthreadqueuesnotassigned",
                      "Thread queues are not assigned");
SUMORA_RESOURCESTRING(sUnableToOpenFile, "uthreads.sunabletoopenfile",
                      "Unable to open file \"%s\": %s");
SUMORA_RESOURCESTRING(sUnableToReadFile, "uthreads.sunabletoreadfile",
                      "Unable to read file \"%s\": %s");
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

[[noreturn]] void throwOpenError(const std::string& path, std::string_view reason) {
    throw EFOpenError(FormatText(sUnableToOpenFile, {path, reason}));
}

[[noreturn]] void throwReadError(const std::string& path, std::string_view reason) {
    throw EReadError(FormatText(sUnableToReadFile, {path, reason}));
}

// Reads up to n bytes, fewer only at the end of the file; 0 at its end.
std::size_t readSome(int fd, char* buffer, std::size_t n, const std::string& path) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, buffer + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwReadError(path, std::strerror(errno));
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

} // namespace

void TWorkerMailbox::Post(TWorkerEvent event) noexcept {
    if (!(Kinds & 1u << event.Kind))
        return;
    {
        std::lock_guard guard(Lock);
        Events.push_back(std::move(event));
    }
    Arrived.notify_one();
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
    if (!Arrived.wait_for(lock, timeout, [this] { return !Events.empty(); }))
        return false;
    event = std::move(Events.front());
    Events.pop_front();
    return true;
}

TSumoraThread::~TSumoraThread() {
    DetachWindow();
    Terminate();
    WaitFor();
}

void TSumoraThread::Start() {
    if (!Thread.joinable())
        Thread = std::thread([this] { Execute(); });
}

void TSumoraThread::AttachWindow(TWorkerReceiver* receiver) {
    std::lock_guard guard(ReceiverLock);
    Receiver = receiver;
}

void TSumoraThread::Terminate() {
    StopRequested = true;
    // The idle worker sleeps on the queue; the wake is ordered after its look at the flag.
    if (FileQueue)
        FileQueue->Wake();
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
    while (!Stopping()) {
        FileQueue->WaitForPath([this] { return Stopping(); });
        std::string path;
        // Busy turns true before the path leaves the queue, so a window that reads both never
        // sees an empty queue beside an idle worker while a file is being taken.
        while (!Stopping() && FileQueue->Count() > 0) {
            SetBusy(true, std::string());
            if (!FileQueue->Pop(path))
                break; // emptied meanwhile by a cancel
            SetBusy(true, path);
            ProcessFile(path);
        }
        if (!Stopping())
            SetBusy(false, std::string());
    }
}

// The gate before every file and after every batch.
void TSumoraThread::SetBusy(bool busy, const std::string& path) {
    const bool wasBusy = Busy.load();
    if (busy != wasBusy) {
        Busy = busy;
        Notify(busy ? WorkerBusy : WorkerIdle);
    }
    // Only a file that a request stopped is named: a request that came after its file was done
    // (or while the worker was idle) applied to no file, and naming one would report a skip
    // that never happened.
    if (Abandoned)
        NotifyText(FileSkipped, CurrentFile);
    Abandoned = false;
    CurrentFile = busy ? path : std::string();
}

void TSumoraThread::RequestSkip() {
    std::uint64_t state = SkipState.load();
    while (state != 0 && !SkipState.compare_exchange_weak(state, state | kSkipBit)) {
    }
}

void TSumoraThread::RequestSkip(int sequence) {
    const std::uint64_t file = std::uint64_t(std::uint32_t(sequence)) << 1;
    std::uint64_t state = SkipState.load();
    while (file != 0 && (state & ~kSkipBit) == file &&
           !SkipState.compare_exchange_weak(state, state | kSkipBit)) {
    }
}

void TSumoraThread::ProcessFile(const std::string& path) {
    auto owned = std::make_unique<THashFile>(path);
    THashFile* const record = owned.get();
    // In progress for skip requests from before FileStarted until its digests are taken.
    ++Sequence;
    SkipState = std::uint64_t(std::uint32_t(Sequence)) << 1;
    struct TSkippableGuard {
        TSumoraThread& Worker;
        ~TSkippableGuard() {
            if (Worker.EndSkippable())
                Worker.Abandoned = true;
        }
    } skippable{*this};
    // Every way out of this file ends the work on the record, and the record is not touched
    // after that: a reader then sees it finished once the notification that follows arrives.
    struct TWorkGuard {
        THashFile* Record;
        ~TWorkGuard() { End(); }
        void End() {
            if (Record)
                Record->EndWork();
            Record = nullptr;
        }
    } work{record};
    record->BeginWork();
    NotifyStarted(owned);
    try {
        record->ReadProperties();
        NotifyFile(FileInfo, record);
        // FIFOs and devices are refused before they are opened: a FIFO would block the worker
        // and opening some devices has side effects.
        if (record->Properties.Attributes & (faDirectory | faSysFile))
            throwOpenError(path, sNotARegularFile.Text());
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            throwOpenError(path, std::strerror(errno));
        TFileHandle file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throwOpenError(path, std::strerror(errno));
        if (!S_ISREG(st.st_mode)) // replaced since its properties were read
            throwOpenError(path, sNotARegularFile.Text());
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // A file that reports no size may still hold data, and the size a pseudo file system
        // reports says nothing about its content: both are read to their end.
        const bool toTheEnd = st.st_size == 0 || OnPseudoFileSystem(fd);
        HashStream(fd, std::int64_t(st.st_size), toTheEnd, path);
        if (Stopping())
            return;
        // A request that comes after this applies to no file.
        if (EndSkippable()) {
            Abandoned = true;
            return;
        }
        Algorithms.GetDigests(record->Hashes);
        work.End();
        NotifyFile(FileDone, record);
    } catch (const std::exception& e) {
        if (EndSkippable())
            Abandoned = true;
        std::string text = ExceptionText(e);
        record->ErrorText = text;
        work.End();
        NotifyText(WorkerMessage, std::move(text));
    }
}

void TSumoraThread::HashStream(int fd, std::int64_t total, bool toTheEnd, const std::string& path) {
    Notify(FileProgress, 0);
    Algorithms.MaxLanes = Threads;
    Algorithms.MinLaneBytes = BufferSize;
    Algorithms.Init(HashTypes.load(),
                    toTheEnd ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(total));
    // Lanes may still hash earlier buffers while this one is read; whatever ends the file
    // early lets them drop the rest.
    struct TAbandonGuard {
        TSumoraList& Set;
        ~TAbandonGuard() { Set.Abandon(); }
    } abandon{Algorithms};
    std::int64_t done = 0;
    if (total > 0 || toTheEnd) {
        const std::int64_t bufferSize = std::max(BufferSize, 1u);
        const auto chunk = std::size_t(toTheEnd ? bufferSize : std::min(bufferSize, total));
        while (!Stopping() && !Skipping() && (toTheEnd || done < total)) {
            const auto wanted =
                toTheEnd ? chunk
                         : std::size_t(std::min<std::int64_t>(std::int64_t(chunk), total - done));
            char* const buffer = Algorithms.NextBuffer(std::uint32_t(chunk));
            const std::size_t n = readSome(fd, buffer, wanted, path);
            if (toTheEnd && n == 0)
                break;
            // Otherwise the file is read at the size it had when it was opened.
            if (!toTheEnd && n < wanted)
                throwReadError(path, sFileEndedEarly.Text());
            Algorithms.UpdateBuffer(buffer, std::uint32_t(n));
            done += std::int64_t(n);
            BytesHashed += std::int64_t(n);
            // Read to its end, a file may hold more than its size said: the bar then waits
            // below 100 until the end is reached.
            int percent = total > 0 ? int(double(done) / double(total) * 100) : 0;
            if (toTheEnd)
                percent = std::min(percent, 99);
            Notify(FileProgress, percent);
        }
    }
    if (!Stopping() && !Skipping()) {
        Algorithms.Final();
        Notify(FileProgress, 100);
    }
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

void TSumoraThread::NotifyFile(TWorkerNotification kind, THashFile* file) {
    TWorkerEvent event;
    event.Kind = kind;
    event.File = file;
    Send(std::move(event));
}

void TSumoraThread::NotifyStarted(std::unique_ptr<THashFile>& record) {
    std::lock_guard guard(ReceiverLock);
    if (!Receiver)
        return;
    TWorkerEvent event;
    event.Kind = FileStarted;
    event.Number = Sequence;
    event.File = record.get();
    event.NewFile = std::move(record);
    Receiver->Post(std::move(event));
}

void TSumoraThread::Send(TWorkerEvent&& event) {
    std::lock_guard guard(ReceiverLock);
    if (Receiver)
        Receiver->Post(std::move(event));
}

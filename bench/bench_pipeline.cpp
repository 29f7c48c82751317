// The worker's cost: one large file through the worker against the algorithm set called
// directly, many small files through the worker, and the memory one log entry takes.
// Files are made under $SUMORA_BENCH_DIR (default /tmp) and removed at exit; reads come from
// the page cache after the first pass, so the figures compare processing, not the disk.
#include "engine/HashResults.h"
#include "pipeline/ChecksumVerifier.h"
#include "pipeline/SumoraThread.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kLargeSize = std::int64_t(1) << 30;
constexpr int kSmallFiles = 20000;
constexpr int kSmallSize = 4096;
constexpr int kFilesPerFolder = 200;

// A folder that goes away at exit, with what the benchmarks made in it.
class TBenchDir {
public:
    TBenchDir() {
        const char* base = std::getenv("SUMORA_BENCH_DIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sumora-bench-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::abort();
        Path = tmpl;
    }
    ~TBenchDir() { fs::remove_all(Path); }
    fs::path Path;
};

const fs::path& benchDir() {
    static TBenchDir dir;
    return dir.Path;
}

void writePattern(const fs::path& path, std::int64_t size, unsigned seed) {
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char(((i + seed) * 2654435761u) >> 13);
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t left = size; left > 0; left -= std::int64_t(block.size()))
        out.write(block.data(), std::streamsize(std::min<std::int64_t>(left, block.size())));
}

const std::string& largeFile() {
    static const std::string path = [] {
        const fs::path p = benchDir() / "large.bin";
        writePattern(p, kLargeSize, 0);
        return p.string();
    }();
    return path;
}

const std::vector<std::string>& smallFiles() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> list;
        for (int i = 0; i < kSmallFiles; ++i) {
            const fs::path folder =
                benchDir() / "tree" / ("d" + std::to_string(i / kFilesPerFolder));
            if (i % kFilesPerFolder == 0)
                fs::create_directories(folder);
            const fs::path file = folder / ("f" + std::to_string(i) + ".bin");
            writePattern(file, kSmallSize, unsigned(i));
            list.push_back(file.string());
        }
        return list;
    }();
    return paths;
}

THashTypes typesOf(std::int64_t arg) {
    return arg == 0 ? ClassicHashTypes() : HashTypeBit(THashType(arg));
}

std::string typesLabel(std::int64_t arg) {
    return arg == 0 ? "all ten" : HashTypeName(THashType(arg));
}

// Processor time of the calling thread: unlike wall time, not stretched by other programs.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Notes when the first file starts and counts finished files, on the worker thread, so the
// time measured is the worker's alone: neither its idle sleep nor this thread's wake-up.
class TTimingReceiver : public TWorkerReceiver {
public:
    void Post(TWorkerEvent event) noexcept override {
        std::lock_guard guard(Lock);
        if (event.Kind == FileStarted) {
            if (!Running) {
                Running = true;
                First = TClock::now();
                FirstCpu = threadCpuSeconds();
            }
            Current = std::move(event.Record); // the worker is done with the one before
        } else if (event.Kind == FileEnded) {
            Last = TClock::now();
            LastCpu = threadCpuSeconds();
            ++Done;
            Failed += event.End != TFileEnd::Done;
            Changed.notify_all();
        }
    }

    // Seconds from the first FileStarted to the count-th finished file.
    double WaitSeconds(int count) {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Done >= count; });
        const double seconds = std::chrono::duration<double>(Last - First).count();
        CpuSeconds += LastCpu - FirstCpu;
        Done = 0;
        Running = false;
        return seconds;
    }

    int Failed = 0;
    double CpuSeconds = 0; // the worker thread's processor time over all rounds

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Running = false;
    int Done = 0;
    TClock::time_point First, Last;
    double FirstCpu = 0, LastCpu = 0;
    std::unique_ptr<THashFile> Current;
};

void BM_LargeFileAlgorithmSetDirect(benchmark::State& state) {
    const std::string& path = largeFile();
    const THashTypes types = typesOf(state.range(0));
    TSumoraList set;
    const std::unique_ptr<char[]> buffer(new char[TSumoraThread::DefaultBufferSize]);
    for (auto _ : state) {
        const auto start = TClock::now();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        set.Init(types);
        ssize_t n;
        while ((n = ::read(fd, buffer.get(), TSumoraThread::DefaultBufferSize)) > 0)
            set.Update(buffer.get(), std::uint32_t(n));
        ::close(fd);
        set.Final();
        THashList digests;
        set.GetDigests(digests);
        benchmark::DoNotOptimize(digests);
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLargeSize);
    state.SetLabel(typesLabel(state.range(0)));
}

// Each round queues files on a fresh queue and takes the worker's time for them as the
// iteration time.
void timeWorker(benchmark::State& state, const std::vector<std::string>& files) {
    TFileQueue queue;
    TTimingReceiver receiver;
    TSumoraThread worker;
    worker.FileQueue = &queue;
    worker.HashTypes = typesOf(state.range(0));
    worker.AttachReceiver(&receiver);
    worker.Start();
    for (auto _ : state) {
        for (const std::string& f : files)
            queue.Push(f);
        state.SetIterationTime(receiver.WaitSeconds(int(files.size())));
    }
    worker.DetachReceiver();
    worker.Terminate();
    worker.WaitFor();
    if (receiver.Failed)
        state.SkipWithError("the worker reported an error");
    // Compare with the CPU column of the direct run: this one's CPU column is the idle caller.
    state.counters["worker_cpu_ms"] = receiver.CpuSeconds * 1000 / double(state.iterations());
    state.SetLabel(typesLabel(state.range(0)));
}

void BM_LargeFileWorker(benchmark::State& state) {
    timeWorker(state, {largeFile()});
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kLargeSize);
}

void BM_SmallFilesWorker(benchmark::State& state) {
    timeWorker(state, smallFiles());
    state.counters["files_per_second"] = benchmark::Counter(
        double(kSmallFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Heap bytes per entry of the hash log, counted by the allocator: the record, its path and
// its digest texts, and the log's own slot.
void BM_LogEntryMemory(benchmark::State& state) {
    constexpr int kEntries = 100000;
    const THashTypes types = typesOf(state.range(0));
    double perEntry = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        {
            THashFileList log;
            for (int i = 0; i < kEntries; ++i) {
                // A typical path of 56 characters.
                auto record =
                    std::make_unique<THashFile>("/home/user/Pictures/2024/holiday/IMG_20240612_" +
                                                std::to_string(100000 + i) + ".jpg");
                record->Properties.Valid = true;
                for (THashType t = htFirst; t <= htLast; ++t)
                    if (HasHashType(types, t))
                        record->Hashes.SetHash(
                            t, std::string(std::size_t(HashTypeInfo(t)->DigestBytes) * 2, 'a'));
                log.Add(std::move(record));
            }
            perEntry = double(mallinfo2().uordblks - before) / kEntries;
        }
    }
    state.counters["heap_bytes_per_entry"] = perEntry;
    state.counters["sizeof_THashFile"] = double(sizeof(THashFile));
    state.SetLabel(typesLabel(state.range(0)));
}

// A checksum list of a million lines as the verification window holds it: heap bytes per entry
// that the verifier keeps once the list is read and added, and the time of each step.
void BM_VerifierEntryMemory(benchmark::State& state) {
    const int entries = int(state.range(0));
    const fs::path list = fs::temp_directory_path() / "sumora-bench-verify.md5";
    {
        std::ofstream out(list, std::ios::binary);
        char line[96];
        for (int i = 0; i < entries; ++i) {
            const int n = std::snprintf(line, sizeof line, "%032x  dir%03d/file_%07d.dat\n",
                                        unsigned(i) * 7919u, i % 1000, i);
            out.write(line, n);
        }
    }
    double perEntry = 0, loadMs = 0, addMs = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        TChecksumVerifier verifier;
        const auto start = TClock::now();
        {
            TChecksumFile file;
            int error = 0;
            if (!LoadChecksumFile(list.string(), file, error))
                state.SkipWithError("the list cannot be read");
            const auto loaded = TClock::now();
            verifier.Add(std::move(file));
            addMs = std::chrono::duration<double, std::milli>(TClock::now() - loaded).count();
            loadMs = std::chrono::duration<double, std::milli>(loaded - start).count();
        }
        perEntry = double(mallinfo2().uordblks - before) / entries;
    }
    fs::remove(list);
    state.counters["heap_bytes_per_entry"] = perEntry;
    state.counters["load_ms"] = loadMs;
    state.counters["add_ms"] = addMs;
}

} // namespace

BENCHMARK(BM_VerifierEntryMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFileAlgorithmSetDirect)
    ->Arg(htCRC32)
    ->Arg(htMD5)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFileWorker)
    ->Arg(htCRC32)
    ->Arg(htMD5)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFilesWorker)
    ->Arg(htCRC32)
    ->Arg(htMD5)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogEntryMemory)->Arg(htCRC32)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

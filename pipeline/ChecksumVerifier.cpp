#include "pipeline/ChecksumVerifier.h"

#include "engine/HashResults.h"
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

SUMORA_RESOURCESTRING(sVerifyOK, "uchecksumverifier.sverifyok", "OK");
SUMORA_RESOURCESTRING(sVerifyFailed, "uchecksumverifier.sverifyfailed", "FAILED");
SUMORA_RESOURCESTRING(sVerifyMissing, "uchecksumverifier.sverifymissing", "MISSING");
SUMORA_RESOURCESTRING(sVerifyError, "uchecksumverifier.sverifyerror", "ERROR");
SUMORA_RESOURCESTRING(sSummaryOK, "uchecksumverifier.ssummaryok", "%d OK");
SUMORA_RESOURCESTRING(sSummaryFailed, "uchecksumverifier.ssummaryfailed", "%d FAILED");
SUMORA_RESOURCESTRING(sSummaryMissing, "uchecksumverifier.ssummarymissing", "%d MISSING");
SUMORA_RESOURCESTRING(sSummaryError, "uchecksumverifier.ssummaryerror", "%d ERROR");
SUMORA_RESOURCESTRING(sSummaryNotChecked, "uchecksumverifier.ssummarynotchecked", "%d not checked");
SUMORA_RESOURCESTRING(sSummaryBadLine, "uchecksumverifier.ssummarybadline",
                      "%d line improperly formatted");
SUMORA_RESOURCESTRING(sSummaryBadLines, "uchecksumverifier.ssummarybadlines",
                      "%d lines improperly formatted");
SUMORA_RESOURCESTRING(sED2KWithEmptyBlock, "uchecksumverifier.sed2kwithemptyblock",
                      "ED2K with a final empty block");

namespace {

int& countOf(TVerifyCounts& counts, TVerifyStatus status) {
    switch (status) {
    case TVerifyStatus::OK:
        return counts.OK;
    case TVerifyStatus::Failed:
        return counts.Failed;
    case TVerifyStatus::Missing:
        return counts.Missing;
    case TVerifyStatus::Error:
        return counts.Error;
    default:
        return counts.Pending;
    }
}

// The worker stores "[EClass] message"; the message is what a user needs.
std::string reasonOf(const std::string& errorText) {
    if (errorText.starts_with('[')) {
        const std::size_t close = errorText.find("] ");
        if (close != std::string::npos)
            return errorText.substr(close + 2);
    }
    return errorText;
}

} // namespace

void TChecksumVerifier::Add(const TChecksumFile& file) {
    Totals.BadLines += int(file.BadLines.size());
    // A file of 100,000 lines would otherwise rehash its paths many times over.
    OpenJobs.reserve(OpenJobs.size() + file.Entries.size());
    for (const TChecksumEntry& entry : file.Entries)
        Add(entry);
}

void TChecksumVerifier::Add(TChecksumEntry entry) {
    const int index = Count();
    TPathJobs& open = OpenJobs[entry.Path];
    long number = open.Waiting;
    if (number < 0 && open.Queued >= 0 && (entry.Types & ~Job(open.Queued).Types) == 0)
        number = open.Queued;
    if (number < 0) {
        number = FirstJob + long(Jobs.size());
        open.Waiting = number;
        Jobs.push_back(TJob{entry.Path, 0, {}, TJob::Waiting});
    }
    TJob& job = Job(number);
    job.Types |= entry.Types;
    job.Entries.push_back(index);
    Entries.push_back(std::move(entry));
    Results.emplace_back();
    ++Totals.Pending;
    ++UnreadEntries;
}

void TChecksumVerifier::Release(int upTo) {
    for (; FirstEntry < upTo && !Entries.empty(); ++FirstEntry) {
        Entries.pop_front();
        Results.pop_front();
    }
    while (!Jobs.empty() && Jobs.front().State == TJob::Ended &&
           (Jobs.front().Entries.empty() || Jobs.front().Entries.back() < FirstEntry)) {
        Jobs.pop_front();
        ++FirstJob;
    }
    NextWaiting = std::max(NextWaiting, FirstJob);
}

THashTypes TChecksumVerifier::NextTypes() const {
    for (std::size_t j = std::size_t(NextWaiting - FirstJob); j < Jobs.size(); ++j)
        if (Jobs[j].State == TJob::Waiting)
            return Jobs[j].Types;
    return 0;
}

bool TChecksumVerifier::NextBatch(THashTypes& types, std::vector<std::string>& paths) {
    paths.clear();
    types = 0;
    while (NextWaiting - FirstJob < long(Jobs.size()) && Job(NextWaiting).State != TJob::Waiting)
        ++NextWaiting;
    // Batches follow the order in which their type sets first appear, so a file of one type
    // is read in its own order.
    for (std::size_t j = std::size_t(NextWaiting - FirstJob); j < Jobs.size(); ++j) {
        TJob& job = Jobs[j];
        if (job.State != TJob::Waiting)
            continue;
        if (paths.empty())
            types = job.Types;
        TPathJobs& open = OpenJobs[job.Path];
        // A read of the same path still out (of other types) must end first: the worker's
        // reports name only the path.
        if (job.Types != types || open.Queued >= 0)
            continue;
        open.Queued = open.Waiting;
        open.Waiting = -1;
        job.State = TJob::Queued;
        ++Queued;
        paths.push_back(job.Path);
    }
    return !paths.empty();
}

TChecksumVerifier::TJob* TChecksumVerifier::EndQueuedJob(const std::string& path) {
    const auto it = OpenJobs.find(path);
    if (it == OpenJobs.end() || it->second.Queued < 0)
        return nullptr;
    TJob& job = Job(it->second.Queued);
    it->second.Queued = -1;
    if (it->second.Waiting < 0)
        OpenJobs.erase(it);
    job.State = TJob::Ended;
    --Queued;
    UnreadEntries -= int(job.Entries.size());
    return &job;
}

void TChecksumVerifier::Decide(int entry, TVerifyResult result) {
    TVerifyResult& slot = Results[std::size_t(entry - FirstEntry)];
    --countOf(Totals, slot.Status);
    ++countOf(Totals, result.Status);
    slot = std::move(result);
}

std::vector<int> TChecksumVerifier::FileDone(const std::string& path, const THashList& hashes) {
    TJob* job = EndQueuedJob(path);
    if (!job)
        return {};
    for (int i : job->Entries) {
        const TChecksumEntry& entry = Entry(i);
        TVerifyResult result;
        result.Status = TVerifyStatus::Failed;
        for (THashType t = htFirst; t <= htLast; ++t) {
            if (!HasHashType(entry.Types, t) || !hashes.Has(t))
                continue;
            if (SameHash(entry.Digest, hashes.GetHash(t))) {
                result.Status = TVerifyStatus::OK;
                result.Matched = t;
                break;
            }
            if (t == htED2K && !hashes.ED2KWithEmptyBlock.empty() &&
                SameHash(entry.Digest, hashes.ED2KWithEmptyBlock)) {
                result.Status = TVerifyStatus::OK;
                result.Matched = t;
                result.ED2KWithEmptyBlock = true;
                break;
            }
        }
        Decide(i, std::move(result));
    }
    return job->Entries;
}

std::vector<int> TChecksumVerifier::FileFailed(const std::string& path,
                                               const std::string& errorText) {
    TJob* job = EndQueuedJob(path);
    if (!job)
        return {};
    TVerifyResult result;
    result.Status = TVerifyStatus::Error;
    result.Reason = reasonOf(errorText);
    // The worker cannot tell a file that is not there from one it may not read.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        result.Status = TVerifyStatus::Missing;
        result.Reason = std::strerror(errno);
    }
    for (int i : job->Entries)
        Decide(i, result);
    return job->Entries;
}

void TChecksumVerifier::FileSkipped(const std::string& path) {
    EndQueuedJob(path);
}

void TChecksumVerifier::Cancel() {
    for (TJob& job : Jobs)
        job.State = TJob::Ended;
    OpenJobs.clear();
    NextWaiting = FirstJob + long(Jobs.size());
    Queued = 0;
    UnreadEntries = 0;
}

void TChecksumVerifier::Restart() {
    for (int i = FirstEntry; i < Count(); ++i)
        Decide(i, TVerifyResult());
    // Every path gets one job again, holding all its entries.
    std::deque<TJob> jobs;
    jobs.swap(Jobs);
    OpenJobs.clear();
    FirstJob = NextWaiting = 0;
    Queued = 0;
    UnreadEntries = 0;
    for (TJob& old : jobs)
        for (int i : old.Entries) {
            if (i < FirstEntry)
                continue;
            TPathJobs& open = OpenJobs[old.Path];
            if (open.Waiting < 0) {
                open.Waiting = long(Jobs.size());
                Jobs.push_back(TJob{old.Path, 0, {}, TJob::Waiting});
            }
            TJob& job = Job(open.Waiting);
            job.Types |= Entry(i).Types;
            job.Entries.push_back(i);
            ++UnreadEntries;
        }
    // Entries keep ascending order within each job.
    for (TJob& job : Jobs)
        std::sort(job.Entries.begin(), job.Entries.end());
}

void RunVerification(TChecksumVerifier& verifier, const std::function<void(int entry)>& onResult,
                     const std::atomic<bool>* cancel, const TVerifySource& more) {
    // Entries read ahead of the files being read: enough that the worker never waits for the
    // list, few enough that a list of millions of lines costs little.
    constexpr int kReadAhead = 4096;
    // Entries held in all, decided ones waiting for an earlier one included. Past this only an
    // empty worker makes the list read on, so a caller that releases nothing still ends.
    constexpr int kHeldMost = 4 * kReadAhead;
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    TFileQueue queue;
    // Taken in batches: a list of small files ends faster than a thread wakes up.
    TWorkerMailbox mailbox(
        1u << FileStarted | 1u << FileDone | 1u << WorkerMessage | 1u << FileSkipped, 64);
    TSumoraThread worker; // woken by each push
    worker.FileQueue = &queue;
    worker.AttachWindow(&mailbox);
    worker.Start();

    const auto report = [&](const std::vector<int>& decided) {
        for (int i : decided)
            if (onResult)
                onResult(i);
    };
    std::unique_ptr<THashFile> current; // the record of the file being read
    THashTypes types = 0;
    std::vector<std::string> paths;
    bool reading = bool(more);
    while (!cancelled()) {
        const auto wantsMore = [&] {
            return reading &&
                   (verifier.Unread() == 0 || (verifier.Unread() < kReadAhead &&
                                               verifier.Count() - verifier.First() < kHeldMost));
        };
        if (wantsMore())
            reading = more(verifier);
        // Files of the types being read join the worker's queue at once; others wait until
        // it is empty, since the worker takes its types as it opens a file.
        const THashTypes next = verifier.NextTypes();
        if (next != 0 && (verifier.Outstanding() == 0 || next == types)) {
            const bool idle = verifier.Outstanding() == 0;
            verifier.NextBatch(types, paths);
            if (idle)
                worker.HashTypes = types;
            for (std::string& path : paths)
                queue.Push(std::move(path));
        }
        if (verifier.Outstanding() == 0) {
            if (!reading)
                break;
            continue; // more() waits for the list by itself
        }
        TWorkerEvent event;
        // The wait is bounded so that a cancel from another thread is seen; while the list
        // wants reading, only what has come is taken.
        if (!mailbox.Take(event, std::chrono::milliseconds(wantsMore() ? 0 : 100)))
            continue;
        switch (event.Kind) {
        case FileStarted:
            current = std::move(event.NewFile);
            break;
        case FileDone:
            report(verifier.FileDone(current->FileName, current->Hashes));
            current.reset();
            break;
        case WorkerMessage:
            if (current)
                report(verifier.FileFailed(current->FileName, event.Text->Text));
            current.reset();
            break;
        case FileSkipped:
            verifier.FileSkipped(event.Text->Text);
            break;
        default:
            break;
        }
    }
    worker.DetachWindow();
    worker.Terminate();
    worker.WaitFor();
    if (cancelled())
        verifier.Cancel();
}

std::string VerifyStatusText(TVerifyStatus status) {
    switch (status) {
    case TVerifyStatus::OK:
        return sVerifyOK.Text();
    case TVerifyStatus::Failed:
        return sVerifyFailed.Text();
    case TVerifyStatus::Missing:
        return sVerifyMissing.Text();
    case TVerifyStatus::Error:
        return sVerifyError.Text();
    default:
        return {};
    }
}

std::string VerifySummaryText(const TVerifyCounts& counts) {
    std::string text = FormatText(sSummaryOK.Text(), {std::to_string(counts.OK)});
    const auto add = [&text](const TResourceString& format, int n) {
        if (n > 0)
            text += ", " + FormatText(format.Text(), {std::to_string(n)});
    };
    add(sSummaryFailed, counts.Failed);
    add(sSummaryMissing, counts.Missing);
    add(sSummaryError, counts.Error);
    add(sSummaryNotChecked, counts.Pending);
    add(counts.BadLines == 1 ? sSummaryBadLine : sSummaryBadLines, counts.BadLines);
    return text;
}

std::string VerifyED2KEmptyBlockText() {
    return sED2KWithEmptyBlock.Text();
}

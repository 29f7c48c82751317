#include "pipeline/ChecksumVerifier.h"

#include "engine/HashResults.h"
#include "i18n/ResourceStrings.h"
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"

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
    // A file of 100,000 lines would otherwise rehash and move its entries many times over.
    Entries.reserve(Entries.size() + file.Entries.size());
    Results.reserve(Results.size() + file.Entries.size());
    JobOfPath.reserve(JobOfPath.size() + file.Entries.size());
    for (const TChecksumEntry& entry : file.Entries) {
        const int index = int(Entries.size());
        Entries.push_back(entry);
        Results.emplace_back();
        ++Totals.Pending;
        auto [it, added] = JobOfPath.try_emplace(entry.Path, Jobs.size());
        if (added)
            Jobs.push_back(TJob{entry.Path, 0, {}, TJob::Waiting});
        TJob& job = Jobs[it->second];
        job.Types |= entry.Types;
        job.Entries.push_back(index);
    }
}

bool TChecksumVerifier::NextBatch(THashTypes& types, std::vector<std::string>& paths) {
    paths.clear();
    types = 0;
    // Batches follow the order in which their type sets first appear, so a file of one type
    // is read in its own order.
    for (TJob& job : Jobs) {
        if (job.State != TJob::Waiting)
            continue;
        if (paths.empty())
            types = job.Types;
        if (job.Types != types)
            continue;
        job.State = TJob::Queued;
        ++Queued;
        paths.push_back(job.Path);
    }
    return !paths.empty();
}

TChecksumVerifier::TJob* TChecksumVerifier::QueuedJob(const std::string& path) {
    const auto it = JobOfPath.find(path);
    if (it == JobOfPath.end() || Jobs[it->second].State != TJob::Queued)
        return nullptr;
    TJob& job = Jobs[it->second];
    job.State = TJob::Ended;
    --Queued;
    return &job;
}

void TChecksumVerifier::Decide(int entry, TVerifyResult result) {
    TVerifyResult& slot = Results[std::size_t(entry)];
    --countOf(Totals, slot.Status);
    ++countOf(Totals, result.Status);
    slot = std::move(result);
}

std::vector<int> TChecksumVerifier::FileDone(const std::string& path, const THashList& hashes) {
    TJob* job = QueuedJob(path);
    if (!job)
        return {};
    for (int i : job->Entries) {
        const TChecksumEntry& entry = Entries[std::size_t(i)];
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
    TJob* job = QueuedJob(path);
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
    QueuedJob(path);
}

void TChecksumVerifier::Cancel() {
    for (TJob& job : Jobs)
        job.State = TJob::Ended;
    Queued = 0;
}

void TChecksumVerifier::Restart() {
    for (int i = 0; i < Count(); ++i)
        Decide(i, TVerifyResult());
    for (TJob& job : Jobs)
        job.State = TJob::Waiting;
    Queued = 0;
}

void RunVerification(TChecksumVerifier& verifier, const std::function<void(int entry)>& onResult,
                     const std::atomic<bool>* cancel) {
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
    while (!cancelled()) {
        if (verifier.Outstanding() == 0) {
            if (!verifier.NextBatch(types, paths))
                break;
            worker.HashTypes = types;
            for (std::string& path : paths)
                queue.Push(std::move(path));
        }
        TWorkerEvent event;
        // The wait is bounded so that a cancel from another thread is seen.
        if (!mailbox.Take(event, std::chrono::milliseconds(100)))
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

#pragma once

// Checks the entries of checksum files against the files they name. TChecksumVerifier is the
// bookkeeping without threads: it hands out the files to read, in batches that share one set
// of hash types, and turns the worker's outcome of each file into the results of its entries.
// A driver owns the worker: RunVerification below for callers without an event loop, the
// window for itself (it forwards FileDone, WorkerMessage and FileSkipped as they arrive).
//
// Each file is read once, however many entries name it and however many types they may be:
// its candidate types are hashed together, and the ED2K digest of a file that ends on a block
// boundary is compared in both conventions.
//
// A window drives it with its own worker, on the UI thread:
//     verifier.Add(file) for each checksum file; then, whenever verifier.Outstanding() is 0:
//         if (!verifier.NextBatch(types, paths)) -> finished (Counts(), VerifySummaryText)
//         worker.HashTypes = types; push paths onto the worker's queue
//     FileStarted: keep the record; FileDone: verifier.FileDone(record->FileName,
//     record->Hashes); WorkerMessage: verifier.FileFailed(record->FileName, text);
//     FileSkipped: verifier.FileSkipped(path). Each returns the rows to repaint.
//     Cancel: clear the queue, RequestSkip(), verifier.Cancel(). Verify Again: Restart().
//
// Not thread-safe: one thread drives it.

#include "export/ChecksumFile.h"

#include <atomic>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class THashList;

enum class TVerifyStatus { Pending, OK, Failed, Missing, Error };

struct TVerifyResult {
    TVerifyStatus Status = TVerifyStatus::Pending;
    THashType Matched = htNone;      // OK: the candidate type whose digest matched
    bool ED2KWithEmptyBlock = false; // OK as ED2K: the other tools' convention matched
    std::string Reason;              // Missing, Error: why the file could not be read
};

struct TVerifyCounts {
    int OK = 0;
    int Failed = 0;
    int Missing = 0;
    int Error = 0;
    int Pending = 0;  // not checked (yet, or the run was cancelled)
    int BadLines = 0; // improperly formatted lines of every checksum file added
};

class TChecksumVerifier {
public:
    // Adds the entries of a checksum file; they keep its order, after those added before.
    void Add(const TChecksumFile& file);

    int Count() const { return int(Entries.size()); }
    const TChecksumEntry& Entry(int i) const { return Entries[std::size_t(i)]; }
    const TVerifyResult& Result(int i) const { return Results[std::size_t(i)]; }
    const TVerifyCounts& Counts() const { return Totals; }

    // The next files to read, all with the hash types in types. False when every file has
    // been handed out. The worker reads its types at the start of each file, so a driver sets
    // them and queues the paths, and asks for the next batch only when Outstanding() is 0.
    bool NextBatch(THashTypes& types, std::vector<std::string>& paths);
    // Files handed out whose end has not been reported.
    int Outstanding() const { return Queued; }

    // The ends of a file, as the worker reports them. Each returns the entries it decided, in
    // ascending order; a path that was not handed out, or has ended already, decides nothing.
    std::vector<int> FileDone(const std::string& path, const THashList& hashes);
    // errorText: the worker's error text. MISSING when the file does not exist, else ERROR.
    std::vector<int> FileFailed(const std::string& path, const std::string& errorText);
    // The file was skipped: its entries stay Pending.
    void FileSkipped(const std::string& path);

    // The driver gave up (Cancel): files handed out and every file not yet handed out end
    // with their entries Pending, and NextBatch returns false until Restart.
    void Cancel();
    // Every result back to Pending and every file to be handed out again (Verify Again).
    void Restart();

private:
    struct TJob {
        std::string Path;
        THashTypes Types = 0;
        std::vector<int> Entries;
        enum { Waiting, Queued, Ended } State = Waiting;
    };
    void Decide(int entry, TVerifyResult result);
    TJob* QueuedJob(const std::string& path);

    std::vector<TChecksumEntry> Entries;
    std::vector<TVerifyResult> Results;
    std::vector<TJob> Jobs;
    std::unordered_map<std::string, std::size_t> JobOfPath;
    TVerifyCounts Totals;
    int Queued = 0;
};

// Checks every entry on a worker thread of its own and returns when all are decided or
// cancel was seen. onResult runs on the calling thread for each decided entry, as soon as its
// file has been read. Setting cancel (from any thread, or from onResult) stops within one read
// buffer; entries not reached stay Pending.
void RunVerification(TChecksumVerifier& verifier, const std::function<void(int entry)>& onResult,
                     const std::atomic<bool>* cancel = nullptr);

// The translated word for a status: "OK", "FAILED", "MISSING", "ERROR"; empty for Pending.
std::string VerifyStatusText(TVerifyStatus status);
// "12 OK, 1 FAILED, 2 MISSING, 1 line improperly formatted": OK always, the rest when not 0.
std::string VerifySummaryText(const TVerifyCounts& counts);
// The note for an ED2K match in the other tools' convention, translated.
std::string VerifyED2KEmptyBlockText();

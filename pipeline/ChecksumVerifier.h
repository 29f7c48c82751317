#pragma once

// Checks the entries of checksum files against the files they name. TChecksumVerifier is the
// bookkeeping without threads: it hands out the files to read, in batches that share one set
// of hash types, and turns the worker's outcome of each file into the results of its entries.
// Whoever owns the worker drives it through TVerifyFeed (VerifyFeed.h), which holds the rule of
// which files go out next, with which types, and when the check is done: RunVerification below
// for callers without an event loop (sumorasum -c), the verification session
// (session/Verification.h) through the hash job, which forwards each file's end as it arrives.
//
// A file is read once for the entries that name it, with the types they may be, and the ED2K
// digest of a file that ends on a block boundary is compared in both conventions. An entry
// whose type is undecided (a digest length several types share, in a list whose name and
// lines do not tell) is settled by its list:
//  - the first such file of a list is read alone with every cheap candidate (a probe); the
//    type that matched is then the list's for those candidates, and the list's later files of
//    the same candidates are read with it alone, so an unnamed list of MD5 digests checks at
//    MD5's pace;
//  - an entry that the list's type does not match is FAILED: no other candidate is tried, so
//    no entry passes by a type its list does not use;
//  - an entry that matched nothing before its list's type was known is FAILED too. Only where
//    the list may hold any type (AnyTypeOfLength: SFV, and lists our writer made) is a costly
//    candidate (MD2, see DeferredHashTypes) then read, last of all. Other tools' lists never
//    hold MD2 or RipeMD128 (CommonListTypes): their digests are not read as those by length.
// (An entry that comes after its file has been read has it read again: a list streamed in
// pieces keeps only the paths it has not finished.)
//
// A driver with an event loop drives it on that loop's thread, with a TVerifyFeed feed(verifier):
//     verifier.Add(file) for each checksum file (or BeginList, then Add(entry)); then, at the
//     start, after each file's end and whenever the worker's queue has room:
//         while (feed.Next(step, types, paths)): push paths onto the worker's queue, to be read
//             with types (worker.HashTypes = types when nothing was outstanding before)
//         if (feed.Finished()) -> finished (Counts(), VerifySummaryText)
//     FileEnded: verifier.FileEnded(record, how), which returns the rows to repaint.
//     Cancel: clear the queue, RequestSkip(TFileEnd::Cancelled), feed.Cancel().
//     Verify Again: Restart(), then as at the start.
//
// Not thread-safe: one thread drives it.

#include "export/ChecksumFile.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class THashFile;
class THashList;
enum class TFileEnd;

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
    // The same, taking the entries over instead of copying them.
    void Add(TChecksumFile&& file);
    // One entry, after those added before; it may come while earlier files are being read.
    // It belongs to the list begun last.
    void Add(TChecksumEntry entry);
    // The entries added from now on come from another checksum file, whose type of undecided
    // entries is found anew. Add(file) begins one by itself.
    void BeginList();
    // Improperly formatted lines, for the summary.
    void AddBadLines(int count) { Totals.BadLines += count; }

    // Entries are numbered in the order added, from 0 to Count() - 1; those before First() have
    // been released.
    int Count() const { return FirstEntry + int(Entries.size()); }
    int First() const { return FirstEntry; }
    // The entry as it was added, made anew from what is kept.
    TChecksumEntry Entry(int i) const;
    // Parts of Entry(i), without making the rest; valid until the entry is released.
    std::string_view EntryName(int i) const { return Stored(i).Name(); }
    std::string_view EntryPath(int i) const { return Stored(i).Path(); }
    std::string_view EntryDigest(int i) const { return Stored(i).Digest(); }
    THashTypes EntryTypes(int i) const { return Stored(i).Types; }
    // The types the entry is held to: its list's type once found, else EntryTypes.
    THashTypes ListTypes(int i) const;
    TVerifyResult Result(int i) const;
    // Result(i).Status, without making the rest.
    TVerifyStatus Status(int i) const { return Results[std::size_t(i - FirstEntry)].Status; }
    const TVerifyCounts& Counts() const { return Totals; }
    // What was computed for a FAILED entry, in the letter case of its expected digest: the
    // digest of its type, or "TYPE digest" for each candidate when its type was undecided;
    // empty for any other entry. Kept apart from the results, as only failures have one.
    std::string Computed(int i) const;
    // Forgets the entries before upTo, all decided: a check that streams its list holds only
    // the entries it has not reported yet. Restart cannot bring them back.
    void Release(int upTo);

    // The next files to read, all with the hash types in types. False when every file added so
    // far has been handed out. The worker reads its types at the start of each file, so a
    // driver sets them and queues the paths, and asks for a batch of other types only when
    // Outstanding() is 0; a batch of the same types may follow at once.
    // At most most paths: the rest follow in the next batch.
    bool NextBatch(THashTypes& types, std::vector<std::string>& paths,
                   std::size_t most = std::size_t(-1));
    // Told of every batch NextBatch hands out: the types the worker is asked for and the paths.
    std::function<void(THashTypes types, const std::vector<std::string>& paths)> OnBatch;
    // The types NextBatch would hand out next, 0 when there is nothing to hand out.
    THashTypes NextTypes() const;
    // Files handed out whose end has not been reported.
    int Outstanding() const { return Queued; }
    // Entries whose file has not ended yet (waiting or handed out).
    int Unread() const { return UnreadEntries; }

    // The ends of a file, as the worker reports them. Each returns the entries it decided, in
    // ascending order; a path that was not handed out, or has ended already, decides nothing.
    // An entry that matched none of the types read and has candidates left stays Pending and
    // waits for another read of its file with those.
    std::vector<int> FileDone(const std::string& path, const THashList& hashes);
    // errorText: the worker's error text. MISSING when the file does not exist, else ERROR.
    std::vector<int> FileFailed(const std::string& path, const std::string& errorText);
    // The file was skipped: its entries stay Pending.
    void FileSkipped(const std::string& path);
    // Any of the three, as the worker's FileEnded tells it.
    std::vector<int> FileEnded(const THashFile& file, TFileEnd how);

    // The driver gave up (Cancel): files handed out and every file not yet handed out end
    // with their entries Pending, and NextBatch returns false until Restart.
    void Cancel();
    // Every result back to Pending and every file to be handed out again (Verify Again).
    void Restart();

private:
    // Entry numbers in ascending order. Nearly every read is of one entry, which is kept in
    // place: a list of a million files has a million reads.
    class TEntryNumbers {
    public:
        const int* begin() const { return Size <= 1 ? &One : Many.get(); }
        const int* end() const { return begin() + Size; }
        bool empty() const { return Size == 0; }
        std::size_t size() const { return Size; }
        int front() const { return *begin(); }
        int back() const { return end()[-1]; }
        void Insert(int entry);

    private:
        int One = 0;
        std::uint32_t Size = 0;
        std::uint32_t Capacity = 1;
        std::unique_ptr<int[]> Many; // once there are two
    };
    // One read of a file for the entries that name it. A path has at most one read waiting and
    // one handed out: an entry joins the waiting one, or the one handed out when that one
    // computes its types, else it waits for a read of its own.
    // An undecided entry's candidates within its list: the list's number above the types.
    using TListTypes = std::uint64_t;
    struct TRead {
        THashTypes Types = 0;
        TListTypes Key = 0; // that all its entries share, else 0 (see Undecided)
        enum { Waiting, Queued, Ended } State = Waiting;
        TEntryNumbers Entries;
    };
    struct TPathReads {
        long Waiting = -1, Queued = -1; // read numbers
    };
    TRead& Read(long number) { return Reads[std::size_t(number - FirstRead)]; }
    // The path a read that has not ended reads: its entries are all undecided, so none has
    // been released, and the read keeps no copy of its own.
    std::string_view PathOf(const TRead& read) const { return EntryPath(read.Entries.front()); }
    TListTypes KeyOf(int entry) const;
    // The key all entries of a read share when their candidates are several, else 0.
    TListTypes Undecided(const TRead& read) const;
    // The type learnt for the read's candidates when the read should take it alone, else none.
    THashType LikelyType(const TRead& read) const;
    // Reads the likely type alone, leaving the rest for later.
    void Narrow(TRead& read);
    // Hands a waiting read out.
    void Hand(TRead& read, std::vector<std::string>& paths);
    // The smallest file among the next few waiting reads like this one, for a probe (one
    // that cannot be looked at tells nothing, so it is taken last).
    std::size_t SmallestAlike(std::size_t first) const;
    // A read of undecided entries waits while the probe of its candidates is out.
    bool Held(const TRead& read) const;
    // Puts an entry into a read of its path that computes types.
    // Returns the read's number.
    long Enqueue(int entry, THashTypes types);
    // The entry's first read: its list's type where known, else its cheap candidates.
    void EnqueueFirstRead(int entry);
    void Decide(int entry, TVerifyResult result);
    // probe: set to the key the read probed for, 0 when it was no probe.
    TRead* EndQueuedRead(const std::string& path, TListTypes* probe = nullptr);

    // A result as kept: a list of a million missing files has a million results but one reason.
    struct TStoredResult {
        TVerifyStatus Status = TVerifyStatus::Pending;
        std::uint8_t Matched = htNone;
        bool ED2KWithEmptyBlock = false;
        std::uint32_t Reason = 0; // in Reasons; 0: none
    };
    static_assert(htLast <= 255, "a stored result keeps its type in a byte");

    // The texts of the entries in blocks, in the order the entries came: entries go from the
    // front, so a block goes with the last entry in it. A heap block for each took 15 bytes
    // more an entry.
    class TTextBlocks {
    public:
        char* Take(std::size_t size);
        // The text of the oldest entry is no longer needed.
        void Drop();

    private:
        static constexpr std::size_t kBlock = 1u << 16;
        struct TBlock {
            std::unique_ptr<char[]> Bytes;
            std::size_t Size = 0, Used = 0, Entries = 0;
        };
        std::deque<TBlock> Blocks;
    };
    // An entry as kept: one piece of text holds its path, then its digest, then its name
    // unless the name ends the path (as it does when the path is the list's folder joined to
    // it).
    struct TStoredEntry {
        const char* Text = nullptr; // in Texts
        std::uint32_t PathSize = 0;
        std::uint32_t NameAt = 0;
        std::uint32_t NameSize = 0;
        std::uint32_t DigestSize = 0;
        int Line = 0;
        THashTypes Types = 0;
        bool TypeFromLength = false;
        bool AnyTypeOfLength = false;
        TChecksumSyntax Syntax = TChecksumSyntax::GNU;

        TStoredEntry(const TChecksumEntry& entry, TTextBlocks& texts);
        std::string_view Path() const { return {Text, PathSize}; }
        std::string_view Digest() const { return {Text + PathSize, DigestSize}; }
        std::string_view Name() const { return {Text + NameAt, NameSize}; }
    };
    const TStoredEntry& Stored(int i) const { return Entries[std::size_t(i - FirstEntry)]; }

    TTextBlocks Texts;
    std::deque<TStoredEntry> Entries;
    std::deque<TStoredResult> Results;
    std::vector<std::string> Reasons{std::string()}; // each text once
    std::unordered_map<std::string, std::uint32_t> ReasonNumbers;
    std::deque<THashTypes> Later; // each entry's candidates not read yet
    // The first entry of each list, ascending; entries before the first belong to list 0.
    std::vector<int> ListStarts;
    // The type that first matched for each set of candidates of a list, and the sets whose
    // first file (their probe) is being read.
    std::unordered_map<TListTypes, THashType> Likely;
    std::unordered_map<TListTypes, long> Probes; // key -> read number
    // The digests read for entries that matched nothing: FAILED ones, and those waiting for
    // another read.
    std::unordered_map<int, std::string> ComputedDigests;
    int FirstEntry = 0;
    std::deque<TRead> Reads; // in the order their first entry came
    long FirstRead = 0;      // the number of Reads.front()
    long NextWaiting = 0;    // no read before this one waits
    // Paths with a read not ended. A key is the path of an undecided entry of one of them, kept
    // once however many entries name it; such an entry is not released.
    // Hashed again when the table grows rather than once more in every node: a node of a
    // million then takes 48 bytes of the heap, not 64.
    struct TPathHash {
        std::size_t operator()(std::string_view path) const noexcept {
            return std::hash<std::string_view>()(path);
        }
    };
    std::unordered_map<std::string_view, TPathReads, TPathHash> OpenReads;
    TVerifyCounts Totals;
    int Queued = 0;
    int UnreadEntries = 0;
};

// The candidates of an entry whose type is undecided that are computed only for an entry that
// no other candidate matched: those that cost many times what reading the file with every
// cheaper candidate costs (NsPerByte in the type table). 0 for a single type.
THashTypes DeferredHashTypes(THashTypes candidates);

// Reads more entries into a verifier, a piece at a time; false once there is nothing more.
using TVerifySource = std::function<bool(TChecksumVerifier& verifier)>;

// Checks every entry on a worker thread of its own, fed by a TVerifyFeed, and returns when all
// are decided or cancel was seen. onResult runs on the calling thread for each decided entry,
// as soon as its file has been read. Setting cancel (from any thread, or from onResult) stops
// within one read buffer; entries not reached stay Pending. With more, entries are read as the
// check goes, a few thousand ahead of the files read, so a list of any length is checked in
// little memory when onResult releases what it has reported (an entry decided with others may
// then have been released by the time its own call comes).
void RunVerification(TChecksumVerifier& verifier, const std::function<void(int entry)>& onResult,
                     const std::atomic<bool>* cancel = nullptr, const TVerifySource& more = {});

// The translated word for a status: "OK", "FAILED", "MISSING", "ERROR"; empty for Pending.
std::string VerifyStatusText(TVerifyStatus status);
// "12 OK, 1 FAILED, 2 MISSING, 1 line improperly formatted": OK always, the rest when not 0.
std::string VerifySummaryText(const TVerifyCounts& counts);
// The note for an ED2K match in the other tools' convention, translated.
std::string VerifyED2KEmptyBlockText();

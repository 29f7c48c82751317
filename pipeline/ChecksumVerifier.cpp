#include "pipeline/ChecksumVerifier.h"

#include "engine/FileErrors.h"
#include "engine/HashResults.h"
#include "pipeline/Queues.h"
#include "pipeline/SumoraThread.h"
#include "pipeline/VerifyFeed.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/stat.h>

SUMORA_RESOURCESTRING(sVerifyOK, "uchecksumverifier.sverifyok", "OK");
SUMORA_RESOURCESTRING(sCrcOnly, "uchecksumverifier.scrconly",
                      "only its %s matches, and any file can be made to match a CRC; if the "
                      "list means %s, say so with -a or the list's name");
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

constexpr auto kTypes = [] {
    std::array<THashType, htLast> types{};
    for (THashType t = htFirst; t <= htLast; ++t)
        types[std::size_t(t - htFirst)] = t;
    return types;
}();

// Reading a file at all costs about this much per byte (the page cache's pace); cheap
// candidates cost little beside it.
constexpr double kReadNsPerByte = 0.25;
// A candidate costing more than this many times the read of the cheaper ones waits.
constexpr double kCostlyFactor = 8;

} // namespace

THashTypes DeferredHashTypes(THashTypes candidates) {
    std::array<const THashTypeInfo*, htLast> rows{};
    std::size_t n = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(candidates, t))
            rows[n++] = HashTypeInfo(t);
    std::stable_sort(
        rows.begin(), rows.begin() + long(n),
        [](const THashTypeInfo* a, const THashTypeInfo* b) { return a->NsPerByte < b->NsPerByte; });
    // Measured against the whole first read, not the cheapest candidate alone: a very fast
    // type of the same length must not send MD5 to a second read.
    double firstRead = n > 0 ? kReadNsPerByte + rows[0]->NsPerByte : 0;
    THashTypes deferred = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (deferred != 0 || rows[k]->NsPerByte > kCostlyFactor * firstRead)
            deferred |= HashTypeBit(rows[k]->Type);
        else
            firstRead += rows[k]->NsPerByte;
    }
    return deferred;
}

void TChecksumVerifier::Add(const TChecksumFile& file) {
    Add(TChecksumFile(file));
}

void TChecksumVerifier::BeginList() {
    if (ListStarts.empty() || ListStarts.back() != Count())
        ListStarts.push_back(Count());
}

void TChecksumVerifier::Add(TChecksumFile&& file) {
    BeginList();
    Totals.BadLines += int(file.BadLines.size());
    OpenReads.reserve(OpenReads.size() + file.Entries.size());
    for (TChecksumEntry& entry : file.Entries)
        Add(std::move(entry));
    file.Entries.clear();
}

char* TChecksumVerifier::TTextBlocks::Take(std::size_t size) {
    if (Blocks.empty() || Blocks.back().Used + size > Blocks.back().Size) {
        TBlock& block = Blocks.emplace_back();
        block.Size = std::max(kBlock, size);
        block.Bytes = std::make_unique_for_overwrite<char[]>(block.Size);
    }
    TBlock& block = Blocks.back();
    char* const at = block.Bytes.get() + block.Used;
    block.Used += size;
    ++block.Entries;
    return at;
}

void TChecksumVerifier::TTextBlocks::Drop() {
    TBlock& front = Blocks.front();
    if (--front.Entries > 0)
        return;
    if (Blocks.size() > 1)
        Blocks.pop_front();
    else
        front.Used = 0; // the next entries start it again
}

TChecksumVerifier::TStoredEntry::TStoredEntry(const TChecksumEntry& entry, TTextBlocks& texts)
    : PathSize(std::uint32_t(entry.Path.size())), NameSize(std::uint32_t(entry.Name.size())),
      DigestSize(std::uint32_t(entry.Digest.size())), Line(entry.Line), Types(entry.Types),
      TypeFromLength(entry.TypeFromLength), AnyTypeOfLength(entry.AnyTypeOfLength),
      Syntax(entry.Syntax) {
    const bool nameEndsPath = entry.Path.ends_with(entry.Name);
    const std::size_t size =
        entry.Path.size() + entry.Digest.size() + (nameEndsPath ? 0 : entry.Name.size());
    char* const text = texts.Take(size);
    Text = text;
    char* at = std::copy(entry.Path.begin(), entry.Path.end(), text);
    at = std::copy(entry.Digest.begin(), entry.Digest.end(), at);
    if (nameEndsPath) {
        NameAt = PathSize - NameSize;
    } else {
        NameAt = PathSize + DigestSize;
        std::copy(entry.Name.begin(), entry.Name.end(), at);
    }
}

TChecksumEntry TChecksumVerifier::Entry(int i) const {
    const TStoredEntry& stored = Stored(i);
    TChecksumEntry entry;
    entry.Line = stored.Line;
    entry.Name = stored.Name();
    entry.Path = stored.Path();
    entry.Digest = stored.Digest();
    entry.Types = stored.Types;
    entry.TypeFromLength = stored.TypeFromLength;
    entry.AnyTypeOfLength = stored.AnyTypeOfLength;
    entry.Syntax = stored.Syntax;
    return entry;
}

void TChecksumVerifier::TEntryNumbers::Insert(int entry) {
    if (Size == 0) {
        One = entry;
        Size = 1;
        return;
    }
    if (Size == Capacity) {
        std::unique_ptr<int[]> grown(new int[Capacity * 2]);
        std::copy(begin(), end(), grown.get());
        Many = std::move(grown);
        Capacity *= 2;
    }
    int* const first = Many.get();
    // Ascending: an entry's second read may join a read of later entries.
    int* const at = std::upper_bound(first, first + Size, entry);
    std::copy_backward(at, first + Size, first + Size + 1);
    *at = entry;
    ++Size;
}

void TChecksumVerifier::Add(TChecksumEntry entry) {
    // Candidates this installation cannot compute are never asked for; an entry of those
    // alone is read with them, and its read fails, or ends without them (FileDone).
    if (const THashTypes usable = entry.Types & ~UnavailableHashTypes(entry.Types); usable != 0)
        entry.Types = usable;
    // Other tools never write MD2 or RipeMD128 lists: their 32 digits are not taken for those
    // by their length, and a mismatch never costs a read at MD2's pace.
    if (entry.TypeFromLength && !entry.AnyTypeOfLength)
        if (const THashTypes common = entry.Types & CommonListTypes(); common != 0)
            entry.Types = common;
    const int index = Count();
    Entries.emplace_back(entry, Texts);
    Results.emplace_back();
    Later.push_back(0);
    ++Totals.Pending;
    EnqueueFirstRead(index);
}

void TChecksumVerifier::EnqueueFirstRead(int entry) {
    THashTypes& later = Later[std::size_t(entry - FirstEntry)];
    const THashTypes candidates = Stored(entry).Types;
    // Where its list's type is known already, that alone is read: the entry may then join a
    // read of its file that is out with it.
    if (const auto likely = Likely.find(KeyOf(entry)); likely != Likely.end()) {
        later = 0;
        Enqueue(entry, HashTypeBit(likely->second));
        return;
    }
    later = DeferredHashTypes(candidates);
    Enqueue(entry, candidates & ~later);
}

long TChecksumVerifier::Enqueue(int entry, THashTypes types) {
    TPathReads& open = OpenReads[EntryPath(entry)];
    long number = open.Waiting;
    if (number < 0 && open.Queued >= 0 && (types & ~Read(open.Queued).Types) == 0)
        number = open.Queued;
    if (number < 0) {
        number = FirstRead + long(Reads.size());
        open.Waiting = number;
        Reads.emplace_back();
    }
    TRead& read = Read(number);
    read.Types |= types;
    const TListTypes key = KeyOf(entry);
    read.Key = read.Entries.empty() || read.Key == key ? key : 0;
    read.Entries.Insert(entry);
    ++UnreadEntries;
    return number;
}

void TChecksumVerifier::Release(int upTo) {
    for (; FirstEntry < upTo && !Entries.empty(); ++FirstEntry) {
        Entries.pop_front();
        Texts.Drop();
        Results.pop_front();
        Later.pop_front();
        if (!ComputedDigests.empty())
            ComputedDigests.erase(FirstEntry);
    }
    while (!Reads.empty() && Reads.front().State == TRead::Ended &&
           (Reads.front().Entries.empty() || Reads.front().Entries.back() < FirstEntry)) {
        Reads.pop_front();
        ++FirstRead;
    }
    NextWaiting = std::max(NextWaiting, FirstRead);
}

TChecksumVerifier::TListTypes TChecksumVerifier::KeyOf(int entry) const {
    const THashTypes candidates = Stored(entry).Types;
    if (HashTypesCount(candidates) < 2)
        return 0;
    const auto after = std::upper_bound(ListStarts.begin(), ListStarts.end(), entry);
    const auto list = TListTypes(after - ListStarts.begin());
    return list << 32 | candidates;
}

THashTypes TChecksumVerifier::ListTypes(int i) const {
    const auto likely = Likely.find(KeyOf(i));
    return likely != Likely.end() ? HashTypeBit(likely->second) : EntryTypes(i);
}

TChecksumVerifier::TListTypes TChecksumVerifier::Undecided(const TRead& read) const {
    return read.Entries.empty() ? 0 : read.Key;
}

THashType TChecksumVerifier::LikelyType(const TRead& read) const {
    const TListTypes key = Undecided(read);
    const auto likely = Likely.find(key);
    if (key == 0 || likely == Likely.end() || read.Types == HashTypeBit(likely->second))
        return htNone;
    // Only where it is still to be read (a costly type waits among the entries' later ones).
    for (int i : read.Entries)
        if (!HasHashType(read.Types | Later[std::size_t(i - FirstEntry)], likely->second))
            return htNone;
    return likely->second;
}

void TChecksumVerifier::Narrow(TRead& read) {
    const THashType likely = LikelyType(read);
    if (likely == htNone)
        return;
    // The list's type is the only one left to try.
    for (int i : read.Entries)
        Later[std::size_t(i - FirstEntry)] = 0;
    read.Types = HashTypeBit(likely);
}

bool TChecksumVerifier::Held(const TRead& read) const {
    const TListTypes key = Undecided(read);
    return key != 0 && HashTypesCount(read.Types) > 1 && !Likely.contains(key) &&
           Probes.contains(key);
}

THashTypes TChecksumVerifier::NextTypes() const {
    for (std::size_t j = std::size_t(NextWaiting - FirstRead); j < Reads.size(); ++j) {
        const TRead& read = Reads[j];
        if (read.State != TRead::Waiting || Held(read))
            continue;
        // As NextBatch will hand it out.
        const THashType likely = LikelyType(read);
        return likely != htNone ? HashTypeBit(likely) : read.Types;
    }
    return 0;
}

void TChecksumVerifier::Hand(TRead& read, std::vector<std::string>& paths) {
    TPathReads& open = OpenReads[PathOf(read)];
    open.Queued = open.Waiting;
    open.Waiting = -1;
    read.State = TRead::Queued;
    ++Queued;
    paths.emplace_back(PathOf(read));
}

std::size_t TChecksumVerifier::SmallestAlike(std::size_t first) const {
    constexpr std::size_t kLooked = 32;
    const auto size = [](std::string_view path) {
        struct stat st {};
        return ::stat(std::string(path).c_str(), &st) == 0 ? std::int64_t(st.st_size) : INT64_MAX;
    };
    const TRead& read = Reads[first];
    const TListTypes key = Undecided(read);
    std::size_t best = first;
    std::int64_t bestSize = size(PathOf(read));
    for (std::size_t k = first + 1, looked = 0; k < Reads.size() && looked < kLooked; ++k) {
        const TRead& other = Reads[k];
        if (other.State != TRead::Waiting || other.Types != read.Types || Undecided(other) != key)
            continue;
        if (const auto it = OpenReads.find(PathOf(other));
            it != OpenReads.end() && it->second.Queued >= 0)
            continue;
        ++looked;
        if (const std::int64_t s = size(PathOf(other)); s < bestSize) {
            best = k;
            bestSize = s;
        }
    }
    return best;
}

bool TChecksumVerifier::NextBatch(THashTypes& types, std::vector<std::string>& paths,
                                  std::size_t most) {
    paths.clear();
    types = 0;
    while (NextWaiting - FirstRead < long(Reads.size()) &&
           Read(NextWaiting).State != TRead::Waiting)
        ++NextWaiting;
    // Batches follow the order in which their type sets first appear, so a file of one type
    // is read in its own order.
    for (std::size_t j = std::size_t(NextWaiting - FirstRead); j < Reads.size(); ++j) {
        TRead& read = Reads[j];
        if (read.State != TRead::Waiting || Held(read))
            continue;
        Narrow(read);
        // A read of undecided entries with nothing learned yet for them goes out alone.
        const TListTypes key = Undecided(read);
        const bool probe = key != 0 && HashTypesCount(read.Types) > 1 && !Likely.contains(key);
        if (probe && !paths.empty())
            continue;
        if (paths.empty())
            types = read.Types;
        TPathReads& open = OpenReads[PathOf(read)];
        // A read of the same path still out (of other types) must end first: the worker's
        // reports name only the path.
        if (read.Types != types || open.Queued >= 0)
            continue;
        if (probe) {
            // It reads every candidate, the files after it only the one it finds: the
            // smallest of the next few files makes it cheap.
            const std::size_t k = SmallestAlike(j);
            Hand(Reads[k], paths);
            Probes[key] = FirstRead + long(k);
            break;
        }
        Hand(read, paths);
        if (paths.size() >= most)
            break;
    }
    if (OnBatch && !paths.empty())
        OnBatch(types, paths);
    return !paths.empty();
}

TChecksumVerifier::TRead* TChecksumVerifier::EndQueuedRead(const std::string& path,
                                                           TListTypes* probe) {
    const auto it = OpenReads.find(path);
    if (it == OpenReads.end() || it->second.Queued < 0)
        return nullptr;
    TRead& read = Read(it->second.Queued);
    std::erase_if(Probes, [&](const auto& p) {
        if (p.second != it->second.Queued)
            return false;
        if (probe)
            *probe = p.first;
        return true;
    });
    it->second.Queued = -1;
    if (it->second.Waiting < 0) {
        OpenReads.erase(it);
    } else {
        // The key may be the path of an entry of the read that ended, which may be released
        // once decided: the read still waiting holds it from now on.
        auto node = OpenReads.extract(it);
        node.key() = PathOf(Read(node.mapped().Waiting));
        OpenReads.insert(std::move(node));
    }
    read.State = TRead::Ended;
    --Queued;
    UnreadEntries -= int(read.Entries.size());
    return &read;
}

TVerifyResult TChecksumVerifier::Result(int i) const {
    const TStoredResult& stored = Results[std::size_t(i - FirstEntry)];
    TVerifyResult result;
    result.Status = stored.Status;
    result.Matched = THashType(stored.Matched);
    result.ED2KWithEmptyBlock = stored.ED2KWithEmptyBlock;
    result.Reason = Reasons[stored.Reason];
    return result;
}

void TChecksumVerifier::Decide(int entry, TVerifyResult result) {
    TStoredResult& slot = Results[std::size_t(entry - FirstEntry)];
    --countOf(Totals, slot.Status);
    ++countOf(Totals, result.Status);
    slot.Status = result.Status;
    slot.Matched = std::uint8_t(result.Matched);
    slot.ED2KWithEmptyBlock = result.ED2KWithEmptyBlock;
    slot.Reason = 0;
    if (!result.Reason.empty()) {
        const auto [it, added] =
            ReasonNumbers.try_emplace(result.Reason, std::uint32_t(Reasons.size()));
        if (added)
            Reasons.push_back(std::move(result.Reason));
        slot.Reason = it->second;
    }
}

std::string TChecksumVerifier::Computed(int i) const {
    const auto it = ComputedDigests.find(i);
    return it != ComputedDigests.end() && Status(i) == TVerifyStatus::Failed ? it->second
                                                                             : std::string();
}

namespace {

// The digests of an entry's candidates among hashes, cased as the entry's digest is, so an eye
// compares them letter by letter; joined to what an earlier read computed.
void appendComputed(std::string& text, std::string_view digest, THashTypes types,
                    const THashList& hashes) {
    const bool upper =
        std::any_of(digest.begin(), digest.end(), [](char c) { return c >= 'A' && c <= 'F'; }) &&
        std::none_of(digest.begin(), digest.end(), [](char c) { return c >= 'a' && c <= 'f'; });
    const bool named = (types & (types - 1)) != 0; // more than one candidate
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(types, t) || !hashes.Has(t))
            continue;
        if (!text.empty())
            text += ", ";
        if (named)
            text += HashTypeName(t) + ' ';
        text += ApplyHashCase(hashes.GetHash(t), upper);
    }
}

} // namespace

std::vector<int> TChecksumVerifier::FileDone(const std::string& path, const THashList& hashes) {
    TListTypes probe = 0;
    TRead* read = EndQueuedRead(path, &probe);
    if (!read)
        return {};
    // Every entry's match first: one that matched teaches its list's type to the others of
    // the read, which then are held to it.
    std::vector<TVerifyResult> results;
    results.reserve(read->Entries.size());
    for (int i : read->Entries) {
        const TStoredEntry& entry = Stored(i);
        const std::string_view digest = entry.Digest();
        TVerifyResult& result = results.emplace_back();
        result.Status = TVerifyStatus::Failed;
        // Read beside an entry of another type, a type no library here computes has no digest:
        // the entry was not checked, which is no FAILED.
        if (const THashTypes missing = UnavailableHashTypes(entry.Types); missing == entry.Types) {
            result.Status = TVerifyStatus::Error;
            result.Reason = UnavailableHashTypesText(missing);
            continue;
        }
        // Once its list's type is known, that type alone can match.
        const TListTypes key = KeyOf(i);
        const auto likely = key != 0 ? Likely.find(key) : Likely.end();
        const THashTypes tried = likely != Likely.end() ? HashTypeBit(likely->second) : entry.Types;
        for (THashType t = htFirst; t <= htLast; ++t) {
            if (!HasHashType(tried, t) || !hashes.Has(t))
                continue;
            if (SameHash(digest, hashes.GetHash(t))) {
                result.Status = TVerifyStatus::OK;
                result.Matched = t;
                break;
            }
            if (const std::string theirs = t == htED2K ? hashes.ED2KWithEmptyBlock() : "";
                !theirs.empty() && SameHash(digest, theirs)) {
                result.Status = TVerifyStatus::OK;
                result.Matched = t;
                result.ED2KWithEmptyBlock = true;
                break;
            }
        }
        // A list that does not say it means a CRC (by its name, a tag, SFV or -a) cannot be
        // trusted to: a file forged to match the CRC would pass for the one the list meant.
        if (result.Status == TVerifyStatus::OK && entry.TypeFromLength &&
            HasHashType(LinearHashTypes(), result.Matched)) {
            const std::string name = HashTypeName(result.Matched);
            result.Status = TVerifyStatus::Failed;
            result.Reason = FormatText(sCrcOnly.Text(), {name, name});
            result.Matched = htNone;
        }
        // A digest that several candidates give alike (an empty file's CRC32 and CRC32C, or
        // ED2K and MD4 below one block) tells nothing of the list's type.
        const auto alsoMatches = [&](THashType t) {
            return t != result.Matched && HasHashType(tried, t) && hashes.Has(t) &&
                   SameHash(digest, hashes.GetHash(t));
        };
        if (result.Status == TVerifyStatus::OK && key != 0 &&
            std::none_of(kTypes.begin(), kTypes.end(), alsoMatches))
            Likely.try_emplace(key, result.Matched);
    }
    std::vector<int> decided, again;
    std::size_t k = 0;
    for (int i : read->Entries) {
        TVerifyResult& result = results[k++];
        const TStoredEntry& entry = Stored(i);
        THashTypes& later = Later[std::size_t(i - FirstEntry)];
        if (result.Status == TVerifyStatus::Failed) {
            appendComputed(ComputedDigests[i], entry.Digest(), entry.Types, hashes);
            const TListTypes key = KeyOf(i);
            const auto likely = key != 0 ? Likely.find(key) : Likely.end();
            if (likely != Likely.end()) {
                // The list's type decides: read once more only if this read lacked it.
                later &= HashTypeBit(likely->second) & ~hashes.Types;
            } else if (!entry.AnyTypeOfLength) {
                later = 0;
            }
            if ((later & ~hashes.Types) != 0) {
                again.push_back(i);
                continue;
            }
        } else if (result.Status == TVerifyStatus::OK) {
            ComputedDigests.erase(i);
        }
        Decide(i, std::move(result));
        decided.push_back(i);
    }
    for (int i : again) {
        // The cheap candidates left first, the costly ones after them.
        THashTypes& later = Later[std::size_t(i - FirstEntry)];
        const THashTypes left = later & ~hashes.Types;
        const THashTypes cheap = left & ~DeferredHashTypes(Stored(i).Types);
        const THashTypes now = cheap != 0 ? cheap : left;
        later = left & ~now;
        const long number = Enqueue(i, now);
        // A probe that nothing matched yet goes on with its next read: the files behind it
        // would otherwise each be read twice before the list's type is known.
        if (probe != 0 && KeyOf(i) == probe && !Likely.contains(probe))
            Probes[probe] = number;
    }
    return decided;
}

std::vector<int> TChecksumVerifier::FileFailed(const std::string& path,
                                               const std::string& errorText) {
    TRead* read = EndQueuedRead(path);
    if (!read)
        return {};
    TVerifyResult result;
    result.Status = TVerifyStatus::Error;
    result.Reason = ExceptionMessage(errorText);
    // The worker cannot tell a file that is not there from one it may not read.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        result.Status = TVerifyStatus::Missing;
        result.Reason = SystemErrorText(errno);
    }
    for (int i : read->Entries)
        Decide(i, result);
    return {read->Entries.begin(), read->Entries.end()};
}

void TChecksumVerifier::FileSkipped(const std::string& path) {
    EndQueuedRead(path);
}

std::vector<int> TChecksumVerifier::FileEnded(const THashFile& file, TFileEnd how) {
    switch (how) {
    case TFileEnd::Done:
        return FileDone(file.FileName, file.Hashes);
    case TFileEnd::Failed:
        return FileFailed(file.FileName, file.ErrorText);
    case TFileEnd::Skipped:
    case TFileEnd::Cancelled:
        break;
    }
    FileSkipped(file.FileName);
    return {};
}

void TChecksumVerifier::Cancel() {
    for (TRead& read : Reads)
        read.State = TRead::Ended;
    OpenReads.clear();
    Probes.clear();
    NextWaiting = FirstRead + long(Reads.size());
    Queued = 0;
    UnreadEntries = 0;
}

void TChecksumVerifier::Restart() {
    for (int i = FirstEntry; i < Count(); ++i)
        Decide(i, TVerifyResult());
    ComputedDigests.clear();
    // Every path gets one read again, holding all its entries.
    Reads.clear();
    OpenReads.clear();
    Probes.clear();
    FirstRead = NextWaiting = 0;
    Queued = 0;
    UnreadEntries = 0;
    for (int i = FirstEntry; i < Count(); ++i)
        EnqueueFirstRead(i);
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
    // Taken in batches: a list of small files ends faster than a thread wakes up. Each record
    // comes with its file's end.
    TWorkerMailbox mailbox(1u << FileEnded, 64);
    TSumoraThread worker; // woken by each push
    worker.FileQueue = &queue;
    worker.AttachReceiver(&mailbox);
    worker.Start();

    const auto report = [&](const std::vector<int>& decided) {
        for (int i : decided)
            if (onResult)
                onResult(i);
    };
    // Each batch goes to the queue whole: the paths are held there rather than here.
    TVerifyFeed feed(verifier);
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
        const bool idle = verifier.Outstanding() == 0;
        if (feed.Next(std::size_t(-1), types, paths)) {
            if (idle)
                worker.HashTypes = types;
            // A list names what is to be read, as a user names it: a device or "-" too.
            for (std::string& path : paths)
                queue.Push(std::move(path), 0, 0, true);
        }
        if (feed.Finished()) {
            if (!reading)
                break;
            continue; // more() waits for the list by itself
        }
        TWorkerEvent event;
        // The wait is bounded so that a cancel from another thread is seen; while the list
        // wants reading, only what has come is taken.
        if (!mailbox.Take(event, std::chrono::milliseconds(wantsMore() ? 0 : 100)))
            continue;
        if (event.Kind == FileEnded)
            report(verifier.FileEnded(*event.File, event.End));
    }
    worker.DetachReceiver();
    worker.Terminate();
    worker.WaitFor();
    if (cancelled())
        feed.Cancel();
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

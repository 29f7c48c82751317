#pragma once

#include "engine/DateTime.h"
#include "engine/HashTypes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The digests of one input, one per hash type. A log of a million files holds a million of
// these, so a digest is kept as its bytes in one block shared by all types, and its text is made
// when asked for. GetHash gives back exactly the text SetHash was given: a hex digest of the
// type's length in one letter case keeps that case (the engine's texts mix cases by type, the
// window's fields hold the case its setting chose); any other text (a part of a digest, pasted
// text) is kept as text.
class THashList {
public:
    THashList() = default;
    THashList(const THashList& other);
    THashList& operator=(const THashList& other);
    THashList(THashList&& other) noexcept;
    THashList& operator=(THashList&& other) noexcept;
    ~THashList() = default;

    bool Has(THashType t) const { return HasHashType(Types, t); }
    void Clear();
    std::string GetHash(THashType t) const;
    void SetHash(THashType t, std::string_view text);
    // The digests of several types at once, in any order (a type given twice: the last): the
    // record's block is made once rather than once for each.
    void SetHashes(const std::vector<std::pair<THashType, std::string>>& digests);
    // The text of the lowest-numbered type present; empty when there is none.
    std::string GetFirst() const;
    // The lowest-numbered type present; htNone when there is none.
    THashType FirstType() const;
    // The lowest type whose digest equals text (any case); 0 when none does.
    THashType FindType(std::string_view text) const;
    // True when the lists share at least one type and every shared type matches.
    bool Compare(const THashList& other, THashTypes& matched, THashTypes& mismatched) const;
    // The ED2K digest with a final empty block, as other tools write it, when the data ended
    // exactly on a block boundary; empty otherwise. Checking accepts either convention.
    std::string ED2KWithEmptyBlock() const;
    void SetED2KWithEmptyBlock(std::string_view text);

    THashTypes Types = 0;

private:
    // Slots 0 to htLast are the types'; one more holds the ED2K digest with an empty block.
    static constexpr int kEmptyBlockSlot = htLast + 1;
    using TSlots = std::uint32_t;
    static_assert(kEmptyBlockSlot < 32, "one bit per slot");

    std::string SlotText(int slot) const;
    void SetSlot(int slot, std::string_view text);
    // Sets the slots given, in ascending order, each once.
    void SetSlots(const std::pair<int, std::string_view>* first,
                  const std::pair<int, std::string_view>* last);
    std::size_t SlotOffset(int slot) const; // where the slot starts or would start in Data
    std::size_t SlotSize(int slot, std::size_t offset) const;
    std::size_t DataSize() const;

    TSlots Stored = 0;  // the slots Data holds, in ascending order
    TSlots AsText = 0;  // of those, the ones kept as a length and text
    TSlots Flipped = 0; // digests whose text has the other letter case than the type's
    std::unique_ptr<std::uint8_t[]> Data;
};

// Attribute bits of a file, as the program shows them.
enum : std::uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeId = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faSymLink = 0x40,
};

struct TFileProperties {
    std::int64_t Size = 0;
    TDateTime Created = 0;
    TDateTime Modified = 0;
    std::uint32_t Attributes = 0;
    bool Valid = false;
};

// One hashed file: created by the worker, owned by the log once handed over.
//
// From BeginWork (before the worker hands the record over) to EndWork (after its last write)
// the worker fills Properties, Hashes and ErrorText without a lock. Another thread reads such a
// field either after the notification that announces it, or at any moment once InProgress()
// is false; EndWork's release store pairs with InProgress's acquire load. FileName never
// changes after construction. A record nobody began work on is never in progress.
class THashFile {
public:
    explicit THashFile(std::string fileName) : FileName(std::move(fileName)) {}

    // ESumoraError "Failed to read file properties" when the path cannot be read. full ==
    // false reads only the size and the type bits (see GetFileProperties).
    void ReadProperties(bool full = true);

    void BeginWork() noexcept { Working.Value.store(true, std::memory_order_relaxed); }
    void EndWork() noexcept { Working.Value.store(false, std::memory_order_release); }
    bool InProgress() const noexcept { return Working.Value.load(std::memory_order_acquire); }

    // The digests as any thread may read them at any moment: Hashes once the worker is done
    // with the record, an empty list while it may still be writing them.
    THashList HashesSnapshot() const { return InProgress() ? THashList() : Hashes; }

    // Why the file has no digests; empty for nearly every file, so it takes a pointer's room
    // in a record, not a string's (a log of a million files holds a million records).
    class TErrorText {
    public:
        TErrorText() = default;
        TErrorText(const TErrorText& other) { *this = other; }
        TErrorText& operator=(const TErrorText& other) {
            if (this != &other)
                *this = std::string(other);
            return *this;
        }
        TErrorText& operator=(std::string text) {
            Text = text.empty() ? nullptr : std::make_unique<std::string>(std::move(text));
            return *this;
        }
        operator const std::string&() const { return Text ? *Text : Empty(); }
        bool empty() const { return !Text; }
        friend bool operator==(const TErrorText& a, std::string_view b) {
            return std::string_view(static_cast<const std::string&>(a)) == b;
        }
        friend std::ostream& operator<<(std::ostream& out, const TErrorText& e) {
            return out << static_cast<const std::string&>(e);
        }

    private:
        static const std::string& Empty() {
            static const std::string empty;
            return empty;
        }
        std::unique_ptr<std::string> Text;
    };

    std::string FileName;
    TErrorText ErrorText;
    THashList Hashes;
    TFileProperties Properties;

private:
    // Copies take the current value, so records stay copyable like the plain data they hold.
    struct TWorkingFlag {
        TWorkingFlag() = default;
        TWorkingFlag(const TWorkingFlag& other) noexcept : Value(other.Value.load()) {}
        TWorkingFlag& operator=(const TWorkingFlag& other) noexcept {
            Value.store(other.Value.load());
            return *this;
        }
        std::atomic<bool> Value{false};
    };
    TWorkingFlag Working;
};

// The hash log: every file the worker started, in order. Owns its records.
class THashFileList {
public:
    int Add(std::unique_ptr<THashFile> record);
    void Clear();
    int Count() const { return int(List.size()); }
    THashFile* Items(int i) const { return List[std::size_t(i)].get(); }
    // The record logged just before this one; nullptr for the first or an unknown record.
    THashFile* Previous(const THashFile* record) const;

private:
    std::vector<std::unique_ptr<THashFile>> List;
};

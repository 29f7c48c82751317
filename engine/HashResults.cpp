/*
 * Keeps the digests of a file packed in one heap block and turns them back into text on demand,
 * then holds the files' records in an ordered log. Slots lie in the block in ascending order
 * without stored positions, so finding one means walking those before it, guided by the Stored and
 * AsText bits. Setting digests ends in SetSlots, which builds a new block from new and kept slots;
 * reading them ends in SlotText. Types says which types count as present, while Stored says which
 * slots have bytes, and the two are kept separately.
 */
#include "engine/HashResults.h"

#include "engine/Errors.h"
#include "engine/FileProperties.h"
#include "texts/ResourceStrings.h"

#include <array>
#include <cstring>

SUMORA_RESOURCESTRING(sFailedToReadFileProperties, "usumora.sfailedtoreadfileproperties",
                      "Failed to read file properties");

namespace {

// The digest length of a slot; 0 for slot 0, which holds text only.
int slotDigestBytes(int slot) {
    // The slot past htLast has no row of its own: it holds an ED2K digest, so it borrows that
    // type's length and, below, its letter case.
    const THashTypeInfo* info = HashTypeInfo(slot <= htLast ? slot : htED2K);
    return slot == htNone || !info ? 0 : info->DigestBytes;
}

bool slotUpperCase(int slot) {
    const THashTypeInfo* info = HashTypeInfo(slot <= htLast ? slot : htED2K);
    return info && info->UpperCase;
}

constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Each byte's value as a hexadecimal digit, with bits for a letter of either case and for a
// byte that is no digit.
constexpr std::uint8_t kUpperDigit = 0x10, kLowerDigit = 0x20, kNotADigit = 0x40;
// Built at compile time. 'B' gives 0x1B, 'b' gives 0x2B, '7' gives 0x07 and 'g' gives 0x40, so the
// low four bits are the value and the high ones can be collected with OR.
constexpr auto kHexDigits = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const int value = hexValue(char(c));
        table[std::size_t(c)] = value < 0              ? kNotADigit
                                : c >= 'A' && c <= 'F' ? std::uint8_t(value | kUpperDigit)
                                : c >= 'a' && c <= 'f' ? std::uint8_t(value | kLowerDigit)
                                                       : std::uint8_t(value);
    }
    return table;
}();

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);
// Sizes the buffer in TSlotBytes. A type with a longer digest would still work, but would be kept
// as text.
constexpr std::size_t kMaxDigestBytes = 64;

} // namespace

THashList::THashList(const THashList& other)
    : Types(other.Types), Stored(other.Stored), AsText(other.AsText), Flipped(other.Flipped) {
    if (const std::size_t size = other.DataSize()) {
        Data.reset(new std::uint8_t[size]);
        std::memcpy(Data.get(), other.Data.get(), size);
    }
}

// The copy is made in full before anything here changes, so a failed allocation leaves this list
// as it was.
THashList& THashList::operator=(const THashList& other) {
    if (this != &other)
        *this = THashList(other);
    return *this;
}

THashList::THashList(THashList&& other) noexcept
    : Types(other.Types), Stored(other.Stored), AsText(other.AsText), Flipped(other.Flipped),
      Data(std::move(other.Data)) {
    // The bits must go with the block: a Stored or AsText bit left behind would make SlotSize read
    // a length through a null pointer.
    other.Types = other.Stored = other.AsText = other.Flipped = 0;
}

THashList& THashList::operator=(THashList&& other) noexcept {
    // Without this test a self-move would zero its own bits.
    if (this != &other) {
        Types = other.Types;
        Stored = other.Stored;
        AsText = other.AsText;
        Flipped = other.Flipped;
        Data = std::move(other.Data);
        other.Types = other.Stored = other.AsText = other.Flipped = 0;
    }
    return *this;
}

void THashList::Clear() {
    Types = Stored = AsText = Flipped = 0;
    Data.reset();
}

// The offset must be the slot's true start, because a text slot's length is read from there.
std::size_t THashList::SlotSize(int slot, std::size_t offset) const {
    if (!(AsText & (TSlots(1) << slot)))
        return std::size_t(slotDigestBytes(slot));
    std::uint32_t length;
    // Copied rather than read through a pointer, as a slot can start at any byte and may not be
    // aligned.
    std::memcpy(&length, Data.get() + offset, kLengthBytes);
    return kLengthBytes + length;
}

// With CRC32 and MD5 stored as bytes, the SHA1 slot starts at 4 + 16 = 20, whether or not it is
// stored itself.
std::size_t THashList::SlotOffset(int slot) const {
    std::size_t offset = 0;
    for (int s = 0; s < slot; ++s)
        if (Stored & (TSlots(1) << s))
            offset += SlotSize(s, offset);
    return offset;
}

std::size_t THashList::DataSize() const {
    return SlotOffset(kEmptyBlockSlot + 1);
}

std::string THashList::SlotText(int slot) const {
    const TSlots bit = TSlots(1) << slot;
    if (!(Stored & bit))
        return {};
    const std::size_t offset = SlotOffset(slot);
    const std::uint8_t* p = Data.get() + offset;
    if (AsText & bit)
        return std::string(reinterpret_cast<const char*>(p) + kLengthBytes,
                           SlotSize(slot, offset) - kLengthBytes);
    std::string text = BytesToHex(p, std::size_t(slotDigestBytes(slot)));
    // BytesToHex writes upper case, so letters are lowered when an upper-case type is flipped or a
    // lower-case type is not. An unflipped MD5 compares false with false and is lowered; an
    // unflipped CRC32 stays as it is.
    if (slotUpperCase(slot) == bool(Flipped & bit))
        for (char& c : text)
            if (c >= 'A' && c <= 'F')
                c = char(c - 'A' + 'a');
    return text;
}

namespace {

// A slot's digest as kept: a digest of the type's length in one letter case as bytes, its case
// as one bit; anything else as it came, after its length.
struct TSlotBytes {
    // Text stays a view, so the caller's characters must live until Write has run.
    void Set(int slot, std::string_view text) {
        Text = text;
        const std::size_t bytes = std::size_t(slotDigestBytes(slot));
        // The length is settled first, so the loop cannot read past the end of the text.
        Binary = bytes > 0 && bytes <= kMaxDigestBytes && text.size() == 2 * bytes;
        // Without a branch a digit: the digits of a digest follow no pattern a processor
        // could predict, and this runs for every digest of every file.
        unsigned seen = 0;
        for (std::size_t i = 0; Binary && i < bytes; ++i) {
            const std::uint8_t high = kHexDigits[std::uint8_t(text[2 * i])];
            const std::uint8_t low = kHexDigits[std::uint8_t(text[2 * i + 1])];
            seen |= high | low;
            Digest[i] = std::uint8_t((high & 0x0F) << 4 | (low & 0x0F));
        }
        const bool upper = seen & kUpperDigit, lower = seen & kLowerDigit;
        // Mixed case cannot be rebuilt from a single bit, so such a digest is kept as text.
        // Whatever the loop put in Digest is then ignored.
        Binary = Binary && !(seen & kNotADigit) && !(upper && lower);
        Flip = Binary && (slotUpperCase(slot) ? lower : upper);
        // Eight hex digits of a CRC32 take 4 bytes; a five-character piece takes 4 + 5 = 9, and an
        // empty text still takes its 4 length bytes.
        Size = Binary ? bytes : kLengthBytes + text.size();
    }

    std::uint8_t* Write(std::uint8_t* p) const {
        if (Binary) {
            std::memcpy(p, Digest, Size);
        } else {
            const auto length = std::uint32_t(Text.size());
            std::memcpy(p, &length, kLengthBytes);
            // An empty view may hold a null pointer, which memcpy must not be given.
            if (!Text.empty())
                std::memcpy(p + kLengthBytes, Text.data(), Text.size());
        }
        return p + Size;
    }

    std::string_view Text;
    std::uint8_t Digest[kMaxDigestBytes];
    std::size_t Size = 0;
    bool Binary = false;
    bool Flip = false;
};

} // namespace

// Adding a 20-byte SHA1 to a stored CRC32 and MD5 makes a block of 40 bytes: 0 to 19 are copied
// and the new digest is written at 20.
void THashList::SetSlots(const std::pair<int, std::string_view>* first,
                         const std::pair<int, std::string_view>* last) {
    TSlotBytes made[kEmptyBlockSlot + 1];
    TSlots given = 0;
    std::size_t total = 0;
    for (const auto* p = first; p != last; ++p) {
        given |= TSlots(1) << p->first;
        TSlotBytes& slot = made[p - first];
        slot.Set(p->first, p->second);
        total += slot.Size;
    }
    // The slots kept, each where it was.
    std::size_t offsets[kEmptyBlockSlot + 1] = {};
    std::size_t sizes[kEmptyBlockSlot + 1] = {};
    std::size_t at = 0;
    for (int s = 0; s <= kEmptyBlockSlot; ++s) {
        if (!(Stored & (TSlots(1) << s)))
            continue;
        offsets[s] = at;
        // Measured before AsText changes below, since the old block can only be read with its old
        // bits. A slot being replaced still moves the position on, but adds nothing to the total.
        sizes[s] = SlotSize(s, at);
        at += sizes[s];
        if (!(given & (TSlots(1) << s)))
            total += sizes[s];
    }
    // Allocated before any slot bit changes, so a failure here leaves the block and its bits
    // matching.
    std::unique_ptr<std::uint8_t[]> block(total > 0 ? new std::uint8_t[total] : nullptr);
    std::uint8_t* p = block.get();
    std::size_t next = 0;
    for (int s = 0; s <= kEmptyBlockSlot; ++s) {
        const TSlots bit = TSlots(1) << s;
        if (given & bit) {
            // Taking the next entry is right only because the given slots come in ascending order,
            // each once.
            const TSlotBytes& slot = made[next++];
            p = slot.Write(p);
            AsText = slot.Binary ? AsText & ~bit : AsText | bit;
            Flipped = slot.Flip ? Flipped | bit : Flipped & ~bit;
        } else if (Stored & bit) {
            std::memcpy(p, Data.get() + offsets[s], sizes[s]);
            p += sizes[s];
        }
    }
    // The old block is released only now, after the kept slots have been copied out of it.
    Data = std::move(block);
    Stored |= given;
}

void THashList::SetSlot(int slot, std::string_view text) {
    const std::pair<int, std::string_view> one{slot, text};
    SetSlots(&one, &one + 1);
}

std::string THashList::GetHash(THashType t) const {
    // The type's bit decides: bytes whose bit in Types is off are not shown.
    return Has(t) ? SlotText(t) : std::string();
}

void THashList::SetHash(THashType t, std::string_view text) {
    // A type of htLast + 1 would otherwise overwrite the empty-block slot. An empty text is
    // accepted and makes the type present.
    if (t < htNone || t > htLast)
        return;
    Types |= HashTypeBit(t);
    SetSlot(t, text);
}

void THashList::SetHashes(const std::vector<std::pair<THashType, std::string>>& digests) {
    std::pair<int, std::string_view> slots[htLast + 1];
    // Indexing by type both sorts the digests for SetSlots and lets a later duplicate replace an
    // earlier one.
    std::string_view texts[htLast + 1];
    THashTypes given = 0;
    for (const auto& [t, text] : digests)
        if (t >= htNone && t <= htLast) {
            given |= HashTypeBit(t);
            texts[t] = text;
        }
    int n = 0;
    for (int t = htNone; t <= htLast; ++t)
        if (HasHashType(given, THashType(t)))
            slots[n++] = {t, texts[t]};
    Types |= given;
    SetSlots(slots, slots + n);
}

std::string THashList::ED2KWithEmptyBlock() const {
    return SlotText(kEmptyBlockSlot);
}

void THashList::SetED2KWithEmptyBlock(std::string_view text) {
    if (!text.empty()) {
        SetSlot(kEmptyBlockSlot, text);
        return;
    }
    // Empty means none: the slot goes, as the last one in the block.
    const TSlots bit = TSlots(1) << kEmptyBlockSlot;
    if (Stored & bit) {
        // Being last, the slot starts where the kept data ends, so its offset is the new block's
        // size; 0 leaves no block.
        const std::size_t offset = SlotOffset(kEmptyBlockSlot);
        std::unique_ptr<std::uint8_t[]> block;
        if (offset > 0) {
            block.reset(new std::uint8_t[offset]);
            std::memcpy(block.get(), Data.get(), offset);
        }
        Data = std::move(block);
        Stored &= ~bit;
        AsText &= ~bit;
        Flipped &= ~bit;
    }
}

THashType THashList::FirstType() const {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (Has(t))
            return t;
    return htNone;
}

std::string THashList::GetFirst() const {
    // Starts at htNone, unlike FirstType, so a text stored under no type is returned before any
    // digest.
    for (THashType t = htNone; t <= htLast; ++t)
        if (Has(t))
            return SlotText(t);
    return {};
}

THashType THashList::FindType(std::string_view text) const {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (Has(t) && SameHash(SlotText(t), text))
            return t;
    return htNone;
}

// Lists with CRC32 and MD5 against MD5 and SHA1 are judged on MD5 alone. With no type in common
// the result is false and both sets are 0, which tells that case from a mismatch.
bool THashList::Compare(const THashList& other, THashTypes& matched, THashTypes& mismatched) const {
    matched = 0;
    mismatched = 0;
    bool result = true;
    int n = 0;
    const THashTypes common = Types & other.Types;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(common, t))
            continue;
        ++n;
        if (SameHash(SlotText(t), other.SlotText(t))) {
            matched |= HashTypeBit(t);
        } else {
            mismatched |= HashTypeBit(t);
            result = false;
        }
    }
    return n >= 1 && result;
}

void THashFile::ReadProperties(bool full) {
    if (!GetFileProperties(FileName, Properties, full))
        throw ESumoraError(sFailedToReadFileProperties.Text());
}

// Takes ownership and returns the record's index, which fits Items until Clear.
int THashFileList::Add(std::unique_ptr<THashFile> record) {
    List.push_back(std::move(record));
    return int(List.size()) - 1;
}

void THashFileList::Clear() {
    // Destroys the records from last to first; pointers got from Items or Previous are dangling
    // afterwards.
    while (!List.empty())
        List.pop_back();
    // The room of a long log goes too.
    List.shrink_to_fit();
}

// Searches by address from the start, so a copy of a record is not found and the cost grows with
// the log.
THashFile* THashFileList::Previous(const THashFile* record) const {
    for (std::size_t i = 1; i < List.size(); ++i)
        if (List[i].get() == record)
            return List[i - 1].get();
    return nullptr;
}

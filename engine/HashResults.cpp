#include "engine/HashResults.h"

#include "engine/Errors.h"
#include "engine/FileProperties.h"
#include "texts/ResourceStrings.h"

#include <cstring>

SUMORA_RESOURCESTRING(sFailedToReadFileProperties, "usumora.sfailedtoreadfileproperties",
                      "Failed to read file properties");

namespace {

// The digest length of a slot; 0 for slot 0, which holds text only.
int slotDigestBytes(int slot) {
    const THashTypeInfo* info = HashTypeInfo(slot <= htLast ? slot : htED2K);
    return slot == htNone || !info ? 0 : info->DigestBytes;
}

bool slotUpperCase(int slot) {
    const THashTypeInfo* info = HashTypeInfo(slot <= htLast ? slot : htED2K);
    return info && info->UpperCase;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);
constexpr std::size_t kMaxDigestBytes = 64;

} // namespace

THashList::THashList(const THashList& other)
    : Types(other.Types), Stored(other.Stored), AsText(other.AsText), Flipped(other.Flipped) {
    if (const std::size_t size = other.DataSize()) {
        Data.reset(new std::uint8_t[size]);
        std::memcpy(Data.get(), other.Data.get(), size);
    }
}

THashList& THashList::operator=(const THashList& other) {
    if (this != &other)
        *this = THashList(other);
    return *this;
}

THashList::THashList(THashList&& other) noexcept
    : Types(other.Types), Stored(other.Stored), AsText(other.AsText), Flipped(other.Flipped),
      Data(std::move(other.Data)) {
    other.Types = other.Stored = other.AsText = other.Flipped = 0;
}

THashList& THashList::operator=(THashList&& other) noexcept {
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

std::size_t THashList::SlotSize(int slot, std::size_t offset) const {
    if (!(AsText & (TSlots(1) << slot)))
        return std::size_t(slotDigestBytes(slot));
    std::uint32_t length;
    std::memcpy(&length, Data.get() + offset, kLengthBytes);
    return kLengthBytes + length;
}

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
    if (slotUpperCase(slot) == bool(Flipped & bit))
        for (char& c : text)
            if (c >= 'A' && c <= 'F')
                c = char(c - 'A' + 'a');
    return text;
}

void THashList::SetSlot(int slot, std::string_view text) {
    const TSlots bit = TSlots(1) << slot;
    // A digest of the type's length in one letter case is kept as bytes and its case as one
    // bit; anything else as it came.
    const std::size_t bytes = std::size_t(slotDigestBytes(slot));
    std::uint8_t digest[kMaxDigestBytes];
    bool binary = bytes > 0 && bytes <= kMaxDigestBytes && text.size() == 2 * bytes;
    bool upper = false, lower = false;
    for (std::size_t i = 0; binary && i < bytes; ++i) {
        const int high = hexValue(text[2 * i]), low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            binary = false;
            break;
        }
        digest[i] = std::uint8_t(high << 4 | low);
        for (char c : {text[2 * i], text[2 * i + 1]}) {
            upper = upper || (c >= 'A' && c <= 'F');
            lower = lower || (c >= 'a' && c <= 'f');
        }
    }
    binary = binary && !(upper && lower);

    const std::size_t offset = SlotOffset(slot);
    const std::size_t oldSize = Stored & bit ? SlotSize(slot, offset) : 0;
    const std::size_t total = DataSize();
    const std::size_t entry = binary ? bytes : kLengthBytes + text.size();
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[total - oldSize + entry]);
    if (offset > 0)
        std::memcpy(block.get(), Data.get(), offset);
    std::uint8_t* p = block.get() + offset;
    if (binary) {
        std::memcpy(p, digest, bytes);
    } else {
        const auto length = std::uint32_t(text.size());
        std::memcpy(p, &length, kLengthBytes);
        if (!text.empty())
            std::memcpy(p + kLengthBytes, text.data(), text.size());
    }
    if (const std::size_t after = total - offset - oldSize)
        std::memcpy(p + entry, Data.get() + offset + oldSize, after);
    Data = std::move(block);
    Stored |= bit;
    AsText = binary ? AsText & ~bit : AsText | bit;
    Flipped = binary && (slotUpperCase(slot) ? lower : upper) ? Flipped | bit : Flipped & ~bit;
}

std::string THashList::GetHash(THashType t) const {
    return Has(t) ? SlotText(t) : std::string();
}

void THashList::SetHash(THashType t, std::string_view text) {
    if (t < htNone || t > htLast)
        return;
    Types |= HashTypeBit(t);
    SetSlot(t, text);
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

int THashFileList::Add(std::unique_ptr<THashFile> record) {
    List.push_back(std::move(record));
    return int(List.size()) - 1;
}

void THashFileList::Clear() {
    while (!List.empty())
        List.pop_back();
    // The room of a long log goes too.
    List.shrink_to_fit();
}

THashFile* THashFileList::Previous(const THashFile* record) const {
    for (std::size_t i = 1; i < List.size(); ++i)
        if (List[i].get() == record)
            return List[i - 1].get();
    return nullptr;
}

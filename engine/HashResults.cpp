#include "engine/HashResults.h"

#include "engine/Errors.h"
#include "engine/FileProperties.h"
#include "texts/ResourceStrings.h"

SUMORA_RESOURCESTRING(sFailedToReadFileProperties, "usumora.sfailedtoreadfileproperties",
                      "Failed to read file properties");

void THashList::Clear() {
    Types = 0;
    for (std::string& h : Hashes)
        h.clear();
    ED2KWithEmptyBlock.clear();
}

std::string THashList::GetHash(THashType t) const {
    return Has(t) ? Hashes[std::size_t(t)] : std::string();
}

void THashList::SetHash(THashType t, std::string text) {
    if (t < htNone || t > htLast)
        return;
    Types |= HashTypeBit(t);
    Hashes[std::size_t(t)] = std::move(text);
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
            return Hashes[std::size_t(t)];
    return {};
}

THashType THashList::FindType(std::string_view text) const {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (Has(t) && SameHash(Hashes[std::size_t(t)], text))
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
        if (SameHash(Hashes[std::size_t(t)], other.Hashes[std::size_t(t)])) {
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
}

THashFile* THashFileList::Previous(const THashFile* record) const {
    for (std::size_t i = 1; i < List.size(); ++i)
        if (List[i].get() == record)
            return List[i - 1].get();
    return nullptr;
}

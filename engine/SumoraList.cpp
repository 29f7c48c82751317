#include "engine/SumoraList.h"

#include "engine/ED2K.h"
#include "engine/HashResults.h"

TSumoraList::TSumoraList() {
    for (THashType t = htFirst; t <= htLast; ++t)
        Items[std::size_t(t)] = TSumora::CreateByType(t);
}

TSumoraList::~TSumoraList() = default;

void TSumoraList::Init(THashTypes types) {
    // none has no adapter; keeping its bit would only make every loop test an empty slot.
    Types = types & AllHashTypes();
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            Items[std::size_t(t)]->Init();
}

void TSumoraList::Update(const void* buffer, std::uint32_t count) {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            Items[std::size_t(t)]->Update(buffer, count);
}

void TSumoraList::UpdateString(std::string_view text) {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            Items[std::size_t(t)]->UpdateString(text);
}

void TSumoraList::Final() {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            Items[std::size_t(t)]->Final();
}

void TSumoraList::GetDigests(THashList& list) const {
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(Types, t))
            list.SetHash(t, Items[std::size_t(t)]->GetDigest());
    if (HasHashType(Types, htED2K))
        list.ED2KWithEmptyBlock =
            static_cast<const TSumoraED2K&>(*Items[htED2K]).GetDigestWithEmptyBlock();
}

THashList HashBytes(std::string_view bytes, THashTypes types) {
    TSumoraList set;
    set.Init(types);
    set.UpdateString(bytes);
    set.Final();
    THashList list;
    set.GetDigests(list);
    return list;
}

#pragma once

#include "engine/Adapters.h"
#include "engine/HashResults.h"

// One adapter per hash type, driving the active ones over the same bytes in one pass.
class TSumoraList {
public:
    TSumoraList();
    ~TSumoraList();
    TSumoraList(const TSumoraList&) = delete;
    TSumoraList& operator=(const TSumoraList&) = delete;

    void Init(THashTypes types);
    void Update(const void* buffer, std::uint32_t count);
    void UpdateString(std::string_view text);
    void Final();
    // Writes the digest of each active type into list; other types of list are left alone.
    void GetDigests(THashList& list) const;

    THashTypes Types = 0;
    std::array<std::unique_ptr<TSumora>, htLast + 1> Items; // slot 0 stays empty
};

// The digests of bytes held in memory, computed by a set of its own.
THashList HashBytes(std::string_view bytes, THashTypes types);

#pragma once

#include "engine/Adapters.h"

#include <vector>

constexpr std::uint32_t ED2KBlockSize = 9728000; // 9500 KiB

// The eDonkey file digest: MD4 of each 9,728,000-byte block; one block gives its own MD4,
// several give the MD4 of their concatenated digests. Data may arrive in pieces of any size.
class TSumoraED2K final : public TSumora {
public:
    TSumoraED2K();
    ~TSumoraED2K() override;
    std::string GetDigest() const override;
    void Init() override;
    void Update(const void* buffer, std::uint32_t count) override;
    void Final() override;
    const char* ClassName() const override { return "TSumoraED2K"; }
    // The digest as other tools give it for data ending exactly on a block boundary: they add
    // a final empty block. Empty when the data did not end on a boundary (both agree there).
    std::string GetDigestWithEmptyBlock() const;
    // The digest of data within the first block is the MD4 of that data: given the MD4
    // adapter hashing the same bytes, this one takes no bytes itself and its Final, which must
    // come after md4's, takes md4's digest. nullptr hashes the bytes. Set before Init.
    void Borrow(const TSumoraEngine* md4) { BorrowedMD4 = md4; }
    bool Borrows() const { return BorrowedMD4 != nullptr; }

private:
    using TDigest = std::array<std::uint8_t, 16>;
    void CloseBlock();

    std::unique_ptr<TDigestCore> Context; // MD4 of the current block, from the first Init
    TDigest BlockDigest{};
    TDigest Digest{};
    TDigest DigestWithEmptyBlock{};
    bool EndsOnBoundary = false;
    std::vector<TDigest> Blocks;
    std::uint32_t InBlock = 0;
    const TSumoraEngine* BorrowedMD4 = nullptr;
};

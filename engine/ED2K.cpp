#include "engine/ED2K.h"

#include "engine/DigestCores.h"
#include "engine/Errors.h"
#include "texts/ResourceStrings.h"

#include <algorithm>

SUMORA_RESOURCESTRING(sED2KOverTheBlockSize, "usumora.sed2kovertheblocksize",
                      "ED2K went over the block size");
SUMORA_RESOURCESTRING(sED2KNoDigestBlocks, "usumora.sed2knodigestblocks",
                      "ED2K digest blocks are not available");

TSumoraED2K::TSumoraED2K() = default;

TSumoraED2K::~TSumoraED2K() = default;

void TSumoraED2K::Init() {
    // Made at the first use, not with the adapter: every list makes this adapter, and MD4's
    // library (libcrypto) takes milliseconds to load, which a run without ED2K would pay.
    if (!Context)
        Context = CreateEngineDigestCore(htMD4);
    Context->Init();
    Blocks.clear();
    InBlock = 0;
}

void TSumoraED2K::CloseBlock() {
    Context->Final(BlockDigest.data());
    Context->Init();
    Blocks.push_back(BlockDigest);
}

void TSumoraED2K::Update(const void* buffer, std::uint32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        std::uint32_t n = std::min(count - done, ED2KBlockSize - InBlock);
        Context->Update(bytes + done, n);
        InBlock += n;
        done += n;
        if (InBlock == ED2KBlockSize) {
            CloseBlock();
            InBlock = 0;
        } else if (InBlock > ED2KBlockSize) {
            throw ESumoraError(sED2KOverTheBlockSize.Text());
        }
    }
}

void TSumoraED2K::Final() {
    if (BorrowedMD4) {
        EndsOnBoundary = false;
        std::copy_n(BorrowedMD4->RawDigest(), Digest.size(), Digest.begin());
        return;
    }
    EndsOnBoundary = InBlock == 0 && !Blocks.empty();
    if (EndsOnBoundary) {
        std::vector<TDigest> withEmpty = Blocks;
        withEmpty.emplace_back();
        // The block just closed left the context fresh: finishing it gives the MD4 of nothing.
        Context->Final(withEmpty.back().data());
        Context->Init();
        Context->Update(withEmpty.front().data(),
                        std::uint32_t(withEmpty.size() * sizeof(TDigest)));
        Context->Final(DigestWithEmptyBlock.data());
        Context->Init();
    }
    // A partial last block is closed; data ending on a boundary adds no empty block.
    if (InBlock > 0 || Blocks.empty()) {
        CloseBlock();
        InBlock = 0;
    }
    if (Blocks.size() == 1) {
        Digest = Blocks.front();
    } else if (Blocks.size() > 1) {
        Context->Update(Blocks.front().data(), Blocks.size() * sizeof(TDigest));
        Context->Final(Digest.data());
        Context->Init();
    } else {
        throw ESumoraError(sED2KNoDigestBlocks.Text());
    }
}

std::string TSumoraED2K::GetDigestWithEmptyBlock() const {
    if (!EndsOnBoundary)
        return {};
    return ApplyHashCase(BytesToHex(DigestWithEmptyBlock.data(), DigestWithEmptyBlock.size()),
                         false);
}

std::string TSumoraED2K::GetDigest() const {
    return ApplyHashCase(BytesToHex(Digest.data(), Digest.size()), false);
}

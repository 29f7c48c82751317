#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/ED2K.h"

#include "engine/Errors.h"
#include "i18n/ResourceStrings.h"

#include <cryptopp/md4.h>

SUMORA_RESOURCESTRING(sED2KOverTheBlockSize, "usumora.sed2kovertheblocksize",
                      "ED2K went over the block size");
SUMORA_RESOURCESTRING(sED2KNoDigestBlocks, "usumora.sed2knodigestblocks",
                      "ED2K digest blocks are not available");

TSumoraED2K::TSumoraED2K() : Context(std::make_unique<CryptoPP::Weak::MD4>()) {}

TSumoraED2K::~TSumoraED2K() = default;

void TSumoraED2K::Init() {
    Context->Restart();
    Blocks.clear();
    InBlock = 0;
}

void TSumoraED2K::CloseBlock() {
    Context->Final(BlockDigest.data()); // also restarts the context for the next block
    Blocks.push_back(BlockDigest);
}

void TSumoraED2K::Update(const void* buffer, std::uint32_t count) {
    const auto* bytes = static_cast<const CryptoPP::byte*>(buffer);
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
    EndsOnBoundary = InBlock == 0 && !Blocks.empty();
    if (EndsOnBoundary) {
        std::vector<TDigest> withEmpty = Blocks;
        withEmpty.emplace_back();
        CryptoPP::Weak::MD4().CalculateDigest(withEmpty.back().data(), nullptr, 0);
        CryptoPP::Weak::MD4 md4;
        md4.Update(withEmpty.front().data(), withEmpty.size() * sizeof(TDigest));
        md4.Final(DigestWithEmptyBlock.data());
    }
    // A partial last block is closed; data ending on a boundary adds no empty block.
    if (InBlock > 0 || Blocks.empty()) {
        CloseBlock();
        InBlock = 0;
    }
    if (Blocks.size() == 1) {
        Digest = Blocks.front();
    } else if (Blocks.size() > 1) {
        CryptoPP::Weak::MD4 md4;
        md4.Update(Blocks.front().data(), Blocks.size() * sizeof(TDigest));
        md4.Final(Digest.data());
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

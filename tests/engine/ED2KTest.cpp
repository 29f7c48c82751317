// Compares the ED2K adapter with the same digest computed here from plain Crypto++ MD4 calls, for
// lengths around the block boundaries and for several ways of cutting the input. Data of up to one
// block is hashed directly; longer data is hashed block by block, and the joined block digests are
// hashed again. One adapter is fed repeatedly, so each run relies on Init to drop the blocks
// before it. The macro has to precede the Crypto++ header, or the CryptoPP::Weak namespace used
// below does not exist.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/ED2K.h"
#include "Vectors.h"
#include "engine/HashTypes.h"

#include <cryptopp/md4.h>
#include <gtest/gtest.h>

namespace {

std::string md4Hex(const void* data, std::size_t n) {
    CryptoPP::Weak::MD4 md4;
    unsigned char d[16];
    md4.CalculateDigest(d, static_cast<const CryptoPP::byte*>(data), n);
    return ApplyHashCase(BytesToHex(d, 16), false);
}

// The eDonkey rule built independently from whole-buffer MD4 calls.
std::string expectedED2K(const std::string& data) {
    // At exactly one block the comparison still takes this branch, so no second MD4 pass is made.
    if (data.size() <= ED2KBlockSize)
        return md4Hex(data.data(), data.size());
    std::string digests;
    // The loop ends when the data does, so 2 * ED2KBlockSize bytes give two digests, and five
    // bytes more give a third from a five-byte block.
    for (std::size_t at = 0; at < data.size(); at += ED2KBlockSize) {
        CryptoPP::Weak::MD4 md4;
        unsigned char d[16];
        md4.CalculateDigest(d, reinterpret_cast<const CryptoPP::byte*>(data.data() + at),
                            std::min<std::size_t>(ED2KBlockSize, data.size() - at));
        digests.append(reinterpret_cast<const char*>(d), 16);
    }
    return md4Hex(digests.data(), digests.size());
}

// Feeds the listed pieces first, each cut to what is left, then the remainder. With one byte of
// data, {3, ED2KBlockSize, 1} becomes pieces of 1, 0 and 0 bytes, so updates of length zero are
// exercised too.
std::string feed(TSumoraED2K& a, const std::string& data, const std::vector<std::size_t>& pieces) {
    a.Init();
    std::size_t at = 0;
    for (std::size_t p : pieces) {
        p = std::min(p, data.size() - at);
        a.Update(data.data() + at, std::uint32_t(p));
        at += p;
    }
    while (at < data.size()) { // the rest in read-buffer sized pieces
        std::size_t p = std::min<std::size_t>(262144, data.size() - at);
        a.Update(data.data() + at, std::uint32_t(p));
        at += p;
    }
    a.Final();
    return a.GetDigest();
}

class ED2KLengthTest : public testing::TestWithParam<std::size_t> {};

TEST_P(ED2KLengthTest, EveryWayOfFeedingGivesTheBlockRule) {
    // substr quietly shortens if the source is too small, so PseudoRandomBytes must supply at
    // least 2 * ED2KBlockSize + 5 bytes for the longest length to be what it says.
    const std::string data = PseudoRandomBytes().substr(0, GetParam());
    const std::string expected = expectedED2K(data);
    TSumoraED2K a;
    EXPECT_EQ(feed(a, data, {data.size()}), expected) << "one piece";
    EXPECT_EQ(feed(a, data, {}), expected) << "262,144-byte pieces";
    // The second piece holds the last byte of block one and the first byte of block two.
    EXPECT_EQ(feed(a, data, {ED2KBlockSize - 1, 2}), expected) << "straddling a boundary";
    EXPECT_EQ(feed(a, data, {3, ED2KBlockSize, 1}), expected) << "odd offsets";
}

INSTANTIATE_TEST_SUITE_P(Lengths, ED2KLengthTest,
                         testing::Values(std::size_t(0), std::size_t(1), ED2KBlockSize - 1,
                                         ED2KBlockSize, ED2KBlockSize + 1, 2 * ED2KBlockSize,
                                         2 * ED2KBlockSize + 5));

TEST(ED2K, BoundaryRulesAgainstPlainMD4) {
    const std::string& all = PseudoRandomBytes();
    TSumoraED2K a;
    // Up to and including one whole block the digest is MD4 of the data, with no empty block.
    for (std::size_t n :
         {std::size_t(0), std::size_t(ED2KBlockSize - 1), std::size_t(ED2KBlockSize)})
        EXPECT_EQ(feed(a, all.substr(0, n), {}), md4Hex(all.data(), n)) << n;
    EXPECT_EQ(feed(a, "", {}), "31d6cfe0d16ae931b73c59d7e0c089c0");

    // One byte more: MD4 over the two block digests.
    CryptoPP::Weak::MD4 md4;
    unsigned char blocks[32];
    md4.CalculateDigest(blocks, reinterpret_cast<const CryptoPP::byte*>(all.data()), ED2KBlockSize);
    md4.CalculateDigest(blocks + 16,
                        reinterpret_cast<const CryptoPP::byte*>(all.data()) + ED2KBlockSize, 1);
    EXPECT_EQ(feed(a, all.substr(0, ED2KBlockSize + 1), {}), md4Hex(blocks, 32));

    // Exactly two blocks: two digests, no third for an empty block.
    md4.CalculateDigest(blocks + 16,
                        reinterpret_cast<const CryptoPP::byte*>(all.data()) + ED2KBlockSize,
                        ED2KBlockSize);
    // The first 16 bytes of blocks still hold the digest of block one from the step above.
    EXPECT_EQ(feed(a, all.substr(0, 2 * ED2KBlockSize), {}), md4Hex(blocks, 32));
}

TEST(ED2K, InitForgetsEarlierBlocks) {
    const std::string& all = PseudoRandomBytes();
    TSumoraED2K a;
    feed(a, all, {});
    EXPECT_EQ(feed(a, "abc", {}), "a448017aaf21d8525fc10ae87aa6729d");
}

// Other tools add an empty block's digest when the data ends on a boundary. The adapter gives
// that form too, and only then.
TEST(ED2K, DigestWithEmptyBlockOnlyOnABoundary) {
    const std::string& all = PseudoRandomBytes();
    TSumoraED2K a;
    // Room for three 16-byte digests: at most two data blocks and the empty one.
    unsigned char blocks[48];
    CryptoPP::Weak::MD4 md4;
    for (std::size_t k : {std::size_t(1), std::size_t(2)}) {
        for (std::size_t i = 0; i < k; ++i)
            md4.CalculateDigest(blocks + 16 * i,
                                reinterpret_cast<const CryptoPP::byte*>(all.data()) +
                                    i * ED2KBlockSize,
                                ED2KBlockSize);
        md4.CalculateDigest(blocks + 16 * k, nullptr, 0);
        feed(a, all.substr(0, k * ED2KBlockSize), {});
        EXPECT_EQ(a.GetDigestWithEmptyBlock(), md4Hex(blocks, 16 * (k + 1))) << k;
        EXPECT_NE(a.GetDigestWithEmptyBlock(), a.GetDigest());
    }
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(ED2KBlockSize - 1),
                          std::size_t(ED2KBlockSize + 1), std::size_t(2 * ED2KBlockSize + 5)}) {
        feed(a, all.substr(0, n), {});
        // Zero bytes count as no boundary here: with no data there is no second form.
        EXPECT_EQ(a.GetDigestWithEmptyBlock(), "") << n;
    }
    // The value rhash 1.4.3 prints for 9,728,000 zero bytes.
    feed(a, std::string(ED2KBlockSize, '\0'), {});
    EXPECT_EQ(a.GetDigestWithEmptyBlock(), "fc21d9af828f92a8df64beac3357425d");
    EXPECT_EQ(a.GetDigest(), "d7def262a127cd79096a108e7a9fc138");
}

} // namespace

/*
 * Checks that a set hashing several types in one pass gives the digests each type gives alone, and
 * reports no type that was not asked for. A run goes Init with a bit mask, Update, Final, then
 * GetDigests into a THashList, whose Types mask tells which digests it holds. The last test covers
 * ED2K's second digest for data that ends on a block boundary.
 */
#include "engine/SumoraList.h"
#include "Vectors.h"
#include "engine/HashResults.h"

#include <gtest/gtest.h>

namespace {

TEST(SumoraList, EmptySetComputesNothing) {
    TSumoraList set;
    set.Init(0);
    set.Update("abc", 3);
    set.Final();
    THashList list;
    set.GetDigests(list);
    EXPECT_EQ(list.Types, 0u);
}

TEST(SumoraList, OnlyTheActiveTypesAreWritten) {
    TSumoraList set;
    set.Init(HashTypeBit(htCRC32) | HashTypeBit(htSHA1));
    set.UpdateString("abc");
    set.Final();
    THashList list;
    set.GetDigests(list);
    EXPECT_EQ(list.Types, HashTypeBit(htCRC32) | HashTypeBit(htSHA1));
    EXPECT_EQ(list.GetHash(htCRC32), "352441C2");
    EXPECT_EQ(list.GetHash(htSHA1), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // A smaller second computation writes only its own types.
    set.Init(HashTypeBit(htMD5));
    set.UpdateString("abc");
    set.Final();
    // A fresh list, so Types shows only what this call wrote and nothing kept from the first
    // computation.
    THashList second;
    set.GetDigests(second);
    EXPECT_EQ(second.Types, HashTypeBit(htMD5));
    EXPECT_EQ(second.GetHash(htMD5), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(SumoraList, AllTenTogetherEqualEachAlone) {
    std::string data(1000003, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 7919) >> 3);
    TSumoraList set;
    set.Init(AllHashTypes());
    // The 1,000,003 bytes go in as 15 pieces of 65,536 and a last one of 16,963, while each type
    // alone gets them in one call.
    for (std::size_t at = 0; at < data.size(); at += 65536)
        set.Update(data.data() + at, std::uint32_t(std::min<std::size_t>(65536, data.size() - at)));
    set.Final();
    THashList together;
    set.GetDigests(together);
    ASSERT_EQ(together.Types, AllHashTypes());
    for (THashType t = htFirst; t <= htLast; ++t) {
        auto alone = TSumora::CreateByType(t);
        alone->Init();
        alone->Update(data.data(), std::uint32_t(data.size()));
        alone->Final();
        EXPECT_EQ(together.GetHash(t), alone->GetDigest()) << HashTypeName(t);
    }
}

TEST(SumoraList, NoneInTheSetIsHarmless) {
    TSumoraList set;
    set.Init(HashTypeBit(htNone) | HashTypeBit(htMD5));
    set.UpdateString("abc");
    set.Final();
    THashList list;
    set.GetDigests(list);
    EXPECT_EQ(list.Types, HashTypeBit(htMD5));
}

// The other ED2K convention travels with the digests, for the checking of checksum files.
TEST(SumoraList, ED2KWithEmptyBlockOnlyForED2KOnABoundary) {
    const std::string block(9728000, 'q');
    THashList list = HashBytes(block, HashTypeBit(htED2K) | HashTypeBit(htMD4));
    // Over exactly one block ED2K is that block's MD4; the other convention counts an empty block
    // after it, hence a different digest. With one byte more, as in the last check, there is no
    // boundary.
    EXPECT_EQ(list.GetHash(htED2K), list.GetHash(htMD4));
    EXPECT_EQ(list.ED2KWithEmptyBlock().size(), 32u);
    EXPECT_NE(list.ED2KWithEmptyBlock(), list.GetHash(htED2K));
    list.Clear();
    EXPECT_EQ(list.ED2KWithEmptyBlock(), "");
    EXPECT_EQ(HashBytes(block, HashTypeBit(htMD4)).ED2KWithEmptyBlock(), "");
    EXPECT_EQ(HashBytes(block + "q", HashTypeBit(htED2K)).ED2KWithEmptyBlock(), "");
}

} // namespace

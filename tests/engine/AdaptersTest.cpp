/*
 * Runs the hash adapters through their common TSumora interface: CreateByType picks the object,
 * then Init, Update and Final lead to GetDigest. Digests are compared with the known answers from
 * Vectors.h, fed whole and in pieces, and an adapter is reused after a new Init. The other cases
 * check which class each type number gets, the exception for numbers outside the range, and the
 * comparison of digest texts.
 */
#include "engine/Adapters.h"
#include "Vectors.h"
#include "engine/Errors.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

std::string digestInPieces(TSumora& a, const std::string& data, std::size_t piece) {
    a.Init();
    // Empty data never enters the loop, so Final then follows Init with no Update between them.
    // The last piece is cut to what remains.
    for (std::size_t at = 0; at < data.size(); at += piece)
        a.Update(data.data() + at, std::uint32_t(std::min(piece, data.size() - at)));
    a.Final();
    return a.GetDigest();
}

class KnownAnswerTest : public testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswerTest, OnePieceAndSmallPiecesGiveThePublishedDigest) {
    const KnownAnswer& k = GetParam();
    const std::string data = AnswerInput(k);
    auto a = TSumora::CreateByType(k.Type);
    EXPECT_EQ(digestInPieces(*a, data, std::max<std::size_t>(data.size(), 1)), k.Digest);
    // Tiny pieces are kept to inputs of at most 100,000 bytes; beyond that, byte by byte would
    // mean more than that many Update calls.
    if (data.size() <= 100000) {
        EXPECT_EQ(digestInPieces(*a, data, 1), k.Digest);
        EXPECT_EQ(digestInPieces(*a, data, 3), k.Digest);
    }
    // The same adapter has already been through Final, so a correct digest here also depends on
    // Init clearing the earlier state.
    EXPECT_EQ(digestInPieces(*a, data, 262144), k.Digest);
    EXPECT_EQ(a->GetDigest(), k.Digest) << "GetDigest may be asked again";
}

std::string answerName(const testing::TestParamInfo<KnownAnswer>& info) {
    return TestNameOf(info.param.Type) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Published, KnownAnswerTest, testing::ValuesIn(KnownAnswers()), answerName);

TEST(Adapters, CreateByTypeGivesTheTableClass) {
    for (THashType t = htFirst; t <= htLast; ++t) {
        auto a = TSumora::CreateByType(t);
        EXPECT_EQ(a->HashType, t);
        EXPECT_STREQ(a->ClassName(), HashTypeInfo(t)->ClassName);
        // Two hex digits stand for one byte, and the text has that full length even before Init is
        // called.
        EXPECT_EQ(a->GetDigest().size(), std::size_t(HashTypeInfo(t)->DigestBytes * 2));
    }
}

// The ten classic types keep classes of their own name; every newer type is the one engine
// adapter, named by its row: a new type needs no class.
TEST(Adapters, TheClassicTypesHaveClassesTheNewerOnesTheEngine) {
    const auto md5 = TSumora::CreateByType(htMD5);
    const auto rmd128 = TSumora::CreateByType(htRipeMD128);
    EXPECT_EQ(typeid(*md5), typeid(TSumoraMD5));
    EXPECT_EQ(typeid(*rmd128), typeid(TSumoraRIPEMD128));
    EXPECT_STREQ(TSumora::CreateByType(htED2K)->ClassName(), "TSumoraED2K");
    for (THashType t = htLastClassic + 1; t <= htLast; ++t) {
        const auto a = TSumora::CreateByType(t);
        EXPECT_EQ(typeid(*a), typeid(TSumoraEngine)) << HashTypeName(t);
        EXPECT_STREQ(TSumoraEngine(t).ClassName(), HashTypeInfo(t)->ClassName);
    }
}

TEST(Adapters, CreateByTypeRefusesOutOfRange) {
    // htLast + 1 is the first number past the table. The failure below is nonfatal, so the
    // remaining numbers are still tried.
    for (int t : {0, htLast + 1, -1}) {
        try {
            TSumora::CreateByType(t);
            ADD_FAILURE() << "no exception for " << t;
        } catch (const ESumoraError& e) {
            EXPECT_EQ(std::string(e.what()), "Not supported hash type: " + std::to_string(t));
            EXPECT_STREQ(e.ClassName(), "ESumoraError");
        }
    }
}

TEST(Adapters, EmptyStringAndReuseAfterInit) {
    for (THashType t = htFirst; t <= htLast; ++t) {
        auto fresh = TSumora::CreateByType(t);
        fresh->Init();
        fresh->Final();
        const std::string empty = fresh->GetDigest();

        auto reused = TSumora::CreateByType(t);
        reused->Init();
        reused->UpdateString("some earlier text that must not leak into the next one");
        reused->Final();
        reused->Init();
        reused->UpdateString("");
        reused->Final();
        EXPECT_EQ(reused->GetDigest(), empty) << HashTypeName(t);
    }
}

TEST(Adapters, SameHashIsTheClassOperation) {
    EXPECT_TRUE(TSumora::SameHash("352441c2", "352441C2"));
    EXPECT_FALSE(TSumora::SameHash("352441c2", "352441C"));
}

} // namespace

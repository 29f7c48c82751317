#include "Vectors.h"
#include "engine/Adapters.h"
#include "engine/DigestTrials.h"

#include <gtest/gtest.h>

namespace {

constexpr TDigestLibrary kLibraries[] = {TDigestLibrary::CryptoPP, TDigestLibrary::OpenSSL,
                                         TDigestLibrary::RHash,    TDigestLibrary::Zlib,
                                         TDigestLibrary::ISAL,     TDigestLibrary::Deflate};

std::string digestInPieces(TDigestCore& core, THashType t, const std::string& data,
                           std::size_t piece) {
    core.Init();
    for (std::size_t at = 0; at < data.size(); at += piece)
        core.Update(data.data() + at, std::min(piece, data.size() - at));
    std::uint8_t digest[64];
    core.Final(digest);
    return ApplyHashCase(BytesToHex(digest, std::size_t(HashTypeInfo(t)->DigestBytes)),
                         HashTypeInfo(t)->UpperCase);
}

// Every library's code for a type, not only the one the engine picks, gives the published
// digests: bench_engine times them side by side, which means nothing if one is wrong.
class CoreAnswerTest : public testing::TestWithParam<KnownAnswer> {};

TEST_P(CoreAnswerTest, EveryLibraryGivesThePublishedDigest) {
    const KnownAnswer& k = GetParam();
    const std::string data = AnswerInput(k);
    int libraries = 0;
    for (TDigestLibrary lib : kLibraries) {
        auto core = CreateTrialDigestCore(k.Type, lib);
        if (!core)
            continue;
        ++libraries;
        EXPECT_EQ(digestInPieces(*core, k.Type, data, std::max<std::size_t>(data.size(), 1)),
                  k.Digest)
            << DigestLibraryName(lib);
        EXPECT_EQ(digestInPieces(*core, k.Type, data, 3), k.Digest) << DigestLibraryName(lib);
        EXPECT_EQ(digestInPieces(*core, k.Type, data, 262144), k.Digest)
            << DigestLibraryName(lib) << " after a Final, the core starts again";
    }
    // Crypto++ alone has MD2 and RipeMD128; ED2K is built on MD4 and has no core.
    const int expected = k.Type == htED2K                           ? 0
                         : k.Type == htMD2 || k.Type == htRipeMD128 ? 1
                         : k.Type == htCRC32                        ? 4
                         : k.Type == htMD4                          ? 2
                                                                    : 3;
    EXPECT_GE(libraries, expected);
}

std::string answerName(const testing::TestParamInfo<KnownAnswer>& info) {
    return HashTypeName(info.param.Type) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Published, CoreAnswerTest, testing::ValuesIn(KnownAnswers()), answerName);

// The adapters never depend on a library that can lack its algorithm at run time (OpenSSL's
// providers), so there is nothing to fall back from: every core they ask for exists.
TEST(DigestCores, TheEngineUsesOnlyLibrariesThatCannotFailAtRunTime) {
    for (THashType t = htFirst; t <= htLast; ++t) {
        const TDigestLibrary lib = EngineDigestLibrary(t);
        EXPECT_TRUE(lib == TDigestLibrary::CryptoPP || lib == TDigestLibrary::RHash ||
                    lib == TDigestLibrary::ISAL)
            << HashTypeName(t) << " " << DigestLibraryName(lib);
        if (t == htED2K)
            continue;
        auto core = CreateEngineDigestCore(t);
        ASSERT_NE(core, nullptr) << HashTypeName(t);
        EXPECT_EQ(core->DigestSize(), std::size_t(HashTypeInfo(t)->DigestBytes));
    }
    for (TDigestLibrary lib :
         {TDigestLibrary::OpenSSL, TDigestLibrary::Zlib, TDigestLibrary::Deflate})
        for (THashType t = htFirst; t <= htLast; ++t)
            EXPECT_EQ(CreateDigestCore(t, lib), nullptr)
                << "the engine builds in " << DigestLibraryName(lib);
}

} // namespace

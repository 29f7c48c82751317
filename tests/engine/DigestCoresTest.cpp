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
// providers): every core they ask for exists. (The one piece looked up at run time, ISA-L's
// CRC32 code for a shared core, has its fall-back tested below.)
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

// CRC32 beside other types takes ISA-L's 128-bit code, looked up at run time; where it is
// missing (here: a name no library has) the library's own choice stays. Either way, shared or
// not, the digest is zlib's at every length around the code's 16-, 64- and 256-byte steps.
TEST(DigestCores, CRC32BesideOtherTypesAndItsFallBackGiveTheSameDigest) {
    std::string data(100003, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 2654435761u) >> 11);
    auto reference = CreateTrialDigestCore(htCRC32, TDigestLibrary::Zlib);
    ASSERT_NE(reference, nullptr);
    auto found = CreateISALCrcCore("crc32_gzip_refl_by8");
    auto missing = CreateISALCrcCore("sumora_no_such_crc_code");
    const bool canRun = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    for (const bool shared : {false, true}) {
        found->SetShared(shared);
        missing->SetShared(shared);
        EXPECT_EQ(UsesSharedCrcCode(*found), shared && canRun) << shared;
        EXPECT_FALSE(UsesSharedCrcCode(*missing)) << shared;
        for (std::size_t size : {0, 1, 15, 16, 17, 63, 64, 65, 255, 256, 257, 4096, 100003}) {
            const std::string part = data.substr(0, size);
            const std::string expected =
                digestInPieces(*reference, htCRC32, part, std::max<std::size_t>(size, 1));
            for (std::size_t piece : {std::size_t(7), std::size_t(4096), std::size_t(100003)}) {
                EXPECT_EQ(digestInPieces(*found, htCRC32, part, piece), expected)
                    << size << " " << piece << " " << shared;
                EXPECT_EQ(digestInPieces(*missing, htCRC32, part, piece), expected)
                    << size << " " << piece << " " << shared;
            }
        }
    }
}

} // namespace

#include "Vectors.h"
#include "engine/Adapters.h"
#include "engine/DigestTrials.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr TDigestLibrary kLibraries[] = {
    TDigestLibrary::CryptoPP, TDigestLibrary::OpenSSL, TDigestLibrary::RHash,
    TDigestLibrary::Zlib,     TDigestLibrary::ISAL,    TDigestLibrary::Deflate,
    TDigestLibrary::B2,       TDigestLibrary::XXHash,  TDigestLibrary::BLAKE3C};

// How many libraries have each type's code: bench_engine compares them all.
int librariesOf(THashType t) {
    switch (t) {
    case htED2K: // built on MD4, no core of its own
        return 0;
    case htMD2:
    case htRipeMD128:
    case htBLAKE3:
    case htXXH3:
    case htXXH128:
    case htCRC64:
    case htXXH64:
    case htXXH32:
        return 1;
    case htMD4: // OpenSSL's sits in the legacy provider, seldom loaded
    case htCRC32C:
        return 2;
    case htCRC32:
    case htBLAKE2b:
    case htBLAKE2s:
        return 4;
    default:
        return 3;
    }
}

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
    EXPECT_GE(libraries, librariesOf(k.Type));
}

std::string answerName(const testing::TestParamInfo<KnownAnswer>& info) {
    return TestNameOf(info.param.Type) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Published, CoreAnswerTest, testing::ValuesIn(KnownAnswers()), answerName);

// The adapters never lack their algorithm at run time: a type whose row names OpenSSL, whose
// providers may lack it, also has code in a library that cannot (librhash or Crypto++, which
// the package depends on), which the engine takes then; the classic ten never depend on
// OpenSSL at all. (ISA-L's CRC32 code for a shared core, looked up by name, has its fall-back
// tested below; the OpenSSL fall-back runs in test_engine_without_openssl_digests.)
TEST(DigestCores, TheEngineUsesOnlyLibrariesThatCannotFailAtRunTime) {
    for (THashType t = htFirst; t <= htLast; ++t) {
        const TDigestLibrary lib = EngineDigestLibrary(t);
        EXPECT_NE(lib, TDigestLibrary::Zlib);
        EXPECT_NE(lib, TDigestLibrary::Deflate);
        EXPECT_NE(lib, TDigestLibrary::B2);
        if (lib == TDigestLibrary::OpenSSL) {
            EXPECT_GT(t, htLastClassic) << HashTypeName(t);
            EXPECT_TRUE(CreateDigestCore(t, TDigestLibrary::RHash) ||
                        CreateDigestCore(t, TDigestLibrary::CryptoPP))
                << HashTypeName(t) << " has no code to fall back on";
        }
        if (t == htED2K)
            continue;
        auto core = CreateEngineDigestCore(t);
        ASSERT_NE(core, nullptr) << HashTypeName(t);
        EXPECT_EQ(core->DigestSize(), std::size_t(HashTypeInfo(t)->DigestBytes));
    }
    for (TDigestLibrary lib : {TDigestLibrary::Zlib, TDigestLibrary::Deflate, TDigestLibrary::B2})
        for (THashType t = htFirst; t <= htLast; ++t)
            EXPECT_EQ(CreateDigestCore(t, lib), nullptr)
                << "the engine builds in " << DigestLibraryName(lib);
}

// Run with an OpenSSL configuration that loads no digests (SUMORA_EXPECT_NO_OPENSSL_DIGESTS set,
// see CMakeLists.txt): OpenSSL's cores are missing, and the engine's come from the fall-back.
TEST(DigestCores, TypesOfOpenSSLFallBackWhenItsProvidersLackThem) {
    const bool providersStripped = std::getenv("SUMORA_EXPECT_NO_OPENSSL_DIGESTS") != nullptr;
    int openSSLRows = 0;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (EngineDigestLibrary(t) != TDigestLibrary::OpenSSL)
            continue;
        ++openSSLRows;
        EXPECT_EQ(CreateDigestCore(t, TDigestLibrary::OpenSSL) == nullptr, providersStripped)
            << HashTypeName(t);
        auto core = CreateEngineDigestCore(t);
        ASSERT_NE(core, nullptr) << HashTypeName(t);
        EXPECT_EQ(core->DigestSize(), std::size_t(HashTypeInfo(t)->DigestBytes));
    }
    EXPECT_GT(openSSLRows, 0);
}

// Fed in pieces of odd sizes, across blocks, chunks and stripes (BLAKE3 1024-byte chunks, XXH3
// 1024-byte stripes blocks, SHA-3 rates), every library's code gives what it gives in one piece.
TEST(DigestCores, PiecesOfAnySizeGiveTheOnePieceDigest) {
    const std::string data = PseudoRandomBytes().substr(0, 300007);
    for (THashType t = htFirst; t <= htLast; ++t) {
        for (TDigestLibrary lib : kLibraries) {
            auto core = CreateTrialDigestCore(t, lib);
            if (!core)
                continue;
            for (std::size_t size : {std::size_t(1025), std::size_t(8193), data.size()}) {
                const std::string part = data.substr(0, size);
                const std::string whole = digestInPieces(*core, t, part, size);
                for (std::size_t piece : {1, 7, 63, 65, 1023, 4097, 65537}) {
                    if (piece == 1 && size > 8193)
                        continue; // byte by byte only where it stays quick for MD2
                    EXPECT_EQ(digestInPieces(*core, t, part, piece), whole)
                        << HashTypeName(t) << " " << DigestLibraryName(lib) << " " << size
                        << " in pieces of " << piece;
                }
            }
        }
    }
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

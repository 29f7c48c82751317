#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/DigestCores.h"

#include "engine/Errors.h"

#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <dlfcn.h>
#include <isa-l/crc.h>
#include <rhash.h>

#include <mutex>

namespace {

template <class Hash> class TCryptoppCore final : public TDigestCore {
public:
    void Init() override { Engine.Restart(); }
    void Update(const void* buffer, std::size_t count) override {
        Engine.Update(static_cast<const CryptoPP::byte*>(buffer), count);
    }
    // Crypto++ restarts the engine after Final, which also wipes the running state.
    void Final(std::uint8_t* digest) override { Engine.Final(digest); }
    std::size_t DigestSize() const override { return Hash::DIGESTSIZE; }

private:
    Hash Engine;
};

// ISA-L chooses 512-bit code where the processor has it, the fastest for CRC32 alone. Beside
// other digests on the same core it lowers the core's clock for all of them (MD2 beside
// CRC32 took 10% longer), so a shared core takes the 128-bit code instead.
using TCrcStep = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::uint64_t);

class TISALCore final : public TDigestCore {
public:
    explicit TISALCore(const char* sharedCodeName) {
        if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"))
            SharedStep = reinterpret_cast<TCrcStep>(::dlsym(RTLD_DEFAULT, sharedCodeName));
    }
    void Init() override { CRC = 0; }
    // Starts at 0 and takes the running value back, as zlib's crc32 does.
    void Update(const void* buffer, std::size_t count) override {
        CRC = Step(CRC, static_cast<const unsigned char*>(buffer), count);
    }
    void Final(std::uint8_t* digest) override {
        for (int i = 0; i < 4; ++i)
            digest[i] = std::uint8_t(CRC >> (24 - 8 * i));
        CRC = 0;
    }
    std::size_t DigestSize() const override { return 4; }
    void SetShared(bool shared) override {
        Step = shared && SharedStep ? SharedStep : &crc32_gzip_refl;
    }
    bool UsesSharedStep() const { return SharedStep && Step == SharedStep; }

private:
    TCrcStep SharedStep = nullptr;
    TCrcStep Step = &crc32_gzip_refl;
    std::uint32_t CRC = 0;
};

constexpr const char* kSharedCrcCode = "crc32_gzip_refl_by8";

unsigned rhashId(THashType t) {
    switch (t) {
    case htCRC32:
        return RHASH_CRC32;
    case htMD4:
        return RHASH_MD4;
    case htMD5:
        return RHASH_MD5;
    case htSHA1:
        return RHASH_SHA1;
    case htSHA256:
        return RHASH_SHA256;
    case htSHA512:
        return RHASH_SHA512;
    case htRipeMD160:
        return RHASH_RIPEMD160;
    default:
        return 0;
    }
}

class TRHashCore final : public TDigestCore {
public:
    explicit TRHashCore(unsigned id) : Id(id) {
        static std::once_flag started;
        std::call_once(started, [] { rhash_library_init(); });
        Context = rhash_init(id);
        if (!Context)
            throw std::bad_alloc();
    }
    ~TRHashCore() override { rhash_free(Context); }
    void Init() override { rhash_reset(Context); }
    void Update(const void* buffer, std::size_t count) override {
        rhash_update(Context, buffer, count);
    }
    void Final(std::uint8_t* digest) override { rhash_final(Context, digest); }
    std::size_t DigestSize() const override { return std::size_t(rhash_get_digest_size(Id)); }

private:
    const unsigned Id;
    rhash Context = nullptr;
};

std::unique_ptr<TDigestCore> createCryptopp(THashType t) {
    switch (t) {
    case htMD2:
        return std::make_unique<TCryptoppCore<CryptoPP::Weak::MD2>>();
    case htMD4:
        return std::make_unique<TCryptoppCore<CryptoPP::Weak::MD4>>();
    case htMD5:
        return std::make_unique<TCryptoppCore<CryptoPP::Weak::MD5>>();
    case htSHA1:
        return std::make_unique<TCryptoppCore<CryptoPP::SHA1>>();
    case htSHA256:
        return std::make_unique<TCryptoppCore<CryptoPP::SHA256>>();
    case htSHA512:
        return std::make_unique<TCryptoppCore<CryptoPP::SHA512>>();
    case htRipeMD128:
        return std::make_unique<TCryptoppCore<CryptoPP::RIPEMD128>>();
    case htRipeMD160:
        return std::make_unique<TCryptoppCore<CryptoPP::RIPEMD160>>();
    default:
        return nullptr;
    }
}

} // namespace

TDigestCore::~TDigestCore() = default;

const char* DigestLibraryName(TDigestLibrary lib) {
    switch (lib) {
    case TDigestLibrary::CryptoPP:
        return "Crypto++";
    case TDigestLibrary::OpenSSL:
        return "OpenSSL";
    case TDigestLibrary::RHash:
        return "librhash";
    case TDigestLibrary::Zlib:
        return "zlib";
    case TDigestLibrary::ISAL:
        return "ISA-L";
    case TDigestLibrary::Deflate:
        return "libdeflate";
    }
    return "";
}

std::unique_ptr<TDigestCore> CreateDigestCore(THashType t, TDigestLibrary lib) {
    switch (lib) {
    case TDigestLibrary::CryptoPP:
        return createCryptopp(t);
    case TDigestLibrary::RHash:
        if (const unsigned id = rhashId(t))
            return std::make_unique<TRHashCore>(id);
        return nullptr;
    case TDigestLibrary::ISAL:
        return t == htCRC32 ? std::make_unique<TISALCore>(kSharedCrcCode) : nullptr;
    default:
        return nullptr;
    }
}

TDigestLibrary EngineDigestLibrary(THashType t) {
    const THashTypeInfo* info = HashTypeInfo(t);
    return info ? info->Library : TDigestLibrary::CryptoPP;
}

std::unique_ptr<TDigestCore> CreateEngineDigestCore(THashType t) {
    return CreateDigestCore(t, EngineDigestLibrary(t));
}

std::unique_ptr<TDigestCore> CreateISALCrcCore(const char* sharedCodeName) {
    return std::make_unique<TISALCore>(sharedCodeName);
}

bool UsesSharedCrcCode(const TDigestCore& core) {
    const auto* crc = dynamic_cast<const TISALCore*>(&core);
    return crc && crc->UsesSharedStep();
}

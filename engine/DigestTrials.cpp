#include "engine/DigestTrials.h"

#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace {

template <class Step> class TCRC32Core final : public TDigestCore {
public:
    void Init() override { CRC = 0; }
    void Update(const void* buffer, std::size_t count) override {
        CRC = Step::Run(CRC, static_cast<const unsigned char*>(buffer), count);
    }
    void Final(std::uint8_t* digest) override {
        for (int i = 0; i < 4; ++i)
            digest[i] = std::uint8_t(CRC >> (24 - 8 * i));
        CRC = 0;
    }
    std::size_t DigestSize() const override { return 4; }

private:
    std::uint32_t CRC = 0;
};

struct TZlibStep {
    static std::uint32_t Run(std::uint32_t crc, const unsigned char* p, std::size_t n) {
        while (n > 0) { // zlib counts in uInt
            const auto piece = uInt(std::min<std::size_t>(n, UINT_MAX));
            crc = std::uint32_t(crc32(crc, p, piece));
            p += piece;
            n -= piece;
        }
        return crc;
    }
};
struct TDeflateStep {
    static std::uint32_t Run(std::uint32_t crc, const unsigned char* p, std::size_t n) {
        return libdeflate_crc32(crc, p, n);
    }
};

// EVP names the algorithm; providers supply it at run time. Each is fetched once and kept for
// the life of the process, so a missing provider is found once and costs nothing after.
const EVP_MD* openSSLDigest(THashType t) {
    static const auto digests = [] {
        std::array<EVP_MD*, htLast + 1> d{};
        const std::pair<THashType, const char*> names[] = {
            {htMD4, "MD4"},       {htMD5, "MD5"},       {htSHA1, "SHA1"},
            {htSHA256, "SHA256"}, {htSHA512, "SHA512"}, {htRipeMD160, "RIPEMD160"}};
        for (const auto& [type, name] : names)
            d[std::size_t(type)] = EVP_MD_fetch(nullptr, name, nullptr);
        return d;
    }();
    if (t < htFirst || t > htLast)
        return nullptr;
    return digests[std::size_t(t)];
}

class TOpenSSLCore final : public TDigestCore {
public:
    explicit TOpenSSLCore(const EVP_MD* md) : Md(md), Context(EVP_MD_CTX_new()) {
        if (!Context)
            throw std::bad_alloc();
        Init();
    }
    ~TOpenSSLCore() override { EVP_MD_CTX_free(Context); }
    void Init() override {
        if (!EVP_DigestInit_ex2(Context, Md, nullptr))
            throw std::runtime_error("OpenSSL could not start a digest");
    }
    void Update(const void* buffer, std::size_t count) override {
        EVP_DigestUpdate(Context, buffer, count);
    }
    void Final(std::uint8_t* digest) override {
        unsigned int n = 0;
        EVP_DigestFinal_ex(Context, digest, &n);
    }
    std::size_t DigestSize() const override { return std::size_t(EVP_MD_get_size(Md)); }

private:
    const EVP_MD* Md;
    EVP_MD_CTX* Context;
};

} // namespace

std::unique_ptr<TDigestCore> CreateTrialDigestCore(THashType t, TDigestLibrary lib) {
    switch (lib) {
    case TDigestLibrary::OpenSSL:
        if (const EVP_MD* md = openSSLDigest(t))
            return std::make_unique<TOpenSSLCore>(md);
        return nullptr;
    case TDigestLibrary::Zlib:
        return t == htCRC32 ? std::make_unique<TCRC32Core<TZlibStep>>() : nullptr;
    case TDigestLibrary::Deflate:
        return t == htCRC32 ? std::make_unique<TCRC32Core<TDeflateStep>>() : nullptr;
    default:
        return CreateDigestCore(t, lib);
    }
}

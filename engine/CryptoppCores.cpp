#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/DigestCores.h"

#include <cryptopp/blake2.h>
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/sha3.h>

#include <utility>

// Built as a module of its own, which the engine opens at the first Crypto++ type
// (DigestCores.cpp): the program need not load Crypto++ to hash with the other libraries.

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

template <class Hash> TDigestCore* make() {
    return new TCryptoppCore<Hash>;
}

// Crypto++'s binding table: the types this module serves.
const std::pair<THashType, TDigestCore* (*)()> kCores[] = {
    {htMD2, &make<CryptoPP::Weak::MD2>},       {htMD4, &make<CryptoPP::Weak::MD4>},
    {htMD5, &make<CryptoPP::Weak::MD5>},       {htSHA1, &make<CryptoPP::SHA1>},
    {htSHA256, &make<CryptoPP::SHA256>},       {htSHA512, &make<CryptoPP::SHA512>},
    {htRipeMD128, &make<CryptoPP::RIPEMD128>}, {htRipeMD160, &make<CryptoPP::RIPEMD160>},
    {htSHA224, &make<CryptoPP::SHA224>},       {htSHA384, &make<CryptoPP::SHA384>},
    {htSHA3_224, &make<CryptoPP::SHA3_224>},   {htSHA3_256, &make<CryptoPP::SHA3_256>},
    {htSHA3_384, &make<CryptoPP::SHA3_384>},   {htSHA3_512, &make<CryptoPP::SHA3_512>},
    {htBLAKE2b, &make<CryptoPP::BLAKE2b>},     {htBLAKE2s, &make<CryptoPP::BLAKE2s>},
};

TDigestCore* makeCore(THashType t) {
    for (const auto& [type, maker] : kCores)
        if (type == t)
            return maker();
    return nullptr;
}

} // namespace

// The one entry point the engine looks up; nullptr for a type Crypto++ does not serve here, or
// when the core cannot be made. Nothing is thrown across it: sumorasum holds a C++ runtime of its
// own, which need not be the one this module was linked with.
extern "C" __attribute__((visibility("default"))) TDigestCore* SumoraMakeCryptoppCore(THashType t) {
    try {
        return makeCore(t);
    } catch (...) {
        return nullptr;
    }
}

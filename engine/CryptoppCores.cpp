#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/DigestCores.h"

#include <cryptopp/blake2.h>
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/sha3.h>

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

TDigestCore* makeCore(THashType t) {
    switch (t) {
    case htMD2:
        return new TCryptoppCore<CryptoPP::Weak::MD2>;
    case htMD4:
        return new TCryptoppCore<CryptoPP::Weak::MD4>;
    case htMD5:
        return new TCryptoppCore<CryptoPP::Weak::MD5>;
    case htSHA1:
        return new TCryptoppCore<CryptoPP::SHA1>;
    case htSHA256:
        return new TCryptoppCore<CryptoPP::SHA256>;
    case htSHA512:
        return new TCryptoppCore<CryptoPP::SHA512>;
    case htRipeMD128:
        return new TCryptoppCore<CryptoPP::RIPEMD128>;
    case htRipeMD160:
        return new TCryptoppCore<CryptoPP::RIPEMD160>;
    case htSHA224:
        return new TCryptoppCore<CryptoPP::SHA224>;
    case htSHA384:
        return new TCryptoppCore<CryptoPP::SHA384>;
    case htSHA3_224:
        return new TCryptoppCore<CryptoPP::SHA3_224>;
    case htSHA3_256:
        return new TCryptoppCore<CryptoPP::SHA3_256>;
    case htSHA3_384:
        return new TCryptoppCore<CryptoPP::SHA3_384>;
    case htSHA3_512:
        return new TCryptoppCore<CryptoPP::SHA3_512>;
    case htBLAKE2b:
        return new TCryptoppCore<CryptoPP::BLAKE2b>;
    case htBLAKE2s:
        return new TCryptoppCore<CryptoPP::BLAKE2s>;
    default:
        return nullptr;
    }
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

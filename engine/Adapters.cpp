#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/Adapters.h"

#include "engine/Errors.h"
#include "i18n/ResourceStrings.h"

#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <zlib.h>

#include <climits>

SUMORA_RESOURCESTRING(sNotSupportedHashType, "usumora.snotsupportedhashtype",
                      "Not supported hash type: %s");
SUMORA_RESOURCESTRING(sIncorrectDigestSize, "usumora.sincorrectdigestsize",
                      "Incorrect digest size for %s");

TSumora::~TSumora() = default;

void TSumora::UpdateString(std::string_view text) {
    // Update takes a 32-bit count; longer texts go in slices.
    while (!text.empty()) {
        std::size_t n = std::min<std::size_t>(text.size(), UINT32_MAX);
        Update(text.data(), std::uint32_t(n));
        text.remove_prefix(n);
    }
}

std::unique_ptr<TSumora> TSumora::CreateByType(THashType t) {
    const THashTypeInfo* info = HashTypeInfo(t);
    if (!info)
        throw ESumoraError(FormatText(sNotSupportedHashType, {std::to_string(t)}));
    std::unique_ptr<TSumora> adapter = info->Create();
    adapter->HashType = t;
    return adapter;
}

std::string TSumoraCRC32::GetDigest() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 0; i < 8; ++i)
        text[std::size_t(7 - i)] = kDigits[(CRC >> (4 * i)) & 0x0F];
    return text;
}

void TSumoraCRC32::Update(const void* buffer, std::uint32_t count) {
    CRC = std::uint32_t(crc32(CRC, static_cast<const Bytef*>(buffer), uInt(count)));
}

TSumoraEngine::TSumoraEngine(std::unique_ptr<CryptoPP::HashTransformation> engine,
                             std::size_t digestBytes, bool upperCase)
    : Engine(std::move(engine)), DigestBytes(digestBytes), UpperCase(upperCase) {}

TSumoraEngine::~TSumoraEngine() = default;

void TSumoraEngine::Init() {
    Engine->Restart();
}

void TSumoraEngine::Update(const void* buffer, std::uint32_t count) {
    Engine->Update(static_cast<const CryptoPP::byte*>(buffer), count);
}

void TSumoraEngine::Final() {
    if (Engine->DigestSize() != DigestBytes)
        throw ESumoraError(FormatText(sIncorrectDigestSize, {ClassName()}));
    // Crypto++ restarts the engine after Final, which also wipes the running state.
    Engine->Final(Digest.data());
}

std::string TSumoraEngine::GetDigest() const {
    return ApplyHashCase(BytesToHex(Digest.data(), DigestBytes), UpperCase);
}

#define SUMORA_ENGINE_ADAPTER_IMPL(Class, Engine, type)                                            \
    Class::Class()                                                                                 \
        : TSumoraEngine(std::make_unique<Engine>(), std::size_t(HashTypeInfo(type)->DigestBytes),  \
                        HashTypeInfo(type)->UpperCase) {}

SUMORA_ENGINE_ADAPTER_IMPL(TSumoraMD2, CryptoPP::Weak::MD2, htMD2)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraMD4, CryptoPP::Weak::MD4, htMD4)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraMD5, CryptoPP::Weak::MD5, htMD5)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA1, CryptoPP::SHA1, htSHA1)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA256, CryptoPP::SHA256, htSHA256)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA512, CryptoPP::SHA512, htSHA512)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraRIPEMD128, CryptoPP::RIPEMD128, htRipeMD128)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraRIPEMD160, CryptoPP::RIPEMD160, htRipeMD160)

#include "engine/Adapters.h"

#include "engine/DigestCores.h"
#include "engine/Errors.h"
#include "texts/ResourceStrings.h"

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

TSumoraEngine::TSumoraEngine(THashType t)
    : Engine(CreateEngineDigestCore(t)), DigestBytes(std::size_t(HashTypeInfo(t)->DigestBytes)),
      UpperCase(HashTypeInfo(t)->UpperCase) {
    // No library could give the type's code (a module missing from the installation).
    if (!Engine)
        throw ESumoraError(FormatText(sNotSupportedHashType, {HashTypeInfo(t)->Name}));
}

TSumoraEngine::~TSumoraEngine() = default;

void TSumoraEngine::Init() {
    Engine->Init();
}

void TSumoraEngine::SetShared(bool shared) {
    Engine->SetShared(shared);
}

void TSumoraEngine::Update(const void* buffer, std::uint32_t count) {
    Engine->Update(buffer, count);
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

#define SUMORA_ENGINE_ADAPTER_IMPL(Class, type)                                                    \
    Class::Class() : TSumoraEngine(type) {}

SUMORA_ENGINE_ADAPTER_IMPL(TSumoraCRC32, htCRC32)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraMD2, htMD2)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraMD4, htMD4)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraMD5, htMD5)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA1, htSHA1)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA256, htSHA256)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA512, htSHA512)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraRIPEMD128, htRipeMD128)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraRIPEMD160, htRipeMD160)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA224, htSHA224)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA384, htSHA384)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA3_224, htSHA3_224)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA3_256, htSHA3_256)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA3_384, htSHA3_384)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraSHA3_512, htSHA3_512)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraBLAKE2b, htBLAKE2b)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraBLAKE2s, htBLAKE2s)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraBLAKE3, htBLAKE3)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraXXH3, htXXH3)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraXXH128, htXXH128)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraCRC32C, htCRC32C)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraCRC64, htCRC64)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraXXH64, htXXH64)
SUMORA_ENGINE_ADAPTER_IMPL(TSumoraXXH32, htXXH32)

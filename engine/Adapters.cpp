/*
 * Puts digest cores behind the common adapter interface and turns the result into hex text.
 * CreateByType finds the type's table row and uses its own maker if it has one, otherwise the
 * general engine adapter, which forwards to a core. A computation runs Init, Update as often as
 * needed, Final, then GetDigest, which reads only the bytes Final stored.
 */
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
        // A text of 5 GiB goes as 4294967295 bytes and then 1073741825.
        std::size_t n = std::min<std::size_t>(text.size(), UINT32_MAX);
        Update(text.data(), std::uint32_t(n));
        text.remove_prefix(n);
    }
}

std::unique_ptr<TSumora> TSumora::CreateByType(THashType t) {
    const THashTypeInfo* info = HashTypeInfo(t);
    if (!info)
        throw ESumoraError(FormatText(sNotSupportedHashType, {std::to_string(t)}));
    std::unique_ptr<TSumora> adapter =
        info->Create ? info->Create() : std::make_unique<TSumoraEngine>(t);
    // The engine constructors leave HashType at htNone; it is set here.
    adapter->HashType = t;
    return adapter;
}

// The type must have a table row, because Info is read without a null test; CreateByType checks
// this before it comes here.
TSumoraEngine::TSumoraEngine(THashType t)
    : Info(HashTypeInfo(t)), Engine(CreateEngineDigestCore(t)) {
    // No library could give the type's code (a module missing from the installation).
    if (!Engine)
        throw ESumoraError(FormatText(sNotSupportedHashType, {Info->Name}));
}

// Defined here because the header only forward-declares TDigestCore, and unique_ptr needs the
// complete type to delete it.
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
    // GetDigest prints as many bytes as the table states, so a core of another size would give a
    // wrong text. Throwing first leaves Digest untouched.
    if (Engine->DigestSize() != std::size_t(Info->DigestBytes))
        throw ESumoraError(FormatText(sIncorrectDigestSize, {ClassName()}));
    // Crypto++ restarts the engine after Final, which also wipes the running state.
    Engine->Final(Digest.data());
}

// Init does not clear Digest, so until the next Final this still gives the previous result, or
// zeros at first.
std::string TSumoraEngine::GetDigest() const {
    return ApplyHashCase(BytesToHex(Digest.data(), std::size_t(Info->DigestBytes)),
                         Info->UpperCase);
}

// Each class the header declares by macro needs its line below, or its constructor is undefined at
// link time.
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

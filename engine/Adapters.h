#pragma once

#include "engine/HashTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TDigestCore;

// An algorithm adapter: start, feed bytes, finish, give the digest as text. No I/O.
// One object serves many computations in a row; Init discards everything before it.
class TSumora {
public:
    TSumora() = default;
    TSumora(const TSumora&) = delete;
    TSumora& operator=(const TSumora&) = delete;
    virtual ~TSumora();

    virtual std::string GetDigest() const = 0;
    virtual void Init() {}
    virtual void Update(const void* buffer, std::uint32_t count) = 0;
    virtual void Final() {}
    virtual const char* ClassName() const = 0;
    // Other types are hashed beside this one on the same thread (see TDigestCore::SetShared).
    virtual void SetShared(bool /*shared*/) {}

    void UpdateString(std::string_view text);

    // The adapter of type t (htFirst to htLast); ESumoraError "Not supported hash type: %s"
    // otherwise.
    static std::unique_ptr<TSumora> CreateByType(THashType t);
    static bool SameHash(std::string_view a, std::string_view b) { return ::SameHash(a, b); }

    THashType HashType = htNone;
};

// The digests computed by a core (DigestCores.h) from the fastest library available for the
// type. Final checks the core's digest size against the adapter's own before it writes Digest.
class TSumoraEngine : public TSumora {
public:
    ~TSumoraEngine() override;
    std::string GetDigest() const override;
    void Init() override;
    void Update(const void* buffer, std::uint32_t count) override;
    void Final() override;
    void SetShared(bool shared) override;
    // The digest's bytes, once Final has run.
    const std::uint8_t* RawDigest() const { return Digest.data(); }

protected:
    explicit TSumoraEngine(THashType t);

private:
    std::unique_ptr<TDigestCore> Engine;
    std::size_t DigestBytes;
    bool UpperCase;
    std::array<std::uint8_t, 64> Digest{}; // the longest digest: SHA512, SHA3-512, BLAKE2b
};

#define SUMORA_ENGINE_ADAPTER(Class)                                                               \
    class Class final : public TSumoraEngine {                                                     \
    public:                                                                                        \
        Class();                                                                                   \
        const char* ClassName() const override { return #Class; }                                  \
    };

SUMORA_ENGINE_ADAPTER(TSumoraCRC32)
SUMORA_ENGINE_ADAPTER(TSumoraMD2)
SUMORA_ENGINE_ADAPTER(TSumoraMD4)
SUMORA_ENGINE_ADAPTER(TSumoraMD5)
SUMORA_ENGINE_ADAPTER(TSumoraSHA1)
SUMORA_ENGINE_ADAPTER(TSumoraSHA256)
SUMORA_ENGINE_ADAPTER(TSumoraSHA512)
SUMORA_ENGINE_ADAPTER(TSumoraRIPEMD128)
SUMORA_ENGINE_ADAPTER(TSumoraRIPEMD160)
SUMORA_ENGINE_ADAPTER(TSumoraSHA224)
SUMORA_ENGINE_ADAPTER(TSumoraSHA384)
SUMORA_ENGINE_ADAPTER(TSumoraSHA3_224)
SUMORA_ENGINE_ADAPTER(TSumoraSHA3_256)
SUMORA_ENGINE_ADAPTER(TSumoraSHA3_384)
SUMORA_ENGINE_ADAPTER(TSumoraSHA3_512)
SUMORA_ENGINE_ADAPTER(TSumoraBLAKE2b)
SUMORA_ENGINE_ADAPTER(TSumoraBLAKE2s)
SUMORA_ENGINE_ADAPTER(TSumoraBLAKE3)
SUMORA_ENGINE_ADAPTER(TSumoraXXH3)
SUMORA_ENGINE_ADAPTER(TSumoraXXH128)
SUMORA_ENGINE_ADAPTER(TSumoraCRC32C)
SUMORA_ENGINE_ADAPTER(TSumoraCRC64)
SUMORA_ENGINE_ADAPTER(TSumoraXXH64)
SUMORA_ENGINE_ADAPTER(TSumoraXXH32)

#undef SUMORA_ENGINE_ADAPTER

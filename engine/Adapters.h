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
// type, named in error texts by the type table's class name. Final checks the core's digest
// size against the table's before it writes Digest. Every type but ED2K is one of these.
class TSumoraEngine : public TSumora {
public:
    explicit TSumoraEngine(THashType t);
    ~TSumoraEngine() override;
    std::string GetDigest() const override;
    void Init() override;
    void Update(const void* buffer, std::uint32_t count) override;
    void Final() override;
    void SetShared(bool shared) override;
    const char* ClassName() const override { return Info->ClassName; }
    // The digest's bytes, once Final has run.
    const std::uint8_t* RawDigest() const { return Digest.data(); }

private:
    const THashTypeInfo* Info;
    std::unique_ptr<TDigestCore> Engine;
    std::array<std::uint8_t, 64> Digest{}; // the longest digest: SHA512, SHA3-512, BLAKE2b
};

// The ten types the program always had keep a class of their own name; the newer ones are
// TSumoraEngine alone, so a new type is a row of the type table and one of its library's.
#define SUMORA_ENGINE_ADAPTER(Class)                                                               \
    class Class final : public TSumoraEngine {                                                     \
    public:                                                                                        \
        Class();                                                                                   \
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

#undef SUMORA_ENGINE_ADAPTER

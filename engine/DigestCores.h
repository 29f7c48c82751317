#pragma once

#include "engine/HashTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

const char* DigestLibraryName(TDigestLibrary lib);

// One running digest from one library: the raw bytes, no I/O and no text. One object serves
// many computations in a row; Init discards everything before it.
class TDigestCore {
public:
    TDigestCore() = default;
    TDigestCore(const TDigestCore&) = delete;
    TDigestCore& operator=(const TDigestCore&) = delete;
    // Inline, so the Crypto++ module, which is not linked with the engine, has its own copy.
    virtual ~TDigestCore() = default;

    virtual void Init() = 0;
    virtual void Update(const void* buffer, std::size_t count) = 0;
    // Writes the digest (CRC32: its four bytes high first) and leaves the core to be Init again.
    virtual void Final(std::uint8_t* digest) = 0;
    virtual std::size_t DigestSize() const = 0;
    // shared: other digests run on the same thread beside this one, so code that slows the
    // whole processor core for their sake is to be avoided. Set between computations.
    virtual void SetShared(bool /*shared*/) {}
};

// The core of type t from lib; nullptr when lib has no such algorithm or is not one the
// engine uses (DigestTrials.h has the others). ED2K has no core of its own: it is built on MD4.
std::unique_ptr<TDigestCore> CreateDigestCore(THashType t, TDigestLibrary lib);

// The library the adapters use for type t (its row's), and its core; where OpenSSL's providers
// lack the type at run time, librhash's or Crypto++'s core.
TDigestLibrary EngineDigestLibrary(THashType t);
std::unique_ptr<TDigestCore> CreateEngineDigestCore(THashType t);

// Whether the program's Crypto++ module could be loaded (it is looked for once, and only
// then), and its file name, for the message that names what is missing.
bool CryptoppModuleLoaded();
const char* CryptoppModuleName();

// ISA-L's CRC32 with the name of its 128-bit code for a shared core, looked up at run time
// (the library exports it but its header does not declare it). Missing, or beyond what the
// processor can run, it leaves the library's own choice in place. For tests of that fall-back.
std::unique_ptr<TDigestCore> CreateISALCrcCore(const char* sharedCodeName);
// True when a core from CreateISALCrcCore uses the named code while shared.
bool UsesSharedCrcCode(const TDigestCore& core);

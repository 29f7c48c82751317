#include "engine/DigestCores.h"

#include "engine/Errors.h"

#include <blake3.h>
#include <dlfcn.h>
#include <isa-l/crc.h>
#include <isa-l/crc64.h>
#include <openssl/evp.h>
#include <rhash.h>
#include <unistd.h>
#include <xxh_x86dispatch.h>

#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Points function at the library's symbol of that name; false where the library lacks it.
template <class F> bool bindSymbol(void* handle, F& function, const char* name) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

// A library's binding table: the types it serves, each with what the library needs for it.
template <class T, std::size_t N>
const T* boundIn(const std::pair<THashType, T> (&table)[N], THashType t) {
    for (const auto& [type, binding] : table)
        if (type == t)
            return &binding;
    return nullptr;
}

// librhash and ISA-L are opened when a type first asks for them, as libcrypto is below: linked,
// they cost every start about 1 ms (loading and relocating them), which a command hashing with
// XXH3 or BLAKE3 would pay for nothing. The package depends on both. Where one is missing all
// the same, its types take the fall-back (librhash's: Crypto++) or are reported unsupported.
// Each stays loaded for the life of the process.
struct TLibRHash {
    decltype(&rhash_init) Init = nullptr;
    decltype(&rhash_reset) Reset = nullptr;
    decltype(&rhash_update) Update = nullptr;
    decltype(&rhash_final) Final = nullptr;
    decltype(&rhash_free) Free = nullptr;
    decltype(&rhash_get_digest_size) DigestSize = nullptr;
    bool Loaded = false;
};

const TLibRHash& libRHash() {
    static const TLibRHash lib = [] {
        TLibRHash l;
        void* handle = ::dlopen("librhash.so.0", RTLD_NOW | RTLD_LOCAL);
        decltype(&rhash_library_init) start = nullptr;
        if (!handle || !bindSymbol(handle, start, "rhash_library_init"))
            return l;
        l.Loaded = bindSymbol(handle, l.Init, "rhash_init") &&
                   bindSymbol(handle, l.Reset, "rhash_reset") &&
                   bindSymbol(handle, l.Update, "rhash_update") &&
                   bindSymbol(handle, l.Final, "rhash_final") &&
                   bindSymbol(handle, l.Free, "rhash_free") &&
                   bindSymbol(handle, l.DigestSize, "rhash_get_digest_size");
        if (l.Loaded)
            start();
        return l;
    }();
    return lib;
}

using TCrcStep = std::uint32_t (*)(std::uint32_t, const unsigned char*, std::uint64_t);

struct TLibISAL {
    void* Handle = nullptr;
    TCrcStep Crc32 = nullptr;
    decltype(&crc32_iscsi) Crc32c = nullptr;
    decltype(&crc64_ecma_refl) Crc64 = nullptr;
    bool Loaded = false;
};

const TLibISAL& libISAL() {
    static const TLibISAL lib = [] {
        TLibISAL l;
        l.Handle = ::dlopen("libisal.so.2", RTLD_NOW | RTLD_LOCAL);
        l.Loaded = l.Handle && bindSymbol(l.Handle, l.Crc32, "crc32_gzip_refl") &&
                   bindSymbol(l.Handle, l.Crc32c, "crc32_iscsi") &&
                   bindSymbol(l.Handle, l.Crc64, "crc64_ecma_refl");
        return l;
    }();
    return lib;
}

// ISA-L chooses 512-bit code where the processor has it, the fastest for CRC32 alone. Beside
// other digests on the same core it lowers the core's clock for all of them (MD2 beside
// CRC32 took 10% longer), so a shared core takes the 128-bit code instead.
// Made only once libISAL() has loaded.
class TISALCore final : public TDigestCore {
public:
    explicit TISALCore(const char* sharedCodeName) : Lib(libISAL()), Step(Lib.Crc32) {
        if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"))
            bindSymbol(Lib.Handle, SharedStep, sharedCodeName);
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
    void SetShared(bool shared) override { Step = shared && SharedStep ? SharedStep : Lib.Crc32; }
    bool UsesSharedStep() const { return SharedStep && Step == SharedStep; }

private:
    const TLibISAL& Lib;
    TCrcStep SharedStep = nullptr;
    TCrcStep Step;
    std::uint32_t CRC = 0;
};

constexpr const char* kSharedCrcCode = "crc32_gzip_refl_by8";

// The value's bytes, high first: the digest text is the hex of the value, as rhash and xz
// print it.
template <class T> void writeHighFirst(T value, std::uint8_t* digest) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        digest[i] = std::uint8_t(value >> (8 * (sizeof(T) - 1 - i)));
}

// CRC-32C as iSCSI and ext4: ISA-L's step neither starts nor ends with the inversion, so the
// running value stays inverted between steps. Its length is an int: long inputs go in slices.
class TISALCrc32cCore final : public TDigestCore {
public:
    void Init() override { CRC = 0xFFFFFFFFu; }
    void Update(const void* buffer, std::size_t count) override {
        auto* p = static_cast<unsigned char*>(const_cast<void*>(buffer)); // only read
        while (count > 0) {
            const std::size_t piece = std::min<std::size_t>(count, std::size_t(1) << 30);
            CRC = Lib.Crc32c(p, int(piece), CRC);
            p += piece;
            count -= piece;
        }
    }
    void Final(std::uint8_t* digest) override {
        writeHighFirst<std::uint32_t>(~CRC, digest);
        Init();
    }
    std::size_t DigestSize() const override { return 4; }

private:
    const TLibISAL& Lib = libISAL();
    std::uint32_t CRC = 0xFFFFFFFFu;
};

// CRC-64/XZ: ISA-L's reflected ECMA-182 code inverts on the way in and out, so it chains from
// 0 like zlib's crc32.
class TISALCrc64Core final : public TDigestCore {
public:
    void Init() override { CRC = 0; }
    void Update(const void* buffer, std::size_t count) override {
        CRC = Lib.Crc64(CRC, static_cast<const unsigned char*>(buffer), count);
    }
    void Final(std::uint8_t* digest) override {
        writeHighFirst(CRC, digest);
        CRC = 0;
    }
    std::size_t DigestSize() const override { return 8; }

private:
    const TLibISAL& Lib = libISAL();
    std::uint64_t CRC = 0;
};

// libcrypto is opened when a type first asks for it, not linked: loading it costs each start of
// the program about 8 ms (mostly its relocations), which a command hashing with CRC32 or BLAKE3
// would pay for nothing. Where it is missing, its types take their fall-back code.
struct TLibCrypto {
    decltype(&EVP_MD_fetch) MdFetch = nullptr;
    decltype(&EVP_MD_CTX_new) CtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) CtxFree = nullptr;
    decltype(&EVP_DigestInit_ex2) DigestInit = nullptr;
    decltype(&EVP_DigestUpdate) DigestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) DigestFinal = nullptr;
    decltype(&EVP_MD_get_size) MdSize = nullptr;
    bool Loaded = false;
};

const TLibCrypto& libCrypto() {
    static const TLibCrypto lib = [] {
        TLibCrypto l;
        void* handle = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return l;
        l.Loaded = bindSymbol(handle, l.MdFetch, "EVP_MD_fetch") &&
                   bindSymbol(handle, l.CtxNew, "EVP_MD_CTX_new") &&
                   bindSymbol(handle, l.CtxFree, "EVP_MD_CTX_free") &&
                   bindSymbol(handle, l.DigestInit, "EVP_DigestInit_ex2") &&
                   bindSymbol(handle, l.DigestUpdate, "EVP_DigestUpdate") &&
                   bindSymbol(handle, l.DigestFinal, "EVP_DigestFinal_ex") &&
                   bindSymbol(handle, l.MdSize, "EVP_MD_get_size");
        return l; // the library stays loaded for the life of the process
    }();
    return lib;
}

// OpenSSL's binding table: EVP's name of each type it serves.
const std::pair<THashType, const char*> kOpenSSLNames[] = {{htMD4, "MD4"},
                                                           {htMD5, "MD5"},
                                                           {htSHA1, "SHA1"},
                                                           {htSHA256, "SHA256"},
                                                           {htSHA512, "SHA512"},
                                                           {htRipeMD160, "RIPEMD160"},
                                                           {htSHA224, "SHA224"},
                                                           {htSHA384, "SHA384"},
                                                           {htSHA3_224, "SHA3-224"},
                                                           {htSHA3_256, "SHA3-256"},
                                                           {htSHA3_384, "SHA3-384"},
                                                           {htSHA3_512, "SHA3-512"},
                                                           {htBLAKE2b, "BLAKE2B-512"},
                                                           {htBLAKE2s, "BLAKE2S-256"}};

// EVP names the algorithm; providers supply it at run time. Each is fetched once and kept for
// the life of the process, so a missing provider is found once and costs nothing after.
const EVP_MD* openSSLDigest(THashType t) {
    static const auto digests = [] {
        std::array<EVP_MD*, htLast + 1> d{};
        const TLibCrypto& lib = libCrypto();
        if (!lib.Loaded)
            return d;
        for (const auto& [type, name] : kOpenSSLNames)
            d[std::size_t(type)] = lib.MdFetch(nullptr, name, nullptr);
        return d;
    }();
    if (t < htFirst || t > htLast)
        return nullptr;
    return digests[std::size_t(t)];
}

// Made only for a digest openSSLDigest found, so libcrypto is loaded.
class TOpenSSLCore final : public TDigestCore {
public:
    explicit TOpenSSLCore(const EVP_MD* md) : Lib(libCrypto()), Md(md), Context(Lib.CtxNew()) {
        if (!Context)
            throw std::bad_alloc();
        Init();
    }
    ~TOpenSSLCore() override { Lib.CtxFree(Context); }
    void Init() override {
        if (!Lib.DigestInit(Context, Md, nullptr))
            throw std::runtime_error("OpenSSL could not start a digest");
    }
    void Update(const void* buffer, std::size_t count) override {
        Lib.DigestUpdate(Context, buffer, count);
    }
    void Final(std::uint8_t* digest) override {
        unsigned int n = 0;
        Lib.DigestFinal(Context, digest, &n);
    }
    std::size_t DigestSize() const override { return std::size_t(Lib.MdSize(Md)); }

private:
    const TLibCrypto& Lib;
    const EVP_MD* Md;
    EVP_MD_CTX* Context;
};

// One xxHash function: its state's calls, and its digest in xxHash's canonical (big-endian)
// form, as xxhsum prints it. XXH3's updates with "_dispatch" take AVX2 or AVX-512 where the
// processor has them (without it, the baseline SSE2 code runs); XXH64 and XXH32 have no
// vector code to dispatch.
struct TXXH3_64 {
    using State = XXH3_state_t;
    static constexpr std::size_t Size = 8;
    static State* Create() { return XXH3_createState(); }
    static void Free(State* s) { XXH3_freeState(s); }
    static void Reset(State* s) { XXH3_64bits_reset(s); }
    static void Update(State* s, const void* p, std::size_t n) {
        XXH3_64bits_update_dispatch(s, p, n);
    }
    static void Canonical(State* s, std::uint8_t* digest) {
        XXH64_canonical_t c;
        XXH64_canonicalFromHash(&c, XXH3_64bits_digest(s));
        std::memcpy(digest, c.digest, sizeof c.digest);
    }
};
struct TXXH3_128 {
    using State = XXH3_state_t;
    static constexpr std::size_t Size = 16;
    static State* Create() { return XXH3_createState(); }
    static void Free(State* s) { XXH3_freeState(s); }
    static void Reset(State* s) { XXH3_128bits_reset(s); }
    static void Update(State* s, const void* p, std::size_t n) {
        XXH3_128bits_update_dispatch(s, p, n);
    }
    static void Canonical(State* s, std::uint8_t* digest) {
        XXH128_canonical_t c;
        XXH128_canonicalFromHash(&c, XXH3_128bits_digest(s));
        std::memcpy(digest, c.digest, sizeof c.digest);
    }
};
struct TXXH64 {
    using State = XXH64_state_t;
    static constexpr std::size_t Size = 8;
    static State* Create() { return XXH64_createState(); }
    static void Free(State* s) { XXH64_freeState(s); }
    static void Reset(State* s) { XXH64_reset(s, 0); }
    static void Update(State* s, const void* p, std::size_t n) { XXH64_update(s, p, n); }
    static void Canonical(State* s, std::uint8_t* digest) {
        XXH64_canonical_t c;
        XXH64_canonicalFromHash(&c, XXH64_digest(s));
        std::memcpy(digest, c.digest, sizeof c.digest);
    }
};
struct TXXH32 {
    using State = XXH32_state_t;
    static constexpr std::size_t Size = 4;
    static State* Create() { return XXH32_createState(); }
    static void Free(State* s) { XXH32_freeState(s); }
    static void Reset(State* s) { XXH32_reset(s, 0); }
    static void Update(State* s, const void* p, std::size_t n) { XXH32_update(s, p, n); }
    static void Canonical(State* s, std::uint8_t* digest) {
        XXH32_canonical_t c;
        XXH32_canonicalFromHash(&c, XXH32_digest(s));
        std::memcpy(digest, c.digest, sizeof c.digest);
    }
};

template <class F> class TXXHashCore final : public TDigestCore {
public:
    TXXHashCore() : State(F::Create()) {
        if (!State)
            throw std::bad_alloc();
        Init();
    }
    ~TXXHashCore() override { F::Free(State); }
    void Init() override { F::Reset(State); }
    void Update(const void* buffer, std::size_t count) override { F::Update(State, buffer, count); }
    void Final(std::uint8_t* digest) override {
        F::Canonical(State, digest);
        Init();
    }
    std::size_t DigestSize() const override { return F::Size; }

private:
    typename F::State* State;
};

// BLAKE3's C code chooses among its SSE2, SSE4.1, AVX2 and AVX-512 assembly at run time.
class TBLAKE3Core final : public TDigestCore {
public:
    TBLAKE3Core() { Init(); }
    void Init() override { blake3_hasher_init(&Hasher); }
    void Update(const void* buffer, std::size_t count) override {
        blake3_hasher_update(&Hasher, buffer, count);
    }
    void Final(std::uint8_t* digest) override {
        blake3_hasher_finalize(&Hasher, digest, BLAKE3_OUT_LEN);
        Init();
    }
    std::size_t DigestSize() const override { return BLAKE3_OUT_LEN; }

private:
    blake3_hasher Hasher{};
};

// librhash's binding table: its identifier of each type it serves.
const std::pair<THashType, unsigned> kRHashIds[] = {
    {htCRC32, RHASH_CRC32},         {htMD4, RHASH_MD4},           {htMD5, RHASH_MD5},
    {htSHA1, RHASH_SHA1},           {htSHA256, RHASH_SHA256},     {htSHA512, RHASH_SHA512},
    {htRipeMD160, RHASH_RIPEMD160}, {htSHA224, RHASH_SHA224},     {htSHA384, RHASH_SHA384},
    {htSHA3_224, RHASH_SHA3_224},   {htSHA3_256, RHASH_SHA3_256}, {htSHA3_384, RHASH_SHA3_384},
    {htSHA3_512, RHASH_SHA3_512},   {htBLAKE2b, RHASH_BLAKE2B},   {htBLAKE2s, RHASH_BLAKE2S},
    {htCRC32C, RHASH_CRC32C}};

// Made only once libRHash() has loaded.
class TRHashCore final : public TDigestCore {
public:
    explicit TRHashCore(unsigned id) : Lib(libRHash()), Id(id), Context(Lib.Init(id)) {
        if (!Context)
            throw std::bad_alloc();
    }
    ~TRHashCore() override { Lib.Free(Context); }
    void Init() override { Lib.Reset(Context); }
    void Update(const void* buffer, std::size_t count) override {
        Lib.Update(Context, buffer, count);
    }
    void Final(std::uint8_t* digest) override { Lib.Final(Context, digest); }
    std::size_t DigestSize() const override { return std::size_t(Lib.DigestSize(Id)); }

private:
    const TLibRHash& Lib;
    const unsigned Id;
    rhash Context;
};

// Crypto++ lives in a module of its own, opened when a type first asks for it: loading the
// library costs each start of the program about 7 ms (8,000 relocations), which a command
// hashing with CRC32 or XXH3 would pay for nothing. The module lies beside the program in a
// portable folder and in the build tree, and in PREFIX/lib/TRIPLET/sumora when installed.
// Only those places: never the folders the system searches for libraries.
using TMakeCryptoppCore = TDigestCore* (*)(THashType);

void* openModule(const char* name) {
    std::string folder(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", folder.data(), folder.size());
    folder.resize(n > 0 ? std::size_t(n) : 0);
    folder.erase(folder.find_last_of('/') + 1);
    if (!folder.empty())
        for (const std::string& path :
             {folder + name, folder + SUMORA_INSTALLED_MODULES "/" + name})
            if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                return handle;
    return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

TMakeCryptoppCore cryptoppFactory() {
    static const TMakeCryptoppCore make = []() -> TMakeCryptoppCore {
        void* handle = openModule(SUMORA_CRYPTOPP_MODULE);
        if (!handle)
            return nullptr;
        return reinterpret_cast<TMakeCryptoppCore>(::dlsym(handle, "SumoraMakeCryptoppCore"));
    }(); // the module stays loaded for the life of the process
    return make;
}

} // namespace

bool CryptoppModuleLoaded() {
    return cryptoppFactory() != nullptr;
}

const char* CryptoppModuleName() {
    return SUMORA_CRYPTOPP_MODULE;
}

namespace {

using TMakeCore = std::unique_ptr<TDigestCore> (*)();

// The binding tables of the libraries linked in: each type's core.
const std::pair<THashType, TMakeCore> kISALCores[] = {
    {htCRC32, [] { return std::unique_ptr<TDigestCore>(new TISALCore(kSharedCrcCode)); }},
    {htCRC32C, [] { return std::unique_ptr<TDigestCore>(new TISALCrc32cCore); }},
    {htCRC64, [] { return std::unique_ptr<TDigestCore>(new TISALCrc64Core); }}};
const std::pair<THashType, TMakeCore> kXXHashCores[] = {
    {htXXH3, [] { return std::unique_ptr<TDigestCore>(new TXXHashCore<TXXH3_64>); }},
    {htXXH128, [] { return std::unique_ptr<TDigestCore>(new TXXHashCore<TXXH3_128>); }},
    {htXXH64, [] { return std::unique_ptr<TDigestCore>(new TXXHashCore<TXXH64>); }},
    {htXXH32, [] { return std::unique_ptr<TDigestCore>(new TXXHashCore<TXXH32>); }}};
const std::pair<THashType, TMakeCore> kBLAKE3Cores[] = {
    {htBLAKE3, [] { return std::unique_ptr<TDigestCore>(new TBLAKE3Core); }}};

template <std::size_t N>
std::unique_ptr<TDigestCore> make(const std::pair<THashType, TMakeCore> (&table)[N], THashType t) {
    const TMakeCore* maker = boundIn(table, t);
    return maker ? (*maker)() : nullptr;
}

std::unique_ptr<TDigestCore> createCryptopp(THashType t) {
    const TMakeCryptoppCore make = cryptoppFactory();
    return std::unique_ptr<TDigestCore>(make ? make(t) : nullptr);
}

} // namespace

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
    case TDigestLibrary::B2:
        return "libb2";
    case TDigestLibrary::XXHash:
        return "libxxhash";
    case TDigestLibrary::BLAKE3C:
        return "BLAKE3";
    }
    return "";
}

std::unique_ptr<TDigestCore> CreateDigestCore(THashType t, TDigestLibrary lib) {
    switch (lib) {
    case TDigestLibrary::CryptoPP:
        return createCryptopp(t);
    case TDigestLibrary::RHash:
        if (const unsigned* id = boundIn(kRHashIds, t); id && libRHash().Loaded)
            return std::make_unique<TRHashCore>(*id);
        return nullptr;
    case TDigestLibrary::ISAL:
        return libISAL().Loaded ? make(kISALCores, t) : nullptr;
    case TDigestLibrary::OpenSSL:
        if (const EVP_MD* md = openSSLDigest(t))
            return std::make_unique<TOpenSSLCore>(md);
        return nullptr;
    case TDigestLibrary::XXHash:
        return make(kXXHashCores, t);
    case TDigestLibrary::BLAKE3C:
        return make(kBLAKE3Cores, t);
    default:
        return nullptr;
    }
}

TDigestLibrary EngineDigestLibrary(THashType t) {
    const THashTypeInfo* info = HashTypeInfo(t);
    return info ? info->Library : TDigestLibrary::CryptoPP;
}

std::unique_ptr<TDigestCore> CreateEngineDigestCore(THashType t) {
    if (auto core = CreateDigestCore(t, EngineDigestLibrary(t)))
        return core;
    // OpenSSL's providers may lack an algorithm at run time (a FIPS-only configuration has no
    // BLAKE2): the type then takes the code that is always there, librhash's where it has the
    // type (for BLAKE2 about as fast as OpenSSL's, twice Crypto++'s).
    for (TDigestLibrary lib : {TDigestLibrary::RHash, TDigestLibrary::CryptoPP})
        if (auto core = CreateDigestCore(t, lib))
            return core;
    return nullptr;
}

std::unique_ptr<TDigestCore> CreateISALCrcCore(const char* sharedCodeName) {
    if (!libISAL().Loaded)
        return nullptr;
    return std::make_unique<TISALCore>(sharedCodeName);
}

bool UsesSharedCrcCode(const TDigestCore& core) {
    const auto* crc = dynamic_cast<const TISALCore*>(&core);
    return crc && crc->UsesSharedStep();
}

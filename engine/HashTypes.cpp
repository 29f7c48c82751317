#include "engine/HashTypes.h"

#include "engine/Adapters.h"
#include "engine/ED2K.h"

#include <array>
#include <string>
#include <unordered_map>

namespace {

template <class T> std::unique_ptr<TSumora> makeAdapter() {
    return std::make_unique<T>();
}

using L = TDigestLibrary;
using S = TSumLines;

// Names, then the library that bench_engine's BM_Core found fastest for each (Crypto++ where
// none was clearly faster), and its cost per byte. Among the ten classic types OpenSSL never
// was; for SHA-3 and BLAKE2 it is, and where its providers lack one at run time the type takes
// librhash's code instead (CreateEngineDigestCore).
// clang-format off
const std::array<THashTypeInfo, htLast> kHashTypes{{
    // type, name, short name, digest bytes, upper case, aliases, extensions,
    // library, ns per byte, adapter's class name and its maker (nullptr: TSumoraEngine),
    // layout of sum lists
    {htCRC32, "CRC32", "CRC32", 4, true, {"crc", "sfv"}, {"sfv"},
     L::ISAL, 0.015, "TSumoraCRC32", &makeAdapter<TSumoraCRC32>, S::Classic},
    {htMD2, "MD2", "MD2", 16, false, {}, {"md2"},
     L::CryptoPP, 106, "TSumoraMD2", &makeAdapter<TSumoraMD2>, S::Classic},
    {htMD4, "MD4", "MD4", 16, false, {}, {"md4"},
     L::RHash, 0.80, "TSumoraMD4", &makeAdapter<TSumoraMD4>, S::Classic},
    {htMD5, "MD5", "MD5", 16, false, {}, {"md5", "md5sum"},
     L::RHash, 1.36, "TSumoraMD5", &makeAdapter<TSumoraMD5>, S::Classic},
    {htSHA1, "SHA1", "SHA1", 20, false, {}, {"sha1", "sha1sum"},
     L::CryptoPP, 0.54, "TSumoraSHA1", &makeAdapter<TSumoraSHA1>, S::Classic},
    {htSHA256, "SHA256", "SHA256", 32, true, {"sha2256"}, {"sha256", "sha256sum"},
     L::CryptoPP, 0.59, "TSumoraSHA256", &makeAdapter<TSumoraSHA256>, S::Classic},
    {htSHA512, "SHA512", "SHA512", 64, true, {"sha2512"}, {"sha512", "sha512sum"},
     L::RHash, 1.34, "TSumoraSHA512", &makeAdapter<TSumoraSHA512>, S::Classic},
    {htRipeMD128, "RipeMD128", "RMD128", 16, true, {"rmd128"}, {"rmd128"},
     L::CryptoPP, 2.08, "TSumoraRIPEMD128", &makeAdapter<TSumoraRIPEMD128>, S::Classic},
    {htRipeMD160, "RipeMD160", "RMD160", 20, true, {"rmd160"}, {"rmd160", "ripemd160"},
     L::RHash, 1.89, "TSumoraRIPEMD160", &makeAdapter<TSumoraRIPEMD160>, S::Classic},
    // Built on MD4's code.
    {htED2K, "ED2K", "ED2K", 16, false, {"edonkey"}, {"ed2k"},
     L::RHash, 0.80, "TSumoraED2K", &makeAdapter<TSumoraED2K>, S::Classic},
    // The newer types print their digests in lower case, as their sum tools do.
    {htSHA224, "SHA224", "SHA224", 28, false, {"sha2224"}, {"sha224", "sha224sum"},
     L::CryptoPP, 0.62, "TSumoraSHA224", nullptr, S::Plain},
    {htSHA384, "SHA384", "SHA384", 48, false, {"sha2384"}, {"sha384", "sha384sum"},
     L::RHash, 1.05, "TSumoraSHA384", nullptr, S::Plain},
    {htSHA3_224, "SHA3-224", "SHA3-224", 28, false, {}, {"sha3-224"},
     L::OpenSSL, 1.96, "TSumoraSHA3_224", nullptr, S::Plain},
    {htSHA3_256, "SHA3-256", "SHA3-256", 32, false, {}, {"sha3-256"},
     L::OpenSSL, 2.03, "TSumoraSHA3_256", nullptr, S::Plain},
    {htSHA3_384, "SHA3-384", "SHA3-384", 48, false, {}, {"sha3-384"},
     L::OpenSSL, 2.63, "TSumoraSHA3_384", nullptr, S::Plain},
    {htSHA3_512, "SHA3-512", "SHA3-512", 64, false, {}, {"sha3-512"},
     L::OpenSSL, 4.05, "TSumoraSHA3_512", nullptr, S::Plain},
    // b2sum's and rhash's tags, and OpenSSL's names with the digest size.
    {htBLAKE2b, "BLAKE2b", "BLAKE2b", 64, false, {"b2", "blake2b512"}, {"b2", "blake2b"},
     L::OpenSSL, 0.86, "TSumoraBLAKE2b", nullptr, S::Plain},
    {htBLAKE2s, "BLAKE2s", "BLAKE2s", 32, false, {"b2s", "blake2s256"}, {"blake2s", "b2s"},
     L::OpenSSL, 1.50, "TSumoraBLAKE2s", nullptr, S::Plain},
    {htBLAKE3, "BLAKE3", "BLAKE3", 32, false, {"b3"}, {"b3", "blake3"},
     L::BLAKE3C, 0.13, "TSumoraBLAKE3", nullptr, S::Plain},
    // xxHash's own names for its functions (XXH3_64bits, XXH3_128bits).
    {htXXH3, "XXH3", "XXH3", 8, false, {"xxh364bits", "xxh364"}, {"xxh3"},
     L::XXHash, 0.015, "TSumoraXXH3", nullptr, S::Tagged},
    {htXXH128, "XXH128", "XXH128", 16, false, {"xxh3128bits", "xxh3128"}, {"xxh128"},
     L::XXHash, 0.016, "TSumoraXXH128", nullptr, S::Plain},
    {htCRC32C, "CRC32C", "CRC32C", 4, false, {"crc32castagnoli"}, {"crc32c"},
     L::ISAL, 0.019, "TSumoraCRC32C", nullptr, S::Tagged},
    // CRC-64/XZ, as xz and 7-Zip compute it.
    {htCRC64, "CRC64", "CRC64", 8, false, {"crc64xz"}, {"crc64"},
     L::ISAL, 0.019, "TSumoraCRC64", nullptr, S::Plain},
    // xxhsum's default (-H1) and its -H0: untagged sixteen or eight digits are these to it.
    {htXXH64, "XXH64", "XXH64", 8, false, {}, {"xxh64"},
     L::XXHash, 0.07, "TSumoraXXH64", nullptr, S::Plain},
    {htXXH32, "XXH32", "XXH32", 4, false, {}, {"xxh32"},
     L::XXHash, 0.14, "TSumoraXXH32", nullptr, S::Plain},
}};
// clang-format on

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

const THashTypeInfo* HashTypeInfo(THashType t) {
    if (t < htFirst || t > htLast)
        return nullptr;
    return &kHashTypes[std::size_t(t - htFirst)];
}

std::string HashTypeName(THashType t) {
    const THashTypeInfo* info = HashTypeInfo(t);
    return info ? info->Name : std::string();
}

THashType HashTypeFromName(std::string_view s) {
    for (const THashTypeInfo& info : kHashTypes)
        if (s == info.Name)
            return info.Type;
    return htNone;
}

THashType HashTypeFromNameAnyCase(std::string_view s) {
    for (const THashTypeInfo& info : kHashTypes)
        if (SameHash(s, info.Name)) // folds a-z only, as names are ASCII
            return info.Type;
    return htNone;
}

std::string HashTypeExtension(THashType t) {
    const THashTypeInfo* info = HashTypeInfo(t);
    return info && info->Extensions[0] ? info->Extensions[0] : std::string();
}

namespace {

// A name with '-' and '_' left out and ASCII letters lowered; empty when it is longer than
// any name of a type could be.
std::string_view foldName(std::string_view name, char (&buffer)[64]) {
    std::size_t n = 0;
    for (char c : name) {
        if (c == '-' || c == '_')
            continue;
        if (n == sizeof buffer)
            return {};
        buffer[n++] = lowerAscii(c);
    }
    return {buffer, n};
}

} // namespace

THashType HashTypeFromAlias(std::string_view s) {
    // Every name and alias, folded, looked up at once: the name of every file in a folder of a
    // million files may be asked about.
    static const auto names = [] {
        std::unordered_map<std::string, THashType> table;
        char buffer[64];
        for (const THashTypeInfo& info : kHashTypes) {
            table.emplace(std::string(foldName(info.Name, buffer)), info.Type);
            for (const char* alias : info.Aliases)
                if (alias)
                    table.emplace(std::string(foldName(alias, buffer)), info.Type);
        }
        return table;
    }();
    char buffer[64];
    const std::string_view wanted = foldName(s, buffer);
    if (wanted.empty())
        return htNone;
    // The table's keys are strings: a short one is made without a heap block.
    const auto it = names.find(std::string(wanted));
    return it != names.end() ? it->second : htNone;
}

int HashTypesCount(THashTypes set) {
    int n = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        n += HasHashType(set, t) ? 1 : 0;
    return n;
}

std::string HashTypesToText(THashTypes set, std::string_view separator) {
    std::string text;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(set, t))
            continue;
        if (!text.empty())
            text += separator;
        text += HashTypeInfo(t)->Name;
    }
    return text;
}

THashTypes HashTypesFromText(std::string_view s) {
    std::vector<std::string> pieces;
    SplitText(s, ",", pieces);
    THashTypes set = 0;
    for (const std::string& piece : pieces)
        set |= HashTypeBit(HashTypeFromName(piece));
    return set;
}

void SplitText(std::string_view text, std::string_view separators, std::vector<std::string>& list) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start)
                list.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

std::string BytesToHex(const void* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string text(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        text[2 * i] = kDigits[p[i] >> 4];
        text[2 * i + 1] = kDigits[p[i] & 0x0F];
    }
    return text;
}

std::string ApplyHashCase(std::string_view s, bool upper) {
    std::string text(s);
    for (char& c : text)
        c = upper ? upperAscii(c) : lowerAscii(c);
    return text;
}

bool SameHash(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

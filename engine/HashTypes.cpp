#include "engine/HashTypes.h"

#include "engine/Adapters.h"
#include "engine/ED2K.h"

#include <array>

namespace {

template <class T> std::unique_ptr<TSumora> makeAdapter() {
    return std::make_unique<T>();
}

using L = TDigestLibrary;

// Names, then the library that bench_engine's BM_Core found fastest for each (Crypto++ where
// none was faster; OpenSSL never was, and keeps MD4 in a provider that may be missing at run
// time, so none of these can lack its algorithm at run time), and its cost per byte.
// clang-format off
const std::array<THashTypeInfo, htLast> kHashTypes{{
    // type, name, short name, digest bytes, upper case, aliases, extensions,
    // library, ns per byte, adapter
    {htCRC32, "CRC32", "CRC32", 4, true, {"crc", "sfv"}, {"sfv"},
     L::ISAL, 0.015, "TSumoraCRC32", &makeAdapter<TSumoraCRC32>},
    {htMD2, "MD2", "MD2", 16, false, {}, {"md2"},
     L::CryptoPP, 106, "TSumoraMD2", &makeAdapter<TSumoraMD2>},
    {htMD4, "MD4", "MD4", 16, false, {}, {"md4"},
     L::RHash, 0.80, "TSumoraMD4", &makeAdapter<TSumoraMD4>},
    {htMD5, "MD5", "MD5", 16, false, {}, {"md5", "md5sum"},
     L::RHash, 1.36, "TSumoraMD5", &makeAdapter<TSumoraMD5>},
    {htSHA1, "SHA1", "SHA1", 20, false, {}, {"sha1", "sha1sum"},
     L::CryptoPP, 0.54, "TSumoraSHA1", &makeAdapter<TSumoraSHA1>},
    {htSHA256, "SHA256", "SHA256", 32, true, {"sha2256"}, {"sha256", "sha256sum"},
     L::CryptoPP, 0.59, "TSumoraSHA256", &makeAdapter<TSumoraSHA256>},
    {htSHA512, "SHA512", "SHA512", 64, true, {"sha2512"}, {"sha512", "sha512sum"},
     L::RHash, 1.34, "TSumoraSHA512", &makeAdapter<TSumoraSHA512>},
    {htRipeMD128, "RipeMD128", "RMD128", 16, true, {"rmd128"}, {"rmd128"},
     L::CryptoPP, 2.08, "TSumoraRIPEMD128", &makeAdapter<TSumoraRIPEMD128>},
    {htRipeMD160, "RipeMD160", "RMD160", 20, true, {"rmd160"}, {"rmd160", "ripemd160"},
     L::RHash, 1.89, "TSumoraRIPEMD160", &makeAdapter<TSumoraRIPEMD160>},
    // Built on MD4's code.
    {htED2K, "ED2K", "ED2K", 16, false, {"edonkey"}, {"ed2k"},
     L::RHash, 0.80, "TSumoraED2K", &makeAdapter<TSumoraED2K>},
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

THashType HashTypeFromAlias(std::string_view s) {
    const auto fold = [](std::string_view name) {
        std::string folded;
        for (char c : name)
            if (c != '-' && c != '_')
                folded += lowerAscii(c);
        return folded;
    };
    const std::string wanted = fold(s);
    if (wanted.empty())
        return htNone;
    for (const THashTypeInfo& info : kHashTypes) {
        if (wanted == fold(info.Name))
            return info.Type;
        for (const char* alias : info.Aliases)
            if (alias && wanted == alias)
                return info.Type;
    }
    return htNone;
}

int HashTypesCount(THashTypes set) {
    int n = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        n += HasHashType(set, t) ? 1 : 0;
    return n;
}

std::string HashTypesToText(THashTypes set) {
    std::string text;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(set, t))
            continue;
        if (!text.empty())
            text += ',';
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

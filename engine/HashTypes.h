#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A hash type number: 0 is none, 1 to 10 are the algorithms in the program's canonical order.
using THashType = int;
// A set of hash types: bit n set when type n is in the set.
using THashTypes = std::uint32_t;

constexpr THashType htNone = 0;
constexpr THashType htCRC32 = 1;
constexpr THashType htMD2 = 2;
constexpr THashType htMD4 = 3;
constexpr THashType htMD5 = 4;
constexpr THashType htSHA1 = 5;
constexpr THashType htSHA256 = 6;
constexpr THashType htSHA512 = 7;
constexpr THashType htRipeMD128 = 8;
constexpr THashType htRipeMD160 = 9;
constexpr THashType htED2K = 10;
constexpr THashType htFirst = 1;
constexpr THashType htLast = 10;

constexpr THashTypes HashTypeBit(THashType t) {
    return THashTypes(1) << t;
}
constexpr bool HasHashType(THashTypes set, THashType t) {
    return t >= 0 && t <= htLast && (set & HashTypeBit(t)) != 0;
}

class TSumora;

// The libraries a digest's code may come from.
enum class TDigestLibrary {
    CryptoPP,
    OpenSSL, // libcrypto through EVP: algorithms come from providers, found at run time
    RHash,
    Zlib,
    ISAL,
    Deflate,
};

// One row per hash type, holding every fact about it; the rest of the program reads this table
// instead of switching on types. A new type is a row here and its code (DigestCores.cpp).
struct THashTypeInfo {
    THashType Type;
    const char* Name;      // exact spelling in settings, log columns, files, tags and options
    const char* ShortName; // the window's tick box, and the names of its row's controls
    int DigestBytes;
    bool UpperCase; // case of the stored digest text
    // Other tools' spellings, in tags ("RMD160 (f) = ...") and list names ("x.rmd160"), lower
    // case without '-' or '_'; the name itself is always taken.
    std::array<const char*, 2> Aliases;
    // The extensions its lists are saved under, the usual one first ("md5", "md5sum").
    std::array<const char*, 2> Extensions;
    TDigestLibrary Library; // whose code computes it: the fastest in bench_engine's BM_Core
    double NsPerByte;       // one core's time per byte (BM_Core), for lanes
    const char* ClassName;  // the adapter's class name, used in error texts
    std::unique_ptr<TSumora> (*Create)();
};

// The row of type t (1 to 10); nullptr for anything else.
const THashTypeInfo* HashTypeInfo(THashType t);

std::string HashTypeName(THashType t);
// The type of this exact name; htNone for anything else.
THashType HashTypeFromName(std::string_view s);
// The type of a name or one of its aliases, in any letter case, with or without '-' and '_'
// ("sha2-256", "RMD160"); htNone for anything else.
THashType HashTypeFromAlias(std::string_view s);
int HashTypesCount(THashTypes set);
std::string HashTypesToText(THashTypes set);
THashTypes HashTypesFromText(std::string_view s);
constexpr THashTypes AllHashTypes() {
    return ((THashTypes(1) << (htLast + 1)) - 1) & ~HashTypeBit(htNone);
}

// Cuts text at every separator character; empty pieces are dropped, the rest kept untrimmed.
void SplitText(std::string_view text, std::string_view separators, std::vector<std::string>& list);

// Two upper-case hex digits per byte, high nibble first.
std::string BytesToHex(const void* bytes, std::size_t n);
// The display form of a digest: letters all upper or all lower case.
std::string ApplyHashCase(std::string_view s, bool upper);
// Digest texts are equal when they match byte for byte after folding a-z to A-Z.
bool SameHash(std::string_view a, std::string_view b);

#pragma once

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

// One row per hash type; the rest of the program reads this table instead of switching on types.
struct THashTypeInfo {
    THashType Type;
    const char* Name; // exact spelling used in settings, log columns and files
    int DigestBytes;
    bool UpperCase;        // case of the stored digest text
    const char* ClassName; // the adapter's class name, used in error texts
    double NsPerByte;      // one core's time per byte (bench_engine's BM_Core), for lanes
    std::unique_ptr<TSumora> (*Create)();
};

// The row of type t (1 to 10); nullptr for anything else.
const THashTypeInfo* HashTypeInfo(THashType t);

std::string HashTypeName(THashType t);
THashType HashTypeFromName(std::string_view s);
int HashTypesCount(THashTypes set);
std::string HashTypesToText(THashTypes set);
THashTypes HashTypesFromText(std::string_view s);
constexpr THashTypes AllHashTypes() {
    return 0x7FE;
}

// Cuts text at every separator character; empty pieces are dropped, the rest kept untrimmed.
void SplitText(std::string_view text, std::string_view separators, std::vector<std::string>& list);

// Two upper-case hex digits per byte, high nibble first.
std::string BytesToHex(const void* bytes, std::size_t n);
// The display form of a digest: letters all upper or all lower case.
std::string ApplyHashCase(std::string_view s, bool upper);
// Digest texts are equal when they match byte for byte after folding a-z to A-Z.
bool SameHash(std::string_view a, std::string_view b);

// Lists whose lines do not say their type, checked with files forged to match a CRC of the
// listed digest's length: a CRC is linear, so eight bytes appended to any file make it match
// any value. A match by such a CRC alone is never OK, and where the list's own tool is
// installed, we never say OK where it says FAILED.

#include "ShellRun.h"
#include "engine/HashResults.h"
#include "engine/SumoraList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace {

const std::string kExe = SUMORASUM_EXE;

std::uint64_t crcOf(std::string_view bytes, THashType type) {
    return std::stoull(HashBytes(bytes, HashTypeBit(type)).GetHash(type), nullptr, 16);
}

// Eight bytes that, appended to data, make its CRC of this type the wanted value. The CRC of
// data and eight more bytes is affine in those bytes' 64 bits over GF(2): each bit's column
// is what flipping it changes, and the wanted change is a sum of columns, found by
// elimination with the columns each basis vector is made of.
std::string forged(const std::string& data, THashType type, std::uint64_t wanted) {
    std::string tail(8, '\0');
    const std::uint64_t zero = crcOf(data + tail, type);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> basis; // (vector, bits of x)
    const auto reduce = [&](std::uint64_t& v, std::uint64_t& made) {
        for (const auto& [b, bits] : basis)
            if (v & (std::uint64_t(1) << (63 - __builtin_clzll(b)))) {
                v ^= b;
                made ^= bits;
            }
    };
    for (int bit = 0; bit < 64; ++bit) {
        std::string flipped = tail;
        flipped[std::size_t(bit / 8)] = char(1 << (bit % 8));
        std::uint64_t v = crcOf(data + flipped, type) ^ zero, made = std::uint64_t(1) << bit;
        reduce(v, made);
        if (v != 0) {
            basis.emplace_back(v, made);
            // Highest pivot first, so that each reduction clears bits from the top down.
            std::sort(basis.begin(), basis.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
        }
    }
    std::uint64_t v = wanted ^ zero, made = 0;
    reduce(v, made);
    EXPECT_EQ(v, 0u) << "no eight bytes reach this value";
    for (int bit = 0; bit < 64; ++bit)
        if (made & (std::uint64_t(1) << bit))
            tail[std::size_t(bit / 8)] = char(tail[std::size_t(bit / 8)] ^ (1 << (bit % 8)));
    return data + tail;
}

struct ForgeryCase {
    const char* Label;
    const char* List;   // the list's name
    const char* Make;   // the peer's command that writes it for app.bin
    const char* Check;  // the peer's check of it, where the peer is installed
    THashType ForgedAs; // the CRC the forged file matches
    bool Ours;          // we check the list's type: the genuine file is OK to us as to the peer
};

const ForgeryCase kCases[] = {
    {"Xxh64AsCrc64", "checksums.txt", "xxhsum -H1 app.bin", "xxhsum -c", htCRC64, true},
    {"Xxh64NamedAsCrc64", "x.xxh64", "xxhsum -H1 app.bin", "xxhsum -c", htCRC64, true},
    {"Xxh32AsCrc32", "checksums.txt", "xxhsum -H0 app.bin", "xxhsum -c", htCRC32, true},
    {"Xxh32AsCrc32c", "checksums.txt", "xxhsum -H0 app.bin", "xxhsum -c", htCRC32C, true},
    {"Xxh32NamedAsCrc32", "x.xxh32", "xxhsum -H0 app.bin", "xxhsum -c", htCRC32, true},
    {"Xxh3TagAsCrc64", "checksums.txt", "xxhsum -H3 app.bin", "xxhsum -c", htCRC64, true},
    // BLAKE2b at 64 and 32 bits is not ours yet: its lines are improperly formatted.
    {"Blake2b64AsCrc64", "B2SUMS", "b2sum -l 64 app.bin", "b2sum -c", htCRC64, false},
    {"Blake2b64ExtensionAsCrc64", "x.b2", "b2sum -l 64 app.bin", "b2sum -c", htCRC64, false},
    {"Blake2b32AsCrc32", "x.b2", "b2sum -l 32 app.bin", "b2sum -c", htCRC32, false},
};

class Forgery : public testing::TestWithParam<ForgeryCase> {};

TEST_P(Forgery, AFileForgedToACrcIsNeverOk) {
    const ForgeryCase& c = GetParam();
    const std::string tool = std::string(c.Make).substr(0, std::string(c.Make).find(' '));
    if (RunShell("/", "command -v " + tool).Status != 0)
        GTEST_SKIP() << tool << " is not installed";
    TempFolder dir;
    const std::string folder = dir.Path.string();
    dir.Write("app.bin", "genuine release\n");
    ASSERT_EQ(RunShell(folder, std::string(c.Make) + " > '" + c.List + "'").Status, 0);
    // "DIGEST  app.bin", a tag "TYPE (app.bin) = DIGEST", or SFV's "app.bin DIGEST" after
    // its comments.
    std::string line = TempFolder::Read(dir.File(c.List));
    while (line.starts_with(';'))
        line.erase(0, line.find('\n') + 1);
    line = line.substr(0, line.find('\n'));
    const std::size_t equals = line.find(" = ");
    const std::string digest = equals != std::string::npos ? line.substr(equals + 3)
                               : std::string(c.List).ends_with(".sfv")
                                   ? line.substr(line.rfind(' ') + 1)
                                   : line.substr(0, line.find(' '));
    ASSERT_EQ(digest.size(), std::size_t(HashTypeInfo(c.ForgedAs)->DigestBytes) * 2) << line;

    const auto verdicts = [&] {
        const ShellResult ours = RunShell(folder, kExe + " -c '" + std::string(c.List) + "'");
        const ShellResult theirs = RunShell(folder, std::string(c.Check) + " '" + c.List + "'");
        return std::make_pair(ours, theirs);
    };
    // The genuine file: OK to both where we check the list's type; where we do not, we may
    // say it was not checked, never OK where the peer says FAILED.
    auto [ours, theirs] = verdicts();
    EXPECT_EQ(theirs.Status, 0) << theirs.Out << theirs.Err;
    if (c.Ours) {
        EXPECT_EQ(ours.Status, 0) << ours.Out << ours.Err;
    } else {
        EXPECT_NE(ours.Status, 0) << ours.Out << ours.Err;
        EXPECT_EQ(ours.Out.find(": OK"), std::string::npos) << ours.Out;
    }

    dir.Write("app.bin", forged("any other content, say malware", c.ForgedAs,
                                std::stoull(digest, nullptr, 16)));
    ASSERT_EQ(HashBytes(TempFolder::Read(dir.File("app.bin")), HashTypeBit(c.ForgedAs))
                  .GetHash(c.ForgedAs),
              ApplyHashCase(digest, HashTypeInfo(c.ForgedAs)->UpperCase));
    std::tie(ours, theirs) = verdicts();
    EXPECT_NE(theirs.Status, 0) << "the peer took the forged file";
    EXPECT_NE(ours.Status, 0) << ours.Out << ours.Err;
    EXPECT_EQ(ours.Out.find(": OK"), std::string::npos) << ours.Out;
}

INSTANTIATE_TEST_SUITE_P(Lists, Forgery, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// A list that says it means a CRC (by its name or -a) is taken at its word: a CRC is what it
// asked for, and its own tools (rhash, cksum) say OK too.
TEST(Forgery, AListThatNamesItsCrcIsTakenAtItsWord) {
    TempFolder dir;
    const std::string folder = dir.Path.string();
    const std::string data = forged("forged", htCRC64, 0x0123456789ABCDEFull);
    dir.Write("f.bin", data);
    dir.Write("x.crc64", "0123456789abcdef  f.bin\n");
    dir.Write("untyped.txt", "0123456789abcdef  f.bin\n");
    ShellResult r = RunShell(folder, kExe + " -c x.crc64");
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    r = RunShell(folder, kExe + " -a crc64 -c untyped.txt");
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    r = RunShell(folder, kExe + " -c untyped.txt");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "f.bin: FAILED\n");
    EXPECT_NE(r.Err.find("f.bin: only its CRC64 matches"), std::string::npos) << r.Err;
}

// rhash --sfv --crc32c writes eight digits that are CRC32C; SFV says the list means a CRC, and
// rhash -c takes either CRC for them. So do we, verdict for verdict, one file after another.
TEST(Forgery, RhashCrc32cSfvListsAreReadAsRhashReadsThem) {
    if (RunShell("/", "command -v rhash").Status != 0)
        GTEST_SKIP() << "rhash is not installed";
    TempFolder dir;
    const std::string folder = dir.Path.string();
    const std::string genuine = "genuine release\n";
    dir.Write("app.bin", genuine);
    ASSERT_EQ(RunShell(folder, "rhash --sfv --crc32c app.bin > x.sfv").Status, 0);
    const std::uint64_t listed = crcOf(genuine, htCRC32C);
    const std::pair<const char*, std::string> files[] = {
        {"genuine", genuine},
        {"forged to CRC32C", forged("other", htCRC32C, listed)},
        {"forged to CRC32", forged("other", htCRC32, listed)},
        {"changed", "genuine releasf\n"},
    };
    for (const auto& [label, data] : files) {
        SCOPED_TRACE(label);
        dir.Write("app.bin", data);
        const ShellResult ours = RunShell(folder, kExe + " -c x.sfv");
        const ShellResult theirs = RunShell(folder, "rhash -c x.sfv");
        EXPECT_EQ(ours.Status, theirs.Status) << ours.Out << ours.Err << theirs.Out;
    }
    dir.Write("app.bin", genuine);
    EXPECT_EQ(RunShell(folder, kExe + " -c x.sfv").Out, "app.bin: OK (CRC32C)\n");
}

} // namespace

// The newer types against the other tools that compute them, on the BLAKE3 authors' test input
// (byte i is i mod 251) at lengths around BLAKE3's 64-byte blocks and 1024-byte chunks, which
// also cross XXH3's length classes and stripes and the SHA-2/SHA-3 block sizes. The digests
// expected are the tools' own, computed here.

#include "../support/TempFolder.h"
#include "Vectors.h"
#include "engine/Adapters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr std::size_t kLengths[] = {0,    1,    63,   64,   65,    1023,  1024,  1025, 2048,
                                    2049, 3072, 3073, 4096, 4097,  5120,  5121,  6144, 6145,
                                    7168, 7169, 8192, 8193, 16384, 31744, 102400};

std::string testInput(std::size_t length) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        s[i] = char(i % 251);
    return s;
}

// Runs a shell command in folder; its standard output, or "" when it failed.
std::string runIn(const TempFolder& folder, const std::string& command) {
    const std::string line = "cd '" + folder.Path.string() + "' && " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

// The digest of each line, which is "digest  name" or a tag line "TYPE (name) = digest".
std::vector<std::string> digestsOf(const std::string& output) {
    std::vector<std::string> digests;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.rfind(" = ");
        digests.push_back(equals != std::string::npos ? line.substr(equals + 3)
                                                      : line.substr(0, line.find(' ')));
    }
    return digests;
}

struct PeerCase {
    THashType Type;
    const char* Command; // given the files' names, prints one line per file in their order
};

void PrintTo(const PeerCase& c, std::ostream* os) {
    *os << HashTypeName(c.Type) << " / " << c.Command;
}

class PeerDigestsTest : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerDigestsTest, EveryLengthGivesThePeersDigestInOnePieceAndInPieces) {
    const PeerCase& c = GetParam();
    TempFolder dir;
    std::string names;
    for (std::size_t length : kLengths) {
        const std::string name = "len-" + std::to_string(length);
        dir.Write(name, testInput(length));
        names += " " + name;
    }
    const std::vector<std::string> expected = digestsOf(runIn(dir, c.Command + names));
    ASSERT_EQ(expected.size(), std::size(kLengths)) << c.Command << " did not run";

    auto adapter = TSumora::CreateByType(c.Type);
    for (std::size_t i = 0; i < std::size(kLengths); ++i) {
        const std::string data = testInput(kLengths[i]);
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1000),
                                  std::size_t(4099)}) {
            if (piece == 1 && data.size() > 8193)
                continue;
            adapter->Init();
            const std::size_t step = piece == 0 ? std::max<std::size_t>(data.size(), 1) : piece;
            for (std::size_t at = 0; at < data.size(); at += step)
                adapter->Update(data.data() + at, std::uint32_t(std::min(step, data.size() - at)));
            adapter->Final();
            EXPECT_EQ(adapter->GetDigest(), expected[i])
                << HashTypeName(c.Type) << ", " << kLengths[i] << " bytes in pieces of "
                << (piece == 0 ? data.size() : piece);
        }
    }
}

// CRC-64/XZ is xz's check, which xz --robot -lvv lists per block of a compressed file; an empty
// input has no block, and its CRC is 0 by the definition.
constexpr const char* kXzCrc64 =
    "sh -c 'for f in \"$@\"; do xz -k -C crc64 \"$f\" && v=$(xz --robot -lvv \"$f.xz\" | "
    "grep ^block | cut -f11) && echo \"${v:-0000000000000000}  $f\"; done' xz";

INSTANTIATE_TEST_SUITE_P(
    Tools, PeerDigestsTest,
    testing::Values(PeerCase{htBLAKE3, "b3sum --no-mmap"}, PeerCase{htBLAKE3, "b3sum"},
                    PeerCase{htXXH3, "xxhsum -H3"}, PeerCase{htXXH128, "xxhsum -H2"},
                    PeerCase{htXXH64, "xxhsum -H1"}, PeerCase{htXXH32, "xxhsum -H0"},
                    PeerCase{htBLAKE2b, "b2sum"}, PeerCase{htBLAKE2s, "rhash --blake2s"},
                    PeerCase{htSHA224, "sha224sum"}, PeerCase{htSHA384, "sha384sum"},
                    PeerCase{htSHA3_224, "rhash --sha3-224"},
                    PeerCase{htSHA3_256, "openssl dgst -sha3-256 -r"},
                    PeerCase{htSHA3_384, "rhash --sha3-384"},
                    PeerCase{htSHA3_512, "openssl dgst -sha3-512 -r"},
                    PeerCase{htCRC32C, "rhash --bsd --crc32c"}, PeerCase{htCRC64, kXzCrc64}),
    [](const testing::TestParamInfo<PeerCase>& info) {
        return TestNameOf(info.param.Type) + "_" + std::to_string(info.index);
    });

} // namespace

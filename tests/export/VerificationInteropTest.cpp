// Files the writer saves are read back by the common checksum tools: md5sum and sha1sum
// (coreutils) for sum files, rhash for SFV files; for the newer types their own tools (b3sum,
// b2sum, xxhsum, sha224sum, sha384sum, rhash).

#include "export/VerificationFormat.h"
#include "export/VerificationWriter.h"

#include "../support/TempFolder.h"
#include "engine/HashResults.h"
#include "engine/SumoraList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Status stays -1 when the pipe cannot be opened or the shell does not exit normally, so such a
// run never passes for a tool's exit code 0.
struct TRun {
    int Status = -1;
    std::string Output;
};

// Makes s a single shell word. A quote inside it closes the quoted string, adds an escaped quote
// and opens the string again, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs tool on file inside folder, with stderr joined to stdout.
TRun run(const fs::path& folder, const std::string& tool, const std::string& file) {
    // The tool looks up bare and relative names from its current directory, hence the cd, and &&
    // keeps it from running if the cd fails. tool goes in unquoted so that its options split into
    // separate words; the folder and file hold arbitrary characters and must be quoted.
    const std::string command =
        "cd " + shellQuote(folder.string()) + " && " + tool + " " + shellQuote(file) + " 2>&1";
    TRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t n;
    // Drains the output to its end before pclose; closing the pipe early could end a tool that is
    // still printing. Appending by count keeps any NUL bytes.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.Output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code, so it has to be unpacked before it can be
    // compared with 0.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The tool's word for name: "OK", "FAILED", "ERR", or "" when it does not mention it.
// md5sum prints "name: OK"; rhash prints the name, padding, then the word.
std::string verdict(const std::string& output, const std::string& name) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines that do not begin with the name, such as headings and summaries, are passed over.
        if (!line.starts_with(name))
            continue;
        std::string rest = line.substr(name.size());
        if (rest.starts_with(": "))
            return rest.substr(2);
        // The padded form needs at least one space after the name. If first is 0, the name is only
        // the start of a longer one and the search goes on. For "plain.txt" followed by "    OK ",
        // first is 4, last is 5, and the result is "OK" without the trailing space.
        const std::size_t first = rest.find_first_not_of(' ');
        const std::size_t last = rest.find_last_not_of(' ');
        if (first != 0 && first != std::string::npos)
            return rest.substr(first, last - first + 1);
    }
    return "";
}

struct InteropCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char* Name;
    TVerificationFormat Format;
    THashType HashType;
    THashTypes Hashed; // the types each entry was hashed with
    bool UseFullPath;
    const char* Tool;
    const char* Failed;    // the tool's word for a file that no longer matches
    bool Relative = false; // names relative to the list's folder, as Save Log proposes
};

// googletest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const InteropCase& c, std::ostream* os) {
    *os << c.Name;
}

class Interop : public testing::TestWithParam<InteropCase> {};

// Saves a list for real files and runs the tool on it twice: once with the files untouched, then
// with one of them altered, so a tool that accepts anything would fail the test too.
TEST_P(Interop, TheToolAcceptsEveryFileAndNoticesAChangedOne) {
    const InteropCase& c = GetParam();
    TempFolder dir;
    // The explicit length 12 keeps the leading NUL byte, which would otherwise end the literal at
    // once and leave an empty file.
    std::vector<std::pair<std::string, std::string>> files = {
        {"plain.txt", "abc"},
        {"with space.bin", std::string("\x00\x01\x02 binary\r\n", 12)},
        {"two  spaces.txt", "two spaces"},
        {"na\xC3\xAFve \xD0\xB6\xD1\x83\xD0\xBA \xCE\xA9.txt", "non-ASCII name"},
        {"empty", ""},
    };
    // A bare name would not be found from the folder of the checksum file.
    if (c.UseFullPath || c.Relative)
        files.push_back({"sub folder/deeper \xC3\xA9t\xC3\xA9.dat", std::string(100000, 'z')});

    std::vector<std::unique_ptr<THashFile>> log;
    for (const auto& [name, bytes] : files) {
        auto entry = std::make_unique<THashFile>(dir.Write(name, bytes));
        // The digests come from the bytes in memory while the tool reads the file on disk, so an
        // OK means two separate implementations agree.
        entry->Hashes = HashBytes(bytes, c.Hashed);
        log.push_back(std::move(entry));
    }
    std::size_t cursor = 0;
    TVerificationWriter writer;
    writer.Format = c.Format;
    writer.HashType = c.HashType;
    writer.UseFullPath = c.UseFullPath;
    if (c.Relative)
        writer.RelativeTo = dir.Path.string();
    // The writer pulls entries one by one until this returns false. The pointers still belong to
    // log, which has to stay alive and unchanged during the save. The cursor is not rewound, so
    // this callback serves a single save.
    writer.OnNextFile = [&](const THashFile*& entry) {
        if (cursor >= log.size())
            return false;
        entry = log[cursor++].get();
        return true;
    };
    // Named as the window names it: some tools go by the extension.
    const std::string checksums =
        dir.File("checksums." + VerificationFileExtension(c.Format, c.HashType));
    writer.SaveToFile(checksums);

    // Exit code 0 alone would not show that every entry was read, so each file must also be
    // reported by name.
    const TRun accepted = run(dir.Path, c.Tool, checksums);
    EXPECT_EQ(accepted.Status, 0) << accepted.Output;
    for (const auto& [name, bytes] : files) {
        // The tool echoes the name as it stands in the list: the whole path for full-path lists,
        // the name relative to the folder otherwise.
        const std::string written = c.UseFullPath ? dir.File(name) : name;
        EXPECT_EQ(verdict(accepted.Output, written), "OK") << written << "\n" << accepted.Output;
    }

    // The temporary stream is closed at the end of this statement, so the added bytes are in the
    // file before the tool runs again. The list is not saved anew and still holds the old digest.
    std::ofstream(dir.File("with space.bin"), std::ios::app) << "changed";
    const TRun refused = run(dir.Path, c.Tool, checksums);
    EXPECT_NE(refused.Status, 0) << refused.Output;
    const std::string changed = c.UseFullPath ? dir.File("with space.bin") : "with space.bin";
    EXPECT_EQ(verdict(refused.Output, changed), c.Failed) << refused.Output;
    // A neighbour that was not touched must still be OK, which shows that the tool refused the one
    // file and not the list as a whole.
    const std::string unchanged = c.UseFullPath ? dir.File("plain.txt") : "plain.txt";
    EXPECT_EQ(verdict(refused.Output, unchanged), "OK") << refused.Output;
}

const THashTypes kCrcMd5Sha1 = HashTypeBit(htCRC32) | HashTypeBit(htMD5) | HashTypeBit(htSHA1);
// Leaves out CRC32, so a writer told to choose the type itself has to settle on MD5.
const THashTypes kMd5Sha1 = HashTypeBit(htMD5) | HashTypeBit(htSHA1);
const THashTypes kNewer = AllHashTypes() & ~ClassicHashTypes();

// Most rows hash the entries with more types than the one saved, so a writer that took the wrong
// digest would be caught. Rows with htNone let the writer choose: CRC32 for SFV, MD5 for a sum
// file without CRC32. With --strict, a badly formed line also makes the tool exit with an error
// instead of only a warning. The last column follows the tool: rhash reports a mismatch as ERR,
// the others as FAILED.
INSTANTIATE_TEST_SUITE_P(
    Tools, Interop,
    testing::Values(
        InteropCase{"Md5BareNames", vfSUM, htMD5, kCrcMd5Sha1, false, "md5sum --strict -c",
                    "FAILED"},
        InteropCase{"Md5FullPaths", vfSUM, htMD5, kCrcMd5Sha1, true, "md5sum --strict -c",
                    "FAILED"},
        InteropCase{"Sha1BareNames", vfSUM, htSHA1, kCrcMd5Sha1, false, "sha1sum --strict -c",
                    "FAILED"},
        InteropCase{"Sha1FullPaths", vfSUM, htSHA1, kCrcMd5Sha1, true, "sha1sum --strict -c",
                    "FAILED"},
        InteropCase{"Sha256BareNames", vfSUM, htSHA256, ClassicHashTypes(), false,
                    "sha256sum --strict -c", "FAILED"},
        InteropCase{"Sha512FullPaths", vfSUM, htSHA512, ClassicHashTypes(), true,
                    "sha512sum --strict -c", "FAILED"},
        InteropCase{"Sha256Relative", vfSUM, htSHA256, ClassicHashTypes(), false,
                    "sha256sum --strict -c", "FAILED", true},
        InteropCase{"SfvCrc32Relative", vfSFV, htCRC32, ClassicHashTypes(), false, "rhash -c",
                    "ERR", true},
        InteropCase{"Md4", vfSUM, htMD4, ClassicHashTypes(), false, "rhash -c", "ERR"},
        InteropCase{"Ed2k", vfSUM, htED2K, ClassicHashTypes(), false, "rhash -c", "ERR"},
        InteropCase{"RipeMD160", vfSUM, htRipeMD160, ClassicHashTypes(), false, "rhash -c", "ERR"},
        InteropCase{"AutoPicksMd5WithoutCrc", vfSUM, htNone, kMd5Sha1, false, "md5sum --strict -c",
                    "FAILED"},
        InteropCase{"SfvCrc32BareNames", vfSFV, htCRC32, kCrcMd5Sha1, false, "rhash -c", "ERR"},
        InteropCase{"SfvCrc32FullPaths", vfSFV, htCRC32, kCrcMd5Sha1, true, "rhash -c", "ERR"},
        InteropCase{"SfvAutoPicksCrc32", vfSFV, htNone, kCrcMd5Sha1, false, "rhash -c", "ERR"},
        // The newer types, each checked by its own tool.
        InteropCase{"Sha224", vfSUM, htSHA224, kNewer, false, "sha224sum --strict -c", "FAILED"},
        InteropCase{"Sha384FullPaths", vfSUM, htSHA384, kNewer, true, "sha384sum --strict -c",
                    "FAILED"},
        InteropCase{"Blake2b", vfSUM, htBLAKE2b, kNewer, false, "b2sum --strict -c", "FAILED"},
        InteropCase{"Blake3", vfSUM, htBLAKE3, kNewer, false, "b3sum -c", "FAILED"},
        InteropCase{"Blake3FullPaths", vfSUM, htBLAKE3, kNewer, true, "b3sum -c", "FAILED"},
        InteropCase{"Blake3Relative", vfSUM, htBLAKE3, kNewer, false, "b3sum -c", "FAILED", true},
        InteropCase{"Xxh3", vfSUM, htXXH3, kNewer, false, "xxhsum -c", "FAILED"},
        InteropCase{"Xxh128", vfSUM, htXXH128, kNewer, false, "xxhsum -c", "FAILED"},
        InteropCase{"Xxh64", vfSUM, htXXH64, kNewer, false, "xxhsum -c", "FAILED"},
        InteropCase{"Xxh32", vfSUM, htXXH32, kNewer, false, "xxhsum -c", "FAILED"},
        InteropCase{"Sha3_256", vfSUM, htSHA3_256, kNewer, false, "rhash -c", "ERR"},
        InteropCase{"Sha3_512FullPaths", vfSUM, htSHA3_512, kNewer, true, "rhash -c", "ERR"},
        InteropCase{"Sha3_224", vfSUM, htSHA3_224, kNewer, false, "rhash -c", "ERR"},
        InteropCase{"Sha3_384", vfSUM, htSHA3_384, kNewer, false, "rhash -c", "ERR"},
        InteropCase{"Blake2s", vfSUM, htBLAKE2s, kNewer, false, "rhash -c", "ERR"},
        InteropCase{"Crc32c", vfSUM, htCRC32C, kNewer, false, "rhash -c", "ERR"}),
    [](const testing::TestParamInfo<InteropCase>& info) { return info.param.Name; });

} // namespace

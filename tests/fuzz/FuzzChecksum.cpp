// Fuzz target for the checksum file reader: any bytes as a checksum file, read under several
// names (the extension decides the type of sum lines), then handed to the verifier's
// bookkeeping.
#include "engine/FileNameEscape.h"
#include "engine/HashResults.h"
#include "engine/SumoraList.h"
#include "export/ChecksumFile.h"
#include "pipeline/ChecksumVerifier.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool allHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return !s.empty();
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    ++lines;

    for (const char* path : {"/d/x.md5", "/d/SHA256SUMS", "/d/x.sfv", "rel/list"}) {
        const TChecksumFile file = ParseChecksumText(text, path);
        int last = 0;
        std::size_t bad = 0;
        // Entries and bad lines each come in line order, and no line is both.
        for (const TChecksumEntry& e : file.Entries) {
            check(e.Line > last && std::size_t(e.Line) <= lines);
            last = e.Line;
            while (bad < file.BadLines.size() && file.BadLines[bad] < e.Line)
                ++bad;
            check(bad == file.BadLines.size() || file.BadLines[bad] != e.Line);
            // An empty name comes only from a sum line that a NUL cut after its digest, as
            // md5sum reads it.
            check(e.Name.find('\0') == std::string::npos);
            check(!e.Name.empty() ||
                  (e.Syntax == TChecksumSyntax::GNU && text.find('\0') != std::string_view::npos));
            check(e.Path.ends_with(e.Name));
            check(e.Types != 0 && (e.Types & ~AllHashTypes()) == 0);
            check(allHex(e.Digest));
            // Every candidate type has a digest of this length.
            check((HashTypesOfDigestLength(e.Digest.size()) & e.Types) == e.Types);
            // Written back in its own form, in a list of that form whose name tells no type,
            // the name reads the same (an empty one cannot be written).
            if (e.Name.empty())
                continue;
            const bool sfv = e.Syntax == TChecksumSyntax::SFV;
            const std::string line = sfv ? e.Name + " " + e.Digest
                                         : (FileNameNeedsEscape(e.Name) ? "\\" : "") + e.Digest +
                                               "  " + EscapeFileName(e.Name);
            // (After a first line: a name may start with what a list's first line drops, a
            // byte-order mark.)
            const TChecksumFile again =
                ParseChecksumText("\n" + line, sfv ? "/d/x.sfv" : "/d/list");
            check(again.Entries.size() == 1 && again.Entries[0].Name == e.Name);
        }
        for (std::size_t i = 1; i < file.BadLines.size(); ++i)
            check(file.BadLines[i] > file.BadLines[i - 1]);
        // Fed in pieces of any size, the reader reads the same list.
        TChecksumReader reader(path, "/d/");
        for (std::size_t at = 0; at < text.size(); at += 1 + at % 7)
            reader.Feed(text.substr(at, 1 + at % 7));
        reader.End();
        TChecksumEntry piecewise;
        for (const TChecksumEntry& e : file.Entries)
            check(reader.Take(piecewise) && piecewise.Line == e.Line && piecewise.Name == e.Name &&
                  piecewise.Digest == e.Digest);
        check(!reader.Take(piecewise) && reader.BadLines() == file.BadLines);

        // The bookkeeping hands out each path once and keeps its counts straight.
        TChecksumVerifier verifier;
        verifier.Add(file);
        THashTypes types = 0;
        std::vector<std::string> paths;
        std::size_t handedOut = 0;
        while (verifier.NextBatch(types, paths)) {
            check(types != 0 && int(paths.size()) == verifier.Outstanding());
            handedOut += paths.size();
            for (const std::string& p : paths)
                verifier.FileSkipped(p);
            check(verifier.Outstanding() == 0);
        }
        check(handedOut <= file.Entries.size());
        check(verifier.Counts().Pending == int(file.Entries.size()));
        check(verifier.Counts().BadLines == int(file.BadLines.size()));
        (void)VerifySummaryText(verifier.Counts());

        // Reads that match nothing: an entry with costly candidates is read a second time with
        // those alone, then every entry has failed.
        TChecksumVerifier failing;
        failing.Add(file);
        const THashList nothing;
        std::size_t reads = 0;
        while (failing.NextBatch(types, paths)) {
            reads += paths.size();
            for (const std::string& p : paths)
                (void)failing.FileDone(p, nothing);
            check(failing.Outstanding() == 0);
        }
        check(reads <= 2 * file.Entries.size());
        check(failing.Unread() == 0);
        // An entry of types no library here computes (the module not beside this program) was
        // not checked, which is no failure.
        int unchecked = 0;
        for (const TChecksumEntry& e : file.Entries)
            unchecked += UnavailableHashTypes(e.Types) == e.Types;
        check(failing.Counts().Failed == int(file.Entries.size()) - unchecked);
        check(failing.Counts().Error == unchecked);
        if (file.NameMismatches > 0)
            check(file.NameType != htNone);
    }
    return 0;
}

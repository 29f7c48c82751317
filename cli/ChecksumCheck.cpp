#include "cli/ChecksumCheck.h"

#include "engine/FileNameEscape.h"
#include "pipeline/ChecksumVerifier.h"
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>

SUMORA_RESOURCESTRING(sStandardInput, "uchecksumcheck.sstandardinput", "standard input");
SUMORA_RESOURCESTRING(sBadTypedLine, "uchecksumcheck.sbadtypedline",
                      "%s: %s: improperly formatted %s checksum line");
SUMORA_RESOURCESTRING(sBadLine, "uchecksumcheck.sbadline",
                      "%s: %s: improperly formatted checksum line");
SUMORA_RESOURCESTRING(sNoFileVerified, "uchecksumcheck.snofileverified",
                      "%s: no file was verified");

namespace {

// coreutils marks a name holding a line break with a leading backslash and escapes it.
std::string shownName(const std::string& name) {
    if (name.find('\n') == std::string::npos)
        return name;
    return "\\" + EscapeFileName(name);
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int checkOne(const std::string& path, const TCheckOptions& options, std::ostream& out,
             std::ostream& err) {
    const bool standardInput = path == "-";
    const std::string listName = standardInput ? sStandardInput.Text() : path;
    TChecksumListFile list;
    int error = 0;
    if (!list.Open(standardInput ? "/dev/stdin" : path, error)) {
        err << "sumorasum: " << listName << ": " << std::strerror(error) << "\n";
        return 1;
    }
    // Only counted: a list of junk must not cost memory by its length.
    TChecksumReader reader(standardInput ? std::string() : path, list.Folder(), 0);
    reader.ForceType(options.Type);
    if (standardInput)
        reader.ListOnStandardInput();
    TChecksumVerifier verifier;

    // With -w each bad line is named where md5sum names it, between the reports of the lines
    // around it; only those after the first entry not yet reported wait, a few thousand at most.
    // Each keeps the type the list's lines were of when it was read, which cksum names.
    std::deque<std::pair<int, THashType>> badLines;
    const auto warnBadLines = [&](int beforeLine) {
        while (!badLines.empty() && badLines.front().first < beforeLine) {
            const std::string number = std::to_string(badLines.front().first);
            const THashType lineType = badLines.front().second;
            badLines.pop_front();
            out.flush();
            err << "sumorasum: "
                << (lineType != htNone ? FormatText(sBadTypedLine, {QuotedName(listName), number,
                                                                    HashTypeName(lineType)})
                                       : FormatText(sBadLine, {QuotedName(listName), number}))
                << "\n";
        }
    };
    if (options.Warn)
        reader.OnBadLine = [&](int line) {
            const std::pair<int, THashType> bad(line, reader.TypeSoFar());
            badLines.insert(
                std::upper_bound(badLines.begin(), badLines.end(), bad,
                                 [](const auto& a, const auto& b) { return a.first < b.first; }),
                bad);
        };

    int readError = 0;
    // The list is read as the check goes, a piece at a time.
    const auto more = [&](TChecksumVerifier& v) {
        const int r = list.Read(reader, 100, readError);
        TChecksumEntry entry;
        while (reader.Take(entry))
            v.Add(std::move(entry));
        // Bad lines before every entry still waiting can be named now.
        warnBadLines(v.First() < v.Count() ? v.Entry(v.First()).Line : reader.LineCount() + 1);
        return r > 0;
    };
    // Lines go out in the file's order as soon as every entry before them is decided, and are
    // forgotten then.
    int printed = 0;
    const auto print = [&](int) {
        for (; printed < verifier.Count() && verifier.Status(printed) != TVerifyStatus::Pending;
             ++printed) {
            const TVerifyResult& result = verifier.Result(printed);
            const TChecksumEntry& entry = verifier.Entry(printed);
            warnBadLines(entry.Line);
            const std::string name = shownName(entry.Name);
            switch (result.Status) {
            case TVerifyStatus::Pending:
                break;
            case TVerifyStatus::OK:
                if (options.Quiet || options.Status)
                    break;
                // The list did not tell the type, or an SFV line matched as CRC32C: say which.
                if (entry.TypeFromLength ||
                    result.Matched != THashType(std::countr_zero(entry.Types)))
                    out << name << ": OK (" << HashTypeName(result.Matched) << ")\n";
                else
                    out << name << ": OK\n";
                break;
            case TVerifyStatus::Failed:
                // Why a digest that matched is not taken (a CRC the list did not name).
                if (!result.Reason.empty()) {
                    out.flush();
                    err << "sumorasum: " << name << ": " << result.Reason << "\n";
                }
                if (!options.Status)
                    out << name << ": FAILED\n";
                break;
            case TVerifyStatus::Missing:
                if (options.IgnoreMissing)
                    break;
                [[fallthrough]];
            case TVerifyStatus::Error:
                // As md5sum, the reason is told even with --status, the name quoted as there.
                out.flush();
                err << "sumorasum: " << QuotedName(entry.Name) << ": " << result.Reason << "\n";
                if (!options.Status)
                    out << name << ": FAILED open or read\n";
                break;
            }
        }
        verifier.Release(printed);
    };
    RunVerification(verifier, print, nullptr, more);
    warnBadLines(reader.LineCount() + 1);
    out.flush();
    verifier.AddBadLines(reader.BadLineCount());
    // What was read before a read error has been checked and is reported below.
    if (readError != 0)
        err << "sumorasum: " << listName << ": " << std::strerror(readError) << "\n";
    else if (verifier.Count() == 0) {
        err << "sumorasum: " << QuotedName(listName)
            << ": no properly formatted checksum lines found\n";
        return 1;
    }

    const TVerifyCounts& counts = verifier.Counts();
    const int unread = (options.IgnoreMissing ? 0 : counts.Missing) + counts.Error;
    // As coreutils 9.1 counts it: only a file that matched was verified.
    const bool noneVerified = options.IgnoreMissing && counts.OK == 0;
    if (!options.Status) {
        if (reader.NameMismatchCount() > 0)
            err << "sumorasum: WARNING: "
                << ChecksumNameMismatchText(listName, reader.ListNameType()) << "\n";
        if (counts.BadLines > 0)
            err << "sumorasum: WARNING: "
                << plural(counts.BadLines, "line is improperly formatted",
                          "lines are improperly formatted")
                << "\n";
        if (unread > 0)
            err << "sumorasum: WARNING: "
                << plural(unread, "listed file could not be read", "listed files could not be read")
                << "\n";
        if (counts.Failed > 0)
            err << "sumorasum: WARNING: "
                << plural(counts.Failed, "computed checksum did NOT match",
                          "computed checksums did NOT match")
                << "\n";
        if (noneVerified && readError == 0)
            err << "sumorasum: " << FormatText(sNoFileVerified, {QuotedName(listName)}) << "\n";
    }
    const bool allGood = counts.Failed == 0 && unread == 0 && !noneVerified &&
                         !(options.Strict && counts.BadLines > 0);
    return readError == 0 && allGood ? 0 : 1;
}

} // namespace

std::string QuotedName(const std::string& name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || std::strchr("%+,-./:=@^_", c) != nullptr || c >= 0x80;
    });
    if (plain)
        return name;
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    const bool anyControl = std::any_of(name.begin(), name.end(), control);
    // "it's" as coreutils writes it, when nothing in it means more within double quotes.
    if (!anyControl && name.find('\'') != std::string::npos &&
        name.find_first_of("\"$`\\!") == std::string::npos)
        return "\"" + name + "\"";
    // Otherwise in single quotes, and control characters as $'\n' between them.
    std::string quoted = "'";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!control(c)) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, char(c));
            continue;
        }
        quoted += "'$'";
        for (; i < name.size() && control(static_cast<unsigned char>(name[i])); ++i) {
            const char* named = std::strchr("\aa\bb\tt\nn\vv\ff\rr", name[i]);
            if (named && name[i] != 0) {
                quoted += '\\';
                quoted += named[1];
            } else {
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o",
                              unsigned(static_cast<unsigned char>(name[i])));
                quoted += octal;
            }
        }
        --i;
        quoted += "''";
    }
    return quoted + "'";
}

int CheckChecksumFiles(const std::vector<std::string>& files, const TCheckOptions& options,
                       std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& file : files)
        status |= checkOne(file, options, out, err);
    return status;
}

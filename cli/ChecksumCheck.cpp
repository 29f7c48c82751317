#include "cli/ChecksumCheck.h"

#include "engine/FileNameEscape.h"
#include "pipeline/ChecksumVerifier.h"

#include <cstring>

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

int checkOne(const std::string& path, bool quiet, std::ostream& out, std::ostream& err) {
    TChecksumListFile list;
    int error = 0;
    if (!list.Open(path, error)) {
        err << "sumorasum: " << path << ": " << std::strerror(error) << "\n";
        return 1;
    }
    // Only counted: a list of junk must not cost memory by its length.
    TChecksumReader reader(path, list.Folder(), 0);
    TChecksumVerifier verifier;
    int readError = 0;
    // The list is read as the check goes, a piece at a time.
    const auto more = [&](TChecksumVerifier& v) {
        const int r = list.Read(reader, 100, readError);
        TChecksumEntry entry;
        while (reader.Take(entry))
            v.Add(std::move(entry));
        return r > 0;
    };
    // Lines go out in the file's order as soon as every entry before them is decided, and are
    // forgotten then.
    int printed = 0;
    const auto print = [&](int) {
        for (; printed < verifier.Count() &&
               verifier.Result(printed).Status != TVerifyStatus::Pending;
             ++printed) {
            const TVerifyResult& result = verifier.Result(printed);
            const std::string name = shownName(verifier.Entry(printed).Name);
            switch (result.Status) {
            case TVerifyStatus::Pending:
                break;
            case TVerifyStatus::OK:
                if (quiet)
                    break;
                // The list did not tell the type: say which one matched.
                if (verifier.Entry(printed).TypeFromLength)
                    out << name << ": OK (" << HashTypeName(result.Matched) << ")\n";
                else
                    out << name << ": OK\n";
                break;
            case TVerifyStatus::Failed:
                out << name << ": FAILED\n";
                break;
            case TVerifyStatus::Missing:
            case TVerifyStatus::Error:
                out.flush();
                err << "sumorasum: " << name << ": " << result.Reason << "\n";
                out << name << ": FAILED open or read\n";
                break;
            }
        }
        verifier.Release(printed);
    };
    RunVerification(verifier, print, nullptr, more);
    out.flush();
    verifier.AddBadLines(reader.BadLineCount());
    // What was read before a read error has been checked and is reported below.
    if (readError != 0)
        err << "sumorasum: " << path << ": " << std::strerror(readError) << "\n";
    else if (verifier.Count() == 0) {
        err << "sumorasum: " << path << ": no properly formatted checksum lines found\n";
        return 1;
    }

    const TVerifyCounts& counts = verifier.Counts();
    const int unread = counts.Missing + counts.Error;
    if (reader.NameMismatchCount() > 0)
        err << "sumorasum: WARNING: " << ChecksumNameMismatchText(path, reader.ListNameType())
            << "\n";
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
    return readError == 0 && counts.OK == verifier.Count() ? 0 : 1;
}

} // namespace

int CheckChecksumFiles(const std::vector<std::string>& files, bool quiet, std::ostream& out,
                       std::ostream& err) {
    int status = 0;
    for (const std::string& file : files)
        status |= checkOne(file, quiet, out, err);
    return status;
}

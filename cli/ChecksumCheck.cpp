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
    TChecksumFile file;
    int error = 0;
    if (!LoadChecksumFile(path, file, error)) {
        err << "sumorasum: " << path << ": " << std::strerror(error) << "\n";
        return 1;
    }
    if (file.Entries.empty()) {
        err << "sumorasum: " << path << ": no properly formatted checksum lines found\n";
        return 1;
    }
    TChecksumVerifier verifier;
    verifier.Add(file);
    // Lines go out in the file's order as soon as every entry before them is decided.
    int printed = 0;
    const auto print = [&](int) {
        for (; printed < verifier.Count(); ++printed) {
            const TVerifyResult& result = verifier.Result(printed);
            const std::string name = shownName(verifier.Entry(printed).Name);
            switch (result.Status) {
            case TVerifyStatus::Pending:
                return;
            case TVerifyStatus::OK:
                if (!quiet)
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
    };
    RunVerification(verifier, print);
    out.flush();

    const TVerifyCounts& counts = verifier.Counts();
    const int unread = counts.Missing + counts.Error;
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
    return counts.OK == verifier.Count() ? 0 : 1;
}

} // namespace

int CheckChecksumFiles(const std::vector<std::string>& files, bool quiet, std::ostream& out,
                       std::ostream& err) {
    int status = 0;
    for (const std::string& file : files)
        status |= checkOne(file, quiet, out, err);
    return status;
}

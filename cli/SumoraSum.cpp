#include "SumoraSum.h"

#include "SumoraBuild.h"
#include "uSumora.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 262144;

const char* const kUsage =
    "Usage: sumorasum [-a TYPES] PATH...\n"
    "Print the digests of each file, one line per file and hash type:\n"
    "  NAME (PATH) = DIGEST\n"
    "\n"
    "  -a, --algorithms TYPES  comma-separated hash types, or 'all' (the default):\n"
    "                          CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was hashed, 1 when a path could not be hashed,\n"
    "2 on a usage error.\n";

std::string validNames() { return HashTypesToText(AllHashTypes()) + ",all"; }

// Parses a TYPES list; on an unknown name, names it in error and returns false.
bool parseTypes(const std::string& text, THashTypes& types, std::string& error) {
    std::vector<std::string> pieces;
    SplitText(text, ",", pieces);
    types = 0;
    for (const std::string& piece : pieces) {
        if (piece == "all") {
            types |= AllHashTypes();
            continue;
        }
        THashType t = HashTypeFromName(piece);
        if (t == htNone) {
            error = "unknown hash type '" + piece + "'; valid names: " + validNames();
            return false;
        }
        types |= HashTypeBit(t);
    }
    if (types == 0) {
        error = "no hash type given; valid names: " + validNames();
        return false;
    }
    return true;
}

// Hashes one file in a single read pass; on failure returns the reason.
bool hashFile(const std::string& path, TSumoraList& set, THashTypes types, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(kBufferSize);
    set.Init(types);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        set.Update(buffer.data(), std::uint32_t(n));
    }
    ::close(fd);
    set.Final();
    return true;
}

} // namespace

int SumoraSumMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    THashTypes types = AllHashTypes();
    std::vector<std::string> paths;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            paths.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "-h" || a == "--help") {
            out << kUsage;
            return 0;
        } else if (a == "-V" || a == "--version") {
            out << "sumorasum " SUMORA_VERSION_STRING " (" SUMORA_RELEASE_DATE ")\n";
            return 0;
        } else if (a == "-a" || a == "--algorithms" || a.rfind("--algorithms=", 0) == 0 ||
                   (a.rfind("-a", 0) == 0 && a.size() > 2)) {
            std::string value;
            if (a == "-a" || a == "--algorithms") {
                if (i + 1 >= args.size()) {
                    err << "sumorasum: " << a << " needs a list of hash types; valid names: "
                        << validNames() << "\n";
                    return 2;
                }
                value = args[++i];
            } else {
                value = a.substr(a[1] == '-' ? std::strlen("--algorithms=") : 2);
            }
            std::string error;
            if (!parseTypes(value, types, error)) {
                err << "sumorasum: " << error << "\n";
                return 2;
            }
        } else {
            err << "sumorasum: unknown option '" << a << "'\n" << kUsage;
            return 2;
        }
    }
    if (paths.empty()) {
        err << "sumorasum: no path given\n" << kUsage;
        return 2;
    }

    TSumoraList set;
    int status = 0;
    for (const std::string& path : paths) {
        std::string reason;
        bool ok = false;
        try {
            ok = hashFile(path, set, types, reason);
        } catch (const EError& e) {
            reason = std::string("[") + e.ClassName() + "] " + e.what();
        }
        if (!ok) {
            out.flush();
            err << "sumorasum: " << path << ": " << reason << "\n";
            status = 1;
            continue;
        }
        THashList digests;
        set.GetDigests(digests);
        for (THashType t = htFirst; t <= htLast; ++t)
            if (digests.Has(t))
                out << HashTypeName(t) << " (" << path << ") = " << digests.GetHash(t) << "\n";
        out.flush();
    }
    return status;
}

#include "cli/ListUpdate.h"

#include "cli/SumoraSum.h"
#include "engine/FileNameEscape.h"
#include "engine/HashResults.h"
#include "export/ChecksumFile.h"
#include "export/VerificationWriter.h"
#include "pipeline/FolderExpansion.h"
#include "texts/ResourceStrings.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

SUMORA_RESOURCESTRING(sAddedOne, "ulistupdate.saddedone", "%s: 1 file added");
SUMORA_RESOURCESTRING(sAdded, "ulistupdate.sadded", "%s: %d files added");
SUMORA_RESOURCESTRING(sNotRegular, "ulistupdate.snotregular",
                      "%s: not a regular file; it was left as it was");
SUMORA_RESOURCESTRING(sReadOnly, "ulistupdate.sreadonly",
                      "%s: the list is read-only; it was left as it was");
SUMORA_RESOURCESTRING(sListOutside, "ulistupdate.slistoutside",
                      "%s: the list leads out of its folder; it was left as it was");
SUMORA_RESOURCESTRING(sOutsideTree, "ulistupdate.soutsidetree",
                      "%s: not below the list's folder %s; nothing was added");
SUMORA_RESOURCESTRING(sUnknownType, "ulistupdate.sunknowntype",
                      "%s: the list does not tell its hash type; name it with -a");
SUMORA_RESOURCESTRING(sOneType, "ulistupdate.sonetype",
                      "%s: the list's lines hold one hash type each; name one with -a");
SUMORA_RESOURCESTRING(sNotWritten, "ulistupdate.snotwritten", "%s: %s; it was left as it was");
SUMORA_RESOURCESTRING(sSfvName, "ulistupdate.ssfvname",
                      "%s: an SFV line cannot hold a line break; not added");

namespace {

namespace fs = std::filesystem;

// Absolute, with "." and "dir/.." gone and no trailing '/', so that two spellings of a path
// meet.
std::string normalPath(const std::string& path) {
    std::error_code ec;
    std::string s = fs::absolute(fs::path(path), ec).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool below(const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.starts_with(prefix);
}

// How the list writes its lines, learnt from its first lines.
struct TLayout {
    TChecksumSyntax Syntax = TChecksumSyntax::BSD;
    THashTypes Types = 0;
    std::string Ending = "\n";
    std::map<THashType, bool> Upper; // the letter case each type's digests are written in
};

// Each type's digests keep the letter case the list wrote them in.
void learnCase(TLayout& layout, const TChecksumEntry& entry) {
    if (std::popcount(entry.Types) != 1)
        return;
    const THashType t = THashType(std::countr_zero(entry.Types));
    if (layout.Upper.count(t))
        return;
    for (char c : entry.Digest)
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
            layout.Upper[t] = c <= 'F';
            return;
        }
}

std::string line(const TLayout& layout, const std::string& name, const THashList& hashes) {
    const auto digest = [&](THashType t) {
        const auto upper = layout.Upper.find(t);
        const std::string text = hashes.GetHash(t);
        return upper == layout.Upper.end() ? text : ApplyHashCase(text, upper->second);
    };
    const bool escape = FileNameNeedsEscape(name);
    const std::string mark = escape ? "\\" : "";
    const std::string written = escape ? EscapeFileName(name) : name;
    std::string text;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(layout.Types, t))
            continue;
        switch (layout.Syntax) {
        case TChecksumSyntax::BSD:
            text += mark + HashTypeName(t) + " (" + written + ") = " + digest(t) + layout.Ending;
            break;
        case TChecksumSyntax::GNU:
            text += mark + digest(t) + "  " + written + layout.Ending;
            break;
        case TChecksumSyntax::SFV:
            text += name + " " + digest(t) + layout.Ending;
            break;
        }
    }
    return text;
}

class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    const int Fd;
};

bool readAll(int fd, std::string& content, int& error) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0)
            return true;
        content.append(buffer, std::size_t(n));
    }
}

} // namespace

int UpdateChecksumList(const TListUpdate& job, std::ostream& err) {
    // A file-size limit must fail the append, which is then undone, not end the program
    // half-way through a line.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto fail = [&err](const std::string& text) {
        err << "sumorasum: " << text << "\n";
        return 1;
    };
    const std::string& shown = job.List;
    const std::string list = normalPath(job.List);
    const std::string folder = list.substr(0, list.rfind('/'));
    const std::string prefix = folder + "/";

    // The paths are checked before anything is read or written.
    std::vector<std::string> roots;
    for (const std::string& path : job.Paths) {
        const std::string root = normalPath(path);
        if (root != folder && !below(root, prefix))
            return fail(FormatText(sOutsideTree, {path, folder.empty() ? "/" : folder}));
        roots.push_back(root);
    }
    if (roots.empty())
        roots.push_back(folder.empty() ? "/" : folder);

    // Opened for writing now, so a list that cannot be written is known before any file is
    // hashed, and the file appended to is the one that was read. O_NONBLOCK: a FIFO must not
    // hold the command up.
    const TFd file(::open(list.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Fd < 0)
        return fail(shown + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(file.Fd, &st) != 0)
        return fail(shown + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(FormatText(sNotRegular, {shown}));
    // Kept as it is even by the superuser, who could write it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return fail(FormatText(sReadOnly, {shown}));
    const std::string real = realPath(list), realFolder = realPath(folder.empty() ? "/" : folder);
    if (real.empty() || realFolder.empty() ||
        !below(real, realFolder == "/" ? realFolder : realFolder + "/"))
        return fail(FormatText(sListOutside, {shown}));
    std::string content;
    int error = 0;
    if (!readAll(file.Fd, content, error))
        return fail(shown + ": " + std::strerror(error));

    TChecksumReader reader(list, prefix);
    reader.Feed(content);
    reader.End();
    std::set<std::string> listed;
    TLayout layout;
    bool first = true;
    bool typeKnown = false;
    TChecksumEntry entry;
    while (reader.Take(entry)) {
        listed.insert(normalPath(entry.Path));
        learnCase(layout, entry);
        if (first) {
            layout.Syntax = entry.Syntax;
            layout.Types = entry.Types;
            typeKnown = std::popcount(entry.Types) == 1;
            first = false;
        } else if (layout.Syntax == TChecksumSyntax::BSD && entry.Syntax == TChecksumSyntax::BSD) {
            layout.Types |= entry.Types; // a tag list adds every type it holds
        }
    }
    if (first) {
        // An empty list: its name may tell its form.
        const std::string name = list.substr(list.rfind('/') + 1);
        if (name.size() > 4 && ApplyHashCase(name.substr(name.size() - 4), false) == ".sfv") {
            layout.Syntax = TChecksumSyntax::SFV;
            layout.Types = HashTypeBit(htCRC32);
        } else if (reader.ListNameType() != htNone) {
            layout.Syntax = TChecksumSyntax::GNU;
            layout.Types = HashTypeBit(reader.ListNameType());
        }
        typeKnown = layout.Types != 0;
    }
    if (job.Types != 0) {
        if (layout.Syntax != TChecksumSyntax::BSD && std::popcount(job.Types) != 1)
            return fail(FormatText(sOneType, {shown}));
        layout.Types = job.Types;
    } else if (!typeKnown) {
        return fail(FormatText(sUnknownType, {shown}));
    }
    const std::size_t lf = content.find('\n');
    if (lf != std::string::npos && lf > 0 && content[lf - 1] == '\r')
        layout.Ending = "\r\n";

    // The files not listed yet, in the order a search finds them; never the list itself.
    int status = 0;
    std::vector<std::string> files;
    std::set<std::string> seen;
    const TPathCallback push = [&](const std::string& found) {
        const std::string path = normalPath(found);
        struct stat fst {};
        if (listed.count(path) || !seen.insert(path).second ||
            (::stat(path.c_str(), &fst) == 0 && fst.st_dev == st.st_dev && fst.st_ino == st.st_ino))
            return;
        files.push_back(path);
    };
    const TFolderErrorCallback folderError = [&](const std::string& path, int code) {
        status = fail(path + ": " + std::strerror(code));
    };
    for (const std::string& root : roots) {
        int code = 0;
        if (QueuePath(root, push, folderError, &code) == TPathKind::None)
            status = fail(root + ": " + std::strerror(code));
    }

    std::string text;
    int added = 0;
    status |= HashFiles(
        files, layout.Types, job.Threads,
        [&](const THashFile& hashed) {
            const std::string name = hashed.FileName.substr(prefix.size());
            if (layout.Syntax == TChecksumSyntax::SFV &&
                name.find_first_of("\r\n") != std::string::npos) {
                status = fail(FormatText(sSfvName, {hashed.FileName}));
                return;
            }
            text += line(layout, name, hashed.Hashes);
            ++added;
        },
        err);
    if (!text.empty() && !content.empty() && content.back() != '\n')
        text.insert(0, layout.Ending);
    if (!text.empty() && !AppendToListFile(file.Fd, (long long)content.size(), text, error))
        return fail(FormatText(sNotWritten, {shown, std::strerror(error)}));
    err << "sumorasum: "
        << (added == 1 ? FormatText(sAddedOne, {shown})
                       : FormatText(sAdded, {shown, std::to_string(added)}))
        << "\n";
    return status;
}

#include "pipeline/ListUpdater.h"

#include "engine/FileNameEscape.h"
#include "engine/HashResults.h"
#include "export/ChecksumFile.h"
#include "export/SidecarList.h"
#include "export/VerificationWriter.h"
#include "texts/ResourceStrings.h"
#include "texts/SystemErrors.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SUMORA_RESOURCESTRING(sAddedOne, "ulistupdate.saddedone", "%s: 1 file added");
SUMORA_RESOURCESTRING(sAdded, "ulistupdate.sadded", "%s: %d files added");
SUMORA_RESOURCESTRING(sNotRegular, "ulistupdate.snotregular",
                      "%s: not a regular file; it was left as it was");
SUMORA_RESOURCESTRING(sOneFilesList, "ulistupdate.sonefileslist",
                      "%s is the list of %s alone; it was left as it was");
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
SUMORA_RESOURCESTRING(sOtherType, "ulistupdate.sothertype",
                      "%s holds %s digests; -a must name that type, or none");
SUMORA_RESOURCESTRING(sBusy, "ulistupdate.sbusy",
                      "%s is being updated by another program; try again when it is done");
SUMORA_RESOURCESTRING(sNotWritten, "ulistupdate.snotwritten", "%s: %s; it was left as it was");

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

} // namespace

void TListUpdater::TPathSet::Add(std::string_view path) {
    if (path.size() <= TStringBlocks::kMaxSize) // longer than any line a list may hold
        Refs.push_back(Paths.Add(path));
}

void TListUpdater::TPathSet::Seal() {
    const auto less = [this](auto a, auto b) { return Paths.At(a) < Paths.At(b); };
    std::sort(Refs.begin(), Refs.end(), less);
    Refs.erase(std::unique(Refs.begin(), Refs.end(),
                           [this](auto a, auto b) { return Paths.At(a) == Paths.At(b); }),
               Refs.end());
    Refs.shrink_to_fit();
}

bool TListUpdater::TPathSet::Has(std::string_view path) const {
    const auto at =
        std::lower_bound(Refs.begin(), Refs.end(), path,
                         [this](auto ref, std::string_view p) { return Paths.At(ref) < p; });
    return at != Refs.end() && Paths.At(*at) == path;
}

std::string_view TListUpdater::ListedKey(std::string_view path) const {
    return path.size() > Prefix.size() && path.starts_with(Prefix) ? path.substr(Prefix.size())
                                                                   : path;
}

TListUpdater::~TListUpdater() {
    if (Fd >= 0)
        ::close(Fd);
}

bool TListUpdater::Fail(std::string text) {
    Trouble = std::move(text);
    return false;
}

bool TListUpdater::Open(const std::string& list, const std::vector<std::string>& paths,
                        THashTypes types, TLock lock) {
    ShownName = list;
    List = normalPath(list);
    Folder = List.substr(0, List.rfind('/'));
    Prefix = Folder + "/";
    const std::string top = Folder.empty() ? "/" : Folder;

    // A list named after a file beside it (x.iso.md5 beside x.iso) speaks for that file alone:
    // the folder's other files are not its business.
    if (const std::size_t dot = List.rfind('.'); dot != std::string::npos && dot > Prefix.size()) {
        const std::string stem = List.substr(0, dot);
        struct stat named {};
        if (::lstat(stem.c_str(), &named) == 0)
            return Fail(FormatText(sOneFilesList, {ShownName, stem.substr(Prefix.size())}));
    }

    // The paths are checked before anything is read or written.
    for (const std::string& path : paths) {
        const std::string root = normalPath(path);
        if (root != Folder && !below(root, Prefix))
            return Fail(FormatText(sOutsideTree, {path, top}));
        Roots.push_back(root);
    }
    if (Roots.empty())
        Roots.push_back(top);

    // Opened for writing now, so a list that cannot be written is known before any file is
    // hashed, and the file appended to is the one that was read. O_NONBLOCK: a FIFO must not
    // hold the caller up.
    Fd = ::open(List.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0)
        return Fail(ShownName + ": " + SystemErrorText(errno));
    struct stat st {};
    if (::fstat(Fd, &st) != 0)
        return Fail(ShownName + ": " + SystemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(FormatText(sNotRegular, {ShownName}));
    // Kept as it is even by the superuser, who could write it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Fail(FormatText(sReadOnly, {ShownName}));
    // Taken before the list is read: a second update then reads what the first appended.
    if (lock != TLock::None && ::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || lock == TLock::Try)
            return Fail(errno == EWOULDBLOCK ? FormatText(sBusy, {ShownName})
                                             : ShownName + ": " + SystemErrorText(errno));
        if (OnLockWait)
            OnLockWait();
        while (::flock(Fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return Fail(ShownName + ": " + SystemErrorText(errno));
    }
    Device = st.st_dev;
    Inode = st.st_ino;
    const std::string real = realPath(List), realFolder = realPath(top);
    if (real.empty() || realFolder.empty() ||
        !below(real, realFolder == "/" ? realFolder : realFolder + "/"))
        return Fail(FormatText(sListOutside, {ShownName}));
    // Read and parsed a piece at a time: only the paths are kept.
    TChecksumReader reader(List, Prefix);
    bool first = true;
    bool typeKnown = false;
    bool endingKnown = false;
    char last = '\n';
    TChecksumEntry entry;
    const auto take = [&] {
        while (reader.Take(entry)) {
            Listed.Add(ListedKey(normalPath(entry.Path)));
            // Each type's digests keep the letter case the list wrote them in.
            if (std::popcount(entry.Types) == 1) {
                const THashType t = THashType(std::countr_zero(entry.Types));
                for (char c : entry.Digest)
                    if (!Layout.Upper.count(t) &&
                        ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
                        Layout.Upper[t] = c <= 'F';
            }
            if (first) {
                Layout.Syntax = entry.Syntax;
                Layout.Types = entry.Types;
                // Eight digits in SFV may be rhash's CRC32C as well, but SFV means CRC32
                // unless -a says otherwise.
                if (entry.Syntax == TChecksumSyntax::SFV && HasHashType(entry.Types, htCRC32) &&
                    !entry.TypeFromLength && types == 0)
                    Layout.Types = HashTypeBit(htCRC32);
                typeKnown = std::popcount(Layout.Types) == 1;
                first = false;
            } else if (Layout.Syntax == TChecksumSyntax::BSD &&
                       entry.Syntax == TChecksumSyntax::BSD) {
                Layout.Types |= entry.Types; // a tag list adds every type it holds
            }
        }
    };
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(Fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(ShownName + ": " + SystemErrorText(errno));
        if (n == 0)
            break;
        const std::string_view piece(buffer.data(), std::size_t(n));
        // The first line's ending is the list's; its CR may end the piece before.
        if (!endingKnown) {
            if (const std::size_t lf = piece.find('\n'); lf != std::string_view::npos) {
                if ((lf > 0 ? piece[lf - 1] : last) == '\r')
                    Layout.Ending = "\r\n";
                endingKnown = true;
            }
        }
        Size += n;
        last = piece.back();
        reader.Feed(piece);
        take();
    }
    EndsInLine = last == '\n';
    reader.End();
    take();
    Layout.OneSpace = reader.OneSpaceSumLines();
    Listed.Seal();
    if (first) {
        // An empty list: its name may tell its form.
        const std::string name = List.substr(List.rfind('/') + 1);
        if (name.size() > 4 && ApplyHashCase(name.substr(name.size() - 4), false) == ".sfv") {
            Layout.Syntax = TChecksumSyntax::SFV;
            Layout.Types = HashTypeBit(htCRC32);
        } else if (reader.ListNameType() != htNone) {
            Layout.Syntax = TChecksumSyntax::GNU;
            Layout.Types = HashTypeBit(reader.ListNameType());
        }
        typeKnown = Layout.Types != 0;
    }
    if (types != 0) {
        if (Layout.Syntax != TChecksumSyntax::BSD && std::popcount(types) != 1)
            return Fail(FormatText(sOneType, {ShownName}));
        // md5sum -c passes over a line of another type as improperly formatted, so the file
        // it names would never be checked: an untagged list takes only its own type's lines.
        if (Layout.Syntax != TChecksumSyntax::BSD && Layout.Types != 0 &&
            (types & ~Layout.Types) != 0)
            return Fail(FormatText(sOtherType, {ShownName, HashTypesToText(Layout.Types, " or ")}));
        Layout.Types = types;
    } else if (!typeKnown) {
        return Fail(FormatText(sUnknownType, {ShownName}));
    }
    return true;
}

void TListUpdater::FindNew(const TFolderErrorCallback& folderError,
                           const std::atomic<bool>* cancel) {
    Found.clear();
    std::set<std::string> seen;
    const TPathCallback push = [&](const std::string& found) {
        const std::string path = normalPath(found);
        struct stat st {};
        // Another checksum list of the folder is no file this one would want.
        if (Listed.Has(ListedKey(path)) || IsChecksumListName(path) || !seen.insert(path).second ||
            (::stat(path.c_str(), &st) == 0 && st.st_dev == Device && st.st_ino == Inode))
            return;
        Found.push_back(path);
    };
    for (const std::string& root : Roots) {
        if (cancel && cancel->load())
            return;
        int code = 0;
        if (QueuePath(root, push, folderError, &code, cancel) == TPathKind::None && folderError)
            folderError(root, code);
    }
}

bool TListUpdater::Add(const THashFile& hashed) {
    const std::string name = hashed.FileName.starts_with(Prefix)
                                 ? hashed.FileName.substr(Prefix.size())
                                 : RelativePath(hashed.FileName, Folder.empty() ? "/" : Folder);
    const TChecksumSyntax syntax = Layout.Syntax;
    if (syntax == TChecksumSyntax::SFV)
        if (std::string fault = SfvNameFault(name, hashed.FileName); !fault.empty())
            return Fail(std::move(fault));
    const auto digest = [&](THashType t) {
        const auto upper = Layout.Upper.find(t);
        const std::string text = hashed.Hashes.GetHash(t);
        return upper == Layout.Upper.end() ? text : ApplyHashCase(text, upper->second);
    };
    const bool escape = FileNameNeedsEscape(name);
    const std::string mark = escape ? "\\" : "";
    const std::string written = escape ? EscapeFileName(name) : name;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(Layout.Types, t))
            continue;
        switch (syntax) {
        case TChecksumSyntax::BSD:
            Text += mark + HashTypeName(t) + " (" + written + ") = " + digest(t) + Layout.Ending;
            break;
        case TChecksumSyntax::GNU:
            Text += mark + digest(t) + (Layout.OneSpace ? " " : "  ") + written + Layout.Ending;
            break;
        case TChecksumSyntax::SFV:
            Text += name + " " + digest(t) + Layout.Ending;
            break;
        }
    }
    ++AddedFiles;
    return true;
}

bool TListUpdater::Write() {
    if (Text.empty())
        return true;
    // A file-size limit must fail the append, which is then undone, not end the program
    // half-way through a line.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!EndsInLine)
        Text.insert(0, Layout.Ending);
    int error = 0;
    if (!AppendToListFile(Fd, Size, Text, error))
        return Fail(FormatText(sNotWritten, {ShownName, SystemErrorText(error)}));
    Size += (long long)Text.size();
    EndsInLine = true;
    Text.clear();
    return true;
}

std::string TListUpdater::AddedText() const {
    return AddedFiles == 1 ? FormatText(sAddedOne, {ShownName})
                           : FormatText(sAdded, {ShownName, std::to_string(AddedFiles)});
}

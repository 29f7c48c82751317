#include "export/SidecarList.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TSidecarFinder::TList {
    bool Usable = false;
    // Entries by the path they name.
    std::unordered_multimap<std::string, TChecksumEntry> ByPath;
};

struct TSidecarFinder::TFolder {
    std::string Path;               // with its '/'
    std::vector<std::string> Lists; // the names that are lists, sorted
    // Lists named after no file of the folder, read for each of its files.
    std::vector<const std::string*> Shared;
    std::unordered_map<std::string, TList> Read;
};

namespace {

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The list's bytes, or false when it is no regular file, is larger than the cap or cannot be
// read. stat before open: opening a FIFO, even without waiting, tells its writer a reader came.
// The whole file when it holds at most cap bytes; with prefix, its first cap bytes up to the
// last line break among them when it holds more.
bool readCapped(const std::string& path, std::string& text,
                std::int64_t cap = TSidecarFinder::MaxListBytes, bool prefix = false) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_size > cap && !prefix))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The name may have been replaced between stat and open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    text.resize(std::size_t(cap) + 1);
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0)
                return false;
            break;
        }
        got += std::size_t(n);
        if (got == text.size()) { // past the cap (or grown past it since stat)
            ::close(fd);
            if (!prefix)
                return false;
            text.resize(text.rfind('\n', std::size_t(cap)) + 1); // npos + 1: nothing
            return true;
        }
    }
    text.resize(got);
    return true;
}

} // namespace

bool IsChecksumListName(std::string_view path) {
    return endsWithNoCase(path, ".sfv") || HashTypeFromChecksumFileName(path) != htNone;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadsAsChecksumList(const std::string& path) {
    std::string text;
    // Its first lines tell: a list of any size is opened as before (the verification window
    // reports any bad lines), a file with no checksum line among them is none.
    constexpr std::int64_t kSniffed = 64 * 1024;
    if (!readCapped(path, text, kSniffed, true))
        return false;
    return !ParseChecksumText(text, path).Entries.empty();
}

TSidecarFinder::TSidecarFinder() = default;
TSidecarFinder::~TSidecarFinder() = default;

void TSidecarFinder::Forget() {
    Folders.clear();
}

std::string TSidecarFinder::FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const std::string& TSidecarFinder::TListing::Folder() const {
    return Found->Path;
}

void TSidecarFinder::Adopt(TListing listing) {
    std::shared_ptr<TFolder>& slot = Folders[listing.Found->Path];
    if (slot)
        return;
    slot = std::move(listing.Found);
    ++ListingCount;
}

TSidecarFinder::TFolder& TSidecarFinder::Folder(const std::string& folder) {
    std::shared_ptr<TFolder>& slot = Folders[folder];
    if (!slot) {
        slot = ListFolder(folder).Found;
        ++ListingCount;
    }
    return *slot;
}

TSidecarFinder::TListing TSidecarFinder::ListFolder(const std::string& folder) {
    TListing listing;
    listing.Found = std::make_shared<TFolder>();
    TFolder* const slot = listing.Found.get();
    slot->Path = folder;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return listing;
    // Only the lists are kept: a folder of a million files costs no more than its lists.
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != ".." && IsChecksumListName(name))
            slot->Lists.emplace_back(name);
    }
    std::sort(slot->Lists.begin(), slot->Lists.end());
    // A list named after another entry of the folder ("y.iso.md5" beside "y.iso") speaks for
    // that file alone, so a folder of thousands of files with a list each costs one list per
    // file.
    for (const std::string& name : slot->Lists) {
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? std::string() : name.substr(0, dot);
        struct stat st {};
        const bool namesEntry =
            !stem.empty() && stem != "." && stem != ".." &&
            ::fstatat(::dirfd(dir), stem.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!namesEntry && slot->Shared.size() < MaxFolderLists)
            slot->Shared.push_back(&name);
    }
    ::closedir(dir);
    return listing;
}

const TSidecarFinder::TList& TSidecarFinder::List(TFolder& folder, const std::string& name) {
    auto [it, added] = folder.Read.try_emplace(name);
    TList& list = it->second;
    if (!added)
        return list;
    const std::string path = folder.Path + name;
    std::string text;
    if (!readCapped(path, text))
        return list;
    TChecksumFile file = ParseChecksumText(text, path);
    if (!file.BadLines.empty() || file.Entries.empty())
        return list;
    list.Usable = true;
    for (TChecksumEntry& entry : file.Entries) {
        // "./x.iso" names x.iso, as sha256sum -c opens it.
        std::string_view name = entry.Name;
        while (name.starts_with("./"))
            name.remove_prefix(2);
        std::string key = name.starts_with('/') || name.size() == entry.Name.size()
                              ? entry.Path
                              : folder.Path + std::string(name);
        list.ByPath.emplace(std::move(key), std::move(entry));
    }
    return list;
}

std::vector<TSidecarDigest> TSidecarFinder::Find(const std::string& path) {
    std::vector<TSidecarDigest> found;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return found;
    const std::string base = path.substr(slash + 1);
    TFolder& folder = Folder(FolderOf(path));

    // Lists named after this file first, then the folder's.
    std::vector<const std::string*> lists;
    const std::string prefix = base + ".";
    for (auto it = std::lower_bound(folder.Lists.begin(), folder.Lists.end(), prefix);
         it != folder.Lists.end() && it->starts_with(prefix); ++it)
        lists.push_back(&*it);
    for (const std::string* name : folder.Shared)
        if (std::find(lists.begin(), lists.end(), name) == lists.end())
            lists.push_back(name);
    for (const std::string* name : lists) {
        if (*name == base)
            continue;
        const TList& list = List(folder, *name);
        if (!list.Usable)
            continue;
        auto [from, to] = list.ByPath.equal_range(path);
        for (auto it = from; it != to; ++it)
            found.push_back({folder.Path + *name, it->second.Digest, it->second.Types});
    }
    return found;
}

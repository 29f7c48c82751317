#include "pipeline/FolderExpansion.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The names of one folder, packed: they must all be read before the first can be pushed in
// byte order, and a folder may hold millions. Each name costs its bytes plus 17, in blocks
// that never move, where a string object each cost 40 and a heap block for a long name.
class TListing {
public:
    void Add(std::string_view name, bool isFolder) {
        // d_name holds at most 255 bytes: its length fits the byte before it.
        const std::size_t size = std::min<std::size_t>(name.size(), 255);
        if (Blocks.empty() || Used + size + 1 > kBlock) {
            Blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            Used = 0;
        }
        char* at = Blocks.back().get() + Used;
        at[0] = char(std::uint8_t(size));
        std::memcpy(at + 1, name.data(), size);
        const std::uint64_t offset = (Blocks.size() - 1) * kBlock + Used;
        Used += size + 1;
        Entries.push_back({keyOf(name), offset << 1 | (isFolder ? 1 : 0)});
    }

    void Sort() {
        std::sort(Entries.begin(), Entries.end(), [this](const TEntry& a, const TEntry& b) {
            return a.Key != b.Key ? a.Key < b.Key : NameAt(a.Ref) < NameAt(b.Ref);
        });
    }

    std::size_t Size() const { return Entries.size(); }
    std::string_view Name(std::size_t i) const { return NameAt(Entries[i].Ref); }
    bool IsFolder(std::size_t i) const { return (Entries[i].Ref & 1) != 0; }

private:
    static constexpr std::size_t kBlock = 1u << 16;

    // The first eight bytes, the first in the highest: most names differ there, and the
    // sort then compares two numbers instead of reaching into the blocks. Names hold no NUL,
    // so a shorter name's zeros order it before a longer one that starts the same.
    static std::uint64_t keyOf(std::string_view name) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < 8; ++i)
            key = key << 8 | (i < name.size() ? std::uint8_t(name[i]) : 0u);
        return key;
    }

    std::string_view NameAt(std::uint64_t ref) const {
        const std::uint64_t offset = ref >> 1;
        const char* at = Blocks[offset / kBlock].get() + offset % kBlock;
        return {at + 1, std::size_t(std::uint8_t(at[0]))};
    }

    struct TEntry {
        std::uint64_t Key;
        std::uint64_t Ref; // the name's offset in the blocks, shifted left; bit 0: a folder
    };
    std::vector<TEntry> Entries;
    std::vector<std::unique_ptr<char[]>> Blocks;
    std::size_t Used = 0; // bytes taken in the last block
};

class TFolderSearch {
public:
    TFolderSearch(const TPathCallback& push, const TFolderErrorCallback& onError,
                  const std::atomic<bool>* cancel)
        : Push(push), OnError(onError), Cancel(cancel) {}

    void Search(const std::string& folder) {
        if (Cancelled())
            return;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            Fail(folder, errno);
            return;
        }
        struct stat self {};
        if (::fstat(::dirfd(dir), &self) != 0 ||
            !Entered.emplace(self.st_dev, self.st_ino).second) {
            ::closedir(dir);
            return;
        }
        TListing listing;
        for (;;) {
            if (Cancelled()) {
                ::closedir(dir);
                return;
            }
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                if (errno != 0)
                    Fail(folder, errno);
                break;
            }
            const std::string_view name = e->d_name;
            if (name == "." || name == "..")
                continue;
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st {};
                isFolder = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            listing.Add(name, isFolder);
        }
        ::closedir(dir);
        // Byte order, as `ls` in the C locale, so two runs over one tree queue the same list
        // whatever order the file system lists it in.
        listing.Sort();

        const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
        std::string path = prefix;
        for (std::size_t i = 0; i < listing.Size(); ++i) {
            if (listing.IsFolder(i) || Cancelled())
                continue;
            path.resize(prefix.size());
            path += listing.Name(i);
            Push(path);
        }
        for (std::size_t i = 0; i < listing.Size(); ++i)
            if (listing.IsFolder(i) && listing.Name(i).front() != '.')
                Search(prefix + std::string(listing.Name(i)));
    }

private:
    bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }

    void Fail(const std::string& folder, int error) {
        if (OnError)
            OnError(folder, error);
    }

    const TPathCallback& Push;
    const TFolderErrorCallback& OnError;
    const std::atomic<bool>* Cancel;
    std::set<std::pair<dev_t, ino_t>> Entered;
};

} // namespace

TPathKind GetPathKind(const std::string& path, int* error) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (error)
            *error = path.empty() ? ENOENT : errno;
        return TPathKind::None;
    }
    return S_ISDIR(st.st_mode) ? TPathKind::Folder : TPathKind::File;
}

void ExpandFolder(const std::string& folder, const TPathCallback& push,
                  const TFolderErrorCallback& onError, const std::atomic<bool>* cancel) {
    TFolderSearch(push, onError, cancel).Search(folder);
}

TPathKind QueuePath(const std::string& path, const TPathCallback& push,
                    const TFolderErrorCallback& onError, int* error,
                    const std::atomic<bool>* cancel) {
    const TPathKind kind = GetPathKind(path, error);
    if (kind == TPathKind::File)
        push(path);
    else if (kind == TPathKind::Folder)
        ExpandFolder(path, push, onError, cancel);
    return kind;
}

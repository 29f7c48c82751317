#include "pipeline/FolderExpansion.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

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
        struct TEntry {
            std::string Name;
            bool IsFolder;
        };
        std::vector<TEntry> listing;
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
            listing.push_back({std::string(name), isFolder});
        }
        ::closedir(dir);
        // Byte order, as `ls` in the C locale, so two runs over one tree queue the same list
        // whatever order the file system lists it in.
        std::sort(listing.begin(), listing.end(),
                  [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });

        const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
        for (const TEntry& e : listing)
            if (!e.IsFolder && !Cancelled())
                Push(prefix + e.Name);
        for (const TEntry& e : listing)
            if (e.IsFolder && e.Name.front() != '.')
                Search(prefix + e.Name);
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

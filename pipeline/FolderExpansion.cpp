#include "pipeline/FolderExpansion.h"

#include "pipeline/StringBlocks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The names of one folder, packed: they must all be read before the first can be pushed in
// byte order, and a folder may hold millions. Each name costs its bytes plus 16.
class TListing {
public:
    void Add(std::string_view name, bool isFolder) {
        Entries.push_back({keyOf(name), Names.Add(name) << 1 | (isFolder ? 1 : 0)});
    }

    void Sort() {
        std::sort(Entries.begin(), Entries.end(), [this](const TEntry& a, const TEntry& b) {
            return a.Key != b.Key ? a.Key < b.Key : NameAt(a.Ref) < NameAt(b.Ref);
        });
    }

    std::size_t Size() const { return Entries.size(); }
    std::string_view Name(std::size_t i) const { return NameAt(Entries[i].Ref); }
    bool IsFolder(std::size_t i) const { return (Entries[i].Ref & 1) != 0; }

    void Clear() {
        std::vector<TEntry>().swap(Entries);
        Names = {};
    }

private:
    // The first eight bytes, the first in the highest: most names differ there, and the
    // sort then compares two numbers instead of reaching into the blocks. Names hold no NUL,
    // so a shorter name's zeros order it before a longer one that starts the same.
    static std::uint64_t keyOf(std::string_view name) {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < 8; ++i)
            key = key << 8 | (i < name.size() ? std::uint8_t(name[i]) : 0u);
        return key;
    }

    std::string_view NameAt(std::uint64_t ref) const { return Names.At(ref >> 1); }

    struct TEntry {
        std::uint64_t Key;
        std::uint64_t Ref; // the name's number in Names, shifted left; bit 0: a folder
    };
    std::vector<TEntry> Entries;
    TStringBlocks Names;
};

std::atomic<std::size_t> RunNames{std::size_t(1) << 17};

// A sorted run of a large folder's names in an unnamed temporary file, which the system
// removes however the program ends. Each record is the name's length, 1 for a folder or 0,
// then the name.
class TRun {
public:
    // The listing's names in its order, or nothing when no temporary file can take them.
    static std::unique_ptr<TRun> Write(const TListing& listing) {
        const char* dir = std::getenv("TMPDIR");
        if (!dir || !*dir)
            dir = "/tmp";
        int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) { // a file system without unnamed files
            std::string name = std::string(dir) + "/sumora-names-XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0)
                return nullptr;
            ::unlink(name.c_str());
        }
        std::unique_ptr<TRun> run(new TRun(fd));
        std::string buffer;
        buffer.reserve(kBuffer + 257);
        for (std::size_t i = 0; i < listing.Size(); ++i) {
            const std::string_view name = listing.Name(i);
            buffer += char(std::uint8_t(name.size()));
            buffer += char(listing.IsFolder(i) ? 1 : 0);
            buffer += name;
            if (buffer.size() >= kBuffer || i + 1 == listing.Size()) {
                if (!run->Append(buffer))
                    return nullptr;
                buffer.clear();
            }
        }
        return run;
    }

    ~TRun() { ::close(Fd); }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    // Reads the run from its start, one record at a time; several may read it at once.
    class TReader {
    public:
        explicit TReader(const TRun& run) : Run(run) {}
        // Moves to the next record: false at the end, or on an error, with *error set.
        bool Next(int* error) {
            if (Buffer.size() - At < 2 ||
                Buffer.size() - At < 2 + std::size_t(std::uint8_t(Buffer[At]))) {
                Buffer.erase(0, At);
                At = 0;
                if (!Fill(error) || Buffer.size() < 2 ||
                    Buffer.size() < 2 + std::size_t(std::uint8_t(Buffer[0])))
                    return false;
            }
            const std::size_t size = std::uint8_t(Buffer[At]);
            Folder = Buffer[At + 1] != 0;
            Name = std::string_view(Buffer).substr(At + 2, size);
            At += 2 + size;
            return true;
        }
        // Valid until the next call of Next.
        std::string_view Name;
        bool Folder = false;

    private:
        bool Fill(int* error) {
            const std::size_t kept = Buffer.size();
            Buffer.resize(kept + kReadBuffer);
            for (;;) {
                const ssize_t got = ::pread(Run.Fd, Buffer.data() + kept, kReadBuffer, Offset);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    *error = errno;
                    Buffer.resize(kept);
                    return false;
                }
                Buffer.resize(kept + std::size_t(got));
                Offset += got;
                return true;
            }
        }

        const TRun& Run;
        std::string Buffer;
        std::size_t At = 0;
        off_t Offset = 0;
    };

private:
    static constexpr std::size_t kBuffer = 1u << 16;
    // Every run of a folder is read at once: small reads keep a folder of ten million names
    // (some eighty runs) to about a mebibyte.
    static constexpr std::size_t kReadBuffer = 1u << 14;

    explicit TRun(int fd) : Fd(fd) {}

    bool Append(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(Fd, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            bytes.remove_prefix(std::size_t(put));
        }
        return true;
    }

    const int Fd;
};

// A folder's names in byte order: those still in memory merged with the runs written out.
class TSortedNames {
public:
    TSortedNames(const TListing& listing, const std::vector<std::unique_ptr<TRun>>& runs)
        : Listing(listing) {
        for (const auto& run : runs)
            Readers.emplace_back(*run);
        Live.assign(Readers.size(), false);
        for (std::size_t i = 0; i < Readers.size(); ++i)
            Live[i] = Readers[i].Next(&Error);
    }

    // The next name, valid until the next call; false at the end or on a read error (Error).
    bool Next(std::string_view& name, bool& folder) {
        if (Taken != kNone) { // the name given last is no longer needed
            if (Taken == kListing)
                ++InListing;
            else
                Live[Taken] = Readers[Taken].Next(&Error);
        }
        if (Error != 0)
            return false;
        Taken = kNone;
        if (InListing < Listing.Size()) {
            name = Listing.Name(InListing);
            folder = Listing.IsFolder(InListing);
            Taken = kListing;
        }
        for (std::size_t i = 0; i < Readers.size(); ++i)
            if (Live[i] && (Taken == kNone || Readers[i].Name < name)) {
                name = Readers[i].Name;
                folder = Readers[i].Folder;
                Taken = i;
            }
        return Taken != kNone;
    }

    int Error = 0;

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    static constexpr std::size_t kListing = std::size_t(-2);

    const TListing& Listing;
    std::size_t InListing = 0;
    std::vector<TRun::TReader> Readers;
    std::vector<bool> Live;
    std::size_t Taken = kNone;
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
        // A folder of more names than RunNames is sorted in runs kept in temporary files and
        // merged, so that memory does not grow with it; a run that cannot be written out
        // stays in memory with the names that follow.
        TListing listing;
        std::vector<std::unique_ptr<TRun>> runs;
        bool spill = true;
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
            if (spill && listing.Size() >= RunNames.load(std::memory_order_relaxed)) {
                listing.Sort();
                if (auto run = TRun::Write(listing)) {
                    runs.push_back(std::move(run));
                    listing.Clear();
                } else {
                    spill = false;
                }
            }
        }
        ::closedir(dir);
        // Byte order, as `ls` in the C locale, so two runs over one tree queue the same list
        // whatever order the file system lists it in.
        listing.Sort();

        const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
        std::string path = prefix;
        std::string_view name;
        bool isFolder = false;
        {
            TSortedNames files(listing, runs);
            while (!Cancelled() && files.Next(name, isFolder)) {
                if (isFolder)
                    continue;
                path.resize(prefix.size());
                path += name;
                Push(path);
            }
            if (files.Error != 0) {
                Fail(folder, files.Error);
                return;
            }
        }
        TSortedNames folders(listing, runs);
        while (!Cancelled() && folders.Next(name, isFolder))
            if (isFolder && name.front() != '.')
                Search(prefix + std::string(name));
        if (folders.Error != 0)
            Fail(folder, folders.Error);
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

void SetFolderRunNames(std::size_t names) {
    RunNames = std::max<std::size_t>(names, 1);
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

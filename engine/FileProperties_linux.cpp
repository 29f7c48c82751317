#include "engine/FileProperties.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isHiddenName(const std::string& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return false;
    std::size_t start = path.find_last_of('/', end);
    start = start == std::string::npos ? 0 : start + 1;
    const std::string_view name(path.data() + start, end - start + 1);
    return name.front() == '.' && name != "." && name != "..";
}

TDateTime toLocal(const struct statx_timestamp& ts) {
    return UnixTimeToLocalDateTime(ts.tv_sec, ts.tv_nsec);
}

// stat gives a block device no size; the device itself knows it (0 when it cannot be opened).
std::int64_t blockDeviceSize(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    std::uint64_t size = 0;
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0)
        size = 0;
    ::close(fd);
    return std::int64_t(size);
}

} // namespace

bool GetFileProperties(const std::string& path, TFileProperties& properties, bool full) {
    const unsigned mask = full ? STATX_BASIC_STATS | STATX_BTIME : STATX_TYPE | STATX_SIZE;
    struct statx own {};
    if (path.empty() || statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &own) != 0)
        return false;

    // A link reports what it points to (that is what gets hashed) plus the link bit;
    // a dangling link falls back to the link itself.
    const bool isLink = S_ISLNK(own.stx_mode);
    struct statx target {};
    const struct statx& st =
        isLink && statx(AT_FDCWD, path.c_str(), 0, mask, &target) == 0 ? target : own;

    TFileProperties p;
    p.Size = S_ISBLK(st.stx_mode) ? blockDeviceSize(path) : std::int64_t(st.stx_size);
    if (full) {
        p.Modified = toLocal(st.stx_mtime);
        p.Created = (st.stx_mask & STATX_BTIME) ? toLocal(st.stx_btime) : 0;
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            p.Attributes |= faReadOnly;
        if (isHiddenName(path))
            p.Attributes |= faHidden;
    }

    const mode_t mode = st.stx_mode;
    if (S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode))
        p.Attributes |= faSysFile;
    if (S_ISDIR(mode))
        p.Attributes |= faDirectory;
    if (S_ISREG(mode))
        p.Attributes |= faArchive;
    if (isLink)
        p.Attributes |= faSymLink;
    p.Valid = full; // what is shown of a file is all there
    properties = p;
    return true;
}

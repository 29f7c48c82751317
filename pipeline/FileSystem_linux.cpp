#include "pipeline/FileSystem.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {

// configfs has no name in <linux/magic.h>.
constexpr unsigned long kConfigFsMagic = 0x62656570;

} // namespace

bool OnPseudoFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case kConfigFsMagic:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}

/*
 * Recognises pseudo file systems by the type number fstatfs reports, remembering the last answer
 * per thread.
 */
#include "pipeline/FileSystem.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {

// configfs has no name in <linux/magic.h>.
constexpr unsigned long kConfigFsMagic = 0x62656570;

bool isPseudo(int fd) {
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

} // namespace

bool OnPseudoFileSystem(int fd, std::uint64_t dev) {
    // Without this flag a first call with dev 0 would match the initial lastDev and skip the look.
    thread_local bool known = false;
    thread_local std::uint64_t lastDev = 0;
    thread_local bool lastAnswer = false;
    if (!known || dev != lastDev) {
        // A failed fstatfs counts as false, and that answer is kept as well.
        lastAnswer = isPseudo(fd);
        lastDev = dev;
        known = true;
    }
    return lastAnswer;
}

#include "ProgramFolder.h"

#include <climits>
#include <unistd.h>

namespace {

std::string executablePath() {
    // The kernel's link names the real file even when the program was started through a
    // symbolic link or a relative path.
    std::string buf(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n > 0 && std::size_t(n) < buf.size()) {
        buf.resize(std::size_t(n));
        return buf;
    }
    // Without /proc the working folder is the best guess left.
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd))
        return std::string(cwd) + "/sumora";
    return "./sumora";
}

} // namespace

std::string FolderOfPath(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameWithoutExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

const std::string& ProgramFolder() {
    static const std::string folder = FolderOfPath(executablePath());
    return folder;
}

const std::string& ApplicationName() {
    static const std::string name = NameWithoutExtension(executablePath());
    return name;
}

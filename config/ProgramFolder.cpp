/*
 * Finds the program's data files from the real path of the running executable. The path is split
 * into folder and name, each worked out once and kept; the lookups then join folder and name as
 * plain text, so a folder argument must end with "/". Existence is asked of the file system at
 * each call, so a result can change while the program runs.
 */
#include "config/ProgramFolder.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string executablePath() {
    // The kernel's link names the real file even when the program was started through a
    // symbolic link or a relative path.
    std::string buf(PATH_MAX, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink adds no terminator and cuts a long path without an error, so a count that fills the
    // buffer is treated as a failure.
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

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string FolderOfPath(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // "/usr/bin/sumora" gives "/usr/bin/" and a bare "sumora" gives "./", so a name can be
    // appended either way.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameWithoutExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // A dot in first place starts a hidden file's name, not an extension: ".profile" stays whole,
    // "a.tar.gz" becomes "a.tar".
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

std::string SharedDataFolderFor(const std::string& programFolder) {
    // "/usr/bin/" -> "/usr/" + "share/sumora/"; a folder without a parent has none.
    std::string folder = programFolder;
    // The trailing "/" must go first, or rfind would find it instead of the parent's. The size
    // test keeps the root "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return "../share/sumora/";
    return folder.substr(0, slash + 1) + "share/sumora/";
}

std::string DataPathFor(const std::string& programFolder, const std::string& name) {
    const std::string beside = programFolder + name;
    if (exists(beside))
        return beside;
    const std::string shared = SharedDataFolderFor(programFolder) + name;
    return exists(shared) ? shared : beside;
}

std::string DataPath(const std::string& name) {
    return DataPathFor(ProgramFolder(), name);
}

bool IsInstalledLayout(const std::string& programFolder) {
    return !isFolder(programFolder + "Languages") &&
           isFolder(SharedDataFolderFor(programFolder) + "Languages");
}

/*
 * Builds the result on a stack of components: the working folder's parts first when the path is
 * relative, then the path's own, joined at the end. The two shorter overloads supply the working
 * folder and an lstat test to the third, which does the work. Folders are tested only at a "..",
 * so other components need not exist.
 */
#include "pipeline/AbsolutePath.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

std::string workingFolder() {
    std::string folder(256, '\0');
    // ERANGE means the buffer is too small, so it doubles (256, 512, ...); any other error falls
    // back to the root.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

// lstat does not follow a final link, so a link to a folder gives false, as does a missing path.
bool isRealFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string join(const std::vector<std::string>& parts) {
    if (parts.empty())
        return "/";
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path;
}

} // namespace

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    return AbsolutePath(path, path.front() == '/' ? std::string("/") : workingFolder(),
                        isRealFolder);
}

std::string AbsolutePath(const std::string& path, const std::string& workingFolder) {
    return AbsolutePath(path, workingFolder, isRealFolder);
}

std::string AbsolutePath(const std::string& path, const std::string& workingFolder,
                         const std::function<bool(const std::string&)>& isRealFolder) {
    if (path.empty())
        return path;
    std::vector<std::string> parts;
    // The working folder comes from the system without links, so its parts are real folders;
    // it is split the same way, and a ".." in it is checked like any other.
    std::vector<bool> kept; // per part: a ".." that stays because a link came before it
    const auto add = [&](const std::string& text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t slash = text.find('/', start);
            const std::size_t end = slash == std::string::npos ? text.size() : slash;
            const std::string part = text.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                if (parts.empty())
                    continue; // "/.." is "/"
                // After a kept ".." the next one must stay too: with a link at /a/l, "/a/l/../.."
                // is unchanged, whereas popping would cancel the first ".." and leave "/a/l".
                if (!kept.back() && isRealFolder(join(parts))) {
                    parts.pop_back();
                    kept.pop_back();
                    continue;
                }
                parts.push_back(part);
                kept.push_back(true);
                continue;
            }
            parts.push_back(part);
            kept.push_back(false);
        }
    };
    if (path.front() != '/')
        add(workingFolder);
    add(path);
    return join(parts);
}

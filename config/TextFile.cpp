/*
 * Reads a file through POSIX calls, appending blocks of up to 64 KB to the caller's string until
 * read reports the end.
 */
#include "config/TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool ReadTextFile(const std::string& fileName, std::string& text) {
    text.clear();
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the call before any byte arrived, so repeating it loses nothing.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            text.clear();
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    return true;
}

#include "cli/SumoraSum.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>

int main(int argc, char** argv) {
    // A standard stream that was closed would be reused by the next file the worker opens, and
    // output meant for the user would go there. Each such number is taken by /dev/null opened
    // for reading only, so writing still fails and is reported as a write error.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDONLY) != fd)
            return 1;
    std::ios::sync_with_stdio(false);
    return SumoraSumMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

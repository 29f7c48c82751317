#pragma once

#include <ostream>
#include <string>
#include <vector>

// sumorasum --check: verifies each checksum file and reports as coreutils does, "NAME: OK",
// "NAME: FAILED", "NAME: FAILED open or read" on out and the warnings on err. quiet leaves out
// the OK lines. Returns 0 when every entry of every file is OK, 1 otherwise, and 1 when a file
// cannot be read or holds no checksum line.
int CheckChecksumFiles(const std::vector<std::string>& files, bool quiet, std::ostream& out,
                       std::ostream& err);

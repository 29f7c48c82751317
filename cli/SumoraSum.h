#pragma once

#include <ostream>
#include <string>
#include <vector>

// The sumorasum command: hashes each path given and prints "NAME (PATH) = DIGEST" lines.
// Returns the exit status: 0 all hashed, 1 some path failed, 2 a usage error.
int SumoraSumMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

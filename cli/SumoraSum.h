#pragma once

#include "engine/HashTypes.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The sumorasum command: hashes each path given and prints "NAME (PATH) = DIGEST" lines (or
// md5sum's "DIGEST  PATH"), checks lists (-c) or adds the files they lack (--update).
// Returns the exit status: 0 all hashed, 1 some path failed, 2 a usage error.
int SumoraSumMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

class THashFile;

// Hashes each file (or folder, or "-" for standard input) on the worker with these types and
// hands every file hashed to onDone, in the order given; a path that fails is named on err.
// Returns 0 when all were hashed, 1 otherwise.
int HashFiles(const std::vector<std::string>& files, THashTypes types, int threads,
              const std::function<void(const THashFile& file)>& onDone, std::ostream& err);

#pragma once

#include "engine/HashTypes.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The sumorasum command: hashes each path given and prints "NAME (PATH) = DIGEST" lines (or
// md5sum's "DIGEST  PATH"), checks lists (-c) or adds the files they lack (--update).
// Returns the exit status: 0 all hashed, 1 some path failed, 2 a usage error.
int SumoraSumMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

class THashFile;

// What one run held at most, for a check that it stays the same size whatever the number of
// files: MostWaiting counts the files given to the workers and not yet reported, each with its
// path in a queue or its record in a report on the way.
struct THashRunStats {
    std::size_t MostWaiting = 0;
};

// The most files given to the workers and not yet reported: the folder walk waits while this
// many wait, so a run holds the same few paths and records for a hundred files or millions.
constexpr std::size_t kMostFilesWaiting = 2048;

// Hashes each file (or folder, or "-" for standard input) on the workers with these types and
// hands every file hashed to onDone, in the order given; a path that fails is named on err.
// Returns 0 when all were hashed, 1 otherwise.
int HashFiles(const std::vector<std::string>& files, THashTypes types, int threads,
              const std::function<void(const THashFile& file)>& onDone, std::ostream& err,
              THashRunStats* stats = nullptr);

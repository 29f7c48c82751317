#pragma once

#include "engine/HashResults.h"

#include <string>

// Standard input is read through this path, which the tools show as "-" (a path given, a
// list's entry): the worker reads the program's own standard input through it.
inline constexpr const char* kStandardInputPath = "/dev/stdin";

// Reads size, times and attribute bits of a path. Each platform supplies its own version.
// Returns false and leaves properties untouched when the path cannot be read.
// full == false reads what hashing needs (the size and the type bits: directory, system
// file, regular file, link) and spares the rest, which costs a file system call more.
bool GetFileProperties(const std::string& path, TFileProperties& properties, bool full = true);

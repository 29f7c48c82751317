#pragma once

#include "engine/HashResults.h"

#include <string>

// Reads size, times and attribute bits of a path. Each platform supplies its own version.
// Returns false and leaves properties untouched when the path cannot be read.
bool GetFileProperties(const std::string& path, TFileProperties& properties);

#pragma once

#include "engine/HashTypes.h"

#include <ostream>
#include <string>
#include <vector>

// sumorasum --update: adds to a checksum list the files below its folder (or below the paths
// given, which must lie in that tree) that it does not list yet.
struct TListUpdate {
    std::string List;
    std::vector<std::string> Paths; // none: the list's whole folder
    THashTypes Types = 0;           // 0: the types the list holds
    int Threads = 1;
};

// The new lines take the list's form (tags, md5sum's lines or SFV), its types, digest case and
// line ending, and names relative to its folder. The list is only ever appended to, and cut
// back to its old end when the append fails, so it is either whole with the new lines or as
// it was. Reports on err how many files were added; returns 0, or 1 when the list could not
// be read or written, a path was refused, or a file could not be hashed.
int UpdateChecksumList(const TListUpdate& job, std::ostream& err);

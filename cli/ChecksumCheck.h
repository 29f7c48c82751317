#pragma once

#include "engine/HashTypes.h"

#include <ostream>
#include <string>
#include <vector>

// How sumorasum --check reports, as md5sum's options of the same names.
struct TCheckOptions {
    // At most one of these three holds: as in coreutils, the last one given wins.
    bool Quiet = false;  // leave out the OK lines
    bool Status = false; // print no result and no summary; the exit status tells
    bool Warn = false;   // name each improperly formatted line on err
    bool Strict = false; // an improperly formatted line makes the exit status 1
    // A listed file that does not exist is neither reported nor counted; a list whose files
    // are all missing fails with "no file was verified".
    bool IgnoreMissing = false;
    // The type of every line, as md5sum's are MD5: -a with one type. htNone: the list's name
    // or each line tells.
    THashType Type = htNone;
};

// sumorasum --check: verifies each checksum file ("-" is standard input) and reports as
// coreutils does, "NAME: OK", "NAME: FAILED", "NAME: FAILED open or read" on out and the
// warnings on err. Returns 0 when every entry of every file is OK, 1 otherwise, and 1 when a
// file cannot be read or holds no checksum line.
int CheckChecksumFiles(const std::vector<std::string>& files, const TCheckOptions& options,
                       std::ostream& out, std::ostream& err);

// A name as coreutils shows it in its messages: in single quotes when it holds anything but
// letters, digits and a few safe signs.
std::string QuotedName(const std::string& name);

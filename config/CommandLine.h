#pragma once

// The window program's command line, read in this one place:
//     sumora [--new-window] [--lang CODE] [PATH...] [--verify CHECKSUMFILE...]
//     sumora --version | --help
// Arguments stay the system's bytes, so names that are not UTF-8 arrive intact.

#include <string>
#include <vector>

inline constexpr const char* kNewWindowOption = "--new-window";
inline constexpr const char* kVerifyOption = "--verify";

struct TCommandLine {
    bool Version = false; // "--version" alone
    bool Help = false;    // "--help" or "-h" alone
    bool NewWindow = false;
    // After "--lang" or "--LANG", the last such pair's; a "--lang" with nothing after it is a
    // path like any other.
    std::string Language;
    std::vector<std::string> Paths;       // to hash, as given, empty ones left out
    std::vector<std::string> VerifyFiles; // the paths after "--verify"
};

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What "sumora --help" prints.
std::string CommandLineUsage();

/*
 * Sorts the window program's arguments into switches, a language code and two lists of paths. One
 * pass runs from left to right, and its only memory between arguments is whether --verify has been
 * seen. Nothing is refused: an option it does not know ends up among the paths.
 */
#include "config/CommandLine.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    // Only a lone argument is tested here, so "--version a.txt" yields two paths.
    if (arguments.size() == 1) {
        line.Version = arguments[0] == "--version";
        line.Help = arguments[0] == "--help" || arguments[0] == "-h";
        if (line.Version || line.Help)
            return line;
    }
    bool verify = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if ((a == "--lang" || a == "--LANG") && i + 1 < arguments.size()) {
            line.Language = arguments[++i];
        } else if (a == kNewWindowOption) {
            line.NewWindow = true;
        } else if (a == kVerifyOption) {
            verify = true;
        } else if (!a.empty()) {
            (verify ? line.VerifyFiles : line.Paths).push_back(a);
        }
    }
    return line;
}

std::string CommandLineUsage() {
    return "Usage: sumora [--new-window] [--lang CODE] [PATH...] [--verify CHECKSUMFILE...]\n"
           "  or:  sumora --version | --help\n"
           "Hash the files and folders given, or verify the checksum files after --verify, in\n"
           "the window. When a window of the program already runs, the paths go to it.\n"
           "\n"
           "  --new-window   open a window of its own instead\n"
           "  --lang CODE    use this translation (de, ru) when the language setting is\n"
           "                 automatic\n"
           "  --verify       the paths after it are checksum files to verify\n"
           "  --version      show the version and the catalogue in use, and exit\n"
           "  -h, --help     show this help and exit\n"
           "\n"
           "The command-line tool on the same engine is sumorasum (sumorasum --help).\n";
}

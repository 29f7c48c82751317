/*
 * Finds and escapes the characters of a file name that a one-line record cannot hold as they are.
 */
#include "engine/FileNameEscape.h"

bool FileNameNeedsEscape(std::string_view name) {
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string EscapeFileName(std::string_view name) {
    std::string out;
    // Each escape adds one byte, so up to eight fit without growing the buffer.
    out.reserve(name.size() + 8);
    for (char c : name) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

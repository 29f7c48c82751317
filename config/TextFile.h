#pragma once

#include <string>
#include <string_view>

// Reads a whole file into text as bytes. False when it cannot be opened or read (a folder,
// no permission, an I/O error); the text is then empty.
bool ReadTextFile(const std::string& fileName, std::string& text);

// The line that starts at pos, without its ending; pos moves past the ending (CR LF, LF or a
// lone CR), so files from any system read alike.
inline std::string_view NextLine(std::string_view text, std::size_t& pos) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = (text.substr(end, 2) == "\r\n") ? end + 2 : end + 1;
    return line;
}

#pragma once

#include <string>
#include <string_view>
#include <vector>

// The INI text of the settings file. Reading is forgiving, because people edit this file by
// hand: lines end at CR, LF or CR LF, are trimmed, and empty lines and lines starting with
// ";" or "#" are skipped; a line "[name]" opens a section; a line "key=value" adds a key,
// both sides trimmed; any other line is ignored. A leading UTF-8 byte-order mark is skipped.
// Section and key names are matched without regard to ASCII case; the first of several equal
// keys wins. Values are kept byte for byte (no quotes removed, no escapes).
//
// Writing produces what the program expects to read back: sections in the order they were
// first written, "key=value" lines, one empty line between sections, CR LF after every line,
// no byte-order mark.
class TIniFile {
public:
    struct TKey {
        std::string Name;
        std::string Value;
    };
    struct TSection {
        std::string Name;
        std::vector<TKey> Keys;
    };

    void Clear() { Sections.clear(); }
    void Parse(std::string_view text);
    std::string ToText() const;

    // The value of the key, or the default when the section or key is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // Replaces the value of an existing key, or appends the key (and the section).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    std::vector<TSection> Sections;

private:
    const TKey* findKey(std::string_view section, std::string_view key) const;
};

/*
 * Reads INI text into an ordered list of sections and keys, and writes such a list back as text.
 * Parse replaces whatever was held; lookups and WriteString then search the list from the front,
 * ignoring the case of ASCII letters. Comments and blank lines are not stored, so text that is
 * parsed and written again loses them.
 */
#include "config/IniFile.h"

#include "config/TextFile.h"

#include <algorithm>

namespace {

bool sameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    // This form of std::equal compares the lengths too, so a name never matches a longer one that
    // begins with it.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// Spaces and control characters count as blank, as in the usual INI readers.
bool blank(char c) {
    // Without the cast, bytes above 127 would be negative where char is signed, and UTF-8 letters
    // at the ends of a value would be trimmed away.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

void TIniFile::Parse(std::string_view text) {
    Sections.clear();
    // A byte-order mark left in place would stand before the first "[" and hide that header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Keys before the first section header belong to a nameless section nobody asks for.
    std::size_t current = std::string_view::npos;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string_view line = trim(NextLine(text, pos));

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string_view name = trim(line.substr(1, line.size() - 2));
            auto it = std::find_if(Sections.begin(), Sections.end(),
                                   [&](const TSection& s) { return sameName(s.Name, name); });
            if (it == Sections.end()) {
                current = Sections.size();
                Sections.push_back(TSection{std::string(name), {}});
            } else {
                // A header met again continues its earlier section, so a name has one entry in the
                // list.
                current = std::size_t(it - Sections.begin());
            }
            continue;
        }
        // Only the first "=" divides the line: "FileName = a=b" gives the value "a=b".
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view name = trim(line.substr(0, eq));
        if (name.empty())
            continue;
        if (current == std::string_view::npos) {
            current = Sections.size();
            Sections.push_back(TSection{});
        }
        // A repeated key is stored again, but findKey returns the first, so the earliest value
        // counts.
        Sections[current].Keys.push_back(
            TKey{std::string(name), std::string(trim(line.substr(eq + 1)))});
    }
}

std::string TIniFile::ToText() const {
    std::string text;
    for (std::size_t i = 0; i < Sections.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += '[';
        text += Sections[i].Name;
        text += "]\r\n";
        for (const TKey& k : Sections[i].Keys) {
            text += k.Name;
            text += '=';
            text += k.Value;
            text += "\r\n";
        }
    }
    return text;
}

// The pointer leads into the list and holds only until Parse or WriteString changes it.
const TIniFile::TKey* TIniFile::findKey(std::string_view section, std::string_view key) const {
    for (const TSection& s : Sections) {
        if (!sameName(s.Name, section))
            continue;
        for (const TKey& k : s.Keys)
            if (sameName(k.Name, key))
                return &k;
    }
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const TKey* k = findKey(section, key);
    // The default is for a missing key only; a key with nothing after its "=" gives an empty
    // string.
    return k ? k->Value : std::string(def);
}

bool TIniFile::HasKey(std::string_view section, std::string_view key) const {
    return findKey(section, key) != nullptr;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    auto s = std::find_if(Sections.begin(), Sections.end(),
                          [&](const TSection& x) { return sameName(x.Name, section); });
    if (s == Sections.end()) {
        Sections.push_back(TSection{std::string(section), {}});
        // push_back may move the whole list, so the iterator is taken afresh.
        s = Sections.end() - 1;
    }
    auto k = std::find_if(s->Keys.begin(), s->Keys.end(),
                          [&](const TKey& x) { return sameName(x.Name, key); });
    if (k == s->Keys.end())
        s->Keys.push_back(TKey{std::string(key), std::string(value)});
    else
        k->Value = std::string(value);
}

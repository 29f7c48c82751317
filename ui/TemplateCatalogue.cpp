/*
 * Builds the text of a gettext template from pairs of key and English text, such as those
 * ResourceStringTexts reads from the resource string list. A map gathers the keys of each text
 * while a separate list records the order in which texts first appeared, so entries come out in
 * input order and not in the map's sorted order. The header entry is written first, then one entry
 * per text with an empty translation.
 */
#include "ui/TemplateCatalogue.h"

#include "texts/ResourceStrings.h"

#include <algorithm>
#include <map>

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Gives a quoted PO string: say "hi" becomes "say \"hi\"", outer quotes included.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue; // a CR LF line break is written as \n, which reads back as CR LF
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::vector<std::pair<std::string, std::string>> ResourceStringTexts() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const TResourceString* s : AllResourceStrings())
        texts.emplace_back(s->Key, s->English);
    return texts;
}

std::string
TemplateCatalogueText(const std::vector<std::pair<std::string, std::string>>& keyedTexts) {
    // A msgid may stand only once in a catalogue, so texts shared by several keys are one
    // entry listing all of them.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> keys;
    for (const auto& [key, english] : keyedTexts) {
        // The empty msgid belongs to the header entry below, so an empty text must not become a
        // second one.
        if (english.empty())
            continue;
        auto [it, added] = keys.try_emplace(english);
        if (added)
            order.push_back(english);
        // Folded before the search, so "Main.Open" and "main.open" on the same text give a single
        // reference.
        const std::string k = lowerAscii(key);
        if (std::find(it->second.begin(), it->second.end(), k) == it->second.end())
            it->second.push_back(k);
    }
    std::string out = "msgid \"\"\n"
                      "msgstr \"\"\n"
                      "\"Project-Id-Version: Sumora\\n\"\n"
                      "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
                      "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
                      "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
                      "\"Language: \\n\"\n"
                      "\"MIME-Version: 1.0\\n\"\n"
                      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const std::string& english : order) {
        out += "\n";
        for (const std::string& key : keys[english])
            out += "#: " + key + "\n";
        out += "msgid " + quoted(english) + "\n";
        out += "msgstr \"\"\n";
    }
    return out;
}

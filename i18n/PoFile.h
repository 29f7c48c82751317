#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Text of a quoted PO string with the escapes the catalogues use: \" and \\, \n as a CR LF
// line break (the program's texts break lines with CR LF), \t as a tab. Any other backslash
// stays as it is.
std::string UnescapePoText(std::string_view s);

// Converts text from the named character set to UTF-8 with iconv; bytes that are not valid in
// that set become U+FFFD. False (text unchanged) when iconv does not know the set.
bool ConvertToUtf8(std::string& text, const std::string& charset);

// True for names of UTF-8 ("UTF-8", "utf8", any case) and for an empty name.
bool IsUtf8Charset(std::string_view charset);

// The "charset=" value of a PO header's Content-Type field, or "".
std::string CharsetFromHeader(std::string_view header);

// One entry of a GNU gettext catalogue, as far as the program uses it.
struct TPoEntry {
    std::vector<std::string> Identifiers; // from "#: " lines: lower case, colons as dots
    std::string Context;                  // msgctxt: read, never used for lookup
    std::string MsgId;
    std::string MsgStr;
    bool Fuzzy = false; // read, but a fuzzy entry is used like any other
};

// A translation catalogue in GNU gettext PO format. The reader takes whatever it is given:
// broken lines and broken entries are counted and skipped, never fatal.
//
// - Entries are separated by empty lines or by the next entry's comments or keywords.
// - "#: " lines give the entry's identifiers (one per white-space separated word); "#,"
//   flags, "#|" previous msgids and other comments are read and ignored; "#~" obsolete
//   entries are skipped whole.
// - msgctxt, msgid, msgid_plural, msgstr and msgstr[N] take a quoted string; following lines
//   that hold only a quoted string continue the last keyword. For plural entries msgstr[0]
//   is the translation.
// - An entry with a line that is not understood (an unterminated quote, text after the
//   closing quote, a continuation line without keyword) or without a msgid (a lone msgstr)
//   is dropped. Entries with an empty msgstr are dropped: they translate nothing.
// - A charset other than UTF-8 in the header's Content-Type is converted with iconv.
class TPoFile {
public:
    // False when the file cannot be read; the catalogue is then empty.
    bool LoadFromFile(const std::string& fileName);
    void LoadFromText(std::string_view text);

    // Translation of the entry whose identifier is the key (case ignored, colons read as
    // dots), else of the entry whose msgid is exactly the source text, else the source text.
    std::string Translate(std::string_view identifier, std::string_view source) const;
    // The translation when one exists, else nullptr.
    const std::string* Find(std::string_view identifier, std::string_view source) const;

    const std::vector<TPoEntry>& Entries() const { return Items; }
    // The header entry's msgstr (the entry with an empty msgid), or "".
    const std::string& Header() const { return HeaderText; }
    const std::string& Charset() const { return CharsetName; }
    // Lines and entries that were not understood and so skipped.
    int BadLines() const { return BadLineCount; }
    int DroppedEntries() const { return DroppedEntryCount; }
    // False when the header named a charset that could not be converted; the texts were then
    // taken as they are.
    bool CharsetConverted() const { return CharsetOk; }

private:
    void parse(std::string_view text);

    std::vector<TPoEntry> Items;
    std::unordered_map<std::string, std::size_t> ByIdentifier;
    std::unordered_map<std::string, std::size_t> ByMsgId;
    std::string HeaderText;
    std::string CharsetName;
    int BadLineCount = 0;
    int DroppedEntryCount = 0;
    bool CharsetOk = true;
};

// Lower case and colons read as dots: the form identifiers are compared in.
std::string NormalizePoIdentifier(std::string_view id);

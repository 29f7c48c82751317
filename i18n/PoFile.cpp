/*
 * Reads gettext PO text into entries and answers translation lookups on them. Loading parses the
 * text as it stands first, because the charset is known only from the header entry; when that
 * names a set other than UTF-8, the text is converted and parsed again from the start. The parser
 * gathers one entry at a time in a TPending and files it when a blank line, a comment or a
 * repeated keyword ends it. Two hash maps hold indexes into Items, and the pointers that lookups
 * return point into Items too, so the next load makes them stale.
 */
#include "i18n/PoFile.h"

#include "config/TextFile.h"

#include <cerrno>
#include <iconv.h>

namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through intact.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// substr clamps the length, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A quoted string that must make up the rest of the line: false for a missing or unterminated
// quote and for anything but blanks after the closing quote.
bool readQuoted(std::string_view s, std::string& out) {
    s = trim(s);
    if (s.empty() || s.front() != '"')
        return false;
    std::size_t i = 1;
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    // With a backslash before the last quote, i jumps past the end and the string counts as
    // unterminated.
    while (i < s.size() && s[i] != '"')
        i += s[i] == '\\' ? 2 : 1;
    if (i >= s.size())
        return false;
    if (!trim(s.substr(i + 1)).empty())
        return false;
    // Text is appended only after the checks have passed, so a rejected line leaves out as it was.
    out += UnescapePoText(s.substr(1, i - 1));
    return true;
}

// The part of the entry that a continuation line extends. Text for Plural and Ignored is checked
// for correct quoting but not stored.
enum class TField { None, Context, MsgId, Plural, MsgStr, Ignored };

// The entry being gathered, with the keywords seen so far. Once Bad is set, the entry is dropped
// when it ends, however good its later lines are.
struct TPending {
    TPoEntry Entry;
    TField Field = TField::None;
    bool HasContext = false;
    bool HasMsgId = false;
    bool HasMsgStr = false;
    bool Bad = false;

    bool HasKeyword() const { return HasContext || HasMsgId || HasMsgStr; }
    // Where quoted text for the current field goes; nullptr means that the text is read and thrown
    // away.
    std::string* Target() {
        switch (Field) {
        case TField::Context:
            return &Entry.Context;
        case TField::MsgId:
            return &Entry.MsgId;
        case TField::MsgStr:
            return &Entry.MsgStr;
        default:
            return nullptr;
        }
    }
};

} // namespace

std::string UnescapePoText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both characters of a known escape are consumed together, so an escaped backslash
        // followed by n gives a backslash and an n, not a line break. A backslash at the very end
        // has no partner and is copied.
        if (s[i] == '\\' && i + 1 < s.size()) {
            switch (s[i + 1]) {
            case '"':
                out += '"';
                ++i;
                continue;
            case '\\':
                out += '\\';
                ++i;
                continue;
            case 'n':
                out += "\r\n";
                ++i;
                continue;
            case 't':
                out += '\t';
                ++i;
                continue;
            // For an unknown escape only the backslash is copied here; the next round copies the
            // character after it.
            default:
                break;
            }
        }
        out += s[i];
    }
    return out;
}

bool IsUtf8Charset(std::string_view charset) {
    std::string folded;
    for (char c : charset)
        if (c != '-' && c != '_')
            folded += lowerAscii(c);
    // A catalogue without a charset counts as UTF-8 and is spared the conversion.
    return folded.empty() || folded == "utf8";
}

std::string CharsetFromHeader(std::string_view header) {
    static constexpr std::string_view kKey = "charset=";
    // Adding the key's length on the left avoids an unsigned subtraction that would wrap for a
    // header shorter than the key.
    for (std::size_t i = 0; i + kKey.size() <= header.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < kKey.size() && match; ++k)
            match = lowerAscii(header[i + k]) == kKey[k];
        if (!match)
            continue;
        std::size_t from = i + kKey.size();
        std::size_t to = from;
        // From "text/plain; charset=ISO-8859-1" and a line break this takes "ISO-8859-1".
        while (to < header.size() && !space(header[to]) && header[to] != ';' &&
               header[to] != '\r' && header[to] != '\n' && header[to] != '"')
            ++to;
        return std::string(header.substr(from, to - from));
    }
    return {};
}

bool ConvertToUtf8(std::string& text, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string out;
    out.reserve(text.size() + text.size() / 2 + 16);
    char* in = text.data();
    std::size_t inLeft = text.size();
    char buf[16384];
    // iconv moves in and inLeft forward itself. A full buffer (E2BIG) is no failure: what was
    // converted is appended and the next round goes on from there.
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, std::size_t(o - buf));
        if (rc == std::size_t(-1) && (errno == EILSEQ || errno == EINVAL)) {
            // A byte the set does not know, or a sequence cut off at the end.
            out += "\xEF\xBF\xBD";
            // Stepping over a single byte gives one replacement character per rejected byte and
            // guarantees progress.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (rc == std::size_t(-1) && errno != E2BIG) {
            // An unexpected error might consume nothing, so going on could loop for ever.
            break;
        }
    }
    // Flush whatever shift state a stateful encoding left open.
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, std::size_t(o - buf));
    iconv_close(cd);
    // The input pointer runs through text, so text may be replaced only when the conversion is
    // over.
    text = std::move(out);
    return true;
}

// Used both when identifiers are stored and when they are looked up, so the two forms agree:
// "Unit:Name" becomes "unit.name".
std::string NormalizePoIdentifier(std::string_view id) {
    std::string key(id);
    for (char& c : key)
        c = c == ':' ? '.' : lowerAscii(c);
    return key;
}

bool TPoFile::LoadFromFile(const std::string& fileName) {
    std::string text;
    bool ok = ReadTextFile(fileName, text);
    // Parsing runs even after a failed read, because it is what clears the entries of an earlier
    // load.
    LoadFromText(text);
    return ok;
}

void TPoFile::LoadFromText(std::string_view text) {
    parse(text);
    CharsetName = CharsetFromHeader(HeaderText);
    CharsetOk = true;
    if (IsUtf8Charset(CharsetName))
        return;
    std::string converted(text);
    // When the set is unknown, the entries of the first parse stay in use with their bytes
    // unconverted.
    if (!ConvertToUtf8(converted, CharsetName)) {
        CharsetOk = false;
        return;
    }
    // parse clears CharsetName, so the name is kept aside and put back afterwards.
    std::string charset = CharsetName;
    parse(converted);
    CharsetName = charset;
}

void TPoFile::parse(std::string_view text) {
    Items.clear();
    ByIdentifier.clear();
    ByMsgId.clear();
    HeaderText.clear();
    CharsetName.clear();
    BadLineCount = 0;
    DroppedEntryCount = 0;
    bool haveHeader = false;

    // With a byte order mark in front, the first line would match neither a comment nor a keyword.
    if (startsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);

    TPending cur;
    // Ends the current entry: files it, takes it as the header, or discards it. The state is reset
    // before the first return, so whichever way this ends the next entry starts fresh.
    auto flush = [&] {
        TPending done = std::move(cur);
        cur = TPending{};
        if (!done.HasKeyword() && !done.Bad)
            return; // comments only
        if (done.Bad || !done.HasMsgId) {
            ++DroppedEntryCount;
            return;
        }
        if (done.Entry.MsgId.empty()) {
            // The first entry with an empty msgid is the header; later ones are ignored.
            if (!haveHeader) {
                HeaderText = done.Entry.MsgStr;
                haveHeader = true;
            }
            return;
        }
        // An untranslated entry is left out without being counted as dropped, so lookups fall back
        // to the source text.
        if (done.Entry.MsgStr.empty())
            return;
        const std::size_t index = Items.size();
        // emplace keeps an existing key, so the first entry wins among duplicates. The maps must
        // be filled before the entry is moved into Items.
        for (const std::string& id : done.Entry.Identifiers)
            ByIdentifier.emplace(id, index);
        ByMsgId.emplace(done.Entry.MsgId, index);
        Items.push_back(std::move(done.Entry));
    };
    // Between entries a bad line is only counted; once a keyword was seen it also condemns the
    // entry.
    auto badLine = [&] {
        ++BadLineCount;
        if (cur.HasKeyword())
            cur.Bad = true;
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string_view line = trim(NextLine(text, pos));

        if (line.empty()) {
            flush();
            continue;
        }
        if (startsWith(line, "#~")) {
            // Comments gathered so far belong to the obsolete entry and go with it.
            if (cur.HasKeyword())
                flush();
            cur = TPending{};
            continue;
        }
        if (line.front() == '#') {
            // A comment after a keyword belongs to the next entry, so files without blank lines
            // are split correctly too. It also means that a comment between msgid and msgstr tears
            // the entry apart.
            if (cur.HasKeyword())
                flush();
            // "#: a:b C.d" yields the identifiers "a.b" and "c.d".
            if (startsWith(line, "#:") && (line.size() == 2 || space(line[2]))) {
                std::string_view rest = line.substr(2);
                while (!rest.empty()) {
                    rest = trim(rest);
                    std::size_t stop = 0;
                    while (stop < rest.size() && !space(rest[stop]))
                        ++stop;
                    if (stop > 0)
                        cur.Entry.Identifiers.push_back(
                            NormalizePoIdentifier(rest.substr(0, stop)));
                    rest.remove_prefix(stop);
                }
            } else if (startsWith(line, "#,")) {
                std::string_view flags = line.substr(2);
                for (std::size_t at = flags.find("fuzzy"); at != std::string_view::npos;
                     at = flags.find("fuzzy", at + 1)) {
                    // Only the whole word counts: "fuzzy, c-format" sets the flag, "nofuzzy" does
                    // not.
                    bool leftOk = at == 0 || space(flags[at - 1]) || flags[at - 1] == ',';
                    std::size_t after = at + 5;
                    bool rightOk =
                        after >= flags.size() || space(flags[after]) || flags[after] == ',';
                    if (leftOk && rightOk)
                        cur.Entry.Fuzzy = true;
                }
            }
            continue;
        }
        if (line.front() == '"') {
            if (cur.Field == TField::None) {
                badLine();
                continue;
            }
            std::string piece;
            if (!readQuoted(line, piece)) {
                badLine();
                continue;
            }
            if (std::string* target = cur.Target())
                *target += piece;
            continue;
        }

        // The keyword ends at the first character that is not a lower-case letter or underscore,
        // so no blank is needed before the quote or the bracket.
        std::size_t kw = 0;
        while (kw < line.size() && ((line[kw] >= 'a' && line[kw] <= 'z') || line[kw] == '_'))
            ++kw;
        std::string_view keyword = line.substr(0, kw);
        std::string_view rest = line.substr(kw);
        int pluralIndex = -1;
        if (keyword == "msgstr" && !rest.empty() && rest.front() == '[') {
            std::size_t close = rest.find(']');
            // A missing bracket leaves digits empty and is rejected below, so close is a real
            // position by the time the index is cut off.
            std::string_view digits =
                close == std::string_view::npos ? std::string_view() : rest.substr(1, close - 1);
            bool ok = !digits.empty() && digits.size() < 6;
            int n = 0;
            for (char c : digits) {
                ok = ok && c >= '0' && c <= '9';
                n = n * 10 + (c - '0');
            }
            if (!ok) {
                badLine();
                continue;
            }
            pluralIndex = n;
            rest.remove_prefix(close + 1);
        }
        if (keyword == "msgctxt") {
            // msgctxt comes first in an entry, so any earlier keyword means that a new entry
            // begins.
            if (cur.HasKeyword())
                flush();
            cur.HasContext = true;
            cur.Field = TField::Context;
        } else if (keyword == "msgid") {
            // A msgctxt alone does not end the entry here, since it belongs to the msgid that
            // follows it.
            if (cur.HasMsgId || cur.HasMsgStr)
                flush();
            cur.HasMsgId = true;
            cur.Field = TField::MsgId;
        } else if (keyword == "msgid_plural") {
            if (!cur.HasMsgId || cur.HasMsgStr) {
                badLine();
                // Without a field, the continuation lines of the misplaced keyword are bad lines
                // too and do not run into the previous text.
                cur.Field = TField::None;
                continue;
            }
            cur.Field = TField::Plural;
        } else if (keyword == "msgstr") {
            // Only msgstr and msgstr[0] supply the translation; higher plural forms are skipped
            // along with their continuation lines.
            if (pluralIndex > 0) {
                cur.Field = TField::Ignored;
            } else {
                if (cur.HasMsgStr) {
                    badLine(); // a second translation of the same entry
                    cur.Field = TField::None;
                    continue;
                }
                cur.HasMsgStr = true;
                cur.Field = TField::MsgStr;
            }
        } else {
            badLine();
            continue;
        }
        std::string piece;
        if (!readQuoted(rest, piece)) {
            badLine();
            continue;
        }
        if (std::string* target = cur.Target())
            *target += piece;
    }
    // The last entry may end with the text, with no blank line to close it.
    flush();
}

// An unknown identifier is no failure: the msgid is tried next. It must match the unescaped text
// exactly, so a source with line breaks needs CR LF where the catalogue has \n.
const std::string* TPoFile::Find(std::string_view identifier, std::string_view source) const {
    if (!identifier.empty()) {
        auto it = ByIdentifier.find(NormalizePoIdentifier(identifier));
        if (it != ByIdentifier.end())
            return &Items[it->second].MsgStr;
    }
    if (!source.empty()) {
        auto it = ByMsgId.find(std::string(source));
        if (it != ByMsgId.end())
            return &Items[it->second].MsgStr;
    }
    return nullptr;
}

std::string TPoFile::Translate(std::string_view identifier, std::string_view source) const {
    const std::string* found = Find(identifier, source);
    return found ? *found : std::string(source);
}

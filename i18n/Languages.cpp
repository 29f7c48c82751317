/*
 * Finds the translation catalogues in a folder, lists them as languages in a menu, and loads the
 * catalogues of the chosen one. Only the header entry of each catalogue is read for the list: a
 * line scanner collects its fields, which become the names, country and translators of an entry.
 * Scan fills Entries, BuildMenu turns them into items whose tags index ItemCodes, and ItemClick
 * maps a tag back to its code. ApplyLanguage sets Code, which BuildMenu compares to place the
 * check mark, so it has to run before the menu is built. Choosing another language only changes
 * the setting and yields a restart message; nothing is reloaded.
 */
#include "i18n/Languages.h"

#include "config/ProgramFolder.h"
#include "config/TextFile.h"
#include "i18n/Utf8.h"
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <locale.h>
#include <unistd.h>

// The closing CR LF plus the one RestartMessage puts before the language line make a blank line
// between them; with no language line it is trimmed off.
SUMORA_RESOURCESTRING(sSelectedDifferentLanguage, "ulanguages.sselecteddifferentlanguage",
                      "You have selected a different language.\r\n\r\n"
                      "Please restart the application.\r\n");
SUMORA_RESOURCESTRING(sLanguage, "ulanguages.slanguage", "Language");
SUMORA_RESOURCESTRING(sTranslators, "ulanguages.stranslators", "Translators");
// The built-in English, named in the language of the run with "English" beside it.
SUMORA_RESOURCESTRING(sOriginalLanguage, "ulanguages.soriginallanguage", "Original");
SUMORA_RESOURCESTRING(sAutodetect, "ulanguages.sautodetect", "Autodetect");

TLanguages Languages;

namespace {

// Bytes from 0x80 up pass unchanged, so UTF-8 sequences survive, and the result does not depend on
// the locale.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameAscii(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool startsWithAscii(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && sameAscii(s.substr(0, prefix.size()), prefix);
}

// Spaces and control characters, as the header fields and the restart message are trimmed.
std::string_view trimControls(std::string_view s) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and would be trimmed as
    // if they were control characters.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// An empty folder gives "/", the root, not the current folder.
std::string withDelimiter(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + "/";
}

// With the error_code overload, a path that cannot be examined counts as no file instead of
// throwing.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A decoded UTF-8 character, or -1 for a byte that starts no valid sequence.
long decodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    // The leading bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte (0x80 to
    // 0xBF) matches no case and gives 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // Also catches a sequence cut off by the end of the text. Moving on by one byte guarantees
    // that the caller's loop ends.
    if (len == 0 || i + std::size_t(len) > s.size()) {
        ++i;
        return -1;
    }
    long c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char t = byte(i + std::size_t(k));
        // Only the lead byte is given up: in C3 41 the 'A' is decoded on its own by the next call.
        if ((t & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        // Each continuation byte adds six bits: C3 89 starts with 3, and (3 << 6) | 9 is 201,
        // U+00C9.
        c = (c << 6) | (t & 0x3F);
    }
    i += std::size_t(len);
    return c;
}

// glibc's C.UTF-8 locale carries the Unicode case mappings whatever the user's locale is.
locale_t caseLocale() {
    // Made once, on first use, and kept for the life of the process. It is null when the system
    // lacks the locale, which FoldUtf8 allows for.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return loc;
}

} // namespace

std::string LanguagesFolder() {
    return DataPath("Languages");
}
std::string FlagsFolder() {
    return LanguagesFolder() + "/Flags";
}
std::string ToolkitCatalogueFolder(const std::string& catalogueFolder) {
    return withDelimiter(catalogueFolder) + "LCLStrConsts";
}

// The code stands between the last two dots: "/x/sumora.pt_BR.po" gives "pt_BR". "sumora.po" has
// no inner dot and gives an empty string, which ParseLanguageFile takes as "not a language file".
std::string CodeFromFileName(const std::string& fileName) {
    std::size_t slash = fileName.rfind('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || !sameAscii(std::string_view(name).substr(dot), ".po"))
        return {};
    name.resize(dot);
    std::size_t inner = name.rfind('.');
    if (inner == std::string::npos)
        return {};
    return name.substr(inner + 1);
}

// The code goes in with its case unchanged, so on a case-sensitive file system "pt_br" does not
// find "pt_BR".
std::string CatalogueFileName(const std::string& folder, const std::string& base,
                              const std::string& code) {
    return withDelimiter(folder) + base + "." + code + ".po";
}

std::string FlagFileName(const std::string& flagFolder, const std::string& country) {
    std::string name = withDelimiter(flagFolder);
    for (char c : country)
        name += lowerAscii(c);
    return name + ".png";
}

namespace {

// Follows a catalogue line by line up to the end of its header entry. The header is the first
// entry of a catalogue, so the first msgid of another entry also ends the search: a large
// catalogue costs only its first lines.
class THeaderScanner {
public:
    // Clearing here means that ReadHeader leaves no old items behind even when the file cannot be
    // opened.
    explicit THeaderScanner(std::vector<std::string>& items) : Items(items) { Items.clear(); }

    // False once the header is complete or cannot come any more.
    bool Line(std::string_view line) {
        // A UTF-8 byte order mark can stand only at the very start; left in place, it would hide a
        // msgid on the first line.
        if (First) {
            First = false;
            if (line.substr(0, 3) == "\xEF\xBB\xBF")
                line.remove_prefix(3);
        }
        if (State == SeekMsgId) {
            if (line.substr(0, 8) == "msgid \"\"")
                State = SeekMsgStr;
            else if (line.substr(0, 6) == "msgid ")
                return false;
        } else if (State == SeekMsgStr) {
            // Lines between msgid and msgstr are passed over. The usual msgstr "" is nine
            // characters long and gives an empty first item, with the fields following as quoted
            // lines.
            if (line.substr(0, 8) == "msgstr \"") {
                Found = true;
                // Between the eight-character prefix and the line's last character, taken to
                // be the closing quote.
                Items.push_back(
                    UnescapePoText(line.size() > 9 ? line.substr(8, line.size() - 9) : ""));
                State = Continue;
            }
        } else {
            // Anything but a quoted line, be it blank, a comment or the next msgid, ends the
            // header.
            if (line.empty() || line.front() != '"')
                return false;
            Items.push_back(UnescapePoText(line.size() > 2 ? line.substr(1, line.size() - 2) : ""));
        }
        return true;
    }

    // Call once, after the last line. Conversion has to wait until then because the charset field
    // may follow fields that already need converting; a second call would convert them twice.
    bool Finish() {
        if (!Found) {
            Items.clear();
            return false;
        }
        std::string charset;
        for (const std::string& item : Items)
            if (startsWithAscii(item, "Content-Type:"))
                charset = CharsetFromHeader(item);
        if (!IsUtf8Charset(charset))
            for (std::string& item : Items)
                ConvertToUtf8(item, charset);
        return true;
    }

private:
    std::vector<std::string>& Items;
    enum { SeekMsgId, SeekMsgStr, Continue } State = SeekMsgId;
    bool First = true;
    bool Found = false;
};

} // namespace

bool ReadHeaderText(std::string_view text, std::vector<std::string>& items) {
    THeaderScanner scanner(items);
    std::size_t pos = 0;
    while (pos < text.size() && scanner.Line(NextLine(text, pos))) {
    }
    return scanner.Finish();
}

// Returns false, with items empty, when the file cannot be opened or read or holds no header.
// bytesRead, if given, receives the number of bytes taken from the file, not the size of the
// header.
bool ReadHeader(const std::string& fileName, std::vector<std::string>& items,
                std::size_t* bytesRead) {
    constexpr std::size_t kLongestHeaderLine = 1 << 20;
    THeaderScanner scanner(items);
    if (bytesRead)
        *bytesRead = 0;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Lines are taken as soon as they are complete; a CR at the end of what was read may be
    // the first half of a CR LF, so it waits for the next piece.
    std::string pending;
    std::size_t pos = 0;
    bool atEnd = false;
    bool more = true;
    char piece[16384];
    while (more) {
        const std::size_t end = pending.find_first_of("\r\n", pos);
        // If "...\r" were taken at once, the "\n" opening the next piece would look like an empty
        // line and end the header too early.
        const bool complete =
            end != std::string::npos && (atEnd || end + 1 < pending.size() || pending[end] == '\n');
        if (complete) {
            more = scanner.Line(NextLine(pending, pos));
            continue;
        }
        if (atEnd) {
            if (pos < pending.size())
                scanner.Line(std::string_view(pending).substr(pos));
            break;
        }
        // Only the unfinished line is kept, so the length check below measures a single line and
        // not the whole file.
        pending.erase(0, pos);
        pos = 0;
        // No header has a line this long: a file that holds one is not read on to its end.
        if (pending.size() > kLongestHeaderLine)
            break;
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        // Items gathered before the failure are dropped, so a header read in part is not taken for
        // a whole one.
        if (n < 0) {
            ::close(fd);
            items.clear();
            return false;
        }
        if (bytesRead)
            *bytesRead += std::size_t(n);
        // The loop goes round again instead of stopping, so that a waiting CR or a last line
        // without a line break is still handed over.
        if (n == 0)
            atEnd = true;
        pending.append(piece, std::size_t(n));
    }
    ::close(fd);
    return scanner.Finish();
}

// A field that is absent from items keeps the value header already had; of a repeated field the
// last one counts.
void ParseHeaderItems(const std::vector<std::string>& items, TLanguageHeader& header) {
    struct Key {
        std::string_view Name;
        std::string TLanguageHeader::*Field;
    };
    // The colon belongs to each name: without it "X-Language-Name" would also match the
    // "X-Language-Name-Native" line. With it, the order of the rows does not matter.
    static const Key keys[] = {
        {"Language:", &TLanguageHeader::Language},
        {"X-Language-Name:", &TLanguageHeader::LanguageName},
        {"X-Language-Name-Native:", &TLanguageHeader::LanguageNameNative},
        {"X-Country:", &TLanguageHeader::Country},
        {"X-Country-Name:", &TLanguageHeader::CountryName},
        {"X-Translators:", &TLanguageHeader::Translators},
    };
    for (const std::string& item : items)
        for (const Key& key : keys)
            if (startsWithAscii(item, key.Name)) {
                header.*key.Field =
                    std::string(trimControls(std::string_view(item).substr(key.Name.size())));
                break;
            }
}

// FileName and Code are set even when the result is false; Header is filled only on success.
bool ParseLanguageFile(const std::string& fileName, TLanguageInfo& info) {
    info.FileName = fileName;
    info.Code = CodeFromFileName(fileName);
    if (info.Code.empty())
        return false;
    std::vector<std::string> items;
    if (!ReadHeader(fileName, items))
        return false;
    ParseHeaderItems(items, info.Header);
    return true;
}

std::string LanguageNameKey(const std::string& code) {
    std::string key = "ulanguages.languagename.";
    for (char c : code)
        key += lowerAscii(c);
    return key;
}

// The header's own name is the text to translate, and it stands as it is when no translator is
// installed.
std::string LocalLanguageName(const TLanguageInfo& info) {
    std::string name = info.Header.LanguageName;
    if (const TTranslator* translator = InstalledTranslator(); translator && !name.empty())
        translator->TranslateTextProperty(LanguageNameKey(info.Code), name);
    return name;
}

// For code "de": "German - Deutsch" with both names, "German" when the native name is missing or
// the same, and "[de]" without a name, even if a native one is known.
std::string LanguageCaption(const TLanguageInfo& info) {
    const std::string name = LocalLanguageName(info);
    if (name.empty())
        return "[" + info.Code + "]";
    const std::string& native = info.Header.LanguageNameNative;
    return native.empty() || native == name ? name : name + " - " + native;
}

// Makes a key for comparing, not for display. Invalid bytes are copied as they are, so that
// damaged names still compare consistently.
std::string FoldUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    locale_t loc = caseLocale();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        long c = decodeUtf8(text, i);
        if (c < 0) {
            out += text[start];
        } else if (c < 0x80) {
            out += lowerAscii(char(c));
        } else {
            long lower = loc ? long(towlower_l(wint_t(c), loc)) : c;
            AppendUtf8(out, char32_t(lower));
        }
    }
    return out;
}

// Orders by the name in the header, not by the translated caption, so the menu order stays the
// same in every interface language. Country name and then code break ties.
bool LanguageLess(const TLanguageInfo& a, const TLanguageInfo& b) {
    int r = FoldUtf8(a.Header.LanguageName).compare(FoldUtf8(b.Header.LanguageName));
    if (r == 0)
        r = FoldUtf8(a.Header.CountryName).compare(FoldUtf8(b.Header.CountryName));
    if (r == 0)
        r = FoldUtf8(a.Code).compare(FoldUtf8(b.Code));
    return r < 0;
}

void SortLanguages(std::vector<TLanguageInfo>& entries) {
    std::stable_sort(entries.begin(), entries.end(), LanguageLess);
}

// Code is set before anything is loaded, so it holds the choice even when no catalogue is found.
// An empty code is stored as kLanguageAutomatic; kLanguageDefault loads nothing and leaves the
// built-in texts.
void TLanguages::ApplyLanguage(const std::string& folder, const std::string& code) {
    Code = code;
    bool detect = false;
    if (code.empty()) {
        Code = kLanguageAutomatic;
        detect = true;
    } else if (sameAscii(code, kLanguageDefault)) {
        return;
    } else if (sameAscii(code, kLanguageAutomatic)) {
        detect = true;
    }
    if (!detect) {
        LoadLanguage(folder, code, "");
        return;
    }
    // Code stays kLanguageAutomatic and does not take the detected language, so the menu checks
    // "Autodetect". Detect, when set, stands in for the system's detection.
    TLanguageCodes codes = Detect ? Detect() : DetectLanguageCodes();
    if (codes.Found)
        LoadLanguage(folder, codes.Primary, codes.Fallback);
}

// The program's and the toolkit's catalogues are picked separately: with primary "pt_BR" and
// fallback "pt", one may come from "pt_BR" and the other from "pt". If neither exists, that part
// keeps its built-in texts.
void TLanguages::LoadLanguage(const std::string& folder, const std::string& primary,
                              const std::string& fallback) {
    const std::string& base = ApplicationBase.empty() ? ApplicationName() : ApplicationBase;
    // An empty code names no catalogue: "base..po" is not a translation.
    auto pick = [&](const std::string& dir, const std::string& name) -> std::string {
        for (const std::string* code : {&primary, &fallback}) {
            if (code->empty())
                continue;
            std::string file = CatalogueFileName(dir, name, *code);
            if (isFile(file))
                return file;
        }
        return {};
    };
    std::string program = pick(folder, base);
    if (!program.empty())
        UseCatalogue(program);
    std::string toolkit = pick(ToolkitCatalogueFolder(folder), "lclstrconsts");
    if (!toolkit.empty())
        TranslateToolkitUnit("LCLStrConsts", toolkit);
}

void TLanguages::Scan(const std::string& folder, const std::string& flagFolder) {
    Entries.clear();
    std::vector<std::string> files;
    std::error_code ec;
    // A missing or unreadable folder sets ec and ends the loop without an exception. Entries found
    // before an error are kept.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() < 3 || !sameAscii(std::string_view(name).substr(name.size() - 3), ".po"))
            continue;
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        files.push_back(it->path().string());
    }
    for (const std::string& file : files) {
        TLanguageInfo info;
        // A file without a code in its name or without a readable header is left out of the list.
        if (!ParseLanguageFile(file, info))
            continue;
        if (!info.Header.Country.empty())
            info.FlagFile = FlagFileName(flagFolder, info.Header.Country);
        Entries.push_back(std::move(info));
    }
    if (Entries.size() >= 2)
        SortLanguages(Entries);
}

std::vector<TLanguageMenuItem> TLanguages::BuildMenu() {
    std::vector<TLanguageMenuItem> items;
    auto add = [&](const std::string& code, const std::string& caption,
                   const std::string& flagFile) {
        TLanguageMenuItem item;
        item.Code = code;
        item.Caption = caption;
        // Tags go on from those of earlier calls, as ItemCodes is not cleared here, so a click in
        // an older menu still finds its code.
        item.Tag = int(ItemCodes.size());
        ItemCodes.push_back(code);
        item.Checked = sameAscii(code, Code);
        // The checked item never shows a flag: the check mark alone marks the language.
        if (!item.Checked && isFile(flagFile))
            item.FlagFile = flagFile;
        items.push_back(std::move(item));
    };
    add(kLanguageDefault, sOriginalLanguage.Text() + " (English)", "");
    // Without catalogues there is nothing to detect, so only the built-in language is offered.
    if (Entries.empty())
        return items;
    add(kLanguageAutomatic, sAutodetect.Text(), "");
    // Added without a code, so it uses up no tag: in the first menu "Original" has 0, "Autodetect"
    // 1 and the first language 2.
    TLanguageMenuItem separator;
    separator.Separator = true;
    separator.Caption = "-";
    items.push_back(separator);
    for (const TLanguageInfo& entry : Entries)
        add(entry.Code, LanguageCaption(entry), entry.FlagFile);
    return items;
}

void TLanguages::ItemClick(int tag) const {
    if (tag < 0 || std::size_t(tag) >= ItemCodes.size())
        return;
    if (OnSelect)
        OnSelect(ItemCodes[std::size_t(tag)]);
}

// info is reset first, so after false it is empty and holds nothing from an earlier search. The
// two special codes are refused before the search, even if a catalogue bears such a code.
bool TLanguages::FindLanguage(const std::string& code, TLanguageInfo& info) const {
    info = TLanguageInfo{};
    if (sameAscii(code, kLanguageAutomatic) || sameAscii(code, kLanguageDefault))
        return false;
    for (const TLanguageInfo& entry : Entries)
        if (sameAscii(entry.Code, code)) {
            info = entry;
            return true;
        }
    return false;
}

// For the automatic, the default or an unlisted code, only the general text remains.
std::string TLanguages::RestartMessage(const std::string& code) const {
    std::string message = sSelectedDifferentLanguage.Text();
    TLanguageInfo info;
    if (FindLanguage(code, info)) {
        message += "\r\n" + sLanguage.Text() + ": " + LanguageCaption(info);
        if (!info.Header.Translators.empty())
            message += "\r\n" + sTranslators.Text() + ": " + info.Header.Translators;
    }
    return std::string(trimControls(message));
}

// An empty result means nothing changed and no message is due. The comparison is exact, so "DE"
// against "de" counts as a change. Code is left alone, since the running program keeps its
// language until the restart.
std::string TLanguages::SelectLanguage(std::string& setting, const std::string& code) const {
    if (code == setting)
        return {};
    setting = code;
    return RestartMessage(code);
}

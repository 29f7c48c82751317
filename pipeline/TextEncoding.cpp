/*
 * Turns UTF-8 text into the bytes of a chosen encoding, and also gives, as UTF-8, the text a
 * reader of those bytes would see, so that losses show. UTF-8 text is copied through; the other
 * encodings first go through code points, from which UTF-16LE is built by hand and a code page is
 * reached with iconv. The code page is a pinned number if one is set, else one derived from the
 * locale variables of the environment. The pin is the only state callers can change, and it is
 * atomic.
 */
#include "pipeline/TextEncoding.h"

#include "i18n/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of UTF-8 text; each byte that does not start a valid sequence gives U+FFFD.
std::u32string decodeUTF8(std::string_view text) {
    // Every code point takes at least one byte, so the byte count is an upper bound for the
    // reservation.
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80           ? 0
                    : (b >> 5) == 0x6  ? 1
                    : (b >> 4) == 0xE  ? 2
                    : (b >> 3) == 0x1E ? 3
                                       : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool valid = extra >= 0 && i + std::size_t(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + std::size_t(k)]);
            valid = (cb & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
            c = (c << 6) | (cb & 0x3F);
        }
        // No overlong forms, surrogates or values past U+10FFFF.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (valid && extra > 0)
            valid = c >= kLeast[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!valid) {
            out.push_back(kReplacement);
            // Only one byte is skipped, so decoding resumes at the very next one: the overlong C0
            // 80 gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return out;
}

// Runs iconv over in; where a unit cannot be converted, appends replacement and skips
// skipBytes of the input. False when the system has no such conversion.
bool convert(const char* to, const char* from, const std::string& in, std::size_t skipBytes,
             std::string_view replacement, std::string& out) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    // Cleared only once the conversion is open; on a false return out still holds its old content.
    out.clear();
    std::vector<char> chunk(4096);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    bool flushing = false;
    for (;;) {
        char* outPtr = chunk.data();
        std::size_t outLeft = chunk.size();
        // The final call with no input flushes what a stateful conversion still holds.
        const std::size_t r = flushing ? ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                       : ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // errno is saved before the append below, which may allocate and overwrite it.
        const int error = r == std::size_t(-1) ? errno : 0;
        out.append(chunk.data(), std::size_t(outPtr - chunk.data()));
        // The chunk is full but already appended, and iconv has advanced inPtr, so the next round
        // goes on from there.
        if (error == E2BIG)
            continue;
        if (error == EILSEQ || error == EINVAL) {
            // Capped because a unit cut short at the end of the input (EINVAL) can leave fewer
            // than skipBytes.
            const std::size_t skip = std::min(skipBytes, inLeft);
            out += replacement;
            inPtr += skip;
            inLeft -= skip;
            continue;
        }
        if (flushing)
            break;
        flushing = true;
    }
    ::iconv_close(cd);
    return true;
}

// 0 means nothing is pinned.
std::atomic<int> pinnedCodePage{0};

} // namespace

const char* TextEncodingName(TTextEncoding encoding) {
    switch (encoding) {
    case teUnicode:
        return "Unicode";
    case teANSI:
        return "ANSI";
    default:
        return "UTF-8";
    }
}

int AnsiCodePageForLocale(std::string_view localeName) {
    // "zh_TW.UTF-8" is cut to "zh_TW", then split into "zh" and "TW"; without an underscore the
    // country is empty.
    const std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
    const std::size_t underscore = base.find('_');
    const std::string_view language = base.substr(0, underscore);
    const std::string_view country =
        underscore == std::string_view::npos ? std::string_view() : base.substr(underscore + 1);
    struct TRow {
        const char* Languages; // space-separated
        int CodePage;
    };
    static constexpr TRow kTable[] = {
        {"ru uk bg be sr", 1251},
        {"pl cs sk hu ro hr sl", 1250},
        {"el", 1253},
        {"tr", 1254},
        {"he iw", 1255},
        {"ar fa", 1256},
        {"et lv lt", 1257},
        {"vi", 1258},
        {"th", 874},
        {"ja", 932},
        {"ko", 949},
    };
    // Chinese is the one language whose country matters; plain "zh" gives 936.
    if (language == "zh")
        return country == "TW" || country == "HK" || country == "MO" ? 950 : 936;
    for (const TRow& row : kTable) {
        std::string_view list = row.Languages;
        while (!list.empty()) {
            const std::size_t space = list.find(' ');
            if (list.substr(0, space) == language)
                return row.CodePage;
            list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        }
    }
    // Also reached by "C", "POSIX" and an empty name.
    return 1252;
}

int AnsiCodePage() {
    if (const int pinned = pinnedCodePage.load())
        return pinned;
    // Worked out once, at the first call that finds no pin; later changes to the environment have
    // no effect, while a pin is looked up at every call.
    static const int fromLocale = [] {
        // The POSIX order of precedence; a variable set to an empty string counts as unset.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
            if (const char* value = std::getenv(name); value && *value)
                return AnsiCodePageForLocale(value);
        return AnsiCodePageForLocale("");
    }();
    return fromLocale;
}

// Passing 0 removes the pin and brings the locale's code page back.
void SetAnsiCodePage(int codePage) {
    pinnedCodePage = codePage;
}

void TextToBytes(std::string_view text, TTextEncoding encoding, std::string& bytes,
                 std::string& shown) {
    if (encoding != teUnicode && encoding != teANSI) {
        bytes.assign(text);
        shown.assign(text);
        return;
    }
    const std::u32string points = decodeUTF8(text);
    if (encoding == teUnicode) {
        bytes.clear();
        shown.clear();
        auto unit = [&](char32_t u) {
            bytes += char(u & 0xFF);
            // Low byte first, and no byte order mark is written.
            bytes += char(u >> 8);
        };
        for (char32_t c : points) {
            if (c >= 0x10000) {
                // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
                // D83D and lower ten bits 0x200 give DE00.
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit(c);
            }
            AppendUtf8(shown, c);
        }
        return;
    }
    std::string wide; // UCS-4 little-endian, four bytes a character, so a skip is one character
    wide.reserve(points.size() * 4);
    for (char32_t c : points)
        for (int shift = 0; shift < 32; shift += 8)
            wide += char((c >> shift) & 0xFF);
    const std::string codePage = "CP" + std::to_string(AnsiCodePage());
    if (!convert(codePage.c_str(), "UCS-4LE", wide, 4, "?", bytes)) {
        // No such conversion on this system: keep ASCII, which every ANSI code page shares.
        bytes.clear();
        for (char32_t c : points)
            bytes += c < 0x80 ? char(c) : '?';
    }
    // Converts the bytes back rather than reusing the input, so shown carries each substitution
    // made above. The step is one byte here, as a bad byte may be followed by a good one.
    if (!convert("UTF-8", codePage.c_str(), bytes, 1, "\xEF\xBF\xBD", shown))
        shown = bytes;
}

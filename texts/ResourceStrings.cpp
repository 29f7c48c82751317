/*
 * Keeps a process-wide table of texts, each with a key, its English wording and a current value,
 * and fills placeholders in them. Registration adds an entry whose value starts as the English;
 * lookup and listing hand out pointers to the entries themselves, so a value changed through one
 * is seen by every holder. Entries are never removed, which keeps those pointers valid. Formatting
 * works on a text's current value and falls back to its English.
 */
#include "texts/ResourceStrings.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

struct Registry {
    std::mutex Lock;
    std::deque<TResourceString> Items; // a deque keeps references stable as it grows
};

// Built on first call, so registrations during static initialisation in other source files find it
// ready.
Registry& registry() {
    static Registry r;
    return r;
}

bool sameKey(std::string_view a, std::string_view b) {
    // Keys of different length compare unequal; only ASCII letters are folded.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

// The first registration of a key wins: a later one gets the existing entry and its English is
// ignored.
TResourceString& RegisterResourceString(std::string_view key, std::string_view english) {
    Registry& r = registry();
    std::lock_guard guard(r.Lock);
    for (TResourceString& s : r.Items)
        if (sameKey(s.Key, key))
            return s;
    return r.Items.emplace_back(
        TResourceString{std::string(key), std::string(english), std::string(english)});
}

std::vector<TResourceString*> AllResourceStrings() {
    Registry& r = registry();
    std::lock_guard guard(r.Lock);
    std::vector<TResourceString*> all;
    all.reserve(r.Items.size());
    for (TResourceString& s : r.Items)
        all.push_back(&s);
    return all;
}

TResourceString* FindResourceString(std::string_view key) {
    Registry& r = registry();
    std::lock_guard guard(r.Lock);
    for (TResourceString& s : r.Items)
        if (sameKey(s.Key, key))
            return &s;
    return nullptr;
}

void ResetResourceStrings() {
    Registry& r = registry();
    std::lock_guard guard(r.Lock);
    for (TResourceString& s : r.Items)
        s.Value = s.English;
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args,
                       bool* allUsed) {
    std::string out;
    out.reserve(format.size() + 32);
    std::vector<bool> used(args.size());
    std::size_t next = 0;
    auto place = [&](std::size_t index) {
        out += args.begin()[index];
        used[index] = true;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            const char k = format[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Numbered placeholders don't advance next: "%2$s %s" with a, b gives "b a".
            if ((k == 's' || k == 'd') && next < args.size()) {
                place(next++);
                ++i;
                continue;
            }
            // %N$s: digits, a dollar sign and the conversion.
            std::size_t j = i + 1;
            std::size_t n = 0;
            // The bound on n stops overflow: with two arguments "%999$s" stops at n = 9, finds no
            // '$' and is copied literally.
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' && n <= args.size())
                n = n * 10 + std::size_t(format[j++] - '0');
            if (j > i + 1 && j + 1 < format.size() && format[j] == '$' &&
                (format[j + 1] == 's' || format[j + 1] == 'd') && n >= 1 && n <= args.size()) {
                place(n - 1);
                i = j + 1;
                continue;
            }
        }
        out += c;
    }
    if (allUsed)
        *allUsed = std::find(used.begin(), used.end(), false) == used.end();
    return out;
}

std::string FormatText(const TResourceString& text, std::initializer_list<std::string_view> args) {
    bool allUsed = false;
    std::string out = FormatText(text.Value, args, &allUsed);
    // A translation that drops an argument would lose information, so the English is used instead.
    if (!allUsed && text.Value != text.English)
        out = FormatText(text.English, args);
    return out;
}

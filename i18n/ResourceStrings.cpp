/*
 * Holds the translatable strings in one process-wide list, each with its key, English text and
 * current value. Registering and finding hand out references and pointers into that list; the lock
 * guards the list during a call, not later use of a Value through them. FormatText stands apart
 * and fills placeholders in a text.
 */
#include "i18n/ResourceStrings.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

struct Registry {
    std::mutex Lock;
    std::deque<TResourceString> Items; // a deque keeps references stable as it grows
};

// Created on first use, so strings registered during static initialisation find it ready.
Registry& registry() {
    static Registry r;
    return r;
}

// This form of std::equal compares lengths as well, so a prefix does not match.
bool sameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

TResourceString& RegisterResourceString(std::string_view key, std::string_view english) {
    Registry& r = registry();
    std::lock_guard guard(r.Lock);
    // A key registered twice keeps its first English text; the second one is ignored.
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

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char k = format[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            // %s and %d are treated alike: "%s of %d%%" with "3" and "10" gives "3 of 10%". When
            // the arguments run out, the placeholder is copied unchanged.
            if ((k == 's' || k == 'd') && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A translatable message text. Every unit declares its texts at namespace scope with
// SUMORA_RESOURCESTRING, so they are all registered before main() runs and the translator
// can set their values from a catalogue at start-up, before any other thread exists.
struct TResourceString {
    std::string Key;     // unit name, a dot and the identifier, in lower case
    std::string English; // the source text
    std::string Value;   // the current text: English until a catalogue is applied

    const std::string& Text() const { return Value; }
    operator const std::string&() const { return Value; }
};

// Registers a text under its key; a key registered twice keeps its first English text.
// The returned reference stays valid for the whole run.
TResourceString& RegisterResourceString(std::string_view key, std::string_view english);

// Every registered text, in registration order.
std::vector<TResourceString*> AllResourceStrings();

// The registered text with this key (compared without regard to ASCII case), or nullptr.
TResourceString* FindResourceString(std::string_view key);

// Sets every value back to its English text.
void ResetResourceStrings();

// Replaces each "%s" or "%d" in turn with the next argument, each "%N$s" or "%N$d" with the
// N-th argument (counted from 1, as in printf and gettext, so a translation can put the
// arguments in another order) and "%%" with "%". Placeholders beyond the arguments stay as
// they are, so a damaged translation cannot crash. allUsed, when given, tells whether every
// argument found its place.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args,
                       bool* allUsed = nullptr);
// The same with a translatable text: a translation that leaves out an argument (a file name,
// a reason) would hide it, so the English text is used instead.
std::string FormatText(const TResourceString& text, std::initializer_list<std::string_view> args);

#define SUMORA_RESOURCESTRING(name, key, english)                                                  \
    static TResourceString& name = RegisterResourceString(key, english)

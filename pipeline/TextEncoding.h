#pragma once

#include <string>
#include <string_view>

// The encodings in which typed text is hashed.
enum TTextEncoding : int {
    teUTF8 = 0,    // the text's UTF-8 bytes
    teUnicode = 1, // UTF-16 code units, little-endian, no byte order mark
    teANSI = 2,    // the system's ANSI code page
};

// "UTF-8", "Unicode", "ANSI"; any other value is treated as UTF-8.
const char* TextEncodingName(TTextEncoding encoding);

// The ANSI code page a locale's language stands for, as that language's Windows systems use:
// 1251 for Cyrillic languages, 1250 for Central European ones, 932 for Japanese and so on,
// 1252 for the rest. localeName is of the form "ll_CC.codeset@modifier".
int AnsiCodePageForLocale(std::string_view localeName);

// The code page of TextToBytes: pinned by SetAnsiCodePage, otherwise the one of the user's
// locale (LC_ALL, LC_CTYPE, LANG), read at the first call.
int AnsiCodePage();
// Pins the code page (tests, or a setting); 0 returns to the user's locale.
void SetAnsiCodePage(int codePage);

// The bytes that are hashed for text (UTF-8) in encoding, and the text they encode (shown),
// which the hash-text window puts in place of what was typed. Invalid UTF-8 becomes U+FFFD;
// characters the ANSI code page lacks become "?".
void TextToBytes(std::string_view text, TTextEncoding encoding, std::string& bytes,
                 std::string& shown);

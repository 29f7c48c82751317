#pragma once

#include "i18n/TranslationKit.h"

#include <functional>
#include <string>
#include <vector>

// The fields of a catalogue's header that describe its language.
struct TLanguageHeader {
    std::string Country;            // X-Country:
    std::string CountryName;        // X-Country-Name:
    std::string Language;           // Language:
    std::string LanguageName;       // X-Language-Name:
    std::string LanguageNameNative; // X-Language-Name-Native:
    std::string Translators;        // X-Translators:
};

// One catalogue found in the Languages folder.
struct TLanguageInfo {
    std::string FileName; // full path
    std::string Code;     // from the file name: x.pt_BR.po gives pt_BR; never empty when listed
    std::string FlagFile; // Languages/Flags/<country in lower case>.png, or "" without country
    TLanguageHeader Header;
};

// The two codes that stand for no catalogue.
inline constexpr const char* kLanguageDefault = "DEFAULT";     // built-in English
inline constexpr const char* kLanguageAutomatic = "AUTOMATIC"; // detect at start-up

// The "Languages" folder beside the program, or in the installed data folder (DataPath), its
// "Flags" sub-folder, and a catalogue folder's toolkit sub-folder "LCLStrConsts".
std::string LanguagesFolder();
std::string FlagsFolder();
std::string ToolkitCatalogueFolder(const std::string& catalogueFolder);

// The code between the last two dots of the file name when it ends in ".po" (any case);
// "" otherwise.
std::string CodeFromFileName(const std::string& fileName);
// folder + "/" + base + "." + code + ".po"
std::string CatalogueFileName(const std::string& folder, const std::string& base,
                              const std::string& code);
// flagFolder + "/" + country in ASCII lower case + ".png"
std::string FlagFileName(const std::string& flagFolder, const std::string& country);

// The header entry's msgstr lines as items, unescaped; one item per quoted line, never split
// at the line breaks that unescaping produces. False when the file has no header msgid line
// or no msgstr line after it. A header charset other than UTF-8 is converted. The header is
// the catalogue's first entry: reading stops at its end, or at the first msgid of another
// entry, so the rest of the file is never read; bytesRead, when given, tells how much was.
bool ReadHeader(const std::string& fileName, std::vector<std::string>& items,
                std::size_t* bytesRead = nullptr);
// The same on text already in memory.
bool ReadHeaderText(std::string_view text, std::vector<std::string>& items);
// Fills FileName, Code and Header; false without a code (the file is then not opened) or
// without a header.
bool ParseLanguageFile(const std::string& fileName, TLanguageInfo& info);
// Sets the header fields from header items: the first key an item begins with (ASCII case
// ignored) takes the rest of the item, spaces and control characters trimmed.
void ParseHeaderItems(const std::vector<std::string>& items, TLanguageHeader& header);

// The catalogue key of a language's name: "ulanguages.languagename." and the code in lower
// case ("ulanguages.languagename.pt_br").
std::string LanguageNameKey(const std::string& code);
// The language's name in the language of this run, as the installed catalogue gives it under
// LanguageNameKey (or by its English name); otherwise the English name of its header.
std::string LocalLanguageName(const TLanguageInfo& info);
// "[code]" without a language name; otherwise the local name, and " - " and the language's own
// (native) name when there is one that differs: "Немецкий - Deutsch", "Deutsch".
std::string LanguageCaption(const TLanguageInfo& info);

// Order of the menu: language name, then country name, then code, each folded to lower case
// (UTF-8 aware) and compared byte by byte.
bool LanguageLess(const TLanguageInfo& a, const TLanguageInfo& b);
void SortLanguages(std::vector<TLanguageInfo>& entries);
// Lower case of a UTF-8 text, letters beyond ASCII included.
std::string FoldUtf8(std::string_view text);

// One item of the Language menu, as data the window builds its menu from.
struct TLanguageMenuItem {
    bool Separator = false;
    std::string Code;
    std::string Caption;
    std::string FlagFile; // the picture to show: only for unchecked items whose file exists
    bool Checked = false; // the language in effect
    int Tag = -1;         // index into ItemCodes; -1 for the separator
};

// The catalogues beside the program and the language of this run.
class TLanguages {
public:
    std::vector<std::string> ItemCodes; // code of every menu item, indexed by the item's tag
    std::function<void(const std::string& code)> OnSelect;
    std::vector<TLanguageInfo> Entries; // sorted

    // Base name of the catalogues loaded at start-up; empty means ApplicationName().
    std::string ApplicationBase;
    // How AUTOMATIC finds the codes; unset means DetectLanguageCodes().
    std::function<TLanguageCodes()> Detect;

    // The code in effect for this run ("AUTOMATIC" when the setting was empty).
    const std::string& LanguageCode() const { return Code; }

    // Start-up: DEFAULT keeps English, AUTOMATIC or empty detects, any other code loads that
    // catalogue (and the toolkit's) when it exists.
    void ApplyLanguage(const std::string& folder, const std::string& code);
    // Loads base.primary.po, else base.fallback.po, and independently the toolkit catalogue.
    void LoadLanguage(const std::string& folder, const std::string& primary,
                      const std::string& fallback);

    // Lists the "*.po" files of the folder (no sub-folders, case of ".po" ignored) that have a
    // code and a header, and sorts them.
    void Scan(const std::string& folder, const std::string& flagFolder);

    // The Language menu: "Original (English)"; then, when catalogues were found, "Autodetect",
    // a separator and one item per catalogue (LanguageCaption). "Original" and "Autodetect" are
    // translated. Each non-separator item's code is appended to ItemCodes and its index becomes
    // the tag.
    std::vector<TLanguageMenuItem> BuildMenu();
    // A click on the item with this tag: raises OnSelect with its code.
    void ItemClick(int tag) const;

    // The first entry with this code (case ignored); DEFAULT and AUTOMATIC are never found.
    bool FindLanguage(const std::string& code, TLanguageInfo& info) const;

    // What the window does with a chosen code: when it differs from the setting (exactly),
    // stores it there and returns the restart message to show; otherwise returns "".
    std::string SelectLanguage(std::string& setting, const std::string& code) const;
    // The restart message for a chosen code, with the language and translators when the code
    // is a catalogue's.
    std::string RestartMessage(const std::string& code) const;

private:
    std::string Code;
};

// The program-wide language catalogue, alive for the whole process.
extern TLanguages Languages;

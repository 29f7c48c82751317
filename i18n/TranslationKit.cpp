/*
 * Applies catalogues to the program's texts and works out which language to load. UseCatalogue and
 * TranslateToolkitUnit write translations into the registered resource strings and then keep their
 * catalogue in a slot for later lookups. FormTextKey builds the keys for texts on forms, and a
 * table maps Qt properties to the property names in such keys. Language codes come from the
 * command line or, failing that, from the locale in the environment or in system files.
 */
#include "i18n/TranslationKit.h"

#include "config/CommandLine.h"

#include "config/TextFile.h"
#include "texts/ResourceStrings.h"

#include <cstdlib>
#include <memory>

namespace {

// The one installed translator and the toolkit catalogue; set at start-up before any other
// thread exists, read-only afterwards.
std::unique_ptr<TTranslator>& translatorSlot() {
    static std::unique_ptr<TTranslator> slot;
    return slot;
}

std::unique_ptr<TPoFile>& toolkitSlot() {
    static std::unique_ptr<TPoFile> slot;
    return slot;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The unit name must be followed by a dot: unit "abc" takes "ABC.x" but not "abcd.x". The length
// test comes first so that the index of the dot is within the key.
bool keyInUnit(std::string_view key, std::string_view unit) {
    if (key.size() <= unit.size() || key[unit.size()] != '.')
        return false;
    for (std::size_t i = 0; i < unit.size(); ++i)
        if (lowerAscii(key[i]) != lowerAscii(unit[i]))
            return false;
    return true;
}

// Rows may name a base class: a QPushButton is found through QAbstractButton when its class chain
// lists it. Status tip and tool tip share HINT, so on the same component they have the same key.
constexpr TTextPropertyMap kTextProperties[] = {
    {"QWidget", "windowTitle", "CAPTION", false, nullptr},
    {"QAction", "text", "CAPTION", false, nullptr},
    {"QAction", "statusTip", "HINT", false, nullptr},
    {"QAction", "toolTip", "HINT", false, nullptr},
    {"QMenu", "title", "CAPTION", false, nullptr},
    {"QGroupBox", "title", "CAPTION", false, nullptr},
    {"QAbstractButton", "text", "CAPTION", false, nullptr},
    {"QLabel", "text", "CAPTION", false, nullptr},
    {"QLineEdit", "text", "TEXT", false, nullptr},
    {"QLineEdit", "placeholderText", "TEXTHINT", false, nullptr},
    {"QPlainTextEdit", "plainText", "TEXT", false, nullptr},
    {"QWidget", "statusTip", "HINT", false, nullptr},
    {"QWidget", "toolTip", "HINT", false, nullptr},
    {"QTreeWidget", "headerItem.text", "CAPTION", true, "COLUMNS"},
    {"QTableWidget", "horizontalHeaderItem.text", "CAPTION", true, "COLUMNS"},
};

} // namespace

void TranslateResourceStrings(const TPoFile& catalogue, std::string_view unitName) {
    for (TResourceString* s : AllResourceStrings()) {
        // An empty unit name selects every registered string.
        if (!unitName.empty() && !keyInUnit(s->Key, unitName))
            continue;
        // A string the catalogue lacks is set back to English, so nothing remains of an earlier
        // translation. Without the unit filter, a toolkit catalogue would reset the program's own
        // strings in this way.
        s->Value = catalogue.Translate(s->Key, s->English);
    }
}

TTranslator::TTranslator(const std::string& fileName) {
    POFile.LoadFromFile(fileName);
}

TTranslator::TTranslator(TPoFile catalogue) : POFile(std::move(catalogue)) {}

// The content is both source and result: if the key is unknown, the present text is looked up as a
// msgid, and if that fails too it stays as it is. An empty key leaves the text alone even when its
// msgid is in the catalogue.
void TTranslator::TranslateTextProperty(std::string_view key, std::string& content) const {
    if (key.empty())
        return;
    std::string translated = POFile.Translate(key, content);
    if (!translated.empty())
        content = std::move(translated);
}

// Call this before TranslateToolkitUnit: it goes through the toolkit's strings as well and would
// put those missing from this catalogue back to English.
void UseCatalogue(const std::string& fileName) {
    translatorSlot().reset();
    TPoFile catalogue;
    catalogue.LoadFromFile(fileName);
    // The strings are translated first, because the catalogue is moved into the translator on the
    // next line.
    TranslateResourceStrings(catalogue);
    translatorSlot() = std::make_unique<TTranslator>(std::move(catalogue));
}

const TTranslator* InstalledTranslator() {
    return translatorSlot().get();
}

// Pointers obtained from InstalledTranslator and ToolkitCatalogue end here; resource strings keep
// their translated values.
void ReleaseTranslator() {
    translatorSlot().reset();
    toolkitSlot().reset();
}

void TranslateToolkitUnit(const std::string& unitName, const std::string& fileName) {
    auto catalogue = std::make_unique<TPoFile>();
    catalogue->LoadFromFile(fileName);
    TranslateResourceStrings(*catalogue, unitName);
    toolkitSlot() = std::move(catalogue);
}

std::string ToolkitText(std::string_view source) {
    const TPoFile* catalogue = toolkitSlot().get();
    if (!catalogue || source.empty())
        return {};
    // Searches by msgid only. Entries with an empty msgstr are not kept in a catalogue, so an
    // empty result means that there is no translation.
    const std::string* found = catalogue->Find({}, source);
    return found ? *found : std::string();
}

const TPoFile* ToolkitCatalogue() {
    return toolkitSlot().get();
}

// Class "TMain", component "List", property "Caption", collection "Columns" and index 2 give
// "TMAIN.LIST.COLUMNS[2].CAPTION". Without component and collection the key is "TMAIN.CAPTION" and
// the index is ignored. Upper case does no harm to lookups, which fold the key to lower case.
std::string FormTextKey(std::string_view formClass, std::string_view component,
                        std::string_view property, std::string_view collection, int index) {
    std::string key(formClass);
    if (!component.empty()) {
        key += '.';
        key += component;
    }
    if (!collection.empty()) {
        key += '.';
        key += collection;
        key += '[';
        key += std::to_string(index < 0 ? 0 : index);
        key += ']';
    }
    key += '.';
    key += property;
    for (char& c : key)
        c = upperAscii(c);
    return key;
}

std::span<const TTextPropertyMap> TranslatableQtProperties() {
    return kTextProperties;
}

// Takes the first row from the top whose property matches and whose class occurs anywhere in the
// chain; the order of the chain does not matter. The table is constant, so the pointer stays
// valid.
const TTextPropertyMap* FindTextProperty(std::span<const std::string_view> classChain,
                                         std::string_view qtProperty) {
    for (const TTextPropertyMap& row : kTextProperties) {
        if (qtProperty != row.QtProperty)
            continue;
        for (std::string_view cls : classChain)
            if (cls == row.QtClass)
                return &row;
    }
    return nullptr;
}

std::string KeyPropertyName(std::span<const std::string_view> classChain,
                            std::string_view qtProperty) {
    const TTextPropertyMap* row = FindTextProperty(classChain, qtProperty);
    return row ? row->KeyProperty : std::string();
}

TLanguageCodes DetectLanguageCodes(const TLanguageSources& sources) {
    TLanguageCodes codes;
    codes.Primary = ParseCommandLine(sources.Arguments).Language;
    // A language given on the command line wins outright: the locale is not consulted and Fallback
    // stays empty.
    if (codes.Primary.empty())
        LanguageCodesFromLocale(sources.SystemLocale, codes.Primary, codes.Fallback);
    // A locale without a country, such as "de", fills only Fallback and still counts as found.
    codes.Found = !codes.Primary.empty() || !codes.Fallback.empty();
    return codes;
}

TLanguageCodes DetectLanguageCodes() {
    TLanguageSources sources;
    sources.Arguments = ProgramArguments();
    sources.SystemLocale = SystemLocaleName();
    return DetectLanguageCodes(sources);
}

std::vector<std::string> ProgramArguments() {
    std::vector<std::string> args;
    std::string text;
    if (!ReadTextFile("/proc/self/cmdline", text))
        return args;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        // The kernel separates the arguments with NUL bytes. The last one is also taken if no NUL
        // follows it, and empty arguments are kept as empty strings.
        std::size_t end = text.find('\0', pos);
        if (end == std::string::npos)
            end = text.size();
        // The first item is the program's own name, not an argument.
        if (!first)
            args.emplace_back(text.substr(pos, end - pos));
        first = false;
        pos = end + 1;
    }
    return args;
}

std::string SystemLocaleName(const std::function<const char*(const char*)>& getEnv,
                             std::span<const std::string> localeFiles) {
    // This is the POSIX order of precedence for messages. A variable that is set but empty counts
    // as unset, so the next one is tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getEnv(name);
        if (value && *value)
            return value;
    }
    for (const std::string& file : localeFiles) {
        std::string text;
        if (!ReadTextFile(file, text))
            continue;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            pos = end + 1;
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            // The equals sign is part of the test, so LANGUAGE= does not pass for LANG=; commented
            // lines fail it too.
            if (line.substr(0, 5) != "LANG=")
                continue;
            line.remove_prefix(5);
            while (!line.empty() &&
                   (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
                line.remove_suffix(1);
            // Removes one matching pair of quotes; the length test keeps a lone quote from
            // counting as both ends.
            if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
                line.back() == line.front())
                line = line.substr(1, line.size() - 2);
            // An empty value does not end the search: later lines and then the next file are still
            // tried.
            if (!line.empty())
                return std::string(line);
        }
    }
    return {};
}

std::string SystemLocaleName() {
    static const std::string files[] = {"/etc/locale.conf", "/etc/default/locale"};
    return SystemLocaleName([](const char* name) { return std::getenv(name); }, files);
}

// Splits a locale name into a code with country and one without: "pt_BR.UTF-8" gives primary
// "pt_BR" and fallback "pt". Both stay empty when no language can be read from it.
void LanguageCodesFromLocale(std::string_view locale, std::string& primary, std::string& fallback) {
    primary.clear();
    fallback.clear();
    std::size_t stop = locale.find_first_of(".@");
    if (stop != std::string_view::npos)
        locale = locale.substr(0, stop);
    // Tested after the encoding is cut off, so "C.UTF-8" is recognised as having no language too.
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return;
    std::size_t underscore = locale.find('_');
    std::string_view language = locale.substr(0, underscore);
    std::string_view country =
        underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
    auto letters = [](std::string_view s) {
        for (char c : s)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                return false;
        return !s.empty();
    };
    if (!letters(language))
        return;
    for (char c : language)
        fallback += lowerAscii(c);
    // A missing country or one with digits leaves primary empty: "es_419" gives only the fallback
    // "es".
    if (letters(country)) {
        // fallback is already in lower case here, so "PT_br" becomes "pt_BR", the spelling used in
        // catalogue file names.
        primary = fallback + "_";
        for (char c : country)
            primary += upperAscii(c);
    }
}

#pragma once

#include "i18n/PoFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------
// Translating the program's texts.
//
// Two kinds of text are translated:
// - resource strings (ResourceStrings.h), found by their key "unit.identifier" in lower case,
//   else by their English text;
// - texts of windows, found by a key built from the window class, the object name and the
//   property: FormTextKey("TFormMain", "ActionAddFiles", "Caption") is
//   "TFORMMAIN.ACTIONADDFILES.CAPTION". Catalogues may write keys in any case and with colons
//   for dots.
// ---------------------------------------------------------------------------------------

// Sets every registered resource string (or, with a unit name, those whose key starts with
// "unit.") to the catalogue's translation, or back to its English text when there is none.
void TranslateResourceStrings(const TPoFile& catalogue, std::string_view unitName = {});

// Keeps a catalogue for the window texts of this run.
class TTranslator {
public:
    explicit TTranslator(const std::string& fileName);
    explicit TTranslator(TPoFile catalogue);
    virtual ~TTranslator() = default;

    // Replaces content with the translation found by key or by content itself; an empty key
    // leaves content alone, and so does an empty translation.
    virtual void TranslateTextProperty(std::string_view key, std::string& content) const;

    const TPoFile& Catalogue() const { return POFile; }

private:
    TPoFile POFile;
};

// Chooses the program's catalogue: translates every resource string and installs a translator
// for the window texts, replacing any installed before. The file is read once.
void UseCatalogue(const std::string& fileName);
// The installed translator, or nullptr before UseCatalogue.
const TTranslator* InstalledTranslator();
// Frees the installed translator and the toolkit catalogue (end of the run, and tests).
void ReleaseTranslator();

// The toolkit's own texts. With Qt these are Qt's built-in texts (dialog buttons, standard
// dialogs), which Qt asks for through QTranslator::translate(context, source). The toolkit
// catalogue (Languages/LCLStrConsts/lclstrconsts.<code>.po) is kept here; the user-interface
// layer installs a QTranslator that answers with ToolkitText(). Resource strings that the
// program registers under the toolkit unit name (key "lclstrconsts.*") are translated from
// it as well, and the toolkit catalogue has the last word on them: a text it does not
// translate goes back to English even when the program's catalogue translated it.
void TranslateToolkitUnit(const std::string& unitName, const std::string& fileName);
// The toolkit catalogue's translation of a Qt text, looked up by its source text (Qt's
// context is not used, as msgctxt is not); empty when there is none, so Qt keeps its English.
std::string ToolkitText(std::string_view source);
const TPoFile* ToolkitCatalogue();

// ---------------------------------------------------------------------------------------
// Window text keys.
// ---------------------------------------------------------------------------------------

// FORMCLASS.COMPONENT.PROPERTY in ASCII upper case. A property of the window itself has no
// component part (TFORMMAIN.CAPTION); an item of a collection adds the collection and the
// index: FormTextKey("TFormLogViewer", "ListView", "Caption", "Columns", 0) gives
// "TFORMLOGVIEWER.LISTVIEW.COLUMNS[0].CAPTION". A component is named directly after the
// window that owns it, whatever control, menu or list holds it.
std::string FormTextKey(std::string_view formClass, std::string_view component,
                        std::string_view property, std::string_view collection = {},
                        int index = -1);

// Which Qt properties carry translatable window texts, and the property name their key uses.
// The hook that translates a window as it is built walks the window's child objects (widgets
// and actions, named by objectName) and, for each, the rows below in order: a row applies
// when the object inherits QtClass (QObject::inherits) and the property is set. Properties
// not listed here (file names, numbers, object names) are never translated.
struct TTextPropertyMap {
    const char* QtClass;
    const char* QtProperty;  // Qt property name, or a pseudo-property (see below)
    const char* KeyProperty; // property part of the key: CAPTION, HINT, TEXT, TEXTHINT
    bool Collection;         // a per-item text: key COLLECTION[i].PROPERTY
    const char* CollectionName;
};
// Rows (first match per Qt property wins):
//   QWidget windowTitle           -> CAPTION   (the window's own caption: TFORMX.CAPTION)
//   QAction text                  -> CAPTION
//   QAction statusTip, toolTip    -> HINT      (hints show in the status bar)
//   QMenu title                   -> CAPTION
//   QGroupBox title               -> CAPTION
//   QAbstractButton text          -> CAPTION   (push, tool, check and radio buttons)
//   QLabel text                   -> CAPTION
//   QLineEdit text                -> TEXT
//   QLineEdit placeholderText     -> TEXTHINT
//   QPlainTextEdit plainText      -> TEXT
//   QWidget statusTip, toolTip    -> HINT
//   QTreeWidget headerItem.text, QTableWidget horizontalHeaderItem.text (pseudo-properties:
//   the header text of column i)  -> COLUMNS[i].CAPTION, e.g. with FormTextKey(form,
//                                    "ListView", "CAPTION", "COLUMNS", i)
// A view whose headers come from a model uses FormTextKey with "COLUMNS" the same way.
std::span<const TTextPropertyMap> TranslatableQtProperties();

// The row for a Qt property of an object whose class chain (most derived first, as
// QMetaObject::superClass() walks it) is given; nullptr when the property is not translated.
const TTextPropertyMap* FindTextProperty(std::span<const std::string_view> classChain,
                                         std::string_view qtProperty);
// Its KeyProperty, or "" when the property is not translated.
std::string KeyPropertyName(std::span<const std::string_view> classChain,
                            std::string_view qtProperty);

// ---------------------------------------------------------------------------------------
// The user's language.
// ---------------------------------------------------------------------------------------

struct TLanguageCodes {
    bool Found = false;
    std::string Primary;  // language_COUNTRY (pt_BR), or a code given literally
    std::string Fallback; // language alone (pt); only from the system's locale
};

// Where the language may come from; each part can be replaced in tests.
struct TLanguageSources {
    std::vector<std::string> Arguments; // the command line without the program name
    std::string SystemLocale;           // the locale of messages, e.g. de_AT.UTF-8
};

// "--lang CODE" or "--LANG CODE" on the command line (the last such pair wins), taken as it
// is; else language_COUNTRY and language from the locale of messages, so that de_DE.UTF-8
// tries de_DE and then de.
TLanguageCodes DetectLanguageCodes(const TLanguageSources& sources);
// The same with this process's command line, environment and locale settings.
TLanguageCodes DetectLanguageCodes();

// The process's command-line arguments after the program name (from /proc/self/cmdline).
std::vector<std::string> ProgramArguments();

// The locale name that sets the language of messages, in the usual order: LC_ALL, then
// LC_MESSAGES, then LANG (the first that is set and not empty), then the machine's default
// (LANG in /etc/locale.conf or /etc/default/locale).
// getEnv may be replaced in tests; the files are read in the order given.
std::string SystemLocaleName(const std::function<const char*(const char*)>& getEnv,
                             std::span<const std::string> localeFiles);
std::string SystemLocaleName();

// Splits a locale name (language[_COUNTRY][.codeset][@modifier]) into the two codes:
// "pt_BR.UTF-8" gives pt_BR and pt, "de" gives "" and de, C and POSIX give nothing.
void LanguageCodesFromLocale(std::string_view locale, std::string& primary, std::string& fallback);

// sumora-template: writes the translation template of the program, every translatable text
// with its key, from the windows as they are built and the registered message texts.
//   sumora-template OUTPUT.pot
#include "i18n/Languages.h"
#include "ui/FormTranslator.h"
#include "ui/Forms.h"
#include "ui/TemplateCatalogue.h"
#include "ui/fMain.h"

#include <QApplication>

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage: sumora-template OUTPUT.pot\n";
        return 2;
    }
    // The windows are built but never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<std::pair<std::string, std::string>> texts = ResourceStringTexts();
    SetFormTextCollector([&texts](const std::string& key, const std::string& english) {
        texts.emplace_back(key, english);
    });
    CreateForms({});
    SetFormTextCollector({});
    // The names of the languages found beside the program, for the Language menu.
    for (const TLanguageInfo& language : Languages.Entries)
        if (!language.Header.LanguageName.empty())
            texts.emplace_back(LanguageNameKey(language.Code), language.Header.LanguageName);
    DestroyForms();

    std::ofstream out(argv[1], std::ios::binary);
    out << TemplateCatalogueText(texts);
    out.close();
    if (!out) {
        std::cerr << "sumora-template: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}

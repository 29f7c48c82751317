#pragma once

#include <string>
#include <utility>
#include <vector>

// A translation template (POT) of the program's texts: one entry per English text, its keys
// as reference comments, an empty translation. Keys are written in lower case, as catalogues
// carry them.
std::string
TemplateCatalogueText(const std::vector<std::pair<std::string, std::string>>& keyedTexts);

// Every registered resource string as (key, English).
std::vector<std::pair<std::string, std::string>> ResourceStringTexts();

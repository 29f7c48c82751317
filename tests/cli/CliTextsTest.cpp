// The texts sumorasum shows are in the German and Russian catalogues, translated, with their
// placeholders kept.

#include "cli/SumoraSum.h"
#include "i18n/PoFile.h"
#include "texts/ResourceStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string placeholders(const std::string& text) {
    std::string found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%') {
            if (text[i + 1] == 's' || text[i + 1] == 'd')
                found += text.substr(i, 2);
            ++i;
        }
    return found;
}

class CliTexts : public testing::TestWithParam<const char*> {};

TEST_P(CliTexts, AreTranslated) {
    // Runs the command once, so that every unit of it is linked in and its texts registered.
    std::ostringstream out, err;
    ASSERT_EQ(SumoraSumMain({"--version"}, out, err), 0);
    TPoFile po;
    ASSERT_TRUE(
        po.LoadFromFile(std::string(SUMORA_LANGUAGES_SOURCE) + "/sumora." + GetParam() + ".po"));
    int checked = 0;
    for (const TResourceString* text : AllResourceStrings()) {
        const std::string& key = text->Key;
        if (!key.starts_with("usumorasum.") && !key.starts_with("uchecksumcheck.") &&
            !key.starts_with("ulistupdate."))
            continue;
        SCOPED_TRACE(key);
        ++checked;
        const std::string* byKey = po.Find(key, "");
        ASSERT_TRUE(byKey && !byKey->empty());
        EXPECT_NE(*byKey, text->English);
        EXPECT_EQ(placeholders(*byKey), placeholders(text->English));
        // The entry's English text is the program's: a changed text cannot keep an old one.
        const std::string* byText = po.Find("", text->English);
        ASSERT_TRUE(byText);
        EXPECT_EQ(*byText, *byKey);
    }
    EXPECT_GE(checked, 17);
}

INSTANTIATE_TEST_SUITE_P(Languages, CliTexts, testing::Values("de", "ru"));

} // namespace

namespace {

// The option stands in text as a word of its own: not as the start of a longer one.
bool names(const std::string& text, const std::string& option) {
    for (std::size_t at = 0; (at = text.find(option, at)) != std::string::npos; ++at) {
        const std::size_t end = at + option.size();
        // A font change ("\fB") may stand before it in the man page.
        const bool font = at >= 3 && text.compare(at - 3, 2, "\\f") == 0;
        if ((at == 0 || font || std::strchr(" [|\n", text[at - 1])) &&
            (end == text.size() || std::strchr(" ,]|\n\\", text[end])))
            return true;
    }
    return false;
}

// Every option the command takes is in its help and in its man page.
TEST(HelpAndManPage, NameEveryOption) {
    std::ostringstream out, err;
    ASSERT_EQ(SumoraSumMain({"--help"}, out, err), 0);
    std::ifstream in(SUMORA_MAN_PAGE);
    std::string man((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(man.empty());
    // The page spells a dash "\-".
    for (std::size_t at = 0; (at = man.find("\\-", at)) != std::string::npos;)
        man.erase(at, 1);
    for (const char* option : {"-a",
                               "--algorithms",
                               "--tag",
                               "--untagged",
                               "-b",
                               "--binary",
                               "-t",
                               "--text",
                               "-z",
                               "--zero",
                               "-c",
                               "--check",
                               "--ignore-missing",
                               "--quiet",
                               "--status",
                               "--strict",
                               "-w",
                               "--warn",
                               "--update",
                               "--threads",
                               "-h",
                               "--help",
                               "-V",
                               "--version"}) {
        SCOPED_TRACE(option);
        EXPECT_TRUE(names(out.str(), option)) << out.str();
        EXPECT_TRUE(names(man, option));
    }
}

} // namespace

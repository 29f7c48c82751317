#include "pipeline/AbsolutePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TCase {
    const char* Path;
    const char* Expected;
};

// Working folder /home/u/work; /home/u/link is a link, /home/u/data and its sub-folders are
// real folders, everything else is not a folder.
const std::set<std::string> kRealFolders = {
    "/home",        "/home/u",        "/home/u/work",     "/home/u/work/x",
    "/home/u/data", "/home/u/data/d", "/home/u/link/../e"};

class AbsolutePathCases : public testing::TestWithParam<TCase> {};

TEST_P(AbsolutePathCases, Lexical) {
    const auto isReal = [](const std::string& p) { return kRealFolders.count(p) > 0; };
    EXPECT_EQ(AbsolutePath(GetParam().Path, "/home/u/work", isReal), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AbsolutePathCases,
    testing::Values(TCase{"", ""}, TCase{"data/b", "/home/u/work/data/b"},
                    TCase{"./x/../y", "/home/u/work/y"}, TCase{"b", "/home/u/work/b"},
                    TCase{"..", "/home/u"}, TCase{"../data//d/./f", "/home/u/data/d/f"},
                    TCase{"/home/u/data/", "/home/u/data"}, TCase{"/", "/"}, TCase{"/../..", "/"},
                    TCase{"/home/u/data/d/..", "/home/u/data"},
                    // After a link, ".." stays: it leads to the parent of the link's target.
                    TCase{"/home/u/link/../f", "/home/u/link/../f"},
                    TCase{"../link/../e/../g", "/home/u/link/../g"},
                    // A name that is not a folder keeps its "..": the system refuses it too.
                    TCase{"missing/../f", "/home/u/work/missing/../f"},
                    // Bytes that are not UTF-8 pass through untouched.
                    TCase{"a\xff/../\xfe", "/home/u/work/a\xff/../\xfe"}));

// The real thing: a link to a folder elsewhere, and ".." after it.
TEST(AbsolutePath, FollowsTheSystemAfterALink) {
    char tmpl[] = "/tmp/sumora-abspath-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = fs::canonical(tmpl);
    fs::create_directories(root / "real/inner");
    fs::create_directories(root / "elsewhere/target");
    fs::create_directory_symlink(root / "elsewhere/target", root / "real/link");
    std::ofstream(root / "elsewhere/f") << "x";
    std::ofstream(root / "real/f") << "y";

    const std::string viaLink = AbsolutePath((root / "real/link/../f").string());
    EXPECT_EQ(viaLink, (root / "real/link/../f").string());
    std::ifstream in(viaLink);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x"); // the target's sibling

    const fs::path previous = fs::current_path();
    fs::current_path(root / "real");
    EXPECT_EQ(AbsolutePath("inner/../f"), (root / "real/f").string());
    EXPECT_EQ(AbsolutePath("./f"), (root / "real/f").string());
    fs::current_path(previous);
    fs::remove_all(root);
}

} // namespace

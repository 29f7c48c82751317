#include "ProgramFolder.h"
#include "Config.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ProgramFolder, IsTheFolderOfThisExecutable) {
    const std::string& folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // The test executable lies in it under its own name.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "test_config"));
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(TEST_BINARY_DIR));
    EXPECT_EQ(ApplicationName(), "test_config");
    EXPECT_EQ(SettingsFileName(), folder + "Settings.ini");
    EXPECT_EQ(&ProgramFolder(), &folder); // computed once
}

TEST(ProgramFolder, PathPieces) {
    struct Case {
        const char* Path;
        const char* Folder;
        const char* Name;
    };
    for (Case c :
         {Case{"/opt/sumora/sumora", "/opt/sumora/", "sumora"},
          Case{"/opt/sumora/sumora.bin", "/opt/sumora/", "sumora"},
          Case{"/opt/a.b/sumora", "/opt/a.b/", "sumora"}, Case{"/sumora.x.y", "/", "sumora.x"},
          Case{"sumora", "./", "sumora"}, Case{"/opt/.hidden", "/opt/", ".hidden"}}) {
        EXPECT_EQ(FolderOfPath(c.Path), c.Folder) << c.Path;
        EXPECT_EQ(NameWithoutExtension(c.Path), c.Name) << c.Path;
    }
}

} // namespace

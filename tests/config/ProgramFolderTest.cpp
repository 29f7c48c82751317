#include "config/ProgramFolder.h"
#include "config/Config.h"

#include "../support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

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

namespace {

TEST(ProgramFolder, SharedDataFolderIsBesideTheBinFolder) {
    EXPECT_EQ(SharedDataFolderFor("/usr/bin/"), "/usr/share/sumora/");
    EXPECT_EQ(SharedDataFolderFor("/tmp/root/usr/bin/"), "/tmp/root/usr/share/sumora/");
    EXPECT_EQ(SharedDataFolderFor("/bin/"), "/share/sumora/");
}

// A portable folder (data beside the program) and an unpacked package (data in
// ../share/sumora), side by side in one temp folder.
TEST(ProgramFolder, DataIsFoundBesideTheProgramFirstThenInTheSharedFolder) {
    TempFolder dir;
    const std::string portable = dir.File("portable") + "/";
    dir.Write("portable/Languages/sumora.de.po", "");
    dir.Write("portable/History.txt", "beside");
    const std::string bin = dir.File("usr/bin") + "/";
    fs::create_directories(bin);
    dir.Write("usr/share/sumora/Languages/sumora.de.po", "");
    dir.Write("usr/share/sumora/History.txt", "shared");

    EXPECT_EQ(DataPathFor(portable, "Languages"), portable + "Languages");
    EXPECT_EQ(DataPathFor(portable, "History.txt"), portable + "History.txt");
    EXPECT_FALSE(IsInstalledLayout(portable));

    const std::string shared = dir.File("usr/share/sumora") + "/";
    EXPECT_EQ(DataPathFor(bin, "Languages"), shared + "Languages");
    EXPECT_EQ(DataPathFor(bin, "History.txt"), shared + "History.txt");
    EXPECT_TRUE(IsInstalledLayout(bin));

    // Found nowhere: the place beside the program, where it was looked for first.
    EXPECT_EQ(DataPathFor(bin, "Copyrights.txt"), bin + "Copyrights.txt");
    // A file beside the program wins over the shared one.
    dir.Write("usr/bin/History.txt", "local");
    EXPECT_EQ(DataPathFor(bin, "History.txt"), bin + "History.txt");
}

} // namespace

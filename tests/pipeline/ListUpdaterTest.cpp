// The search for files a list does not name yet.

#include "pipeline/ListUpdater.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A list at the top of a large tree has millions of files below it: a window that goes away
// stops the search. Asked to stop before it starts, it walks nothing; let run, it finds every
// file the list does not name, the list itself left out.
TEST(ListUpdater, TheSearchForNewFilesStopsWhenAsked) {
    TempFolder dir;
    dir.Write("a.txt", "abc");
    dir.Write("sub/b.txt", "b");
    dir.Write("list.md5", "900150983cd24fb0d6963f7d28e17f72  a.txt\n");
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "let run");
        TListUpdater updater;
        ASSERT_TRUE(updater.Open(dir.File("list.md5"), {}, 0));
        std::atomic<bool> cancel{stop};
        updater.FindNew({}, &cancel);
        EXPECT_EQ(updater.NewFiles(),
                  stop ? std::vector<std::string>{} : std::vector{dir.File("sub/b.txt")});
    }
}

// However a list spells a name, and however far into it the name comes, the file it names
// is not new: only the file named nowhere is.
TEST(ListUpdater, EveryNameTheListHoldsIsKnown) {
    TempFolder dir;
    std::string list;
    // Past the first pieces the list is read in.
    for (int i = 0; i < 5000; ++i)
        list += "d41d8cd98f00b204e9800998ecf8427e  missing/" + std::to_string(i) + ".txt\n";
    for (const char* name : {"a.txt", "sub/b.txt", "c.txt", "d e.txt", "new.txt"})
        dir.Write(name, "x");
    list += "d41d8cd98f00b204e9800998ecf8427e  ./a.txt\n";
    list += "d41d8cd98f00b204e9800998ecf8427e  sub/../sub/b.txt\n";
    list += "d41d8cd98f00b204e9800998ecf8427e  " + dir.File("c.txt") + "\n";
    list += "d41d8cd98f00b204e9800998ecf8427e  d e.txt";
    ASSERT_GT(list.size(), 3u * 65536u);
    dir.Write("list.md5", list);
    TListUpdater updater;
    ASSERT_TRUE(updater.Open(dir.File("list.md5"), {}, 0));
    updater.FindNew({});
    EXPECT_EQ(updater.NewFiles(), std::vector{dir.File("new.txt")});
}

} // namespace

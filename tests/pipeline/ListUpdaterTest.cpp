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

} // namespace

// The examples of the README and of the user's guide are promises: every indented block that
// holds a "$ sumorasum" line is run as a script in a folder of its own, and what each command
// prints on standard output and error together must be the lines shown under it. Comment lines
// "<!-- example: COMMAND -->" just before a block make what it needs (the guide's download,
// say) without showing the reader.

#include "ShellRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

struct Command {
    int Line = 0;         // in README.md
    std::string Text;     // after "$ "
    std::string Expected; // the lines shown under it, each ended by a line break
};

struct Block {
    std::string Setup; // the commands of the comment lines before it
    std::vector<Command> Commands;
};

const std::string kPrompt = "    $ ";
const std::string kSetupStart = "<!-- example: ", kSetupEnd = " -->";

// Blocks are runs of lines indented by four spaces; in one that holds a command, each command
// is followed by what it prints, up to the next command or the end of the block.
std::vector<Block> examples(const std::string& readme) {
    std::vector<Block> blocks;
    std::istringstream in(readme);
    std::string line;
    Block block;
    std::string setup;
    bool hasSumorasum = false;
    const auto close = [&] {
        if (hasSumorasum)
            blocks.push_back(std::move(block));
        block = Block();
        hasSumorasum = false;
    };
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.starts_with("    ")) {
            close();
            if (line.starts_with(kSetupStart) && line.ends_with(kSetupEnd))
                setup += line.substr(kSetupStart.size(),
                                     line.size() - kSetupStart.size() - kSetupEnd.size()) +
                         "\n";
            else if (!line.empty())
                setup.clear(); // it belongs to the block just below it only
            continue;
        }
        if (block.Commands.empty() && !setup.empty()) {
            block.Setup = std::move(setup);
            setup.clear();
        }
        if (line.starts_with(kPrompt)) {
            Command command;
            command.Line = number;
            command.Text = line.substr(kPrompt.size());
            hasSumorasum = hasSumorasum || command.Text.starts_with("sumorasum ") ||
                           command.Text.find("| sumorasum ") != std::string::npos;
            block.Commands.push_back(std::move(command));
        } else if (!block.Commands.empty()) {
            block.Commands.back().Expected += line.substr(4) + "\n";
        }
    }
    close();
    return blocks;
}

std::string contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs every example block of a document; returns how many commands were compared.
int runExamples(const std::vector<Block>& blocks, const std::string& document) {
    const std::string folderOfCommand = std::filesystem::path(SUMORASUM_EXE).parent_path().string();
    int commands = 0;
    for (const Block& block : blocks) {
        TempFolder dir;
        dir.Write("abc.txt", "abc");
        dir.Write("def.txt", "def");
        dir.Write("gone.txt", "gone");
        // One script for the block, so that a command sees what the ones before it did ($?
        // included); a mark before each command splits what they print.
        const std::string mark = "@@readme-example@@";
        std::string script =
            "export PATH='" + folderOfCommand + "':\"$PATH\"\nexec 2>&1\n" + block.Setup;
        for (const Command& c : block.Commands)
            script += "status=$?; echo '" + mark + "'; (exit $status)\n" + c.Text + "\n";
        script += "true"; // RunShell puts " ; }" after the script
        const ShellResult r = RunShell(dir.Path.string(), script);
        std::vector<std::string> printed;
        for (std::size_t at = 0; (at = r.Out.find(mark + "\n", at)) != std::string::npos;) {
            at += mark.size() + 1;
            const std::size_t next = r.Out.find(mark + "\n", at);
            printed.push_back(r.Out.substr(at, next == std::string::npos ? next : next - at));
        }
        if (printed.size() != block.Commands.size()) {
            ADD_FAILURE() << document << ":" << block.Commands.front().Line << ": " << r.Out
                          << r.Err;
            continue;
        }
        for (std::size_t i = 0; i < printed.size(); ++i) {
            const Command& c = block.Commands[i];
            SCOPED_TRACE(document + ":" + std::to_string(c.Line) + ": $ " + c.Text);
            ++commands;
            EXPECT_EQ(printed[i], c.Expected);
        }
    }
    return commands;
}

TEST(ReadmeExamples, PrintWhatTheReadmeShows) {
    const std::vector<Block> blocks = examples(contents(SUMORA_README));
    // The README has these blocks: the hashing and checking examples and the section of them.
    ASSERT_GE(blocks.size(), 4u);
    EXPECT_GE(runExamples(blocks, "README.md"), 10);
}

TEST(ReadmeExamples, PrintWhatTheUserGuideShows) {
    const std::vector<Block> blocks = examples(contents(SUMORA_GUIDE));
    // The download, the command-line tool's hashing and the folder kept up to date.
    ASSERT_GE(blocks.size(), 4u);
    EXPECT_GE(runExamples(blocks, "UserGuide.md"), 10);
}

// The reading of the README itself: commands, the lines under them, and blocks without any
// "$ sumorasum" left out.
TEST(ReadmeExamples, AreFoundInTheirBlocks) {
    const std::vector<Block> blocks =
        examples("Text\n\n    $ sumorasum -a md5 x\n    MD5 (x) = 1\n    $ echo $?\n    0\n\n"
                 "    bash scripts/run.sh\n\n    $ ls\n    x\n\n<!-- example: touch x -->\n"
                 "<!-- example: cd y -->\n    $ cat x | sumorasum -\n\n<!-- example: z -->\n"
                 "Text\n\n    $ sumorasum x\n");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Setup, "");
    ASSERT_EQ(blocks[0].Commands.size(), 2u);
    EXPECT_EQ(blocks[0].Commands[0].Line, 3);
    EXPECT_EQ(blocks[0].Commands[0].Text, "sumorasum -a md5 x");
    EXPECT_EQ(blocks[0].Commands[0].Expected, "MD5 (x) = 1\n");
    EXPECT_EQ(blocks[0].Commands[1].Text, "echo $?");
    EXPECT_EQ(blocks[0].Commands[1].Expected, "0\n");
    ASSERT_EQ(blocks[1].Commands.size(), 1u);
    EXPECT_EQ(blocks[1].Commands[0].Expected, "");
    EXPECT_EQ(blocks[1].Setup, "touch x\ncd y\n");
    // A comment with text after it sets up nothing.
    EXPECT_EQ(blocks[2].Setup, "");
}

} // namespace

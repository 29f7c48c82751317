#pragma once

// Runs whole commands through the shell, as a user's script would, and keeps what they print
// on each stream apart.

#include "../support/TempFolder.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct ShellResult {
    int Status = -1;
    std::string Out, Err;
};

// Runs command in folder; its standard output and error go to files beside the test's
// folder, so that neither stream can fill a pipe while the other is read.
inline ShellResult RunShell(const std::string& folder, const std::string& command) {
    TempFolder streams;
    const std::string out = streams.File("out"), err = streams.File("err");
    const std::string line =
        "cd '" + folder + "' && { " + command + " ; } >'" + out + "' 2>'" + err + "' </dev/null";
    ShellResult r;
    // Through a script file: the command keeps its own quoting.
    const std::string script = streams.Write("script.sh", line + "\n");
    const int status = std::system(("bash '" + script + "'").c_str());
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = TempFolder::Read(out);
    r.Err = TempFolder::Read(err);
    return r;
}

// Every "tool:" at a line's start spelled as ours, so that messages can be compared.
inline std::string AsOurs(std::string text, const std::string& tool) {
    const std::string from = tool + ":";
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;) {
        if (at == 0 || text[at - 1] == '\n') {
            text.replace(at, from.size(), "sumorasum:");
            at += 10;
        } else {
            at += from.size();
        }
    }
    return text;
}

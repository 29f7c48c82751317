/*
 * Opens the list, looks for files it lacks, hashes them and writes the list last; a file that
 * fails only turns the result to 1, while a list that cannot be opened or written ends the run.
 */
#include "cli/ListUpdate.h"

#include "cli/SumoraSum.h"
#include "engine/HashResults.h"
#include "pipeline/ListUpdater.h"

#include <cstring>

int UpdateChecksumList(const TListUpdate& job, std::ostream& err) {
    const auto fail = [&err](const std::string& text) {
        err << "sumorasum: " << text << "\n";
        return 1;
    };
    TListUpdater updater;
    updater.OnLockWait = [&] {
        err << "sumorasum: " << job.List << ": waiting for another update of it to end\n";
    };
    if (!updater.Open(job.List, job.Paths, job.Types, TListUpdater::TLock::Wait))
        return fail(updater.Problem());
    int status = 0;
    updater.FindNew([&](const std::string& path, int code) {
        status = fail(path + ": " + std::strerror(code));
    });
    // The right side of |= is evaluated first, so a 1 set by the callback survives HashFiles
    // returning 0, as does one from FindNew.
    status |= HashFiles(
        updater.NewFiles(), updater.Types(), job.Threads,
        [&](const THashFile& hashed) {
            if (!updater.Add(hashed))
                status = fail(updater.Problem());
        },
        err);
    if (!updater.Write())
        return fail(updater.Problem());
    err << "sumorasum: " << updater.AddedText() << "\n";
    return status;
}

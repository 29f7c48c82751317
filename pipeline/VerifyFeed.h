#pragma once

// The one rule by which a check of checksum lists hands its files to a worker, shared by
// sumorasum's RunVerification and the verification session on the program's hash job. The
// worker takes its hash types as it opens a file, so files of the types being read join the
// files out at once, while a batch of other types waits until nothing is outstanding; a probe
// (a file of undecided digests, read with every candidate) goes alone, and the files of its
// list wait for what it tells (the verifier's NextBatch sees to both).
//
// Whoever owns the worker pushes what Next hands out, with its types, and gives each file's
// end to the verifier (FileEnded); Next is asked again after each end, or whenever the owner's
// queue has room. It has no thread of its own and is driven from the verifier's thread.

#include "pipeline/ChecksumVerifier.h"

#include <cstddef>
#include <string>
#include <vector>

class TVerifyFeed {
public:
    // batchMost: paths taken from the verifier at a time; those not handed out yet are held
    // here as strings.
    explicit TVerifyFeed(TChecksumVerifier& verifier, std::size_t batchMost = std::size_t(-1));

    // Up to most paths that may go out now, in the verifier's order, all to be read with
    // types: the rest of the batch taken last, else a batch taken now. False, with paths
    // empty, when the next batch must wait for the files outstanding (it has other types) or
    // nothing is left to hand out. The paths of one call come from one batch.
    bool Next(std::size_t most, THashTypes& types, std::vector<std::string>& paths);
    // Paths of the batch taken that have not been handed out.
    std::size_t Left() const { return Batch.size() - Handed; }
    // Nothing outstanding and nothing left to hand out: every entry added so far is decided,
    // or the check was cancelled. A list read as the check goes may still add entries.
    bool Finished() const;
    // Gives the check up: the rest of the batch is dropped and the verifier cancelled, its
    // files outstanding ending with their entries Pending. The owner empties its queue.
    void Cancel();

private:
    TChecksumVerifier& Verifier;
    std::size_t BatchMost;
    std::vector<std::string> Batch;
    std::size_t Handed = 0;
    THashTypes BatchTypes = 0; // the types of the batch taken last, which the worker reads
};

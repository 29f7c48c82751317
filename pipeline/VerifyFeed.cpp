#include "pipeline/VerifyFeed.h"

#include <algorithm>
#include <iterator>

TVerifyFeed::TVerifyFeed(TChecksumVerifier& verifier, std::size_t batchMost)
    : Verifier(verifier), BatchMost(batchMost) {}

bool TVerifyFeed::Next(std::size_t most, THashTypes& types, std::vector<std::string>& paths) {
    paths.clear();
    if (most == 0)
        return false;
    if (Left() == 0) {
        Batch.clear();
        Handed = 0;
        // A batch of the types being read may join the files out; any other waits until
        // they have ended, since the worker takes its types as it opens a file.
        if (Verifier.Outstanding() != 0 && Verifier.NextTypes() != BatchTypes)
            return false;
        THashTypes next = 0;
        if (!Verifier.NextBatch(next, Batch, BatchMost))
            return false;
        BatchTypes = next;
    }
    types = BatchTypes;
    if (Handed == 0 && most >= Batch.size()) {
        paths.swap(Batch); // the whole batch at once, as sumorasum takes it
        Batch.clear();
        return true;
    }
    const auto from = Batch.begin() + std::ptrdiff_t(Handed);
    const auto to = from + std::ptrdiff_t(std::min(most, Left()));
    paths.assign(std::make_move_iterator(from), std::make_move_iterator(to));
    Handed += paths.size();
    return true;
}

bool TVerifyFeed::Finished() const {
    return Left() == 0 && Verifier.Outstanding() == 0 && Verifier.NextTypes() == 0;
}

void TVerifyFeed::Cancel() {
    Batch.clear();
    Handed = 0;
    Verifier.Cancel();
}

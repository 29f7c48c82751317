#include "session/SidecarLookup.h"

#include <sys/stat.h>

TSidecarLookup::TSidecarLookup(QObject* parent) : QObject(parent) {
    connect(this, &TSidecarLookup::ListingsReady, this, &TSidecarLookup::TakeListings,
            Qt::QueuedConnection);
}

TSidecarLookup::~TSidecarLookup() {
    {
        std::lock_guard guard(Lock);
        Stop = true;
    }
    if (Thread.joinable())
        Thread.join();
}

std::optional<std::vector<TSidecarDigest>> TSidecarLookup::Find(const std::string& path) {
    const std::string folder = TSidecarFinder::FolderOf(path);
    struct stat st {};
    if (!folder.empty() && !Sidecars.Listed(folder) && ::stat(folder.c_str(), &st) == 0 &&
        st.st_size > ListApartBytes) {
        if (ListingApart.insert(folder).second)
            ListApart(folder);
        return std::nullopt;
    }
    return Sidecars.Find(path);
}

void TSidecarLookup::Forget() {
    Sidecars.Forget();
    ListingApart.clear();
    ++Generation;
}

void TSidecarLookup::ListApart(const std::string& folder) {
    std::lock_guard guard(Lock);
    Wanted.emplace_back(folder, Generation);
    if (Running)
        return;
    if (Thread.joinable())
        Thread.join(); // it has ended, or is about to
    Running = true;
    Thread = std::thread([this] { ListingMain(); });
}

void TSidecarLookup::ListingMain() {
    std::unique_lock lock(Lock);
    while (!Wanted.empty() && !Stop) {
        const auto [folder, generation] = Wanted.front();
        Wanted.pop_front();
        lock.unlock();
        TSidecarFinder::TListing listing = TSidecarFinder::ListFolder(folder);
        lock.lock();
        Done.emplace_back(std::move(listing), generation);
        emit ListingsReady();
    }
    Running = false;
}

void TSidecarLookup::TakeListings() {
    std::vector<std::pair<TSidecarFinder::TListing, int>> done;
    {
        std::lock_guard guard(Lock);
        done.swap(Done);
    }
    for (auto& [listing, generation] : done) {
        if (generation != Generation)
            continue; // listed before the lists were to be read anew
        const std::string folder = listing.Folder();
        ListingApart.erase(folder);
        Sidecars.Adopt(std::move(listing));
        emit Listed(folder);
    }
}

/*
 * Answers what the lists beside a file say of it, listing small folders on the spot and handing
 * large ones to a worker thread. Requests travel through Wanted and ToChoose, results through Done
 * and Chosen, all under Lock; a queued ListingsReady then brings the owner's thread to
 * TakeListings. Sidecars, ListingApart and Generation need no lock because the worker never
 * touches them.
 */
#include "session/SidecarLookup.h"

#include "pipeline/AbsolutePath.h"

#include <algorithm>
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
    // A listing or choice in progress runs to its end first, since Stop is read only between
    // items.
    if (Thread.joinable())
        Thread.join();
}

std::optional<std::vector<TSidecarDigest>> TSidecarLookup::Find(const std::string& path) {
    const std::string folder = TSidecarFinder::FolderOf(path);
    struct stat st {};
    if (!folder.empty() && !Sidecars.Listed(folder) && ::stat(folder.c_str(), &st) == 0 &&
        st.st_size > ListApartBytes) {
        // Ten files of one large folder queue it once: the insert succeeds only for the first.
        if (ListingApart.insert(folder).second)
            ListApart(folder);
        return std::nullopt;
    }
    return Sidecars.Find(path);
}

void TSidecarLookup::Forget() {
    Sidecars.Forget();
    ListingApart.clear();
    // Requests queued or under way carry the old number, so TakeListings drops their listings;
    // with ListingApart emptied, the same folder can be asked for again at once.
    ++Generation;
}

void TSidecarLookup::ListApart(const std::string& folder) {
    std::lock_guard guard(Lock);
    Wanted.emplace_back(folder, Generation);
    StartThread();
}

void TSidecarLookup::ChecksumListsFor(const std::vector<std::string>& files) {
    std::lock_guard guard(Lock);
    ToChoose.push_back(files);
    StartThread();
}

TSidecarLookup::TListChoice
TSidecarLookup::ChooseChecksumLists(const std::vector<std::string>& files) {
    TListChoice choice;
    auto add = [&choice](const std::string& list) {
        if (std::find(choice.Lists.begin(), choice.Lists.end(), list) == choice.Lists.end())
            choice.Lists.push_back(list);
    };
    TSidecarFinder finder;
    for (const std::string& file : files) {
        const std::string path = AbsolutePath(file);
        // A list by its name, or a FIFO or device, is read as the list it is meant to be.
        if (IsChecksumListName(path) || !IsRegularFile(path)) {
            add(file);
            continue;
        }
        const std::vector<TSidecarDigest> found = finder.Find(path);
        if (!found.empty())
            add(found.front().ListPath);
        else if (ReadsAsChecksumList(path))
            add(file);
        else
            choice.WithoutList.push_back(path);
    }
    return choice;
}

// Under Lock.
void TSidecarLookup::StartThread() {
    // A running thread looks at both queues under Lock before it clears Running, so it will pick
    // up the new request.
    if (Running)
        return;
    // The thread clears Running under Lock and needs the lock no more after that, so joining it
    // while holding Lock cannot deadlock.
    if (Thread.joinable())
        Thread.join(); // it has ended, or is about to
    Running = true;
    Thread = std::thread([this] { ListingMain(); });
}

void TSidecarLookup::ListingMain() {
    std::unique_lock lock(Lock);
    while ((!Wanted.empty() || !ToChoose.empty()) && !Stop) {
        if (!ToChoose.empty()) {
            const std::vector<std::string> files = std::move(ToChoose.front());
            ToChoose.pop_front();
            lock.unlock();
            TListChoice choice = ChooseChecksumLists(files);
            lock.lock();
            Chosen.push_back(std::move(choice));
        } else {
            const auto [folder, generation] = Wanted.front();
            Wanted.pop_front();
            lock.unlock();
            TSidecarFinder::TListing listing = TSidecarFinder::ListFolder(folder);
            lock.lock();
            Done.emplace_back(std::move(listing), generation);
        }
        // Emitted with Lock held: the queued connection only posts an event, so TakeListings
        // cannot run here and wait for the same lock.
        emit ListingsReady();
    }
    Running = false;
}

void TSidecarLookup::TakeListings() {
    std::vector<std::pair<TSidecarFinder::TListing, int>> done;
    std::vector<TListChoice> chosen;
    {
        // An earlier turn may have taken several results at once; this one then finds both vectors
        // empty and does nothing.
        std::lock_guard guard(Lock);
        done.swap(Done);
        chosen.swap(Chosen);
    }
    for (const TListChoice& choice : chosen)
        emit ListsChosen(choice);
    for (auto& [listing, generation] : done) {
        if (generation != Generation)
            continue; // listed before the lists were to be read anew
        const std::string folder = listing.Folder();
        ListingApart.erase(folder);
        Sidecars.Adopt(std::move(listing));
        emit Listed(folder);
    }
}

#pragma once

#include "export/SidecarList.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The lists beside files, looked up for the owner's thread (a window) without holding it up:
// a folder is listed once per batch of files; a small one at once, one whose directory file is
// larger than ListApartBytes (some ten thousand names on ext4 or tmpfs; a million take a
// quarter of a second) on a thread of the lookup's own, which ends when nothing is left to do,
// and Listed says when its lists can be found. The same thread picks the lists to check for
// files named to be verified (ChecksumListsFor).
class TSidecarLookup : public QObject {
    Q_OBJECT
public:
    explicit TSidecarLookup(QObject* parent = nullptr);
    ~TSidecarLookup() override;

    // What the lists beside path say of it (see TSidecarFinder::Find); nothing while its folder
    // is being listed apart, and Listed follows.
    std::optional<std::vector<TSidecarDigest>> Find(const std::string& path);
    // A new batch of files: folders are listed and lists read anew; listings on the way are
    // dropped when they come.
    void Forget();
    const TSidecarFinder& Finder() const { return Sidecars; }
    void SetListApartBytes(std::int64_t bytes) { ListApartBytes = bytes; }

    // The lists that check these files, on the lookup's thread; ListsChosen answers. A list
    // (by its name, or a FIFO or device) stands for itself; a file for the first list beside
    // it that names it, else for itself if it reads as a list. Each list is named once.
    void ChecksumListsFor(const std::vector<std::string>& files);
    // The same on the calling thread.
    struct TListChoice {
        std::vector<std::string> Lists;
        std::vector<std::string> WithoutList; // files no list was found for (absolute paths)
    };
    static TListChoice ChooseChecksumLists(const std::vector<std::string>& files);

signals:
    // A folder listed apart is ready: Find answers for the files in it.
    void Listed(const std::string& folder);
    // The answer to a ChecksumListsFor, in the order they were asked.
    void ListsChosen(const TSidecarLookup::TListChoice& choice);
    // From the listing thread: listings and choices wait in Done and Chosen.
    void ListingsReady();

private:
    void ListApart(const std::string& folder);
    void StartThread();
    void ListingMain();
    void TakeListings();

    TSidecarFinder Sidecars;
    std::int64_t ListApartBytes = 256 * 1024;
    std::set<std::string> ListingApart; // folders being listed on the thread
    int Generation = 0;                 // Forget calls: older listings are stale
    // Shared with the listing thread, which lists the folders asked for in turn.
    std::mutex Lock;
    std::deque<std::pair<std::string, int>> Wanted; // folder, Generation
    std::vector<std::pair<TSidecarFinder::TListing, int>> Done;
    std::deque<std::vector<std::string>> ToChoose; // files, for ChecksumListsFor
    std::vector<TListChoice> Chosen;
    bool Running = false, Stop = false;
    std::thread Thread;
};

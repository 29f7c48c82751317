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
// quarter of a second) on a thread of the lookup's own, which ends when no folder is left,
// and Listed says when its lists can be found.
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

signals:
    // A folder listed apart is ready: Find answers for the files in it.
    void Listed(const std::string& folder);
    // From the listing thread: listings wait in Done.
    void ListingsReady();

private:
    void ListApart(const std::string& folder);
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
    bool Running = false, Stop = false;
    std::thread Thread;
};

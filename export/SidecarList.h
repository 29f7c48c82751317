#pragma once

// Checksum lists that lie beside a hashed file and name it: "x.iso.sha256", "x.iso.sfv",
// "SHA256SUMS", "release.md5" in the file's folder.

#include "engine/HashTypes.h"
#include "export/ChecksumFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What one list says of the file: its digest and the types it may be of (several when only
// the digest's length tells).
struct TSidecarDigest {
    std::string ListPath;
    std::string Digest;
    THashTypes Types = 0;
};

// Finds the lists beside files, for a batch of them: each folder is listed once and each list
// read once, however many of its files are asked for, until Forget. Only regular files are
// opened (a FIFO or device named x.md5 is passed over unopened), only up to MaxListBytes (a
// larger list is left unread), and a list with any improperly formatted line is ignored: a
// list that cannot be read cleanly says nothing about the file.
// Not thread-safe: one owner asks.
class TSidecarFinder {
public:
    static constexpr std::int64_t MaxListBytes = 1 << 20;
    // Lists of the folder that name no file of it ("SHA256SUMS", "release.md5") read at most.
    static constexpr std::size_t MaxFolderLists = 16;

    TSidecarFinder();
    ~TSidecarFinder();

    // What the lists beside path say of it: those named after it first ("x.iso.md5"), then
    // the folder's lists in byte order. Empty when none names it.
    std::vector<TSidecarDigest> Find(const std::string& path);
    // The next Find lists folders and reads lists anew.
    void Forget();
    // Folders listed since the finder was made.
    int Listings() const { return ListingCount; }

    // The folder Find lists for path, with its '/'; empty for a path without one.
    static std::string FolderOf(const std::string& path);
    // Whether Find would use its listing of folder rather than list it.
    bool Listed(const std::string& folder) const { return Folders.contains(folder); }

    struct TFolder;
    // A folder's lists, found apart from any finder and so on any thread (a folder of a
    // million files takes a quarter of a second to list), for Adopt.
    class TListing {
    public:
        const std::string& Folder() const;

    private:
        friend class TSidecarFinder;
        std::shared_ptr<TFolder> Found;
    };
    static TListing ListFolder(const std::string& folder);
    // Find uses listing from now on, unless its folder was listed meanwhile.
    void Adopt(TListing listing);

private:
    struct TList;
    TFolder& Folder(const std::string& folder);
    const TList& List(TFolder& folder, const std::string& name);

    std::unordered_map<std::string, std::shared_ptr<TFolder>> Folders;
    int ListingCount = 0;
};

// Whether a file of this name is a checksum list by its name alone: its extension or a
// "...SUMS" name tells a type, or it is SFV.
bool IsChecksumListName(std::string_view path);

// Whether path is a regular file (links followed).
bool IsRegularFile(const std::string& path);

// Whether the file at path reads as a checksum list whatever its name: a regular file with a
// checksum line among its lines in the first 64 KiB.
bool ReadsAsChecksumList(const std::string& path);

#pragma once

#include "engine/HashTypes.h"
#include "export/ChecksumFile.h"
#include "pipeline/FolderExpansion.h"
#include "pipeline/StringBlocks.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class THashFile;

// Adds to a checksum list the files below its folder (or below given paths in that tree) that
// it does not name yet, in its own form: tags, md5sum's lines or SFV, its types, each type's
// digest case and its line ending, with names relative to its folder. The list is opened for
// writing and read once (Open), and only ever appended to (Write): cut back to its old end when
// the append fails, so it is either whole with the new lines or as it was.
//
// The steps, which a caller may spread over time and threads (one at a time):
//     Open -> FindNew -> hash NewFiles() with Types() -> Add(each file) -> Write
class TListUpdater {
public:
    TListUpdater() = default;
    ~TListUpdater();
    TListUpdater(const TListUpdater&) = delete;
    TListUpdater& operator=(const TListUpdater&) = delete;

    // How Open takes the list's lock (flock on the descriptor appended through), held until
    // the updater goes: two updates of one list at once would each append what the other
    // lacks, or mix their lines. A search for new files alone takes none.
    enum class TLock { None, Wait, Try };

    // paths: the folders or files to search, each in the list's tree; none: the list's folder.
    // types: what to compute, 0 for the list's own types. lock: Wait lets another update end
    // first (OnLockWait is told), and the list is read after it, with its lines; Try fails
    // instead. False, with Problem(), when the list cannot be updated this way; nothing is
    // ever written then.
    bool Open(const std::string& list, const std::vector<std::string>& paths, THashTypes types,
              TLock lock = TLock::None);
    // Called once when Open(..., TLock::Wait) finds the list locked, before it waits.
    std::function<void()> OnLockWait;
    // Finds the files not listed yet, in the order a search finds them; never the list itself.
    // folderError: for each folder or path that cannot be listed. The search stops, with what
    // it found so far, once *cancel (when given) is true: a list at the top of a large tree
    // has millions of files below it.
    void FindNew(const TFolderErrorCallback& folderError,
                 const std::atomic<bool>* cancel = nullptr);
    const std::vector<std::string>& NewFiles() const { return Found; }
    THashTypes Types() const { return Layout.Types; }

    // The lines of a hashed file. False, with Problem(), when its name cannot be written in
    // the list's form (an SFV line cannot hold a line break).
    bool Add(const THashFile& hashed);
    // Appends what Add gathered. False, with Problem(), when it could not: the list is as it was.
    bool Write();
    int Added() const { return AddedFiles; }
    // "LIST: N files added", LIST as given to Open.
    std::string AddedText() const;
    const std::string& Problem() const { return Trouble; }
    // The list as given to Open.
    const std::string& Shown() const { return ShownName; }

private:
    // The paths a list names, packed and sorted for lookups: a list of a million lines names a
    // million paths, and a set of strings took some 140 bytes for each.
    class TPathSet {
    public:
        void Add(std::string_view path);
        // Sorts what was added; Has works from then on.
        void Seal();
        bool Has(std::string_view path) const;

    private:
        TStringBlocks Paths;
        std::vector<TStringBlocks::TRef> Refs;
    };

    // How the list writes its lines, learnt from its lines.
    struct TLayout {
        TChecksumSyntax Syntax = TChecksumSyntax::BSD;
        THashTypes Types = 0;
        std::string Ending = "\n";
        std::map<THashType, bool> Upper; // the letter case each type's digests are written in
        bool OneSpace = false; // "DIGEST NAME": md5sum then reads every line without a mark
    };
    bool Fail(std::string text);
    // A normalised path below the list's folder without that folder, others whole: a list's
    // names are mostly relative, and a relative name never starts with '/'.
    std::string_view ListedKey(std::string_view path) const;

    std::string ShownName, List, Folder, Prefix;
    std::vector<std::string> Roots;
    int Fd = -1;
    unsigned long long Device = 0, Inode = 0;
    long long Size = 0;     // the list's bytes, where the next lines go
    bool EndsInLine = true; // its last byte is a line feed, or it is empty
    TPathSet Listed;        // keyed as ListedKey gives them
    TLayout Layout;
    std::vector<std::string> Found;
    std::string Text;
    int AddedFiles = 0;
    std::string Trouble;
};

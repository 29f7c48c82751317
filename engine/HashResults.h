#pragma once

#include "DateTime.h"
#include "HashTypes.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The digest texts of one input, one per hash type.
class THashList {
public:
    bool Has(THashType t) const { return HasHashType(Types, t); }
    void Clear();
    std::string GetHash(THashType t) const;
    void SetHash(THashType t, std::string text);
    // The text of the lowest-numbered type present; empty when there is none.
    std::string GetFirst() const;
    // The lowest type whose digest equals text (any case); 0 when none does.
    THashType FindType(std::string_view text) const;
    // True when the lists share at least one type and every shared type matches.
    bool Compare(const THashList& other, THashTypes& matched, THashTypes& mismatched) const;

    THashTypes Types = 0;
    std::array<std::string, htLast + 1> Hashes;
};

// Attribute bits of a file, as the program shows them.
enum : std::uint32_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeId = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faSymLink = 0x40,
};

struct TFileProperties {
    std::int64_t Size = 0;
    TDateTime Created = 0;
    TDateTime Modified = 0;
    std::uint32_t Attributes = 0;
    bool Valid = false;
};

// One hashed file: created by the worker, owned by the log once handed over.
class THashFile {
public:
    explicit THashFile(std::string fileName) : FileName(std::move(fileName)) {}

    // ESumoraError "Failed to read file properties" when the path cannot be read.
    void ReadProperties();

    int LogIndex = 0;
    std::string FileName;
    std::string ErrorText;
    THashList Hashes;
    TFileProperties Properties;
};

// The hash log: every file the worker started, in order. Owns its records.
class THashFileList {
public:
    int Add(std::unique_ptr<THashFile> record);
    void Clear();
    int Count() const { return int(List.size()); }
    THashFile* Items(int i) const { return List[std::size_t(i)].get(); }
    // The record logged just before this one; nullptr for the first or an unknown record.
    THashFile* Previous(const THashFile* record) const;

private:
    std::vector<std::unique_ptr<THashFile>> List;
};
